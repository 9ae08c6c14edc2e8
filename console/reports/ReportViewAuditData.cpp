// Load Audit Data from File: the system-audit dialog over the view. The dialog belongs to the
// system audit, which builds on the report window, so the shell hands the view its runner.
#include "console/reports/ReportView.h"

#include "console/ui/ReportListCtrl.h"

#include <QAction>

namespace {

CReportView::AuditDataRunner& AuditDataRunnerSlot()
{
    static CReportView::AuditDataRunner runner;
    return runner;
}

} // namespace

void CReportView::SetAuditDataRunner(AuditDataRunner runner)
{
    AuditDataRunnerSlot() = std::move(runner);
}

void CReportView::RunAuditDataDialog(QWidget* pParent)
{
    if (AuditDataRunnerSlot())
        AuditDataRunnerSlot()(pParent);
}

void CReportView::OnLoadAuditData()
{
    RunAuditDataDialog(this);
}

void CReportView::AddLoadAuditDataCommand()
{
    auto* pAction = new QAction(QString::fromUtf16(LOAD_AUDIT_DATA_TEXT), this);
    pAction->setData(ID_LOAD_AUDIT_DATA);
    const QString strPromptTip = QString::fromUtf16(LOAD_AUDIT_DATA_PROMPT);
    pAction->setStatusTip(strPromptTip.section(u'\n', 0, 0));
    pAction->setToolTip(strPromptTip.section(u'\n', 1, 1));
    connect(pAction, &QAction::triggered, this, [this] { OnLoadAuditData(); });
    // The list's context menu shows the actions added to it below the record commands.
    m_lstRecords->addAction(pAction);
}
