#include "console/database/RowSavepoint.h"

#include "platform/odbc/DBException.h"
#include "platform/odbc/Database.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"

#include <gtest/gtest.h>

namespace {

using Rows = QList<QList<int>>;

class CRowSavepointTest : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The driver left to PostgreSQL's own way, where the first statement that fails ends the
        // transaction, rather than undoing each failed statement by itself: the case the savepoint
        // is for.
        if (IsPg()) {
            Db().Close();
            ASSERT_TRUE(Db().OpenEx(Connect() + QStringLiteral("Protocol=7.4-0;"), CDatabase::noOdbcDialog));
        }
        Db().ExecuteSQL(QStringLiteral("CREATE TABLE TEST_ROWS (K INTEGER PRIMARY KEY NOT NULL, V INTEGER)"));
    }

    // "(k, v)" or "(k, v), (k, v) ..."
    void Insert(const QString& strValues)
    {
        Db().ExecuteSQL(QStringLiteral("INSERT INTO TEST_ROWS (K, V) VALUES ") + strValues);
    }
    Rows Stored()
    {
        return LogTables::Numbers(Db(), QStringLiteral("SELECT K, V FROM TEST_ROWS ORDER BY K"), 2);
    }

    // A batch of single rows in one transaction, each under its own savepoint as the adding code
    // does; the number of rows that failed.
    int InsertEach(const QStringList& astrRows)
    {
        int nFailed = 0;
        for (const QString& strRow : astrRows) {
            CRowSavepoint savepoint(Db());
            try {
                Insert(strRow);
                savepoint.Keep();
            } catch (const CDBException&) {
                savepoint.Undo();
                ++nFailed;
            }
        }
        return nFailed;
    }
};

// Key 2 twice: the second of them fails.
const QStringList BATCH = {QStringLiteral("(1, 10)"), QStringLiteral("(2, 20)"), QStringLiteral("(2, 21)"),
                           QStringLiteral("(3, 30)")};

TEST_P(CRowSavepointTest, FailedRowIsUndoneAndTheRestOfTheBatchIsCommitted)
{
    ASSERT_TRUE(Db().BeginTrans());
    // First the whole batch as one statement: it fails, and the savepoint undoes it.
    {
        CRowSavepoint savepoint(Db());
        EXPECT_THROW(Insert(BATCH.join(QStringLiteral(", "))), CDBException);
        savepoint.Undo();
    }
    // Then row by row.
    EXPECT_EQ(InsertEach(BATCH), 1);
    // A failure that leaves the row's scope without Keep or Undo is undone on the way out.
    try {
        CRowSavepoint savepoint(Db());
        Insert(QStringLiteral("(3, 31)"));
        savepoint.Keep();
        ADD_FAILURE() << "the duplicate key was stored";
    } catch (const CDBException&) {
    }
    EXPECT_EQ(InsertEach({QStringLiteral("(4, 40)")}), 0);
    ASSERT_TRUE(Db().CommitTrans());

    EXPECT_EQ(Stored(), (Rows{{1, 10}, {2, 20}, {3, 30}, {4, 40}}));
}

TEST_P(CRowSavepointTest, KeptRowStaysInAndOutsideATransaction)
{
    ASSERT_TRUE(Db().BeginTrans());
    {
        CRowSavepoint savepoint(Db());
        Insert(QStringLiteral("(1, 10)"));
        savepoint.Keep();
    } // the end of a kept savepoint undoes nothing
    ASSERT_TRUE(Db().CommitTrans());

    // Outside a transaction no savepoint is set (PostgreSQL refuses one there) and the row is
    // stored at once.
    {
        CRowSavepoint savepoint(Db());
        Insert(QStringLiteral("(2, 20)"));
        savepoint.Keep();
    }
    EXPECT_EQ(InsertEach({QStringLiteral("(2, 21)")}), 1);

    EXPECT_EQ(Stored(), (Rows{{1, 10}, {2, 20}}));
}

// What the savepoint is for: on this connection a failed row without one ends PostgreSQL's
// transaction, and the commit stores none of the batch. SQLite undoes only the failed statement.
TEST_P(CRowSavepointTest, WithoutSavepointFailedRowCostsPostgreSqlTheWholeBatch)
{
    ASSERT_TRUE(Db().BeginTrans());
    int nFailed = 0;
    for (const QString& strRow : BATCH) {
        try {
            Insert(strRow);
        } catch (const CDBException&) {
            ++nFailed;
        }
    }
    Db().CommitTrans();

    EXPECT_EQ(nFailed, IsPg() ? 2 : 1);
    EXPECT_EQ(Stored(), IsPg() ? Rows{} : (Rows{{1, 10}, {2, 20}, {3, 30}}));
}

TARVEX_INSTANTIATE_ODBC_TEST(CRowSavepointTest);

} // namespace
