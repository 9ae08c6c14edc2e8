#include "alarmsvc/AlarmQueue.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <thread>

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
    const std::vector<CStringArrayEx> records = queue.TakeAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (QStringList{"CLASS=1", "FROM=x"}));
    EXPECT_EQ(records[1], (QStringList{"CLASS=2", "FRO"}));
    EXPECT_TRUE(queue.TakeAll().empty());
}

TEST_F(AlarmQueueTest, TheCountersShowTheLengthAtTheLastRecordAndThePeak)
{
    CAlarmQueue queue(m_wake);
    for (int i = 0; i < 3; ++i)
        queue.QueueRecord(CStringArrayEx(QStringList{"CLASS=0"}));
    EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_VALUE), 3u);
    EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_MAX_VALUE), 3u);
    queue.TakeAll();
    // Taking the queue leaves the counter at the length of the last record queued.
    EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_VALUE), 3u);
    queue.QueueRecord(CStringArrayEx(QStringList{"CLASS=0"}));
    EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_VALUE), 1u);
    EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_MAX_VALUE), 3u);
}

TEST_F(AlarmQueueTest, AFullQueueRefusesAfterWaitingAndTakesAgainOnceEmptied)
{
    struct
    {
        ALARM_QUEUE_LIMITS limits;
        const char* pWhat;
    } const cases[] = {
        {{2, 1000000, 20}, "two records"},
        {{1000, 14, 20}, "fourteen characters"},
    };
    for (const auto& c : cases) {
        CAlarmQueue queue(m_wake, c.limits);
        EXPECT_EQ(queue.QueueRecord(CStringArrayEx(QStringList{"CLASS=0"})), CAlarmQueue::Result::Queued)
            << c.pWhat;
        EXPECT_EQ(queue.QueueRecord(CStringArrayEx(QStringList{"CLASS=1"})), CAlarmQueue::Result::Queued)
            << c.pWhat;
        EXPECT_EQ(queue.QueueRecord(CStringArrayEx(QStringList{"CLASS=2"})), CAlarmQueue::Result::Full)
            << c.pWhat;
        EXPECT_EQ(queue.GetLength(), 2) << c.pWhat;
        queue.TakeAll();
        EXPECT_EQ(queue.QueueRecord(CStringArrayEx(QStringList{"CLASS=2"})), CAlarmQueue::Result::Queued)
            << c.pWhat;
    }

    // A record waiting for room gets in when the worker takes the queue meanwhile.
    CAlarmQueue queue(m_wake, {1, 1000000, 60000});
    queue.QueueRecord(CStringArrayEx(QStringList{"CLASS=0"}));
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue.TakeAll();
    });
    EXPECT_EQ(queue.QueueRecord(CStringArrayEx(QStringList{"CLASS=1"})), CAlarmQueue::Result::Queued);
    worker.join();
    EXPECT_EQ(queue.GetLength(), 1);

    // A closed queue takes nothing, and a record waiting for room learns it at once.
    CAlarmQueue full(m_wake, {1, 1000000, 60000});
    full.QueueRecord(CStringArrayEx(QStringList{"CLASS=0"}));
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        full.Close();
    });
    EXPECT_EQ(full.QueueRecord(CStringArrayEx(QStringList{"CLASS=1"})), CAlarmQueue::Result::Closed);
    closer.join();
}
