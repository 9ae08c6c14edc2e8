/*
 * Asks the service table about the collector service and sorts the answer. A failed open or query
 * becomes Unreadable with the trimmed error text. Any state but stopped becomes Running. A stopped
 * or uninstalled service gives the empty result.
 */
#include "console/eventlogs/ui/CollectorRunCheck.h"

#include "Common/Win32Error.h"

COLLECTOR_CHECK CheckCollectorForRun(const ServiceTableOpener& open)
{
    std::unique_ptr<CServiceManager> pManager;
    const DWORD nOpen = open ? open(false, pManager) : CServiceManager::OpenLocal(false, pManager);
    if (nOpen != ERROR_SUCCESS || !pManager)
        return {COLLECTOR_CHECK::Unreadable, CWin32Error(nOpen).GetText().trimmed()};
    SERVICE_STATUS status;
    const DWORD nQuery = pManager->QueryServiceStatus(QString::fromUtf16(COLLECTOR_SERVICE_NAME), status);
    if (nQuery == ERROR_SERVICE_DOES_NOT_EXIST)
        return {};
    if (nQuery != ERROR_SUCCESS)
        return {COLLECTOR_CHECK::Unreadable, CWin32Error(nQuery).GetText().trimmed()};
    // Start-pending, stop-pending and paused states count as Running too.
    if (status.dwCurrentState != SERVICE_STOPPED)
        return {COLLECTOR_CHECK::Running, {}};
    return {};
}
