// An auto-reset event as the service framework uses it: Set wakes one waiter (or the next one to
// wait) and the event resets as that wait returns.
#pragma once

#include "platform/win32/Win32Types.h"

#include <condition_variable>
#include <memory>
#include <mutex>

enum : DWORD
{
    WAIT_OBJECT_0 = 0,
    WAIT_TIMEOUT = 258,
    WAIT_FAILED = 0xFFFFFFFF,
    INFINITE = 0xFFFFFFFF,
};

class CWin32Event
{
public:
    CWin32Event() = default;
    ~CWin32Event() { Close(); }
    CWin32Event(const CWin32Event&) = delete;
    CWin32Event& operator=(const CWin32Event&) = delete;

    // Makes an unsignalled auto-reset event; a previous one is closed.
    BOOL Create();
    void Close();
    BOOL IsOpen() const { return m_pEvent != nullptr; }

    // Signals the event; FALSE when there is none.
    BOOL Set();
    // Waits until the event is signalled (WAIT_OBJECT_0, and the event is reset) or the time is
    // up (WAIT_TIMEOUT); WAIT_FAILED without an event. INFINITE waits for ever.
    DWORD Wait(DWORD nMilliseconds);
    DWORD Wait() { return Wait(m_nDefaultWait); }

private:
    struct CEvent
    {
        std::mutex mutex;
        std::condition_variable signalled;
        bool bSignalled = false;
    };
    std::unique_ptr<CEvent> m_pEvent;
    DWORD m_nDefaultWait = INFINITE;
};
