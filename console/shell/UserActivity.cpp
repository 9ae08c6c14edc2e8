/*
 * Keeps one record for the process of the last keyboard or mouse input, fed by an application
 * event filter and read by IsUserActive. Install hooks the filter once; eventFilter passes key
 * events to KeyboardInput and mouse moves to MouseAt, which stamp the CClock tick.
 */
#include "console/shell/UserActivity.h"

#include "Common/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

CUserActivity& CUserActivity::Get()
{
    static CUserActivity s_activity;
    return s_activity;
}

void CUserActivity::Install()
{
    // Without an application nothing is hooked and m_bInstalled stays false, so a later call can
    // still install.
    if (m_bInstalled || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_bInstalled = true;
}

void CUserActivity::KeyboardInput()
{
    m_nLastActivity = CClock::Get().TickCount();
}

void CUserActivity::MouseAt(const QPoint& ptScreen)
{
    if (ptScreen == m_ptLastCursor)
        return;
    m_ptLastCursor = ptScreen;
    m_nLastActivity = CClock::Get().TickCount();
}

bool CUserActivity::IsUserActive(int nSeconds) const
{
    if (!m_nLastActivity)
        return false;
    const std::uint64_t nNow = CClock::Get().TickCount();
    // A tick behind the stamp counts as no time passed instead of wrapping around.
    const std::uint64_t nElapsed = nNow >= *m_nLastActivity ? nNow - *m_nLastActivity : 0;
    // A negative nSeconds is never active; with 5 seconds, 4999 ms elapsed is active.
    return nSeconds >= 0 && nElapsed <= static_cast<std::uint64_t>(nSeconds) * 1000;
}

void CUserActivity::Reset()
{
    m_nLastActivity.reset();
    m_ptLastCursor = QPoint(-1, -1);
}

bool CUserActivity::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        KeyboardInput();
        break;
    case QEvent::MouseMove:
        // The window gets every move, tracked or not; the widgets below it see some of them again.
        MouseAt(static_cast<QMouseEvent*>(pEvent)->globalPosition().toPoint());
        break;
    default:
        break;
    }
    // Input is only watched: each event goes on to its receiver.
    return QObject::eventFilter(pWatched, pEvent);
}
