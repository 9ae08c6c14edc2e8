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
#include <QMenu>
#include <QMenuBar>

namespace {

const QString AUTHENTICATION = QStringLiteral("Authentication");
const QString CHECK_DATABASE_ON_STARTUP = QStringLiteral("CheckDatabaseOnStartup");
const QString REG_INFO = QStringLiteral("CMainFrame::m_bRegInfo");

struct SETTINGS_COMMAND
{
    quint32 nID;
    const char16_t* pszMenu;
    const char16_t* pszText;
    const char16_t* pszPromptTip;
};

// In menu order within each menu.
constexpr SETTINGS_COMMAND SETTINGS_COMMANDS[] = {
    {ID_FILE_RESTART, u"&File", u"&Restart", u"Restart the program\nRestart"},
    {ID_REGISTRY_UPDATES, u"&Logfile", u"&Registry Updates",
     u"Include registry updates\nInclude Registry Updates"},
    {ID_DEFAULT_LAYOUT_ALL, u"&Reports", u"&All Data",
     u"Default layout for new windows = All Data\nDefault Layout = All Data"},
    {ID_DEFAULT_LAYOUT_SNMP, u"&Reports", u"&SNMP Traps",
     u"Default layout for new windows = SNMP Traps\nDefault Layout = SNMP Traps"},
    {ID_DEFAULT_LAYOUT_SYSLOG, u"&Reports", u"S&yslog",
     u"Default layout for new windows = Syslog\nDefault Layout = Syslog"},
    {ID_DEFAULT_LAYOUT_WINDOWS, u"&Reports", u"&Windows",
     u"Default layout for new windows = Windows\nDefault Layout = Windows"},
    {ID_USER_AUTHENTICATION, u"&Tools", u"User &Authentication",
     u"Enable user authentication (log on)\nUser Authentication"},
    {ID_USER_ACCOUNTS, u"&Tools", u"User A&ccounts...", u"User account management\nUser Accounts"},
    {ID_REAPPLY_DATABASE_INDICES, u"&Tools", u"Reapply Database &Indices...",
     u"Reapply all database indices\nReapply Database Indices"},
    {ID_CHECK_DATABASE_ON_STARTUP, u"&Database", u"Check On S&tartup",
     u"Check database structure when starting this program\nCheck on Startup"},
};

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

QMenu* FindMenu(const QMenuBar* pBar, const QString& strTitle)
{
    for (QAction* pMenu : pBar->actions()) {
        if (pMenu->text() == strTitle && pMenu->menu())
            return pMenu->menu();
    }
    return nullptr;
}

// Who changed the log-on rules, for the people who read the Application log: the system account
// and the console user it logged on as.
void ReportAccountChange(DWORD nEventId, const QString& strConsoleUser)
{
    QString strError;
    // The record is not a condition of the change.
    CEventSource().Report(
        EVENTLOG_INFORMATION_TYPE, 1, nEventId,
        Format("by Windows user %s logged on as %s", Hosts::CurrentAccountName(), strConsoleUser), strError);
}

} // namespace

void CMainFrame::CreateSettingsCommands()
{
    for (const SETTINGS_COMMAND& command : SETTINGS_COMMANDS)
        AddCommandKeepingCaption(command.nID, QString::fromUtf16(command.pszText),
                                 QString::fromUtf16(command.pszPromptTip));

    QMenu* pFile = FindMenu(menuBar(), QStringLiteral("&File"));
    pFile->insertAction(m_commands.Action(ID_APP_EXIT), m_commands.Action(ID_FILE_RESTART));
    pFile->insertSeparator(m_commands.Action(ID_APP_EXIT));

    // Logfile and Reports follow View.
    QAction* pAfterView = nullptr;
    const QList<QAction*> apMenus = menuBar()->actions();
    for (qsizetype i = 0; i + 1 < apMenus.size(); ++i) {
        if (apMenus[i]->text() == QStringLiteral("&View"))
            pAfterView = apMenus[i + 1];
    }
    auto* pLogfile = new QMenu(QStringLiteral("&Logfile"), menuBar());
    pLogfile->addAction(m_commands.Action(ID_REGISTRY_UPDATES));
    auto* pReports = new QMenu(QStringLiteral("&Reports"), menuBar());
    QMenu* pLayout = pReports->addMenu(QStringLiteral("Default &Layout"));
    // Radio entries; none is checked while the profile holds a kind without an entry.
    auto* pLayouts = new QActionGroup(pLayout);
    pLayouts->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const DEFAULT_LAYOUT& layout : DEFAULT_LAYOUTS) {
        QAction* pAction = m_commands.Action(layout.nID);
        pLayouts->addAction(pAction);
        pLayout->addAction(pAction);
    }
    menuBar()->insertMenu(pAfterView, pLogfile);
    menuBar()->insertMenu(pAfterView, pReports);

    QMenu* pTools = GetToolsMenu();
    pTools->addSeparator();
    pTools->addAction(m_commands.Action(ID_USER_AUTHENTICATION));
    pTools->addAction(m_commands.Action(ID_USER_ACCOUNTS));
    pTools->addSeparator();
    pTools->addAction(m_commands.Action(ID_REAPPLY_DATABASE_INDICES));
    QMenu* pDatabase = FindMenu(menuBar(), QStringLiteral("&Database"));
    pDatabase->addSeparator();
    pDatabase->addAction(m_commands.Action(ID_CHECK_DATABASE_ON_STARTUP));
    for (QMenu* pMenu : {pLogfile, pReports})
        m_commands.AttachMenu(pMenu);

    m_commands.SetHandler(ID_FILE_RESTART, [this] { OnRestart(); });
    m_commands.SetHandler(ID_USER_AUTHENTICATION, [this] { OnUserAuthentication(); });
    m_commands.SetUpdateHandler(ID_USER_AUTHENTICATION, [](CCmdUI& cmdUI) {
        cmdUI.Enable(true);
        cmdUI.SetCheck(CRegistry::GetInstance()->GetBool(AUTHENTICATION, FALSE));
    });
    m_commands.SetHandler(ID_USER_ACCOUNTS, [this] { OnUserAccounts(); });
    m_commands.SetHandler(ID_REGISTRY_UPDATES, [this] { OnIncludeRegistryUpdates(); });
    m_commands.SetUpdateHandler(ID_REGISTRY_UPDATES, [this](CCmdUI& cmdUI) { cmdUI.SetCheck(m_bRegInfo); });
    for (const DEFAULT_LAYOUT& layout : DEFAULT_LAYOUTS) {
        const int nLayout = int(layout.nPlatform);
        m_commands.SetHandler(layout.nID, [this, nLayout] { OnDefaultLayout(nLayout); });
        m_commands.SetUpdateHandler(
            layout.nID, [nLayout](CCmdUI& cmdUI) { cmdUI.SetCheck(GetDefaultLayout() == nLayout); });
    }
    m_commands.SetHandler(ID_REAPPLY_DATABASE_INDICES, [this] { OnReapplyDatabaseIndices(); });
    m_commands.SetHandler(ID_CHECK_DATABASE_ON_STARTUP, [this] { OnCheckDatabaseOnStartup(); });
    m_commands.SetUpdateHandler(ID_CHECK_DATABASE_ON_STARTUP, [](CCmdUI& cmdUI) {
        cmdUI.SetCheck(CRegistry::GetInstance()->GetBool(CHECK_DATABASE_ON_STARTUP, TRUE));
    });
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
