/*
 * Tests CDatabase over ODBC, mostly as a fixture run once for each test backend (PostgreSQL or
 * SQLite, told apart by IsPg) with a table T created in SetUp. Results are read through the
 * CNumber recordset, and failures are caught by Failure so that the fields of the CDBException can
 * be checked. Separate tests cover an unknown data source and a PostgreSQL server that refuses the
 * connection or never answers, and they check that the same CDatabase can connect afterwards.
 */
#include "platform/odbc/Database.h"
#include "platform/odbc/Recordset.h"

#include "tests/support/OdbcTest.h"
#include "tests/support/TestDataSources.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One number from a statement.
class CNumber : public CRecordset
{
public:
    // m_nFields must match the single RFX call in DoFieldExchange.
    explicit CNumber(CDatabase* pDatabase) : CRecordset(pDatabase) { m_nFields = 1; }
    int m_nValue = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, QStringLiteral("n"), m_nValue);
    }
};

// Opens a forward-only, read-only recordset and returns the first column of the current row, which
// is the only row for the COUNT statements used here.
int Number(CDatabase& db, const QString& strSelect)
{
    CNumber rs(&db);
    rs.Open(CRecordset::forwardOnly, strSelect, CRecordset::readOnly);
    return rs.m_nValue;
}

// Runs the action and returns the CDBException it throws. If nothing is thrown, a non-fatal
// failure is recorded and an empty exception is returned, so the caller's checks fail on its
// fields instead of crashing.
CDBException Failure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CDBException& e) {
        return e;
    }
    ADD_FAILURE() << "no CDBException";
    return CDBException(0, {});
}

} // namespace

class CDatabaseTest : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        // The base SetUp may skip the test or fail fatally, for example when the backend is
        // unavailable; the table is created only on a usable connection.
        if (!IsSkipped() && !HasFatalFailure())
            Db().ExecuteSQL("CREATE TABLE T (K INTEGER PRIMARY KEY NOT NULL, S VARCHAR(20))");
    }
    // Takes the connection as a parameter so a second connection can count the rows and see only
    // committed work.
    int Rows(CDatabase& db) { return Number(db, "SELECT COUNT(*) FROM [T]"); }
};

TEST_P(CDatabaseTest, KnowsItsSystem)
{
    EXPECT_TRUE(Db().IsOpen());
    EXPECT_EQ(Db().GetDialect().GetDbms(),
              IsPg() ? CSqlDialect::Dbms::PostgreSql : CSqlDialect::Dbms::Sqlite);
    EXPECT_EQ(Db().GetInfoText(SQL_DBMS_NAME), IsPg() ? "PostgreSQL" : "SQLite");
    EXPECT_FALSE(Db().GetInfoText(SQL_DRIVER_NAME).isEmpty());
    EXPECT_TRUE(Db().CanTransact());
    Db().Close();
    EXPECT_FALSE(Db().IsOpen());
    // After Close, GetInfoText yields empty text instead of throwing, while ExecuteSQL throws.
    EXPECT_EQ(Db().GetInfoText(SQL_DBMS_NAME), "");
    EXPECT_THROW(Db().ExecuteSQL("DELETE FROM [T]"), CDBException);
}

TEST_P(CDatabaseTest, FailedStatementCarriesTheSqlState)
{
    const CDBException e = Failure([&] { Db().ExecuteSQL("SELECT * FROM [NO_SUCH_TABLE]"); });
    // PostgreSQL names the missing table's state; the SQLite driver reports a general error.
    const QString strState = IsPg() ? "42P01" : "HY000";
    EXPECT_EQ(e.GetSqlState(), strState);
    EXPECT_EQ(e.m_nRetCode, -1); // SQL_ERROR
    EXPECT_TRUE(e.m_strStateNativeOrigin.startsWith("State:" + strState + ",Native:"))
        << e.m_strStateNativeOrigin.toStdString();
    EXPECT_TRUE(e.m_strError.contains("no_such_table", Qt::CaseInsensitive)) << e.m_strError.toStdString();
    // The driver's bracketed origin prefix stays out of m_strError; it is kept in
    // m_strStateNativeOrigin.
    EXPECT_FALSE(e.m_strError.startsWith(u'['));
    // A size of 6 gives the first 5 characters, as if one place were kept for a terminator.
    EXPECT_EQ(e.GetErrorMessage(6), e.m_strError.left(5));
}

TEST_P(CDatabaseTest, CommitKeepsAndRollbackDropsTheTransactionsWork)
{
    CDatabase other;
    // The second connection uses the same connect string and stays in autocommit, so it sees only
    // what Db() has committed.
    other.OpenEx(Connect(), CDatabase::noOdbcDialog);

    EXPECT_TRUE(Db().SetAutoCommit(false));
    EXPECT_TRUE(Db().BeginTrans());
    Db().ExecuteSQL("INSERT INTO [T] ([K], [S]) VALUES (1, 'one')");
    EXPECT_EQ(Rows(other), 0); // not committed yet
    EXPECT_TRUE(Db().CommitTrans());
    EXPECT_EQ(Rows(other), 1);

    // Autocommit is back on after the commit.
    Db().ExecuteSQL("INSERT INTO [T] ([K], [S]) VALUES (2, 'two')");
    EXPECT_EQ(Rows(other), 2);

    EXPECT_TRUE(Db().BeginTrans());
    Db().ExecuteSQL("INSERT INTO [T] ([K], [S]) VALUES (3, 'three')");
    EXPECT_TRUE(Db().Rollback());
    Db().ExecuteSQL("INSERT INTO [T] ([K], [S]) VALUES (4, 'four')");
    // Row 3 was rolled back and row 4 went in under autocommit, leaving rows 1, 2 and 4: a count
    // of 3.
    EXPECT_EQ(Rows(other), 3);

    // A transaction still open when the connection closes is not committed.
    EXPECT_TRUE(Db().BeginTrans());
    Db().ExecuteSQL("INSERT INTO [T] ([K], [S]) VALUES (5, 'five')");
    Db().Close();
    EXPECT_EQ(Rows(other), 3);
}

TEST_P(CDatabaseTest, AStatementTakesBoundValuesAndCountsTheRowsItChanged)
{
    Db().ExecuteSQL("INSERT INTO [T] ([K], [S]) VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    // A text that would end a pasted literal early.
    const Odbc::FieldValue aUpdate[] = {{Odbc::FieldKind::Text, false, QStringLiteral("it's")},
                                        {Odbc::FieldKind::Long, false, 2}};
    // The apostrophe travels as a bound parameter, not as pasted SQL; K >= 2 matches rows 2 and 3,
    // so 2 rows change.
    EXPECT_EQ(Db().ExecuteSQL("UPDATE [T] SET [S] = ? WHERE [K] >= ?", aUpdate), 2);
    // In the literal the quote is doubled, and it matches the stored text exactly.
    EXPECT_EQ(Number(Db(), "SELECT COUNT(*) FROM [T] WHERE [S] = 'it''s'"), 2);
    const Odbc::FieldValue aDelete[] = {{Odbc::FieldKind::Long, false, 1}};
    // K > 1 now selects rows 2 and 3, so 2 rows are deleted; the repeat finds none and returns 0,
    // leaving only row 1.
    EXPECT_EQ(Db().ExecuteSQL("DELETE FROM [T] WHERE [K] IN (SELECT [K] FROM [T] WHERE [K] > ?)", aDelete),
              2);
    EXPECT_EQ(Db().ExecuteSQL("DELETE FROM [T] WHERE [K] > ?", aDelete), 0);
    EXPECT_EQ(Rows(Db()), 1);
}

TEST_P(CDatabaseTest, ClosingTheConnectionClosesItsRecordsets)
{
    Db().ExecuteSQL("INSERT INTO [T] ([K], [S]) VALUES (1, 'one')");
    CNumber rs(&Db());
    rs.Open(CRecordset::snapshot, "SELECT [K] FROM [T]");
    ASSERT_TRUE(rs.IsOpen());
    Db().Close();
    // Closing the connection closes its open recordsets too, and a Requery on them then throws.
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_THROW(rs.Requery(), CDBException);
}

// Instantiates the fixture's tests over the ODBC test data sources.
TARVEX_INSTANTIATE_ODBC_TEST(CDatabaseTest);

TEST(Database, UnknownDataSourceFailsWithTheDriverManagersState)
{
    CDatabase db;
    const CDBException e = Failure([&] { db.OpenEx("DSN=NoSuchSource;", CDatabase::noOdbcDialog); });
    // IM002 comes from the unixODBC driver manager because no driver was ever reached; the object
    // stays closed.
    EXPECT_EQ(e.GetSqlState(), "IM002");
    EXPECT_TRUE(e.m_strStateNativeOrigin.contains("Origin:[unixODBC][Driver Manager]"))
        << e.m_strStateNativeOrigin.toStdString();
    EXPECT_FALSE(db.IsOpen());
}

// Connecting where no server answers fails within the login timeout, and the object can connect
// again afterwards. Needs no server of its own.
class ConnectPg : public ::testing::Test
{
protected:
    QString ConnectTo(quint16 nPort)
    {
        // Names the driver directly rather than a DSN, so no data source setup is needed and the
        // port can be chosen per test.
        return QStringLiteral(
                   "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=%1;Database=none;Username=none;")
            .arg(nPort);
    }
};

TEST_F(ConnectPg, ClosedPortFailsCleanly)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 nPort = server.serverPort();
    // Closing the server right after listening leaves a local port that is known to be free, so
    // the connect is refused.
    server.close(); // nothing listens there now

    CDatabase db;
    db.SetLoginTimeout(5);
    const CDBException e = Failure([&] { db.OpenEx(ConnectTo(nPort), CDatabase::noOdbcDialog); });
    EXPECT_EQ(e.GetSqlState(), "08001");
    EXPECT_EQ(e.m_nRetCode, -1);
    EXPECT_FALSE(db.IsOpen());

    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    // After the failed attempt the same object connects to a SQLite source, so a failure leaves it
    // usable.
    EXPECT_TRUE(db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog));
}

TEST_F(ConnectPg, SilentServerTimesOutAtTheLoginTimeout)
{
    // Accepts the connection (the kernel completes it) but never answers.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    CDatabase db;
    // The short timeout bounds the test, which waits until the login timeout expires.
    db.SetLoginTimeout(2);
    const CDBException e =
        Failure([&] { db.OpenEx(ConnectTo(server.serverPort()), CDatabase::noOdbcDialog); });
    EXPECT_EQ(e.GetSqlState(), "08001");
    EXPECT_FALSE(db.IsOpen());
}
