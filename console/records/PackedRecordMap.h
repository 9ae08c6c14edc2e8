// A map from prime key to record that keeps each record packed: a report window holds every row
// of its load in one of these, so what it costs a row decides how large a window can grow.
//
// A packed record is one block of bytes: its members in declaration order (reserved members
// included), each integer and flag as a variable-length number, each date-time as its status and
// day count, and each text once, as Latin-1 when every character fits one byte and as UTF-16
// otherwise. Unpacking gives the record back member for member, a null text as a null text.
// The blocks are cut from large chunks; the map itself holds a pointer a key. Find keeps the
// record it unpacked, so a map is used from one thread at a time.
#pragma once

#include "console/records/LogRecords.h"

#include "platform/win32/Win32Types.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace PackedRecord {

// The packed form of one member, written at p, which has room for the member's most bytes; each
// returns the byte after it.
constexpr size_t MAX_NUMBER_BYTES = 5;
constexpr size_t DATE_BYTES = 1 + sizeof(double);
size_t MaxTextBytes(const QString& str);
std::byte* WriteNumber(std::byte* p, int nValue);
std::byte* WriteDate(std::byte* p, const COleDateTime& date);
std::byte* WriteText(std::byte* p, const QString& str);

// The member at p, whose packed form ends at or before pEnd; each returns the byte after it, or
// nullptr when the bytes end before the member does.
const std::byte* ReadNumber(const std::byte* p, const std::byte* pEnd, int& nValue);
const std::byte* ReadDate(const std::byte* p, const std::byte* pEnd, COleDateTime& date);
// Reuses the text's own buffer when nothing else shares it.
const std::byte* ReadText(const std::byte* p, const std::byte* pEnd, QString& str);

// The packed records of one map, each its size and then its bytes, cut one after the other from
// large chunks: a record costs its bytes and four more, not an allocation of its own. A block
// given back stays where it is until the map copies the rest into a new store.
class CBlockStore
{
public:
    // Room for a block of up to nMaxBytes, to be written and then given its size by Commit before
    // any other call.
    std::byte* Reserve(size_t nMaxBytes);
    // The block just reserved, of its first nBytes; it stays where it is as long as the store.
    const std::byte* Commit(size_t nBytes);
    const std::byte* Add(std::span<const std::byte> bytes);
    void Release(const std::byte* pBlock);
    // More than half of what the store holds has been given back.
    bool IsWasteful() const;
    void Clear();

    static const std::byte* Begin(const std::byte* pBlock) { return pBlock + sizeof(quint32); }
    static const std::byte* End(const std::byte* pBlock);

private:
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    size_t m_nChunkUsed = 0;
    size_t m_nChunkSize = 0;
    size_t m_nHeld = 0;
    size_t m_nReleased = 0;
};

// The blocks of a map by key: an open-addressing table of key and block, probed linearly. Runs
// of 64 consecutive keys keep to consecutive slots, so that a load of consecutive keys (the
// collector numbers its rows) writes its entries one after the other; the runs are spread over the
// table by Fibonacci hashing, so that no pattern of keys piles up in one place. A slot without a
// block is free: blocks are never null.
class CKeyIndex
{
public:
    qsizetype size() const { return qsizetype(m_nKeys); }
    // Room for nKeys keys without growing.
    void reserve(qsizetype nKeys);
    // The block of the key; nullptr for a key that the index does not hold.
    const std::byte* Find(DWORD dwKey) const;
    // The block of the key, to be set; nullptr when the key is new, and then the caller must set
    // it before any other call.
    const std::byte*& FindOrInsert(DWORD dwKey);
    // Takes the key out; its block, nullptr for a key that the index did not hold.
    const std::byte* Remove(DWORD dwKey);
    void clear();
    QList<DWORD> keys() const;
    // Calls visit(block) for every key, with the block to change in place.
    template <typename Visit> void ForEachBlock(Visit visit)
    {
        for (KEY_SLOT& slot : m_aSlots) {
            if (slot.pBlock)
                visit(slot.pBlock);
        }
    }

private:
    struct KEY_SLOT
    {
        DWORD dwKey = 0;
        const std::byte* pBlock = nullptr;
    };

    size_t Home(DWORD dwKey) const;
    // The slot of the key, or the free slot where the probe from its home ends: there it would go.
    // The table must have slots.
    size_t Probe(DWORD dwKey) const;
    // A table of 2^nBits slots, the keys of the old one moved over.
    void Rehash(int nBits);

    std::vector<KEY_SLOT> m_aSlots;
    size_t m_nMask = 0;
    int m_nBits = 0;
    size_t m_nKeys = 0;
};

} // namespace PackedRecord

template <typename Record> class CPackedRecordMap
{
public:
    CPackedRecordMap() = default;
    CPackedRecordMap(const CPackedRecordMap&) = delete;
    CPackedRecordMap& operator=(const CPackedRecordMap&) = delete;

    qsizetype size() const { return m_map.size(); }
    bool isEmpty() const { return m_map.size() == 0; }
    bool contains(DWORD dwKey) const { return m_map.Find(dwKey) != nullptr; }
    QList<DWORD> keys() const { return m_map.keys(); }
    // Room for nKeys keys, so that a large load does not grow the map step by step.
    void reserve(qsizetype nKeys) { m_map.reserve(nKeys); }

    // Keeps a packed copy of the record under the key, in place of what the key held.
    void insert(DWORD dwKey, const Record& record)
    {
        // The record is packed straight into its block, which has room for its longest form.
        size_t nMaxBytes = 0;
        ForEachMember(
            record, [&](const COleDateTime&) { nMaxBytes += PackedRecord::DATE_BYTES; },
            [&](int) { nMaxBytes += PackedRecord::MAX_NUMBER_BYTES; },
            [&](const QString& str) { nMaxBytes += PackedRecord::MaxTextBytes(str); });
        std::byte* const pStart = m_store.Reserve(nMaxBytes);
        std::byte* p = pStart;
        ForEachMember(
            record, [&](const COleDateTime& date) { p = PackedRecord::WriteDate(p, date); },
            [&](int nValue) { p = PackedRecord::WriteNumber(p, nValue); },
            [&](const QString& str) { p = PackedRecord::WriteText(p, str); });
        const std::byte* const pPacked = m_store.Commit(size_t(p - pStart));
        const std::byte*& pBlock = m_map.FindOrInsert(dwKey);
        if (pBlock)
            m_store.Release(pBlock);
        pBlock = pPacked;
        Forget(dwKey);
        CompactIfWasteful();
    }

    // False for a key that the map does not hold.
    bool remove(DWORD dwKey)
    {
        const std::byte* pBlock = m_map.Remove(dwKey);
        if (!pBlock)
            return false;
        m_store.Release(pBlock);
        Forget(dwKey);
        CompactIfWasteful();
        return true;
    }

    void clear()
    {
        m_map.clear();
        m_store.Clear();
        m_foundKey.reset();
    }

    // The record of the key, unpacked into a record that the map keeps for the purpose, or nullptr
    // for a key that the map does not hold. It stays valid until the next Find or change of the
    // map; the cells of one row, painted one after the other, unpack their record once.
    const Record* Find(DWORD dwKey) const
    {
        if (m_foundKey == dwKey)
            return &m_found;
        const std::byte* pBlock = m_map.Find(dwKey);
        if (!pBlock)
            return nullptr;
        Unpack(pBlock, m_found);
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
    // Calls onDate, onNumber (integers and flags) or onText with each member of the record, in
    // declaration order: the order of a packed record's members.
    template <typename SomeRecord, typename OnDate, typename OnNumber, typename OnText>
    static void ForEachMember(SomeRecord& record, OnDate onDate, OnNumber onNumber, OnText onText)
    {
        for (const RECORD_MEMBER<Record>& member : Record::Members()) {
            switch (member.type) {
            case RecordMemberType::Date:
                onDate(record.*member.pDate);
                break;
            case RecordMemberType::Long:
            case RecordMemberType::Bool:
                onNumber(record.*member.pLong);
                break;
            case RecordMemberType::Text:
                onText(record.*member.pText);
                break;
            }
        }
    }

    static void Unpack(const std::byte* pBlock, Record& record)
    {
        const std::byte* p = PackedRecord::CBlockStore::Begin(pBlock);
        const std::byte* pEnd = PackedRecord::CBlockStore::End(pBlock);
        ForEachMember(
            record, [&](COleDateTime& date) { p = PackedRecord::ReadDate(p, pEnd, date); },
            [&](int& nValue) { p = PackedRecord::ReadNumber(p, pEnd, nValue); },
            [&](QString& str) { p = PackedRecord::ReadText(p, pEnd, str); });
        // The map wrote every block itself: one that ends early is a fault of this code.
        Q_ASSERT(p == pEnd);
    }

    // Live updates that add rows and drop the oldest would otherwise leave the store growing.
    void CompactIfWasteful()
    {
        if (!m_store.IsWasteful())
            return;
        PackedRecord::CBlockStore fresh;
        m_map.ForEachBlock([&](const std::byte*& pBlock) {
            pBlock =
                fresh.Add({PackedRecord::CBlockStore::Begin(pBlock), PackedRecord::CBlockStore::End(pBlock)});
        });
        m_store = std::move(fresh);
    }

    void Forget(DWORD dwKey)
    {
        if (m_foundKey == dwKey)
            m_foundKey.reset();
    }

    PackedRecord::CKeyIndex m_map;
    PackedRecord::CBlockStore m_store;
    // The record that Find unpacked last, and its key while it still is that key's record. The
    // record stays when the key goes, so that the next unpacking reuses its texts' buffers.
    mutable Record m_found;
    mutable std::optional<DWORD> m_foundKey;
};
