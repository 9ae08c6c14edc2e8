/*
 * Runs CLogDatabase's structure check, its index pass and its table creation on each ODBC test
 * backend, and compares the outcome with the LOG_SCHEMA rows. Each call writes a message log of
 * lines that begin with "OK", "Warning" or "Error". The tests read that log, together with the
 * columns and indexes that LogTables lists from the live database and the pauses recorded by
 * CRecordedPauses. Helpers turn the schema into the expected column lists (lower case, for this
 * system) and sorted index-name lists, matching the lower-case names read back from the database.
 */
#include "console/database/LogDatabase.h"

#include "console/database/SqlTypeMap.h"
#include "tests/console/database/TypeInfoRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordedPauses.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

namespace {

// The view is copied and then lowercased, so schema names can be compared with the lower-case
// names the database lists.
QString Lower(QStringView str)
{
    return str.toString().toLower();
}

// The lines of the message log from the first one that starts with the text on.
QStringList From(const QStringList& astrLog, const QString& strStart)
{
    // A linear scan. It returns everything from the first matching line to the end, or an empty
    // list when no line starts with the text, which the caller checks for.
    for (qsizetype i = 0; i < astrLog.size(); ++i) {
        if (astrLog[i].startsWith(strStart))
            return astrLog.mid(i);
    }
    return {};
}

class CDatabaseStructureTest : public COdbcTest
{
protected:
    // The name passed to SchemaRow::AppliesTo, so that columns meant for only one system are left
    // out on the other.
    QString Dbms() const { return IsPg() ? QStringLiteral("postgresql") : QStringLiteral("sqlite"); }

    // The schema's columns of a table on this system, in order, and its index names, lower case.
    QStringList SchemaColumns(QStringView strTable) const
    {
        // The columns are kept in schema order, because the check must create them in exactly that
        // order.
        QStringList astrColumns;
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (row.strTable == strTable && row.AppliesTo(Dbms()))
                astrColumns.append(Lower(row.strColumn));
        }
        return astrColumns;
    }
    static QStringList SchemaIndexes(QStringView strTable)
    {
        // Index rows are not filtered by system. Each name comes from LogSchema::IndexName with
        // the row's index number, and the list is sorted so that the comparison ignores creation
        // order.
        QStringList astrIndexes;
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (row.strTable == strTable && row.bIndex)
                astrIndexes.append(LogSchema::IndexName(strTable, row.nIndexNumber).toLower());
        }
        astrIndexes.sort();
        return astrIndexes;
    }
    // The indexes on a table that the schema names (PostgreSQL adds one for the primary key).
    QStringList CreatedIndexes(QStringView strTable)
    {
        // Keeping only names that contain "_idx_" leaves out indexes that the check did not create
        // from the schema.
        return LogTables::Indexes(Db(), strTable).filter(QStringLiteral("_idx_"));
    }

    // Records the retry pauses for the length of each test; a run in which nothing fails expects
    // none.
    CRecordedPauses m_pauses;
};

} // namespace

// On a fresh data source, the log starts with the checking line and ends with "correct" and "---".
// It holds one "not defined" warning per table, in creation order, and one provider line. No line
// contains "Error" and no pause is taken.
TEST_P(CDatabaseStructureTest, FreshDataSourceGetsEveryTableInColumnOrderWithItsIndexes)
{
    CLogDatabase db;
    EXPECT_TRUE(db.CheckDatabaseStructure(m_strDsn));
    const QStringList& astrLog = db.GetMessageLog();

    EXPECT_EQ(astrLog.front(), "OK Checking ODBC DSN \"" + m_strDsn + "\" database structure...");
    EXPECT_EQ(astrLog.mid(astrLog.size() - 2), (QStringList{"OK Database structure is correct", "OK ---"}));
    QStringList astrMissing;
    for (const QString& strLine : astrLog) {
        if (strLine.startsWith(QStringLiteral("Warning Table ")))
            astrMissing.append(strLine);
    }
    QStringList astrExpected;
    for (QStringView strTable : LOG_TABLES_CREATION_ORDER)
        astrExpected.append("Warning Table " + strTable.toString() + " not defined -");
    EXPECT_EQ(astrMissing, astrExpected);
    EXPECT_TRUE(astrLog.contains(IsPg() ? "Warning Database provider [PostgreSQL]."
                                        : "Warning Database provider [SQLite]."));
    EXPECT_FALSE(astrLog.join(u'\n').contains(QStringLiteral("Error")));
    EXPECT_TRUE(m_pauses.Seconds().isEmpty());

    for (QStringView strTable : LOG_TABLES_CREATION_ORDER) {
        // Each created table must have the schema's columns in schema order and exactly the
        // schema's indexes.
        const QList<QPair<QString, QString>> columns = LogTables::Columns(Db(), strTable);
        QStringList astrNames;
        for (const auto& column : columns)
            astrNames.append(column.first);
        EXPECT_EQ(astrNames, SchemaColumns(strTable)) << strTable.toString().toStdString();
        // A date and time column is a timestamp without a zone, never a date.
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (row.strTable != strTable || row.nSqlType != SQL_DATETIME)
                continue;
            // indexOf gives -1 for a missing column, and QList::value then returns an empty pair,
            // so a missing column fails the type comparison instead of reading out of range.
            const QString strType = columns.value(astrNames.indexOf(Lower(row.strColumn))).second;
            EXPECT_EQ(strType, IsPg() ? "timestamp without time zone" : "timestamp");
        }
        EXPECT_EQ(CreatedIndexes(strTable), SchemaIndexes(strTable)) << strTable.toString().toStdString();
    }
    // Fixed counts guard the schema itself: on this system TAB_SYSLOG_001 has 13 columns and
    // TAB_WINDOWS_001 has 20.
    EXPECT_EQ(SchemaColumns(TAB_SYSLOG_001).size(), 13);
    EXPECT_EQ(SchemaColumns(TAB_WINDOWS_001).size(), 20);
}

TEST_P(CDatabaseStructureTest, SecondRunFindsNothingMissingAndCreatesNothing)
{
    CLogDatabase first;
    ASSERT_TRUE(first.CheckDatabaseStructure(m_strDsn));
    CLogDatabase second;
    // A second check on the same data source logs only the three framing lines, so nothing is
    // reported missing or created twice.
    EXPECT_TRUE(second.CheckDatabaseStructure(m_strDsn));
    EXPECT_EQ(second.GetMessageLog(),
              (QStringList{"OK Checking ODBC DSN \"" + m_strDsn + "\" database structure...",
                           "OK Database structure is correct", "OK ---"}));
}

TEST_P(CDatabaseStructureTest, CreatedTablesHoldTheRowsOfTheRecordsets)
{
    CLogDatabase db;
    ASSERT_TRUE(db.CheckDatabaseStructure(m_strDsn));
    // The fields are year, month, day, hour, minute, second and fraction, the same order the
    // read-back comparison uses.
    const TIMESTAMP_STRUCT time{2026, 3, 29, 2, 30, 15, 0};
    QByteArray bytes;
    // char(i * 31) wraps every 256 values, giving 70000 bytes of non-text data that a binary
    // column must store unchanged.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 31));
    {
        CODBCOmbrixRecordALL all(&Db());
        // The filter "1=2" opens each recordset with no rows, so AddNew appends without loading
        // any stored rows.
        all.m_strFilter = "1=2";
        all.Open();
        all.AddNew();
        all.m_FLD_PRIME_KEY = 1;
        all.m_FLD_TIMESTAMP = time;
        all.m_FLD_RECORD_TEXT = QString(5000, u'x');
        ASSERT_TRUE(all.Update());
        CODBCOmbrixRecordSysAudit audit(&Db());
        audit.m_strFilter = "1=2";
        audit.Open();
        audit.AddNew();
        audit.m_FLD_SYS_AUDIT_PRIME_KEY = 1;
        audit.m_FLD_SYS_AUDIT_TIMESTAMP_START = time;
        audit.m_FLD_SYS_AUDIT_BINARY = bytes;
        ASSERT_TRUE(audit.Update());
    }
    // The writing recordsets were closed when the block above ended. Opened without a filter,
    // these read the first stored row of each table.
    CODBCOmbrixRecordALL all(&Db());
    all.Open();
    ASSERT_FALSE(all.IsEOF());
    EXPECT_EQ(all.m_FLD_TIMESTAMP, time);
    EXPECT_EQ(all.m_FLD_RECORD_TEXT, QString(5000, u'x'));
    CODBCOmbrixRecordSysAudit audit(&Db());
    audit.Open();
    ASSERT_FALSE(audit.IsEOF());
    EXPECT_EQ(audit.m_FLD_SYS_AUDIT_TIMESTAMP_START, time);
    EXPECT_EQ(audit.m_FLD_SYS_AUDIT_BINARY, bytes);
}

TEST_P(CDatabaseStructureTest, ExistingTableIsLeftAsItIsWhateverTheCaseOfItsName)
{
    // A table of the schema, made earlier in lower case and without most of its columns.
    Db().ExecuteSQL(QStringLiteral("CREATE TABLE tab_version_001(FLD_PRIME_KEY integer)"));
    CLogDatabase db;
    EXPECT_TRUE(db.CheckDatabaseStructure(m_strDsn));
    EXPECT_FALSE(db.GetMessageLog().contains("Warning Table TAB_VERSION_001 not defined -"));
    EXPECT_TRUE(db.GetMessageLog().contains("Warning Table TAB_VMS_001 not defined -"));
    EXPECT_EQ(LogTables::Columns(Db(), u"tab_version_001").size(), 1);
    EXPECT_TRUE(CreatedIndexes(u"tab_version_001").isEmpty());
}

TEST_P(CDatabaseStructureTest, StatementThatFailsIsTriedThreeTimesAndTheCheckFails)
{
    // The name of an index of TAB_ALL_999 is taken by another table's index.
    Db().ExecuteSQL(QStringLiteral("CREATE TABLE T_OTHER(A integer)"));
    Db().ExecuteSQL(QStringLiteral("CREATE INDEX TAB_ALL_999_IDX_002 ON T_OTHER (A)"));
    const QString strIndex =
        QStringLiteral("CREATE INDEX TAB_ALL_999_IDX_002 ON TAB_ALL_999 (FLD_RECEIVED_NAME)");

    CLogDatabase db;
    EXPECT_FALSE(db.CheckDatabaseStructure(m_strDsn));
    const QStringList& astrLog = db.GetMessageLog();

    // Counting from the first "OK <statement>" line keeps the counts to that statement's tries and
    // to what follows them.
    const QStringList astrTries = From(astrLog, "OK " + strIndex);
    ASSERT_FALSE(astrTries.isEmpty());
    // Each try logs three error lines: the driver error, the action and the SQL.
    EXPECT_EQ(astrTries.filter(QStringLiteral("Error Execute SQL Error")).size(), 3);
    EXPECT_EQ(astrTries.filter(QStringLiteral("Error Action ..: Create Index")).size(), 3);
    EXPECT_EQ(astrTries.filter("Error SQL .....: " + strIndex).size(), 3);
    EXPECT_EQ(astrTries.filter(QStringLiteral("OK Retry in 5 seconds...")).size(), 2);
    // Pauses come only between tries, so three tries give two pauses of 5 seconds each.
    EXPECT_EQ(m_pauses.Seconds(), (QList<int>{5, 5}));
    // The next statements run, the other tables are made, and the check says it failed.
    EXPECT_TRUE(
        astrLog.contains(QStringLiteral("OK CREATE INDEX TAB_ALL_999_IDX_004 ON TAB_ALL_999 (FLD_READ)")));
    EXPECT_EQ(LogTables::Columns(Db(), TAB_WINDOWS_001).size(), 20);
    EXPECT_EQ(astrLog.mid(astrLog.size() - 2),
              (QStringList{"Error Database structure is not correct", "OK ---"}));
}

TEST_P(CDatabaseStructureTest, ApplyAllIndicesWarnsOncePerExistingIndexAndMakesTheMissingOne)
{
    CLogDatabase check;
    ASSERT_TRUE(check.CheckDatabaseStructure(m_strDsn));
    // After a full check, exactly one index is dropped.
    Db().ExecuteSQL(QStringLiteral("DROP INDEX TAB_ALL_999_IDX_002"));

    CLogDatabase db;
    // ApplyAllIndices tries every schema index in schema order. Indexes that already exist log as
    // "Warning", the missing one as "OK", and the list is framed by opening and finishing lines.
    EXPECT_TRUE(db.ApplyAllIndices(m_strDsn));
    QStringList astrExpected{"OK Applying all indices to ODBC DSN \"" + m_strDsn + "\" database -",
                             "OK Please ignore all errors and warnings."};
    for (const SchemaRow& row : LOG_SCHEMA) {
        if (!row.bIndex)
            continue;
        const QString strSQL = LogSchema::CreateIndexStatement(row.strTable, row.nIndexNumber, row.strColumn);
        const bool bMissing = row.strTable == TAB_ALL_999 && row.nIndexNumber == 2;
        astrExpected.append((bMissing ? "OK " : "Warning ") + strSQL);
    }
    astrExpected.append({"OK Finished", "OK ---"});
    EXPECT_EQ(db.GetMessageLog(), astrExpected);
    // The dropped index is there again.
    EXPECT_EQ(CreatedIndexes(TAB_ALL_999), SchemaIndexes(TAB_ALL_999));
}

// The alarms service's table: its own schema, numbered by position, one try per statement.
TEST_P(CDatabaseStructureTest, TableOfAnotherSchemaByTheAlarmsServiceRules)
{
    // The rows flagged for an index are FLD_A at position 0 and FLD_C at position 2. Their index
    // names are numbered by position, so the pre-made TBL_T_IDX_002 clashes with the second index
    // statement.
    const SchemaRow rows[] = {
        {u"", u"TBL_T", u"FLD_A", SQL_INTEGER, 0, true, true, 0, FieldBinding::NONE, 0},
        {u"", u"TBL_T", u"FLD_B", SQL_VARCHAR, 64, false, false, 0, FieldBinding::NONE, 0},
        {u"", u"TBL_T", u"FLD_C", SQL_DATETIME, 0, false, true, 0, FieldBinding::NONE, 0},
    };
    Db().ExecuteSQL(QStringLiteral("CREATE TABLE T_OTHER(A integer)"));
    Db().ExecuteSQL(QStringLiteral("CREATE INDEX TBL_T_IDX_002 ON T_OTHER (A)"));

    CLogDatabase db;
    // The type map is built here by hand, because CreateTable is called without the structure
    // check.
    db.BuildTypeMap(&Db());
    // Under the alarms rules, a failing statement fails the table after one try, with no retry, no
    // pause and no provider line. The index made before the failure stays in place.
    EXPECT_FALSE(db.CreateTable(Db(), u"TBL_T", rows, CLogDatabase::ALARMS_TABLE_RULES));
    const QStringList& astrLog = db.GetMessageLog();
    EXPECT_EQ(astrLog.front(), "Warning Table TBL_T not defined");
    EXPECT_TRUE(astrLog.filter(QStringLiteral("Database provider")).isEmpty());
    EXPECT_EQ(astrLog.filter(QStringLiteral("Error Execute SQL Error")).size(), 1);
    EXPECT_TRUE(astrLog.filter(QStringLiteral("Retry")).isEmpty());
    EXPECT_TRUE(m_pauses.Seconds().isEmpty());
    EXPECT_EQ(LogTables::Indexes(Db(), u"TBL_T").filter(QStringLiteral("_idx_")),
              QStringList{"tbl_t_idx_000"});

    // Once it exists, nothing is written.
    CLogDatabase again;
    again.BuildTypeMap(&Db());
    // On a table that already exists, CreateTable returns true and writes nothing to the log.
    EXPECT_TRUE(again.CreateTable(Db(), u"TBL_T", rows, CLogDatabase::ALARMS_TABLE_RULES));
    EXPECT_TRUE(again.GetMessageLog().isEmpty());
}

// The type map of the driver that runs here is the one of its recorded rows.
TEST_P(CDatabaseStructureTest, TypeMapOfTheLiveDriverIsThatOfItsRecordedRows)
{
    // Picks the recorded type-info rows for the driver in use. The map built from the live driver
    // must equal the one SqlTypeMap::Build makes from those rows.
    const TypeInfoRows::DRIVER& driver = IsPg() ? TypeInfoRows::PSQLODBC : TypeInfoRows::SQLITE3;
    CLogDatabase db;
    db.BuildTypeMap(&Db());
    EXPECT_EQ(db.GetTypeMap(), SqlTypeMap::Build(driver.strDriverFile, driver.rows));
    EXPECT_EQ(db.GetTypeMap().size(), 5);
    // A null database leaves the map that was already built unchanged.
    db.BuildTypeMap(nullptr);
    EXPECT_EQ(db.GetTypeMap().size(), 5);
}

TARVEX_INSTANTIATE_ODBC_TEST(CDatabaseStructureTest);

TEST(DatabaseStructureSqlite, DatabaseThatDoesNotOpenFailsTheCheck)
{
    // The data source does not open. The log holds exactly six lines; the fourth carries the
    // driver's own message, so only its prefix is checked.
    const QString strDsn = TestDataSources::AddUnreachable();
    CLogDatabase db;
    EXPECT_FALSE(db.CheckDatabaseStructure(strDsn));
    const QStringList& astrLog = db.GetMessageLog();
    ASSERT_EQ(astrLog.size(), 6) << astrLog.join(u'\n').toStdString();
    EXPECT_EQ(astrLog[0], "OK Checking ODBC DSN \"" + strDsn + "\" database structure...");
    EXPECT_EQ(astrLog[1], "Error Error opening database");
    EXPECT_EQ(astrLog[2], "Error Connect ..: DSN=" + strDsn);
    EXPECT_TRUE(astrLog[3].startsWith(QStringLiteral("Error Error ....: ")));
    EXPECT_EQ(astrLog[4], "Error Database structure could not be checked");
    EXPECT_EQ(astrLog[5], "OK ---");
}

// A database that one SQLite path made is complete for the other: SQLite's API and the ODBC driver
// see the same tables, columns and type map.
TEST(DatabaseStructureSqlite, StructureMadeOnOnePathIsCorrectOnTheOther)
{
    // The path variable is saved so it can be set back after both rounds.
    const QByteArray saved = qgetenv("TARVEX_SQLITE_PATH");
    // Each round uses a new SQLite data source. One path creates the structure and the other
    // checks it, which must find no table missing and must build the same type map.
    for (const auto& [pMaker, pChecker] : {std::pair{"native", "odbc"}, std::pair{"odbc", "native"}}) {
        SCOPED_TRACE(pMaker);
        const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
        CRecordedPauses pauses;
        qputenv("TARVEX_SQLITE_PATH", pMaker);
        CLogDatabase maker;
        ASSERT_TRUE(maker.CheckDatabaseStructure(strDsn));
        qputenv("TARVEX_SQLITE_PATH", pChecker);
        CLogDatabase checker;
        EXPECT_TRUE(checker.CheckDatabaseStructure(strDsn));
        const QStringList& astrLog = checker.GetMessageLog();
        EXPECT_TRUE(astrLog.filter(QStringLiteral("Warning Table ")).isEmpty())
            << astrLog.join(u'\n').toStdString();
        EXPECT_EQ(astrLog.mid(astrLog.size() - 2),
                  (QStringList{"OK Database structure is correct", "OK ---"}));
        EXPECT_EQ(checker.GetTypeMap(), maker.GetTypeMap());
    }
    qputenv("TARVEX_SQLITE_PATH", saved);
}
