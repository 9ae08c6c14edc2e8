#include "alarmsvc/AlarmQueue.h"

#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"

#include "alarmsvc/GlobalLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

namespace {

class AlarmQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                        QString::fromUtf16(ALARMS_VOLATILE_KEY));
        m_wake.Create();
    }
    DWORD Counter(const char16_t* pszName)
    {
        return m_registry.GetVolatileDWORD(QString::fromUtf16(pszName), 99);
    }

    CRegistry& m_registry = *CRegistry::GetInstance();
    CWin32Event m_wake;
};

// A record as the queue keeps it: each line ended by a NUL. Queued as it is, it holds just what
// RecordBytes says of it here.
QString Record(const QStringList& astrLines)
{
    QString strText;
    for (const QString& strLine : astrLines)
        strText += strLine + QChar(u'\0');
    return strText;
}

} // namespace

TEST_F(AlarmQueueTest, RecordsAreTheLinesUpToTheEmptyOneAndNeverBeyondTheText)
{
    CAlarmQueue queue(m_wake);
    const QString strText = QStringLiteral("CLASS=1") + QChar(0) + QStringLiteral("FROM=x") + QChar(0) +
                            QChar(0) + QStringLiteral("End Of Record");
    EXPECT_EQ(queue.QueueMessage(strText), CAlarmQueue::Result::Queued);
    EXPECT_EQ(m_wake.Wait(0), DWORD{WAIT_OBJECT_0}) << "queueing wakes the worker";
    // A text that ends in the middle of a line without its terminator.
    EXPECT_EQ(queue.QueueMessage(QStringLiteral("CLASS=2") + QChar(0) + QStringLiteral("FRO")),
              CAlarmQueue::Result::Queued);
    // A short record in a long frame keeps no more than its own text.
    EXPECT_EQ(queue.QueueMessage(Record({"CLASS=3", ""}) + QString(100000, u'x')),
              CAlarmQueue::Result::Queued);
    const std::vector<QString> records = queue.TakeAll();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(CAlarmQueue::Lines(records[0]), (QStringList{"CLASS=1", "FROM=x"}));
    EXPECT_EQ(CAlarmQueue::Lines(records[1]), (QStringList{"CLASS=2", "FRO"}));
    EXPECT_EQ(records[2], QStringLiteral("CLASS=3") + QChar(0));
    EXPECT_LT(CAlarmQueue::RecordBytes(records[2]), 200);
    EXPECT_TRUE(queue.TakeAll().empty());

    // The lines kept are those the text holds as a list of strings.
    using namespace std::string_view_literals;
    for (const std::u16string_view text :
         {u""sv, u"\0\0CLASS=1"sv, u"\0CLASS=1\0\0x"sv, u"a\0\0b"sv, u"a\0b\0"sv, u"a\0b"sv,
          // Lines that begin with what a decoder takes for a byte-order mark; the second one,
          // byte-swapped, would read "CLASS=1".
          u"\uFEFF#\0\uFFFE\u4300\u4C00\u4100\u5300\u5300\u3D00\u3100\0\0"sv}) {
        CStringArrayEx astrExpected;
        astrExpected.SetMultiSz(0, text);
        EXPECT_EQ(CAlarmQueue::Lines(QStringView(text).first(CAlarmQueue::RecordLength(text))), astrExpected)
            << text.size();
    }
}

TEST_F(AlarmQueueTest, EachTakeLeavesTheCountersAsWritesPerRecordWouldHave)
{
    CAlarmQueue queue(m_wake);
    // The peak of an earlier run stays until a longer queue passes it.
    m_registry.SetVolatileDWORD(QString::fromUtf16(CAlarmQueue::QUEUE_SIZE_MAX_VALUE), 4, TRUE);
    const DWORD UNSET = 99;
    // Records queued before each take, and the counters after it: the length at the last record
    // queued and the largest length yet. A take of nothing writes nothing.
    struct
    {
        int nQueued;
        DWORD nSize;
        DWORD nMax;
    } const takes[] = {{3, 3, 4}, {1, 1, 4}, {6, 6, 6}, {0, 6, 6}, {2, 2, 6}};
    for (size_t i = 0; i < std::size(takes); ++i) {
        for (int n = 0; n < takes[i].nQueued; ++n)
            ASSERT_EQ(queue.QueueMessage(Record({"CLASS=0"})), CAlarmQueue::Result::Queued);
        if (i == 0) {
            // Queueing, the links' part, writes nothing.
            EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_VALUE), UNSET);
            EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_MAX_VALUE), 4u);
        }
        EXPECT_EQ(queue.TakeAll().size(), static_cast<size_t>(takes[i].nQueued)) << "take " << i;
        EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_VALUE), takes[i].nSize) << "take " << i;
        EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_MAX_VALUE), takes[i].nMax) << "take " << i;
    }
}

TEST_F(AlarmQueueTest, AFullQueueRefusesAfterWaitingAndTakesAgainOnceEmptied)
{
    const QString RECORD = Record({"CLASS=0"});
    const qsizetype nRecordBytes = CAlarmQueue::RecordBytes(RECORD);
    struct
    {
        ALARM_QUEUE_LIMITS limits;
        const char* pWhat;
    } const cases[] = {
        {{2, 1000000, 20}, "two records"},
        {{1000, 2 * nRecordBytes + 1, 20}, "two records' bytes"},
    };
    for (const auto& c : cases) {
        CAlarmQueue queue(m_wake, c.limits);
        EXPECT_EQ(queue.QueueMessage(RECORD), CAlarmQueue::Result::Queued) << c.pWhat;
        EXPECT_EQ(queue.QueueMessage(RECORD), CAlarmQueue::Result::Queued) << c.pWhat;
        EXPECT_EQ(queue.QueueMessage(RECORD), CAlarmQueue::Result::Full) << c.pWhat;
        EXPECT_EQ(queue.GetLength(), 2) << c.pWhat;
        queue.TakeAll();
        EXPECT_EQ(queue.QueueMessage(RECORD), CAlarmQueue::Result::Queued) << c.pWhat;
    }

    // Records taken by the worker hold their bytes until it gives them back, record by record.
    CAlarmQueue held(m_wake, {1000, 2 * nRecordBytes, 20});
    ASSERT_EQ(held.QueueMessage(RECORD), CAlarmQueue::Result::Queued);
    ASSERT_EQ(held.QueueMessage(RECORD), CAlarmQueue::Result::Queued);
    {
        CAlarmQueue::CReservation taken;
        EXPECT_EQ(held.TakeAll(&taken).size(), 2u);
        EXPECT_EQ(held.QueueMessage(RECORD), CAlarmQueue::Result::Full) << "both are being analysed";
        taken.GiveBack(nRecordBytes);
        EXPECT_EQ(held.QueueMessage(RECORD), CAlarmQueue::Result::Queued) << "one analysed";
        EXPECT_EQ(held.QueueMessage(RECORD), CAlarmQueue::Result::Full);
    }
    EXPECT_EQ(held.QueueMessage(RECORD), CAlarmQueue::Result::Queued) << "the batch done";

    // A record waiting for room gets in when the worker takes the queue meanwhile.
    CAlarmQueue queue(m_wake, {1, 1000000, 60000});
    queue.QueueMessage(RECORD);
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue.TakeAll();
    });
    EXPECT_EQ(queue.QueueMessage(RECORD), CAlarmQueue::Result::Queued);
    worker.join();
    EXPECT_EQ(queue.GetLength(), 1);

    // A closed queue takes nothing, and a record waiting for room learns it at once.
    CAlarmQueue full(m_wake, {1, 1000000, 60000});
    full.QueueMessage(RECORD);
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        full.Close();
    });
    EXPECT_EQ(full.QueueMessage(RECORD), CAlarmQueue::Result::Closed);
    closer.join();
}

TEST_F(AlarmQueueTest, RoomThatFreesGoesToTheLinkThatWaitsBeforeAnyLinkThatAsksLater)
{
    // Room for two records, both with the worker: a console's record waits for room.
    const QString RECORD = Record({"CLASS=0"});
    const qsizetype nRecordBytes = CAlarmQueue::RecordBytes(RECORD);
    CAlarmQueue queue(m_wake, {1000, 2 * nRecordBytes, 60000});
    ASSERT_EQ(queue.QueueMessage(RECORD), CAlarmQueue::Result::Queued);
    ASSERT_EQ(queue.QueueMessage(RECORD), CAlarmQueue::Result::Queued);
    CAlarmQueue::CReservation taken;
    ASSERT_EQ(queue.TakeAll(&taken).size(), 2u);
    CAlarmQueue::Result waited = CAlarmQueue::Result::Full;
    std::thread console([&] { waited = queue.QueueMessage(RECORD); });
    ASSERT_TRUE(WaitFor([&] { return queue.GetWaiting() == 1; }));
    {
        // A busy link holds the queue as the worker gives a record's room back, and asks for room
        // the moment it is free, before the waiting link's thread can run: the room has gone to the
        // waiting record in the step that freed it.
        std::lock_guard lock(GetGlobalLocks().QueueLock());
        taken.GiveBack(nRecordBytes);
        EXPECT_EQ(queue.GetLength(), 1);
    }
    console.join();
    EXPECT_EQ(waited, CAlarmQueue::Result::Queued);
    EXPECT_EQ(queue.GetWaiting(), 0);
}

TEST_F(AlarmQueueTest, RoomThatFreesGoesToTheWaitingLinksOldestFirst)
{
    // Room for two records, both with the worker; four links wait for room, one after the other.
    constexpr int LINKS = 4;
    const auto record = [](int nLink) { return Record({"CLASS=0", Format("LINK=%d", nLink)}); };
    const qsizetype nRecordBytes = CAlarmQueue::RecordBytes(record(1));
    CAlarmQueue queue(m_wake, {1000, 2 * nRecordBytes, 60000});
    ASSERT_EQ(queue.QueueMessage(record(0)), CAlarmQueue::Result::Queued);
    ASSERT_EQ(queue.QueueMessage(record(0)), CAlarmQueue::Result::Queued);
    std::deque<CAlarmQueue::CReservation> held(1);
    ASSERT_EQ(queue.TakeAll(&held.back()).size(), 2u);
    std::vector<std::thread> links;
    for (int nLink = 1; nLink <= LINKS; ++nLink) {
        links.emplace_back([&queue, strRecord = record(nLink)] { queue.QueueMessage(strRecord); });
        ASSERT_TRUE(WaitFor([&] { return queue.GetWaiting() == nLink; }));
    }

    // The room of one record at a time: each goes to the link that has waited longest. The worker
    // takes each record queued and holds its bytes, so that nothing else frees meanwhile.
    for (int nLink = 1; nLink <= LINKS; ++nLink) {
        held.front().GiveBack(nRecordBytes);
        if (held.front().GetBytes() == 0)
            held.pop_front();
        held.emplace_back();
        const std::vector<QString> taken = queue.TakeAll(&held.back());
        ASSERT_EQ(taken.size(), 1u) << "room freed " << nLink;
        EXPECT_EQ(CAlarmQueue::Lines(taken[0]).value(1), Format("LINK=%d", nLink));
        EXPECT_EQ(queue.GetWaiting(), LINKS - nLink);
    }
    for (std::thread& link : links)
        link.join();
}

TEST_F(AlarmQueueTest, FramesBeingReadHoldTheirBytesAgainstTheBudgetUntilQueuedOrDropped)
{
    // 200 bytes of budget, hardly any wait.
    CAlarmQueue queue(m_wake, {1000, 200, 20});
    using Result = CAlarmQueue::Result;
    const QString RECORD = Record({"CLASS=0"});
    const qsizetype nRecordBytes = CAlarmQueue::RecordBytes(RECORD);
    ASSERT_LE(nRecordBytes, 120);
    CAlarmQueue::CReservation first, second, third;
    ASSERT_EQ(queue.Reserve(120, first), Result::Reserved);
    EXPECT_EQ(first.GetBytes(), 120);
    EXPECT_EQ(queue.Reserve(100, second), Result::Full) << "more than is left beside the first";
    EXPECT_EQ(second.GetBytes(), 0);
    ASSERT_EQ(queue.Reserve(80, third), Result::Reserved);
    EXPECT_EQ(queue.GetReservedBytes(), 200);
    EXPECT_EQ(queue.QueueMessage(RECORD), Result::Full) << "a record without a frame finds no room either";

    // A frame's record takes the place of its reservation.
    EXPECT_EQ(queue.QueueMessage(RECORD, std::move(first)), Result::Queued);
    EXPECT_EQ(queue.GetReservedBytes(), 80);
    // A frame dropped without a record gives its bytes back.
    third = CAlarmQueue::CReservation();
    EXPECT_EQ(queue.GetReservedBytes(), 0);
    EXPECT_EQ(queue.Reserve(200 - nRecordBytes + 1, second), Result::Full) << "beside the queued record";
    ASSERT_EQ(queue.Reserve(200 - nRecordBytes, second), Result::Reserved);
    // A record that is not queued gives its frame's bytes back all the same.
    EXPECT_EQ(queue.QueueMessage(Record({QString(150, u'x')}), std::move(second)), Result::Full);
    EXPECT_EQ(queue.GetReservedBytes(), 0);
    EXPECT_EQ(queue.TakeAll().size(), 1u);
    EXPECT_EQ(queue.TakeFreedBytes(), 120 + 80 + (200 - nRecordBytes) + nRecordBytes)
        << "every frame and the record taken";
    EXPECT_EQ(queue.TakeFreedBytes(), 0);

    // With nothing queued or held, a frame larger than the whole budget is read: its length has a
    // limit of its own.
    ASSERT_EQ(queue.Reserve(500, first), Result::Reserved);
    EXPECT_EQ(queue.Reserve(1, second), Result::Full);
    first = CAlarmQueue::CReservation();

    // A frame waiting for room gets it when another is given back, and learns at once that the
    // queue has closed.
    CAlarmQueue patient(m_wake, {1000, 100, 60000});
    ASSERT_EQ(patient.Reserve(80, first), Result::Reserved);
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first = CAlarmQueue::CReservation();
    });
    EXPECT_EQ(patient.Reserve(80, second), Result::Reserved);
    reader.join();
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        patient.Close();
    });
    EXPECT_EQ(patient.Reserve(80, third), Result::Closed);
    closer.join();
    EXPECT_EQ(third.GetBytes(), 0);
}

TEST_F(AlarmQueueTest, BeyondTheFirstPieceOfEachFrameAPeerHoldsAtMostItsShare)
{
    // 1,000 bytes of budget; beyond the first piece of each frame, 300 for the frames of one peer.
    CAlarmQueue queue(m_wake, {1000, 1000, 20, 300});
    using Result = CAlarmQueue::Result;
    const std::uint32_t PEER = 1, OTHER = 2;
    CAlarmQueue::CReservation a, b, c;
    ASSERT_EQ(queue.Reserve(100, a, PEER), Result::Reserved);
    ASSERT_EQ(queue.Reserve(100, b, PEER), Result::Reserved);
    // One frame of a peer grows beyond the share: its length has a limit of its own.
    ASSERT_EQ(queue.Grow(a, 400), Result::Reserved);
    EXPECT_EQ(a.GetBytes(), 500);
    EXPECT_EQ(queue.Grow(b, 50), Result::Full) << "the peer's share is taken";
    EXPECT_EQ(b.GetBytes(), 100) << "what it held stays";
    // Another peer's frames are read beside them, within the budget.
    ASSERT_EQ(queue.Reserve(100, c, OTHER), Result::Reserved);
    ASSERT_EQ(queue.Grow(c, 250), Result::Reserved);
    EXPECT_EQ(queue.Grow(c, 100), Result::Full) << "beyond the budget";
    EXPECT_EQ(queue.GetReservedBytes(), 950);

    // A frame dropped, or queued as a record, gives its share back.
    a = CAlarmQueue::CReservation();
    ASSERT_EQ(queue.Grow(b, 250), Result::Reserved);
    EXPECT_EQ(queue.QueueMessage(Record({"CLASS=0"}), std::move(b)), Result::Queued);
    ASSERT_EQ(queue.Reserve(100, a, PEER), Result::Reserved);
    EXPECT_EQ(queue.Grow(a, 300), Result::Reserved);
}
