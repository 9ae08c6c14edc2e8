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

enum : quint32
{
    ID_NEW_SYSAUDIT_WINDOW = 32899,
};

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

void CMainFrame::CreateSysAuditCommands()
{
    auto* pMenu = new QMenu(QStringLiteral("S&ysAudit"), this);
    pMenu->addAction(m_commands.Add(ID_NEW_SYSAUDIT_WINDOW, QStringLiteral("&New Window"),
                                    QStringLiteral("New system auditing window\nNew Window")));
    m_commands.SetHandler(ID_NEW_SYSAUDIT_WINDOW, [this] { OnNewSysAuditWindow(); });
    // Over the report window in front, else over the frame: the dialog needs no report data.
    pMenu->addAction(m_commands.Add(CReportView::ID_LOAD_AUDIT_DATA,
                                    QString::fromUtf16(CReportView::LOAD_AUDIT_DATA_TEXT),
                                    QString::fromUtf16(CReportView::LOAD_AUDIT_DATA_PROMPT)));
    m_commands.SetHandler(CReportView::ID_LOAD_AUDIT_DATA, [this] {
        if (CReportView* pView = GetActiveReportView())
            pView->OnLoadAuditData();
        else
            CReportView::RunAuditDataDialog(this);
    });
    pMenu->addSeparator();

    // The window's commands go to the system-audit window in front.
    const auto forward = [this](quint32 nID) {
        m_commands.SetHandler(nID, [this, nID] {
            if (CSysAuditView* pView = GetActiveSysAuditView()) {
                pView->Commands().Update(nID);
                if (QAction* pAction = pView->Commands().Action(nID); pAction->isEnabled())
                    pAction->trigger();
            }
        });
        m_commands.SetUpdateHandler(nID, [this, nID](CCmdUI& cmdUI) {
            CSysAuditView* pView = GetActiveSysAuditView();
            if (!pView) {
                cmdUI.Enable(false);
                return;
            }
            pView->Commands().Update(nID);
            const QAction* pAction = pView->Commands().Action(nID);
            cmdUI.Enable(pAction->isEnabled());
            if (pAction->isCheckable())
                cmdUI.SetCheck(pAction->isChecked());
        });
    };
    for (const CSysAuditView::COMMAND_TEXT& command : CSysAuditView::CommandTexts()) {
        if (command.nID == 0) {
            pMenu->addSeparator();
            continue;
        }
        if (m_commands.Action(command.nID))
            continue;
        pMenu->addAction(m_commands.Add(command.nID, QString::fromUtf16(command.pszMenuText),
                                        QString::fromUtf16(command.pszPromptTip)));
        forward(command.nID);
    }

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

    // Left of Agents (which keeps to the left of Tools, and Tools to the left of Window).
    QAction* pBefore = nullptr;
    for (QAction* pItem : menuBar()->actions()) {
        if (pItem->text() == QStringLiteral("&Agents") || pItem->text() == QStringLiteral("&Tools") ||
            pItem->text() == QStringLiteral("&Window")) {
            pBefore = pItem;
            break;
        }
    }
    menuBar()->insertMenu(pBefore, pMenu);
    m_commands.AttachMenu(pMenu);
}
