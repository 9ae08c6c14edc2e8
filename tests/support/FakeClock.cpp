/*
 * Serves a time that only the test moves, under a mutex because other threads read it; it installs
 * itself as the clock when made and uninstalls itself when destroyed.
 */
#include "tests/support/FakeClock.h"

CFakeClock::CFakeClock(const QDateTime& start) : m_now(start)
{
    CClock::Install(this);
}

CFakeClock::~CFakeClock()
{
    CClock::Install(nullptr);
}

QDateTime CFakeClock::Now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::uint64_t CFakeClock::TickCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nTicks;
}

void CFakeClock::Set(const QDateTime& now)
{
    std::lock_guard lock(m_mutex);
    m_now = now;
}

void CFakeClock::AdvanceMs(std::int64_t nMilliseconds)
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.addMSecs(nMilliseconds);
    // Ticks follow advances only; Set leaves them as they are.
    m_nTicks += static_cast<std::uint64_t>(nMilliseconds);
}
