#include "console/reports/ReportFrame.h"

#include "console/reports/ReportView.h"
#include "console/ui/HoldingMdiChild.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/WindowPlacement.h"

#include <QByteArray>
#include <QEvent>
#include <QMdiSubWindow>

namespace {

// The docking state's format; a state of another layout is refused by restoreState.
constexpr int BAR_STATE_VERSION = 1;

} // namespace

CReportFrame::CReportFrame(QWidget* pParent) : QMainWindow(pParent)
{
    setWindowTitle(QStringLiteral("Report"));
    setDockOptions(QMainWindow::AnimatedDocks);
    m_pBar = new CReportSideBar(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_pBar);
    LoadBarState();

    m_pView = new CReportView(this);
    setCentralWidget(m_pView);
    m_pView->OnInitialUpdate();
}

CReportFrame::~CReportFrame() = default;

void CReportFrame::LoadBarState()
{
    // A damaged or missing state leaves the bar docked on the left.
    CWindowPlacement::RestoreBarLayout(this, QString::fromUtf16(BAR_STATE_NAME), BAR_STATE_VERSION);
}

void CReportFrame::OnClose()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    m_pBar->SaveIconSize();
    CWindowPlacement::SaveBarLayout(this, QString::fromUtf16(BAR_STATE_NAME), BAR_STATE_VERSION);
}

void CReportFrame::OnDisplaySelectionWindow()
{
    m_pBar->setVisible(m_pBar->isHidden());
}

bool CReportFrame::IsSelectionWindowVisible() const
{
    return !m_pBar->isHidden();
}

void CReportFrame::SetCaption(const QString& strCaption)
{
    setWindowTitle(strCaption);
    if (m_pChild)
        m_pChild->setWindowTitle(strCaption);
}

QString CReportFrame::GetCaption() const
{
    return m_pChild ? m_pChild->windowTitle() : windowTitle();
}

bool CReportFrame::event(QEvent* pEvent)
{
    if (pEvent->type() == RegisteredMessage::nMsgReloadQuery) {
        m_pBar->RebuildGroups();
        return true;
    }
    // The MDI child that holds the frame tells it of its closing only through its own events.
    if (pEvent->type() == QEvent::ParentChange)
        m_pChild = WatchHoldingMdiChild(this, m_pChild);
    return QMainWindow::event(pEvent);
}

bool CReportFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pChild && pEvent->type() == QEvent::Close)
        OnClose();
    return QMainWindow::eventFilter(pWatched, pEvent);
}
