// The main frame's share of the system-audit windows: the SysAudit menu (New Window, Load Audit
// Data from File and the window's own commands), and the Database, Refresh, Set Widths, Delete and
// Selection buttons, which a system-audit window in front answers while report windows keep theirs.
#include "console/reports/ReportView.h"
#include "console/shell/DocTemplate.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/sysaudit/ui/SysAuditFrame.h"
#include "console/sysaudit/ui/SysAuditView.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The report window's commands that a system-audit window has as well.
const quint32 SHARED_COMMANDS[] = {
    CSysAuditView::ID_PRIMARY_DATABASE,          CSysAuditView::ID_SECONDARY_DATABASE,
    CSysAuditView::ID_COMPLETE_DATABASE,         CSysAuditView::ID_REFRESH,
    CSysAuditView::ID_FIT_COLUMN_WIDTHS,         CSysAuditView::ID_DELETE_SELECTED,
    CSysAuditFrame::ID_DISPLAY_SELECTION_WINDOW,
};

} // namespace

CSysAuditFrame* CMainFrame::GetActiveSysAuditFrame() const
{
    // The current window, not the active one: a menu or dialog in front takes the activation.
    const QMdiSubWindow* pChild = m_pMdiArea ? m_pMdiArea->currentSubWindow() : nullptr;
    return pChild ? qobject_cast<CSysAuditFrame*>(pChild->widget()) : nullptr;
}

CSysAuditView* CMainFrame::GetActiveSysAuditView() const
{
    const CSysAuditFrame* pFrame = GetActiveSysAuditFrame();
    return pFrame ? pFrame->GetView() : nullptr;
}

CMDIChildFrame* CMainFrame::OnNewSysAuditWindow()
{
    if (!m_pApp)
        return nullptr;
    CMDIChildFrame* pChild = m_pApp->GetSysAuditTemplate()->OpenDocumentFile(m_pMdiArea);
    m_pMdiArea->setActiveSubWindow(pChild);
    return pChild;
}

void CMainFrame::OnLoadAuditData()
{
    if (CReportView* pView = GetActiveReportView())
        pView->OnLoadAuditData();
    else
        CReportView::RunAuditDataDialog(this);
}

void CMainFrame::AddSysAuditCommands(QMenu* pMenu)
{
    for (const CSysAuditView::COMMAND_TEXT& command : CSysAuditView::CommandTexts()) {
        if (command.nID == 0) {
            pMenu->addSeparator();
            continue;
        }
        // The report window's commands of the same ids are on their own menus already.
        if (m_commands.Action(command.nID))
            continue;
        const quint32 nID = command.nID;
        pMenu->addAction(m_commands.Add(nID, QString::fromUtf16(command.pszMenuText),
                                        QString::fromUtf16(command.pszPromptTip)));
        ForwardCommand(nID, [this]() -> CCommandRegistry* {
            CSysAuditView* pView = GetActiveSysAuditView();
            return pView ? &pView->Commands() : nullptr;
        });
    }
}

void CMainFrame::ShareReportCommandsWithSysAudit()
{
    // The commands the report windows answer already: a system-audit window in front goes first,
    // anything else keeps the report window's handling.
    for (const quint32 nID : SHARED_COMMANDS) {
        const CCommandTable::Handler reportHandler = m_commands.Table().GetHandler(nID);
        const CCommandTable::UpdateHandler reportUpdate = m_commands.Table().GetUpdateHandler(nID);
        m_commands.SetHandler(nID, [this, nID, reportHandler] {
            if (CSysAuditFrame* pFrame = GetActiveSysAuditFrame()) {
                if (nID == CSysAuditFrame::ID_DISPLAY_SELECTION_WINDOW) {
                    pFrame->OnDisplaySelectionWindow();
                    return;
                }
                CCommandRegistry& commands = pFrame->GetView()->Commands();
                commands.Update(nID);
                if (QAction* pAction = commands.Action(nID); pAction->isEnabled())
                    pAction->trigger();
            } else if (reportHandler) {
                reportHandler();
            }
        });
        m_commands.SetUpdateHandler(nID, [this, nID, reportUpdate](CCmdUI& cmdUI) {
            if (const CSysAuditFrame* pFrame = GetActiveSysAuditFrame()) {
                if (nID == CSysAuditFrame::ID_DISPLAY_SELECTION_WINDOW) {
                    cmdUI.Enable(true);
                    cmdUI.SetCheck(pFrame->IsSelectionWindowVisible());
                    return;
                }
                CCommandRegistry& commands = pFrame->GetView()->Commands();
                commands.Update(nID);
                const QAction* pAction = commands.Action(nID);
                cmdUI.Enable(pAction->isEnabled());
                cmdUI.SetCheck(pAction->isCheckable() && pAction->isChecked());
            } else if (reportUpdate) {
                reportUpdate(cmdUI);
            } else {
                cmdUI.Enable(false);
            }
        });
    }
}
