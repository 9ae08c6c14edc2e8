#include "alarmsvc/AlarmQueue.h"

#include "Common/Registry.h"
#include "alarmsvc/GlobalLocks.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace {

// The queue grows in steps of this many records.
constexpr size_t GROWTH = 10000;
// What a record holds beyond its characters: the header of its block, the allocator's share of
// it (its own header and the rounding up) and the record's place in the queue.
constexpr qsizetype RECORD_OVERHEAD_BYTES = 16 + 16 + sizeof(QString);
// A record this much shorter than the text it came in (a long trailer, padding) is given a block
// of its own size.
constexpr qsizetype SLACK_CHARACTERS = 64;

QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

} // namespace

CAlarmQueue::CAlarmQueue(CWin32Event& wakeUp, const ALARM_QUEUE_LIMITS& limits)
    : m_wakeUp(wakeUp), m_limits(limits)
{
}

// ---- Reservations -------------------------------------------------------------------------------

CAlarmQueue::CReservation::~CReservation()
{
    Release();
}

CAlarmQueue::CReservation::CReservation(CReservation&& other) noexcept
    : m_pQueue(std::exchange(other.m_pQueue, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0)),
      m_nPeer(std::exchange(other.m_nPeer, 0)), m_nPeerBytes(std::exchange(other.m_nPeerBytes, 0))
{
}

CAlarmQueue::CReservation& CAlarmQueue::CReservation::operator=(CReservation&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pQueue = std::exchange(other.m_pQueue, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
        m_nPeer = std::exchange(other.m_nPeer, 0);
        m_nPeerBytes = std::exchange(other.m_nPeerBytes, 0);
    }
    return *this;
}

void CAlarmQueue::CReservation::GiveBack(qsizetype nBytes)
{
    nBytes = std::min(nBytes, m_nBytes);
    if (!m_pQueue || nBytes <= 0)
        return;
    // The peer's share first: the first reservation of a frame is what it keeps longest.
    const qsizetype nPeerBytes = std::min(nBytes, m_nPeerBytes);
    m_nBytes -= nBytes;
    m_nPeerBytes -= nPeerBytes;
    m_pQueue->GiveBack(nBytes, m_nPeer, nPeerBytes);
}

void CAlarmQueue::CReservation::Release()
{
    if (m_pQueue)
        m_pQueue->GiveBack(m_nBytes, m_nPeer, m_nPeerBytes);
    m_pQueue = nullptr;
    m_nBytes = 0;
    m_nPeer = 0;
    m_nPeerBytes = 0;
}

// ---- The queue ------------------------------------------------------------------------------------

qsizetype CAlarmQueue::RecordLength(QStringView multiString)
{
    qsizetype nPos = 0;
    while (nPos < multiString.size()) {
        const qsizetype nEnd = multiString.indexOf(QChar(u'\0'), nPos);
        // A last line without its NUL ends with the text.
        if (nEnd < 0)
            return multiString.size();
        // The empty line that ends the list. Only the first line may be empty.
        if (nEnd + 1 < multiString.size() && multiString[nEnd + 1] == QChar(u'\0'))
            return nEnd + 1;
        nPos = nEnd + 1;
    }
    return nPos;
}

qsizetype CAlarmQueue::RecordBytes(const QString& strRecord)
{
    // The block keeps room for a terminating NUL beyond its capacity.
    return (strRecord.capacity() + 1) * static_cast<qsizetype>(sizeof(char16_t)) + RECORD_OVERHEAD_BYTES;
}

CStringArrayEx CAlarmQueue::Lines(QStringView record)
{
    CStringArrayEx astrLines;
    ForEachLine(record, [&](QStringView line) { astrLines.append(line.toString()); });
    return astrLines;
}

bool CAlarmQueue::FitsBudget(qsizetype nBytes, qsizetype nOwnBytes) const
{
    const qsizetype nHeld = m_nBytes + m_nReservedBytes - nOwnBytes;
    // With nothing else held any one frame or record fits: a frame is bounded by its length limit.
    return nHeld == 0 || nHeld + nBytes <= m_limits.nMaxBytes;
}

bool CAlarmQueue::HasRoom(qsizetype nBytes, qsizetype nOwnBytes) const
{
    if (m_records.empty() && m_nBytes + m_nReservedBytes - nOwnBytes == 0)
        return true;
    return static_cast<qsizetype>(m_records.size()) < m_limits.nMaxRecords && FitsBudget(nBytes, nOwnBytes);
}

bool CAlarmQueue::FitsPeerShare(std::uint64_t nPeer, qsizetype nBytes, qsizetype nOwnBytes) const
{
    const auto it = m_peerBytes.find(nPeer);
    const qsizetype nHeld = it == m_peerBytes.end() ? 0 : it->second;
    return nHeld - nOwnBytes == 0 || nHeld + nBytes <= m_limits.nMaxPeerBytes;
}

template <typename F>
CAlarmQueue::Result CAlarmQueue::TakeRoom(std::unique_lock<std::recursive_mutex>& lock, F take, Result done,
                                          bool bWait)
{
    if (m_bClosed)
        return Result::Closed;
    // The waiting links had the room that fits them as it freed: what is free now is for anyone.
    if (take()) {
        // A record may give back more than it takes.
        ServeWaiters();
        return done;
    }
    if (!bWait)
        return Result::Full;
    WAITER waiter{std::ref(take)};
    m_waiters.push_back(&waiter);
    m_room.wait_for(lock, std::chrono::milliseconds(m_limits.nFullWaitMs),
                    [&] { return waiter.bDone || m_bClosed; });
    if (waiter.bDone)
        return done;
    m_waiters.remove(&waiter);
    return m_bClosed ? Result::Closed : Result::Full;
}

void CAlarmQueue::ServeWaiters()
{
    bool bServed = false;
    // Again from the oldest after each pass that served one: a record may have given back room.
    for (bool bAgain = true; bAgain && !m_bClosed;) {
        bAgain = false;
        for (auto it = m_waiters.begin(); it != m_waiters.end();) {
            if (!(*it)->take()) {
                ++it;
                continue;
            }
            (*it)->bDone = true;
            it = m_waiters.erase(it);
            bServed = bAgain = true;
        }
    }
    if (bServed)
        m_room.notify_all();
}

void CAlarmQueue::Unbook(qsizetype nBytes, std::uint64_t nPeer, qsizetype nPeerBytes)
{
    m_nReservedBytes -= nBytes;
    m_nFreedBytes += nBytes;
    if (nPeerBytes > 0) {
        const auto it = m_peerBytes.find(nPeer);
        if (it != m_peerBytes.end() && (it->second -= nPeerBytes) <= 0)
            m_peerBytes.erase(it);
    }
}

void CAlarmQueue::Forget(CReservation& reservation)
{
    if (reservation.m_pQueue != this)
        return;
    Unbook(reservation.m_nBytes, reservation.m_nPeer, reservation.m_nPeerBytes);
    reservation.m_pQueue = nullptr;
    reservation.m_nBytes = 0;
    reservation.m_nPeer = 0;
    reservation.m_nPeerBytes = 0;
}

CAlarmQueue::Result CAlarmQueue::Reserve(qsizetype nBytes, CReservation& reservation, std::uint64_t nPeer)
{
    reservation = CReservation();
    std::unique_lock lock(GetGlobalLocks().QueueLock());
    return TakeRoom(
        lock,
        [&] {
            if (!FitsBudget(nBytes, 0))
                return false;
            m_nReservedBytes += nBytes;
            reservation.m_pQueue = this;
            reservation.m_nBytes = nBytes;
            reservation.m_nPeer = nPeer;
            return true;
        },
        Result::Reserved);
}

CAlarmQueue::Result CAlarmQueue::Grow(CReservation& reservation, qsizetype nBytes)
{
    std::unique_lock lock(GetGlobalLocks().QueueLock());
    const qsizetype nOwnBytes = reservation.m_pQueue == this ? reservation.m_nBytes : 0;
    return TakeRoom(
        lock,
        [&] {
            if (!FitsBudget(nOwnBytes + nBytes, nOwnBytes) ||
                !FitsPeerShare(reservation.m_nPeer, nBytes, reservation.m_nPeerBytes))
                return false;
            m_nReservedBytes += nBytes;
            m_peerBytes[reservation.m_nPeer] += nBytes;
            reservation.m_pQueue = this;
            reservation.m_nBytes += nBytes;
            reservation.m_nPeerBytes += nBytes;
            return true;
        },
        Result::Reserved);
}

void CAlarmQueue::GiveBack(qsizetype nBytes, std::uint64_t nPeer, qsizetype nPeerBytes)
{
    std::lock_guard lock(GetGlobalLocks().QueueLock());
    Unbook(nBytes, nPeer, nPeerBytes);
    ServeWaiters();
}

CAlarmQueue::Result CAlarmQueue::QueueMessage(QString strMultiString, CReservation reservation)
{
    return Queue(std::move(strMultiString), std::move(reservation), true);
}

CAlarmQueue::Result CAlarmQueue::QueueMessageNow(QString strMultiString)
{
    return Queue(std::move(strMultiString), {}, false);
}

CAlarmQueue::Result CAlarmQueue::Queue(QString strMultiString, CReservation reservation, bool bWait)
{
    const qsizetype nLength = RecordLength(strMultiString);
    strMultiString.truncate(nLength);
    if (strMultiString.capacity() > nLength + nLength / 4 + SLACK_CHARACTERS)
        strMultiString.squeeze();
    const qsizetype nBytes = RecordBytes(strMultiString);
    Result result = Result::Full;
    {
        std::unique_lock lock(GetGlobalLocks().QueueLock());
        // The record takes the place of its frame's reservation: the frame held about its bytes.
        const qsizetype nOwnBytes = reservation.m_pQueue == this ? reservation.m_nBytes : 0;
        result = TakeRoom(
            lock,
            [&] {
                if (!HasRoom(nBytes, nOwnBytes))
                    return false;
                if (m_records.size() == m_records.capacity())
                    m_records.reserve(m_records.size() + GROWTH);
                m_records.push_back(std::move(strMultiString));
                m_nBytes += nBytes;
                // In the same step, so that no other frame takes the record's room meanwhile.
                Forget(reservation);
                return true;
            },
            Result::Queued, bWait);
    }
    // The worker tells a wake-up from a stop request by the requested state.
    if (result == Result::Queued)
        m_wakeUp.Set();
    return result;
}

std::vector<QString> CAlarmQueue::TakeAll(CReservation* pTaken)
{
    if (pTaken)
        *pTaken = CReservation();
    std::vector<QString> records;
    {
        std::lock_guard lock(GetGlobalLocks().QueueLock());
        records.swap(m_records);
        if (pTaken && m_nBytes > 0) {
            m_nReservedBytes += m_nBytes;
            pTaken->m_pQueue = this;
            pTaken->m_nBytes = m_nBytes;
        } else {
            m_nFreedBytes += m_nBytes;
        }
        m_nBytes = 0;
        ServeWaiters();
    }
    if (!records.empty())
        WriteCounters(static_cast<DWORD>(records.size()));
    return records;
}

void CAlarmQueue::WriteCounters(DWORD nLength)
{
    CRegistry& registry = *CRegistry::GetInstance();
    if (registry.GetVolatileDWORD(Name(QUEUE_SIZE_VALUE), 0) != nLength)
        registry.SetVolatileDWORD(Name(QUEUE_SIZE_VALUE), nLength, TRUE);
    if (nLength > registry.GetVolatileDWORD(Name(QUEUE_SIZE_MAX_VALUE), 0))
        registry.SetVolatileDWORD(Name(QUEUE_SIZE_MAX_VALUE), nLength, TRUE);
}

qsizetype CAlarmQueue::GetLength() const
{
    std::lock_guard lock(GetGlobalLocks().QueueLock());
    return static_cast<qsizetype>(m_records.size());
}

int CAlarmQueue::GetWaiting() const
{
    std::lock_guard lock(GetGlobalLocks().QueueLock());
    return static_cast<int>(m_waiters.size());
}

qsizetype CAlarmQueue::GetReservedBytes() const
{
    std::lock_guard lock(GetGlobalLocks().QueueLock());
    return m_nReservedBytes;
}

qsizetype CAlarmQueue::TakeFreedBytes()
{
    std::lock_guard lock(GetGlobalLocks().QueueLock());
    return std::exchange(m_nFreedBytes, 0);
}

void CAlarmQueue::Close()
{
    {
        std::lock_guard lock(GetGlobalLocks().QueueLock());
        m_bClosed = true;
    }
    m_room.notify_all();
}
