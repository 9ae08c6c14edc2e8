/*
 * Tests how CLogDatabase opens, reuses and reopens its ODBC connection, and how it formats the
 * lines of its message log. Connect tries up to five passes, and each failing pass writes a
 * seven-line error block. Every log line is also copied, without its prefix, to the activity log
 * that CCapturedLog collects. CScriptedOpener scripts which opens fail and records the connect
 * strings and timeouts it receives. The SQLite group resets the stored DSN parameters first, a
 * parameterized fixture repeats the connect checks on both drivers, and a PostgreSQL fixture ends
 * sessions to test reopening a dropped connection.
 */
#include "console/database/LogDatabase.h"

#include "console/database/DSNParameters.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Shows what the tests look at inside the object.
class CLogDatabaseProbe : public CLogDatabase
{
public:
    // The six table recordsets, each null or made on the object's connection.
    int TableRecordsets() const
    {
        // Counts the non-null recordsets and records a gtest failure for any recordset built on a
        // different connection, so a fully opened object gives 6 and one whose recordsets were
        // closed gives 0.
        int n = 0;
        const CRecordset* const apRecordsets[] = {
            TableRecordset<DataKind::ALL>(),     TableRecordset<DataKind::Other>(),
            TableRecordset<DataKind::SNMP>(),    TableRecordset<DataKind::Syslog>(),
            TableRecordset<DataKind::OpenVMS>(), TableRecordset<DataKind::Windows>()};
        for (const CRecordset* p : apRecordsets) {
            if (p) {
                EXPECT_EQ(p->m_pDatabase, m_pDatabase.get());
                ++n;
            }
        }
        return n;
    }
};

// Builds the block that one failing pass writes, with the pass number counted from zero. Five
// failures therefore show passes 0 to 4 "of 5". The default timeouts of 5 and 30 seconds are the
// values the scripted and short-settings tests expect to see in their blocks.
QStringList Block(const QString& strConnect, const QString& strError, int nPass, DWORD nLogin = 5,
                  DWORD nQuery = 30)
{
    return {
        "Error Exception opening database -",
        "Error Connect string ..: " + strConnect,
        "Error Exception .......: " + strError,
        "Error Ret code (hex) ..: FFFFFFFF",
        QStringLiteral("Error Login timeout ...: %1 seconds").arg(nLogin),
        QStringLiteral("Error Query timeout ...: %1 seconds").arg(nQuery),
        QStringLiteral("Error Pass ............: %1 of 5").arg(nPass),
    };
}

// The error text of each scripted failure, which appears as the exception line of that pass's
// block.
const QString SCRIPTED = QStringLiteral("Scripted failure: the server is away");

// ---- Opening in passes (SQLite underneath) ------------------------------------------------------

// The connect strings hold the stored parameters of the data source: none but those a test sets.
class LogDatabaseOpenSqlite : public ::testing::Test
{
protected:
    void SetUp() override { CDSNParameters::Get()->CopyFrom(CDSNParameters()); }
};

TEST_F(LogDatabaseOpenSqlite, AServerThatNeverAnswersUsesUpTheLoginTimeoutInOnePass)
{
    // Accepts the connection (the kernel completes it) but never answers.
    QTcpServer server;
    // A listening loopback socket lets the TCP connect succeed, so the driver waits for a reply
    // that never comes until the login timeout ends.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString strDsn = TestDataSources::AddPgAtPort(server.serverPort());
    const CShortOpenSettings settings;
    CLogDatabase db;

    // Once a pass has used up the whole login timeout, Connect stops without running the remaining
    // four passes. The log holds one block for pass 0 plus a closing "used up" line, and no data
    // source is kept.
    EXPECT_FALSE(db.Connect(strDsn));
    // One pass waited for the login timeout; the others would have waited as long again.
    const QStringList log = db.GetMessageLog();
    EXPECT_EQ(log.count("Error Exception opening database -"), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count("Error Pass ............: 0 of 5"), 1);
    EXPECT_EQ(log.last(), QStringLiteral("Error Login timeout of %1 seconds used up after 1 of 5 passes")
                              .arg(CShortOpenSettings::LOGIN_TIMEOUT));
    EXPECT_TRUE(db.GetDataSource().isEmpty());
}

TEST_F(LogDatabaseOpenSqlite, TwoFailedPassesAreResolvedInTheThird)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    CCapturedLog log;
    // The opener fails the first two opens with SCRIPTED and lets the third succeed. That gives
    // blocks for passes 0 and 1, a resolved line counting 2 retries, and 3 opens in all.
    CScriptedOpener opener(2);
    CLogDatabase db;

    ASSERT_TRUE(db.Connect(strDsn));

    QStringList expected =
        Block("DSN=" + strDsn + ";", SCRIPTED, 0) + Block("DSN=" + strDsn + ";", SCRIPTED, 1);
    expected.append("OK Error resolved after 2 retries");
    EXPECT_EQ(db.GetMessageLog(), expected);
    EXPECT_EQ(opener.Opens(), 3);
    EXPECT_EQ(opener.LastLoginTimeout(), CShortOpenSettings::LOGIN_TIMEOUT);
    EXPECT_EQ(opener.LastQueryTimeout(), CShortOpenSettings::QUERY_TIMEOUT);
    EXPECT_EQ(db.GetDataSource(), strDsn);
    EXPECT_EQ(db.GetDBMSName(), "SQLite");
    EXPECT_TRUE(db.GetOpenResult());

    // Every line reached the activity log too, without its prefix, with its type.
    ASSERT_EQ(log.Lines().size(), expected.size());
    EXPECT_EQ(log.Lines().front(), (LoggedLine{LOG_ERROR, "Exception opening database -"}));
    EXPECT_EQ(log.Lines().back(), (LoggedLine{LOG_INFO, "Error resolved after 2 retries"}));
}

TEST_F(LogDatabaseOpenSqlite, FivePassesThatFailAreNumberedZeroToFour)
{
    const QString strDsn = TestDataSources::AddUnreachable();
    const CShortOpenSettings shortSettings;
    CLogDatabase db;

    // All five passes fail with the driver's "connect failed", and no summary line follows the
    // fifth block. GetErrorText keeps the last error, and the data source stays empty.
    EXPECT_FALSE(db.Connect(strDsn));

    QStringList expected;
    for (int nPass = 0; nPass < 5; ++nPass)
        expected += Block("DSN=" + strDsn + ";", "connect failed", nPass);
    EXPECT_EQ(db.GetMessageLog(), expected);
    EXPECT_EQ(db.GetErrorText(), "connect failed");
    EXPECT_FALSE(db.GetOpenResult());
    EXPECT_EQ(db.GetDataSource(), "");
}

TEST_F(LogDatabaseOpenSqlite, TheProductTimeoutsAreTheDefaults)
{
    // A default-constructed OPEN_SETTINGS holds the timeouts used when no short settings are in
    // scope, with no pause between passes.
    const CLogDatabase::OPEN_SETTINGS settings;
    // For all passes together: the start-up falls back from a server that never answers within
    // 15 seconds.
    EXPECT_EQ(settings.nLoginTimeout, 10u);
    EXPECT_EQ(settings.nQueryTimeout, 3600u);
    EXPECT_EQ(settings.nPauseMs, 0u);

    const QString strDsn = TestDataSources::AddUnreachable();
    CLogDatabase db;
    EXPECT_FALSE(db.Connect(strDsn));
    EXPECT_TRUE(db.GetMessageLog().contains("Error Login timeout ...: 10 seconds"));
    EXPECT_TRUE(db.GetMessageLog().contains("Error Query timeout ...: 3600 seconds"));
}

TEST_F(LogDatabaseOpenSqlite, ConnectStringsCarryTheStoredParametersAndLogsNeverShowAPassword)
{
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    CCapturedLog log;
    // An opener scripted with 0 never fails, so the first pass succeeds and the message log stays
    // empty.
    CScriptedOpener opener(0);

    CLogDatabase plain;
    ASSERT_TRUE(plain.Connect(strDsn));
    EXPECT_EQ(opener.ConnectStrings().last(), "DSN=" + strDsn + ";");
    EXPECT_TRUE(plain.GetMessageLog().isEmpty()); // first pass: no "resolved" line

    // Stored parameters are appended after "DSN=<name>;". The opener receives the password in
    // full, but the logged connect string replaces the value after PWD= with ***.
    CDSNParameters::Get()->SetParameters(strDsn, "UID=admin;PWD=s3cr3t");
    opener.FailNext(1);
    CLogDatabase withParameters;
    ASSERT_TRUE(withParameters.Connect(strDsn));
    EXPECT_EQ(opener.ConnectStrings().last(), "DSN=" + strDsn + ";UID=admin;PWD=s3cr3t");
    EXPECT_TRUE(withParameters.GetMessageLog().contains("Error Connect string ..: DSN=" + strDsn +
                                                        ";UID=admin;PWD=***"));

    // A complete connect string is used as it is; its data source is the one looked for.
    opener.FailNext(1);
    CLogDatabase complete;
    // A string that already starts with "DSN=" is passed on unchanged, and Connect does not create
    // a System DSN for it.
    ASSERT_TRUE(complete.Connect("DSN=" + strDsn + ";Password=other"));
    EXPECT_EQ(opener.ConnectStrings().last(), "DSN=" + strDsn + ";Password=other");
    EXPECT_FALSE(complete.GetMessageLog().join('\n').contains("Creating ODBC System DSN"));

    // Puts a connect string in the DSN slot of an error block. The loop then checks that neither
    // password value from this test reached any captured line.
    complete.LogException("Counting", "DSN=" + strDsn + ";PWD=s3cr3t", {}, nullptr);
    for (const LoggedLine& line : log.Lines()) {
        EXPECT_FALSE(line.strText.contains("s3cr3t")) << line.strText.toStdString();
        EXPECT_FALSE(line.strText.contains("other")) << line.strText.toStdString();
    }
}

TEST_F(LogDatabaseOpenSqlite, TheConnectionIsReusedForTheSameDataSourceOnly)
{
    const QString strFirst = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    const QString strSecond = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    CScriptedOpener opener(0);
    CLogDatabaseProbe db;

    ASSERT_TRUE(db.Connect(strFirst));
    EXPECT_EQ(db.TableRecordsets(), 6);
    // CloseSyslog releases all six recordsets but keeps the connection. Connecting again to the
    // same name rebuilds the recordsets without a second open, so Opens stays 1.
    db.CloseSyslog(); // every recordset closes, the connection stays
    EXPECT_EQ(db.TableRecordsets(), 0);
    ASSERT_TRUE(db.Connect(strFirst));
    EXPECT_EQ(db.TableRecordsets(), 6);
    EXPECT_EQ(opener.Opens(), 1);

    // A different data source name makes Connect open a new connection, which raises Opens to 2.
    ASSERT_TRUE(db.Connect(strSecond));
    EXPECT_EQ(opener.Opens(), 2);
    EXPECT_EQ(db.GetDataSource(), strSecond);
    EXPECT_EQ(db.TableRecordsets(), 6);
}

TEST_F(LogDatabaseOpenSqlite, AFailedConnectLeavesNoDataSourceSoTheNextConnectOpensAgain)
{
    const QString strGood = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    const QString strOther = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    {
        // This table exists only in the first database, so the insert at the end succeeds only if
        // db really reopened that database. The scope closes this setup connection.
        CDatabase setup;
        ASSERT_TRUE(setup.OpenEx("DSN=" + strGood + ";"));
        setup.ExecuteSQL("CREATE TABLE only_in_good (n INTEGER)");
    }
    CScriptedOpener opener(0);
    CLogDatabaseProbe db;
    ASSERT_TRUE(db.Connect(strGood));

    // Makes the scripted opener fail, so Connect to the second source returns false and leaves
    // neither a data source name nor any recordsets behind.
    opener.FailNext(-1);
    EXPECT_FALSE(db.Connect(strOther));
    EXPECT_EQ(db.GetDataSource(), "");
    EXPECT_EQ(db.TableRecordsets(), 0);

    // The old name no longer stands for the connection that failed: this opens afresh.
    opener.FailNext(0);
    const int nOpens = opener.Opens();
    // With the name cleared, the same-source reuse path cannot apply. Opens therefore grows by
    // exactly one, and the insert proves the new connection reaches the good database.
    ASSERT_TRUE(db.Connect(strGood));
    EXPECT_EQ(opener.Opens(), nOpens + 1);
    ASSERT_TRUE(db.GetDatabase()->IsOpen());
    EXPECT_NO_THROW(db.GetDatabase()->ExecuteSQL("INSERT INTO only_in_good (n) VALUES (1)"));
}

// ---- On both drivers ---------------------------------------------------------------------------

class LogDatabaseConnectTest : public COdbcTest
{
};

TEST_P(LogDatabaseConnectTest, ConnectsAndDescribesTheConnection)
{
    // Creates the log tables through the fixture's own connection before db connects, so all six
    // table recordsets can be built.
    LogTables::Create(Db());
    CLogDatabaseProbe db;
    ASSERT_TRUE(db.Connect(m_strDsn));
    EXPECT_EQ(db.GetDataSource(), m_strDsn);
    EXPECT_EQ(db.GetDBMSName(), IsPg() ? "PostgreSQL" : "SQLite");
    EXPECT_FALSE(db.GetDriver().isEmpty());
    EXPECT_EQ(db.GetInfoString(SQL_DBMS_NAME), db.GetDBMSName());
    EXPECT_EQ(db.TableRecordsets(), 6);
    EXPECT_TRUE(db.GetMessageLog().isEmpty());

    // The table recordsets work on the connection.
    CODBCOmbrixRecordALLCount count(db.GetDatabase());
    EXPECT_TRUE(count.Open(CRecordset::forwardOnly));
}

// A name from the driver manager's list is a name, whatever it holds: it is never read as a
// connect string of its own.
TEST_P(LogDatabaseConnectTest, ADataSourceNamedWithDsnInItOpens)
{
    // The data source name itself contains "DSN=x;" and must be used whole as a name.
    const QString strDsn = TestDataSources::Add(Backend(), QStringLiteral("Logs DSN=x;"));
    {
        CDatabase setup;
        // Braces let an ODBC attribute value hold ';' and '=', so this setup connection opens the
        // whole name and not a source called x.
        ASSERT_TRUE(setup.OpenEx(QStringLiteral("DSN={Logs DSN=x;};")));
        LogTables::Create(setup);
    }
    CLogDatabaseProbe db;
    ASSERT_TRUE(db.Connect(strDsn)) << db.GetMessageLog().join(u'\n').toStdString();
    EXPECT_EQ(db.GetDataSource(), strDsn);
    EXPECT_EQ(db.GetDBMSName(), IsPg() ? "PostgreSQL" : "SQLite");
    CODBCOmbrixRecordALLCount count(db.GetDatabase());
    EXPECT_TRUE(count.Open(CRecordset::forwardOnly));
    // No data source was made up from a piece of the name, and the tables are in the data
    // source's own database.
    EXPECT_FALSE(CLogDatabase::DSNExists(QStringLiteral("x")));
    if (!IsPg())
        EXPECT_GT(QFileInfo(TestDataSources::SqliteFile(strDsn)).size(), 0);
}

// Instantiates the parameterized tests for each ODBC backend the fixture provides.
TARVEX_INSTANTIATE_ODBC_TEST(LogDatabaseConnectTest);

// ---- A dropped connection ----------------------------------------------------------------------

class LogDatabaseDropPg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These tests need a live PostgreSQL server, so they are skipped when the port variable is
        // not set.
        if (!TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: TARVEX_TEST_PG_PORT is not set.";
        m_strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
        // m_admin is a separate session that DropOthers spares, because its own backend pid is
        // excluded.
        ASSERT_TRUE(m_admin.OpenEx("DSN=" + m_strDsn + ";"));
    }

    // Ends every other session on the test database, as a server restart would.
    void DropOthers()
    {
        // Terminates every other backend on the current database, including the session db opened.
        m_admin.ExecuteSQL("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    }

    QString m_strDsn;
    CDatabase m_admin;
};

TEST_F(LogDatabaseDropPg, ADroppedConnectionIsReopenedOnce)
{
    CLogDatabase db;
    ASSERT_TRUE(db.Connect(m_strDsn));
    db.GetDatabase()->ExecuteSQL("SELECT 1");
    DropOthers();

    int nRuns = 0;
    // The first run throws because the connection was dropped. RunReconnecting logs the loss once,
    // reopens, and runs the body a second time, which succeeds.
    db.RunReconnecting([&] {
        ++nRuns;
        ASSERT_TRUE(db.Connect(m_strDsn));
        db.GetDatabase()->ExecuteSQL("SELECT 1");
    });
    EXPECT_EQ(nRuns, 2);
    EXPECT_EQ(db.GetDataSource(), m_strDsn);
    EXPECT_TRUE(db.GetMessageLog().filter("lost").size() == 1) << db.GetMessageLog().join('\n').toStdString();

    // Once: a connection that drops again in the second run is the caller's failure.
    nRuns = 0;
    // The connection drops again during the second run. The exception then reaches the caller with
    // nRuns at 2, not 3, because the body is retried only once.
    EXPECT_THROW(db.RunReconnecting([&] {
        ++nRuns;
        ASSERT_TRUE(db.Connect(m_strDsn));
        DropOthers();
        db.GetDatabase()->ExecuteSQL("SELECT 1");
    }),
                 CDBException);
    EXPECT_EQ(nRuns, 2);
}

TEST_F(LogDatabaseDropPg, OtherFailuresAreNotRetried)
{
    CLogDatabase db;
    ASSERT_TRUE(db.Connect(m_strDsn));
    int nRuns = 0;
    // A missing table is not a lost connection, so the exception is rethrown after a single run.
    EXPECT_THROW(db.RunReconnecting([&] {
        ++nRuns;
        db.GetDatabase()->ExecuteSQL("SELECT * FROM no_such_table");
    }),
                 CDBException);
    EXPECT_EQ(nRuns, 1);
}

// ---- Logging, hooks and conversions ------------------------------------------------------------

TEST(LogDatabaseTest, LinesKeepTheirPrefixAndReachTheActivityLogWithTheirType)
{
    CCapturedLog log;
    CLogDatabase db;
    // Arguments are formatted printf-style. The message log keeps the "OK ", "Warning " or "Error
    // " prefix, and the activity log gets the bare text with the matching type.
    db.LogOK("done %d", 1);
    db.LogWarning("careful %s", QStringLiteral("now"));
    db.LogError("failed");
    EXPECT_EQ(db.GetMessageLog(), (QStringList{"OK done 1", "Warning careful now", "Error failed"}));
    EXPECT_EQ(log.Lines(),
              (QList<LoggedLine>{{LOG_INFO, "done 1"}, {LOG_WARNING, "careful now"}, {LOG_ERROR, "failed"}}));
}

TEST(LogDatabaseTest, TheMessageLogOfALongLivedObjectKeepsItsNewestLines)
{
    CCapturedLog log;
    CLogDatabase db;
    const qsizetype nLines = CLogDatabase::MAX_MESSAGE_LOG_LINES + 5;
    for (qsizetype i = 0; i < nLines; ++i)
        db.LogOK("line %d", static_cast<int>(i));
    ASSERT_EQ(db.GetMessageLog().size(), CLogDatabase::MAX_MESSAGE_LOG_LINES);
    EXPECT_EQ(db.GetMessageLog().front(), "OK line 5");
    EXPECT_EQ(db.GetMessageLog().back(), QStringLiteral("OK line %1").arg(nLines - 1));
    EXPECT_EQ(log.Lines().size(), nLines);
}

TEST(LogDatabaseTest, TheErrorBlock)
{
    CLogDatabase db;
    // Return code -1 is shown as FFFFFFFF. The message is written twice: once with CR, LF and tab
    // each replaced by '?', and once unchanged. The third exception argument comes after it.
    const CDBException e(-1, "first line\r\nsecond\tline", "State:42P01,Native:7,Origin:[x]", "42P01");
    db.LogException("Counting records", "Primary", "TAB_ALL_999", &e);
    EXPECT_EQ(db.GetMessageLog(), (QStringList{
                                      "Error Action .........: Counting records",
                                      "Error DSN ............: Primary",
                                      "Error Table ..........: TAB_ALL_999",
                                      "Error Login timeout ..: 10 seconds",
                                      "Error Query timeout ..: 3600 seconds",
                                      "Error Error ..........: FFFFFFFF",
                                      "Error Error ..........: first line??second?line",
                                      "Error Error ..........: first line\r\nsecond\tline",
                                      "Error Error ..........: State:42P01,Native:7,Origin:[x]",
                                  }));

    CLogDatabase bare;
    // With empty labels and no exception, only the two timeout lines are written.
    bare.LogException({}, {}, {}, nullptr);
    EXPECT_EQ(bare.GetMessageLog(),
              (QStringList{"Error Login timeout ..: 10 seconds", "Error Query timeout ..: 3600 seconds"}));
}

TEST(LogDatabaseTest, AttributeNamesArePaddedToOneWidth)
{
    CLogDatabase db;
    // Each name gets a space and dots to a common width of the longest name plus three. "Database
    // file" (13 characters) takes " ..", and "Attribute" (9 characters) takes " ......", so both
    // colons end up at column 16.
    db.LogAttributes({"ODBC Driver", "Database file", "Attribute"}, {"SQLite3", "/data/x.sqlite", "DSN=x"});
    EXPECT_EQ(db.GetMessageLog(), (QStringList{
                                      "OK ODBC Driver ....: SQLite3",
                                      "OK Database file ..: /data/x.sqlite",
                                      "OK Attribute ......: DSN=x",
                                  }));
}

TEST(LogDatabaseTest, ALostConnectionIsTalkedByItsSqlStateClass)
{
    const CLogDatabase db;
    // SQLSTATE class 08 counts as a lost connection. Class 42 does not, and neither does the
    // no-connection error code with no state.
    EXPECT_TRUE(db.IsConnectionLost(CDBException(-1, "link", {}, "08S01")));
    EXPECT_TRUE(db.IsConnectionLost(CDBException(-1, "refused", {}, "08001")));
    EXPECT_FALSE(db.IsConnectionLost(CDBException(-1, "syntax", {}, "42000")));
    EXPECT_FALSE(db.IsConnectionLost(CDBException(CDBException::DB_ERROR_NO_CONNECTION, "ours")));

    // Without a data source nothing is reopened.
    CLogDatabase fresh;
    // An object that never connected has no data source to reopen, so the call returns false.
    EXPECT_FALSE(fresh.ReopenAfterDrop(CDBException(-1, "link", {}, "08S01")));
}

TEST(LogDatabaseTest, LongTextsAreCutBeforeTheyAreStored)
{
    CLogDatabase db;
    CODBCOmbrixRecordSyslog syslog(nullptr);
    syslog.m_FLD_MESSAGE = QString(5000, u'm');
    // Texts longer than the limit are cut to 3999 characters: 5000 and even exactly 4000 come out
    // as 3999, while shorter texts are left unchanged.
    db.BeforeUpdateSyslog(&syslog);
    EXPECT_EQ(syslog.m_FLD_MESSAGE, QString(3999, u'm'));

    CODBCOmbrixRecordWindows windows(nullptr);
    windows.m_FLD_TEXT = QString(4000, u'w');
    db.BeforeUpdateWindows(&windows);
    EXPECT_EQ(windows.m_FLD_TEXT.size(), 3999);
    windows.m_FLD_TEXT = "short";
    db.BeforeUpdateWindows(&windows);
    EXPECT_EQ(windows.m_FLD_TEXT, "short");
}

TEST(LogDatabaseTest, FieldConversions)
{
    // The date and time parts come from the COleDateTime, and the fraction is always set to 0, so
    // the earlier 999 disappears.
    TIMESTAMP_STRUCT ts{1, 1, 1, 1, 1, 1, 999};
    EXPECT_EQ(CLogDatabase::ToTimestamp(ts, COleDateTime(2026, 3, 4, 5, 6, 7)),
              (TIMESTAMP_STRUCT{2026, 3, 4, 5, 6, 7, 0}));

    struct Case
    {
        QByteArray before;
        int nMax;
        QString strText;
        QByteArray after;
        int nCount;
    };
    // Characters that cannot be encoded become '?' (é stays as byte 0xE9, 中 becomes '?'). Text is
    // cut at nMax. A longer buffer keeps its length and is zero-filled after the text, and a
    // shorter buffer grows to fit. nCount is the number of text bytes written.
    const Case cases[] = {
        {"", 10, QString::fromUtf16(u"Caf\u00E9\u4E2D"), "Caf\xE9?", 5},
        {"", 3, "abcdef", "abc", 3},
        {"XXXXXXXX", 10, "ab", QByteArray("ab\0\0\0\0\0\0", 8), 2},
        {"XY", 10, "abcd", "abcd", 4},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.before;
        // Starting at -1 shows that every case sets the count.
        int nCount = -1;
        CLogDatabase::CopyTextToBytes(bytes, nCount, c.nMax, c.strText);
        EXPECT_EQ(bytes, c.after) << c.strText.toStdString();
        EXPECT_EQ(nCount, c.nCount) << c.strText.toStdString();
    }
    // The build under test reports the Oracle VARCHAR2 flag as set.
    EXPECT_TRUE(CLogDatabase::IsOracleVarchar2Build());
}

} // namespace
