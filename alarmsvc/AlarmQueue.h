// The alarm queue: the records that the link threads hand over, each the list of its text lines,
// waiting for the worker. Queueing copies the lines under the queue lock of CGlobalLocks and wakes
// the worker through its event; the worker takes the whole queue in one step. The counters
// "AlarmQueueSize" and "AlarmQueueSizeMax" in the volatile subkey of the alarms key are written
// when the worker takes the queue, never by a link: a registry call costs far more than queueing,
// and the links acknowledge their records only once they are queued. Between two takes the queue
// only grows, so the length taken is the length at the last record queued and the peak since the
// take before.
//
// The queue is bounded in records and in characters, so that senders faster than the worker
// cannot make the service grow without limit. A record that finds the queue full waits a moment
// for the worker to take the queue; when there is still no room it is refused, and the link does
// not acknowledge it, so the sender knows it was not taken.
//
// The characters' bytes are also the budget of the frames that the links are reading: a link
// reserves a frame's length before it allocates the frame and holds it until the frame's record
// is queued or the frame is dropped. So many links reading large frames at once cannot take more
// than the budget between them; a frame that does not fit waits and is refused like a record that
// finds the queue full.
#pragma once

#include "Common/StringEx.h"
#include "alarmsvc/Win32Event.h"

#include <QStringView>

#include <condition_variable>
#include <vector>

struct ALARM_QUEUE_LIMITS
{
    qsizetype nMaxRecords = 100000;
    // Of queued records and, as bytes (two a character), of frames being read: 64 MiB.
    qsizetype nMaxCharacters = 32 * 1024 * 1024;
    unsigned nFullWaitMs = 5000;
};

class CAlarmQueue
{
public:
    enum class Result
    {
        Queued,
        Reserved, // Reserve: the bytes are held
        Full,     // no room, even after waiting
        Closed,   // the service is stopping
    };

    // Bytes of the budget held for one frame; given back when destroyed, unless the frame's
    // record has been queued with it.
    class CReservation
    {
    public:
        // Spelled out: the queue's operations take an empty reservation as a default argument.
        CReservation() noexcept : m_pQueue(nullptr), m_nBytes(0) {}
        ~CReservation();
        CReservation(CReservation&& other) noexcept;
        CReservation& operator=(CReservation&& other) noexcept;

        qsizetype GetBytes() const { return m_nBytes; }

    private:
        friend class CAlarmQueue;
        void Release();

        CAlarmQueue* m_pQueue;
        qsizetype m_nBytes;
    };

    // wakeUp: the worker's event, signalled for every record queued.
    explicit CAlarmQueue(CWin32Event& wakeUp, const ALARM_QUEUE_LIMITS& limits = {});
    CAlarmQueue(const CAlarmQueue&) = delete;
    CAlarmQueue& operator=(const CAlarmQueue&) = delete;

    // Holds nBytes of the budget for a frame about to be read (Reserved); waits for room as a
    // record does. With nothing queued or held, any frame fits: its length has a limit of its own.
    Result Reserve(qsizetype nBytes, CReservation& reservation);

    // The lines of a multi-string (each line NUL-terminated, the list ended by an empty line; read
    // no further than the text given). The reservation of the frame that carried the record is
    // given back as the record is queued, in one step, so that no other frame takes its room
    // meanwhile; a record that is not queued gives it back all the same.
    Result QueueMessage(QStringView multiString, CReservation reservation = {});
    Result QueueRecord(CStringArrayEx record, CReservation reservation = {});

    // Every queued record, oldest first; the queue is empty afterwards. When there were any, the
    // counters show the length taken and the largest length yet.
    std::vector<CStringArrayEx> TakeAll();
    qsizetype GetLength() const;
    // The bytes held for frames being read.
    qsizetype GetReservedBytes() const;
    // The bytes of the frames given back and of the records taken since the last call: about what
    // the service has freed meanwhile.
    qsizetype TakeFreedBytes();

    // Refuses records from now on and wakes the links that wait for room.
    void Close();

    // The registry values of the counters (volatile).
    static constexpr const char16_t* QUEUE_SIZE_VALUE = u"AlarmQueueSize";
    static constexpr const char16_t* QUEUE_SIZE_MAX_VALUE = u"AlarmQueueSizeMax";

private:
    static qsizetype Characters(const CStringArrayEx& record);
    static void WriteCounters(DWORD nLength);
    // Whether nBytes more fit into the budget beside what is queued and held, leaving out the
    // nOwnBytes that the caller holds itself.
    bool FitsBudget(qsizetype nBytes, qsizetype nOwnBytes) const;
    bool HasRoom(qsizetype nCharacters, qsizetype nOwnBytes) const;
    void GiveBack(qsizetype nBytes);

    CWin32Event& m_wakeUp;
    ALARM_QUEUE_LIMITS m_limits;
    std::vector<CStringArrayEx> m_records;
    qsizetype m_nCharacters = 0;
    qsizetype m_nReservedBytes = 0;
    qsizetype m_nFreedBytes = 0;
    bool m_bClosed = false;
    std::condition_variable_any m_room;
};
