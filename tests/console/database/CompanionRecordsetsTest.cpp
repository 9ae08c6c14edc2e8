/*
 * Exercises the companion recordsets of the log tables against each database that
 * TARVEX_INSTANTIATE_ODBC_TEST sets up: the count and largest-key readers, the key-only recordset
 * used to delete one key or a batch of the oldest rows, the read-mark editor, the value lists, the
 * record-number reader and the system audit summary. The fixture's helpers insert rows through
 * full recordsets and read keys and counts back, so each test starts from rows it wrote itself.
 */
#include "console/database/CompanionRecordsets.h"

#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/OdbcTest.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSet>

namespace {

// A string of nLength 'x' characters, used to test how long texts are cut.
QString LongText(qsizetype nLength)
{
    return QString(nLength, u'x');
}

} // namespace

class CCompanionRecordsetsTest : public CLogTablesFixture
{
protected:
    void AddOther(int nKey, int nRead)
    {
        // The "1=2" filter opens the recordset with no rows fetched; AddNew and Update then insert
        // one row.
        CODBCOmbrixRecordOther rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        rs.AddNew();
        rs.m_FLD_PRIME_KEY = nKey;
        rs.m_FLD_READ = nRead;
        rs.Update();
    }

    // nMinute sets the row's generation time within one hour, so a smaller minute means an older
    // row; the received name is always "host", which the record-number filter below relies on.
    void AddWindows(int nKey, int nMinute, const QString& strSource, const QString& strText,
                    int nRecordNumber = 0, const QString& strLogfile = "System")
    {
        CODBCOmbrixRecordWindows rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        rs.AddNew();
        rs.m_FLD_PRIME_KEY = nKey;
        rs.m_FLD_RECEIVED_NAME = "host";
        rs.m_FLD_LOGFILE = strLogfile;
        rs.m_FLD_TIME_GENERATED = TIMESTAMP_STRUCT{2024, 5, 1, 12, std::uint16_t(nMinute), 0, 0};
        rs.m_FLD_RECORD_NUMBER = nRecordNumber;
        rs.m_FLD_SOURCE_NAME = strSource;
        rs.m_FLD_TEXT = strText;
        rs.Update();
    }

    // The keys of the Windows rows, in key order.
    QList<int> WindowsKeys()
    {
        // Sorting on the key gives a fixed order to compare against.
        CODBCOmbrixRecordWindowsPrime rs(&Db());
        rs.m_strSort = "[FLD_PRIME_KEY]";
        rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
        QList<int> anKeys;
        for (; !rs.IsEOF(); rs.MoveNext())
            anKeys.append(rs.m_nPrimeKey);
        return anKeys;
    }

    // The count recordset always returns one row, even when its filter matches nothing; strFilter
    // narrows what is counted.
    double Count(const QString& strFilter)
    {
        CODBCOmbrixRecordOtherCount rs(&Db());
        rs.m_strFilter = strFilter;
        rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
        EXPECT_FALSE(rs.IsEOF());
        return rs.m_dValue;
    }
};

TEST_P(CCompanionRecordsetsTest, CountCountsTheRowsOfItsFilter)
{
    EXPECT_EQ(Count({}), 0.0);
    AddOther(1, 0);
    AddOther(2, 1);
    AddOther(3, 0);
    EXPECT_EQ(Count({}), 3.0);
    EXPECT_EQ(Count("1=2"), 0.0);
    // Keys 1 and 3 have a read mark of 0.
    EXPECT_EQ(Count("([FLD_READ] = 0)"), 2.0);

    CODBCOmbrixRecordOtherCount rs(&Db());
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    // With no filter the query counts the key column of TAB_OTHER_004 with no WHERE clause.
    EXPECT_EQ(rs.GetSQL(), "SELECT Count([FLD_PRIME_KEY]) FROM [TAB_OTHER_004]");
}

TEST_P(CCompanionRecordsetsTest, LargestKeyOfAnEmptyTableIsNull)
{
    // Max over an empty table still gives one row, whose value is NULL and reads as 0.0.
    CODBCOmbrixRecordALLMax rs(&Db());
    rs.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_TRUE(rs.IsFieldNull(&rs.m_dValue));
    EXPECT_EQ(rs.m_dValue, 0.0);

    Db().ExecuteSQL("INSERT INTO [TAB_ALL_999] ([FLD_PRIME_KEY]) VALUES (5)");
    Db().ExecuteSQL("INSERT INTO [TAB_ALL_999] ([FLD_PRIME_KEY]) VALUES (41)");
    // Requery runs the query again and picks up the two inserts: the largest key is 41.
    rs.Requery();
    EXPECT_FALSE(rs.IsFieldNull(&rs.m_dValue));
    EXPECT_EQ(rs.m_dValue, 41.0);

    Db().ExecuteSQL("INSERT INTO [TAB_SYS_AUDIT_006] ([FLD_SYS_AUDIT_PRIME_KEY]) VALUES (7)");
    CODBCOmbrixRecordSysAuditMax audit(&Db());
    audit.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    EXPECT_EQ(audit.GetSQL(), "SELECT Max([FLD_SYS_AUDIT_PRIME_KEY]) FROM [TAB_SYS_AUDIT_006]");
    EXPECT_EQ(audit.m_dValue, 7.0);
}

TEST_P(CCompanionRecordsetsTest, KeyRecordsetDeletesByKeyAndOldestFirst)
{
    // Key 1 gets minute 59 and key 5 minute 55.
    for (int nKey = 1; nKey <= 5; ++nKey)
        AddWindows(nKey, 60 - nKey, "src", "text"); // the larger the key, the older the row

    // One key at a time: "1=2", then the key's condition and Requery.
    CODBCOmbrixRecordWindowsPrime keys(&Db());
    keys.m_strFilter = "1=2";
    keys.Open(CRecordset::dynaset);
    // Key 99 matches no row, so the recordset is at EOF and nothing is deleted.
    for (int nKey : {2, 99}) {
        keys.m_strFilter = QStringLiteral("([%1] = %2)").arg(FLD_PRIME_KEY).arg(nKey);
        keys.Requery();
        if (!keys.IsEOF())
            keys.Delete();
    }
    EXPECT_EQ(WindowsKeys(), QList<int>({1, 3, 4, 5}));

    // A purge pass: the oldest rows up to a time, at most a number of them, deleted at the cursor.
    const CSqlDialect& dialect = Db().GetDialect();
    // The dialect puts its row limit after ORDER BY, so RowLimit(2) ends the statement.
    ASSERT_EQ(dialect.GetRowLimitForm(), CSqlDialect::RowLimitForm::Limit);
    const QString strCondition =
        "[FLD_TIME_GENERATED] <= " + dialect.TimestampLiteral(TIMESTAMP_STRUCT{2024, 5, 1, 12, 57, 0, 0});
    CODBCOmbrixRecordWindowsPrime purge(&Db());
    // Auto-commit is off so the deletes made at the cursor are committed together by CommitTrans.
    Db().SetAutoCommit(false);
    Db().BeginTrans();
    purge.Open(CRecordset::dynaset,
               QStringLiteral("SELECT * FROM [TAB_WINDOWS_001] WHERE %1 ORDER BY %2 ASC %3")
                   .arg(strCondition, "FLD_TIME_GENERATED", dialect.RowLimit(2)));
    QList<int> anDeleted;
    for (; !purge.IsEOF(); purge.MoveNext()) {
        anDeleted.append(purge.m_nPrimeKey);
        purge.Delete();
    }
    EXPECT_TRUE(Db().CommitTrans());
    EXPECT_EQ(anDeleted, QList<int>({5, 4}));
    EXPECT_EQ(WindowsKeys(), QList<int>({1, 3}));
}

TEST_P(CCompanionRecordsetsTest, ReadMarkRecordsetChangesOnlyTheReadMark)
{
    // Both rows hold 70000 characters of text, so the read-mark update runs on rows with a large
    // text column.
    AddWindows(1, 1, "src", LongText(70000));
    AddWindows(2, 2, "src", LongText(70000));
    CODBCOmbrixRecordWindowsModify rs(&Db());
    rs.m_strFilter = "1=2";
    rs.Open(CRecordset::dynaset);
    Db().SetAutoCommit(false);
    Db().BeginTrans();
    for (int nKey : {2, 99}) {
        rs.m_strFilter = QStringLiteral("([%1] = %2)").arg(FLD_PRIME_KEY).arg(nKey);
        rs.Requery();
        // Key 99 has no row, so there is nothing to mark.
        if (rs.IsEOF())
            continue; // deleted meanwhile: nothing to mark
        rs.Edit();
        rs.m_nRead = 1;
        EXPECT_TRUE(rs.Update());
    }
    EXPECT_TRUE(Db().CommitTrans());

    CODBCOmbrixRecordWindows check(&Db());
    check.m_strSort = "[FLD_PRIME_KEY]";
    check.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    // Only key 2 is marked; key 1 keeps 0, its source is unchanged, and its text reads back at
    // 65536 characters.
    EXPECT_EQ(check.m_FLD_READ, 0);
    check.MoveNext();
    EXPECT_EQ(check.m_FLD_READ, 1);
    EXPECT_EQ(check.m_FLD_SOURCE_NAME, "src");
    EXPECT_EQ(check.m_FLD_TEXT.size(), 65536);
}

TEST_P(CCompanionRecordsetsTest, ValueListsReadTheirColumnCutTo255Characters)
{
    AddWindows(1, 1, "Security", LongText(300));
    AddWindows(2, 2, "Security", "short");
    AddWindows(3, 3, "Application", LongText(10));

    CODBCOmbrixRecordWindowsSource sources(&Db());
    sources.Open(CRecordset::snapshot,
                 QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(FLD_SOURCE_NAME, TAB_WINDOWS_001),
                 CRecordset::readOnly);
    QSet<QString> setSources;
    for (; !sources.IsEOF(); sources.MoveNext())
        setSources.insert(sources.m_strValue);
    // DISTINCT gives each source once: two sources from three rows.
    EXPECT_EQ(setSources, QSet<QString>({"Security", "Application"}));

    // The prefix list: one row per record, no DISTINCT.
    CODBCOmbrixRecordWindowsPrefix prefixes(&Db());
    prefixes.Open(CRecordset::snapshot, QStringLiteral("SELECT %1 FROM %2").arg(FLD_TEXT, TAB_WINDOWS_001),
                  CRecordset::readOnly);
    QList<QString> astrPrefixes;
    for (; !prefixes.IsEOF(); prefixes.MoveNext())
        astrPrefixes.append(prefixes.m_strValue);
    // The query has no ORDER BY, so the values are sorted before comparing.
    std::sort(astrPrefixes.begin(), astrPrefixes.end());
    // The 300-character text comes back as its first 255 characters.
    EXPECT_EQ(astrPrefixes, QList<QString>({"short", LongText(10), LongText(255)}));
}

TEST_P(CCompanionRecordsetsTest, RecordNumbersAndSystemAuditSummary)
{
    AddWindows(1, 1, "src", "t", 7);
    AddWindows(2, 2, "src", "t", 5);
    AddWindows(3, 3, "src", "t", 4);
    AddWindows(4, 4, "src", "t", 9, "Application");
    CODBCOmbrixRecordWindowsRecNum numbers(&Db());
    // The first arg() fills %1 to %5 with names and values, and arg(5) then fills %6; keys 1 and 2
    // (numbers 7 and 5) match, key 3 is below 5 and key 4 is in the Application log.
    numbers.m_strFilter = QStringLiteral("([%1] = '%2') AND ([%3] = '%4') AND ([%5] >= %6)")
                              .arg("FLD_RECEIVED_NAME", "host", "FLD_LOGFILE", "System", "FLD_RECORD_NUMBER")
                              .arg(5);
    numbers.m_strSort = "FLD_RECORD_NUMBER ASC";
    numbers.Open(CRecordset::dynaset, {}, CRecordset::readOnly);
    QList<int> anNumbers;
    for (; !numbers.IsEOF(); numbers.MoveNext())
        anNumbers.append(numbers.m_nRecordNumber);
    EXPECT_EQ(anNumbers, QList<int>({5, 7}));

    {
        CODBCOmbrixRecordSysAudit rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        rs.AddNew();
        rs.m_FLD_SYS_AUDIT_PRIME_KEY = 3;
        rs.m_FLD_SYS_AUDIT_TITLE = "Title";
        rs.m_FLD_SYS_AUDIT_CATEGORY = "Category";
        rs.m_FLD_SYS_AUDIT_SYS_NAME = "Name";
        rs.m_FLD_SYS_AUDIT_SYS_PLATFORM = "Platform";
        rs.m_FLD_SYS_AUDIT_SYS_USERNAME = "User";
        ASSERT_TRUE(rs.Update());
    }
    CODBCOmbrixRecordSysAuditSummary summary(&Db());
    // The empty arguments leave no text before the columns and nothing after the table name, so
    // the query reads the five summary columns of every audit row.
    summary.Open(CRecordset::dynaset,
                 QStringLiteral("SELECT %1 %2,%3,%4,%5,%6 FROM [%7] %8 %9")
                     .arg("", "FLD_SYS_AUDIT_PRIME_KEY", "FLD_SYS_AUDIT_TITLE", "FLD_SYS_AUDIT_CATEGORY",
                          "FLD_SYS_AUDIT_SYS_NAME", "FLD_SYS_AUDIT_SYS_PLATFORM", "TAB_SYS_AUDIT_006", "",
                          ""),
                 CRecordset::readOnly);
    ASSERT_FALSE(summary.IsEOF());
    EXPECT_EQ(summary.m_FLD_SYS_AUDIT_PRIME_KEY, 3);
    EXPECT_EQ(summary.m_FLD_SYS_AUDIT_TITLE, "Title");
    EXPECT_EQ(summary.m_FLD_SYS_AUDIT_CATEGORY, "Category");
    EXPECT_EQ(summary.m_FLD_SYS_AUDIT_SYS_NAME, "Name");
    EXPECT_EQ(summary.m_FLD_SYS_AUDIT_SYS_PLATFORM, "Platform");
}

// Creates the parameterized tests once per database setup the macro provides.
TARVEX_INSTANTIATE_ODBC_TEST(CCompanionRecordsetsTest);
