// Service control: what the programs ask of the service control manager, on a process backend.
//
// The services of this computer are registered in its service table, a folder of the host
// model: <host folder of this computer>/services/<service name in lower case>/ with
//     service.txt   the registration (display name, start type, account, the command)
//     process.txt   the process that the last start spawned (pid and start time), and whether a
//                   stop was asked of it
//     status.txt    the status that the service itself last reported (SetServiceStatus)
// so the console's service pages and every other controller see the same services.
//
// A start spawns the registered command as an argument list (never through a shell), detached:
// its own session, no terminal, standard input and output on /dev/null, working folder "/". The
// service learns its name and start arguments from the environment (ServiceDispatcher.h). A stop
// sends SIGTERM; pause and continue send SIGUSR1 and SIGUSR2. The state comes from the process
// (alive or not) and from what the service reports: a live process that has not reported yet is
// Start Pending, one that was asked to stop is Stop Pending until it reports Stopped or ends.
//
// The service runs as the account that starts it: the process backend cannot log on as another
// account, so a registered account is kept for display only and no password is ever stored.
// Automatic start is recorded but nothing starts services at boot on this backend.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <memory>

// Service types, start types and error control.
enum : DWORD
{
    SERVICE_WIN32_OWN_PROCESS = 0x10,
    SERVICE_AUTO_START = 2,
    SERVICE_DEMAND_START = 3,
    SERVICE_DISABLED = 4,
    SERVICE_ERROR_NORMAL = 1,
};

// Service states.
enum : DWORD
{
    SERVICE_STOPPED = 1,
    SERVICE_START_PENDING = 2,
    SERVICE_STOP_PENDING = 3,
    SERVICE_RUNNING = 4,
    SERVICE_CONTINUE_PENDING = 5,
    SERVICE_PAUSE_PENDING = 6,
    SERVICE_PAUSED = 7,
};

// Controls and the bits of the controls a service accepts.
enum : DWORD
{
    SERVICE_CONTROL_STOP = 1,
    SERVICE_CONTROL_PAUSE = 2,
    SERVICE_CONTROL_CONTINUE = 3,
    SERVICE_CONTROL_INTERROGATE = 4,
    SERVICE_CONTROL_SHUTDOWN = 5,
    SERVICE_ACCEPT_STOP = 0x1,
    SERVICE_ACCEPT_PAUSE_CONTINUE = 0x2,
    SERVICE_ACCEPT_SHUTDOWN = 0x4,
};

struct SERVICE_STATUS
{
    DWORD dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    DWORD dwCurrentState = SERVICE_STOPPED;
    DWORD dwControlsAccepted = 0;
    DWORD dwWin32ExitCode = 0;
    DWORD dwServiceSpecificExitCode = 0;
    DWORD dwCheckPoint = 0;
    DWORD dwWaitHint = 0;
};

// What a service is registered with.
struct SERVICE_CONFIG
{
    QString strServiceName;
    QString strDisplayName;
    QString strDescription;
    DWORD nServiceType = SERVICE_WIN32_OWN_PROCESS;
    DWORD nStartType = SERVICE_DEMAND_START;
    DWORD nErrorControl = SERVICE_ERROR_NORMAL;
    // The program and its arguments, run as they are; the program is an absolute path.
    QStringList astrCommand;
    // The account named at installation; empty for the system account. Shown, not used.
    QString strAccount;
};

// The state's name as the service programs show it: "Stopped", "Start Pending", "Stop pending",
// "Running", "Continue Pending", "Pause Pending", "Paused", else "Unknown".
QString ServiceStateName(DWORD nState);

// A command as a reader may copy it into a shell: every argument in double quotes, with
// backslashes, quotes, "$" and "`" escaped.
QString QuoteCommand(const QStringList& astrCommand);

class CServiceManager
{
public:
    virtual ~CServiceManager() = default;

    // Opens the service table of this computer. With bWrite the table is created when missing,
    // and ERROR_ACCESS_DENIED means this account may not change it.
    static DWORD OpenLocal(bool bWrite, std::unique_ptr<CServiceManager>& pManager);

    // ERROR_SERVICE_EXISTS when the name is taken (in any case); ERROR_INVALID_NAME for a name
    // that cannot be a service name; ERROR_INVALID_PARAMETER for a command that is not an
    // absolute program path or holds a line break, tab or NUL.
    virtual DWORD CreateService(const SERVICE_CONFIG& config) = 0;
    // Removes the registration; a running process goes on until it stops.
    virtual DWORD DeleteService(const QString& strName) = 0;
    virtual DWORD QueryServiceConfig(const QString& strName, SERVICE_CONFIG& config) = 0;
    // The registered names, sorted.
    virtual DWORD EnumServices(QStringList& astrNames) = 0;

    // Spawns the registered command; the arguments reach the service's main function after its
    // name. ERROR_SERVICE_ALREADY_RUNNING unless the service is stopped; ERROR_ACCESS_DENIED
    // when the registration could be changed by untrusted accounts (platform/files/TrustedFile.h).
    virtual DWORD StartService(const QString& strName, const QStringList& astrArgs = {}) = 0;
    // Sends a control and gives the status afterwards. ERROR_SERVICE_NOT_ACTIVE when stopped,
    // ERROR_SERVICE_CANNOT_ACCEPT_CTRL when the service does not accept it now,
    // ERROR_INVALID_SERVICE_CONTROL for any other code.
    virtual DWORD ControlService(const QString& strName, DWORD nControl, SERVICE_STATUS& status) = 0;
    virtual DWORD QueryServiceStatus(const QString& strName, SERVICE_STATUS& status) = 0;
};
