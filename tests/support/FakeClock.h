// A clock that stands still until the test moves it. Installed for its lifetime. The service's
// threads may read it while the test moves it.
#pragma once

#include "Common/Clock.h"

#include <mutex>

class CFakeClock : public CClock
{
public:
    explicit CFakeClock(const QDateTime& start = QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0)));
    ~CFakeClock() override;

    QDateTime Now() const override;
    std::uint64_t TickCount() const override;

    void Set(const QDateTime& now);
    void AdvanceMs(std::int64_t nMilliseconds);
    void AdvanceSeconds(std::int64_t nSeconds) { AdvanceMs(nSeconds * 1000); }

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
    std::uint64_t m_nTicks = 1000000;
};
