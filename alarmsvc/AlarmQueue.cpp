#include "alarmsvc/AlarmQueue.h"

#include "Common/Registry.h"
#include "alarmsvc/GlobalLocks.h"

#include <chrono>
#include <mutex>
#include <string_view>

namespace {

// The queue grows in steps of this many records.
constexpr size_t GROWTH = 10000;

QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

} // namespace

CAlarmQueue::CAlarmQueue(CWin32Event& wakeUp, const ALARM_QUEUE_LIMITS& limits)
    : m_wakeUp(wakeUp), m_limits(limits)
{
}

qsizetype CAlarmQueue::Characters(const CStringArrayEx& record)
{
    qsizetype n = 0;
    for (const QString& strLine : record)
        n += strLine.size();
    return n;
}

bool CAlarmQueue::HasRoom(qsizetype nCharacters) const
{
    // An empty queue takes any record: a single record is bounded by the frame length.
    if (m_records.empty())
        return true;
    return static_cast<qsizetype>(m_records.size()) < m_limits.nMaxRecords &&
           m_nCharacters + nCharacters <= m_limits.nMaxCharacters;
}

CAlarmQueue::Result CAlarmQueue::QueueMessage(QStringView multiString)
{
    CStringArrayEx record;
    record.SetMultiSz(0, std::u16string_view(multiString.utf16(), static_cast<size_t>(multiString.size())));
    return QueueRecord(std::move(record));
}

CAlarmQueue::Result CAlarmQueue::QueueRecord(CStringArrayEx record)
{
    const qsizetype nCharacters = Characters(record);
    {
        std::unique_lock lock(GetGlobalLocks().QueueLock());
        const auto ready = [&] { return m_bClosed || HasRoom(nCharacters); };
        if (!m_room.wait_for(lock, std::chrono::milliseconds(m_limits.nFullWaitMs), ready))
            return Result::Full;
        if (m_bClosed)
            return Result::Closed;
        if (m_records.size() == m_records.capacity())
            m_records.reserve(m_records.size() + GROWTH);
        m_records.push_back(std::move(record));
        m_nCharacters += nCharacters;

        CRegistry& registry = *CRegistry::GetInstance();
        const DWORD nLength = static_cast<DWORD>(m_records.size());
        const DWORD nStored = registry.GetVolatileDWORD(Name(QUEUE_SIZE_VALUE), 0);
        const DWORD nStoredMax = registry.GetVolatileDWORD(Name(QUEUE_SIZE_MAX_VALUE), 0);
        if (nStored != nLength)
            registry.SetVolatileDWORD(Name(QUEUE_SIZE_VALUE), nLength, TRUE);
        if (nLength > nStoredMax)
            registry.SetVolatileDWORD(Name(QUEUE_SIZE_MAX_VALUE), nLength, TRUE);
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
        m_nCharacters = 0;
    }
    m_room.notify_all();
    return records;
}

qsizetype CAlarmQueue::GetLength() const
{
    std::lock_guard lock(GetGlobalLocks().QueueLock());
    return static_cast<qsizetype>(m_records.size());
}

void CAlarmQueue::Close()
{
    {
        std::lock_guard lock(GetGlobalLocks().QueueLock());
        m_bClosed = true;
    }
    m_room.notify_all();
}
