#include "console/shell/MainFrame.h"

#include "Common/ClientSettings.h"
#include "Common/Clock.h"
#include "Common/EventSource.h"
#include "Common/Format.h"
#include "Common/Registry.h"
#include "Common/StringEx.h"
#include "Common/VersionInfo.h"
#include "console/admin/databases/OdbcAdministrator.h"
#include "console/admin/databases/ui/ActiveDSNsPane.h"
#include "console/admin/service/ui/ServiceSheet.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/reports/ReportViewQueries.h"
#include "console/reports/ReportViewRecords.h"
#include "console/shell/DocTemplate.h"
#include "console/shell/LogfileForm.h"
#include "console/shell/MyXTPTabClientWnd.h"
#include "console/shell/SplashWnd.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/WindowGeometry.h"
#include "console/ui/WindowPlacement.h"
#include "platform/hosts/HostModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include <span>

namespace {

// The texts that also size the panes: each pane is as wide as its longest content.
const char16_t* const PANE_TEXTS[CMainFrame::PANE_COUNT] = {
    u"Pellion Service  ",
    u"Status: Continue pending",
    u"Updates: 9,999,999,999",
    u"Last update: 0000-00-00 00:00:00",
};

struct TOOLBAR_BUTTON
{
    quint32 nID;
    const char16_t* pszCaption;
};

// clang-format off
const TOOLBAR_BUTTON MAIN_BUTTONS[] = {
    {ID_FILE_NEW_REPORT, u"New Report"}, {32771, u"Agents"}, {32850, u"Event Logs"},
    {ID_VIEW_LOGFILE, u"Logfile"}, {ID_VIEW_DATABASES, u"Databases"}, {32798, u"Service"},
    {32819, u"Interactive"}, {ID_WINDOW_CASCADE, u"Cascade"}, {ID_WINDOW_TILE_HORZ, u"Tile"},
    {ID_START_HALVANE, u"Alarms"}, {32826, u"Tarvex"},
};
const TOOLBAR_BUTTON REPORT_BUTTONS[] = {
    {32787, u"Selection"}, {32835, u"All Data"}, {32818, u"SNMP"}, {32812, u"Syslog"},
    {32847, u"OpenVMS"}, {32813, u"Windows"}, {32797, u"Real Time"}, {32852, u"Exclude"},
    {32864, u"Show Diffs"}, {32780, u"Refresh"}, {32808, u"Mark Read"}, {32810, u"Mark All"},
    {32781, u"Delete"}, {32785, u"Layout"}, {32786, u"HTML"}, {32793, u"Set Widths"},
};
const TOOLBAR_BUTTON DATABASE_BUTTONS[] = {
    {32805, u"Primary"}, {32806, u"Secondary"}, {32807, u"Complete"},
};
const TOOLBAR_BUTTON WEB_REPORTS_BUTTONS[] = {
    {32868, u"Web Reports"}, {32867, u"Add Report"},
};
// clang-format on

struct TOOLBAR
{
    const char16_t* pszTitle;
    std::span<const TOOLBAR_BUTTON> buttons;
};

// In the order they are made. The Full Screen bar's command comes with full-screen mode.
const TOOLBAR TOOLBARS[] = {
    {u"Main", MAIN_BUTTONS},
    {u"Report", REPORT_BUTTONS},
    {u"Database", DATABASE_BUTTONS},
    {u"Web Reports", WEB_REPORTS_BUTTONS},
    {u"Full Screen", {}},
};

} // namespace

CMainFrame::CMainFrame(CVantrelConsoleApp* pApp, QWidget* pParent)
    : QMainWindow(pParent), m_pApp(pApp),
      m_odbcAdministrator(QString::fromUtf16(OdbcAdministrator::SETTING_NAME),
                          QStringLiteral("ODBC administrator")),
      m_alarmEditor(QString::fromUtf16(ALARM_EDITOR_SETTING), QStringLiteral("alarm editor"))
{
    setObjectName(QStringLiteral("CMainFrame"));
    CClientSettings& settings = *CClientSettings::GetInstance();
    // A first start lays new report windows out for All Data.
    if (settings.GetInt(QStringLiteral("CMainFrame::DefaultLayout"), 0) == 0)
        settings.SetInt(QStringLiteral("CMainFrame::DefaultLayout"), 9);
    m_bRegInfo = settings.GetBool(QStringLiteral("CMainFrame::m_bRegInfo"), FALSE);
}

// The logfile window goes with the MDI area and hands the activity log back as it goes.
CMainFrame::~CMainFrame()
{
    // The splash is a window of its own.
    delete m_pSplash;
}

bool CMainFrame::OnCreate()
{
    const CVersionInfo version;
    const QString strSpecial = version.GetSpecialBuild();
    setWindowTitle(Format("%s v%s%s%s", version.GetProductName(), version.GetProductVersion(),
                          QString(strSpecial.isEmpty() ? QString() : QStringLiteral(" ")), strSpecial));

    CreateStatusBar();
    setDockNestingEnabled(true);
    CreateCommands();
    CreateMenus();
    CreateReportQueryCommands();
    CreateToolsCommands();
    CreateWebCommands();
    CreateEventLogCommands();
    // Database, then Agents: each goes left of Tools.
    CreateDatabaseCommands();
    CreateAgentsCommands();
    CreateSysAuditCommands();
    CreateHelpCommands();
    CreateToolBars();
    CreateDatabasesBar();
    ReportStartup();
    CreateMdiArea();
    CreateAppearanceCommands();
    LoadAppearance();

    auto* pTick = new QTimer(this);
    connect(pTick, &QTimer::timeout, this, [this] {
        m_commands.UpdateAll();
        UpdateStatusPanes();
    });
    pTick->start(CCommandRegistry::TICK_MS);
    m_commands.UpdateAll();
    UpdateStatusPanes();
    return true;
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* pStatusBar = statusBar();
    for (int i = 0; i < PANE_COUNT; ++i) {
        auto* pPane = new QLabel(this);
        const QString strSizing = QString::fromUtf16(PANE_TEXTS[i]);
        pPane->setMinimumWidth(pPane->fontMetrics().horizontalAdvance(strSizing) + 8);
        pPane->setAccessibleName(strSizing.trimmed());
        if (i != PANE_SERVICE)
            pPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pStatusBar->addPermanentWidget(pPane);
        m_apPanes[i] = pPane;
    }
    m_apPanes[PANE_SERVICE]->setText(QString::fromUtf16(PANE_TEXTS[PANE_SERVICE]));
}

int CMainFrame::GetDefaultLayout()
{
    return CClientSettings::GetInstance()->GetInt(QStringLiteral("CMainFrame::DefaultLayout"), 0);
}

void CMainFrame::CreateCommands()
{
    for (const TOOLBAR& toolbar : TOOLBARS) {
        for (const TOOLBAR_BUTTON& button : toolbar.buttons)
            m_commands.Add(button.nID, QString::fromUtf16(button.pszCaption));
    }
    m_commands.Add(ID_APP_EXIT, QStringLiteral("E&xit"));
    m_commands.Add(ID_APP_ABOUT, QStringLiteral("&About..."));

    m_commands.SetHandler(ID_FILE_NEW_REPORT, [this] { OnNewReport(); });
    m_commands.SetHandler(ID_VIEW_LOGFILE, [this] { ShowLogfile(); });
    m_commands.SetHandler(ID_WINDOW_CASCADE, [this] { m_pMdiArea->cascadeSubWindows(); });
    m_commands.SetHandler(ID_WINDOW_TILE_HORZ, [this] { m_pMdiArea->tileSubWindows(); });
    m_commands.SetHandler(ID_APP_EXIT, [this] { close(); });
    m_commands.SetHandler(ID_APP_ABOUT, [] { GetTheApp()->OnAppAbout(); });

    // Display As HTML: the report window in front, when it has rows.
    m_commands.Add(CReportView::ID_DISPLAY_AS_HTML, QStringLiteral("HTML"),
                   QStringLiteral("Display entries as HTML\nDisplay As HTML"));
    m_commands.SetHandler(CReportView::ID_DISPLAY_AS_HTML, [this] {
        if (CReportView* pView = GetActiveReportView())
            pView->OnDisplayAsHtml();
    });
    m_commands.SetUpdateHandler(CReportView::ID_DISPLAY_AS_HTML, [this](CCmdUI& cmdUI) {
        const CReportView* pView = GetActiveReportView();
        cmdUI.Enable(pView && pView->GetList()->GetItemCount() > 0);
    });
    CreateReportViewCommands();

    // The record commands of the Report bar act on the report window in front.
    for (const quint32 nID :
         {quint32(CReportViewRecords::ID_DELETE_SELECTED), quint32(CReportViewRecords::ID_MARK_READ),
          quint32(CReportViewRecords::ID_MARK_ALL_READ)}) {
        m_commands.SetHandler(nID, [this, nID] {
            if (CReportView* pView = GetActiveReportView())
                pView->GetRecordCommands()->Commands().Action(nID)->trigger();
        });
        m_commands.SetUpdateHandler(nID, [this, nID](CCmdUI& cmdUI) {
            CReportView* pView = GetActiveReportView();
            if (!pView) {
                cmdUI.Enable(false);
                return;
            }
            CCommandRegistry& commands = pView->GetRecordCommands()->Commands();
            commands.Update(nID);
            cmdUI.Enable(commands.Action(nID)->isEnabled());
        });
    }
}

void CMainFrame::CreateMenus()
{
    QMenu* pFile = menuBar()->addMenu(QStringLiteral("&File"));
    pFile->addAction(m_commands.Action(ID_FILE_NEW_REPORT));
    pFile->addSeparator();
    pFile->addAction(m_commands.Action(ID_APP_EXIT));
    QMenu* pView = menuBar()->addMenu(QStringLiteral("&View"));
    pView->addAction(m_commands.Action(ID_VIEW_LOGFILE));
    QMenu* pWindow = menuBar()->addMenu(QStringLiteral("&Window"));
    pWindow->addAction(m_commands.Action(ID_WINDOW_CASCADE));
    pWindow->addAction(m_commands.Action(ID_WINDOW_TILE_HORZ));
    QMenu* pHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    pHelp->addAction(m_commands.Action(ID_APP_ABOUT));
    for (QMenu* pMenu : {pFile, pView, pWindow, pHelp})
        m_commands.AttachMenu(pMenu);
    CreateReportViewMenus(pView);
}

QAction* CMainFrame::AddCommandKeepingCaption(quint32 nID, const QString& strText,
                                              const QString& strPromptTip)
{
    const QAction* pPresent = m_commands.Action(nID);
    const QString strCaption = pPresent ? pPresent->iconText() : QString();
    QAction* pAction = m_commands.Add(nID, strText, strPromptTip);
    if (!strCaption.isEmpty())
        pAction->setIconText(strCaption);
    return pAction;
}

QMenu* CMainFrame::GetToolsMenu()
{
    const QString strTitle = QStringLiteral("&Tools");
    QAction* pWindow = nullptr;
    for (QAction* pMenu : menuBar()->actions()) {
        if (pMenu->text() == strTitle && pMenu->menu())
            return pMenu->menu();
        if (pMenu->text() == QStringLiteral("&Window"))
            pWindow = pMenu;
    }
    auto* pTools = new QMenu(strTitle, menuBar());
    menuBar()->insertMenu(pWindow, pTools);
    m_commands.AttachMenu(pTools);
    return pTools;
}

void CMainFrame::CreateToolsCommands()
{
    QAction* pAction = AddCommandKeepingCaption(
        ID_SERVICE_CONFIGURATION, QStringLiteral("Service &Configuration"),
        QStringLiteral("Pellion service configurations\nPellion Service Configuration"));
    m_commands.SetHandler(ID_SERVICE_CONFIGURATION, [this] { OnServiceConfiguration(); });
    GetToolsMenu()->addAction(pAction);

    pAction = AddCommandKeepingCaption(ID_EVENT_LOG_MANAGER, QStringLiteral("&Event Log Manager"),
                                       QStringLiteral("Event Log manager\nEvent Log Manager"));
    m_commands.SetHandler(ID_EVENT_LOG_MANAGER, [this] { OnEventLogManager(); });
    GetToolsMenu()->addAction(pAction);
}

CMDIChildFrame* CMainFrame::OnEventLogManager()
{
    if (!m_pApp)
        return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const unsigned nTemplate = m_pApp->GetEventLogMgrTemplate()->GetId();
    CMDIChildFrame* pFrame = nullptr;
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* pChild = qobject_cast<CMDIChildFrame*>(pWindow);
        if (pChild && pChild->GetTemplateId() == nTemplate) {
            pFrame = pChild;
            break;
        }
    }
    // There is never a second manager window: the one there is comes to the front.
    if (pFrame) {
        pFrame->show();
        if (pFrame->isMinimized())
            pFrame->showNormal();
        m_pMdiArea->setActiveSubWindow(pFrame);
    } else {
        pFrame = m_pApp->GetEventLogMgrTemplate()->OpenDocumentFile(m_pMdiArea);
        m_pMdiArea->setActiveSubWindow(pFrame);
    }
    QApplication::restoreOverrideCursor();
    return pFrame;
}

CServiceSheet* CMainFrame::GetServiceSheet() const
{
    return m_pServiceSheet;
}

void CMainFrame::OnServiceConfiguration()
{
    if (!m_pServiceSheet) {
        m_pServiceSheet = new CServiceSheet(this, *CRegistry::GetInstance(), [](const QString& strTarget) {
            return GetTheApp()->ShellOpen(strTarget);
        });
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_pServiceSheet->isVisible()) {
        m_pServiceSheet->hide();
    } else {
        m_pServiceSheet->showNormal();
        m_pServiceSheet->raise();
        m_pServiceSheet->activateWindow();
    }
    QApplication::restoreOverrideCursor();
}

void CMainFrame::CreateToolBars()
{
    for (const TOOLBAR& toolbar : TOOLBARS) {
        auto* pToolBar = new QToolBar(QString::fromUtf16(toolbar.pszTitle), this);
        pToolBar->setObjectName(QStringLiteral("ToolBar ") + pToolBar->windowTitle());
        pToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (const TOOLBAR_BUTTON& button : toolbar.buttons)
            pToolBar->addAction(m_commands.Action(button.nID));
        m_apToolBars.append(pToolBar);
    }
    // "Web Reports" and "Database" to the right of "Main"; "Report" to the right of "Full Screen"
    // on the row below.
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Main")));
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Web Reports")));
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Database")));
    addToolBarBreak(Qt::TopToolBarArea);
    QToolBar* pFullScreen = GetToolBar(QStringLiteral("Full Screen"));
    addToolBar(Qt::TopToolBarArea, pFullScreen);
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Report")));
    // Shown only in full-screen mode.
    pFullScreen->hide();
}

void CMainFrame::CreateDatabasesBar()
{
    m_pDatabasesBar = new QDockWidget(QStringLiteral("Databases"), this);
    m_pDatabasesBar->setObjectName(QStringLiteral("DatabasesBar"));
    m_pDatabasesBar->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    m_pActiveDSNsPane = new CActiveDSNsPane(m_pDatabasesBar);
    m_pActiveDSNsPane->setMinimumWidth(400);
    ConnectActiveDSNsPane();
    m_pDatabasesBar->setWidget(m_pActiveDSNsPane);
    addDockWidget(Qt::BottomDockWidgetArea, m_pDatabasesBar);
}

void CMainFrame::CreateMdiArea()
{
    m_pMdiArea = new CMyXTPTabClientWnd(this);
    m_pMdiArea->setObjectName(QStringLiteral("MdiTabClient"));
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_pMdiArea->setTabsClosable(true);
    m_pMdiArea->setTabsMovable(true);
    m_pMdiArea->setDocumentMode(true);
    setCentralWidget(m_pMdiArea);
}

void CMainFrame::ReportStartup()
{
    const QString strText = Format("Startup at %s, Windows user %s",
                                   CClock::Get().Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   Hosts::CurrentAccountName());
    QString strError;
    // A start is not held up by an event log that cannot be written.
    CEventSource().Report(EVENTLOG_INFORMATION_TYPE, 1, CONSOLE_EVENT_STARTUP, strText, strError);
}

QMdiArea* CMainFrame::GetMdiArea() const
{
    return m_pMdiArea;
}

QToolBar* CMainFrame::GetToolBar(const QString& strTitle) const
{
    for (QToolBar* pToolBar : m_apToolBars) {
        if (pToolBar->windowTitle() == strTitle)
            return pToolBar;
    }
    return nullptr;
}

void CMainFrame::GetServiceStatus(QString& strText, BOOL& bStartAllowed, BOOL& bStopAllowed)
{
    const SERVICE_STATE_INFO state = CServiceStatus::Query(m_openServiceManager);
    strText = state.strText;
    bStartAllowed = state.bStartAllowed ? TRUE : FALSE;
    bStopAllowed = state.bStopAllowed ? TRUE : FALSE;
}

void CMainFrame::UpdateStatusPanes()
{
    OnUpdateServiceStatus();
    OnUpdateServiceMessageCount();
    OnUpdateServiceLastMessage();
}

QString CMainFrame::GetPaneText(StatusPane nPane) const
{
    return m_apPanes[nPane] ? m_apPanes[nPane]->text() : QString();
}

void CMainFrame::OnUpdateServiceStatus()
{
    QString strText;
    BOOL bStart = FALSE;
    BOOL bStop = FALSE;
    GetServiceStatus(strText, bStart, bStop);
    m_apPanes[PANE_STATUS]->setText(QStringLiteral("Status: ") + strText);
}

void CMainFrame::OnUpdateServiceMessageCount()
{
    CStringEx strCount =
        Format("%u", CRegistry::GetInstance()->GetVolatileDWORD(QStringLiteral("ServiceMessageCount"), 0));
    strCount.FormatNumber();
    m_apPanes[PANE_UPDATES]->setText(QStringLiteral("Updates: ") + strCount);
}

void CMainFrame::OnUpdateServiceLastMessage()
{
    m_apPanes[PANE_LAST_UPDATE]->setText(
        QStringLiteral("Last update: ") +
        CRegistry::GetInstance()->GetVolatileString(QStringLiteral("ServiceLastMessage")));
}

void CMainFrame::RefreshDatabasesBar()
{
    if (m_pDatabasesBar && m_pDatabasesBar->isVisible())
        SendMessageToDescendants(m_pDatabasesBar, RegisteredMessage::nMsgRefresh);
}

void CMainFrame::BroadcastRefreshDb()
{
    SendMessageToDescendants(this, RegisteredMessage::nMsgRefreshDb, REFRESH_DB{0});
}

void CMainFrame::SaveWindowPlacement()
{
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetRect(QStringLiteral("Main Frame Size"), normalGeometry());
    settings.SetInt(QStringLiteral("Main Frame Zoomed"), isMaximized() ? 1 : 0);
}

void CMainFrame::RestoreWindowPlacement(bool& bMaximised)
{
    const CClientSettings& settings = *CClientSettings::GetInstance();
    const QRect rc = settings.GetRect(QStringLiteral("Main Frame Size"), QRect());
    if (rc.width() > 0 && rc.height() > 0)
        setGeometry(CWindowGeometry::ClampToScreens(rc, CWindowPlacement::AvailableScreens()));
    bMaximised = settings.GetInt(QStringLiteral("Main Frame Zoomed"), 1) != 0;
}

void CMainFrame::SaveBarState()
{
    CClientSettings& settings = *CClientSettings::GetInstance();
    settings.SetString(QStringLiteral("Control Bar State 002"), QString::fromLatin1(saveState().toBase64()));
    ExchangeCommandBarsLayout(true);
    settings.SetInt(QStringLiteral("DatabaseStatus"), m_pDatabasesBar->isVisible() ? 1 : 0);
}

void CMainFrame::LoadBarState()
{
    const CClientSettings& settings = *CClientSettings::GetInstance();
    // A damaged state leaves the default layout: restoreState refuses what it cannot read.
    const QString strState = settings.GetString(QStringLiteral("Control Bar State 002"));
    if (!strState.isEmpty())
        restoreState(QByteArray::fromBase64(strState.toLatin1()));
    ExchangeCommandBarsLayout(false);
    if (settings.GetInt(QStringLiteral("DatabaseStatus"), 1) == 0)
        m_pDatabasesBar->hide();
}

void CMainFrame::ShowSplash()
{
    CSplashWnd::ShowSplashScreen(this);
}

// The splash goes by its own timer, however quickly the start-up ends.
void CMainFrame::FinishSplash() {}

void CMainFrame::ShowLogfile()
{
    if (m_pLogfileForm) {
        auto* pFrame = qobject_cast<QMdiSubWindow*>(m_pLogfileForm->parentWidget());
        // Pressed over the log in front, the command moves on to the next window.
        if (pFrame == m_pMdiArea->activeSubWindow() && pFrame->isVisible() && !pFrame->isMinimized()) {
            m_pMdiArea->activateNextSubWindow();
            return;
        }
        pFrame->show();
        if (pFrame->isMinimized())
            pFrame->showNormal();
        m_pMdiArea->setActiveSubWindow(pFrame);
        return;
    }
    if (!m_pApp)
        return;
    CMDIChildFrame* pFrame = m_pApp->GetLogfileTemplate()->OpenDocumentFile(m_pMdiArea);
    m_pLogfileForm = qobject_cast<CLogfileForm*>(pFrame->GetView());
}

CMDIChildFrame* CMainFrame::OnNewReport()
{
    return m_pApp ? m_pApp->GetReportTemplate()->OpenDocumentFile(m_pMdiArea) : nullptr;
}

void CMainFrame::ShowRegistryMessages()
{
    CRegistry::GetInstance()->ShowPendingInActivityLog(m_bRegInfo);
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    OnClose();
    QMainWindow::closeEvent(pEvent);
}

void CMainFrame::OnClose()
{
    // The layout saved is the normal one.
    if (m_bFullScreen)
        OnFullScreen();
    SaveWindowPlacement();
    SaveBarState();
    if (m_pApp)
        m_pApp->RestartIfRequested();
    m_pMdiArea->closeAllSubWindows();
}

void CMainFrame::CreateReportQueryCommands()
{
    QMenu* pQuery = new QMenu(QStringLiteral("&Query"), this);
    for (const CReportViewQueries::COMMAND_TEXT& command : CReportViewQueries::CommandTexts()) {
        if (command.nID == 0) {
            pQuery->addSeparator();
            continue;
        }
        const QString strPromptTip = QString::fromUtf16(command.pszPromptTip);
        // A toolbar button keeps its short caption.
        const QAction* pButton = m_commands.Action(command.nID);
        m_commands.Add(command.nID, pButton ? pButton->text() : strPromptTip.section(u'\n', 1, 1),
                       strPromptTip);
        m_commands.SetHandler(command.nID, [this, nID = command.nID] {
            if (CReportView* pView = GetActiveReportView()) {
                pView->QueryCommands().Update(nID);
                if (QAction* pAction = pView->QueryCommands().Action(nID); pAction->isEnabled())
                    pAction->trigger();
            }
        });
        m_commands.SetUpdateHandler(command.nID, [this, nID = command.nID](CCmdUI& cmdUI) {
            CReportView* pView = GetActiveReportView();
            if (!pView) {
                cmdUI.Enable(false);
                return;
            }
            pView->QueryCommands().Update(nID);
            const QAction* pAction = pView->QueryCommands().Action(nID);
            cmdUI.Enable(pAction->isEnabled());
            if (pAction->isCheckable())
                cmdUI.SetCheck(pAction->isChecked());
        });
        pQuery->addAction(m_commands.Action(command.nID));
    }
    // Between View and Window.
    for (QAction* pMenu : menuBar()->actions()) {
        if (pMenu->text() == QStringLiteral("&Window")) {
            menuBar()->insertMenu(pMenu, pQuery);
            break;
        }
    }
    m_commands.AttachMenu(pQuery);
}
