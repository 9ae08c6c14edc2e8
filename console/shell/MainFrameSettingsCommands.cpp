// The main frame's settings commands: who must log on and who keeps the accounts, whether
// registry changes reach the logfile, the kind of new report windows, the database structure
// check and indices, and the restart.
#include "Common/ActivityLog.h"
#include "Common/ClientSettings.h"
#include "Common/EventSource.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/reports/ReportPlatform.h"
#include "console/shell/MainFrame.h"
#include "console/shell/UserAccounts.h"
#include "console/shell/UserAccountsDlg.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/WaitCursor.h"
#include "platform/hosts/HostModel.h"

#include <QAction>
#include <QActionGroup>

namespace {

const QString AUTHENTICATION = QStringLiteral("Authentication");
const QString CHECK_DATABASE_ON_STARTUP = QStringLiteral("CheckDatabaseOnStartup");
const QString REG_INFO = QStringLiteral("CMainFrame::m_bRegInfo");

// The data kind each Default Layout entry stands for.
struct DEFAULT_LAYOUT
{
    quint32 nID;
    ReportPlatform nPlatform;
};
constexpr DEFAULT_LAYOUT DEFAULT_LAYOUTS[] = {
    {ID_DEFAULT_LAYOUT_ALL, PLATFORM_ALL},
    {ID_DEFAULT_LAYOUT_SNMP, PLATFORM_SNMP},
    {ID_DEFAULT_LAYOUT_SYSLOG, PLATFORM_SYSLOG},
    {ID_DEFAULT_LAYOUT_WINDOWS, PLATFORM_WINDOWS},
};

// Who changed the log-on rules, for the people who read the Application log: the system account
// and the console user it logged on as. Nobody has logged on when the first account is made.
void ReportAccountChange(DWORD nEventId, const QString& strConsoleUser)
{
    const QString strWho =
        strConsoleUser.isEmpty()
            ? Format("by Windows user %s, not logged on to the console", Hosts::CurrentAccountName())
            : Format("by Windows user %s logged on as %s", Hosts::CurrentAccountName(), strConsoleUser);
    // The record is not a condition of the change.
    CEventSource().ReportOrLog(EVENTLOG_INFORMATION_TYPE, 1, nEventId, strWho);
}

} // namespace

void CMainFrame::GroupDefaultLayoutEntries()
{
    // Radio entries; none is checked while the profile holds a kind without an entry.
    auto* pLayouts = new QActionGroup(this);
    pLayouts->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const DEFAULT_LAYOUT& layout : DEFAULT_LAYOUTS)
        pLayouts->addAction(m_commands.Action(layout.nID));
}

void CMainFrame::OnUpdateUserAuthentication(CCmdUI& cmdUI) const
{
    cmdUI.Enable(m_pApp != nullptr);
    cmdUI.SetCheck(CRegistry::GetInstance()->GetBool(AUTHENTICATION, FALSE));
}

void CMainFrame::OnUpdateRegistryUpdates(CCmdUI& cmdUI) const
{
    cmdUI.SetCheck(m_bRegInfo);
}

void CMainFrame::OnUpdateDefaultLayout(CCmdUI& cmdUI)
{
    for (const DEFAULT_LAYOUT& layout : DEFAULT_LAYOUTS) {
        if (layout.nID == cmdUI.GetID())
            cmdUI.SetCheck(GetDefaultLayout() == int(layout.nPlatform));
    }
}

void CMainFrame::OnUpdateCheckDatabaseOnStartup(CCmdUI& cmdUI)
{
    cmdUI.SetCheck(CRegistry::GetInstance()->GetBool(CHECK_DATABASE_ON_STARTUP, TRUE));
}

void CMainFrame::OnUserAuthentication()
{
    // Only somebody who can log on may switch the requirement, in either direction.
    if (!m_pApp || !m_pApp->LogOn())
        return;
    CRegistry& registry = *CRegistry::GetInstance();
    const BOOL bOn = registry.GetBool(AUTHENTICATION, FALSE);
    if (CPrompter::Get().MessageBox(this,
                                    Format("User authentication will be %s - continue?",
                                           QString::fromLatin1(bOn ? "disabled" : "enabled")),
                                    QStringLiteral("Authentication"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A switch that was not stored is no switch to record; the registry store logs why.
    if (!registry.SetBool(AUTHENTICATION, bOn ? FALSE : TRUE))
        return;
    ReportAccountChange(bOn ? CONSOLE_EVENT_AUTHENTICATION_OFF : CONSOLE_EVENT_AUTHENTICATION_ON,
                        m_pApp->GetUserName());
}

void CMainFrame::OnUserAccounts()
{
    if (!m_pApp)
        return;
    if (!CUserAccounts().MayMakeFirstAccount() && !m_pApp->LogOn())
        return;
    CUserAccountsDlg dlg(this);
    if (dlg.exec() == QDialog::Accepted)
        ReportAccountChange(CONSOLE_EVENT_USER_ACCOUNTS_CHANGED, m_pApp->GetUserName());
}

void CMainFrame::OnIncludeRegistryUpdates()
{
    m_bRegInfo = m_bRegInfo ? FALSE : TRUE;
    CClientSettings::GetInstance()->SetBool(REG_INFO, m_bRegInfo);
    CRegistry::GetInstance()->SetLogMessages(m_bRegInfo);
    CActivityLog::Log(LOG_INFO, "Registry updates will %s shown in the logfile; see Logfile menu.",
                      QString::fromLatin1(m_bRegInfo ? "be" : "not be"));
}

void CMainFrame::ShowRegistryMessages()
{
    CRegistry::GetInstance()->ShowPendingInActivityLog(m_bRegInfo);
    // The command switches it back and puts the state in the log.
    m_bRegInfo = m_bRegInfo ? FALSE : TRUE;
    OnIncludeRegistryUpdates();
}

void CMainFrame::OnDefaultLayout(int nLayout)
{
    CClientSettings::GetInstance()->SetInt(QStringLiteral("CMainFrame::DefaultLayout"), nLayout);
}

void CMainFrame::OnCheckDatabaseOnStartup()
{
    CRegistry& registry = *CRegistry::GetInstance();
    registry.SetBool(CHECK_DATABASE_ON_STARTUP,
                     registry.GetBool(CHECK_DATABASE_ON_STARTUP, TRUE) ? FALSE : TRUE);
}

void CMainFrame::OnReapplyDatabaseIndices()
{
    if (CPrompter::Get().MessageBox(
            this,
            QStringLiteral(
                "This will create all database indices, you can ignore all warnings and errors.\n\n"
                "Continue ?"),
            QStringLiteral("Database Indices"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const CWaitCursor wait;
    const CDatabaseSettings& settings = *CDatabaseSettings::Get();
    CLogDatabase database;
    // The console's own three databases, as the start-up's structure check has them.
    for (const int nIndex :
         {CDatabaseSettings::PRIMARY, CDatabaseSettings::SECONDARY, CDatabaseSettings::COMPLETE})
        database.ApplyAllIndices(settings.GetDefaultDsn(nIndex));
}

void CMainFrame::OnRestart()
{
    if (!m_pApp)
        return;
    m_pApp->SetRestart();
    // Posted, so that the command has ended before the frame closes; the close starts the program.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
