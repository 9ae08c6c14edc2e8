/*
 * Tests CLogDatabase's record counts and its Windows record number lookup, run once per ODBC
 * backend by the instantiation at the end. Each test fills the fixture's log tables through Db()
 * and then drives a fresh CLogDatabase with the fixture's data source name. The checks cover
 * results, the error text and message log, and which data source the object holds afterwards. The
 * lookup tests also check the progress positions it sets.
 */
#include "console/database/LogDatabase.h"

#include "console/database/Progress.h"
#include "console/records/LogRecords.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Remembers every position it is set to.
class CRecordedProgress : public CProgress
{
public:
    void SetRange(int nLower, int nUpper) override
    {
        m_nLower = nLower;
        m_nUpper = nUpper;
    }
    void SetPos(int nPos) override
    {
        m_nPos = nPos;
        // Each position is kept so that a test can compare the whole sequence, not just the last
        // one.
        m_anPositions.push_back(nPos);
    }
    int GetPos() const override { return m_nPos; }

    int m_nLower = 0;
    // These defaults apply until SetRange is called.
    int m_nUpper = 1000;
    int m_nPos = 0;
    std::vector<int> m_anPositions;
};

} // namespace

class CLogDatabaseCountsTest : public CLogTablesFixture
{
protected:
    // Windows rows of one computer and log with the record numbers given, keys from nFirstKey on.
    void AddWindows(CDatabase& db, int nFirstKey, const QString& strComputer, const QString& strLogfile,
                    const std::vector<int>& anNumbers)
    {
        // The row count comes from the vector, so index i picks both the key and the record
        // number.
        LogRows::AddMany<CODBCOmbrixRecordWindows>(db, int(anNumbers.size()), [&](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = nFirstKey + i;
            rs.m_FLD_RECEIVED_NAME = strComputer;
            rs.m_FLD_LOGFILE = strLogfile;
            rs.m_FLD_RECORD_NUMBER = anNumbers[size_t(i)];
        });
    }

    // Rows with the keys 1 to n, every second one read.
    template <typename TRecordset> void AddKeys(int nRows)
    {
        LogRows::AddMany<TRecordset>(Db(), nRows, [](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = i + 1;
            // The keys 2, 4 and so on are read. Of n rows, n / 2 rounded down are read: 1 gives 0,
            // 4 gives 2, 6 gives 3.
            rs.m_FLD_READ = i % 2;
        });
    }

    CShortOpenSettings m_settings;
};

TEST_P(CLogDatabaseCountsTest, EveryKindCountsTheRowsItsFilterSelects)
{
    AddKeys<CODBCOmbrixRecordALL>(1);
    AddKeys<CODBCOmbrixRecordOpenVMS>(2);
    AddKeys<CODBCOmbrixRecordSNMP>(3);
    AddKeys<CODBCOmbrixRecordSyslog>(4);
    AddKeys<CODBCOmbrixRecordWindows>(5);
    AddKeys<CODBCOmbrixRecordOther>(6);

    CCapturedLog log;
    CLogDatabase db;
    // An empty filter counts every row of the kind's table.
    EXPECT_EQ(db.GetRecordCountALL(m_strDsn, {}), 1);
    // The connection is taken after the first count, so the later check can show that the other
    // kinds reuse it.
    const CDatabase* pConnection = db.GetDatabase();
    EXPECT_EQ(db.GetRecordCountOpenVMS(m_strDsn, {}), 2);
    EXPECT_EQ(db.GetRecordCountSNMP(m_strDsn, {}), 3);
    EXPECT_EQ(db.GetRecordCountSyslog(m_strDsn, {}), 4);
    EXPECT_EQ(db.GetRecordCountWindows(m_strDsn, {}), 5);
    EXPECT_EQ(db.GetRecordCountOther(m_strDsn, {}), 6);
    // One connection for all of them.
    EXPECT_EQ(db.GetDatabase(), pConnection);

    // The preset text shows that a successful Ex count clears the error.
    QString strError = "stale";
    EXPECT_EQ(db.GetRecordCountALLEx(m_strDsn, "FLD_READ = 1", strError), 0);
    EXPECT_EQ(strError, QString());
    EXPECT_EQ(db.GetRecordCountOpenVMSEx(m_strDsn, "FLD_READ = 1", strError), 1);
    EXPECT_EQ(db.GetRecordCountSNMPEx(m_strDsn, "FLD_READ = 1", strError), 1);
    EXPECT_EQ(db.GetRecordCountSyslogEx(m_strDsn, "FLD_READ = 1", strError), 2);
    // The Windows rows 1, 3 and 5 are unread, and the key condition drops 1, leaving 2.
    EXPECT_EQ(db.GetRecordCountWindowsEx(m_strDsn, "([FLD_READ] = 0) AND ([FLD_PRIME_KEY] > 1)", strError),
              2);
    EXPECT_EQ(db.GetRecordCountOtherEx(m_strDsn, "FLD_READ = 1", strError), 3);
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Texts().join('\n').toStdString();

    // A count on another data source in between switches the connection over and back.
    const QString strOther = TestDataSources::Add(Backend());
    CDatabase other;
    ASSERT_TRUE(other.OpenEx("DSN=" + strOther + ";", CDatabase::noOdbcDialog));
    LogTables::Create(other);
    // The other data source has fresh, empty tables, so its count is 0 and the object's data
    // source follows it.
    EXPECT_EQ(db.GetRecordCountWindows(strOther, {}), 0);
    EXPECT_EQ(db.GetDataSource(), strOther);
    EXPECT_EQ(db.GetRecordCountWindows(m_strDsn, {}), 5);
    EXPECT_EQ(db.GetDataSource(), m_strDsn);
}

TEST_P(CLogDatabaseCountsTest, AFailedCountIsZeroWithTheDriversText)
{
    CCapturedLog log;
    CLogDatabase db;
    QString strError;
    // The unknown column makes the count throw, which yields 0 and the driver's message.
    EXPECT_EQ(db.GetRecordCountSyslogEx(m_strDsn, "NO_SUCH_COLUMN = 1", strError), 0);
    EXPECT_FALSE(strError.isEmpty());
    const QStringList astrLog = db.GetMessageLog();
    ASSERT_EQ(astrLog.size(), 4) << astrLog.join('\n').toStdString();
    EXPECT_EQ(astrLog[0], "Error Exception getting record count");
    EXPECT_EQ(astrLog[1], "Error DSN ....: " + m_strDsn);
    EXPECT_EQ(astrLog[2], "Error Table ..: [TAB_SYSLOG_001]");
    EXPECT_EQ(astrLog[3], "Error Error ..: " + strError);
    // The form without an error string also gives 0 on failure.
    EXPECT_EQ(db.GetRecordCountSyslog(m_strDsn, "NO_SUCH_COLUMN = 1"), 0);
}

TEST_P(CLogDatabaseCountsTest, RecordNumbersOfOneComputerAndLogWithProgress)
{
    // 250 rows of a computer whose name holds an apostrophe, stored out of order.
    const QString strComputer = "O'Brien's PC";
    std::vector<int> anNumbers;
    for (int i = 0; i < 250; ++i)
        anNumbers.push_back(1000 + (i * 37) % 250);
    AddWindows(Db(), 1, strComputer, "System", anNumbers);
    // These rows of another log and another computer must not be found.
    AddWindows(Db(), 1001, strComputer, "Application", {5000, 5001});
    AddWindows(Db(), 2001, "OTHER", "System", {1100});

    CLogDatabase db;
    std::vector<DWORD> anFound;
    CRecordedProgress progress;
    progress.SetPos(40);
    // The progress starts at 40, and the list is cleared so only the lookup's own moves are kept.
    progress.m_anPositions.clear();
    ASSERT_TRUE(db.GetWindowsRecordNumbers(m_strDsn, strComputer, "System", 1000, anFound, &progress));
    ASSERT_EQ(anFound.size(), 250u);
    for (size_t i = 0; i < anFound.size(); ++i)
        EXPECT_EQ(anFound[i], 1000 + i);
    // Starting at 40, the position moves one per row found and is set every 100 rows and at the
    // end: 140, 240, then 40 + 250 = 290.
    EXPECT_EQ(progress.m_anPositions, (std::vector<int>{140, 240, 290}));

    // From a first number on; a log and a computer without rows give an empty list.
    ASSERT_TRUE(db.GetWindowsRecordNumbers(m_strDsn, strComputer, "System", 1247, anFound, nullptr));
    // The lookup reuses the same vector, which it refills rather than appends to.
    EXPECT_EQ(anFound, (std::vector<DWORD>{1247, 1248, 1249}));
    ASSERT_TRUE(db.GetWindowsRecordNumbers(m_strDsn, strComputer, "Security", 0, anFound, nullptr));
    EXPECT_TRUE(anFound.empty());
    // A name that would change the condition if it were part of the statement finds nothing.
    ASSERT_TRUE(db.GetWindowsRecordNumbers(m_strDsn, "x' OR '1'='1", "System", 0, anFound, nullptr));
    EXPECT_TRUE(anFound.empty());
    // None of these lookups logged an error.
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();

    // The counts take the same apostrophe in a quoted literal.
    EXPECT_EQ(db.GetRecordCountWindows(m_strDsn, "FLD_RECEIVED_NAME = 'O''Brien''s PC'"), 252);
}

TEST_P(CLogDatabaseCountsTest, RecordNumbersCompareUnsignedThoughTheColumnHoldsThemSigned)
{
    // Numbers of 2^31 and above are held as the negative values of their 32 bits.
    const std::vector<DWORD> anHeld = {5, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE};
    std::vector<int> anStored;
    for (const DWORD nNumber : anHeld)
        anStored.push_back(static_cast<int>(nNumber));
    AddWindows(Db(), 1, "PC", "System", anStored);

    struct Case
    {
        DWORD nFirst;
        std::vector<DWORD> anFound;
    };
    // Each case gives the first number and the expected result in unsigned order. For example, 6
    // skips 5, 0x80000001 skips 0x80000000, and 0xFFFFFFFF is above the largest held number,
    // 0xFFFFFFFE.
    const Case CASES[] = {
        {0, anHeld},
        {6, {0x7FFFFFFF, 0x80000000, 0xFFFFFFFE}},
        {0x7FFFFFFF, {0x7FFFFFFF, 0x80000000, 0xFFFFFFFE}},
        {0x80000000, {0x80000000, 0xFFFFFFFE}},
        {0x80000001, {0xFFFFFFFE}},
        {0xFFFFFFFF, {}},
    };
    CLogDatabase db;
    for (const Case& c : CASES) {
        std::vector<DWORD> anFound;
        ASSERT_TRUE(db.GetWindowsRecordNumbers(m_strDsn, "PC", "System", c.nFirst, anFound, nullptr));
        EXPECT_EQ(anFound, c.anFound) << c.nFirst;
    }
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();
}

TEST_P(CLogDatabaseCountsTest, ALookupOnAnotherDataSourceLeavesTheObjectsConnectionItsOwn)
{
    AddWindows(Db(), 1, "PC", "System", {1});
    const QString strOther = TestDataSources::Add(Backend());
    CDatabase other;
    ASSERT_TRUE(other.OpenEx("DSN=" + strOther + ";", CDatabase::noOdbcDialog));
    LogTables::Create(other);
    AddWindows(other, 1, "PC", "System", {2, 3});

    CLogDatabase db;
    EXPECT_EQ(db.GetRecordCountWindows(m_strDsn, {}), 1);
    std::vector<DWORD> anFound;
    ASSERT_TRUE(db.GetWindowsRecordNumbers(strOther, "PC", "System", 0, anFound, nullptr));
    EXPECT_EQ(anFound, (std::vector<DWORD>{2, 3}));
    // The lookup on the other data source did not move the object's own connection.
    EXPECT_EQ(db.GetDataSource(), m_strDsn);
    // A query on the other data source reads that one, not the first.
    ASSERT_TRUE(db.QueryWindows(strOther, "FLD_RECORD_NUMBER", {}, 0));
    CLogRecordWindows record;
    ASSERT_TRUE(db.ReadWindows(record));
    EXPECT_EQ(record.GetRecordNumber(), 2);
    EXPECT_EQ(db.GetRecordCountWindows(strOther, {}), 2);
}

TEST_P(CLogDatabaseCountsTest, AFailedLookupKeepsWhatItReadAndLogsTheStatement)
{
    CCapturedLog log;
    CLogDatabase db;
    // With the table dropped, the lookup's open fails.
    Db().ExecuteSQL("DROP TABLE TAB_WINDOWS_001");
    // The preset entry shows that a failed lookup still empties the vector.
    std::vector<DWORD> anFound{7};
    EXPECT_FALSE(db.GetWindowsRecordNumbers(m_strDsn, "PC", "System", 5, anFound, nullptr));
    EXPECT_TRUE(anFound.empty());
    const QStringList astrLog = db.GetMessageLog();
    ASSERT_EQ(astrLog.size(), 5) << astrLog.join('\n').toStdString();
    EXPECT_EQ(astrLog[0], "Error Error opening DSN .: " + m_strDsn);
    EXPECT_EQ(astrLog[1], "Error Sort ....: FLD_RECORD_NUMBER ASC");
    // The computer and log go in as parameters. A first number below 2^31 also takes negative
    // stored values, which are numbers of 2^31 and above.
    EXPECT_EQ(astrLog[2], "Error Filter ..: ([FLD_RECEIVED_NAME] = ?) AND ([FLD_LOGFILE] = ?) AND "
                          "(([FLD_RECORD_NUMBER] >= 5) OR ([FLD_RECORD_NUMBER] < 0))");
    EXPECT_EQ(astrLog[3], "Error Table ...: [TAB_WINDOWS_001]");
    EXPECT_TRUE(astrLog[4].startsWith("Error Error ...: "));
}

// The whole suite runs once for each configured ODBC backend.
TARVEX_INSTANTIATE_ODBC_TEST(CLogDatabaseCountsTest);
