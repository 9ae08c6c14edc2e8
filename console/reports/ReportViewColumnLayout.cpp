// The view's column-layout command: the user picks the shown columns of the view's kind and their
// order; the view stores the choice in the profile and rebuilds its columns, keeping the width of
// every column that it showed before, and reloads its rows.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "console/records/ui/ColumnLayoutDlg.h"
#include "console/ui/ReportListCtrl.h"

#include <QAction>
#include <QHeaderView>

void CReportView::OnColumnLayout()
{
    const int nKind = m_nPlatform;
    REPORT_KIND_STATE& state = KindState(nKind);
    state.astrOn = GetColumnTitles();
    CColumnLayoutDlg dlg(this, nKind, GetPlatformName(nKind), state.astrDefaultOrder, state.astrDefaultOn,
                         state.astrOrder, state.astrOn);
    if (dlg.exec() != QDialog::Accepted)
        return;

    CClientSettings* pSettings = CClientSettings::GetInstance();
    pSettings->SetStringArray(OnListName(nKind), dlg.GetShownColumns());
    pSettings->SetStringArray(OrderListName(nKind), dlg.GetColumnOrder());
    state.astrOn = dlg.GetShownColumns();
    state.astrOrder = dlg.GetColumnOrder();

    m_lstRecords->setUpdatesEnabled(false);
    m_lstRecords->DeleteAllItems();
    for (int i = 0; i < m_lstRecords->GetColumnCount(); ++i)
        state.mapWidth.insert(m_lstRecords->GetColumnHeading(i), m_lstRecords->columnWidth(i));
    m_lstRecords->DeleteAllColumns();
    for (const QString& strTitle : state.astrOn) {
        const int nCol = m_lstRecords->GetColumnCount();
        const int nWidth = state.mapWidth.value(strTitle, -1);
        m_lstRecords->InsertColumn(nCol, strTitle, state.mapFormat.value(strTitle, 0), nWidth);
        // A column not shown before is as wide as its heading; the list is empty.
        if (nWidth < 0)
            m_lstRecords->setColumnWidth(nCol, m_lstRecords->horizontalHeader()->sectionSizeHint(nCol));
    }
    state.anCodeCache.assign(size_t(m_lstRecords->GetColumnCount()), -1);
    m_lstRecords->setUpdatesEnabled(true);
    // The rows come back with the cells of the new columns.
    OnRefresh();
}

void CReportView::AddColumnLayoutCommand()
{
    auto* pAction = new QAction(QStringLiteral("Col&umn Layout"), this);
    pAction->setObjectName(QStringLiteral("ColumnLayout"));
    pAction->setStatusTip(QStringLiteral("Select a new column layout"));
    pAction->setToolTip(QStringLiteral("Select Column Layout"));
    connect(pAction, &QAction::triggered, this, [this] { OnColumnLayout(); });
    // The list's context menu is made of the actions added to it.
    m_lstRecords->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_lstRecords->addAction(pAction);
}
