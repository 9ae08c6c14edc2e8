#include "console/database/LogDatabase.h"

#include "console/database/Progress.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordedPauses.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QDateTime NOW(QDate(2026, 1, 15), QTime(12, 0, 0));
constexpr int AGE = 24 * 3600;
const QDateTime CUT_OFF = NOW.addSecs(-AGE);
const QString LABEL = QStringLiteral("Primary::ALL>");

class CRecordedProgress : public CProgress
{
public:
    void SetRange(int, int) override {}
    void SetPos(int nPos) override { m_anPositions.push_back(nPos); }
    int GetPos() const override { return m_anPositions.empty() ? 0 : m_anPositions.back(); }
    void UpdateWindow() override { ++m_nPaints; }

    std::vector<int> m_anPositions;
    int m_nPaints = 0;
};

class CRecordedStatus : public CStatusWindow
{
public:
    void SetWindowText(const QString& strText) override { m_astrTexts.append(strText); }
    void UpdateWindow() override { m_astrPainted.append(m_astrTexts.last()); }

    QStringList m_astrTexts;
    // The texts that were shown at once.
    QStringList m_astrPainted;
};

// Opens for real and counts the opens; the hook runs before each (its number from 1) and may
// throw to make that open fail.
class CCountingOpener : public CDatabaseOpener
{
public:
    explicit CCountingOpener(std::function<void(int)> hook = {}) : m_hook(std::move(hook))
    {
        CLogDatabase::SetOpener(this);
    }
    ~CCountingOpener() override { CLogDatabase::SetOpener(nullptr); }

    BOOL Open(CDatabase& database, const QString& strConnect, DWORD dwOptions) override
    {
        ++m_nOpens;
        if (m_hook)
            m_hook(m_nOpens);
        return database.OpenEx(strConnect, dwOptions);
    }

    int m_nOpens = 0;

private:
    std::function<void(int)> m_hook;
    CShortOpenSettings m_settings;
};

TIMESTAMP_STRUCT Timestamp(const QDateTime& time)
{
    TIMESTAMP_STRUCT ts{};
    return CLogDatabase::ToTimestamp(ts, COleDateTime(time));
}

// Rows with the keys 1, 2 ... and the times given in the purge's column; another date column of
// the row, when the table has one, holds the opposite age, so only the right column decides.
template <typename TRecordset, TIMESTAMP_STRUCT TRecordset::*pTime,
          TIMESTAMP_STRUCT TRecordset::*pOther = nullptr>
void AddTimed(CDatabase& db, const std::vector<QDateTime>& times)
{
    LogRows::AddMany<TRecordset>(db, int(times.size()), [&](TRecordset& rs, int i) {
        const QDateTime& time = times[size_t(i)];
        rs.m_FLD_PRIME_KEY = i + 1;
        rs.*pTime = Timestamp(time);
        if constexpr (pOther != nullptr)
            rs.*pOther = Timestamp(time <= CUT_OFF ? NOW : CUT_OFF.addDays(-1));
    });
}

// n rows of All Data with keys from 1 on, a second apart, the newest at the cut-off.
void AddOld(CDatabase& db, int nRows)
{
    LogRows::AddMany<CODBCOmbrixRecordALL>(db, nRows, [&](auto& rs, int i) {
        rs.m_FLD_PRIME_KEY = i + 1;
        rs.m_FLD_TIMESTAMP = Timestamp(CUT_OFF.addSecs(i + 1 - nRows));
    });
}

// Rows of All Data after the cut-off, keys from nFirstKey on.
void AddNew(CDatabase& db, int nFirstKey, int nRows)
{
    LogRows::AddMany<CODBCOmbrixRecordALL>(db, nRows, [&](auto& rs, int i) {
        rs.m_FLD_PRIME_KEY = nFirstKey + i;
        rs.m_FLD_TIMESTAMP = Timestamp(CUT_OFF.addSecs(1 + i));
    });
}

QList<int> Keys(CDatabase& db, const QString& strTable)
{
    QList<int> anKeys;
    for (const QList<int>& row :
         LogTables::Numbers(db, "SELECT FLD_PRIME_KEY FROM " + strTable + " ORDER BY FLD_PRIME_KEY", 1))
        anKeys.append(row[0]);
    return anKeys;
}

using Purge = int (CLogDatabase::*)(const QString&, const QString&, int, int, CProgress*, CStatusWindow*, int,
                                    QString*);
using DeleteByKeys = BOOL (CLogDatabase::*)(const QString&, std::span<const DWORD>, CProgress*, int, int,
                                            int*);

struct KIND_CASE
{
    const char* pszTable;
    Purge purge;
    DeleteByKeys deleteByKeys;
    void (*addTimed)(CDatabase&, const std::vector<QDateTime>&);
};

// clang-format off
const KIND_CASE KINDS[] = {
    {"TAB_ALL_999",     &CLogDatabase::PurgeALL,     &CLogDatabase::DeleteALL,
     AddTimed<CODBCOmbrixRecordALL, &CODBCOmbrixRecordALL::m_FLD_TIMESTAMP>},
    {"TAB_SNMP_001",    &CLogDatabase::PurgeSNMP,    &CLogDatabase::DeleteSNMP,
     AddTimed<CODBCOmbrixRecordSNMP, &CODBCOmbrixRecordSNMP::m_FLD_TIME_WRITTEN>},
    {"TAB_SYSLOG_001",  &CLogDatabase::PurgeSyslog,  &CLogDatabase::DeleteSyslog,
     AddTimed<CODBCOmbrixRecordSyslog, &CODBCOmbrixRecordSyslog::m_FLD_TIMESTAMP, &CODBCOmbrixRecordSyslog::m_FLD_TIME_WRITTEN>},
    {"TAB_WINDOWS_001", &CLogDatabase::PurgeWindows, &CLogDatabase::DeleteWindows,
     AddTimed<CODBCOmbrixRecordWindows, &CODBCOmbrixRecordWindows::m_FLD_TIME_GENERATED, &CODBCOmbrixRecordWindows::m_FLD_TIME_WRITTEN>},
    {"TAB_VMS_001",     &CLogDatabase::PurgeOpenVMS, &CLogDatabase::DeleteOpenVMS,
     AddTimed<CODBCOmbrixRecordOpenVMS, &CODBCOmbrixRecordOpenVMS::m_FLD_TIMESTAMP, &CODBCOmbrixRecordOpenVMS::m_FLD_TIMEWRITTEN>},
    {"TAB_OTHER_004",   &CLogDatabase::PurgeOther,   &CLogDatabase::DeleteOther,
     AddTimed<CODBCOmbrixRecordOther, &CODBCOmbrixRecordOther::m_FLD_TIMESTAMP, &CODBCOmbrixRecordOther::m_FLD_DATE_001>},
};
// clang-format on

} // namespace

class CLogDatabasePurgeTest : public CLogTablesFixture
{
protected:
    CFakeClock m_clock{NOW};
    CShortOpenSettings m_settings;
    CRecordedProgress m_progress;
    CRecordedStatus m_status;
};

// ---- Purge by age -----------------------------------------------------------------------------------

TEST_P(CLogDatabasePurgeTest, OldRowsGoInPassesOfAThousandEachOnItsOwnConnection)
{
    AddOld(Db(), 2500);
    AddNew(Db(), 3001, 3);

    CCountingOpener opener;
    CLogDatabase db;
    QString strError = "stale";
    EXPECT_EQ(db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, &m_progress, &m_status, 1000, &strError), 2500);
    EXPECT_EQ(strError, QString());
    // The count and three passes.
    EXPECT_EQ(opener.m_nOpens, 4);
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999"), (QList<int>{3001, 3002, 3003}));
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();

    // Each pass deletes its rows with one statement: its status and the progress move once, and
    // are painted once, before the statement; the purge's own texts are painted as they come.
    QStringList astrStatus{LABEL + " Getting record count", LABEL + " Records to delete: 2500"};
    QStringList astrPainted = astrStatus;
    for (int nPass = 1; nPass <= 3; ++nPass) {
        astrStatus << "Setting attributes"
                   << "Beginning transaction" << QString("Opening table (Pass %1)").arg(nPass)
                   << LABEL + " Deleting"
                   << QString("Deleting %1 of 2500 (Pass %2)").arg((nPass - 1) * 1000).arg(nPass);
        astrPainted << astrStatus.last();
    }
    astrStatus << LABEL + " Closing";
    EXPECT_EQ(m_status.m_astrTexts, astrStatus);
    EXPECT_EQ(m_status.m_astrPainted, astrPainted);
    EXPECT_EQ(m_progress.m_anPositions, (std::vector<int>{0, 400, 800, 1000, 1000}));
    EXPECT_EQ(m_progress.m_nPaints, 3);
}

TEST_P(CLogDatabasePurgeTest, AMaximumDeletesTheOldestRowsInOnePass)
{
    AddOld(Db(), 2500);

    CCountingOpener opener;
    CLogDatabase db;
    EXPECT_EQ(db.PurgeALL(LABEL, m_strDsn, 150, AGE, &m_progress, &m_status, 1000), 150);
    EXPECT_EQ(opener.m_nOpens, 2);
    const QList<int> anLeft = Keys(Db(), "TAB_ALL_999");
    ASSERT_EQ(anLeft.size(), 2350);
    EXPECT_EQ(anLeft.front(), 151);
    EXPECT_TRUE(m_status.m_astrTexts.contains(LABEL + " Records to delete: 150"));
    EXPECT_TRUE(m_status.m_astrTexts.contains("Deleting 0 of 150 (Pass 1)"));
    EXPECT_FALSE(m_status.m_astrTexts.contains("Opening table (Pass 2)"));
    EXPECT_EQ(m_status.m_astrTexts.last(), LABEL + " Closing");
    EXPECT_EQ(m_progress.m_anPositions, (std::vector<int>{0, 1000, 1000}));
}

TEST_P(CLogDatabasePurgeTest, RowsOfTheSameTimeGoInKeyOrderAndAStoppedPurgeKeepsTheNewest)
{
    // 1500 rows of one time, added with the largest key first, then 500 older rows with larger
    // keys, then 10 after the cut-off. Rows of one time go by key (the order in which the
    // collector numbered them), not in the order they were stored.
    const QDateTime tie = CUT_OFF.addSecs(-3600);
    LogRows::AddMany<CODBCOmbrixRecordALL>(Db(), 2010, [&](auto& rs, int i) {
        if (i < 1500) {
            rs.m_FLD_PRIME_KEY = 1500 - i;
            rs.m_FLD_TIMESTAMP = Timestamp(tie);
        } else if (i < 2000) {
            rs.m_FLD_PRIME_KEY = i + 1;
            rs.m_FLD_TIMESTAMP = Timestamp(tie.addDays(-1).addSecs(i));
        } else {
            rs.m_FLD_PRIME_KEY = i + 1;
            rs.m_FLD_TIMESTAMP = Timestamp(CUT_OFF.addSecs(1));
        }
    });

    // The second pass cannot connect: the purge stops after the first, with its 1000 rows gone
    // for good.
    CLogDatabase db;
    QString strError;
    int nResult = 0;
    {
        CCountingOpener opener([](int nOpen) {
            if (nOpen >= 3)
                throw CDBException(-1, "Scripted failure: the server is away");
        });
        nResult = db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, &m_progress, &m_status, 1000, &strError);
    }
    EXPECT_EQ(nResult, 1000);
    EXPECT_EQ(strError, "Scripted failure: the server is away");
    EXPECT_EQ(m_progress.m_anPositions.back(), 500);
    QList<int> anLeft;
    for (int nKey = 501; nKey <= 1500; ++nKey)
        anLeft.append(nKey);
    for (int nKey = 2001; nKey <= 2010; ++nKey)
        anLeft.append(nKey);
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999"), anLeft);

    // The next purge takes the rest of that time, in the last pass's 1000 rows exactly.
    EXPECT_EQ(db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, nullptr, nullptr, 1000, &strError), 1000);
    EXPECT_EQ(strError, QString());
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999"), anLeft.mid(1000));
}

TEST_P(CLogDatabasePurgeTest, RowsAddedDuringAPurgeNeverRaiseItsCount)
{
    AddOld(Db(), 1500);

    // Before the second pass the collector adds 300 rows older than any (with the next keys) and
    // 5 after the cut-off. The second pass takes its 500 rows oldest first: the 300, then the
    // oldest 200 left of the first 1500; the count of 1500 stays the limit.
    CLogDatabase db;
    int nResult = 0;
    {
        CCountingOpener opener([&](int nOpen) {
            if (nOpen != 3)
                return;
            LogRows::AddMany<CODBCOmbrixRecordALL>(Db(), 300, [&](auto& rs, int i) {
                rs.m_FLD_PRIME_KEY = 1501 + i;
                rs.m_FLD_TIMESTAMP = Timestamp(CUT_OFF.addDays(-2).addSecs(i));
            });
            AddNew(Db(), 1801, 5);
        });
        nResult = db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, &m_progress, &m_status, 1000);
        EXPECT_EQ(opener.m_nOpens, 3);
    }
    EXPECT_EQ(nResult, 1500);
    EXPECT_TRUE(m_status.m_astrTexts.contains("Deleting 1000 of 1500 (Pass 2)"));
    EXPECT_EQ(m_status.m_astrTexts.last(), LABEL + " Closing");
    QList<int> anLeft;
    for (int nKey = 1201; nKey <= 1500; ++nKey)
        anLeft.append(nKey);
    anLeft << 1801 << 1802 << 1803 << 1804 << 1805;
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999"), anLeft);
}

TEST_P(CLogDatabasePurgeTest, APassThatWouldDeleteMoreRowsThanItsKeysIsRolledBack)
{
    // A table made without its primary key, where two rows share a key: deleting the oldest row
    // by its key would take the other one too.
    Db().ExecuteSQL("DROP TABLE TAB_ALL_999");
    Db().ExecuteSQL("CREATE TABLE TAB_ALL_999 (FLD_PRIME_KEY integer, FLD_TIMESTAMP timestamp)");
    const QString strOld = Db().GetDialect().TimestampLiteral(Timestamp(CUT_OFF.addDays(-1)));
    const QString strNew = Db().GetDialect().TimestampLiteral(Timestamp(NOW));
    Db().ExecuteSQL("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY, FLD_TIMESTAMP) VALUES (1, " + strOld + ")");
    Db().ExecuteSQL("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY, FLD_TIMESTAMP) VALUES (1, " + strNew + ")");

    CLogDatabase db;
    QString strError;
    const CRecordedPauses pauses;
    EXPECT_EQ(db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, &m_progress, &m_status, 1000, &strError), 0);
    EXPECT_EQ(strError, "The keys are not unique: the keys of the 1 oldest rows are held by 2 rows");
    EXPECT_EQ(m_status.m_astrTexts.last(), LABEL + " Error - " + strError);
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999"), (QList<int>{1, 1}));
}

TEST_P(CLogDatabasePurgeTest, NoMatchingRowsRunNoPass)
{
    AddNew(Db(), 1, 3);

    CCountingOpener opener;
    CLogDatabase db;
    EXPECT_EQ(db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, &m_progress, &m_status, 1000), 0);
    EXPECT_EQ(opener.m_nOpens, 1);
    EXPECT_EQ(m_status.m_astrTexts, (QStringList{LABEL + " Getting record count",
                                                 LABEL + " Records to delete: 0", LABEL + " Closing"}));
    EXPECT_EQ(m_progress.m_anPositions, (std::vector<int>{0, 1000}));
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999").size(), 3);
}

TEST_P(CLogDatabasePurgeTest, EveryKindComparesItsOwnTimeColumnWithTheCutOff)
{
    // At or before the cut-off goes; a second after it stays, whatever the row's other dates say.
    const std::vector<QDateTime> times{CUT_OFF.addDays(-3), CUT_OFF, CUT_OFF.addSecs(1), NOW};
    for (const KIND_CASE& kind : KINDS)
        kind.addTimed(Db(), times);

    CLogDatabase db;
    for (const KIND_CASE& kind : KINDS) {
        QString strError;
        EXPECT_EQ(
            (db.*kind.purge)("Primary::x>", m_strDsn, 2147483647, AGE, nullptr, nullptr, 1000, &strError), 2)
            << kind.pszTable << " " << strError.toStdString();
        EXPECT_EQ(Keys(Db(), kind.pszTable), (QList<int>{3, 4})) << kind.pszTable;
    }
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();
}

TEST_P(CLogDatabasePurgeTest, AFailedPassKeepsTheCommittedPassesAndSaysSo)
{
    AddOld(Db(), 2500);
    AddNew(Db(), 3001, 3);

    // The third pass (the fourth open) finds its table gone.
    CLogDatabase db;
    QString strError;
    int nResult = 0;
    const CRecordedPauses pauses;
    {
        CCountingOpener opener([&](int nOpen) {
            if (nOpen == 4)
                Db().ExecuteSQL("ALTER TABLE TAB_ALL_999 RENAME TO TAB_ALL_HELD");
        });
        nResult = db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, &m_progress, &m_status, 1000, &strError);
    }
    EXPECT_EQ(nResult, 2000);
    EXPECT_EQ(pauses.Seconds(), QList<int>{1}); // before the failure is logged
    EXPECT_FALSE(strError.isEmpty());
    EXPECT_EQ(m_status.m_astrTexts.last(), LABEL + " Error - " + strError);
    EXPECT_FALSE(m_status.m_astrTexts.contains(LABEL + " Closing"));
    EXPECT_EQ(m_progress.m_anPositions.back(), 800);
    const QStringList astrLog = db.GetMessageLog();
    ASSERT_EQ(astrLog.size(), 5) << astrLog.join('\n').toStdString();
    EXPECT_EQ(astrLog[0], "Error Error opening DSN .: " + m_strDsn);
    const QString strRows = "SELECT [FLD_PRIME_KEY] FROM [TAB_ALL_999] WHERE [FLD_TIMESTAMP] <= ? ORDER BY "
                            "FLD_TIMESTAMP ASC, [FLD_PRIME_KEY] ASC LIMIT 500";
    EXPECT_EQ(astrLog[1], "Error SQL .....: DELETE FROM [TAB_ALL_999] WHERE [FLD_PRIME_KEY] " +
                              (IsPg() ? "= ANY (ARRAY(" + strRows + "))" : "IN (" + strRows + ")") +
                              " [? = 2026-01-14 12:00:00]");
    EXPECT_EQ(astrLog[2], "Error Table ...: [TAB_ALL_999]");
    EXPECT_EQ(astrLog[3], "Error Error ...: " + strError);
    EXPECT_EQ(astrLog[4], "Error Deleted .: 2000 of 2500");

    Db().ExecuteSQL("ALTER TABLE TAB_ALL_HELD RENAME TO TAB_ALL_999");
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999").size(), 503);

    // The first pass's connection fails: nothing deleted, and no success either.
    m_status.m_astrTexts.clear();
    {
        CCountingOpener opener([](int nOpen) {
            if (nOpen >= 2)
                throw CDBException(-1, "Scripted failure: the server is away");
        });
        EXPECT_EQ(db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, &m_progress, &m_status, 1000, &strError), 0);
    }
    EXPECT_EQ(strError, "Scripted failure: the server is away");
    EXPECT_EQ(m_status.m_astrTexts.last(), LABEL + " Error - Scripted failure: the server is away");
    EXPECT_EQ(db.GetMessageLog().last(), "Error Deleted .: 0 of 500");
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999").size(), 503);
}

// ---- Delete by keys ---------------------------------------------------------------------------------

TEST_P(CLogDatabasePurgeTest, EveryKindDeletesItsKeysAndPassesOverAMissingOne)
{
    const std::vector<QDateTime> times{NOW, NOW, NOW};
    for (const KIND_CASE& kind : KINDS)
        kind.addTimed(Db(), times);

    CLogDatabase db;
    const std::vector<DWORD> anKeys{3, 9, 1};
    for (const KIND_CASE& kind : KINDS) {
        CRecordedProgress progress;
        int nDeleted = -1;
        EXPECT_TRUE((db.*kind.deleteByKeys)(m_strDsn, anKeys, &progress, 3, 1000, &nDeleted))
            << kind.pszTable;
        EXPECT_EQ(nDeleted, 2) << kind.pszTable;
        EXPECT_EQ(Keys(Db(), kind.pszTable), QList<int>{2}) << kind.pszTable;
        EXPECT_EQ(progress.m_anPositions, (std::vector<int>{0, 0, 333, 666, 1000})) << kind.pszTable;
    }
    EXPECT_EQ(db.GetDataSource(), m_strDsn);
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();
}

TEST_P(CLogDatabasePurgeTest, ATotalOfZeroCountsTheRowsWhereTheyAreDeleted)
{
    AddNew(Db(), 1, 4);
    const QString strOther = TestDataSources::Add(Backend());
    CDatabase other;
    ASSERT_TRUE(other.OpenEx("DSN=" + strOther + ";", CDatabase::noOdbcDialog));
    LogTables::Create(other);
    AddNew(other, 1, 7);

    CLogDatabase db;
    EXPECT_EQ(db.GetRecordCountALL(strOther, {}), 7);
    EXPECT_TRUE(db.DeleteALL(m_strDsn, std::vector<DWORD>{1, 2}, &m_progress, 0, 1000));
    // A total of 4 (this table), not 7 (the object's data source before).
    EXPECT_EQ(m_progress.m_anPositions, (std::vector<int>{0, 0, 250, 1000}));
    EXPECT_EQ(db.GetDataSource(), m_strDsn);

    // An empty table: the total is never 0.
    CRecordedProgress progress;
    EXPECT_TRUE(db.DeleteSNMP(m_strDsn, std::vector<DWORD>{5}, &progress, 0, 1000));
    EXPECT_EQ(progress.m_anPositions, (std::vector<int>{0, 0, 1000}));

    // With a total given nothing is counted; the object's connection to the other data source is
    // not taken for one to this.
    EXPECT_EQ(db.GetRecordCountALL(strOther, {}), 7);
    EXPECT_TRUE(db.DeleteALL(m_strDsn, std::vector<DWORD>{3}, nullptr, 1, 1000));
    EXPECT_EQ(db.GetDataSource(), m_strDsn);
    EXPECT_EQ(db.GetRecordCountALL(m_strDsn, {}), 1);
    EXPECT_EQ(Keys(other, "TAB_ALL_999").size(), 7);
}

TEST_P(CLogDatabasePurgeTest, DeleteWindowsKeysScansOnceForExactlyItsKeys)
{
    std::vector<QDateTime> times(250, NOW);
    KINDS[3].addTimed(Db(), times);

    CLogDatabase db;
    int nDeleted = -1;
    EXPECT_TRUE(db.DeleteWindowsKeys(m_strDsn, {}, &m_progress, 1000, &nDeleted));
    EXPECT_EQ(nDeleted, 0);
    EXPECT_EQ(m_progress.m_anPositions, (std::vector<int>{0, 1000}));
    EXPECT_EQ(Keys(Db(), "TAB_WINDOWS_001").size(), 250);

    CRecordedProgress progress;
    EXPECT_TRUE(db.DeleteWindowsKeys(m_strDsn, std::vector<DWORD>{2, 250, 999}, &progress, 1000, &nDeleted));
    EXPECT_EQ(nDeleted, 2);
    const QList<int> anLeft = Keys(Db(), "TAB_WINDOWS_001");
    EXPECT_EQ(anLeft.size(), 248);
    EXPECT_FALSE(anLeft.contains(2));
    EXPECT_FALSE(anLeft.contains(250));
    // Key 999 has no row, so the scan goes to the end: every 100th row, then the end.
    EXPECT_EQ(progress.m_anPositions, (std::vector<int>{0, 400, 800, 1000}));
    EXPECT_EQ(db.GetDataSource(), m_strDsn);
}

TEST_P(CLogDatabasePurgeTest, ADeleteThatFailsIsFalse)
{
    CLogDatabase db;
    Db().ExecuteSQL("DROP TABLE TAB_SYSLOG_001");
    Db().ExecuteSQL("DROP TABLE TAB_WINDOWS_001");
    int nDeleted = -1;
    EXPECT_FALSE(db.DeleteSyslog(m_strDsn, std::vector<DWORD>{1}, &m_progress, 1, 1000, &nDeleted));
    EXPECT_EQ(nDeleted, 0);
    EXPECT_TRUE(db.GetMessageLog().last().startsWith("Error Error deleting record: "));
    EXPECT_FALSE(db.DeleteWindowsKeys(m_strDsn, std::vector<DWORD>{1}, &m_progress, 1000));
    EXPECT_TRUE(db.GetMessageLog().last().startsWith("Error Error deleting record: "));
    // Neither got to the end of its progress.
    EXPECT_EQ(std::count(m_progress.m_anPositions.begin(), m_progress.m_anPositions.end(), 1000), 0);

    const QString strAway = TestDataSources::AddUnreachable();
    EXPECT_FALSE(db.DeleteALL(strAway, std::vector<DWORD>{1}, nullptr, 1, 1000));
    EXPECT_FALSE(db.DeleteWindowsKeys(strAway, std::vector<DWORD>{1}, nullptr, 1000));
}

TARVEX_INSTANTIATE_ODBC_TEST(CLogDatabasePurgeTest);

// What reaches the PostgreSQL server: a statement trigger notes each DELETE with its transaction
// and its connection's server process.
class CLogDatabasePurgePgTest : public CLogDatabasePurgeTest
{
};

TEST_P(CLogDatabasePurgePgTest, EachPassIsOneDeleteInATransactionAndConnectionOfItsOwn)
{
    Db().ExecuteSQL("CREATE TABLE TEST_DELETES (N serial, TX bigint, PID integer)");
    Db().ExecuteSQL("CREATE FUNCTION TEST_NOTE() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                    "INSERT INTO TEST_DELETES (TX, PID) VALUES (txid_current(), pg_backend_pid()); "
                    "RETURN NULL; END $$");
    Db().ExecuteSQL("CREATE TRIGGER TEST_NOTE AFTER DELETE ON TAB_ALL_999 FOR EACH STATEMENT "
                    "EXECUTE FUNCTION TEST_NOTE()");
    AddOld(Db(), 2500);
    AddNew(Db(), 3001, 3);

    CLogDatabase db;
    EXPECT_EQ(db.PurgeALL(LABEL, m_strDsn, 2147483647, AGE, nullptr, nullptr, 1000), 2500);
    EXPECT_EQ(Keys(Db(), "TAB_ALL_999"), (QList<int>{3001, 3002, 3003}));
    EXPECT_EQ(LogTables::Numbers(Db(),
                                 "SELECT CAST(COUNT(*) AS integer), CAST(COUNT(DISTINCT TX) AS integer), "
                                 "CAST(COUNT(DISTINCT PID) AS integer) FROM TEST_DELETES",
                                 3),
              (QList<QList<int>>{{3, 3, 3}}));
}

INSTANTIATE_TEST_SUITE_P(Pg, CLogDatabasePurgePgTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

TEST(LogDatabasePurgeDelete, OneDeleteOfTheOldestKeysWithEverySystemsRowLimit)
{
    const QString strCondition = "[FLD_TIME_GENERATED] <= ?";
    const QString strDelete = "DELETE FROM [TAB_WINDOWS_001] WHERE [FLD_PRIME_KEY] IN (";
    const QString strRows = "[FLD_PRIME_KEY] FROM [TAB_WINDOWS_001] WHERE " + strCondition +
                            " ORDER BY FLD_TIME_GENERATED ASC, [FLD_PRIME_KEY] ASC";
    EXPECT_EQ(CLogDatabase::BuildPurgeDelete("Microsoft SQL Server", u"TAB_WINDOWS_001",
                                             u"FLD_TIME_GENERATED", strCondition, 1000),
              strDelete + "SELECT TOP 1000 " + strRows + ")");
    EXPECT_EQ(CLogDatabase::BuildPurgeDelete("SQLite", u"TAB_WINDOWS_001", u"FLD_TIME_GENERATED",
                                             strCondition, 500),
              strDelete + "SELECT " + strRows + " LIMIT 500)");
    // PostgreSQL looks the keys up in the key's index as an array.
    EXPECT_EQ(CLogDatabase::BuildPurgeDelete("PostgreSQL", u"TAB_WINDOWS_001", u"FLD_TIME_GENERATED",
                                             strCondition, 500),
              "DELETE FROM [TAB_WINDOWS_001] WHERE [FLD_PRIME_KEY] = ANY (ARRAY(SELECT " + strRows +
                  " LIMIT 500))");
    // ROWNUM lets n - 1 rows through and counts them before the order.
    EXPECT_EQ(CLogDatabase::BuildPurgeDelete("Oracle", u"TAB_WINDOWS_001", u"FLD_TIME_GENERATED",
                                             strCondition, 1000),
              strDelete + "SELECT * FROM (SELECT " + strRows + ") WHERE (ROWNUM < 1001))");
}
