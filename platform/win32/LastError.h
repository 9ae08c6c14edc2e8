// The thread's last error, which the stand-ins set the way Windows functions do.
#pragma once

#include "platform/win32/Win32Types.h"

DWORD GetLastError();
void SetLastError(DWORD nError);

// The Win32 code closest to a POSIX errno value (ERROR_INVALID_FUNCTION-like cases become
// ERROR_INVALID_PARAMETER); used by stand-ins that work on files and processes.
DWORD Win32ErrorFromErrno(int nErrno);
