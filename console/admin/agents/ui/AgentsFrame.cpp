#include "console/admin/agents/ui/AgentsFrame.h"

#include "console/ui/HoldingMdiChild.h"
#include "console/ui/KeptMdiChild.h"
#include "console/ui/ToolBars.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

namespace {

// A separator in the toolbar's list.
constexpr quint32 SEPARATOR = 0;
// clang-format off
const quint32 TOOLBAR_COMMANDS[] = {
    CAgentsView::ID_AGENT_ADD, CAgentsView::ID_AGENT_DELETE, SEPARATOR,
    CAgentsView::ID_AGENT_SHOW_LOGFILE, CAgentsView::ID_AGENT_SET_TARGETS, SEPARATOR,
    CAgentsView::ID_AGENT_REFRESH, CAgentsView::ID_AGENT_REFRESH_ALL,
};
// clang-format on
constexpr unsigned IDB_AGENTS_TOOLBAR = 140;
constexpr COLORREF MAGENTA = 0xFF00FF;

} // namespace

CAgentsFrame::CAgentsFrame(AGENT_LIST_SERVICES services, QWidget* pParent) : QMainWindow(pParent)
{
    setObjectName(QStringLiteral("CAgentsFrame"));
    // The MDI child and its tab take this caption.
    setWindowTitle(QStringLiteral("Windows Agents"));

    m_pView = new CAgentsView(std::move(services), this);
    setCentralWidget(m_pView);

    m_pToolBar = new CTextToolBar(this);
    m_pToolBar->setWindowTitle(QStringLiteral("Windows Agents"));
    m_pToolBar->setObjectName(QStringLiteral("ToolBar Windows Agents"));
    m_pToolBar->AddCommandButtons(TOOLBAR_COMMANDS, m_pView->Commands());
    m_pToolBar->SetImages(IDB_AGENTS_TOOLBAR, MAGENTA);
    m_pToolBar->ShowTextLabels(true);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);

    m_pView->OnInitialUpdate();
}

CAgentsFrame::~CAgentsFrame() = default;

bool CAgentsFrame::event(QEvent* pEvent)
{
    // The MDI child that holds the frame tells it of its closing only through its own events.
    if (pEvent->type() == QEvent::ParentChange)
        m_pChild = WatchHoldingMdiChild(this, m_pChild);
    return QMainWindow::event(pEvent);
}

bool CAgentsFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pChild && pEvent->type() == QEvent::Close) {
        // The window lives as long as the program: closing hides it.
        pEvent->ignore();
        HideMdiChild(m_pChild);
        return true;
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}
