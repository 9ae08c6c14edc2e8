// A clock that calls a function each time the time is read and then tells the time of the clock
// installed before it, which it installs again when it goes. For a test that must act at a point
// inside a run that reads the clock as it goes (each log line of a report run does).
#pragma once

#include "Common/Clock.h"

#include <functional>
#include <utility>

class CHookedClock : public CClock
{
public:
    explicit CHookedClock(std::function<void()> hook) : m_previous(CClock::Get()), m_hook(std::move(hook))
    {
        CClock::Install(this);
    }
    ~CHookedClock() override { CClock::Install(&m_previous); }
    CHookedClock(const CHookedClock&) = delete;
    CHookedClock& operator=(const CHookedClock&) = delete;

    QDateTime Now() const override
    {
        m_hook();
        return m_previous.Now();
    }
    std::uint64_t TickCount() const override { return m_previous.TickCount(); }

private:
    const CClock& m_previous;
    std::function<void()> m_hook;
};
