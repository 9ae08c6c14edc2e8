/*
 * Shows each local event log with its record count in a checkable list. On a confirmed OK it loads
 * the checked logs one by one through the CLocalEventLogLoad member, which moves the progress bar
 * through a CProgressBarLink. The constructor builds the controls, then OnInitDialog fills the
 * list with every row checked; after that, check-state changes in the model keep OK enabled only
 * while some row is checked. OK is wired to OnLoad rather than accept, so the dialog stays open
 * after a load and shows the total and the elapsed time in its text label.
 */
#include "console/eventlogs/ui/LocalEventLogsDlg.h"

#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/StringEx.h"
#include "console/eventlogs/ui/ProgressBarLink.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Column positions; they must match the order of the COLUMNS entries below.
enum : int
{
    COLUMN_ADD = 0,
    COLUMN_RECORDS = 1,
    COLUMN_LOG = 2,
};

const LIST_COLUMN COLUMNS[] = {
    {QStringLiteral("Add")},
    {QStringLiteral("Records"), LVCFMT_RIGHT},
    {QStringLiteral("Event Log")},
};

} // namespace

CLocalEventLogsDlg::CLocalEventLogsDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("CLocalEventLogsDlg"));
    setWindowTitle(QStringLiteral("Local Event Logs"));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_LIST);
    m_pList->setAccessibleName(QStringLiteral("Local event logs"));
    pLayout->addWidget(m_pList, 1);
    m_pLoading = new QLabel(this);
    ControlId::Set(m_pLoading, IDC_LOADING);
    pLayout->addWidget(m_pLoading);
    m_pProgress = new QProgressBar(this);
    ControlId::Set(m_pProgress, IDC_PROGRESS);
    m_pProgress->setAccessibleName(QStringLiteral("Load progress"));
    m_pProgress->setTextVisible(false);
    pLayout->addWidget(m_pProgress);
    m_strText = QStringLiteral("The selected event logs will be loaded into the ") +
                QStringLiteral("local database.");
    m_pText = new QLabel(m_strText, this);
    ControlId::Set(m_pText, IDC_TEXT);
    pLayout->addWidget(m_pText);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setEnabled(false);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CLocalEventLogsDlg::OnLoad);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CLocalEventLogsDlg::reject);
    pLayout->addWidget(pButtons);
    // Created before OnInitDialog, which sets its range and position.
    m_pProgressLink = std::make_unique<CProgressBarLink>(m_pProgress);
    resize(fontMetrics().height() * 28, fontMetrics().height() * 22);
    // The dataChanged hook is connected only after the list is filled and all rows are checked, so
    // filling does not call OnItemChanged row by row; OnInitDialog calls it once itself.
    OnInitDialog();
    connect(m_pList->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    OnItemChanged();
            });
}

CLocalEventLogsDlg::~CLocalEventLogsDlg() = default;

void CLocalEventLogsDlg::OnInitDialog()
{
    m_pLoading->clear();
    m_pProgressLink->SetRange(0, CLocalEventLogLoad::PROGRESS_RANGE);
    m_pProgressLink->SetPos(0);
    m_pList->InsertColumns(COLUMNS, int(std::size(COLUMNS)));
    m_pList->SetCheckBoxes();
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (const LOCAL_EVENT_LOG& log : CLocalEventLogLoad::ListLogs()) {
        // Rows follow the order ListLogs returns; the Add column carries only the check box, so
        // its text is empty.
        const int nItem = m_pList->InsertItem(m_pList->GetItemCount(), QString());
        CStringEx strCount = Format("%u", log.nRecords);
        strCount.FormatNumber();
        m_pList->SetItemText(nItem, COLUMN_RECORDS, strCount);
        m_pList->SetItemText(nItem, COLUMN_LOG, log.strName);
    }
    m_pList->CheckAll();
    m_pList->AutoSizeColumns();
    OnItemChanged();
}

void CLocalEventLogsDlg::OnItemChanged()
{
    m_pOk->setEnabled(m_pList->HasCheckedItems());
}

void CLocalEventLogsDlg::OnLoad()
{
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Add these event logs now?"),
                                    QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Painted at once because the loads below run without returning to the event loop, so the area
    // under the closed message box would otherwise stay stale.
    repaint();
    // Set before any log loads, so a run that stores nothing still counts as a load for the
    // caller.
    m_bLoaded = TRUE;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::uint64_t nStart = CClock::Get().TickCount();
    m_pLoading->setEnabled(true);
    DWORD nTotal = 0;
    // Only checked rows load; the name comes from the Event Log column, and each load's stored row
    // count adds to nTotal.
    for (int i = 0; i < m_pList->GetItemCount(); ++i) {
        if (m_pList->GetCheck(i))
            nTotal += LoadEventLog(m_pList->GetItemText(i, COLUMN_LOG));
    }
    // Elapsed ticks of the shared clock; ResultText turns this span and the total into the summary
    // shown below the list.
    const std::uint64_t nElapsed = CClock::Get().TickCount() - nStart;
    m_strText = CLocalEventLogLoad::ResultText(nTotal, nElapsed);
    m_pText->setText(m_strText);
    // OK turns off after a run only when every row was checked; with a partial selection it stays
    // enabled for a further load.
    if (m_pList->AreAllChecked())
        m_pOk->setEnabled(false);
    QApplication::restoreOverrideCursor();
}

DWORD CLocalEventLogsDlg::LoadEventLog(const QString& strLog)
{
    // The label names the current log and repaints at once, since the load holds the event loop
    // until it returns.
    m_pLoading->setText(strLog);
    m_pLoading->repaint();
    return m_load.LoadEventLog(strLog, m_pProgressLink.get());
}
