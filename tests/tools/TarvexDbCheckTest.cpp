#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace {

ToolResult DbCheck(const QStringList& astrArgs)
{
    return RunTool("tarvex-dbcheck", astrArgs);
}

// A fresh data source gets its tables (exit 0, the message log on stdout); a second run finds
// nothing missing.
void ChecksTwice(const QString& strDsn, const QString& strProvider)
{
    const ToolResult first = DbCheck({strDsn});
    EXPECT_EQ(first.nExitCode, 0) << first.strOut.toStdString() << first.strErr.toStdString();
    const QStringList astrFirst = first.strOut.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(astrFirst.isEmpty());
    EXPECT_EQ(astrFirst.front(), "OK Checking ODBC DSN \"" + strDsn + "\" database structure...");
    EXPECT_TRUE(astrFirst.contains("Warning Table TAB_WINDOWS_001 not defined -"));
    EXPECT_TRUE(astrFirst.contains("Warning Database provider [" + strProvider + "]."));
    EXPECT_TRUE(astrFirst.contains("OK CREATE INDEX TAB_SYS_AUDIT_006_IDX_147 ON TAB_SYS_AUDIT_006 "
                                   "(FLD_SYS_AUDIT_SYS_USERNAME)"));
    EXPECT_EQ(astrFirst.mid(astrFirst.size() - 2),
              (QStringList{"OK Database structure is correct", "OK ---"}));

    const ToolResult second = DbCheck({strDsn});
    EXPECT_EQ(second.nExitCode, 0);
    EXPECT_EQ(second.strOut, "OK Checking ODBC DSN \"" + strDsn +
                                 "\" database structure...\nOK Database structure is correct\nOK ---\n");
}

} // namespace

TEST(TarvexDbCheck, SqliteDataSourceIsCompletedOnce)
{
    ChecksTwice(TestDataSources::Add(TestDataSources::Backend::Sqlite), QStringLiteral("SQLite"));
}

TEST(TarvexDbCheck, MissingDataSourceIsCreatedOnTheEmbeddedDriver)
{
    const ToolResult result = DbCheck({QStringLiteral("Tarvex Check New")});
    EXPECT_EQ(result.nExitCode, 0) << result.strOut.toStdString();
    EXPECT_TRUE(result.strOut.contains("OK System DSN \"Tarvex Check New\" successfully added."));
    EXPECT_TRUE(result.strOut.contains("OK Database structure is correct"));
}

TEST(TarvexDbCheck, DatabaseThatDoesNotOpenExitsWithOne)
{
    const QString strDsn = TestDataSources::AddUnreachable();
    const ToolResult result = DbCheck({strDsn});
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_TRUE(
        result.strOut.contains("Error Error opening database\nError Connect ..: DSN=" + strDsn + "\n"));
    EXPECT_TRUE(result.strOut.endsWith("Error Database structure could not be checked\nOK ---\n"));
}

TEST(TarvexDbCheck, WrongCommandLineExitsWithTwo)
{
    for (const QStringList& astrArgs : {QStringList{}, QStringList{"a", "b"}, QStringList{""}}) {
        const ToolResult result = DbCheck(astrArgs);
        EXPECT_EQ(result.nExitCode, 2);
        EXPECT_TRUE(result.strErr.startsWith(QStringLiteral("usage: tarvex-dbcheck DSN")));
    }
}

TEST(TarvexDbCheckPg, PostgreSqlDataSourceIsCompletedOnce)
{
    if (!TestDataSources::PgServerConfigured())
        GTEST_SKIP() << "no PostgreSQL test server (run through scripts/with-test-servers.sh)";
    ChecksTwice(TestDataSources::Add(TestDataSources::Backend::Pg), QStringLiteral("PostgreSQL"));
}
