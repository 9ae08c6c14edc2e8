/*
 * Tests the loading of this computer's event logs into the primary data source's Windows table,
 * and the result text for a load. The fixture writes three records into two local logs through
 * CEventLog, then each test calls LoadEventLog or ListLogs on a CLocalEventLogLoad. Rows and Count
 * read back TAB_WINDOWS_001 to check what was written. The captured log is checked for the "Local
 * event log" messages that report a failure.
 */
#include "console/eventlogs/LocalEventLogLoad.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString APPLICATION = QStringLiteral("Application");
const QString SYSTEM = QStringLiteral("System");

// This computer's logs "Application" (two records, the second with 10,000 data bytes) and "System"
// (one record), loaded into the test's data source as Primary.
class CLocalEventLogLoadTest : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        // When the base setup skips the data source or fails fatally, there is no usable database,
        // so creating tables and appending records would only add unrelated failures.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The registry singleton is opened on the product key under "Volatile" before any load
        // runs.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        LogTables::Create(Db());
        // The primary DSN is pointed at this test's data source so that LoadEventLog writes where
        // Rows and Count read; the unreachable-primary test overrides it.
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        AddComputerWithLogs(Hosts::LocalComputerName(), {APPLICATION, SYSTEM});
        Append(APPLICATION, 1000, {});
        Append(APPLICATION, 1001, QByteArray(10000, '\xAB'));
        Append(SYSTEM, 2000, {});
        // The log is cleared after setup so that the checks for "Local event log" messages only
        // see what the load under test reported.
        m_log.Clear();
    }

    // Adds one warning record from source Disk, with two insertion strings and a fixed time, to
    // the named local log. ASSERT_* here only leaves this helper, so a failure still lets SetUp go
    // on.
    static void Append(const QString& strLog, DWORD nEventId, const QByteArray& data)
    {
        CEventLog log;
        ASSERT_EQ(log.Open({}, strLog), ERROR_SUCCESS);
        EventLogRecord record;
        record.tTimeGenerated = 1700000000;
        record.nEventId = nEventId;
        record.nEventType = EVENTLOG_WARNING_TYPE;
        record.strSource = "Disk";
        // A computer name other than the local one tells FLD_MACHINE_NAME, taken from the record,
        // apart from the received and host columns, which are the local computer.
        record.strComputer = "ELSEWHERE";
        record.astrStrings = {"first", "second"};
        record.data = data;
        ASSERT_EQ(log.Report(record), ERROR_SUCCESS);
    }

    struct ROW
    {
        int nKey;
        int nFlags;
        int nRecord;
        int nEventId;
        int nDataLength;
    };
    // One ROW per table row in key order; LENGTH(FLD_DATA) is the length of the stored data text,
    // not of the raw bytes.
    QList<ROW> Rows()
    {
        QList<ROW> rows;
        for (const QList<int>& row : LogTables::Numbers(
                 Db(),
                 "SELECT FLD_PRIME_KEY, FLD_FLAGS, FLD_RECORD_NUMBER, FLD_EVENT_ID, LENGTH(FLD_DATA) "
                 "FROM TAB_WINDOWS_001 ORDER BY FLD_PRIME_KEY",
                 5))
            rows.append({row[0], row[1], row[2], row[3], row[4]});
        return rows;
    }
    int Count(const QString& strWhere)
    {
        // QList::value returns a default 0 when the query yields no row, so a missing result reads
        // as a count of 0.
        return LogTables::Numbers(Db(), "SELECT COUNT(*) FROM TAB_WINDOWS_001 WHERE " + strWhere, 1)
            .value(0)
            .value(0);
    }

    const CLocaleScope m_locale{QStringLiteral("en_US")};
    CCapturedLog m_log;
    CLocalEventLogLoad m_load;
};

} // namespace

// Rate is records divided by elapsed seconds, rounded to one decimal place: 12,345 records in
// 2,500 ms gives 4,938.0, and 7 in 3,000 ms gives 2.3. An elapsed time of 0 ms is computed as 1
// ms, so 3 records give 3,000.0, the same as for 1 ms.
TEST(CLocalEventLogLoadResult, CountsAndRatesAreGroupedAndAShortLoadCountsAsOneMillisecond)
{
    struct Case
    {
        DWORD nRecords;
        std::uint64_t nElapsedMs;
        const char* pText;
    };
    const Case CASES[] = {
        {12345, 2500, "Loaded 12,345 records (4,938.0 records per second)"},
        {3, 1, "Loaded 3 records (3,000.0 records per second)"},
        {3, 0, "Loaded 3 records (3,000.0 records per second)"},
        {3, 2, "Loaded 3 records (1,500.0 records per second)"},
        {0, 40, "Loaded 0 records (0.0 records per second)"},
        {7, 3000, "Loaded 7 records (2.3 records per second)"},
    };
    // en_US gives a comma as the group separator and a point as the decimal separator in the
    // expected texts.
    const CLocaleScope locale(QStringLiteral("en_US"));
    for (const Case& c : CASES)
        EXPECT_EQ(CLocalEventLogLoad::ResultText(c.nRecords, c.nElapsedMs), QString::fromUtf8(c.pText));
}

TEST_P(CLocalEventLogLoadTest, ARecordBecomesAWindowsRowLoadedLocallyWithItsDataCapped)
{
    // LoadEventLog returns the number of records it loaded: two for Application.
    EXPECT_EQ(m_load.LoadEventLog(APPLICATION, nullptr), 2u);

    const QString strHere = Hosts::LocalComputerName();
    const QList<ROW> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].nFlags, 1);
    EXPECT_EQ(rows[0].nRecord, 1);
    EXPECT_EQ(rows[1].nEventId, 1001);
    EXPECT_EQ(
        Count(QStringLiteral("FLD_RECEIVED_NAME = '%1' AND FLD_RECEIVED_ADDRESS = '%1' AND "
                             "FLD_HOST_COMPUTER_NAME = '%1' AND FLD_HOST_DESCRIPTION = 'Loaded locally' AND "
                             "FLD_MACHINE_NAME = 'ELSEWHERE' AND FLD_LOGFILE = 'Application'")
                  .arg(strHere)),
        2);
    // The first record was written with no data, so its data column is empty.
    EXPECT_EQ(rows[0].nDataLength, 0);
    // The first 8,192 of 10,000 bytes, two digits each.
    EXPECT_EQ(rows[1].nDataLength, 16384);
    // No summary rows.
    EXPECT_EQ(LogTables::Numbers(Db(), "SELECT COUNT(*) FROM TAB_ALL_999", 1).value(0).value(0), 0);
    // A successful load writes no "Local event log" message.
    EXPECT_TRUE(m_log.Texts().filter("Local event log").isEmpty()) << m_log.Texts().join('\n').toStdString();
}

TEST_P(CLocalEventLogLoadTest, LoadingTwiceAddsEveryRecordAgainUnderNewKeys)
{
    // Nothing is skipped as already loaded: the second call adds the one System record again.
    EXPECT_EQ(m_load.LoadEventLog(SYSTEM, nullptr), 1u);
    EXPECT_EQ(m_load.LoadEventLog(SYSTEM, nullptr), 1u);

    const QList<ROW> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].nKey, 1);
    EXPECT_EQ(rows[1].nKey, 2);
    // The rows differ only by key, since both hold the same record of the log.
    EXPECT_EQ(rows[0].nRecord, rows[1].nRecord);
}

TEST_P(CLocalEventLogLoadTest, ALogThatCannotBeOpenedIsListedWithNoRecordsAndNamedInTheLog)
{
    // The log's key is there, its store is no store.
    ASSERT_EQ(EventLogs::CreateLog(Hosts::LocalComputerName(), "Broken"), ERROR_SUCCESS);
    QString strFolder;
    ASSERT_EQ(Hosts::ComputerFolder(Hosts::LocalComputerName(), strFolder, true), ERROR_SUCCESS);
    QDir().mkpath(strFolder + "/eventlog");
    // 4,096 bytes of 'x' make a file that cannot be opened as a log store.
    QFile store(strFolder + "/eventlog/BROKEN.evtdb");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(QByteArray(4096, 'x'));
    store.close();

    // All three logs are listed. The one that cannot be opened is listed with a record count of 0
    // rather than being left out.
    const std::vector<LOCAL_EVENT_LOG> logs = CLocalEventLogLoad::ListLogs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].strName, APPLICATION);
    EXPECT_EQ(logs[0].nRecords, 2u);
    EXPECT_EQ(logs[2].strName, "Broken");
    EXPECT_EQ(logs[2].nRecords, 0u);

    // A log that cannot be opened loads nothing and is reported by exactly one message.
    EXPECT_EQ(m_load.LoadEventLog("Broken", nullptr), 0u);
    const QStringList astrErrors = m_log.Texts().filter("Local event log Broken cannot be opened - ");
    EXPECT_EQ(astrErrors.size(), 1) << m_log.Texts().join('\n').toStdString();
}

TEST_P(CLocalEventLogLoadTest, AnUnreachablePrimaryLoadsNothingAndSaysWhy)
{
    const QString strUnreachable = TestDataSources::AddUnreachable();
    CDatabaseSettings::Get()->SetPrimaryDsn(strUnreachable);

    EXPECT_EQ(m_load.LoadEventLog(SYSTEM, nullptr), 0u);

    // The message names the log and the DSN that could not be written.
    EXPECT_TRUE(m_log.Texts().contains(
        "Local event log System cannot be loaded - the records cannot be added to " + strUnreachable))
        << m_log.Texts().join('\n').toStdString();
}

TARVEX_INSTANTIATE_ODBC_TEST(CLocalEventLogLoadTest);
