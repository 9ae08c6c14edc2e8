// A map from prime key to record that keeps each record packed: a report window holds every row
// of its load in one of these, so what it costs a row decides how large a window can grow.
//
// A packed record is one block of bytes: its members in declaration order (reserved members
// included), each integer and flag as a variable-length number, each date-time as its status and
// day count, and each text once, as Latin-1 when every character fits one byte and as UTF-16
// otherwise. Unpacking gives the record back member for member, a null text as a null text.
#pragma once

#include "console/records/LogRecords.h"

#include "platform/win32/Win32Types.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace PackedRecord {

// The packed form of one member, appended to bytes.
void AppendNumber(std::vector<std::byte>& bytes, int nValue);
void AppendDate(std::vector<std::byte>& bytes, const COleDateTime& date);
void AppendText(std::vector<std::byte>& bytes, const QString& str);

// The member at p, whose packed form ends at or before pEnd; each returns the byte after it, or
// nullptr when the bytes end before the member does.
const std::byte* ReadNumber(const std::byte* p, const std::byte* pEnd, int& nValue);
const std::byte* ReadDate(const std::byte* p, const std::byte* pEnd, COleDateTime& date);
// Reuses the text's own buffer when nothing else shares it.
const std::byte* ReadText(const std::byte* p, const std::byte* pEnd, QString& str);

// A packed record: its size, then its bytes, in one allocation.
class CBlock
{
public:
    static CBlock* Make(const std::vector<std::byte>& bytes);
    static void Free(CBlock* pBlock);
    const std::byte* Begin() const { return m_bytes; }
    const std::byte* End() const { return m_bytes + m_nSize; }

private:
    CBlock() = default;
    quint32 m_nSize = 0;
    std::byte m_bytes[1];
};

} // namespace PackedRecord

template <typename Record> class CPackedRecordMap
{
public:
    CPackedRecordMap() = default;
    CPackedRecordMap(const CPackedRecordMap&) = delete;
    CPackedRecordMap& operator=(const CPackedRecordMap&) = delete;
    ~CPackedRecordMap() { clear(); }

    qsizetype size() const { return m_map.size(); }
    bool isEmpty() const { return m_map.isEmpty(); }
    bool contains(DWORD dwKey) const { return m_map.contains(dwKey); }
    // Room for nKeys keys, so that a large load does not grow the map step by step.
    void reserve(qsizetype nKeys) { m_map.reserve(nKeys); }

    // Keeps a packed copy of the record under the key, in place of what the key held.
    void insert(DWORD dwKey, const Record& record)
    {
        m_bytes.clear();
        for (const RECORD_MEMBER<Record>& member : Record::Members()) {
            switch (member.type) {
            case RecordMemberType::Date:
                PackedRecord::AppendDate(m_bytes, record.*member.pDate);
                break;
            case RecordMemberType::Long:
            case RecordMemberType::Bool:
                PackedRecord::AppendNumber(m_bytes, record.*member.pLong);
                break;
            case RecordMemberType::Text:
                PackedRecord::AppendText(m_bytes, record.*member.pText);
                break;
            }
        }
        PackedRecord::CBlock*& pBlock = m_map[dwKey];
        PackedRecord::CBlock::Free(pBlock);
        pBlock = PackedRecord::CBlock::Make(m_bytes);
        Forget(dwKey);
    }

    // False for a key that the map does not hold.
    bool remove(DWORD dwKey)
    {
        const auto it = m_map.constFind(dwKey);
        if (it == m_map.cend())
            return false;
        PackedRecord::CBlock::Free(*it);
        m_map.erase(it);
        Forget(dwKey);
        return true;
    }

    void clear()
    {
        for (PackedRecord::CBlock* pBlock : std::as_const(m_map))
            PackedRecord::CBlock::Free(pBlock);
        m_map.clear();
        m_foundKey.reset();
    }

    // The record of the key, unpacked into a record that the map keeps for the purpose, or nullptr
    // for a key that the map does not hold. It stays valid until the next Find or change of the
    // map; the cells of one row, painted one after the other, unpack their record once.
    const Record* Find(DWORD dwKey) const
    {
        if (m_foundKey == dwKey)
            return &m_found;
        const auto it = m_map.constFind(dwKey);
        if (it == m_map.cend())
            return nullptr;
        Unpack(**it, m_found);
        m_foundKey = dwKey;
        return &m_found;
    }

    // A copy of the record of the key; a new record for a key that the map does not hold.
    Record value(DWORD dwKey) const
    {
        const Record* pRecord = Find(dwKey);
        return pRecord ? *pRecord : Record();
    }

private:
    static void Unpack(const PackedRecord::CBlock& block, Record& record)
    {
        const std::byte* p = block.Begin();
        const std::byte* pEnd = block.End();
        for (const RECORD_MEMBER<Record>& member : Record::Members()) {
            switch (member.type) {
            case RecordMemberType::Date:
                p = PackedRecord::ReadDate(p, pEnd, record.*member.pDate);
                break;
            case RecordMemberType::Long:
            case RecordMemberType::Bool:
                p = PackedRecord::ReadNumber(p, pEnd, record.*member.pLong);
                break;
            case RecordMemberType::Text:
                p = PackedRecord::ReadText(p, pEnd, record.*member.pText);
                break;
            }
        }
        // The map wrote every block itself: one that ends early is a fault of this code.
        Q_ASSERT(p == pEnd);
    }

    void Forget(DWORD dwKey)
    {
        if (m_foundKey == dwKey)
            m_foundKey.reset();
    }

    QHash<DWORD, PackedRecord::CBlock*> m_map;
    // The packing's scratch bytes, kept between records.
    std::vector<std::byte> m_bytes;
    // The record that Find unpacked last, and its key while it still is that key's record. The
    // record stays when the key goes, so that the next unpacking reuses its texts' buffers.
    mutable Record m_found;
    mutable std::optional<DWORD> m_foundKey;
};
