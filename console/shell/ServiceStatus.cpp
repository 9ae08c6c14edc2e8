#include "console/shell/ServiceStatus.h"

#include "Common/Format.h"

namespace {

struct STATE_ROW
{
    DWORD nState;
    const char16_t* pszText;
    bool bStartAllowed;
    bool bStopAllowed;
};

// clang-format off
const STATE_ROW STATES[] = {
    {SERVICE_STOPPED,          u"Stopped",          true,  false},
    {SERVICE_START_PENDING,    u"Start pending",    false, true},
    {SERVICE_STOP_PENDING,     u"Stop pending",     true,  true},
    {SERVICE_RUNNING,          u"Running",          false, true},
    {SERVICE_CONTINUE_PENDING, u"Continue pending", true,  true},
    {SERVICE_PAUSE_PENDING,    u"Pending",          true,  true},
    {SERVICE_PAUSED,           u"Paused",           true,  true},
};
// clang-format on

} // namespace

SERVICE_STATE_INFO CServiceStatus::FromState(DWORD nState)
{
    for (const STATE_ROW& row : STATES) {
        if (row.nState == nState)
            return {QString::fromUtf16(row.pszText), row.bStartAllowed, row.bStopAllowed};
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
    if (pManager->QueryServiceConfig(strName, config) != ERROR_SUCCESS)
        return {};

    SERVICE_STATUS status;
    const DWORD nQueried = pManager->QueryServiceStatus(strName, status);
    if (nQueried != ERROR_SUCCESS)
        return {Format("Error: %08X", nQueried), false, false};
    return FromState(status.dwCurrentState);
}
