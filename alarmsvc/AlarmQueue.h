// The alarm queue: the records that the link threads hand over, each the list of its text lines,
// waiting for the worker. Queueing copies the lines under the queue lock of CGlobalLocks, updates
// the counters "AlarmQueueSize" and "AlarmQueueSizeMax" in the volatile subkey of the alarms key
// and wakes the worker through its event; the worker takes the whole queue in one step.
//
// The queue is bounded in records and in characters, so that senders faster than the worker
// cannot make the service grow without limit. A record that finds the queue full waits a moment
// for the worker to take the queue; when there is still no room it is refused, and the link does
// not acknowledge it, so the sender knows it was not taken.
#pragma once

#include "Common/StringEx.h"
#include "alarmsvc/Win32Event.h"

#include <QStringView>

#include <condition_variable>
#include <vector>

struct ALARM_QUEUE_LIMITS
{
    qsizetype nMaxRecords = 100000;
    qsizetype nMaxCharacters = 32 * 1024 * 1024; // 64 MiB of text
    unsigned nFullWaitMs = 5000;
};

class CAlarmQueue
{
public:
    enum class Result
    {
        Queued,
        Full,   // no room, even after waiting
        Closed, // the service is stopping
    };

    // wakeUp: the worker's event, signalled for every record queued.
    explicit CAlarmQueue(CWin32Event& wakeUp, const ALARM_QUEUE_LIMITS& limits = {});
    CAlarmQueue(const CAlarmQueue&) = delete;
    CAlarmQueue& operator=(const CAlarmQueue&) = delete;

    // The lines of a multi-string (each line NUL-terminated, the list ended by an empty line; read
    // no further than the text given).
    Result QueueMessage(QStringView multiString);
    Result QueueRecord(CStringArrayEx record);

    // Every queued record, oldest first; the queue is empty afterwards.
    std::vector<CStringArrayEx> TakeAll();
    qsizetype GetLength() const;

    // Refuses records from now on and wakes the links that wait for room.
    void Close();

    // The registry values of the counters (volatile).
    static constexpr const char16_t* QUEUE_SIZE_VALUE = u"AlarmQueueSize";
    static constexpr const char16_t* QUEUE_SIZE_MAX_VALUE = u"AlarmQueueSizeMax";

private:
    static qsizetype Characters(const CStringArrayEx& record);
    bool HasRoom(qsizetype nCharacters) const;

    CWin32Event& m_wakeUp;
    ALARM_QUEUE_LIMITS m_limits;
    std::vector<CStringArrayEx> m_records;
    qsizetype m_nCharacters = 0;
    bool m_bClosed = false;
    std::condition_variable_any m_room;
};
