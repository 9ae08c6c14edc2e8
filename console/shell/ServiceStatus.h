// The state of the collector service as the main frame shows it in its status pane and as the
// service commands decide whether start and stop make sense. The collector is an outside program;
// of it the console knows only its service name and the states the service table reports.
#pragma once

#include "console/admin/service/CollectorService.h"
#include "platform/services/ServiceControl.h"

#include <QString>

#include <functional>
#include <memory>

struct SERVICE_STATE_INFO
{
    QString strText; // empty when the service table or the service cannot be opened
    bool bStartAllowed = false;
    bool bStopAllowed = false;
};

// Opens the service table of this computer (CServiceManager::OpenLocal for reading); tests hand in
// a fake collector.
using ServiceManagerOpener = std::function<DWORD(std::unique_ptr<CServiceManager>&)>;

class CServiceStatus
{
public:
    // Asks the table anew at every call, without caching: the pane is to follow the service.
    // A service that is not installed, or whose state cannot be read, allows neither start nor stop:
    // nothing could carry them out. A failed query reads "Error: %08X" with the error code.
    static SERVICE_STATE_INFO Query(const ServiceManagerOpener& open = {});

    // The text and the start/stop rule of a reported state.
    static SERVICE_STATE_INFO FromState(DWORD nState);
};
