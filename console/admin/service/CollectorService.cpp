/*
 * Reads the collector's state and display name from the service table, and starts or stops the
 * service, then waits for its state to move. Every step opens the table through OpenTable, which
 * uses the injected opener or else the local table, so tests can put a fake table in its place.
 * QueryCollectorStatus stops at the first failing step and shows that step's system text.
 * CServiceStartStop holds the registry for the RestartNowait mark and a sleeper between polls, and
 * its wait runs on the caller's thread.
 */
#include "console/admin/service/CollectorService.h"

#include "Common/Clock.h"
#include "Common/Registry.h"
#include "Common/Win32Error.h"

#include <QThread>

#include <utility>

namespace {

struct STATE_TEXT
{
    DWORD nState;
    const char16_t* pszText;
};

// Searched in order by CollectorStateText; a state missing here gives an empty text.
const STATE_TEXT STATE_TEXTS[] = {
    {SERVICE_STOPPED, u"Stopped"},
    {SERVICE_START_PENDING, u"Start pending"},
    {SERVICE_STOP_PENDING, u"Stop pending"},
    {SERVICE_RUNNING, u"Running"},
    {SERVICE_CONTINUE_PENDING, u"Continue pending"},
    {SERVICE_PAUSE_PENDING, u"Pending"},
    {SERVICE_PAUSED, u"Paused"},
};

// An opener that reports success but leaves no manager is turned into ERROR_INVALID_HANDLE, so a
// caller that sees ERROR_SUCCESS may dereference pManager. With no opener given, the local table
// is opened.
DWORD OpenTable(const ServiceTableOpener& open, bool bWrite, std::unique_ptr<CServiceManager>& pManager)
{
    const DWORD nError = open ? open(bWrite, pManager) : CServiceManager::OpenLocal(bWrite, pManager);
    if (nError == ERROR_SUCCESS && !pManager)
        return ERROR_INVALID_HANDLE;
    return nError;
}

QString ErrorText(DWORD nError)
{
    return CWin32Error(nError).GetText();
}

} // namespace

QString CollectorStateText(DWORD nState)
{
    for (const STATE_TEXT& row : STATE_TEXTS) {
        if (row.nState == nState)
            return QString::fromUtf16(row.pszText);
    }
    return {};
}

COLLECTOR_STATUS QueryCollectorStatus(const QString& strServiceName, const ServiceTableOpener& open)
{
    COLLECTOR_STATUS status;
    std::unique_ptr<CServiceManager> pManager;
    if (const DWORD nError = OpenTable(open, false, pManager)) {
        status.strStatus = ErrorText(nError);
        return status;
    }
    // The registration stands for the service's handle: without it there is nothing to open.
    SERVICE_CONFIG config;
    if (const DWORD nError = pManager->QueryServiceConfig(strServiceName, config)) {
        status.strStatus = ErrorText(nError);
        return status;
    }
    status.strDisplayName = config.strDisplayName;
    SERVICE_STATUS state;
    if (const DWORD nError = pManager->QueryServiceStatus(strServiceName, state)) {
        status.strStatus = ErrorText(nError);
        return status;
    }
    status.strStatus = CollectorStateText(state.dwCurrentState);
    // A failed step returns earlier with both flags false, so the page enables neither button.
    status.bStartEnabled = state.dwCurrentState != SERVICE_RUNNING;
    status.bStopEnabled = state.dwCurrentState != SERVICE_STOPPED;
    return status;
}

CServiceStartStop::CServiceStartStop(CRegistry& registry, ServiceTableOpener open, Sleeper sleep)
    : m_registry(registry), m_open(std::move(open)), m_sleep(std::move(sleep))
{
    // An empty sleeper is replaced by a real sleep of the calling thread.
    if (!m_sleep)
        m_sleep = [](int nMilliseconds) { QThread::msleep(static_cast<unsigned long>(nMilliseconds)); };
}

std::optional<QString> CServiceStartStop::StartStopService(const QString& strServiceName, BOOL bStart,
                                                           const START_STOP_FLAGS& flags,
                                                           int nWaitSeconds) const
{
    const QString strFailed =
        bStart ? QStringLiteral("Error starting service: ") : QStringLiteral("Error stopping service: ");
    // A table that cannot be opened for the change is said like a failed start or stop: the user
    // pressed a button and must learn that nothing happened.
    std::unique_ptr<CServiceManager> pManager;
    if (const DWORD nError = OpenTable(m_open, true, pManager))
        return strFailed + ErrorText(nError);
    SERVICE_CONFIG config;
    if (const DWORD nError = pManager->QueryServiceConfig(strServiceName, config))
        return ErrorText(nError);

    if (bStart) {
        // Written before the start, so the service finds it however the start ends.
        if (flags.bMarkRestartNowait)
            m_registry.SetDWORD(QStringLiteral("RestartNowait"), 1);
        if (const DWORD nError = pManager->StartService(strServiceName, flags.astrStartArgs))
            return strFailed + ErrorText(nError);
        // Waits until the state is no longer stopped; a timeout is not reported, so the start
        // counts as done either way.
        WaitForStateChange(*pManager, strServiceName, nWaitSeconds, SERVICE_STOPPED);
        return std::nullopt;
    }
    SERVICE_STATUS status;
    if (const DWORD nError = pManager->ControlService(strServiceName, SERVICE_CONTROL_STOP, status))
        return strFailed + ErrorText(nError);
    // Waits until the state is no longer running, again without reporting a timeout.
    WaitForStateChange(*pManager, strServiceName, nWaitSeconds, SERVICE_RUNNING);
    return std::nullopt;
}

BOOL CServiceStartStop::WaitForStateChange(CServiceManager& manager, const QString& strServiceName,
                                           int nSeconds, DWORD nState) const
{
    const CClock& clock = CClock::Get();
    const auto wholeSeconds = [&clock] { return static_cast<qint64>(clock.TickCount() / 1000); };
    // The deadline counts whole seconds, so the wait can be up to a second shorter than asked: at
    // tick 12,900 ms it is 12 + 20 = 32, and the loop ends once the tick reaches 32,000, about
    // 19.1 s later.
    const qint64 nDeadline = wholeSeconds() + nSeconds;
    // A do-while queries at least once, so an nSeconds of 0 still reports a state that has already
    // changed.
    do {
        SERVICE_STATUS status;
        if (manager.QueryServiceStatus(strServiceName, status) == ERROR_SUCCESS &&
            status.dwCurrentState != nState)
            return TRUE;
        m_sleep(POLL_MS);
    } while (nDeadline > wholeSeconds());
    return FALSE;
}
