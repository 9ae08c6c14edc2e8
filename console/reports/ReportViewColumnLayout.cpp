// The column-layout command in the list's context menu, and the dialog that the command runs
// unless a test has put a runner of its own in its place.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "console/records/ui/ColumnLayoutDlg.h"
#include "console/ui/ReportListCtrl.h"

#include <QAction>
#include <QHeaderView>

bool CReportView::RunColumnLayoutDlg(CReportView& view, int nPlatform, QStringList& astrOrder,
                                     QStringList& astrOn)
{
    const REPORT_KIND_STATE& state = view.GetKindState(nPlatform);
    CColumnLayoutDlg dlg(&view, nPlatform, GetPlatformName(nPlatform), state.astrDefaultOrder,
                         state.astrDefaultOn, astrOrder, astrOn);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    astrOn = dlg.GetShownColumns();
    astrOrder = dlg.GetColumnOrder();
    return true;
}

void CReportView::AddColumnLayoutCommand()
{
    auto* pAction = new QAction(QStringLiteral("Col&umn Layout"), this);
    pAction->setObjectName(QStringLiteral("ColumnLayout"));
    pAction->setStatusTip(QStringLiteral("Select a new column layout"));
    pAction->setToolTip(QStringLiteral("Select Column Layout"));
    connect(pAction, &QAction::triggered, this, [this] { OnColumnLayout(); });
    // The list's context menu shows the actions added to it below the record commands.
    m_lstRecords->addAction(pAction);
}
