#include "console/shell/MyXTPTabClientWnd.h"

#include "console/ui/MDIBackground.h"

#include <QChildEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTabBar>

namespace {

bool IsRightClick(const QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::ContextMenu:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(pEvent)->button() == Qt::RightButton;
    default:
        return false;
    }
}

} // namespace

CMyXTPTabClientWnd::CMyXTPTabClientWnd(QWidget* pParent) : QMdiArea(pParent)
{
    setAccessibleName(QStringLiteral("Windows"));
}

void CMyXTPTabClientWnd::OnFillBackground(QPainter* pDC, const QRect& rcFill)
{
    const QRect rcClient = viewport()->rect();
    pDC->fillRect(rcFill, palette().color(QPalette::Base));
    QImage tile;
    if (CMDIBackground::LoadTileBitmap(tile) && !tile.isNull()) {
        // Always from the corner, whatever part is repainted, so the pattern never shifts.
        for (int x = 0; x < rcClient.width(); x += tile.width()) {
            for (int y = 0; y < rcClient.height(); y += tile.height())
                pDC->drawImage(x, y, tile);
        }
    }
    CMDIBackground background;
    background.Paint(this, pDC, rcClient.width(), rcClient.height(), true, true);
}

void CMyXTPTabClientWnd::RestoreTabbedView()
{
    QMdiSubWindow* pCurrent = currentSubWindow();
    if (viewMode() == TabbedView && pCurrent && !pCurrent->isHidden() && !pCurrent->isMaximized())
        pCurrent->showMaximized();
}

void CMyXTPTabClientWnd::OnTabClicked(int nTab)
{
    // Maximised before the tab bar makes it current, so the next tabs follow it maximised. A
    // hidden window (the closed log) stays hidden.
    QMdiSubWindow* pWindow = subWindowList().value(nTab);
    if (pWindow && !pWindow->isHidden() && !pWindow->isMaximized())
        pWindow->showMaximized();
}

void CMyXTPTabClientWnd::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(viewport());
    OnFillBackground(&painter, pEvent->rect());
}

bool CMyXTPTabClientWnd::viewportEvent(QEvent* pEvent)
{
    if (IsRightClick(pEvent))
        return true;
    return QMdiArea::viewportEvent(pEvent);
}

bool CMyXTPTabClientWnd::event(QEvent* pEvent)
{
    // The tab bar comes and goes with the tabbed view; each one is watched for right clicks and
    // for clicks after the windows were arranged.
    if (pEvent->type() == QEvent::ChildAdded || pEvent->type() == QEvent::ChildPolished) {
        if (auto* pTabBar = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(pEvent)->child())) {
            pTabBar->installEventFilter(this);
            connect(pTabBar, &QTabBar::tabBarClicked, this, &CMyXTPTabClientWnd::OnTabClicked,
                    Qt::UniqueConnection);
        }
    }
    return QMdiArea::event(pEvent);
}

bool CMyXTPTabClientWnd::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (qobject_cast<QTabBar*>(pWatched) && IsRightClick(pEvent))
        return true;
    return QMdiArea::eventFilter(pWatched, pEvent);
}
