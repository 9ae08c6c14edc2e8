/*
 * Builds and runs the console's main window. The constructor only reads settings and names the
 * outside programs. OnCreate then makes the status bar, the commands, the Databases bar, the
 * start-up event entry, the MDI area and the appearance, in that order. It also starts a tick that
 * refreshes the command states and the status panes. The logfile, report and event-log-manager
 * windows open in the MDI area made there, so those commands depend on OnCreate having run.
 * Closing saves the placement and bar layout, may restart the program, and then closes the MDI
 * windows.
 */
#include "console/shell/MainFrame.h"

#include "Common/ClientSettings.h"
#include "Common/Clock.h"
#include "Common/EventSource.h"
#include "Common/Format.h"
#include "Common/Registry.h"
#include "Common/StringEx.h"
#include "Common/VersionInfo.h"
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
#include "console/ui/KeptMdiChild.h"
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

} // namespace

CMainFrame::CMainFrame(CVantrelConsoleApp* pApp, QWidget* pParent)
    : QMainWindow(pParent), m_pApp(pApp), m_odbcAdministrator(QString::fromUtf16(ODBC_ADMINISTRATOR_SETTING),
                                                              QStringLiteral("ODBC administrator")),
      m_alarmEditor(QString::fromUtf16(ALARM_EDITOR_SETTING), QStringLiteral("alarm editor"))
{
    setObjectName(QStringLiteral("CMainFrame"));
    CClientSettings& settings = *CClientSettings::GetInstance();
    // A first start lays new report windows out for All Data.
    if (settings.GetInt(QStringLiteral("CMainFrame::DefaultLayout"), 0) == 0)
        settings.SetInt(QStringLiteral("CMainFrame::DefaultLayout"), 9);
    // Registry updates in the logfile default to off when the setting was never written.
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
    // The blank before the special build is added only when there is one, so an ordinary build's
    // caption ends with its version.
    setWindowTitle(Format("%s v%s%s%s", version.GetProductName(), version.GetProductVersion(),
                          QString(strSpecial.isEmpty() ? QString() : QStringLiteral(" ")), strSpecial));

    // Comes first because the tick and the closing UpdateStatusPanes write into its panes.
    CreateStatusBar();
    setDockNestingEnabled(true);
    // A failed CreateCommands returns before the Databases bar and the MDI area are made, and
    // before the start-up entry is written.
    if (!CreateCommands())
        return false;
    CreateDatabasesBar();
    ReportStartup();
    CreateMdiArea();
    LoadAppearance();

    auto* pTick = new QTimer(this);
    connect(pTick, &QTimer::timeout, this, [this] {
        m_commands.UpdateAll();
        UpdateStatusPanes();
    });
    // Every TICK_MS the commands' enabled and checked states and the service panes are refreshed.
    // The two calls below do this once now, so the first state does not wait a full tick.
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
        // The width of the sizing text plus 8 pixels of margin, so each pane has room for its
        // widest expected text from the start.
        pPane->setMinimumWidth(pPane->fontMetrics().horizontalAdvance(strSizing) + 8);
        // No accessible name of its own: a screen reader then reads the shown text and is told
        // when it changes.
        if (i != PANE_SERVICE)
            pPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pStatusBar->addPermanentWidget(pPane);
        m_apPanes[i] = pPane;
    }
    // Only the service pane keeps its sizing text; UpdateStatusPanes fills the others.
    m_apPanes[PANE_SERVICE]->setText(QString::fromUtf16(PANE_TEXTS[PANE_SERVICE]));
}

int CMainFrame::GetDefaultLayout()
{
    return CClientSettings::GetInstance()->GetInt(QStringLiteral("CMainFrame::DefaultLayout"), 0);
}

CMDIChildFrame* CMainFrame::OnEventLogManager()
{
    // Returns before the wait cursor is set, so no override is left behind.
    if (!m_pApp)
        return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const unsigned nTemplate = m_pApp->GetEventLogMgrTemplate()->GetId();
    CMDIChildFrame* pFrame = nullptr;
    // Matched by document template id; the oldest window of that kind is taken.
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* pChild = qobject_cast<CMDIChildFrame*>(pWindow);
        if (pChild && pChild->GetTemplateId() == nTemplate) {
            pFrame = pChild;
            break;
        }
    }
    // There is never a second manager window: the one there is comes to the front.
    if (pFrame) {
        ShowMdiChild(pFrame);
    } else {
        pFrame = m_pApp->GetEventLogMgrTemplate()->OpenDocumentFile(m_pMdiArea);
        m_pMdiArea->setActiveSubWindow(pFrame);
    }
    // Reached on both branches, so the wait cursor set above is restored.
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
        // Made on first use. The sheet opens its targets through the application's ShellOpen.
        m_pServiceSheet = new CServiceSheet(this, *CRegistry::GetInstance(), [](const QString& strTarget) {
            return GetTheApp()->ShellOpen(strTarget);
        });
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each use toggles: a visible sheet is hidden, and a hidden one is shown normal, raised and
    // activated.
    if (m_pServiceSheet->isVisible()) {
        m_pServiceSheet->hide();
    } else {
        m_pServiceSheet->showNormal();
        m_pServiceSheet->raise();
        m_pServiceSheet->activateWindow();
    }
    QApplication::restoreOverrideCursor();
}

void CMainFrame::CreateDatabasesBar()
{
    m_pDatabasesBar = new QDockWidget(QStringLiteral("Databases"), this);
    m_pDatabasesBar->setObjectName(QStringLiteral("DatabasesBar"));
    // Only the top and bottom dock areas accept the bar.
    m_pDatabasesBar->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    m_pActiveDSNsPane = new CActiveDSNsPane(m_pDatabasesBar);
    m_pActiveDSNsPane->setMinimumWidth(400);
    // The pane is connected to the frame before it becomes the bar's widget.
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
    // The text is "Startup at " followed by the clock's time as yyyy-MM-dd HH:mm:ss and the
    // current account name.
    const QString strText = Format("Startup at %s, Windows user %s",
                                   CClock::Get().Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   Hosts::CurrentAccountName());
    // A start is not held up by an event log that cannot be written; the Logfile says so.
    CEventSource().ReportOrLog(EVENTLOG_INFORMATION_TYPE, 1, CONSOLE_EVENT_STARTUP, strText);
}

QMdiArea* CMainFrame::GetMdiArea() const
{
    return m_pMdiArea;
}

QToolBar* CMainFrame::GetToolBar(const QString& strTitle) const
{
    // Returns the first toolbar whose title matches exactly, or null when none does.
    for (QToolBar* pToolBar : m_apToolBars) {
        if (pToolBar->windowTitle() == strTitle)
            return pToolBar;
    }
    return nullptr;
}

void CMainFrame::GetServiceStatus(QString& strText, BOOL& bStartAllowed, BOOL& bStopAllowed)
{
    // The state comes through m_openServiceManager, which tests replace by calling
    // SetServiceManagerOpener.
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
    // A hidden bar is not refreshed.
    if (m_pDatabasesBar && m_pDatabasesBar->isVisible())
        SendMessageToDescendants(m_pDatabasesBar, RegisteredMessage::nMsgRefresh);
}

void CMainFrame::BroadcastRefreshDb()
{
    // Sent to every descendant of the frame, not only to the Databases bar.
    SendMessageToDescendants(this, RegisteredMessage::nMsgRefreshDb, REFRESH_DB{0});
}

void CMainFrame::SaveWindowPlacement()
{
    CClientSettings& settings = *CClientSettings::GetInstance();
    // normalGeometry keeps the restored size even while the frame is maximised; the maximised
    // state is saved as its own setting.
    settings.SetRect(QStringLiteral("Main Frame Size"), normalGeometry());
    settings.SetInt(QStringLiteral("Main Frame Zoomed"), isMaximized() ? 1 : 0);
}

void CMainFrame::RestoreWindowPlacement(bool& bMaximised)
{
    const CClientSettings& settings = *CClientSettings::GetInstance();
    const QRect rc = settings.GetRect(QStringLiteral("Main Frame Size"), QRect());
    // When nothing is saved, or the saved rectangle is empty, the geometry is left as it is. A
    // saved rectangle is clamped to the available screens, so one from a screen that is gone comes
    // back onto a screen that is present.
    if (rc.width() > 0 && rc.height() > 0)
        setGeometry(CWindowGeometry::ClampToScreens(rc, CWindowPlacement::AvailableScreens()));
    // A missing setting reads as 1, so a frame with nothing saved shows maximised.
    bMaximised = settings.GetInt(QStringLiteral("Main Frame Zoomed"), 1) != 0;
}

void CMainFrame::SaveBarState()
{
    CWindowPlacement::SaveBarLayout(this, QStringLiteral("Control Bar State 002"));
    ExchangeCommandBarsLayout(true);
    CClientSettings::GetInstance()->SetInt(QStringLiteral("DatabaseStatus"),
                                           m_pDatabasesBar->isVisible() ? 1 : 0);
}

void CMainFrame::LoadBarState()
{
    // A damaged state leaves the default layout.
    CWindowPlacement::RestoreBarLayout(this, QStringLiteral("Control Bar State 002"));
    ExchangeCommandBarsLayout(false);
    // A missing "DatabaseStatus" reads as 1, so the bar is hidden only when a 0 was saved.
    if (CClientSettings::GetInstance()->GetInt(QStringLiteral("DatabaseStatus"), 1) == 0)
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
    // Once a logfile window exists, this command only shows it or moves on from it; it never opens
    // a second one.
    if (m_pLogfileForm) {
        auto* pFrame = qobject_cast<QMdiSubWindow*>(m_pLogfileForm->parentWidget());
        // Pressed over the log in front, the command moves on to the next window.
        if (pFrame == m_pMdiArea->activeSubWindow() && pFrame->isVisible() && !pFrame->isMinimized()) {
            m_pMdiArea->activateNextSubWindow();
            return;
        }
        ShowMdiChild(pFrame);
        return;
    }
    if (!m_pApp)
        return;
    CMDIChildFrame* pFrame = m_pApp->GetLogfileTemplate()->OpenDocumentFile(m_pMdiArea);
    // The QPointer becomes null when the form is destroyed, and the next call then opens a new
    // window.
    m_pLogfileForm = qobject_cast<CLogfileForm*>(pFrame->GetView());
}

CMDIChildFrame* CMainFrame::OnNewReport()
{
    return m_pApp ? m_pApp->GetReportTemplate()->OpenDocumentFile(m_pMdiArea) : nullptr;
}

void CMainFrame::OnUpdateDisplayLogfile(CCmdUI& cmdUI) const
{
    const QMdiSubWindow* pFrame =
        m_pLogfileForm ? qobject_cast<const QMdiSubWindow*>(m_pLogfileForm->parentWidget()) : nullptr;
    // The current window, not the active one: the open menu may take the activation.
    cmdUI.SetCheck(pFrame && pFrame == m_pMdiArea->currentSubWindow() && pFrame->isVisible() &&
                   !pFrame->isMinimized());
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // OnClose runs before the base handler accepts the event, so the state is saved while every
    // window still exists.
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
    // Runs after placement and bar state are written, so a restarted program finds them.
    if (m_pApp)
        m_pApp->RestartIfRequested();
    // The logfile frame ignores such a close and is only hidden.
    m_pMdiArea->closeAllSubWindows();
}
