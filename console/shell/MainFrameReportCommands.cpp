// The main frame's share of the report windows: finding the report window in front, the Query menu,
// which goes to it, and the exclusion-list manager, which belongs to the frame itself.
#include "console/reports/ExclusionListDlg.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/reports/ReportViewQueries.h"
#include "console/shell/DocTemplate.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

CReportFrame* CMainFrame::GetActiveReportFrame() const
{
    // The current window, not the active one: a menu or dialog in front takes the activation.
    const QMdiSubWindow* pChild = m_pMdiArea ? m_pMdiArea->currentSubWindow() : nullptr;
    return pChild ? qobject_cast<CReportFrame*>(pChild->widget()) : nullptr;
}

CReportView* CMainFrame::GetActiveReportView() const
{
    const CReportFrame* pFrame = GetActiveReportFrame();
    return pFrame ? pFrame->GetView() : nullptr;
}

void CMainFrame::OnExclusionManager()
{
    // On OK the dialog has replaced and saved the list, and the report windows that hide excluded
    // rows have loaded again.
    CExclusionListDlg dlg(this);
    dlg.exec();
}

void CMainFrame::AddReportQueryCommands(QMenu* pQuery)
{
    for (const CReportViewQueries::COMMAND_TEXT& command : CReportViewQueries::CommandTexts()) {
        if (command.nID == 0) {
            pQuery->addSeparator();
            continue;
        }
        const QString strPromptTip = QString::fromUtf16(command.pszPromptTip);
        const quint32 nID = command.nID;
        pQuery->addAction(m_commands.Add(nID, strPromptTip.section(u'\n', 1, 1), strPromptTip));
        ForwardCommand(nID, [this]() -> CCommandRegistry* {
            CReportView* pView = GetActiveReportView();
            return pView ? &pView->QueryCommands() : nullptr;
        });
    }
}
