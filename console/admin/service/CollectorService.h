// The collector service as the console sees it in the service table: its name, the texts of its
// states, what the status page shows of it, and its start and stop with the wait for the state
// to change. The collector is an outside program; the console only reads its state and asks the
// service table to start and stop it. No widgets: the windows that start and stop it (the status
// page, the interactive poll) bring their own boxes and cursors.
#pragma once

#include "platform/services/ServiceControl.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CRegistry;

// The collector service's name in the service table.
inline constexpr const char16_t* COLLECTOR_SERVICE_NAME = u"TarvexVantrelService";

// "Stopped", "Start pending", "Stop pending", "Running", "Continue pending", "Pending" (pause
// pending), "Paused"; empty for a state that has no text.
QString CollectorStateText(DWORD nState);

// Opens this computer's service table (CServiceManager::OpenLocal); bWrite to start or stop.
using ServiceTableOpener = std::function<DWORD(bool bWrite, std::unique_ptr<CServiceManager>&)>;

// What the status page shows of the service.
struct COLLECTOR_STATUS
{
    // The state's text, or the system's text of what failed (the table, the service or its status).
    QString strStatus;
    // From the registration; nothing when the service could not be opened, so the page keeps the
    // name it showed before.
    std::optional<QString> strDisplayName;
    // Start unless running, stop unless stopped: both in the pending and paused states, neither
    // when the state is not known.
    bool bStartEnabled = false;
    bool bStopEnabled = false;
};

COLLECTOR_STATUS QueryCollectorStatus(const QString& strServiceName, const ServiceTableOpener& open = {});

// How a window starts the service. The status page passes "-nowait" and marks the start with
// RestartNowait = 1 for the service to read; the interactive poll starts it plainly.
struct START_STOP_FLAGS
{
    QStringList astrStartArgs;
    bool bMarkRestartNowait = false;
};

class CServiceStartStop
{
public:
    static constexpr int WAIT_SECONDS = 20;
    static constexpr int POLL_MS = 250;
    // Waits between two queries of the state; tests move a fake clock instead.
    using Sleeper = std::function<void(int nMilliseconds)>;

    // RestartNowait goes to the registry store with its logged write.
    explicit CServiceStartStop(CRegistry& registry, ServiceTableOpener open = {}, Sleeper sleep = {});

    // Starts (bStart) or stops the service, then waits until its state has left stopped (or
    // running), at most nWaitSeconds; a wait that runs out is not reported. Blocks the calling
    // thread all that time. Gives the text for an "Error" box, or nothing when there is nothing
    // to report: "Error starting service: " or "Error stopping service: " with the system's text
    // when the table cannot be opened for the change or the start or stop fails, the system's text
    // alone when the service cannot be opened.
    std::optional<QString> StartStopService(const QString& strServiceName, BOOL bStart,
                                            const START_STOP_FLAGS& flags,
                                            int nWaitSeconds = WAIT_SECONDS) const;

    // Queries the state every POLL_MS until it differs from nState or the deadline (the clock's
    // whole seconds plus nSeconds) has come; a failing query counts as no change yet. TRUE when
    // the state changed.
    BOOL WaitForStateChange(CServiceManager& manager, const QString& strServiceName, int nSeconds,
                            DWORD nState) const;

private:
    CRegistry& m_registry;
    ServiceTableOpener m_open;
    Sleeper m_sleep;
};
