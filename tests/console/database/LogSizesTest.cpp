/*
 * Tests how CLogDatabase lists the files of a data source's database with their sizes in whole
 * megabytes. GetFileRule picks a rule from the system name the connection reports, and each rule
 * reads its own source: catalog tables for SQL Server and Oracle, the database name for Access,
 * and the backend's own file or database for the backends that run here. The SQLite fixture fakes
 * the other systems by attaching in-memory databases named as their catalog schemas and creating
 * the catalog tables in them. It then overwrites the reported system name before each
 * GetDatabaseFiles call.
 */
#include "console/database/LogDatabase.h"

#include "tests/support/CapturedLog.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates or truncates the file and resizes it to exactly nBytes, so FileMegabytes has a known
// size to read.
void WriteFileOfSize(const QString& strPath, qint64 nBytes)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(nBytes));
}

} // namespace

// The same reading of the name as the connection's dialect: a connection that writes Oracle's
// statements finds Oracle's files.
TEST(LogDatabaseSizes, TheRuleIsTheSystemOfTheConnectionsDialect)
{
    using Rule = CLogDatabase::FileRule;
    // The match ignores case and a leading space and accepts a version after the name. An empty
    // name gets the SQL Server rule.
    const std::pair<const char*, Rule> CASES[] = {
        {"ACCESS", Rule::Access},
        {"Access", Rule::Access},
        {"ORACLE", Rule::Oracle},
        {"Oracle", Rule::Oracle},
        {"Oracle 19", Rule::Oracle},
        {" oracle", Rule::Oracle},
        {"Microsoft SQL Server", Rule::SqlServer},
        {"SQLite", Rule::Sqlite},
        {"PostgreSQL", Rule::PostgreSql},
        {"", Rule::SqlServer},
    };
    for (const auto& [pName, rule] : CASES)
        EXPECT_EQ(CLogDatabase::GetFileRule(pName), rule) << pName;
}

TEST(LogDatabaseSizes, SizesAreWholeMegabytesRoundedUp)
{
    // Megabytes are 1048576 bytes rounded up: 0 stays 0, both 1 byte and exactly 1048576 bytes
    // give 1, and one byte more gives 2.
    const std::pair<qint64, quint32> CASES[] = {{0, 0}, {1, 1}, {1048576, 1}, {1048577, 2}};
    QTemporaryDir dir;
    for (const auto& [nBytes, nMegabytes] : CASES) {
        EXPECT_EQ(CLogDatabase::BytesToMegabytes(quint64(nBytes)), nMegabytes) << nBytes;
        const QString strPath = dir.filePath(QString::number(nBytes));
        WriteFileOfSize(strPath, nBytes);
        EXPECT_EQ(CLogDatabase::FileMegabytes(strPath), nMegabytes) << nBytes;
    }
    // Five gibibytes, a byte count beyond 32 bits, give 5 × 1024 = 5120 megabytes. A missing file
    // counts as 0.
    EXPECT_EQ(CLogDatabase::BytesToMegabytes(5ull << 30), 5120u);
    EXPECT_EQ(CLogDatabase::FileMegabytes(dir.filePath("missing")), 0u);
}

class CLogDatabaseSizesTest : public COdbcTest
{
};

TEST_P(CLogDatabaseSizesTest, TheDatabaseOfTheDataSourceIsListedWithItsSize)
{
    LogTables::Create(Db());
    CCapturedLog::DiscardHeld();
    CCapturedLog log;
    CLogDatabase db;
    // Both lists start with stale entries, and exactly one entry is expected afterwards, so the
    // call replaces their contents rather than appending.
    QStringList astrNames = {"stale"};
    CUIntArray anSizes = {7};
    ASSERT_TRUE(db.GetDatabaseFiles(m_strDsn, astrNames, anSizes))
        << db.GetMessageLog().join('\n').toStdString();
    ASSERT_EQ(astrNames.size(), 1);
    ASSERT_EQ(anSizes.size(), 1);
    // On PostgreSQL the entry is the database name the driver reports. On SQLite it is the
    // database file, compared by canonical path because the two spellings of the path may differ.
    if (IsPg()) {
        EXPECT_EQ(astrNames[0], CLogDatabase::GetInfoText(Db(), SQL_DATABASE_NAME));
        EXPECT_TRUE(astrNames[0].startsWith("tarvex_")) << astrNames[0].toStdString();
        EXPECT_GT(anSizes[0], 0u);
    } else {
        const QString strFile = TestDataSources::SqliteFile(m_strDsn);
        EXPECT_EQ(QFileInfo(astrNames[0]).canonicalFilePath(), QFileInfo(strFile).canonicalFilePath());
        EXPECT_EQ(anSizes[0], CLogDatabase::FileMegabytes(strFile));
        EXPECT_GT(anSizes[0], 0u);
    }
    // Listing on a working backend must leave nothing in the captured log.
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Texts().join('\n').toStdString();
}

TARVEX_INSTANTIATE_ODBC_TEST(CLogDatabaseSizesTest);

// The rules of the systems that do not run here, on an SQLite connection that reports their name:
// their catalog views are tables of attached databases named as the views' schemas.
class LogDatabaseSizesSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
        ASSERT_TRUE(m_db.Connect(m_strDsn));
        CCapturedLog::DiscardHeld();
    }

    // Runs the statements on the fixture's connection and overwrites the reported system name
    // through the reference GetDBMSName returns. It then lists into members that persist across
    // calls, while the object's message log keeps growing from one call to the next.
    void Run(const char* pDbmsName, const QStringList& astrStatements)
    {
        for (const QString& strStatement : astrStatements)
            m_db.GetDatabase()->ExecuteSQL(strStatement);
        m_db.GetDBMSName() = pDbmsName;
        m_bResult = m_db.GetDatabaseFiles(m_strDsn, m_astrNames, m_anSizes);
    }

    // The three error lines of a catalog that could not be read.
    void ExpectErrorBlock(const QStringList& astrLog, qsizetype nAt, const char* pTable)
    {
        // The block needs three lines from nAt on: the data source, the catalog table, and the
        // driver's error, whose text differs per driver and is checked by prefix only.
        ASSERT_GE(astrLog.size(), nAt + 3) << astrLog.join('\n').toStdString();
        EXPECT_EQ(astrLog[nAt], "Error Error opening DSN .: " + m_strDsn);
        EXPECT_EQ(astrLog[nAt + 1], QString("Error Table .............: ") + pTable);
        EXPECT_TRUE(astrLog[nAt + 2].startsWith("Error Error .............: "))
            << astrLog[nAt + 2].toStdString();
    }

    QString m_strDsn;
    CLogDatabase m_db;
    BOOL m_bResult = FALSE;
    QStringList m_astrNames;
    CUIntArray m_anSizes;
};

TEST_F(LogDatabaseSizesSqlite, SqlServerListsItsDataFilesInPagesRoundedUp)
{
    // Sizes are counted in 8192-byte pages: 1 page rounds up to 1 megabyte, 128 pages are exactly
    // 1, and 129 pages give 2. Trailing blanks of a file name are trimmed, and the row with status
    // 66 is not listed.
    Run("Microsoft SQL Server",
        {"ATTACH DATABASE ':memory:' AS dbo",
         "CREATE TABLE dbo.sysfiles (size INTEGER, status INTEGER, fileid INTEGER, name TEXT, filename TEXT)",
         "INSERT INTO dbo.sysfiles VALUES (1, 2, 1, 'one', 'C:\\data\\one.mdf   ')",
         "INSERT INTO dbo.sysfiles VALUES (128, 2, 2, 'full', 'C:\\data\\full.ndf')",
         "INSERT INTO dbo.sysfiles VALUES (129, 2, 3, 'over', 'C:\\data\\over.ndf')",
         "INSERT INTO dbo.sysfiles VALUES (5000, 66, 4, 'log', 'C:\\data\\log.ldf')"});
    EXPECT_TRUE(m_bResult);
    EXPECT_EQ(m_astrNames, QStringList({"C:\\data\\one.mdf", "C:\\data\\full.ndf", "C:\\data\\over.ndf"}));
    EXPECT_EQ(m_anSizes, CUIntArray({1, 1, 2}));
    // The server's page size cannot be read here: logged, and 8192-byte pages counted.
    const QStringList astrLog = m_db.GetMessageLog();
    EXPECT_EQ(astrLog.size(), 3);
    ExpectErrorBlock(astrLog, 0, "[master].[dbo].[spt_values]");

    // Without the file list the result is FALSE.
    Run("Microsoft SQL Server", {"DETACH DATABASE dbo"});
    EXPECT_FALSE(m_bResult);
    EXPECT_TRUE(m_astrNames.isEmpty());
    // The first run logged three lines and this run's page-size read three more, so the file
    // list's block starts at 6.
    ExpectErrorBlock(m_db.GetMessageLog(), 6, "[dbo].[sysfiles]");
}

TEST_F(LogDatabaseSizesSqlite, OracleListsTheFirstDataFileOfTheWindowsTablespaceTruncated)
{
    // TAB_WINDOWS_001 lies in tablespace LOGS, whose one file has 1572864 bytes, that is 1.5
    // megabytes, listed as 1 because this rule truncates. The syslog table's tablespace and its
    // file are not used.
    Run("Oracle", {"ATTACH DATABASE ':memory:' AS sys",
                   "CREATE TABLE sys.dba_tables (TABLE_NAME TEXT, TABLESPACE_NAME TEXT)",
                   "CREATE TABLE sys.dba_data_files (FILE_NAME TEXT, TABLESPACE_NAME TEXT, BYTES INTEGER)",
                   "INSERT INTO sys.dba_tables VALUES ('TAB_SYSLOG_001', 'OTHER')",
                   "INSERT INTO sys.dba_tables VALUES ('TAB_WINDOWS_001', 'LOGS')",
                   "INSERT INTO sys.dba_data_files VALUES ('/u01/other.dbf', 'OTHER', 99999999)",
                   "INSERT INTO sys.dba_data_files VALUES ('/u01/logs01.dbf', 'LOGS', 1572864)"});
    EXPECT_TRUE(m_bResult);
    EXPECT_EQ(m_astrNames, QStringList({"/u01/logs01.dbf"}));
    EXPECT_EQ(m_anSizes, CUIntArray({1}));
    EXPECT_TRUE(m_db.GetMessageLog().isEmpty()) << m_db.GetMessageLog().join('\n').toStdString();

    // Without rights on the dictionary: the error lines, then "Unknown".
    Run("ORACLE", {"DETACH DATABASE sys"});
    // An unreadable dictionary still gives TRUE with one entry, named Unknown, of size 0, and
    // three logged lines.
    EXPECT_TRUE(m_bResult);
    EXPECT_EQ(m_astrNames, QStringList({"Unknown"}));
    EXPECT_EQ(m_anSizes, CUIntArray({0}));
    EXPECT_EQ(m_db.GetMessageLog().size(), 3);
    ExpectErrorBlock(m_db.GetMessageLog(), 0, "sys.dba_tables");
}

// The tablespace's name, read from the dictionary, is looked up as a value, whatever it holds.
TEST_F(LogDatabaseSizesSqlite, OracleLooksUpATablespaceNameWithAnApostrophe)
{
    // The doubled apostrophe is SQL's escape, so the stored name is IT'S LOGS. Its file of 2097152
    // bytes gives exactly 2 megabytes.
    Run("Oracle", {"ATTACH DATABASE ':memory:' AS sys",
                   "CREATE TABLE sys.dba_tables (TABLE_NAME TEXT, TABLESPACE_NAME TEXT)",
                   "CREATE TABLE sys.dba_data_files (FILE_NAME TEXT, TABLESPACE_NAME TEXT, BYTES INTEGER)",
                   "INSERT INTO sys.dba_tables VALUES ('TAB_WINDOWS_001', 'IT''S LOGS')",
                   "INSERT INTO sys.dba_data_files VALUES ('/u01/other.dbf', 'OTHER', 99999999)",
                   "INSERT INTO sys.dba_data_files VALUES ('/u01/logs01.dbf', 'IT''S LOGS', 2097152)"});
    EXPECT_TRUE(m_bResult);
    EXPECT_EQ(m_astrNames, QStringList({"/u01/logs01.dbf"}));
    EXPECT_EQ(m_anSizes, CUIntArray({2}));
    EXPECT_TRUE(m_db.GetMessageLog().isEmpty()) << m_db.GetMessageLog().join('\n').toStdString();
}

TEST_F(LogDatabaseSizesSqlite, AccessNamesTheDatabaseFileAndAMissingOneHasNoSize)
{
    // The Access rule names the file as the reported database name with .mdb appended.
    const QString strMdb = m_db.GetInfoString(SQL_DATABASE_NAME) + ".mdb";
    Run("ACCESS", {});
    EXPECT_TRUE(m_bResult);
    EXPECT_EQ(m_astrNames, QStringList({strMdb}));
    // The file does not exist yet, so its size is 0. After 1048577 bytes are written, it is 2.
    EXPECT_EQ(m_anSizes, CUIntArray({0}));

    WriteFileOfSize(strMdb, 1048577);
    Run("Access", {});
    EXPECT_EQ(m_astrNames, QStringList({strMdb}));
    EXPECT_EQ(m_anSizes, CUIntArray({2}));
    EXPECT_TRUE(m_db.GetMessageLog().isEmpty());
}

TEST_F(LogDatabaseSizesSqlite, ADataSourceThatDoesNotOpenGivesFalseAndEmptyLists)
{
    CShortOpenSettings settings;
    m_astrNames = {"stale"};
    m_anSizes = {7};
    // Even on failure both lists are emptied, so no stale entry survives.
    EXPECT_FALSE(m_db.GetDatabaseFiles(TestDataSources::AddUnreachable(), m_astrNames, m_anSizes));
    EXPECT_TRUE(m_astrNames.isEmpty());
    EXPECT_TRUE(m_anSizes.isEmpty());
}
