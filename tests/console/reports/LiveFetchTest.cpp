// The live fetch against the collector simulator, on both drivers.
#include "console/reports/LiveFetch.h"

#include "console/reports/ExclusionList.h"
#include "tests/support/CollectorSimulator.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Fixed base time, so each record's time is set by its seconds offset alone.
const COleDateTime START(2026, 3, 2, 8, 0, 0);

// Builds a Syslog record nSecond seconds after START, with the same time written. nRead sets its
// read state.
CLogRecordSyslog Syslog(const QString& strMessage, int nSecond, int nRead = 0)
{
    CLogRecordSyslog record;
    record.GetTimestamp() = START + COleDateTimeSpan(0, 0, 0, nSecond);
    record.GetTimeWritten() = record.GetTimestamp();
    record.GetReceivedName() = QStringLiteral("gateway");
    record.GetMessage() = strMessage;
    record.GetRead() = nRead;
    return record;
}

// Keys in the order the fetch returned them, so the tests can check both which rows came and their
// order.
template <typename Record> QList<int> Keys(const LIVE_ROWS<Record>& rows)
{
    QList<int> anKeys;
    for (const Record& record : rows.aRecords)
        anKeys.append(record.GetPrimeKey());
    return anKeys;
}

class CLiveFetchTest : public CLogTablesFixture
{
protected:
    void SetUp() override
    {
        CLogTablesFixture::SetUp();
        // The simulator writes rows into the fixture's database and reports the highest key it has
        // written for each kind.
        m_pCollector = std::make_unique<CCollectorSimulator>(m_strDsn);
    }

    // A fetch of the Syslog rows after nLastKey, with the collector's value as read before it.
    LIVE_ROWS<CLogRecordSyslog> FetchSyslog(CLiveFetch& fetch, unsigned nLastKey, bool bUnreadOnly = false)
    {
        // The collector's written key is read before the fetch and bounds it: rows above it are
        // left for a later fetch.
        return fetch.Fetch<CLogRecordSyslog>(m_query, nLastKey, m_pCollector->WrittenKey<CLogRecordSyslog>(),
                                             bUnreadOnly);
    }

    std::unique_ptr<CCollectorSimulator> m_pCollector;
    CLogDatabase m_database;
    CLogQuerySyslog m_query;
};

TEST_P(CLiveFetchTest, NewRowsComeOldestFirstAndEachOnce)
{
    CLiveFetch fetch(m_database, m_strDsn);
    // Written out of time order: the fetch orders by time, then by key.
    m_pCollector->WriteMany<CLogRecordSyslog>(3, [](int i) { return Syslog("first", 10 - i); });
    LIVE_ROWS<CLogRecordSyslog> rows = FetchSyslog(fetch, 0);
    EXPECT_EQ(Keys(rows), QList<int>({3, 2, 1}));
    EXPECT_EQ(rows.nLastKey, 3u);
    EXPECT_EQ(rows.nCounted, 3);
    EXPECT_FALSE(rows.bReload);

    m_pCollector->WriteMany<CLogRecordSyslog>(2, [](int i) { return Syslog("second", 20 + i); });
    rows = FetchSyslog(fetch, rows.nLastKey);
    EXPECT_EQ(Keys(rows), QList<int>({4, 5}));
    EXPECT_EQ(rows.aRecords.front().GetMessage(), "second");
    EXPECT_EQ(rows.nLastKey, 5u);

    // With nothing new, the last key stays at 5 and nothing is returned twice.
    rows = FetchSyslog(fetch, rows.nLastKey);
    EXPECT_TRUE(rows.aRecords.empty());
    EXPECT_EQ(rows.nLastKey, 5u);
}

TEST_P(CLiveFetchTest, RowsWrittenDuringAFetchAreNeitherMissedNorRepeated)
{
    // The collector writes while the window counts, and again after it has read: the first rows
    // come now, the later ones with the next fetch, and no row comes twice.
    CLiveFetch fetch(m_database, m_strDsn);
    m_pCollector->Write(Syslog("before", 1));
    int nSecond = 10;
    // Two rows are written during each fetch, one after the count and one at the next step, so the
    // fetch sees rows appear mid-query.
    fetch.SetStepObserver([&](LiveFetchStep step) {
        m_pCollector->Write(Syslog(step == LiveFetchStep::Counted ? "counted" : "read", ++nSecond));
    });
    // A multiset, so a row handed out twice would show up as a repeated key.
    std::multiset<int> seen;
    unsigned nLastKey = 0;
    for (int nFetch = 0; nFetch < 3; ++nFetch) {
        const LIVE_ROWS<CLogRecordSyslog> rows = FetchSyslog(fetch, nLastKey);
        for (const int nKey : Keys(rows))
            seen.insert(nKey);
        nLastKey = rows.nLastKey;
    }
    // A last fetch without the observer collects the rows written during the third fetch.
    fetch.SetStepObserver({});
    const LIVE_ROWS<CLogRecordSyslog> last = FetchSyslog(fetch, nLastKey);
    for (const int nKey : Keys(last))
        seen.insert(nKey);
    // 1 before, then two rows per fetch.
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.end()), std::vector<int>({1, 2, 3, 4, 5, 6, 7}));
}

TEST_P(CLiveFetchTest, ListedRowsAreNotHandedOutAgain)
{
    // A load that ran while the collector wrote has shown rows above the value it read.
    m_pCollector->WriteMany<CLogRecordSyslog>(4, [](int i) { return Syslog("row", i); });
    CLiveFetch fetch(m_database, m_strDsn);
    // Keys up to 3 count as already listed. Starting after key 2 therefore skips key 3 and returns
    // only key 4.
    fetch.SetListed([](DWORD dwKey) { return dwKey <= 3; });
    const LIVE_ROWS<CLogRecordSyslog> rows = FetchSyslog(fetch, 2);
    EXPECT_EQ(Keys(rows), QList<int>({4}));
    EXPECT_EQ(rows.nLastKey, 4u);
}

TEST_P(CLiveFetchTest, ExclusionDropsRowsAsALoadDoes)
{
    CExclusionList exclusion;
    // Row 1 holds "noise" and row 2 is exactly "exactly this", so both are dropped. Row 3 is more
    // than the exact text, the disabled entry filters nothing, and the Windows entry is of another
    // kind.
    exclusion.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("noise"));
    exclusion.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("exactly this"));
    exclusion.Add(PLATFORM_SYSLOG, FALSE, FALSE, FALSE, QStringLiteral("disabled"));
    exclusion.Add(PLATFORM_WINDOWS, TRUE, FALSE, FALSE, QStringLiteral("windows"));
    const QStringList astrMessages = {"some noise here", "exactly this", "exactly this and more",
                                      "disabled entry",  "windows text", "plain"};
    m_pCollector->WriteMany<CLogRecordSyslog>(int(astrMessages.size()),
                                              [&](int i) { return Syslog(astrMessages[i], i); });

    CLiveFetch fetch(m_database, m_strDsn);
    fetch.SetExclusionList(&exclusion);
    const LIVE_ROWS<CLogRecordSyslog> rows = FetchSyslog(fetch, 0);
    EXPECT_EQ(Keys(rows), QList<int>({3, 4, 5, 6}));
    // Excluded rows are read once, not at every fetch.
    EXPECT_EQ(rows.nLastKey, 6u);
}

TEST_P(CLiveFetchTest, QueryConditionsHoldAndUnmatchedRowsAreNotFetchedAgain)
{
    // With the message condition "disk" and unread-only set, row 2 (already read) and row 3 (no
    // "disk") fail.
    m_query.AddFlags(CLogQuerySyslog().Kind().filters[3].nFlag);
    m_query.GetMessage() = QStringLiteral("disk");
    m_pCollector->Write(Syslog("disk full", 1));
    m_pCollector->Write(Syslog("disk full, read already", 2, 1));
    m_pCollector->Write(Syslog("cpu hot", 3));
    CLiveFetch fetch(m_database, m_strDsn);
    LIVE_ROWS<CLogRecordSyslog> rows = FetchSyslog(fetch, 0, true);
    EXPECT_EQ(Keys(rows), QList<int>({1}));
    // Up to the collector's value there is nothing more to find.
    EXPECT_EQ(rows.nLastKey, 3u);
    // The unmatched new row still advances the last key to 4, so it is not queried again.
    m_pCollector->Write(Syslog("cpu hotter", 4));
    rows = FetchSyslog(fetch, rows.nLastKey, true);
    EXPECT_TRUE(rows.aRecords.empty());
    EXPECT_EQ(rows.nLastKey, 4u);
}

TEST_P(CLiveFetchTest, TooManyNewRowsAskForAReload)
{
    CLiveFetch fetch(m_database, m_strDsn);
    const int nMax = int(CLiveFetch::MAX_NEW_ROWS);
    // One row under MAX_NEW_ROWS is still returned as rows.
    m_pCollector->WriteMany<CLogRecordSyslog>(nMax - 1, [](int i) { return Syslog("bulk", i); });
    LIVE_ROWS<CLogRecordSyslog> rows = FetchSyslog(fetch, 0);
    EXPECT_FALSE(rows.bReload);
    EXPECT_EQ(int(rows.aRecords.size()), nMax - 1);

    // MAX_NEW_ROWS new rows make the fetch ask for a reload instead. It returns no rows and keeps
    // the last key.
    m_pCollector->WriteMany<CLogRecordSyslog>(nMax, [](int i) { return Syslog("bulk", i); });
    const unsigned nLastKey = rows.nLastKey;
    rows = FetchSyslog(fetch, nLastKey);
    EXPECT_TRUE(rows.bReload);
    EXPECT_TRUE(rows.aRecords.empty());
    EXPECT_EQ(rows.nLastKey, nLastKey);
}

TEST_P(CLiveFetchTest, AFailedQueryKeepsTheLastKey)
{
    m_pCollector->Write(Syslog("unseen", 1));
    // Dropping the table makes the fetch's query fail.
    Db().ExecuteSQL(QStringLiteral("DROP TABLE TAB_SYSLOG_001"));
    CLiveFetch fetch(m_database, m_strDsn);
    const LIVE_ROWS<CLogRecordSyslog> rows = FetchSyslog(fetch, 0);
    EXPECT_TRUE(rows.aRecords.empty());
    EXPECT_FALSE(rows.bReload);
    // The row the collector announced was never read: the next fetch looks for it again.
    EXPECT_EQ(rows.nLastKey, 0u);
}

// Every kind takes its next key from what it read, the same way.
TEST_P(CLiveFetchTest, EveryKindFetchesOnlyItsNewRows)
{
    CLiveFetch fetch(m_database, m_strDsn);
    // Each kind writes two rows and fetches after key 1, which must return only key 2. One more
    // write must then return only key 3.
    auto check = [&]<typename Record, typename Query>() {
        SCOPED_TRACE(Query().Kind().strName.toString().toStdString());
        m_pCollector->WriteMany<Record>(2, [](int) { return Record(); });
        const unsigned nWritten = m_pCollector->WrittenKey<Record>();
        ASSERT_EQ(nWritten, 2u);
        LIVE_ROWS<Record> rows = fetch.Fetch<Record>(Query(), 1, nWritten, false);
        EXPECT_EQ(Keys(rows), QList<int>({2}));
        m_pCollector->WriteMany<Record>(1, [](int) { return Record(); });
        rows = fetch.Fetch<Record>(Query(), rows.nLastKey, m_pCollector->WrittenKey<Record>(), false);
        EXPECT_EQ(Keys(rows), QList<int>({3}));
        EXPECT_EQ(rows.nLastKey, 3u);
    };
    check.operator()<CLogRecordALL, CLogQueryALL>();
    check.operator()<CLogRecordOpenVMS, CLogQueryOpenVMS>();
    check.operator()<CLogRecordOther, CLogQueryOther>();
    check.operator()<CLogRecordSNMP, CLogQuerySNMP>();
    check.operator()<CLogRecordSyslog, CLogQuerySyslog>();
    check.operator()<CLogRecordWindows, CLogQueryWindows>();
}

// Runs every test of the fixture once for each ODBC driver the macro instantiates.
TARVEX_INSTANTIATE_ODBC_TEST(CLiveFetchTest);

} // namespace
