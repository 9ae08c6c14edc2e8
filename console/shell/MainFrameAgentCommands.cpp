// The main frame's commands of the remote agents and the test messages: the agents window, the
// agents window's own commands passed on to it, and the two test dialogs of the Tools menu.
#include "console/admin/agents/ui/AgentsFrame.h"
#include "console/admin/testmessages/ui/AddEvent.h"
#include "console/admin/testmessages/ui/AddSyslog.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/KeptMdiChild.h"
#include "console/ui/WaitCursor.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The agents window's MDI child; null before the first showing.
CMDIChildFrame* FindAgentsChild(const QMdiArea* pArea)
{
    for (QMdiSubWindow* pWindow : pArea->subWindowList()) {
        auto* pChild = qobject_cast<CMDIChildFrame*>(pWindow);
        if (pChild && pChild->GetTemplateId() == CVantrelConsoleApp::IDR_AGENTS)
            return pChild;
    }
    return nullptr;
}

} // namespace

void CMainFrame::AddAgentsCommands(QMenu* pAgents)
{
    for (const CAgentsView::COMMAND_TEXT& command : CAgentsView::CommandTexts()) {
        // Show Logfile is on the window's toolbar only.
        if (!command.pszMenuText)
            continue;
        const quint32 nID = command.nID;
        pAgents->addAction(m_commands.Add(nID, QString::fromUtf16(command.pszMenuText),
                                          QString::fromUtf16(command.pszPromptTip)));
        ForwardCommand(nID, [this]() -> CCommandRegistry* {
            CAgentsView* pView = GetActiveAgentsView();
            return pView ? &pView->Commands() : nullptr;
        });
    }
}

void CMainFrame::ShowAgents()
{
    const CWaitCursor wait;
    if (CMDIChildFrame* pChild = FindAgentsChild(m_pMdiArea)) {
        ShowMdiChild(pChild);
        return;
    }
    if (!m_pApp)
        return;
    CMDIChildFrame* pChild = m_pApp->GetAgentsTemplate()->OpenDocumentFile(m_pMdiArea);
    m_pMdiArea->setActiveSubWindow(pChild);
}

CAgentsFrame* CMainFrame::GetAgentsFrame() const
{
    const CMDIChildFrame* pChild = FindAgentsChild(m_pMdiArea);
    return pChild ? qobject_cast<CAgentsFrame*>(pChild->GetView()) : nullptr;
}

CAgentsView* CMainFrame::GetActiveAgentsView() const
{
    const QMdiSubWindow* pActive = m_pMdiArea->activeSubWindow();
    const auto* pFrame = pActive ? qobject_cast<const CAgentsFrame*>(pActive->widget()) : nullptr;
    return pFrame ? pFrame->GetView() : nullptr;
}

void CMainFrame::OnAddEventLogRecord()
{
    CAddEvent dlg(this);
    dlg.exec();
    // A collector that reads this computer's log has had the dialog's time to take the entries.
    if (dlg.GetWrittenCount() > 0)
        RefreshDatabasesBar();
}

void CMainFrame::OnAddSyslogRecord()
{
    CAddSyslog dlg(this);
    dlg.exec();
}
