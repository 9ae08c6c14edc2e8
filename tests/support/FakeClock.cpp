#include "tests/support/FakeClock.h"

CFakeClock::CFakeClock(const QDateTime& start) : m_now(start)
{
    CClock::Install(this);
}

CFakeClock::~CFakeClock()
{
    CClock::Install(nullptr);
}

void CFakeClock::AdvanceMs(std::int64_t nMilliseconds)
{
    m_now = m_now.addMSecs(nMilliseconds);
    m_nTicks += static_cast<std::uint64_t>(nMilliseconds);
}
