#include "platform/process/Thread.h"

#include "platform/win32/LastError.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

void SetCurrentThreadName(const QString& strName)
{
    ::pthread_setname_np(::pthread_self(), strName.toUtf8().left(15).constData());
}

BOOL SetThreadPriority(DWORD nThreadId, int nPriority)
{
    // The process's nice value is that of its main thread, whose id is the process id.
    errno = 0;
    const int nProcessNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (nProcessNice == -1 && errno != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    // A thread id is a valid "process" of PRIO_PROCESS on Linux and names that thread alone.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(nThreadId), nProcessNice - nPriority) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
