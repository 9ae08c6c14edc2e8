#include "console/records/PackedRecordMap.h"

#include "platform/locale/Latin1Text.h"

#include <QLatin1StringView>
#include <QStringView>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace PackedRecord {

namespace {

// Seven bits a byte, the lowest first; the high bit says that more bytes follow.
constexpr size_t MAX_VARINT_BYTES = 10;

std::byte* WriteVarint(std::byte* p, quint64 nValue)
{
    while (nValue >= 0x80) {
        *p++ = std::byte((nValue & 0x7F) | 0x80);
        nValue >>= 7;
    }
    *p++ = std::byte(nValue);
    return p;
}

const std::byte* ReadVarint(const std::byte* p, const std::byte* pEnd, quint64& nValue)
{
    nValue = 0;
    for (int nShift = 0; p && p < pEnd && nShift < 64; nShift += 7) {
        const auto nByte = quint64(*p++);
        nValue |= (nByte & 0x7F) << nShift;
        if (!(nByte & 0x80))
            return p;
    }
    return nullptr;
}

// A text's header: 0 for a null text, else 1 + (length * 2 + 1 when the text is kept as UTF-16).
constexpr quint64 NULL_TEXT = 0;

} // namespace

std::byte* WriteNumber(std::byte* p, int nValue)
{
    // Zigzag, so that small negative numbers take as few bytes as small positive ones.
    const auto nBits = quint32(nValue);
    return WriteVarint(p, (nBits << 1) ^ quint32(-(nBits >> 31)));
}

const std::byte* ReadNumber(const std::byte* p, const std::byte* pEnd, int& nValue)
{
    quint64 nZigzag = 0;
    p = ReadVarint(p, pEnd, nZigzag);
    const auto nBits = quint32(nZigzag);
    nValue = int((nBits >> 1) ^ quint32(-(nBits & 1)));
    return p;
}

std::byte* WriteDate(std::byte* p, const COleDateTime& date)
{
    *p++ = std::byte(qint8(date.m_status));
    std::memcpy(p, &date.m_dt, sizeof(date.m_dt));
    return p + sizeof(date.m_dt);
}

const std::byte* ReadDate(const std::byte* p, const std::byte* pEnd, COleDateTime& date)
{
    if (!p || pEnd - p < qsizetype(1 + sizeof(date.m_dt)))
        return nullptr;
    date.m_status = COleDateTime::DateTimeStatus(qint8(*p++));
    std::memcpy(&date.m_dt, p, sizeof(date.m_dt));
    return p + sizeof(date.m_dt);
}

size_t MaxTextBytes(const QString& str)
{
    return MAX_VARINT_BYTES + size_t(str.size()) * 2;
}

std::byte* WriteText(std::byte* p, const QString& str)
{
    if (str.isNull())
        return WriteVarint(p, NULL_TEXT);
    const auto nLength = size_t(str.size());
    const char16_t* pIn = reinterpret_cast<const char16_t*>(str.constData());
    // Most texts fit Latin-1: they are narrowed while they are checked, and written again as
    // UTF-16 when some character did not fit.
    std::byte* const pHeader = p;
    p = WriteVarint(p, 1 + quint64(nLength) * 2);
    if (Latin1Text::Narrow(pIn, qsizetype(nLength), reinterpret_cast<char*>(p)))
        return p + nLength;
    p = WriteVarint(pHeader, 1 + quint64(nLength) * 2 + 1);
    std::memcpy(p, pIn, nLength * 2);
    return p + nLength * 2;
}

const std::byte* ReadText(const std::byte* p, const std::byte* pEnd, QString& str)
{
    quint64 nHeader = 0;
    p = ReadVarint(p, pEnd, nHeader);
    if (!p)
        return nullptr;
    if (nHeader == NULL_TEXT) {
        str = QString();
        return p;
    }
    const quint64 nLength = (nHeader - 1) / 2;
    const bool bWide = (nHeader - 1) % 2 != 0;
    const quint64 nBytes = bWide ? nLength * 2 : nLength;
    if (quint64(pEnd - p) < nBytes)
        return nullptr;
    // In the text's own buffer when nothing else shares it and it has room.
    if (!bWide) {
        str = QLatin1StringView(reinterpret_cast<const char*>(p), qsizetype(nLength));
    } else {
        if (str.isDetached())
            str.resize(qsizetype(nLength));
        else
            str = QString(qsizetype(nLength), Qt::Uninitialized);
        std::memcpy(str.data(), p, nBytes);
    }
    return p + nBytes;
}

namespace {

// A chunk holds many records; a record larger than that gets a chunk of its own size.
constexpr size_t CHUNK_BYTES = 256 * 1024;
// A store is compacted only when what it has given back is worth the copy.
constexpr size_t COMPACT_MIN_BYTES = 1024 * 1024;

} // namespace

std::byte* CBlockStore::Reserve(size_t nMaxBytes)
{
    const size_t nBlock = sizeof(quint32) + nMaxBytes;
    if (m_chunks.empty() || m_nChunkSize - m_nChunkUsed < nBlock) {
        m_nChunkSize = std::max(CHUNK_BYTES, nBlock);
        m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(m_nChunkSize));
        m_nChunkUsed = 0;
    }
    return m_chunks.back().get() + m_nChunkUsed + sizeof(quint32);
}

const std::byte* CBlockStore::Commit(size_t nBytes)
{
    std::byte* pBlock = m_chunks.back().get() + m_nChunkUsed;
    const auto nSize = quint32(nBytes);
    std::memcpy(pBlock, &nSize, sizeof(nSize));
    const size_t nBlock = sizeof(nSize) + nBytes;
    m_nChunkUsed += nBlock;
    m_nHeld += nBlock;
    return pBlock;
}

const std::byte* CBlockStore::Add(std::span<const std::byte> bytes)
{
    std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
    return Commit(bytes.size());
}

const std::byte* CBlockStore::End(const std::byte* pBlock)
{
    quint32 nSize = 0;
    std::memcpy(&nSize, pBlock, sizeof(nSize));
    return Begin(pBlock) + nSize;
}

void CBlockStore::Release(const std::byte* pBlock)
{
    m_nReleased += size_t(End(pBlock) - pBlock);
}

bool CBlockStore::IsWasteful() const
{
    return m_nReleased >= COMPACT_MIN_BYTES && m_nReleased * 2 > m_nHeld;
}

void CBlockStore::Clear()
{
    m_chunks.clear();
    m_nChunkUsed = m_nChunkSize = m_nHeld = m_nReleased = 0;
}

// ---- CKeyIndex ------------------------------------------------------------------------------------

namespace {

// Keys in a run share a home run of slots; the smallest table is two runs.
constexpr int RUN_BITS = 6;
constexpr int MIN_BITS = RUN_BITS + 1;
// The table grows before it is three quarters full: linear probing slows down beyond that.
constexpr size_t MAX_LOAD_NUMERATOR = 3;
constexpr size_t MAX_LOAD_DENOMINATOR = 4;

int BitsFor(size_t nKeys)
{
    int nBits = MIN_BITS;
    while ((size_t(1) << nBits) * MAX_LOAD_NUMERATOR < (nKeys + 1) * MAX_LOAD_DENOMINATOR)
        ++nBits;
    return nBits;
}

} // namespace

size_t CKeyIndex::Home(DWORD dwKey) const
{
    const quint32 nRun = quint32(dwKey) >> RUN_BITS;
    const size_t nRunSlot = size_t(quint32(nRun * 2654435769u) >> (32 - (m_nBits - RUN_BITS)));
    return ((nRunSlot << RUN_BITS) | (dwKey & ((1u << RUN_BITS) - 1))) & m_nMask;
}

size_t CKeyIndex::Probe(DWORD dwKey) const
{
    size_t i = Home(dwKey);
    while (m_aSlots[i].pBlock && m_aSlots[i].dwKey != dwKey)
        i = (i + 1) & m_nMask;
    return i;
}

void CKeyIndex::reserve(qsizetype nKeys)
{
    const int nBits = BitsFor(size_t(std::max<qsizetype>(nKeys, 0)));
    if (nBits > m_nBits)
        Rehash(nBits);
}

void CKeyIndex::Rehash(int nBits)
{
    std::vector<KEY_SLOT> aOld(size_t(1) << nBits);
    aOld.swap(m_aSlots);
    m_nBits = nBits;
    m_nMask = m_aSlots.size() - 1;
    for (const KEY_SLOT& slot : aOld) {
        if (!slot.pBlock)
            continue;
        // The old table held each key once: the probe ends at a free slot.
        m_aSlots[Probe(slot.dwKey)] = slot;
    }
}

const std::byte* CKeyIndex::Find(DWORD dwKey) const
{
    if (m_nKeys == 0)
        return nullptr;
    return m_aSlots[Probe(dwKey)].pBlock;
}

const std::byte*& CKeyIndex::FindOrInsert(DWORD dwKey)
{
    if ((m_nKeys + 1) * MAX_LOAD_DENOMINATOR > m_aSlots.size() * MAX_LOAD_NUMERATOR)
        Rehash(std::max(m_nBits + 1, MIN_BITS));
    KEY_SLOT& slot = m_aSlots[Probe(dwKey)];
    if (!slot.pBlock) {
        slot.dwKey = dwKey;
        ++m_nKeys;
    }
    return slot.pBlock;
}

const std::byte* CKeyIndex::Remove(DWORD dwKey)
{
    if (m_nKeys == 0)
        return nullptr;
    size_t i = Probe(dwKey);
    const std::byte* pBlock = m_aSlots[i].pBlock;
    if (!pBlock)
        return nullptr;
    --m_nKeys;
    // The keys behind the gap that probed past it move into it, so that every key stays
    // reachable from its home without a marker for removed keys.
    for (size_t j = (i + 1) & m_nMask; m_aSlots[j].pBlock; j = (j + 1) & m_nMask) {
        const size_t nHome = Home(m_aSlots[j].dwKey);
        // Whether the home of the key at j lies cyclically in (i, j]: then it stays.
        const bool bStays = i <= j ? (i < nHome && nHome <= j) : (i < nHome || nHome <= j);
        if (!bStays) {
            m_aSlots[i] = m_aSlots[j];
            i = j;
        }
    }
    m_aSlots[i] = KEY_SLOT();
    return pBlock;
}

void CKeyIndex::clear()
{
    std::fill(m_aSlots.begin(), m_aSlots.end(), KEY_SLOT());
    m_nKeys = 0;
}

QList<DWORD> CKeyIndex::keys() const
{
    QList<DWORD> anKeys;
    anKeys.reserve(qsizetype(m_nKeys));
    for (const KEY_SLOT& slot : m_aSlots) {
        if (slot.pBlock)
            anKeys.append(slot.dwKey);
    }
    return anKeys;
}

} // namespace PackedRecord
