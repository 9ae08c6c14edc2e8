// The Web menu: the newest web-report site, as the last run left it on this machine and on the
// web server.
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/webreports/WebReportFtp.h"
#include "console/webreports/site/WebReportCreate.h"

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
