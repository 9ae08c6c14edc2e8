// The console's main window: menus and five toolbars from one command table, a tabbed MDI
// area for the report, logfile and other windows, the "Databases" bar docked at the bottom and a
// status bar whose panes follow the collector service (its state, its message count and the time
// of its last message, which it writes into the volatile part of the product key).
//
// Its placement and bar layout are restored at start-up and saved when it closes.
#pragma once

#include "console/shell/LogfileForm.h"
#include "console/shell/ServiceStatus.h"
#include "console/shell/StartedProgram.h"
#include "console/ui/CommandRegistry.h"
#include "platform/win32/Win32Types.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

class CActiveDSNsPane;
class CMainFrame;
class CAgentsFrame;
class CAgentsView;
class CMDIChildFrame;
class CMyXTPTabClientWnd;
class CReportFrame;
class CReportView;
class CServiceSheet;
class CSysAuditFrame;
class CSysAuditView;
class CVantrelConsoleApp;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QSplashScreen;
class QToolBar;

// Command ids that the frame itself answers or shows.
enum : quint32
{
    ID_FILE_NEW_REPORT = 32779,
    ID_VIEW_LOGFILE = 32792,
    ID_VIEW_DATABASES = 32778,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_START_HALVANE = 32846,
    ID_VIEW_COLUMN_LAYOUT = 32785,
    ID_HELP_USER_GUIDE = 32824,
    ID_HELP_SYSLOG_PROTOCOL = 32825,
    ID_HELP_MAKER_HOME_PAGE = 32826,
    ID_HELP_BROWSE_DOWNLOADS = 32831,
    ID_HELP_DIFF_TOOL_WEB = 32866,
    ID_WEB_INTERFACE_START = 32829,
    ID_WEB_INTERFACE_USERS = 32830,
    ID_WEB_BROWSE_LOCAL = 32880,
    ID_WEB_BROWSE_WEB = 32881,
    ID_WEB_REPORTS = 32868,
    ID_SERVICE_CONFIGURATION = 32798,
    ID_INTERACTIVE_POLL = 32819,
    ID_LOAD_LOCAL_EVENT_LOGS = 32776,
    ID_EVENT_LOG_MANAGER = 32850,
    ID_SHOW_AGENTS = 32771,
    ID_ADD_EVENT_LOG_RECORD = 32795,
    ID_ADD_SYSLOG_RECORD = 32811,
    ID_DELETE_LOCAL_ENTRIES = 32777,
    ID_ODBC_CONFIGURATION = 32803,
    ID_ODBC_ADMINISTRATOR = 32804,
    ID_PURGE_OLD_RECORDS = 32814,
    ID_FILE_RESTART = 32822,
    ID_USER_AUTHENTICATION = 32837,
    ID_USER_ACCOUNTS = 32838,
    ID_REGISTRY_UPDATES = 32840,
    ID_DEFAULT_LAYOUT_ALL = 32842,
    ID_DEFAULT_LAYOUT_SNMP = 32843,
    ID_DEFAULT_LAYOUT_SYSLOG = 32844,
    ID_DEFAULT_LAYOUT_WINDOWS = 32845,
    ID_REAPPLY_DATABASE_INDICES = 32851,
    ID_CHECK_DATABASE_ON_STARTUP = 32932,
    ID_NEW_SYSAUDIT_WINDOW = 32899,
    ID_EXCLUSION_MANAGER = 32857,
};

// The lists of commands that a window of another kind answers; the frame passes each on to the
// window of that kind in front.
enum class ForwardedCommands
{
    None,
    ReportQueries,  // the Query menu: queries, data kinds, databases of the report window
    SysAuditView,   // the system-audit window's commands
    AgentsView,     // the agents window's commands
    LogfileSaving,  // the logfile window's Erase and Save
    LogfileShowing, // the logfile window's Refresh
};

// One row of the frame's command table (MainFrameCommands.cpp), from which the menus, the
// toolbars' actions, the status-bar prompts and the tooltips are made.
struct FRAME_COMMAND
{
    // 0 for a separator or a list of forwarded commands.
    quint32 nID;
    // "&Tools > &Event Log Manager": the menu, any submenus, then the item's text. Null: on no
    // menu. A separator names the menu it ends.
    const char16_t* pszMenuPath;
    // "prompt\ntip": the status-bar prompt and the tooltip.
    const char16_t* pszPromptTip;
    void (*pHandler)(CMainFrame&);
    // Null: enabled exactly while the command has a handler.
    void (*pUpdate)(CMainFrame&, CCmdUI&);
    ForwardedCommands forwarded = ForwardedCommands::None;
};

class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Status bar panes after the stretching prompt pane, in order.
    enum StatusPane
    {
        PANE_SERVICE = 0, // "Pellion Service  ", no border
        PANE_STATUS,      // "Status: " and the collector service's state
        PANE_UPDATES,     // "Updates: " and "ServiceMessageCount"
        PANE_LAST_UPDATE, // "Last update: " and "ServiceLastMessage"
        PANE_COUNT
    };

    // The application object gives the window kinds and restarts the program on request; a frame
    // without one opens no windows.
    explicit CMainFrame(CVantrelConsoleApp* pApp = nullptr, QWidget* pParent = nullptr);
    ~CMainFrame() override;

    // The frame's commands in menu order; menus come in the order they are first named.
    static std::span<const FRAME_COMMAND> CommandTable();
    // Splits a row's menu path: the menus, then the item's text.
    static QStringList MenuPath(const FRAME_COMMAND& command);

    // Builds the caption, status bar, menus and toolbars, the Databases bar and the MDI area, and
    // writes the start-up entry to the event log. False when a part could not be made.
    bool OnCreate();

    // The collector service's state and whether start and stop make sense now.
    void GetServiceStatus(QString& strText, BOOL& bStartAllowed, BOOL& bStopAllowed);
    // Tests hand in a fake service table.
    void SetServiceManagerOpener(ServiceManagerOpener open) { m_openServiceManager = std::move(open); }

    // Brings the status panes up to date; runs on the command-update tick.
    void UpdateStatusPanes();
    QString GetPaneText(StatusPane nPane) const;

    // Broadcasts nMsgRefresh over the Databases bar when it is visible.
    void RefreshDatabasesBar();
    // Broadcasts nMsgRefreshDb over the frame: every report window reloads.
    void BroadcastRefreshDb();

    void SaveWindowPlacement();
    // Places the frame at its saved rectangle; bMaximised tells whether it is to show maximised
    // (the default when nothing is saved).
    void RestoreWindowPlacement(bool& bMaximised);
    void SaveBarState();
    void LoadBarState();

    // The splash over the frame at start-up; it goes by its own timer (CSplashWnd).
    void ShowSplash();
    void FinishSplash();
    // Opens the logfile window, which takes over the activity log with the lines held so far.
    void ShowLogfile();
    // Checked while the logfile window is the window in front and not minimised.
    void OnUpdateDisplayLogfile(CCmdUI& cmdUI) const;
    // Opens a new report window; null without an application object.
    CMDIChildFrame* OnNewReport();
    // The registry store's held lines into the activity log; from now on they go there at once.
    void ShowRegistryMessages();
    // Web > Web Reports and the "Web Reports" bar's button: the Web Reports sheet, modal.
    void OnWebReports();
    // Tools > Service Configuration and the Main bar's "Service": the first use makes the
    // collector-service sheet, every use shows it when hidden and hides it when shown.
    void OnServiceConfiguration();
    // Null until the first use of the command; then it lives as long as the frame.
    CServiceSheet* GetServiceSheet() const;
    // Event-log commands (MainFrameEventLogCommands.cpp). Tools > Interactive Poll and the Main
    // bar's "Interactive": the poll window, modal, while the report windows hold their live
    // updates; they reload when the poll added rows.
    void OnInteractivePoll();
    // Tools > Load Local Event Logs: the local load, modal; every report window reloads after a load.
    void OnLoadLocalEventLogs();
    // Tools > Event Log Manager and the Main bar's "Event Logs": shows the one manager window,
    // opening it when there is none; null without an application object.
    CMDIChildFrame* OnEventLogManager();

    QMdiArea* GetMdiArea() const;
    QDockWidget* GetDatabasesBar() const { return m_pDatabasesBar; }
    CLogfileForm* GetLogfileForm() const { return m_pLogfileForm; }
    CCommandRegistry& GetCommands() { return m_commands; }
    // The data kind of a new report window: the profile's "CMainFrame::DefaultLayout", 0 when absent.
    static int GetDefaultLayout();
    QToolBar* GetToolBar(const QString& strTitle) const;

    // Appearance (MainFrameAppearance.cpp): the bar layout of "CodejockCommandBars" \ "NormalLayout",
    // themes, full screen and the tabs of the document area.
    void ExchangeCommandBarsLayout(bool bSave);
    void ShowTextBelowIcons();
    void SetCommandBarsTheme(int nPaintTheme, int nSystemTheme);
    void SetTabPosition(int nPosition);
    BOOL IsTabPosition(int nPosition) const { return m_nTabPosition == nPosition; }
    void SetTabAppearance(int nAppearance);
    BOOL IsTabAppearance(int nAppearance) const { return m_nTabAppearance == nAppearance; }
    void OnFullScreen();
    BOOL IsFullScreen() const { return m_bFullScreen; }
    void OnCustomize();
    int GetPaintTheme() const { return m_nPaintTheme; }
    int GetSystemTheme() const { return m_nSystemTheme; }

    // Remote agents and test messages (MainFrameAgentCommands.cpp). Agents > Display and the Main
    // bar's "Agents" show the one agents window, made on first use; the Agents menu's other
    // commands go to it while it is in front.
    void ShowAgents();
    // Null until the agents window was first shown; hidden, it is still there.
    CAgentsFrame* GetAgentsFrame() const;
    CAgentsView* GetActiveAgentsView() const;
    // Tools > Add Event Log Record and Add Syslog Record: the test dialogs, modal.
    void OnAddEventLogRecord();
    void OnAddSyslogRecord();

    // Report windows (MainFrameReportCommands.cpp): the frame and the view of the current window,
    // which the report commands go to; null when the current window is no report window.
    CReportFrame* GetActiveReportFrame() const;
    CReportView* GetActiveReportView() const;
    // Exclusion > Manager: the exclusion-list dialog, modal.
    void OnExclusionManager();

    // The Database menu (MainFrameDatabaseCommands.cpp). ODBC Configuration: the dialog, modal;
    // after OK every report window reloads.
    void OnODBCConfiguration();
    // Purge Old Records: the purge dialog, modal; it has the windows reload itself.
    void OnPurgeOldRecords();
    // Delete Local Entries: the delete-local-records dialog on Primary's data source; every report
    // window reloads when a deletion was started.
    void OnDeleteLocalEntries();
    // System-audit windows (MainFrameSysAuditCommands.cpp). SysAudit > New Window opens one more
    // each time; null without an application object.
    CMDIChildFrame* OnNewSysAuditWindow();
    // SysAudit > Load Audit Data from File: the system-audit dialog over the report window in
    // front, else over the frame: it needs no report data.
    void OnLoadAuditData();
    // The frame and the view of the current window when it is a system-audit window, else null.
    CSysAuditFrame* GetActiveSysAuditFrame() const;
    CSysAuditView* GetActiveSysAuditView() const;
    // Database > Show Status and the Main bar's "Databases": shows the bar when hidden (and has
    // its list rebuilt), hides it when shown, and saves the bar state.
    void OnShowDatabaseStatus();
    CActiveDSNsPane* GetActiveDSNsPane() const { return m_pActiveDSNsPane; }

    // Account, logfile, layout and database settings and the restart
    // (MainFrameSettingsCommands.cpp).
    // Tools > User Authentication: after a log-on and a question, switches the log-on at start-up
    // and records the switch in the Application event log.
    void OnUserAuthentication();
    // Enabled with an application object; checked while the log-on is asked at start-up.
    void OnUpdateUserAuthentication(CCmdUI& cmdUI) const;
    // Tools > User Accounts: the accounts dialog after a log-on (none while the first account is
    // still to be made by a user who may write the file); OK is recorded in the event log.
    void OnUserAccounts();
    // Logfile > Registry Updates: switches whether registry changes are shown in the logfile.
    void OnIncludeRegistryUpdates();
    void OnUpdateRegistryUpdates(CCmdUI& cmdUI) const;
    BOOL IsRegInfo() const { return m_bRegInfo; }
    // Reports > Default Layout: the data kind of new report windows.
    void OnDefaultLayout(int nLayout);
    // Checks the entry of the stored kind; none for a kind without an entry.
    static void OnUpdateDefaultLayout(CCmdUI& cmdUI);
    // Database > Check On Startup: switches the structure check of the start-up.
    void OnCheckDatabaseOnStartup();
    // Checked while the check runs at start-up (the default).
    static void OnUpdateCheckDatabaseOnStartup(CCmdUI& cmdUI);
    // Tools > Reapply Database Indices: after a question, the index statements on the three default
    // data sources.
    void OnReapplyDatabaseIndices();
    // File > Restart: the frame closes and the program starts again.
    void OnRestart();
    // What opens outside the console (MainFrameHelpCommands.cpp). Help > User Guide, Syslog
    // Protocol and Web > Start in Browser: the file installed with the program (CHelpFiles); a box
    // names the file and the places looked in when none has it.
    void OnUserGuide();
    void OnSyslogProtocol();
    void OnWebInterfaceStart();
    // Web > Edit User Accounts: the accounts file of the log-on, with the desktop's program for it.
    void OnWebInterfaceUsers();
    // Help: the project's web pages (WebAddresses).
    void OnMakerHomePage();
    void OnBrowseDownloads();
    void OnDiffToolWeb();
    // Web > Browse Local and Browse Web: the last web-report site here and on the web server; only
    // an http or https address is opened, anything else is refused in a box.
    void OnBrowseLocal();
    void OnBrowseWeb();
    // Database > ODBC Data Source Administrator and Tools > Alarm Editor: the program of the
    // per-user setting, at most one copy at a time; one that cannot start is told in a box.
    void OnODBCAdministrator();
    void OnStartAlarmEditor();
    // The alarm editor's setting names a program that exists.
    bool IsHalvanePresent() const;
    // The per-user settings naming the two programs (COutsideProgram: a string list, or one text
    // split at blanks with double quotes).
    static constexpr const char16_t* ALARM_EDITOR_SETTING = u"CMainFrame::AlarmEditor";
    static constexpr const char16_t* ODBC_ADMINISTRATOR_SETTING = u"CMainFrame::ODBCAdministrator";

    // Report windows open now (their frames may still be on their way out).
    BOOL HasReportWindows() const;
    // Asks every report window to close; they close once the posted requests are handled.
    void CloseReportWindows();

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void OnClose();
    void CreateStatusBar();
    // The commands, menus and toolbars of the command table (MainFrameCommands.cpp); false when a
    // toolbar's pictures are missing.
    bool CreateCommands();
    // The menu of the path, made (after the menus there are) when missing.
    QMenu* Menu(const QStringList& astrMenus);
    // The forwarded commands of a list, added to the menu (MainFrameCommands.cpp).
    void AddForwardedCommands(ForwardedCommands list, QMenu* pMenu);
    void AddReportQueryCommands(QMenu* pMenu);
    // The command goes to the window of another kind in front, whose own registry says whether it
    // is enabled and checked; off while no such window is in front.
    void ForwardCommand(quint32 nID, std::function<CCommandRegistry*()> windowCommands);
    // SysAudit: the window's own commands (MainFrameSysAuditCommands.cpp).
    void AddSysAuditCommands(QMenu* pMenu);
    // The report window's commands that a system-audit window in front answers instead.
    void ShareReportCommandsWithSysAudit();
    // The Default Layout entries as one set of radio entries (MainFrameSettingsCommands.cpp).
    void GroupDefaultLayoutEntries();
    // The themes, the tab positions and the tab appearances, each as one set of radio entries
    // (MainFrameAppearance.cpp).
    void GroupAppearanceEntries();
    // Agents: the agents window's commands while it is in front (MainFrameAgentCommands.cpp).
    void AddAgentsCommands(QMenu* pMenu);
    // Logfile: commands of the logfile window while it is in front.
    void AddLogfileCommands(QMenu* pMenu, std::initializer_list<quint32> anIDs);
    bool CreateToolBars();
    // What opens outside the console (MainFrameHelpCommands.cpp): a help file of CHelpFiles, or a
    // box naming it and the places looked in; a file or address through ShellOpen, whose box is
    // owned by the frame; a program of its setting, whose failure is told in a box.
    void OpenHelpFile(const QString& strName);
    int ShellOpen(const QString& strTarget);
    void StartProgram(CStartedProgram& program);
    // Hands the pane what it asks of the frame: the service table and the report windows.
    void ConnectActiveDSNsPane();
    void CreateDatabasesBar();
    void CreateMdiArea();
    void ReportStartup();
    void OnUpdateServiceStatus();
    void OnUpdateServiceMessageCount();
    void OnUpdateServiceLastMessage();
    void LoadAppearance();

    CVantrelConsoleApp* m_pApp;
    CCommandRegistry m_commands;
    QLabel* m_apPanes[PANE_COUNT] = {};
    CMyXTPTabClientWnd* m_pMdiArea = nullptr;
    QDockWidget* m_pDatabasesBar = nullptr;
    CActiveDSNsPane* m_pActiveDSNsPane = nullptr;
    CStartedProgram m_odbcAdministrator;
    CStartedProgram m_alarmEditor;
    BOOL m_bRegInfo = FALSE;
    QPointer<CLogfileForm> m_pLogfileForm;
    QList<QToolBar*> m_apToolBars;
    QPointer<QSplashScreen> m_pSplash;
    QPointer<CServiceSheet> m_pServiceSheet;
    ServiceManagerOpener m_openServiceManager;

    BOOL m_bFullScreen = FALSE;
    // The bar layout of the mode not shown at present; none before the first switch.
    std::optional<QByteArray> m_fullScreenLayout;
    QRect m_rcNormalWindow;
    Qt::WindowStates m_normalWindowState;
    int m_nPaintTheme = 4;
    int m_nSystemTheme = 6;
    int m_nTabPosition = 1;
    int m_nTabAppearance = 3;
};
