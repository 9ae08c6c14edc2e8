#include "console/records/PackedRecordMap.h"

#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

const QString LONG_LATIN1 = QString(300, QChar(0xE9));
const QString LONG_WIDE = QStringLiteral("Ereignis \u2603 ") + QString(200, QChar(0x4E2D));
// 63 characters: its length takes one byte as Latin-1 and two as UTF-16.
const QString WIDE_AT_LENGTH_STEP = QString(62, QLatin1Char('a')) + QChar(0x4E2D);

// Texts, numbers and date-times that the packed form must give back exactly, null and empty
// texts apart, numbers at both ends, and date-times of every status.
const QString TEXTS[] = {
    QString(),   QStringLiteral(""), QStringLiteral("host07"),       QStringLiteral("K\u00f6ln"),
    LONG_LATIN1, LONG_WIDE,          QStringLiteral("\U0001F600 x"), WIDE_AT_LENGTH_STEP};
const int NUMBERS[] = {0, 1, -1, 63, -64, 64, 127, 128, INT_MAX, INT_MIN, 1'000'000};
COleDateTime DateCase(int i)
{
    COleDateTime date(2026, 1, 2, 3, 4, 5 + i);
    if (i % 4 == 1)
        date.SetStatus(COleDateTime::invalid);
    else if (i % 4 == 2)
        date.SetStatus(COleDateTime::null);
    else if (i % 4 == 3)
        date.m_dt = -1.25;
    return date;
}

// Every member of the record set from the tables above, each member to another case.
template <typename Record> Record FilledRecord(int nShift)
{
    Record record;
    int i = nShift;
    for (const RECORD_MEMBER<Record>& member : Record::Members()) {
        switch (member.type) {
        case RecordMemberType::Date:
            record.*member.pDate = DateCase(i);
            break;
        case RecordMemberType::Long:
        case RecordMemberType::Bool:
            record.*member.pLong = NUMBERS[size_t(i) % std::size(NUMBERS)];
            break;
        case RecordMemberType::Text:
            record.*member.pText = TEXTS[size_t(i) % std::size(TEXTS)];
            break;
        }
        ++i;
    }
    return record;
}

template <typename Record> void ExpectSameMembers(const Record& actual, const Record& expected)
{
    int i = 0;
    for (const RECORD_MEMBER<Record>& member : Record::Members()) {
        SCOPED_TRACE(testing::Message() << "member " << i++);
        switch (member.type) {
        case RecordMemberType::Date:
            EXPECT_EQ((actual.*member.pDate).m_status, (expected.*member.pDate).m_status);
            EXPECT_EQ((actual.*member.pDate).m_dt, (expected.*member.pDate).m_dt);
            break;
        case RecordMemberType::Long:
        case RecordMemberType::Bool:
            EXPECT_EQ(actual.*member.pLong, expected.*member.pLong);
            break;
        case RecordMemberType::Text:
            EXPECT_EQ(actual.*member.pText, expected.*member.pText);
            EXPECT_EQ((actual.*member.pText).isNull(), (expected.*member.pText).isNull());
            break;
        }
    }
}

template <typename Record> class PackedRecordMapTest : public testing::Test
{
protected:
    CFakeClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30))};
};

using ReportRecords = testing::Types<CLogRecordWindows, CLogRecordSyslog, CLogRecordSNMP, CLogRecordOpenVMS,
                                     CLogRecordOther, CLogRecordALL>;
TYPED_TEST_SUITE(PackedRecordMapTest, ReportRecords);

} // namespace

// Each member comes back as it went in, whichever case falls on it.
TYPED_TEST(PackedRecordMapTest, EveryMemberComesBackAsItWasKept)
{
    CPackedRecordMap<TypeParam> map;
    const int nCases = int(std::size(TEXTS) * std::size(NUMBERS));
    for (int nShift = 0; nShift < nCases; ++nShift)
        map.insert(DWORD(nShift), FilledRecord<TypeParam>(nShift));
    ASSERT_EQ(map.size(), nCases);
    // Backwards, so that no unpacking follows the one before it.
    for (int nShift = nCases - 1; nShift >= 0; --nShift) {
        SCOPED_TRACE(testing::Message() << "shift " << nShift);
        const TypeParam* pRecord = map.Find(DWORD(nShift));
        ASSERT_NE(pRecord, nullptr);
        ExpectSameMembers(*pRecord, FilledRecord<TypeParam>(nShift));
    }
    // A new record, its texts null, and a cleared one, its texts empty.
    TypeParam cleared;
    cleared.Clear();
    map.insert(1, TypeParam());
    map.insert(2, cleared);
    ExpectSameMembers(map.value(1), TypeParam());
    ExpectSameMembers(map.value(2), cleared);
}

// What Find gave stays the record of its key as the map changes, and a text that a caller kept
// is not overwritten when the map unpacks the next record.
TYPED_TEST(PackedRecordMapTest, FoundRecordsFollowTheMapsChanges)
{
    CPackedRecordMap<TypeParam> map;
    map.insert(7, FilledRecord<TypeParam>(0));
    map.insert(8, FilledRecord<TypeParam>(3));
    const TypeParam kept = *map.Find(7);
    ExpectSameMembers(*map.Find(8), FilledRecord<TypeParam>(3));
    ExpectSameMembers(kept, FilledRecord<TypeParam>(0));

    // A key kept again holds the new record, also right after Find unpacked the old one.
    ASSERT_NE(map.Find(8), nullptr);
    map.insert(8, FilledRecord<TypeParam>(5));
    EXPECT_EQ(map.size(), 2);
    ExpectSameMembers(*map.Find(8), FilledRecord<TypeParam>(5));

    EXPECT_TRUE(map.remove(8));
    EXPECT_FALSE(map.remove(8));
    EXPECT_EQ(map.Find(8), nullptr);
    EXPECT_FALSE(map.contains(8));
    ExpectSameMembers(map.value(8), TypeParam());
    EXPECT_TRUE(map.contains(7));

    ASSERT_NE(map.Find(7), nullptr);
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    EXPECT_EQ(map.Find(7), nullptr);
}

// A block cut short, as only a fault could leave one, reads as no member rather than past its end.
TEST(PackedRecord, ShortBytesReadAsNoMember)
{
    std::vector<std::byte> bytes(PackedRecord::MaxTextBytes(LONG_WIDE) + PackedRecord::MAX_NUMBER_BYTES +
                                 PackedRecord::DATE_BYTES);
    std::byte* pWrite = PackedRecord::WriteText(bytes.data(), LONG_WIDE);
    pWrite = PackedRecord::WriteNumber(pWrite, INT_MIN);
    pWrite = PackedRecord::WriteDate(pWrite, DateCase(0));
    bytes.resize(size_t(pWrite - bytes.data()));
    QString str;
    int nValue = 0;
    COleDateTime date;
    const std::byte* pEnd = bytes.data() + bytes.size();
    const std::byte* p = PackedRecord::ReadText(bytes.data(), pEnd, str);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(str, LONG_WIDE);
    p = PackedRecord::ReadNumber(p, pEnd, nValue);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(nValue, INT_MIN);
    EXPECT_EQ(PackedRecord::ReadDate(p, pEnd, date), pEnd);

    EXPECT_EQ(PackedRecord::ReadText(bytes.data(), bytes.data() + 10, str), nullptr);
    EXPECT_EQ(PackedRecord::ReadDate(pEnd - 3, pEnd, date), nullptr);
    EXPECT_EQ(PackedRecord::ReadNumber(pEnd, pEnd, nValue), nullptr);
    EXPECT_EQ(PackedRecord::ReadNumber(nullptr, pEnd, nValue), nullptr);
}

// A map whose records mostly go, as a live window's oldest rows do, keeps the rest as they were.
TEST(PackedRecordMap, RecordsOutliveTheirNeighboursRemoval)
{
    CFakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    CPackedRecordMap<CLogRecordSyslog> map;
    const auto record = [](int i) {
        CLogRecordSyslog r;
        r.GetPrimeKey() = i;
        r.GetMessage() = QStringLiteral("message %1 ").arg(i) + LONG_LATIN1;
        return r;
    };
    constexpr int ROWS = 20000;
    for (int i = 0; i < ROWS; ++i)
        map.insert(DWORD(i), record(i));
    for (int i = 0; i < ROWS; ++i) {
        if (i % 8 != 0)
            EXPECT_TRUE(map.remove(DWORD(i)));
        else
            map.insert(DWORD(i), record(i + 1));
    }
    ASSERT_EQ(map.size(), ROWS / 8);
    for (int i = 0; i < ROWS; i += 8) {
        const CLogRecordSyslog* pRecord = map.Find(DWORD(i));
        ASSERT_NE(pRecord, nullptr) << i;
        ExpectSameMembers(*pRecord, record(i + 1));
    }
}

// The index by key against a plain map: keys in runs, in strides that share their low bits, at
// both ends of the range and at random, added, replaced, removed and looked up while the table
// grows, and emptied.
TEST(PackedRecordKeyIndex, AgreesWithAPlainMapForEveryPatternOfKeys)
{
    struct CASE
    {
        const char* pszName;
        std::function<DWORD(int)> key;
    };
    std::mt19937 random(7);
    const CASE CASES[] = {
        {"consecutive, falling", [](int i) { return DWORD(500000 - i); }},
        {"stride 64", [](int i) { return DWORD(i) * 64; }},
        {"stride 1024", [](int i) { return DWORD(i) * 1024; }},
        {"stride 2^20", [](int i) { return DWORD(i) << 20; }},
        {"from 2^31 up, and the last keys",
         [](int i) { return i % 2 ? 0x80000000u + DWORD(i) : 0xFFFFFFFFu - DWORD(i); }},
        {"random", [&](int) { return DWORD(random()); }},
    };
    // Distinct blocks stand for the records: the index keeps pointers and never reads them.
    std::vector<std::byte> aBlocks(4000);
    for (const CASE& c : CASES) {
        SCOPED_TRACE(c.pszName);
        PackedRecord::CKeyIndex index;
        std::unordered_map<DWORD, const std::byte*> expected;
        for (int i = 0; i < 3000; ++i) {
            const DWORD dwKey = c.key(i);
            const std::byte* pBlock = &aBlocks[size_t(i)];
            const std::byte*& pSlot = index.FindOrInsert(dwKey);
            ASSERT_EQ(pSlot, expected.contains(dwKey) ? expected[dwKey] : nullptr) << i;
            pSlot = pBlock;
            expected[dwKey] = pBlock;
            // Every third step takes out a key added before, every fifth one that was never there.
            if (i % 3 == 2) {
                const DWORD dwGone = c.key(i / 2);
                const auto it = expected.find(dwGone);
                EXPECT_EQ(index.Remove(dwGone), it == expected.end() ? nullptr : it->second) << i;
                if (it != expected.end())
                    expected.erase(it);
            }
            if (i % 5 == 4) {
                EXPECT_EQ(index.Remove(dwKey + 1),
                          expected.contains(dwKey + 1) ? expected[dwKey + 1] : nullptr);
                expected.erase(dwKey + 1);
            }
        }
        ASSERT_EQ(index.size(), qsizetype(expected.size()));
        for (const auto& [dwKey, pBlock] : expected)
            ASSERT_EQ(index.Find(dwKey), pBlock) << dwKey;
        for (int i = 0; i < 3000; ++i) {
            const DWORD dwKey = c.key(i) ^ 0x5A5A5A5Au;
            if (!expected.contains(dwKey))
                EXPECT_EQ(index.Find(dwKey), nullptr);
        }
        QList<DWORD> anKeys = index.keys();
        std::sort(anKeys.begin(), anKeys.end());
        std::vector<DWORD> anExpected;
        for (const auto& entry : expected)
            anExpected.push_back(entry.first);
        std::sort(anExpected.begin(), anExpected.end());
        EXPECT_EQ(std::vector<DWORD>(anKeys.begin(), anKeys.end()), anExpected);

        index.clear();
        EXPECT_EQ(index.size(), 0);
        EXPECT_EQ(index.Find(c.key(0)), nullptr);
    }
}
