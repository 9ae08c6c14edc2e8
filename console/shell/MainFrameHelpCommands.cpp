// The main frame's commands that open something outside the console: the help files and the web
// addresses of the Help menu, the web interface's page and accounts file and the web-report
// storage of the Web menu, and the outside programs (the ODBC administrator, the alarm editor).
// Files and addresses go through CVantrelConsoleApp::ShellOpen, which tells the user when one
// cannot be opened; programs start from their per-user setting (CStartedProgram). The commands'
// rows are in the command table (MainFrameCommands.cpp).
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
