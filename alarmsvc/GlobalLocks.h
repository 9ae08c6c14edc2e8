// The four process-wide locks of the alarms service. Each is a critical section: the thread that
// holds it may take it again. The trace lock is always taken before the log lock, never after.
#pragma once

#include <mutex>

class CGlobalLocks
{
public:
    void Init() {}
    void Delete() {}

    // One log line is written whole.
    std::recursive_mutex& LogLock() { return m_csLog; }
    // One trace line is formatted whole.
    std::recursive_mutex& TraceLock() { return m_csTrace; }
    // The alarm queue.
    std::recursive_mutex& QueueLock() { return m_csQueue; }
    // The listener's lists of links.
    std::recursive_mutex& LinkLock() { return m_csLink; }

private:
    std::recursive_mutex m_csLog;
    std::recursive_mutex m_csTrace;
    std::recursive_mutex m_csQueue;
    std::recursive_mutex m_csLink;
};

CGlobalLocks& GetGlobalLocks();
