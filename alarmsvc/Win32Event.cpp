/*
 * Builds the auto-reset event from a mutex, a condition variable and a flag, held in a heap object
 * that Create replaces and Close drops. Set raises the flag under the mutex and wakes one waiter.
 * Wait blocks until the flag is raised and clears it before returning, which resets the event.
 */
#include "alarmsvc/Win32Event.h"

#include <chrono>

BOOL CWin32Event::Create()
{
    m_pEvent = std::make_unique<CEvent>();
    return TRUE;
}

void CWin32Event::Close()
{
    m_pEvent.reset();
}

BOOL CWin32Event::Set()
{
    if (!m_pEvent)
        return FALSE;
    {
        std::lock_guard lock(m_pEvent->mutex);
        m_pEvent->bSignalled = true;
    }
    m_pEvent->signalled.notify_one();
    return TRUE;
}

DWORD CWin32Event::Wait(DWORD nMilliseconds)
{
    if (!m_pEvent)
        return WAIT_FAILED;
    std::unique_lock lock(m_pEvent->mutex);
    const auto isSignalled = [this] { return m_pEvent->bSignalled; };
    if (nMilliseconds == INFINITE)
        m_pEvent->signalled.wait(lock, isSignalled);
    else if (!m_pEvent->signalled.wait_for(lock, std::chrono::milliseconds(nMilliseconds), isSignalled))
        return WAIT_TIMEOUT;
    m_pEvent->bSignalled = false;
    return WAIT_OBJECT_0;
}
