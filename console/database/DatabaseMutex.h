// The console's database mutex, "Tarvex#Vantrel#Database#Mutex": held from start-up to exit so
// that other programs of the product can tell that the console works on the databases. A named
// mutex of the machine (platform/sync/NamedMutex.h).
#pragma once

#include "platform/sync/NamedMutex.h"
#include "platform/win32/Win32Types.h"

class CDatabaseMutex
{
public:
    static constexpr const char16_t* MUTEX_NAME = u"Tarvex#Vantrel#Database#Mutex";

    CDatabaseMutex() = default;
    // Releases the mutex when a handle is held.
    ~CDatabaseMutex();
    CDatabaseMutex(const CDatabaseMutex&) = delete;
    CDatabaseMutex& operator=(const CDatabaseMutex&) = delete;

    // The process-wide object.
    static CDatabaseMutex& Get();

    // Releases a mutex still held, then creates (or opens) the named mutex asking for ownership.
    // TRUE when a handle was obtained, whether or not ownership was granted.
    BOOL Create();
    BOOL HasHandle() const { return m_bHandle; }
    // Whether this process owns the mutex.
    bool IsOwner() const { return m_mutex.IsOwner(); }

private:
    CNamedMutex m_mutex;
    BOOL m_bHandle = FALSE;
};
