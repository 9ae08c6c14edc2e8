/*
 * Runs the tarvex-dbcheck tool as a separate process against data sources in the test's private
 * ODBC configuration and checks its exit codes and message lines. Exit 0 means the database was
 * checked or completed, 1 an unknown or unopenable data source, and 2 a wrong command line.
 * ChecksTwice applies the same check to each backend: the first run completes a fresh database and
 * the second finds it complete. The PostgreSQL case is skipped when no test server is configured.
 */
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace {

// Runs with the default environment, so the tool sees the private ODBCSYSINI and the temporary
// root.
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
    // Empty parts are dropped, so the trailing newline leaves no empty last line.
    const QStringList astrFirst = first.strOut.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(astrFirst.isEmpty());
    EXPECT_EQ(astrFirst.front(), "OK Checking ODBC DSN \"" + strDsn + "\" database structure...");
    EXPECT_TRUE(astrFirst.contains("Warning Table TAB_WINDOWS_001 not defined -"));
    EXPECT_TRUE(astrFirst.contains("Warning Database provider [" + strProvider + "]."));
    EXPECT_TRUE(astrFirst.contains("OK CREATE INDEX TAB_SYS_AUDIT_006_IDX_147 ON TAB_SYS_AUDIT_006 "
                                   "(FLD_SYS_AUDIT_SYS_USERNAME)"));
    // Compares the last two lines, from index size minus two onward.
    EXPECT_EQ(astrFirst.mid(astrFirst.size() - 2),
              (QStringList{"OK Database structure is correct", "OK ---"}));

    const ToolResult second = DbCheck({strDsn});
    EXPECT_EQ(second.nExitCode, 0);
    // An exact match: on a complete database the tool prints only the opening line and the two
    // closing lines.
    EXPECT_EQ(second.strOut, "OK Checking ODBC DSN \"" + strDsn +
                                 "\" database structure...\nOK Database structure is correct\nOK ---\n");
}

} // namespace

TEST(TarvexDbCheck, SqliteDataSourceIsCompletedOnce)
{
    ChecksTwice(TestDataSources::Add(TestDataSources::Backend::Sqlite), QStringLiteral("SQLite"));
}

// A misspelt name is an error that names it; only --create makes a data source of it, on the
// embedded driver.
TEST(TarvexDbCheck, AnUnknownDataSourceIsAnErrorUnlessCreateIsGiven)
{
    const QString strDsn = QStringLiteral("Tarvex Check New");
    const ToolResult unknown = DbCheck({strDsn});
    EXPECT_EQ(unknown.nExitCode, 1) << unknown.strOut.toStdString();
    EXPECT_TRUE(unknown.strOut.isEmpty()) << unknown.strOut.toStdString();
    EXPECT_TRUE(
        unknown.strErr.startsWith("tarvex-dbcheck: there is no ODBC data source named \"Tarvex Check New\""))
        << unknown.strErr.toStdString();
    // The error names the option that would create the data source.
    EXPECT_TRUE(unknown.strErr.contains("--create")) << unknown.strErr.toStdString();
    // Nothing was made: a second try is the same error.
    EXPECT_EQ(DbCheck({strDsn}).nExitCode, 1);

    // --create comes before the name, as the usage line gives it.
    const ToolResult created = DbCheck({QStringLiteral("--create"), strDsn});
    EXPECT_EQ(created.nExitCode, 0) << created.strOut.toStdString() << created.strErr.toStdString();
    EXPECT_TRUE(created.strOut.contains("OK System DSN \"Tarvex Check New\" successfully added."));
    EXPECT_TRUE(created.strOut.contains("OK Database structure is correct"));
    const ToolResult again = DbCheck({strDsn});
    EXPECT_EQ(again.nExitCode, 0) << again.strErr.toStdString();
}

// A moved root without ODBCSYSINI keeps its data sources under the root: the machine's list stays
// as it was, and the new data source opens through the installed SQLite driver, found by its name.
TEST(TarvexDbCheck, AMovedRootKeepsItsDataSourcesUnderTheRoot)
{
    // The machine's system list is read before and compared afterwards, so any write by the tool
    // would show.
    const QString strMachineList = QStringLiteral("/etc/odbc.ini");
    const QByteArray machineList = ReadBytes(strMachineList);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With both variables removed, the tool has to find the ODBC files itself, as it does under a
    // moved root.
    environment.remove(QStringLiteral("ODBCSYSINI"));
    environment.remove(QStringLiteral("ODBCINI"));
    // A relative value; the test then expects the list at odbc/odbc.ini under the root.
    environment.insert(QStringLiteral("TARVEX_SQLITE_PATH"), QStringLiteral("odbc"));
    const QString strDsn = QStringLiteral("Tarvex Moved Root");

    const ToolResult created =
        RunProgram(ToolPath("tarvex-dbcheck"), {QStringLiteral("--create"), strDsn}, environment);
    EXPECT_EQ(created.nExitCode, 0) << created.strOut.toStdString() << created.strErr.toStdString();
    EXPECT_TRUE(created.strOut.contains("OK System DSN \"" + strDsn + "\" successfully added."));
    EXPECT_TRUE(created.strOut.contains("OK Database structure is correct"));
    // The root's own list must hold the section header, here "[Tarvex Moved Root]".
    EXPECT_TRUE(
        ReadBytes(TestEnvironment::Root().FilePath("odbc/odbc.ini")).contains("[" + strDsn.toUtf8() + "]"));
    EXPECT_EQ(ReadBytes(strMachineList), machineList);

    // The next run finds it there.
    const ToolResult again = RunProgram(ToolPath("tarvex-dbcheck"), {strDsn}, environment);
    EXPECT_EQ(again.nExitCode, 0) << again.strOut.toStdString() << again.strErr.toStdString();
    // No second add: the data source was found in the root's list.
    EXPECT_FALSE(again.strOut.contains("successfully added"));
    EXPECT_EQ(ReadBytes(strMachineList), machineList);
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
    // Six command lines: none, two names, an empty name, --create alone, --create with an empty
    // name, and an unknown option.
    for (const QStringList& astrArgs :
         {QStringList{}, QStringList{"a", "b"}, QStringList{""}, QStringList{"--create"},
          QStringList{"--create", ""}, QStringList{"-x", "a"}}) {
        const ToolResult result = DbCheck(astrArgs);
        EXPECT_EQ(result.nExitCode, 2) << astrArgs.join(u' ').toStdString();
        // Each case prints the usage line first on stderr.
        EXPECT_TRUE(result.strErr.startsWith(QStringLiteral("usage: tarvex-dbcheck [--create] DSN")));
    }
}

TEST(TarvexDbCheckPg, PostgreSqlDataSourceIsCompletedOnce)
{
    // Skips rather than fails, because Add would throw without a server.
    if (!TestDataSources::PgServerConfigured())
        GTEST_SKIP() << "no PostgreSQL test server (run through scripts/with-test-servers.sh)";
    ChecksTwice(TestDataSources::Add(TestDataSources::Backend::Pg), QStringLiteral("PostgreSQL"));
}
