/*
 * Keeps a Windows-style last-error code for each thread and maps POSIX errno values to the nearest
 * Win32 error constant. Callers set the code after a failing call and read it back with
 * GetLastError. Each thread sees only its own code, which starts at ERROR_SUCCESS.
 */
#include "platform/win32/LastError.h"

#include <cerrno>

namespace {
// thread_local gives every thread its own copy, so a failure on one thread never changes the code
// another thread reads.
thread_local DWORD t_nLastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_nLastError;
}

void SetLastError(DWORD nError)
{
    t_nLastError = nError;
}

DWORD Win32ErrorFromErrno(int nErrno)
{
    // Several errno values fold into one code: EACCES, EPERM and EROFS all give
    // ERROR_ACCESS_DENIED. Any errno not listed falls to ERROR_INVALID_PARAMETER, so 0 is the only
    // input that yields success.
    switch (nErrno) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
        return ERROR_BUSY;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case EISDIR:
        return ERROR_DIRECTORY;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    case EIO:
        return ERROR_READ_FAULT;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}
