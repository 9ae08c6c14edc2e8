/*
 * Hosts the system-audit view in a main window, with a dockable selection side bar and a text
 * toolbar. The constructor docks the bar, restores its saved layout, adds the view and the toolbar
 * built from the view's commands, and finally runs the view's initial update with the bar. event
 * rebuilds the bar's groups on a reload query. On each parent change it also hooks the holding MDI
 * child again, so that eventFilter sees the child close and OnClose saves the bar's state.
 */
#include "console/sysaudit/ui/SysAuditFrame.h"

#include "console/reports/ReportSideBar.h"
#include "console/sysaudit/ui/SysAuditView.h"
#include "console/ui/HoldingMdiChild.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ToolBars.h"
#include "console/ui/WindowPlacement.h"

#include <QByteArray>
#include <QEvent>
#include <QMdiSubWindow>

namespace {

// The docking state's format; a state of another layout is refused by restoreState.
constexpr int BAR_STATE_VERSION = 1;
constexpr unsigned IDB_SYSAUDIT_TOOLBAR = 248;
constexpr COLORREF MAGENTA = 0xFF00FF;
// A separator in the toolbar's list.
constexpr quint32 SEPARATOR = 0;
// clang-format off
const quint32 TOOLBAR_COMMANDS[] = {
    CSysAuditView::ID_REPORT, CSysAuditView::ID_CHANGES_WEEK, CSysAuditView::ID_CHANGES_MONTH,
    CSysAuditView::ID_CHANGES_YEAR, SEPARATOR,
    CSysAuditView::ID_SELECT_FOLDER, CSysAuditView::ID_CREATE_ALL_REPORTS,
    CSysAuditView::ID_CREATE_DEFINED_REPORTS, SEPARATOR,
    CSysAuditView::ID_REPORT_DEFINITIONS,
};
// clang-format on

} // namespace

CSysAuditFrame::CSysAuditFrame(QWidget* pParent) : QMainWindow(pParent)
{
    setObjectName(QStringLiteral("CSysAuditFrame"));
    setWindowTitle(QStringLiteral("System Audit"));
    setDockOptions(QMainWindow::AnimatedDocks);
    m_pBar = new CReportSideBar(this);
    m_pBar->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The bar is docked before the layout is restored, so the restore has a dock widget to place.
    addDockWidget(Qt::LeftDockWidgetArea, m_pBar);
    // A damaged or missing state leaves the bar docked on the left.
    CWindowPlacement::RestoreBarLayout(this, QString::fromUtf16(BAR_STATE_NAME), BAR_STATE_VERSION);

    m_pView = new CSysAuditView(this);
    setCentralWidget(m_pView);

    m_pToolBar = new CTextToolBar(this);
    m_pToolBar->setWindowTitle(QStringLiteral("System Audit"));
    m_pToolBar->setObjectName(QStringLiteral("ToolBar System Audit"));
    // Buttons follow the order of TOOLBAR_COMMANDS and run the view's own commands.
    m_pToolBar->AddCommandButtons(TOOLBAR_COMMANDS, m_pView->Commands());
    m_pToolBar->SetImages(IDB_SYSAUDIT_TOOLBAR, MAGENTA);
    m_pToolBar->ShowTextLabels(true);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);

    // This runs last, when the bar, view and toolbar all exist.
    m_pView->OnInitialUpdate(m_pBar);
}

CSysAuditFrame::~CSysAuditFrame() = default;

void CSysAuditFrame::OnClose()
{
    // Several Close events may arrive, but the state is saved only once.
    if (m_bClosed)
        return;
    m_bClosed = true;
    m_pBar->SaveIconSize();
    CWindowPlacement::SaveBarLayout(this, QString::fromUtf16(BAR_STATE_NAME), BAR_STATE_VERSION);
}

void CSysAuditFrame::OnDisplaySelectionWindow()
{
    m_pBar->setVisible(m_pBar->isHidden());
}

bool CSysAuditFrame::IsSelectionWindowVisible() const
{
    return !m_pBar->isHidden();
}

bool CSysAuditFrame::event(QEvent* pEvent)
{
    if (pEvent->type() == RegisteredMessage::nMsgReloadQuery) {
        m_pBar->RebuildGroups();
        // The reload query is consumed here and does not reach the base class.
        return true;
    }
    // The MDI child that holds the frame tells it of its closing only through its own events.
    if (pEvent->type() == QEvent::ParentChange)
        m_pChild = WatchHoldingMdiChild(this, m_pChild);
    return QMainWindow::event(pEvent);
}

bool CSysAuditFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pChild && pEvent->type() == QEvent::Close)
        OnClose();
    // The event is still passed on, so the child goes on closing.
    return QMainWindow::eventFilter(pWatched, pEvent);
}
