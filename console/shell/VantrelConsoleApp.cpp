#include "console/shell/VantrelConsoleApp.h"
#include "console/sysaudit/ui/SysAuditCompareDlg.h"
#include "console/sysaudit/ui/SysAuditDocument.h"
#include "console/sysaudit/ui/SysAuditFrame.h"
#include "console/sysaudit/ui/SysAuditView.h"

#include "Common/ActivityLog.h"
#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Prompter.h"
#include "Common/Registry.h"
#include "Common/TextFile.h"
#include "console/admin/agents/ui/AgentsDocument.h"
#include "console/admin/agents/ui/AgentsFrame.h"
#include "console/database/DSNParameters.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/eventlogs/ui/EventLogMgrFrame.h"
#include "console/records/LogQueryDefs.h"
#include "console/records/ui/QueryDlg.h"
#include "console/reports/HTMLViewer.h"
#include "console/reports/QueryLinesTimeFrame.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/reports/ReportViewQueries.h"
#include "console/reports/ReportViewRecords.h"
#include "console/shell/AboutDlg.h"
#include "console/shell/LogfileForm.h"
#include "console/shell/MainFrame.h"
#include "console/shell/UserAccounts.h"
#include "console/shell/UserActivity.h"
#include "console/ui/DesktopOpener.h"
#include "console/ui/WebEngineSandbox.h"
#include "console/webreports/ScheduledTask.h"
#include "console/webreports/WebReportFtp.h"
#include "console/webreports/site/WebReportCreate.h"
#include "console/webreports/ui/ScheduledJobDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>

namespace {

CVantrelConsoleApp::LogOnDialog& LogOnDialogSlot()
{
    static CVantrelConsoleApp::LogOnDialog s_dialog;
    return s_dialog;
}

} // namespace

CVantrelConsoleApp* GetTheApp()
{
    static CVantrelConsoleApp s_theApp;
    return &s_theApp;
}

CMainFrame* GetMainFrame()
{
    return GetTheApp()->GetMainFrame();
}

CVantrelConsoleApp::CVantrelConsoleApp() = default;

CVantrelConsoleApp::~CVantrelConsoleApp()
{
    // main deletes the frame while the QApplication lives. The program's own application object
    // goes only with the statics, as the process ends: a frame still here then means exit() came
    // from inside the event loop (Qt's X11 plugin calls it when the display goes away), and its
    // windows cannot be torn down any more. An application object of its own (a test's) takes its
    // frame with it.
    if (m_pMainFrame && this == GetTheApp() && QCoreApplication::instance())
        (void)m_pMainFrame.release();
    // The views must not reach the list of an application that is gone.
    if (CSharedExclusionList::Get().GetList() == &m_exclusionList)
        CSharedExclusionList::Get().SetList(nullptr);
    CReportViewRecords::SetUserSource({});
    CLogDatabase::SetRowForwarder(nullptr);
}

bool CVantrelConsoleApp::IsWebReportsRun(const QStringList& astrArguments)
{
    for (const QString& strArgument : astrArguments) {
        if (strArgument.compare(u"-web_reports", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CVantrelConsoleApp::SetLogOnDialog(LogOnDialog dialog)
{
    LogOnDialogSlot() = std::move(dialog);
}

void CVantrelConsoleApp::CreateDataFolders()
{
    CAppPaths& paths = CAppPaths::GetInstance();
    paths.CreateCommonDataFolder();
    paths.CreateUserDataFolder();
}

void CVantrelConsoleApp::SetRegistryKey()
{
    // The per-user settings live below "Software\TARVEX AG\Quendra" (CClientSettings).
    QCoreApplication::setOrganizationName(QStringLiteral("TARVEX AG"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelConsole"));
}

void CVantrelConsoleApp::OpenRegistry()
{
    CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                   QStringLiteral("Volatile"));
}

void CVantrelConsoleApp::LoadExclusionList()
{
    // Every change of the shared list names the console user who made it.
    m_exclusionList.SetAudit([this] { return m_strUserName; });
    // The report windows and the exclusion-list dialog work on this one list.
    CSharedExclusionList::Get().SetList(&m_exclusionList);
    QString strError;
    if (!m_exclusionList.Load(&strError))
        CActivityLog::Log(LOG_ERROR, "%s", strError);
}

void CVantrelConsoleApp::LoadWebReportDefns()
{
    // The definitions sit below the query classes; the sort and the pages read the time frames
    // of their queries through the kinds' query lists.
    CWebReportDefn::SetTimeFrameReader(&QueryLinesTimeFrame);
    m_webReportDefns.Load();
}

void CVantrelConsoleApp::LoadQueryDefinitions()
{
    // A query that cannot be read is skipped and its lines stay in the file; the operator learns
    // of each one in the logfile.
    for (const QString& strError : CQueryDefLists::LoadAll())
        CActivityLog::Log(LOG_ERROR, "%s", strError);
}

int CVantrelConsoleApp::RunWebReports()
{
    LoadExclusionList();
    CreateDataFolders();
    SetRegistryKey();
    OpenRegistry();
    // No main frame takes the store's lines in this run: its failures (a machine hive that keeps
    // this account out, say) go to the run's log, as the window's Logfile would show them.
    CRegistry::GetInstance()->ShowPendingInActivityLog(FALSE);
    LoadWebReportDefns();
    // Cron keeps no record of its runs: the Schedule page shows this stamp as the last run.
    CWebReportSchedule::StampRun();

    QString strRootPage;
    QString strSiteFolder;
    const CWebReportCreate create(nullptr, m_webReportDefns, m_webReportDefns.GetRootFolder(), strRootPage,
                                  strSiteFolder);
    const WEB_REPORT_RESULT& result = create.GetResult();
    if (!result.strError.isEmpty())
        return EXIT_SITE_INCOMPLETE;
    // A page whose query could not be run is on disk, saying why, but counts as failed here.
    CActivityLog::Log(result.IsWhole() ? LOG_INFO : LOG_ERROR,
                      "Web reports ..: %d pages written, %d failed, %d templates missing, in \"%s\"",
                      result.WholePages(), result.FailedPages(), int(result.astrMissingTemplates.size()),
                      strSiteFolder);

    bool bUploaded = true;
    if (m_webReportDefns.IsFTPEnabled()) {
        FTP_ACCOUNT account;
        account.strHost = m_webReportDefns.GetFTPHostname();
        account.strDirectory = m_webReportDefns.GetFTPDirectory();
        account.strUser = m_webReportDefns.GetFTPUsername();
        account.strPassword = m_webReportDefns.GetFTPPassword();
        account.strPasswordError = m_webReportDefns.GetFTPPasswordError();
        account.bAllowPlain = m_webReportDefns.IsFTPPlainAllowed() == TRUE;
        QStringList astrLog;
        QString strRemoteRoot;
        bUploaded = CWebReportFtp::UploadFTP(account, create.GetSiteFiles(), astrLog, strRemoteRoot);
        // The upload's log stays beside the site; it names the user, never the password.
        const QString strLogPath = QDir(strSiteFolder).filePath(QStringLiteral("FTPUpload.txt"));
        QString strError;
        if (!CTextFile(strLogPath).WriteLines(astrLog, &strError))
            CActivityLog::LogError("Web reports ..: %s", strError);
        CActivityLog::Log(bUploaded ? LOG_INFO : LOG_ERROR, "Web reports ..: upload %s, see \"%s\"",
                          QString::fromLatin1(bUploaded ? "done" : "failed"), strLogPath);
    }
    if (!result.IsWhole())
        return EXIT_SITE_INCOMPLETE;
    return bUploaded ? EXIT_OK : EXIT_UPLOAD_FAILED;
}

void CVantrelConsoleApp::CreateTemplates()
{
    auto add = [this](unsigned nId, const char16_t* pszTitle, CMultiDocTemplate::FACTORIES factories) {
        m_apTemplates.push_back(
            std::make_unique<CMultiDocTemplate>(nId, QString::fromUtf16(pszTitle), std::move(factories)));
        return m_apTemplates.back().get();
    };
    m_apTemplates.clear();
    // Each kind's folder hands in its document, frame and view; until then a window of the kind is
    // an empty frame.
    m_pAgentsTemplate =
        add(IDR_AGENTS, u"Windows Agents",
            {[] { return new CAgentsDocument; },
             {},
             [this](CDocument*) -> QWidget* {
                 return new CAgentsFrame({[this] { return m_astrAgents; },
                                          [this](const QStringList& astrAgents) { SetAgents(astrAgents); },
                                          [this](const QString& strPath) { ShellOpen(strPath); }});
             }});
    m_pLogfileTemplate =
        add(IDR_LOGFILE, u"Logfile",
            {{}, [] { return new CLogfileFrame; }, [](CDocument*) -> QWidget* { return new CLogfileForm; }});
    m_pEventLogMgrTemplate = add(IDR_EVENTLOGMGR, u"Event Logs",
                                 {{}, {}, [](CDocument*) -> QWidget* { return new CEventLogMgrFrame; }});
    m_pReportTemplate =
        add(IDR_REPORT, u"Report", {{}, {}, [](CDocument*) -> QWidget* { return new CReportFrame; }});
    m_pSysAuditTemplate = add(IDR_SYSAUDIT, u"System Audit",
                              {[] { return new CSysAuditDocument; },
                               {},
                               [](CDocument*) -> QWidget* { return new CSysAuditFrame; }});
    // The system-audit windows name the console user in their journal of deletions and open the
    // catalog of a report run with the desktop.
    CSysAuditView::SetUserSource([this] { return m_strUserName; });
    CSysAuditView::SetShellOpen([this](const QString& strPath) { ShellOpen(strPath); });
    // Load Audit Data from File opens the system-audit dialog.
    CReportView::SetAuditDataRunner([](QWidget* pParent) {
        CSysAuditCompareDlg dlg(pParent);
        dlg.exec();
    });
    // The event lookups of the report windows open their pages with the desktop.
    CReportView::SetShellOpen([this](const QString& strAddress) { ShellOpen(strAddress); });
    // A new report window opens on the kind the main frame's "Default Layout" names.
    CReportView::SetDefaultLayoutSource([] { return CMainFrame::GetDefaultLayout(); });
    // Save As Web Report adds to the application's web-report definitions.
    CReportView::SetWebReportDefnsSource([this] { return &m_webReportDefns; });
    // Live fetches wait while the user works.
    CReportView::SetUserActivitySource(
        [](int nSeconds) { return CUserActivity::Get().IsUserActive(nSeconds); });
    // Display As HTML asks which rows, which layout and whether with pictures.
    CReportView::SetHtmlOptionsSource(
        [](CReportView* pView, bool bSelection) -> std::optional<HTML_OUTPUT_CHOICE> {
            CHTMLViewer dlg(pView, bSelection ? TRUE : FALSE);
            if (dlg.exec() != QDialog::Accepted)
                return std::nullopt;
            return HTML_OUTPUT_CHOICE{dlg.IsAllRows() == TRUE, dlg.m_nFormat, dlg.m_bIcons == TRUE};
        });
    // The edit commands open the query dialog of the window's kind; its Apply loads what the
    // dialog shows while it stays open.
    CReportViewQueries::SetQueryDialogRunner([](QObject* pOwner, int, CLogQueryCore& query,
                                                const std::function<void(const CLogQueryCore&)>& apply) {
        const std::unique_ptr<CQueryDlg> pDlg = CreateQueryDlg(qobject_cast<QWidget*>(pOwner), query);
        if (!pDlg)
            return false;
        CQueryDlg* pShown = pDlg.get();
        pDlg->SetApplyHandler([pShown, &apply](int, const QString&) { apply(pShown->Query()); });
        if (pDlg->exec() != QDialog::Accepted)
            return false;
        query = pDlg->Query();
        return true;
    });
    // The journal of deletions names the console user logged on.
    CReportViewRecords::SetUserSource([this] { return m_strUserName; });
    // Modify of the scheduled web-report job shows the job's properties.
    CScheduledJobDlg::Install();
}

bool CVantrelConsoleApp::LogOn()
{
    const LogOnDialog& dialog = LogOnDialogSlot();
    if (!dialog) {
        CPrompter::Get().MessageBox(
            m_pMainFrame.get(),
            QStringLiteral("This computer requires a log-on to the console (\"Authentication\" is set), "
                           "but this version of the console has no log-on dialog.\n\n"
                           "The console ends. Switch \"Authentication\" off to use it."),
            QStringLiteral("Log On"), MB_OK | MB_ICONERROR);
        return false;
    }
    return dialog(m_pMainFrame.get(), *this) == IDOK;
}

bool CVantrelConsoleApp::LogOnAtStartup()
{
    // With no account yet nobody could ever pass the log-on: the user who may write the accounts
    // file comes in to make the first one.
    const CUserAccounts accounts;
    if (accounts.MayMakeFirstAccount()) {
        CActivityLog::Log(LOG_WARNING,
                          "Log-on skipped: \"Authentication\" is set, but \"%s\" holds no user account yet "
                          "and this user may write it. Add the first account with Tools > User Accounts.",
                          accounts.GetPath());
        return true;
    }
    return LogOn();
}

bool CVantrelConsoleApp::InitInstance()
{
    CreateDataFolders();
    SetRegistryKey();
    OpenRegistry();
    LoadAgents();
    CreateTemplates();
    CLogDatabase::SetRowForwarder(&m_rowForwarder);

    m_pMainFrame = std::make_unique<CMainFrame>(this);
    if (!m_pMainFrame->OnCreate()) {
        m_pMainFrame.reset();
        return false;
    }

    if (CLogDatabase::IsOracleVarchar2Build()) {
        CActivityLog::AddLine(LOG_HIGHLIGHT, QStringLiteral("Special Build -"));
        CActivityLog::AddLine(LOG_HIGHLIGHT, QStringLiteral("ORACLE using VARCHAR2 instead of CLOB"));
        CActivityLog::AddLine(LOG_HIGHLIGHT, QStringLiteral("---"));
    }

    if (CRegistry::GetInstance()->GetBool(QStringLiteral("Authentication"), FALSE) && !LogOnAtStartup()) {
        m_pMainFrame.reset();
        return false;
    }

    bool bMaximised = true;
    m_pMainFrame->RestoreWindowPlacement(bMaximised);
    if (bMaximised)
        m_pMainFrame->showMaximized();
    else
        m_pMainFrame->show();
    m_pMainFrame->LoadBarState();

    m_pMainFrame->ShowLogfile();
    ReportClosedSettings();
    m_pMainFrame->ShowSplash();
    CheckDatabasesOnStartup(m_pMainFrame.get());
    LoadQueryDefinitions();
    LoadExclusionList();
    LoadWebReportDefns();
    m_pMainFrame->OnNewReport();

    // Tabs show one window at a time, filling the area; cascading would shrink them to boxes.
    if (m_pMainFrame->GetMdiArea()->viewMode() == QMdiArea::SubWindowView)
        m_pMainFrame->GetMdiArea()->cascadeSubWindows();
    m_pMainFrame->update();
    m_pMainFrame->RefreshDatabasesBar();
    m_pMainFrame->ShowRegistryMessages();
    WebEngineSandbox::LogState();
    CUserActivity::Get().Install();
    m_pMainFrame->FinishSplash();
    return true;
}

void CVantrelConsoleApp::ReportClosedSettings()
{
    const CRegistry& registry = *CRegistry::GetInstance();
    if (registry.GetOpenError() == ERROR_SUCCESS)
        return;
    // The Logfile has the sentence already, from the store's own lines. The settings are read
    // once, at the start: what the sentence asks for takes effect at the next start.
    const QString strText = registry.GetOpenProblem() +
                            QStringLiteral("\n\nThis run of the console uses the default settings and cannot "
                                           "change them; start it again once they may be read.");
    CPrompter::Get().MessageBox(m_pMainFrame.get(), strText, QStringLiteral("Machine Settings"),
                                MB_OK | MB_ICONWARNING);
}

void CVantrelConsoleApp::DeleteMainFrame()
{
    m_pMainFrame.reset();
}

void CVantrelConsoleApp::OnAppAbout()
{
    CAboutDlg dialog(m_pMainFrame.get());
    dialog.exec();
}

int CVantrelConsoleApp::ShellOpen(const QString& strTarget, QWidget* pOwner) const
{
    // The two failures that can be told apart here: the desktop starts its program for any path
    // and only that program finds out that the file is gone, so a missing file is caught first.
    // A program that fails once started is told by the opener itself (CDesktopOpener).
    constexpr int OPENED = 33;
    constexpr int FILE_NOT_FOUND = 2;
    constexpr int NO_ASSOCIATION = 31;
    int nResult = OPENED;
    if (QFileInfo(strTarget).isAbsolute() && !QFileInfo::exists(strTarget))
        nResult = FILE_NOT_FOUND;
    else if (!CPrompter::Get().OpenWithDesktop(strTarget))
        nResult = NO_ASSOCIATION;
    if (nResult == OPENED)
        return nResult;
    const QString strReason = nResult == FILE_NOT_FOUND
                                  ? QStringLiteral("The specified file was not found.")
                                  : QStringLiteral("There is no application associated with the given file "
                                                   "name extension.");
    // The opener writes the Logfile line of its own failures; a missing file never reaches it.
    if (nResult == FILE_NOT_FOUND)
        CActivityLog::LogError("Error opening \"%s\" - %s", strTarget, strReason);
    QWidget* pBoxOwner = pOwner ? pOwner : m_pMainFrame.get();
    CPrompter::Get().MessageBox(pBoxOwner, CDesktopOpener::ErrorText(strTarget, strReason),
                                QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    return nResult;
}

void CVantrelConsoleApp::LoadAgents()
{
    CClientSettings::GetInstance()->GetStringArray(QStringLiteral("CVantrelConsoleApp::Agents"),
                                                   m_astrAgents);
}

void CVantrelConsoleApp::SetAgents(const QStringList& astrAgents)
{
    m_astrAgents = astrAgents;
    CClientSettings::GetInstance()->SetStringArray(QStringLiteral("CVantrelConsoleApp::Agents"),
                                                   m_astrAgents);
}

void CVantrelConsoleApp::RestartIfRequested()
{
    if (!m_bRestart)
        return;
    QString strProgram = m_strRestartProgram;
    if (strProgram.isEmpty())
        strProgram = QCoreApplication::applicationFilePath();
    if (strProgram.isEmpty())
        strProgram = CAppPaths::GetInstance().GetProgramPath();
    // An argument list, so a path with blanks or shell characters is the one program it names.
    if (!QProcess::startDetached(strProgram, {QStringLiteral("-m")}))
        CActivityLog::LogError("Restart failed ..: \"%s\" could not be started.", strProgram);
}

BOOL CVantrelConsoleApp::IsUserActive(int nSeconds) const
{
    return CUserActivity::Get().IsUserActive(nSeconds) ? TRUE : FALSE;
}

void CVantrelConsoleApp::CheckDatabasesOnStartup(QWidget* pParent)
{
    if (m_bDatabasesChecked)
        return;
    const CDatabaseBase::OPEN_SETTINGS open = CDatabaseBase::GetOpenSettings();
    CActivityLog::Log(LOG_INFO, "Database Options");
    CActivityLog::Log(LOG_INFO, "Login timeout ..: %d seconds", static_cast<int>(open.nLoginTimeout));
    CActivityLog::Log(LOG_INFO, "Query timeout ..: %d seconds", static_cast<int>(open.nQueryTimeout));
    CActivityLog::Log(LOG_INFO, "---");

    CDSNParameters::Get()->Load();
    if (const QString strError = CDSNParameters::Get()->GetReadError(); !strError.isEmpty())
        CActivityLog::LogError("The connection parameters cannot be read - %s", strError);
    CDatabaseSettings& settings = *CDatabaseSettings::Get();
    const int anDatabases[] = {CDatabaseSettings::PRIMARY, CDatabaseSettings::SECONDARY,
                               CDatabaseSettings::COMPLETE};
    CLogDatabase database;
    if (CRegistry::GetInstance()->GetBool(QStringLiteral("CheckDatabaseOnStartup"), TRUE)) {
        for (const int nIndex : anDatabases)
            database.CheckDatabaseStructure(settings.GetDefaultDsn(nIndex));
    }

    for (const int nIndex : anDatabases) {
        const QString strDsn = settings.GetDsn(nIndex);
        if (strDsn == settings.GetDefaultDsn(nIndex))
            continue;
        if (database.Connect(strDsn)) {
            database.CheckDatabaseStructure(strDsn);
            continue;
        }
        const QString strName = settings.GetDatabaseName(nIndex);
        CPrompter::Get().MessageBox(pParent,
                                    QStringLiteral("Error connecting to ODBC database \"") + strDsn +
                                        QStringLiteral("\":\n\n") + database.GetErrorText() +
                                        QStringLiteral("\n\nThe default database definition will be used."),
                                    QStringLiteral("ODBC Database: ") + strName, MB_OK | MB_ICONERROR);
        // For this run only: the configured data source may well be back at the next start.
        settings.UseDefaultForThisRun(nIndex);
        CActivityLog::Log(LOG_WARNING,
                          "ODBC Database: %s uses \"%s\" until the console ends; \"%s\" stays configured.",
                          strName, settings.GetDefaultDsn(nIndex), strDsn);
    }
    m_bDatabasesChecked = TRUE;
}
