/*
 * Turns the process into its one service: StartServiceCtrlDispatcher records the name and table
 * folder in a shared state, runs the main function on a thread, and feeds SIGTERM, SIGUSR1 and
 * SIGUSR2 from one signal pipe to the handler that RegisterServiceCtrlHandler stored.
 * SetServiceStatus writes the status into the service's folder under the process's pid.
 * Registration and status reports both fail until the dispatcher has started.
 */
#include "platform/services/ServiceDispatcher.h"

#include "platform/services/ServiceTable.h"
#include "platform/services/SignalPipe.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// The one service of the process; set before the service thread starts.
struct CDispatcherState
{
    std::mutex mutex;
    // Set by the first dispatcher and never cleared, so a second call in the same process is
    // refused even after the first has returned.
    bool bRunning = false;
    QString strName;
    QString strFolder;
    // Atomic because the dispatcher loop loads it without taking the mutex.
    std::atomic<LPHANDLER_FUNCTION> pHandler = nullptr;
};

CDispatcherState& State()
{
    // Never destroyed: the service thread may still report while the process ends.
    static CDispatcherState* s_pState = new CDispatcherState;
    return *s_pState;
}

constexpr SERVICE_STATUS_HANDLE THE_HANDLE = 1;
// Signal numbers are positive, so a zero byte on the pipe can only come from Post and marks the
// end of the main function.
constexpr unsigned char SERVICE_ENDED = 0;

DWORD ControlOf(int nSignal)
{
    switch (nSignal) {
    case SIGTERM:
        return SERVICE_CONTROL_STOP;
    case SIGUSR1:
        return SERVICE_CONTROL_PAUSE;
    default:
        return SERVICE_CONTROL_CONTINUE;
    }
}

} // namespace

DWORD StartServiceCtrlDispatcher(const SERVICE_TABLE_ENTRY& entry)
{
    const char* pName = std::getenv(ServiceTable::ENV_SERVICE_NAME);
    if (!pName || !*pName || !entry.pServiceProc)
        return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
    const QString strName = QString::fromUtf8(pName);
    const std::optional<QString> strFolder = ServiceTable::ServiceFolder(strName);
    if (!strFolder)
        return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;

    CDispatcherState& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (state.bRunning)
            return ERROR_SERVICE_ALREADY_RUNNING;
        state.bRunning = true;
        state.strName = strName;
        state.strFolder = *strFolder;
    }
    // The main function gets the name first, then the separated arguments: the value a, separator,
    // b gives the name, "a" and "b"; an empty variable gives the name alone.
    QStringList astrArgs = {strName};
    const QString strArgs = qEnvironmentVariable(ServiceTable::ENV_SERVICE_ARGS);
    if (!strArgs.isEmpty())
        astrArgs += strArgs.split(QChar(ServiceTable::ARG_SEPARATOR));
    // Programs that the service starts in turn are no services.
    ::unsetenv(ServiceTable::ENV_SERVICE_NAME);
    ::unsetenv(ServiceTable::ENV_SERVICE_ARGS);

    const int fdSignals = SignalPipe::Catch({SIGTERM, SIGUSR1, SIGUSR2});
    if (fdSignals < 0)
        return ERROR_NO_SYSTEM_RESOURCES;
    // entry is captured by reference; the join below ends the thread before this call returns.
    std::thread service([&entry, astrArgs] {
        entry.pServiceProc(astrArgs);
        // Wakes the loop below through the pipe that the three signals share.
        SignalPipe::Post(SIGTERM, SERVICE_ENDED);
    });
    for (;;) {
        const int nByte = SignalPipe::ReadNext(fdSignals);
        if (nByte == SERVICE_ENDED || nByte < 0)
            break;
        // Signals that arrive before a handler is registered are read and dropped.
        if (const LPHANDLER_FUNCTION pHandler = state.pHandler.load())
            pHandler(ControlOf(nByte));
    }
    service.join();
    for (const int nSignal : {SIGTERM, SIGUSR1, SIGUSR2})
        SignalPipe::Release(nSignal);
    ::close(fdSignals);
    return ERROR_SUCCESS;
}

DWORD RegisterServiceCtrlHandler(const QString& strServiceName, LPHANDLER_FUNCTION pHandler,
                                 SERVICE_STATUS_HANDLE& hStatus)
{
    hStatus = 0;
    CDispatcherState& state = State();
    std::lock_guard lock(state.mutex);
    // Case-insensitive, matching the table's lower-case folder names.
    if (!state.bRunning || strServiceName.compare(state.strName, Qt::CaseInsensitive) != 0)
        return ERROR_SERVICE_DOES_NOT_EXIST;
    state.pHandler.store(pHandler);
    hStatus = THE_HANDLE;
    return ERROR_SUCCESS;
}

DWORD SetServiceStatus(SERVICE_STATUS_HANDLE hStatus, const SERVICE_STATUS& status)
{
    CDispatcherState& state = State();
    QString strFolder;
    {
        std::lock_guard lock(state.mutex);
        if (hStatus != THE_HANDLE || !state.bRunning)
            return ERROR_INVALID_HANDLE;
        // The folder is copied under the lock and the file is written outside it.
        strFolder = state.strFolder;
    }
    return ServiceTable::WriteStatus(strFolder, ::getpid(), status);
}
