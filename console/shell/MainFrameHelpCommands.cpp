// The main frame's commands that open something outside the console: the help files and the web
// addresses of the Help menu, the web interface's page and accounts file and the web-report
// storage of the Web menu, and the outside programs (the ODBC administrator, the alarm editor).
// Files and addresses go through CVantrelConsoleApp::ShellOpen, which tells the user when one
// cannot be opened; programs start from their per-user setting (CStartedProgram).
#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/shell/HelpLinks.h"
#include "console/shell/MainFrame.h"
#include "console/shell/UserAccounts.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/WaitCursor.h"
#include "console/webreports/WebReportFtp.h"
#include "console/webreports/site/WebReportCreate.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

struct FRAME_COMMAND
{
    quint32 nID;
    const char16_t* pszText;
    const char16_t* pszPromptTip;
};

// In menu order; 0 is a separator.
constexpr FRAME_COMMAND HELP_COMMANDS[] = {
    {ID_HELP_USER_GUIDE, u"&User Guide", u"The user guide (PDF format)\nUser Guide"},
    {ID_HELP_SYSLOG_PROTOCOL, u"&Syslog Protocol", u"The syslog protocol\nSyslog Protocol"},
    {0, nullptr, nullptr},
    {ID_HELP_MAKER_HOME_PAGE, u"&Tarvex Home Page", u"Tarvex's home page\nTarvex"},
    {ID_HELP_BROWSE_DOWNLOADS, u"Browse &Downloads", u"Browse the downloads folder\nBrowse Downloads"},
    {ID_HELP_DIFF_TOOL_WEB, u"&Meld on the Web", u"The diff tool Meld on the web\nMeld on the Web"},
    {0, nullptr, nullptr},
};

constexpr FRAME_COMMAND WEB_COMMANDS[] = {
    {0, nullptr, nullptr},
    {ID_WEB_BROWSE_LOCAL, u"Browse &Local", u"Browse local storage\nBrowse Local Storage"},
    {ID_WEB_BROWSE_WEB, u"Browse &Web", u"Browse web storage\nBrowse Web Storage"},
    {0, nullptr, nullptr},
    {ID_WEB_INTERFACE_START, u"Start in &Browser",
     u"Start the web interface in HTML browser\nStart in Browser"},
    {ID_WEB_INTERFACE_USERS, u"Edit &User Accounts", u"Edit web interface user accounts\nEdit User Accounts"},
};

constexpr FRAME_COMMAND ALARM_EDITOR_COMMAND = {ID_START_HALVANE, u"&Alarm Editor",
                                                u"Start the alarm editor\nStart Alarm Editor"};

QMenu* FindMenu(const QMenuBar* pMenuBar, const QString& strTitle)
{
    for (QAction* pMenu : pMenuBar->actions()) {
        if (pMenu->text() == strTitle && pMenu->menu())
            return pMenu->menu();
    }
    return nullptr;
}

} // namespace

void CMainFrame::CreateHelpCommands()
{
    const auto add = [this](const FRAME_COMMAND& command) {
        return AddCommandKeepingCaption(command.nID, QString::fromUtf16(command.pszText),
                                        QString::fromUtf16(command.pszPromptTip));
    };
    // Ahead of About.
    QMenu* pHelp = FindMenu(menuBar(), QStringLiteral("&Help"));
    QAction* pAbout = pHelp->actions().value(0);
    for (const FRAME_COMMAND& command : HELP_COMMANDS) {
        if (command.nID == 0)
            pHelp->insertSeparator(pAbout);
        else
            pHelp->insertAction(pAbout, add(command));
    }
    QMenu* pWeb = FindMenu(menuBar(), QStringLiteral("&Web"));
    for (const FRAME_COMMAND& command : WEB_COMMANDS) {
        if (command.nID == 0)
            pWeb->addSeparator();
        else
            pWeb->addAction(add(command));
    }
    GetToolsMenu()->addAction(add(ALARM_EDITOR_COMMAND));

    m_commands.SetHandler(ID_HELP_USER_GUIDE, [this] { OnUserGuide(); });
    m_commands.SetHandler(ID_HELP_SYSLOG_PROTOCOL, [this] { OnSyslogProtocol(); });
    m_commands.SetHandler(ID_HELP_MAKER_HOME_PAGE, [this] { OnMakerHomePage(); });
    m_commands.SetHandler(ID_HELP_BROWSE_DOWNLOADS, [this] { OnBrowseDownloads(); });
    m_commands.SetHandler(ID_HELP_DIFF_TOOL_WEB, [this] { OnDiffToolWeb(); });
    m_commands.SetHandler(ID_WEB_BROWSE_LOCAL, [this] { OnBrowseLocal(); });
    m_commands.SetHandler(ID_WEB_BROWSE_WEB, [this] { OnBrowseWeb(); });
    // Nothing to open before the first web-report run stored a root.
    m_commands.SetUpdateHandler(ID_WEB_BROWSE_LOCAL, [](CCmdUI& cmdUI) {
        cmdUI.Enable(!CWebReportCreate::GetLocalRoot().isEmpty());
    });
    m_commands.SetUpdateHandler(
        ID_WEB_BROWSE_WEB, [](CCmdUI& cmdUI) { cmdUI.Enable(!CWebReportFtp::GetRemoteRoot().isEmpty()); });
    m_commands.SetHandler(ID_WEB_INTERFACE_START, [this] { OnWebInterfaceStart(); });
    m_commands.SetHandler(ID_WEB_INTERFACE_USERS, [this] { OnWebInterfaceUsers(); });
    m_commands.SetHandler(ID_ODBC_ADMINISTRATOR, [this] { OnODBCAdministrator(); });
    // On while a program is set: one that is gone by now is reported when the command is used.
    m_commands.SetUpdateHandler(ID_ODBC_ADMINISTRATOR,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(m_odbcAdministrator.IsSet()); });
    m_commands.SetHandler(ID_START_HALVANE, [this] { OnStartAlarmEditor(); });
    m_commands.SetUpdateHandler(ID_START_HALVANE,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(IsHalvanePresent()); });
}

int CMainFrame::ShellOpen(const QString& strTarget)
{
    return (m_pApp ? m_pApp : GetTheApp())->ShellOpen(strTarget, this);
}

void CMainFrame::OpenHelpFile(const QString& strName)
{
    const QString strPath = CHelpFiles::Find(strName);
    if (strPath.isEmpty()) {
        CPrompter::Get().MessageBox(this, CHelpFiles::MissingText(strName), QStringLiteral("Error"),
                                    MB_OK | MB_ICONERROR);
        return;
    }
    ShellOpen(strPath);
}

void CMainFrame::OnUserGuide()
{
    OpenHelpFile(QString::fromUtf16(CHelpFiles::USER_GUIDE));
}

void CMainFrame::OnSyslogProtocol()
{
    OpenHelpFile(QString::fromUtf16(CHelpFiles::SYSLOG_PROTOCOL));
}

void CMainFrame::OnWebInterfaceStart()
{
    OpenHelpFile(QString::fromUtf16(CHelpFiles::WEB_INTERFACE));
}

void CMainFrame::OnWebInterfaceUsers()
{
    ShellOpen(CUserAccounts::GetFilePath());
}

void CMainFrame::OnMakerHomePage()
{
    ShellOpen(QString::fromUtf16(WebAddresses::HOME_PAGE));
}

void CMainFrame::OnBrowseDownloads()
{
    ShellOpen(QString::fromUtf16(WebAddresses::DOWNLOADS));
}

void CMainFrame::OnDiffToolWeb()
{
    ShellOpen(QString::fromUtf16(WebAddresses::DIFF_TOOL));
}

void CMainFrame::OnBrowseLocal()
{
    const QString strRoot = CWebReportCreate::GetLocalRoot();
    if (!strRoot.isEmpty())
        ShellOpen(strRoot);
}

void CMainFrame::OnBrowseWeb()
{
    const QString strRoot = CWebReportFtp::GetRemoteRoot();
    if (strRoot.isEmpty())
        return;
    if (!WebAddresses::IsWebAddress(strRoot)) {
        CPrompter::Get().MessageBox(
            this,
            Format("The web storage's address \"%s\" is not an http or https address, so it is not opened.\n"
                   "It is taken from the FTP server's reply at the last upload; check the web reports' "
                   "FTP settings.",
                   strRoot),
            QStringLiteral("Browse Web Storage"), MB_OK | MB_ICONWARNING);
        return;
    }
    ShellOpen(strRoot);
}

bool CMainFrame::IsHalvanePresent() const
{
    return m_alarmEditor.IsPresent();
}

void CMainFrame::OnODBCAdministrator()
{
    StartProgram(m_odbcAdministrator);
}

void CMainFrame::OnStartAlarmEditor()
{
    StartProgram(m_alarmEditor);
}

void CMainFrame::StartProgram(CStartedProgram& program)
{
    QString strText;
    CStartedProgram::Result nResult;
    {
        const CWaitCursor wait;
        nResult = program.Start(strText);
    }
    if (nResult != CStartedProgram::NOT_STARTED) {
        CActivityLog::AddLine(LOG_INFO, strText);
        return;
    }
    CActivityLog::AddLine(LOG_ERROR, strText);
    CPrompter::Get().MessageBox(this,
                                Format("%s\n\nThe program and its arguments are the per-user setting \"%s\".",
                                       strText, program.GetSettingName()),
                                QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}
