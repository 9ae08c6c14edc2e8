/*
 * Turns the collector service's reported state into a status text and into whether start and stop
 * are offered. Query opens a service table, reads the service's configuration and then its status,
 * and stops at the first failure; FromState maps the state through the STATES table.
 */
#include "console/shell/ServiceStatus.h"

#include "Common/Format.h"

namespace {

// Whether start and stop make sense in a state; the texts are the collector's own.
struct STATE_ROW
{
    DWORD nState;
    bool bStartAllowed;
    bool bStopAllowed;
};

// clang-format off
const STATE_ROW STATES[] = {
    {SERVICE_STOPPED,          true,  false},
    {SERVICE_START_PENDING,    false, true},
    {SERVICE_STOP_PENDING,     true,  true},
    {SERVICE_RUNNING,          false, true},
    {SERVICE_CONTINUE_PENDING, true,  true},
    {SERVICE_PAUSE_PENDING,    true,  true},
    {SERVICE_PAUSED,           true,  true},
};
// clang-format on

} // namespace

// A linear match on the state; a state missing from the table gets an empty text yet allows both
// start and stop.
SERVICE_STATE_INFO CServiceStatus::FromState(DWORD nState)
{
    for (const STATE_ROW& row : STATES) {
        if (row.nState == nState)
            return {CollectorStateText(nState), row.bStartAllowed, row.bStopAllowed};
    }
    return {QString(), true, true};
}

SERVICE_STATE_INFO CServiceStatus::Query(const ServiceManagerOpener& open)
{
    std::unique_ptr<CServiceManager> pManager;
    const DWORD nOpened = open ? open(pManager) : CServiceManager::OpenLocal(false, pManager);
    if (nOpened != ERROR_SUCCESS || !pManager)
        return {};

    const QString strName = QString::fromUtf16(COLLECTOR_SERVICE_NAME);
    SERVICE_CONFIG config;
    // Reading the configuration is what tells an installed service from a missing one; either
    // failure returns empty text with neither command.
    if (pManager->QueryServiceConfig(strName, config) != ERROR_SUCCESS)
        return {};

    SERVICE_STATUS status;
    const DWORD nQueried = pManager->QueryServiceStatus(strName, status);
    // E.g. error 5 reads "Error: 00000005".
    if (nQueried != ERROR_SUCCESS)
        return {Format("Error: %08X", nQueried), false, false};
    return FromState(status.dwCurrentState);
}
