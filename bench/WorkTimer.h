// Wall-clock and processor time of a piece of work, for the benchmarks that set the client's own
// work against waiting for a server.
#pragma once

#include <QElapsedTimer>

#include <ctime>
#include <functional>

namespace WorkTimer {

// The processor time of this process so far, in seconds (all its threads).
inline double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The processor time that the last work measured by Seconds took in this process: against the
// wall time, it tells the client's own work from waiting for the server.
inline double g_dLastCpuSeconds = 0;

// Seconds that the work took.
inline double Seconds(const std::function<void()>& work)
{
    const double dCpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    work();
    const double dSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    g_dLastCpuSeconds = CpuSeconds() - dCpuBefore;
    return dSeconds;
}

} // namespace WorkTimer
