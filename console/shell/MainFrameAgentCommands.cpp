// The main frame's commands of the remote agents and the test messages: the Agents menu, which
// shows the agents window and passes the window's own commands on to it, and the two test dialogs
// of the Tools menu.
#include "console/admin/agents/ui/AgentsFrame.h"
#include "console/admin/testmessages/ui/AddEvent.h"
#include "console/admin/testmessages/ui/AddSyslog.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"
#include "console/shell/VantrelConsoleApp.h"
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

void CMainFrame::CreateAgentsCommands()
{
    QAction* pDisplay = AddCommandKeepingCaption(ID_SHOW_AGENTS, QStringLiteral("&Display"),
                                                 QStringLiteral("Display Windows agents\nWindows Agents"));
    m_commands.SetHandler(ID_SHOW_AGENTS, [this] { ShowAgents(); });

    auto* pAgents = new QMenu(QStringLiteral("&Agents"), this);
    pAgents->addAction(pDisplay);
    pAgents->addSeparator();
    for (const CAgentsView::COMMAND_TEXT& command : CAgentsView::CommandTexts()) {
        // Show Logfile is on the window's toolbar only.
        if (!command.pszMenuText)
            continue;
        const quint32 nID = command.nID;
        pAgents->addAction(m_commands.Add(nID, QString::fromUtf16(command.pszMenuText),
                                          QString::fromUtf16(command.pszPromptTip)));
        m_commands.SetHandler(nID, [this, nID] {
            if (CAgentsView* pView = GetActiveAgentsView()) {
                pView->Commands().Update(nID);
                if (QAction* pAction = pView->Commands().Action(nID); pAction->isEnabled())
                    pAction->trigger();
            }
        });
        m_commands.SetUpdateHandler(nID, [this, nID](CCmdUI& cmdUI) {
            CAgentsView* pView = GetActiveAgentsView();
            if (pView)
                pView->Commands().Update(nID);
            cmdUI.Enable(pView && pView->Commands().Action(nID)->isEnabled());
        });
    }
    // Left of Tools.
    QAction* pBefore = nullptr;
    for (QAction* pMenu : menuBar()->actions()) {
        if (pMenu->text() == QStringLiteral("&Tools") || pMenu->text() == QStringLiteral("&Window")) {
            pBefore = pMenu;
            break;
        }
    }
    menuBar()->insertMenu(pBefore, pAgents);
    m_commands.AttachMenu(pAgents);

    QMenu* pTools = GetToolsMenu();
    pTools->addSeparator();
    pTools->addAction(m_commands.Add(
        ID_ADD_EVENT_LOG_RECORD, QStringLiteral("Add &Event Log Record"),
        QStringLiteral("Add entry to the Windows event log on this system\nAdd Event Log Record")));
    m_commands.SetHandler(ID_ADD_EVENT_LOG_RECORD, [this] { OnAddEventLogRecord(); });
    pTools->addAction(m_commands.Add(
        ID_ADD_SYSLOG_RECORD, QStringLiteral("Add &Syslog Record"),
        QStringLiteral("Add an entry to the pellion service on this system\nAdd Syslog Record")));
    m_commands.SetHandler(ID_ADD_SYSLOG_RECORD, [this] { OnAddSyslogRecord(); });
}

void CMainFrame::ShowAgents()
{
    const CWaitCursor wait;
    if (CMDIChildFrame* pChild = FindAgentsChild(m_pMdiArea)) {
        pChild->show();
        if (pChild->isMinimized())
            pChild->showNormal();
        m_pMdiArea->setActiveSubWindow(pChild);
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
}

void CMainFrame::OnAddSyslogRecord()
{
    CAddSyslog dlg(this);
    dlg.exec();
}
