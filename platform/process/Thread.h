// Threads as the services see them: the kernel's id of a thread, its name and its priority.
//
// Windows priorities become the thread's own nice value, relative to the process's: above
// normal (1) is one step nicer than the process, below normal (-1) one step less nice. Raising a
// thread above the process needs the right to lower a nice value (root, CAP_SYS_NICE or an
// RLIMIT_NICE that allows it); without it the call fails with ERROR_ACCESS_DENIED.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

enum : int
{
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
};

// The kernel's id of the calling thread (never 0).
DWORD GetCurrentThreadId();
// Names the calling thread for ps, top and debuggers (at most 15 bytes are kept).
void SetCurrentThreadName(const QString& strName);
// FALSE with the last error (GetLastError) when the thread's priority could not be set.
BOOL SetThreadPriority(DWORD nThreadId, int nPriority);
