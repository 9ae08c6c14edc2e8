/*
 * Serves the time from the system clock unless a test has installed its own, which Get then hands
 * to every caller.
 */
#include "Common/Clock.h"

#include <chrono>

namespace {
const CClock g_systemClock;
const CClock* g_pClock = nullptr;
} // namespace

QDateTime CClock::Now() const
{
    return QDateTime::currentDateTime();
}

std::uint64_t CClock::TickCount() const
{
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    // Steady-clock time in whole milliseconds, unaffected when the wall clock is set.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

const CClock& CClock::Get()
{
    return g_pClock ? *g_pClock : g_systemClock;
}

void CClock::Install(const CClock* pClock)
{
    g_pClock = pClock;
}
