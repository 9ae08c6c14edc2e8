// Whether the collector service lets the interactive poll write: only when it is stopped or not
// installed. A state that cannot be read counts as one that may write.
#pragma once

#include "console/admin/service/CollectorService.h"
#include "console/eventlogs/LoadAllRecords.h"

COLLECTOR_CHECK CheckCollectorForRun(const ServiceTableOpener& open = {});
