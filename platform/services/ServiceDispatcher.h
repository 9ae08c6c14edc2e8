// The service side of service control (ServiceControl.h): what a service program calls to run
// under the service control manager.
//
// A process started through the service table finds its service name and start arguments in its
// environment; StartServiceCtrlDispatcher runs the service main function on a thread of its own
// and, on the calling thread, turns the controller's signals into controls for the registered
// handler: SIGTERM is the stop control, SIGUSR1 pause, SIGUSR2 continue. The signals are caught
// through a pipe (SignalPipe.h), so the handler runs as ordinary code, never in a signal handler.
// SetServiceStatus stores the status in the service table, where every controller reads it.
#pragma once

#include "platform/services/ServiceControl.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

// The service's main function: the service name, then the start arguments.
using LPSERVICE_MAIN_FUNCTION = void (*)(const QStringList& astrArgs);
// Called on the dispatcher's thread with each control code.
using LPHANDLER_FUNCTION = void (*)(DWORD nControl);

struct SERVICE_TABLE_ENTRY
{
    QString strServiceName;
    LPSERVICE_MAIN_FUNCTION pServiceProc = nullptr;
};

using SERVICE_STATUS_HANDLE = quintptr;

// Returns when the service main function has returned: ERROR_SUCCESS, or
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT when the process was not started as a service (run
// from a shell, say). One service per process.
DWORD StartServiceCtrlDispatcher(const SERVICE_TABLE_ENTRY& entry);

// Registers the control handler of the running service; ERROR_SERVICE_DOES_NOT_EXIST when the
// name is not the service's or no dispatcher runs.
DWORD RegisterServiceCtrlHandler(const QString& strServiceName, LPHANDLER_FUNCTION pHandler,
                                 SERVICE_STATUS_HANDLE& hStatus);

// Stores the service's status in the service table; ERROR_INVALID_HANDLE for a handle that
// RegisterServiceCtrlHandler did not give.
DWORD SetServiceStatus(SERVICE_STATUS_HANDLE hStatus, const SERVICE_STATUS& status);
