#include "alarmsvc/AlarmQueue.h"

#include "Common/Registry.h"
#include "alarmsvc/GlobalLocks.h"

#include <chrono>
#include <mutex>
#include <string_view>
#include <utility>

namespace {

// The queue grows in steps of this many records.
constexpr size_t GROWTH = 10000;
// The budget counts a record's text as the UTF-16 it arrived in.
constexpr qsizetype CHARACTER_BYTES = 2;

QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

// The lines of a multi-string up to the empty one that ends it, and one for a last line without
// its terminator: at most one more than CStringArrayEx::SetMultiSz makes of it, so that a frame
// padded with NULs cannot make the list large.
qsizetype LineCount(QStringView multiString)
{
    qsizetype nLines = 0;
    qsizetype nStart = 0;
    for (qsizetype i = 0; i < multiString.size(); ++i) {
        if (multiString[i] != QChar(u'\0'))
            continue;
        if (i == nStart && nLines > 0)
            break;
        ++nLines;
        nStart = i + 1;
    }
    return nLines + 1;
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
    : m_pQueue(std::exchange(other.m_pQueue, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0))
{
}

CAlarmQueue::CReservation& CAlarmQueue::CReservation::operator=(CReservation&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pQueue = std::exchange(other.m_pQueue, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
    }
    return *this;
}

void CAlarmQueue::CReservation::Release()
{
    if (m_pQueue)
        m_pQueue->GiveBack(m_nBytes);
    m_pQueue = nullptr;
    m_nBytes = 0;
}

// ---- The queue ------------------------------------------------------------------------------------

qsizetype CAlarmQueue::Characters(const CStringArrayEx& record)
{
    qsizetype n = 0;
    for (const QString& strLine : record)
        n += strLine.size();
    return n;
}

bool CAlarmQueue::FitsBudget(qsizetype nBytes, qsizetype nOwnBytes) const
{
    const qsizetype nHeld = m_nCharacters * CHARACTER_BYTES + m_nReservedBytes - nOwnBytes;
    // With nothing else held any one frame or record fits: a frame is bounded by its length limit.
    return nHeld == 0 || nHeld + nBytes <= m_limits.nMaxCharacters * CHARACTER_BYTES;
}

bool CAlarmQueue::HasRoom(qsizetype nCharacters, qsizetype nOwnBytes) const
{
    if (m_records.empty() && m_nCharacters * CHARACTER_BYTES + m_nReservedBytes - nOwnBytes == 0)
        return true;
    return static_cast<qsizetype>(m_records.size()) < m_limits.nMaxRecords &&
           FitsBudget(nCharacters * CHARACTER_BYTES, nOwnBytes);
}

CAlarmQueue::Result CAlarmQueue::Reserve(qsizetype nBytes, CReservation& reservation)
{
    reservation = CReservation();
    std::unique_lock lock(GetGlobalLocks().QueueLock());
    const auto ready = [&] { return m_bClosed || FitsBudget(nBytes, 0); };
    if (!m_room.wait_for(lock, std::chrono::milliseconds(m_limits.nFullWaitMs), ready))
        return Result::Full;
    if (m_bClosed)
        return Result::Closed;
    m_nReservedBytes += nBytes;
    reservation.m_pQueue = this;
    reservation.m_nBytes = nBytes;
    return Result::Reserved;
}

void CAlarmQueue::GiveBack(qsizetype nBytes)
{
    {
        std::lock_guard lock(GetGlobalLocks().QueueLock());
        m_nReservedBytes -= nBytes;
        m_nFreedBytes += nBytes;
    }
    m_room.notify_all();
}

CAlarmQueue::Result CAlarmQueue::QueueMessage(QStringView multiString, CReservation reservation)
{
    CStringArrayEx record;
    // Room for every line at once: a record has some fifty, and growing the list line by line
    // reallocates it over and over on the link's thread.
    record.reserve(LineCount(multiString));
    record.SetMultiSz(0, std::u16string_view(multiString.utf16(), static_cast<size_t>(multiString.size())));
    return QueueRecord(std::move(record), std::move(reservation));
}

CAlarmQueue::Result CAlarmQueue::QueueRecord(CStringArrayEx record, CReservation reservation)
{
    const qsizetype nCharacters = Characters(record);
    {
        std::unique_lock lock(GetGlobalLocks().QueueLock());
        // The record takes the place of its frame's reservation: the frame held at least its bytes.
        const qsizetype nOwnBytes = reservation.m_pQueue == this ? reservation.m_nBytes : 0;
        const auto ready = [&] { return m_bClosed || HasRoom(nCharacters, nOwnBytes); };
        if (!m_room.wait_for(lock, std::chrono::milliseconds(m_limits.nFullWaitMs), ready))
            return Result::Full;
        if (m_bClosed)
            return Result::Closed;
        if (m_records.size() == m_records.capacity())
            m_records.reserve(m_records.size() + GROWTH);
        m_records.push_back(std::move(record));
        m_nCharacters += nCharacters;
        // Given back under the same lock, so that no other frame takes the record's room meanwhile.
        reservation.Release();
    }
    // The worker tells a wake-up from a stop request by the requested state.
    m_wakeUp.Set();
    return Result::Queued;
}

std::vector<CStringArrayEx> CAlarmQueue::TakeAll()
{
    std::vector<CStringArrayEx> records;
    {
        std::lock_guard lock(GetGlobalLocks().QueueLock());
        records.swap(m_records);
        m_nFreedBytes += m_nCharacters * CHARACTER_BYTES;
        m_nCharacters = 0;
    }
    m_room.notify_all();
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
