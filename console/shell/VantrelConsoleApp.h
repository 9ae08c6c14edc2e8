// The console's application object: it decides how the program runs (the web-report batch, which
// never opens a window, or the interactive start with the main frame), runs the start-up in its
// fixed order, and holds what lives for the whole run and what several windows share: the
// window kinds, the logged-on user, the remote agents, the user-input stamp and the restart
// request.
#pragma once

#include "console/admin/alarms/AlarmRowForwarder.h"
#include "console/reports/ExclusionList.h"
#include "console/shell/DocTemplate.h"
#include "console/webreports/WebReportDefns.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CMainFrame;
class QWidget;

class CVantrelConsoleApp
{
public:
    // Template numbers of the window kinds.
    enum : unsigned
    {
        IDR_AGENTS = 133,
        IDR_REPORT = 159,
        IDR_LOGFILE = 162,
        IDR_EVENTLOGMGR = 216,
        IDR_SYSAUDIT = 247,
    };

    // What the web-report batch and a start that cannot go on return to the system.
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_NOT_STARTED = 1;
    // The batch made no site, or a site with pages or templates missing.
    static constexpr int EXIT_SITE_INCOMPLETE = 2;
    // The site is whole, but the enabled upload failed (its log is "FTPUpload.txt" in the site).
    static constexpr int EXIT_UPLOAD_FAILED = 3;

    CVantrelConsoleApp();
    ~CVantrelConsoleApp();
    CVantrelConsoleApp(const CVantrelConsoleApp&) = delete;
    CVantrelConsoleApp& operator=(const CVantrelConsoleApp&) = delete;

    // Whether the arguments (without the program path) ask for the web-report batch: one of them is
    // "-web_reports" in any case. The program's path never counts, so a folder named like the
    // switch does not turn a start into the batch.
    static bool IsWebReportsRun(const QStringList& astrArguments);

    // The web-report batch, without a display: no window is made and the return value is the
    // program's exit code.
    int RunWebReports();

    // The interactive start. False ends the program without an event loop (the main frame, when it
    // was made, is deleted).
    bool InitInstance();

    // The log-on dialog: runs modally over the frame and returns IDOK when the user logged on (it
    // calls SetUserName of the application given). Installed by the folder that owns the user
    // accounts.
    using LogOnDialog = std::function<int(QWidget* pParent, CVantrelConsoleApp& app)>;
    static void SetLogOnDialog(LogOnDialog dialog);
    // Runs the installed log-on dialog over the main frame; true when the user logged on. Without
    // a dialog a box says that this console cannot log anybody on.
    bool LogOn();

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    // Deletes the main frame; the program's main does it once the event loop has ended.
    void DeleteMainFrame();

    const CMultiDocTemplate* GetAgentsTemplate() const { return m_pAgentsTemplate; }
    const CMultiDocTemplate* GetLogfileTemplate() const { return m_pLogfileTemplate; }
    const CMultiDocTemplate* GetEventLogMgrTemplate() const { return m_pEventLogMgrTemplate; }
    const CMultiDocTemplate* GetReportTemplate() const { return m_pReportTemplate; }
    const CMultiDocTemplate* GetSysAuditTemplate() const { return m_pSysAuditTemplate; }
    // The templates in the order they were added.
    const std::vector<std::unique_ptr<CMultiDocTemplate>>& GetTemplates() const { return m_apTemplates; }

    const QString& GetUserName() const { return m_strUserName; }
    void SetUserName(const QString& strUserName) { m_strUserName = strUserName; }

    // The one exclusion list of the console, shared by every report window and the web reports.
    CExclusionList* GetExclusionList() { return &m_exclusionList; }

    // The web-report definitions with their FTP and storage settings.
    CWebReportDefns* GetWebReportDefns() { return &m_webReportDefns; }

    const QStringList& GetAgents() const { return m_astrAgents; }
    // Reads "CVantrelConsoleApp::Agents" of the profile.
    void LoadAgents();
    // Keeps the list and writes it to the profile.
    void SetAgents(const QStringList& astrAgents);

    // The About box, modal over the main frame (command 57664).
    void OnAppAbout();

    // Opens a file, folder or address with the desktop's program for it. A result above 32 means
    // opened; otherwise an "Error" box over pOwner (null: the main frame) names the target and the
    // reason, and the result is the reason's code (2: no such file, 31: nothing on the desktop
    // opens it).
    int ShellOpen(const QString& strTarget, QWidget* pOwner = nullptr) const;

    void SetRestart() { m_bRestart = TRUE; }
    // When a restart was asked for, starts the program again (its own path, the argument "-m",
    // never through a shell). The running one goes on closing.
    void RestartIfRequested();
    // The program started by a restart; tests point it elsewhere.
    void SetRestartProgram(const QString& strProgram) { m_strRestartProgram = strProgram; }

    // TRUE when the last keyboard or mouse input lies at most nSeconds back.
    BOOL IsUserActive(int nSeconds) const;

    // The start-up database check, at most once per run; boxes are owned by pParent.
    void CheckDatabasesOnStartup(QWidget* pParent);

private:
    // The steps of both runs that set up the folders, the settings and the registry store.
    void CreateDataFolders();
    void SetRegistryKey();
    void OpenRegistry();
    // Steps whose subjects other folders provide; each does what exists of it.
    void LoadExclusionList();
    // Both runs: the time-frame reader of the definitions, then the definitions.
    void LoadWebReportDefns();
    void LoadQueryDefinitions();
    void CreateTemplates();
    // The start-up's log-on when "Authentication" is set; false ends the start.
    bool LogOnAtStartup();
    // A box over the frame when the machine settings could not be opened: the run goes on with
    // their defaults, which the user would otherwise take for the settings of the machine.
    void ReportClosedSettings();

    BOOL m_bDatabasesChecked = FALSE;
    BOOL m_bRestart = FALSE;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_apTemplates;
    const CMultiDocTemplate* m_pAgentsTemplate = nullptr;
    const CMultiDocTemplate* m_pLogfileTemplate = nullptr;
    const CMultiDocTemplate* m_pEventLogMgrTemplate = nullptr;
    const CMultiDocTemplate* m_pReportTemplate = nullptr;
    const CMultiDocTemplate* m_pSysAuditTemplate = nullptr;
    QString m_strUserName;
    QStringList m_astrAgents;
    CWebReportDefns m_webReportDefns;
    CExclusionList m_exclusionList;
    QString m_strRestartProgram;
    // Every row that the console adds goes on to the alarms service through it.
    CAlarmRowForwarder m_rowForwarder;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};

// The application object of the run.
CVantrelConsoleApp* GetTheApp();
// Its main frame; null before the interactive start made it.
CMainFrame* GetMainFrame();
