// A clock that stands still until the test moves it. Installed for its lifetime.
#pragma once

#include "Common/Clock.h"

class CFakeClock : public CClock
{
public:
    explicit CFakeClock(const QDateTime& start = QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0)));
    ~CFakeClock() override;

    QDateTime Now() const override { return m_now; }
    std::uint64_t TickCount() const override { return m_nTicks; }

    void Set(const QDateTime& now) { m_now = now; }
    void AdvanceMs(std::int64_t nMilliseconds);
    void AdvanceSeconds(std::int64_t nSeconds) { AdvanceMs(nSeconds * 1000); }

private:
    QDateTime m_now;
    std::uint64_t m_nTicks = 1000000;
};
