/*
 * Exercises the read marks of CLogDatabase. For each log table kind, the object is opened on a
 * data source, a transaction is begun, rows are marked read or unread by key, and then the
 * transaction is committed and the object closed, in that order. The fixture's own connection Db()
 * seeds the rows and reads them back, so a second connection checks what CLogDatabase wrote.
 * Failures are checked through GetMessageLog, whose lines are matched exactly or by prefix.
 * TARVEX_INSTANTIATE_ODBC_TEST runs every test once per ODBC backend.
 */
#include "console/database/LogDatabase.h"

#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/OdbcTest.h"

#include <gtest/gtest.h>

namespace {

class CLogDatabaseReadMarksTest : public CLogTablesFixture
{
};

TEST_P(CLogDatabaseReadMarksTest, ABatchIsCommittedAsOne)
{
    constexpr int ROWS = 250;
    // The 250 unread rows are seeded in one explicit transaction of the fixture's connection. The
    // ASSERT stops the test if that commit fails, since every later count depends on these rows.
    Db().SetAutoCommit(false);
    Db().BeginTrans();
    for (int nKey = 1; nKey <= ROWS; ++nKey)
        Db().ExecuteSQL(
            QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY, FLD_READ) VALUES (%1, 0)").arg(nKey));
    ASSERT_TRUE(Db().CommitTrans());
    const QString strReadRows = QStringLiteral("SELECT COUNT(*) FROM TAB_SYSLOG_001 WHERE FLD_READ = 1");

    CLogDatabase db;
    ASSERT_TRUE(db.OpenModifySyslog(m_strDsn));
    db.BeginTransModifySyslog();
    for (int nKey = 1; nKey <= ROWS; ++nKey)
        db.ModifySyslog(nKey, CLogDatabase::MARK_READ);
    // Nothing is visible to others before the commit.
    EXPECT_EQ(LogTables::Numbers(Db(), strReadRows, 1), (QList<QList<int>>{{0}}));
    EXPECT_TRUE(db.CommitTransModifySyslog());
    db.CloseModifySyslog();

    // After the commit and close, all 250 rows count as read, so every Modify of the batch reached
    // the table together.
    EXPECT_EQ(LogTables::Numbers(Db(), strReadRows, 1), (QList<QList<int>>{{ROWS}}));
    // Streaming the joined log prints every logged line whenever the log is not empty.
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join(u'\n').toStdString();
}

TEST_P(CLogDatabaseReadMarksTest, ModesAndMissingKeysOnEveryKind)
{
    // Member-function pointers to one kind's five calls, so a single loop can drive every table
    // kind through the same open, begin, modify, commit and close sequence.
    struct Kind
    {
        QStringView strTable;
        BOOL (CLogDatabase::*pOpen)(const QString&);
        void (CLogDatabase::*pBegin)();
        void (CLogDatabase::*pModify)(int, int);
        BOOL (CLogDatabase::*pCommit)();
        void (CLogDatabase::*pClose)();
    };
    const Kind kinds[] = {
        {TAB_ALL_999, &CLogDatabase::OpenModifyALL, &CLogDatabase::BeginTransModifyALL,
         &CLogDatabase::ModifyALL, &CLogDatabase::CommitTransModifyALL, &CLogDatabase::CloseModifyALL},
        {TAB_SNMP_001, &CLogDatabase::OpenModifySNMP, &CLogDatabase::BeginTransModifySNMP,
         &CLogDatabase::ModifySNMP, &CLogDatabase::CommitTransModifySNMP, &CLogDatabase::CloseModifySNMP},
        {TAB_SYSLOG_001, &CLogDatabase::OpenModifySyslog, &CLogDatabase::BeginTransModifySyslog,
         &CLogDatabase::ModifySyslog, &CLogDatabase::CommitTransModifySyslog,
         &CLogDatabase::CloseModifySyslog},
        {TAB_WINDOWS_001, &CLogDatabase::OpenModifyWindows, &CLogDatabase::BeginTransModifyWindows,
         &CLogDatabase::ModifyWindows, &CLogDatabase::CommitTransModifyWindows,
         &CLogDatabase::CloseModifyWindows},
        {TAB_VMS_001, &CLogDatabase::OpenModifyOpenVMS, &CLogDatabase::BeginTransModifyOpenVMS,
         &CLogDatabase::ModifyOpenVMS, &CLogDatabase::CommitTransModifyOpenVMS,
         &CLogDatabase::CloseModifyOpenVMS},
        {TAB_OTHER_004, &CLogDatabase::OpenModifyOther, &CLogDatabase::BeginTransModifyOther,
         &CLogDatabase::ModifyOther, &CLogDatabase::CommitTransModifyOther, &CLogDatabase::CloseModifyOther},
    };
    // One object serves all six kinds, so the empty-log check after the loop covers the calls of
    // every kind together.
    CLogDatabase db;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.strTable.toString().toStdString());
        const QString strTable = kind.strTable.toString();
        // Keys 1 and 3 start unread and keys 2 and 4 start read, so each Modify call below meets a
        // known state.
        for (const auto& [nKey, nRead] : {std::pair{1, 0}, {2, 1}, {3, 0}, {4, 1}})
            Db().ExecuteSQL(QStringLiteral("INSERT INTO %1 (FLD_PRIME_KEY, FLD_READ) VALUES (%2, %3)")
                                .arg(strTable)
                                .arg(nKey)
                                .arg(nRead));

        ASSERT_TRUE((db.*kind.pOpen)(m_strDsn));
        (db.*kind.pBegin)();
        (db.*kind.pModify)(1, CLogDatabase::MARK_READ);
        (db.*kind.pModify)(2, CLogDatabase::MARK_UNREAD);
        (db.*kind.pModify)(3, 2);                        // no such mode: nothing changes
        (db.*kind.pModify)(4, CLogDatabase::MARK_READ);  // read already
        (db.*kind.pModify)(99, CLogDatabase::MARK_READ); // no such row
        EXPECT_TRUE((db.*kind.pCommit)());
        (db.*kind.pClose)();

        // Expected: key 1 is now read, key 2 is unread, key 3 is unchanged by mode 2, key 4 is
        // still read, and key 99 added no row.
        EXPECT_EQ(
            LogTables::Numbers(
                Db(),
                QStringLiteral("SELECT FLD_PRIME_KEY, FLD_READ FROM %1 ORDER BY FLD_PRIME_KEY").arg(strTable),
                2),
            (QList<QList<int>>{{1, 1}, {2, 0}, {3, 0}, {4, 1}}));
    }
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join(u'\n').toStdString();
}

TEST_P(CLogDatabaseReadMarksTest, TableThatDoesNotOpenIsLoggedAndEveryMarkFails)
{
    Db().ExecuteSQL(QStringLiteral("DROP TABLE TAB_VMS_001"));

    CLogDatabase db;
    // The table is gone, so the open returns FALSE. The later calls are still made, and the commit
    // still returns TRUE.
    EXPECT_FALSE(db.OpenModifyOpenVMS(m_strDsn));
    db.BeginTransModifyOpenVMS();
    db.ModifyOpenVMS(1, CLogDatabase::MARK_READ);
    db.ModifyOpenVMS(2, CLogDatabase::MARK_READ);
    EXPECT_TRUE(db.CommitTransModifyOpenVMS());
    db.CloseModifyOpenVMS();

    const QStringList& astrLog = db.GetMessageLog();
    // The failed open logs three lines, then each Modify call adds one identical line, two here.
    ASSERT_EQ(astrLog.size(), 5) << astrLog.join(u'\n').toStdString();
    EXPECT_EQ(astrLog[0], "Error Error opening DSN .: " + m_strDsn);
    EXPECT_EQ(astrLog[1], "Error Table .............: [TAB_VMS_001]");
    // The third line carries the driver's own error text, which differs per backend, so only its
    // prefix and the table's name, in any case, are checked.
    EXPECT_TRUE(astrLog[2].startsWith("Error Error .............: ")) << astrLog[2].toStdString();
    EXPECT_TRUE(astrLog[2].contains("TAB_VMS_001", Qt::CaseInsensitive)) << astrLog[2].toStdString();
    EXPECT_EQ(astrLog[3], "Error Error modifying record: The recordset is not open");
    EXPECT_EQ(astrLog[4], astrLog[3]);
}

TEST_P(CLogDatabaseReadMarksTest, DataSourceThatDoesNotOpenGivesFalse)
{
    const QString strDsn = TestDataSources::AddUnreachable();
    CLogDatabase db;
    EXPECT_FALSE(db.OpenModifyALL(strDsn));
    db.BeginTransModifyALL();
    db.ModifyALL(1, CLogDatabase::MARK_READ);
    // A table that does not open still lets the commit return TRUE, but a data source that does
    // not open makes it return FALSE, and the last line names the read marks rather than the
    // recordset.
    EXPECT_FALSE(db.CommitTransModifyALL());
    EXPECT_EQ(db.GetMessageLog().back(), "Error Error modifying record: The read marks are not open");
}

TARVEX_INSTANTIATE_ODBC_TEST(CLogDatabaseReadMarksTest);

} // namespace
