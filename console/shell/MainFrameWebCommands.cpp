// The Web menu: the newest web-report site, as the last run left it on this machine and on the
// web server.
#include "console/reports/ReportView.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/webreports/WebReportFtp.h"
#include "console/webreports/site/WebReportCreate.h"
#include "console/webreports/ui/WebReportsSheet.h"

#include <QMenu>
#include <QMenuBar>

void CMainFrame::CreateWebCommands()
{
    const struct
    {
        quint32 nID;
        const char* pszText;
        const char* pszPromptTip;
        QString (*location)();
    } commands[] = {
        {ID_WEB_BROWSE_LOCAL, "Browse &Local", "Browse local storage\nBrowse Local Storage",
         &CWebReportCreate::GetLocalRoot},
        {ID_WEB_BROWSE_WEB, "Browse &Web", "Browse web storage\nBrowse Web Storage",
         &CWebReportFtp::GetRemoteRoot},
    };
    auto* pWeb = new QMenu(QStringLiteral("&Web"), menuBar());
    pWeb->addAction(AddCommandKeepingCaption(ID_WEB_REPORTS, QStringLiteral("Web &Reports..."),
                                             QStringLiteral("Manage the web reports\nWeb Reports")));
    m_commands.SetHandler(ID_WEB_REPORTS, [this] { OnWebReports(); });
    m_commands.SetUpdateHandler(ID_WEB_REPORTS, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pApp != nullptr); });
    // On the report window in front.
    const quint32 nSave = CReportView::ID_SAVE_AS_WEB_REPORT;
    pWeb->addAction(AddCommandKeepingCaption(nSave, QStringLiteral("&Save As Web Report..."),
                                             QStringLiteral("Save as web report\nSave As Web Report")));
    m_commands.SetHandler(nSave, [this] {
        if (CReportView* pView = GetActiveReportView())
            pView->OnSaveAsWebReport();
    });
    m_commands.SetUpdateHandler(nSave,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(GetActiveReportView() != nullptr); });
    pWeb->addSeparator();
    for (const auto& command : commands) {
        QAction* pAction = AddCommandKeepingCaption(command.nID, QString::fromLatin1(command.pszText),
                                                    QString::fromLatin1(command.pszPromptTip));
        const auto location = command.location;
        m_commands.SetHandler(command.nID, [location] {
            const QString strLocation = location();
            if (!strLocation.isEmpty())
                GetTheApp()->ShellOpen(strLocation);
        });
        // Nothing to open before the first run.
        m_commands.SetUpdateHandler(command.nID,
                                    [location](CCmdUI& cmdUI) { cmdUI.Enable(!location().isEmpty()); });
        pWeb->addAction(pAction);
    }
    for (QAction* pMenu : menuBar()->actions()) {
        if (pMenu->text() == QStringLiteral("&Window")) {
            menuBar()->insertMenu(pMenu, pWeb);
            break;
        }
    }
    m_commands.AttachMenu(pWeb);
}

void CMainFrame::OnWebReports()
{
    if (!m_pApp)
        return;
    CWebReportsSheet sheet(this, *m_pApp->GetWebReportDefns());
    sheet.exec();
}
