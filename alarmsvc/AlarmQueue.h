// The alarm queue: the records that the link threads hand over, waiting for the worker. A record
// is kept as the text it arrived in, its lines each ended by a NUL, cut after the last line: one
// block of memory rather than a string per line, which would cost several times the text itself
// and an allocation per line on the link's thread. Queueing takes the text under the queue lock
// of CGlobalLocks and wakes the worker through its event; the worker takes the whole queue in one
// step and reads the lines in place. The counters
// "AlarmQueueSize" and "AlarmQueueSizeMax" in the volatile subkey of the alarms key are written
// when the worker takes the queue, never by a link: a registry call costs far more than queueing,
// and the links acknowledge their records only once they are queued. Between two takes the queue
// only grows, so the length taken is the length at the last record queued and the peak since the
// take before.
//
// The queue is bounded in records and in bytes, so that senders faster than the worker cannot
// make the service grow without limit. The bytes are what a record holds in memory (its block
// with the allocator's share, RecordBytes), and a record taken by the worker counts until the
// worker is through with it: the records queued and those being analysed stay within the budget
// together. A record that finds the queue full waits a moment for room; when there is still none
// it is refused, and the link does not acknowledge it, so the sender knows it was not taken.
//
// The same budget holds the frames that the links are reading: a link reserves room for a frame's
// first piece before it allocates it, grows the reservation as the rest arrives and holds it until
// the frame's record is queued or the frame is dropped. A frame's declared length alone holds
// nothing, so links that announce large frames and send no more cannot take the budget; beyond
// their first pieces, the frames of one peer hold at most nMaxPeerBytes together, so that no peer
// takes the budget from the others. A frame that does not fit waits and is refused like a record
// that finds the queue full.
//
// Room that frees goes to the links that wait for it, in the order they came, each as soon as
// what it asks for fits, in the same step that frees it: a link that asks meanwhile gets only
// what the waiting ones cannot use. Without that, busy links whose next frames are already there
// take every bit of room the moment it frees, before the thread of a link that has waited runs,
// and a console's one record can wait behind its own account's flood until it is refused.
#pragma once

#include "Common/StringEx.h"
#include "alarmsvc/Win32Event.h"

#include <QString>
#include <QStringView>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

struct ALARM_QUEUE_LIMITS
{
    qsizetype nMaxRecords = 100000;
    // Of the records queued and being analysed, and of the frames being read.
    qsizetype nMaxBytes = 64 * 1024 * 1024;
    unsigned nFullWaitMs = 5000;
    // Of the frames one peer is reading, beyond the first reservation of each (whatever is held, one
    // frame of a peer always fits: its length has a limit of its own).
    qsizetype nMaxPeerBytes = 16 * 1024 * 1024;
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
        CReservation() noexcept : m_pQueue(nullptr), m_nBytes(0), m_nPeer(0), m_nPeerBytes(0) {}
        ~CReservation();
        CReservation(CReservation&& other) noexcept;
        CReservation& operator=(CReservation&& other) noexcept;

        qsizetype GetBytes() const { return m_nBytes; }
        // Gives part of the bytes back (all that are held, at most).
        void GiveBack(qsizetype nBytes);

    private:
        friend class CAlarmQueue;
        void Release();

        CAlarmQueue* m_pQueue;
        qsizetype m_nBytes;
        std::uint64_t m_nPeer;
        // The part of m_nBytes that counts against the peer's share.
        qsizetype m_nPeerBytes;
    };

    // wakeUp: the worker's event, signalled for every record queued.
    explicit CAlarmQueue(CWin32Event& wakeUp, const ALARM_QUEUE_LIMITS& limits = {});
    CAlarmQueue(const CAlarmQueue&) = delete;
    CAlarmQueue& operator=(const CAlarmQueue&) = delete;

    // Holds nBytes of the budget for the first piece of a frame about to be read from the peer
    // (Reserved); waits for room as a record does. With nothing queued or held, any frame fits: its
    // length has a limit of its own.
    Result Reserve(qsizetype nBytes, CReservation& reservation, std::uint64_t nPeer = 0);
    // Holds nBytes more for the frame as more of it arrives, within the budget and the peer's share;
    // waits for room as Reserve does. The reservation keeps what it held when there is none.
    Result Grow(CReservation& reservation, qsizetype nBytes);

    // Queues the lines of a multi-string (each line NUL-terminated, the list ended by an empty
    // line; read no further than the text given), keeping the text itself. The reservation of
    // the frame that carried the record is given back as the record is queued, in one step, so
    // that no other frame takes its room meanwhile; a record that is not queued gives it back
    // all the same.
    Result QueueMessage(QString strMultiString, CReservation reservation = {});
    // As QueueMessage, for a thread that may not wait: Full at once when there is no room now.
    Result QueueMessageNow(QString strMultiString);

    // Every queued record, oldest first, as its lines ended by NULs (ForEachLine, Lines); the
    // queue is empty afterwards. Their bytes go on counting against the budget as held by
    // pTaken, which the worker gives back as it is through with each record; without pTaken
    // they are given back at once. When there were any, the counters show the length taken and
    // the largest length yet.
    std::vector<QString> TakeAll(CReservation* pTaken = nullptr);
    qsizetype GetLength() const;
    // The links that wait for room now.
    int GetWaiting() const;
    // The bytes held for frames being read and for records taken but not yet given back.
    qsizetype GetReservedBytes() const;
    // The bytes of the frames given back and of the records taken since the last call: about what
    // the service has freed meanwhile.
    qsizetype TakeFreedBytes();

    // Refuses records from now on and wakes the links that wait for room.
    void Close();

    // The bytes that a queued record holds: its text's block with the block's header, the
    // allocator's share and its place in the queue.
    static qsizetype RecordBytes(const QString& strRecord);
    // The length of the start of a multi-string that holds its lines up to the empty one that
    // ends them, each with its NUL (a last line without one ends with the text): the lines that
    // CStringArrayEx::SetMultiSz makes of it.
    static qsizetype RecordLength(QStringView multiString);
    // Calls f with each line of a queued record, in order.
    template <typename F> static void ForEachLine(QStringView record, F f)
    {
        while (!record.isEmpty()) {
            const qsizetype nEnd = record.indexOf(QChar(u'\0'));
            f(nEnd < 0 ? record : record.first(nEnd));
            record = nEnd < 0 ? QStringView() : record.sliced(nEnd + 1);
        }
    }
    static CStringArrayEx Lines(QStringView record);

    // The registry values of the counters (volatile).
    static constexpr const char16_t* QUEUE_SIZE_VALUE = u"AlarmQueueSize";
    static constexpr const char16_t* QUEUE_SIZE_MAX_VALUE = u"AlarmQueueSizeMax";

private:
    // A link waiting for room (queue lock): take takes the room when it fits.
    struct WAITER
    {
        std::function<bool()> take;
        bool bDone = false;
    };

    // Takes the room that take asks for (under the lock held), at once or when it frees, waiting
    // at most nFullWaitMs (with bWait): done, Full or Closed.
    template <typename F>
    Result TakeRoom(std::unique_lock<std::recursive_mutex>& lock, F take, Result done, bool bWait = true);
    Result Queue(QString strMultiString, CReservation reservation, bool bWait);
    // Gives the room now free to the waiting links that it fits, in their order (queue lock held).
    void ServeWaiters();
    // Takes held bytes off the books (queue lock held).
    void Unbook(qsizetype nBytes, std::uint64_t nPeer, qsizetype nPeerBytes);
    // Unbook for all that the reservation holds; it holds nothing afterwards.
    void Forget(CReservation& reservation);
    static void WriteCounters(DWORD nLength);
    // Whether nBytes more fit into the budget beside what is queued and held, leaving out the
    // nOwnBytes that the caller holds itself.
    bool FitsBudget(qsizetype nBytes, qsizetype nOwnBytes) const;
    bool HasRoom(qsizetype nBytes, qsizetype nOwnBytes) const;
    // Whether the peer's frames may hold nBytes more, of which nOwnBytes held by the caller.
    bool FitsPeerShare(std::uint64_t nPeer, qsizetype nBytes, qsizetype nOwnBytes) const;
    void GiveBack(qsizetype nBytes, std::uint64_t nPeer = 0, qsizetype nPeerBytes = 0);

    CWin32Event& m_wakeUp;
    ALARM_QUEUE_LIMITS m_limits;
    std::vector<QString> m_records;
    qsizetype m_nBytes = 0;
    qsizetype m_nReservedBytes = 0;
    qsizetype m_nFreedBytes = 0;
    // Of the peers reading frames: the bytes that count against their shares.
    std::unordered_map<std::uint64_t, qsizetype> m_peerBytes;
    // Oldest first.
    std::list<WAITER*> m_waiters;
    bool m_bClosed = false;
    std::condition_variable_any m_room;
};
