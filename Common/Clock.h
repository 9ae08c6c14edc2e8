// The time as the programs see it. Everything that asks "what time is it" or "how long since"
// asks the installed clock, so that tests can move time instead of waiting for it.
#pragma once

#include <QDateTime>

#include <cstdint>

class CClock
{
public:
    virtual ~CClock() = default;
    // The local date and time.
    virtual QDateTime Now() const;
    // Milliseconds from an arbitrary start that never goes back (the tick count).
    virtual std::uint64_t TickCount() const;

    // The installed clock, or the system clock.
    static const CClock& Get();
    // Installs a clock that the caller keeps alive; null restores the system clock.
    static void Install(const CClock* pClock);
};
