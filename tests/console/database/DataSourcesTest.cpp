/*
 * Checks how CLogDatabase finds and creates ODBC data sources on the SQLite3 driver. Connecting to
 * a missing primary data source creates it, along with its database file in the data folder, and
 * every step is written to the message log. Creating a name again reuses the existing file.
 * Lookups match the exact name, user data sources included. Names that could leave the data
 * folder, a link planted at the file path, a missing driver and a refusing installer each stop
 * creation. Results are checked against the message log and by reading the system odbc.ini
 * straight from the test configuration folder.
 */
#include "console/database/LogDatabase.h"

#include "Common/AppPaths.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "platform/odbc/OdbcInstaller.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString ReadFile(const QString& strPath)
{
    QFile file(strPath);
    // A file that cannot be opened reads as an empty string, so the contains checks on it fail
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString SystemIni()
{
    return ReadFile(TestDataSources::ConfigFolder() + "/odbc.ini");
}

// The folder where created data sources keep their database files.
QString DataFolder()
{
    // The folder lies under the TARVEX_ROOT environment variable. absoluteFilePath gives the same
    // spelling that the message log uses.
    return QFileInfo(qEnvironmentVariable("TARVEX_ROOT") + "/Tarvex AG/Tarvex Database Tests")
        .absoluteFilePath();
}

class DataSourcesSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test opens the product key on the registry singleton, as the store of connection
        // parameters expects.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
    }
};

TEST_F(DataSourcesSqlite, OpeningPrimaryOnAFreshRootCreatesItsDataSourceAndDatabaseFile)
{
    // The fixed clock makes the creation time in the Description attribute known, so the log can
    // be compared exactly.
    const CFakeClock clock(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0)));
    const QString strDsn = CDatabaseSettings::Get()->GetPrimaryDsn();
    // The primary name must not exist yet, so that Connect has to take the creation path.
    ASSERT_EQ(strDsn, "Tarvex Vantrel Primary");
    ASSERT_FALSE(CLogDatabase::DSNExists(strDsn));
    CCapturedLog log;

    CLogDatabase db;
    ASSERT_TRUE(db.Connect(strDsn));

    const QString strFile = DataFolder() + "/Tarvex Vantrel Primary.sqlite";
    // The log order is: announcement, file creation, driver and file, each attribute passed to the
    // installer, then success.
    EXPECT_EQ(
        db.GetMessageLog(),
        (QStringList{
            "OK Creating ODBC System DSN \"Tarvex Vantrel Primary\"...",
            "OK Database file created ..: " + strFile,
            "OK ODBC Driver ....: SQLite3",
            "OK Database file ..: " + strFile,
            "OK Attribute ......: DSN=Tarvex Vantrel Primary",
            "OK Attribute ......: Description=Tarvex corvane database (Automatically created 2026-01-15 "
            "12:00:00)",
            "OK Attribute ......: Database=" + strFile,
            "OK System DSN \"Tarvex Vantrel Primary\" successfully added.",
        }));
    // Every message-log line also reaches the captured log, one for one.
    EXPECT_EQ(log.Lines().size(), db.GetMessageLog().size());
    EXPECT_TRUE(QFileInfo(strFile).isFile());
    EXPECT_TRUE(CLogDatabase::DSNExists(strDsn));
    EXPECT_TRUE(SystemIni().contains("[Tarvex Vantrel Primary]\nDriver=SQLite3\n"))
        << SystemIni().toStdString();
    EXPECT_TRUE(SystemIni().contains("Database=" + strFile + "\n"));
    EXPECT_EQ(db.GetDataSource(), strDsn);
    EXPECT_EQ(db.GetDBMSName(), "SQLite");

    // A real database: written through the data source, found in the file.
    db.GetDatabase()->ExecuteSQL("CREATE TABLE probe (n INTEGER)");
    EXPECT_GT(QFileInfo(strFile).size(), 0);
    // Not readable by everybody: the logs are the product's business.
    EXPECT_EQ(QFileInfo(strFile).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
}

TEST_F(DataSourcesSqlite, ASecondCreationReusesTheDatabaseFile)
{
    CLogDatabase db;
    ASSERT_TRUE(db.CreateSystemDSN("Reused", "Test database"));
    {
        CDatabase connection;
        ASSERT_TRUE(connection.OpenEx("DSN=Reused;"));
        connection.ExecuteSQL("CREATE TABLE kept (n INTEGER)");
    }
    CLogDatabase again;
    // On the second creation neither "created" nor "not created" is logged, and odbc.ini still has
    // a single section. The insert into the old table shows the earlier file was kept.
    ASSERT_TRUE(again.CreateSystemDSN("Reused", "Test database"));
    EXPECT_TRUE(again.GetMessageLog().filter("Database file created").isEmpty());
    EXPECT_TRUE(again.GetMessageLog().filter("Database file not created").isEmpty());
    EXPECT_EQ(SystemIni().count("[Reused]"), 1);

    CDatabase connection;
    ASSERT_TRUE(connection.OpenEx("DSN=Reused;"));
    EXPECT_NO_THROW(connection.ExecuteSQL("INSERT INTO kept (n) VALUES (1)"));
}

TEST_F(DataSourcesSqlite, ExistingDataSourcesAreFoundByExactNameUserOnesToo)
{
    const QString strSystem = TestDataSources::Add(TestDataSources::Backend::Sqlite, "CaseName");
    EXPECT_TRUE(CLogDatabase::DSNExists(strSystem));
    // Only the exact spelling is found: another case or a prefix does not count.
    EXPECT_FALSE(CLogDatabase::DSNExists("casename"));
    EXPECT_FALSE(CLogDatabase::IsDSN("CaseNam"));
    // Creating the other spelling would overwrite the existing definition, which the driver
    // manager finds whatever the case.
    const QString strIni = SystemIni();
    CLogDatabase other;
    EXPECT_FALSE(other.CreateSystemDSN("casename", "Test database"));
    // Index 1 follows the "Creating" announcement. Because odbc.ini is unchanged, the refusal
    // happened before the installer wrote anything.
    EXPECT_EQ(other.GetMessageLog().value(1),
              "Error ODBC DSN \"casename\" exists as \"CaseName\" and is not replaced.");
    EXPECT_EQ(SystemIni(), strIni);

    // A user data source counts: opening it creates nothing.
    ASSERT_TRUE(OdbcInstaller::ConfigDataSource(
        OdbcInstaller::ODBC_ADD_DSN, "SQLite3",
        {"DSN=Users Own", "Database=" + TestDataSources::ConfigFolder() + "/users-own.sqlite"}));
    // The user data source goes to the file named by ODBCINI, not to the system odbc.ini, and
    // Connect to it logs nothing because nothing is created.
    EXPECT_TRUE(ReadFile(qEnvironmentVariable("ODBCINI")).contains("[Users Own]"));
    EXPECT_FALSE(SystemIni().contains("[Users Own]"));
    EXPECT_TRUE(CLogDatabase::DSNExists("Users Own"));
    CLogDatabase db;
    ASSERT_TRUE(db.Connect("Users Own"));
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();
}

TEST_F(DataSourcesSqlite, NamesThatCouldLeaveTheDataFolderAreRefused)
{
    const QString strRoot = qEnvironmentVariable("TARVEX_ROOT");
    // Every name is refused with two log lines and has no database file path. Afterwards no
    // "escape" file exists in the root or in its parent, and odbc.ini has no injected section.
    for (const QString& strName : {QStringLiteral("../../escape"), QStringLiteral(".hidden"),
                                   QStringLiteral("x]\n[Injected"), QStringLiteral("a/b")}) {
        CLogDatabase db;
        EXPECT_FALSE(db.CreateSystemDSN(strName, "Test database")) << strName.toStdString();
        EXPECT_EQ(db.GetMessageLog().size(), 2);
        EXPECT_TRUE(db.GetMessageLog().value(1).startsWith("Error Invalid ODBC DSN name"));
        EXPECT_TRUE(CLogDatabase::GetDatabaseFilePath(strName).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(strRoot + "/escape.sqlite"));
    EXPECT_FALSE(QFile::exists(QFileInfo(strRoot).absolutePath() + "/escape.sqlite"));
    EXPECT_FALSE(SystemIni().contains("Injected"));
}

TEST_F(DataSourcesSqlite, ALinkPlantedAtTheDatabaseFileIsNotFollowed)
{
    const QString strPath = CLogDatabase::GetDatabaseFilePath("Planted");
    ASSERT_FALSE(strPath.isEmpty());
    const QString strOutside = qEnvironmentVariable("TARVEX_ROOT") + "/outside.sqlite";
    // The link at the database file path points outside the data folder. Creation must fail
    // without creating the link's target and without registering the name.
    ASSERT_TRUE(QFile::link(strOutside, strPath));

    CLogDatabase db;
    EXPECT_FALSE(db.CreateSystemDSN("Planted", "Test database"));
    EXPECT_FALSE(QFile::exists(strOutside));
    EXPECT_FALSE(CLogDatabase::DSNExists("Planted"));
}

TEST_F(DataSourcesSqlite, WithoutTheEmbeddedDriverNothingIsCreated)
{
    TestDataSources::RemoveDrivers();

    CLogDatabase db;
    const BOOL bCreated = db.CreateSystemDSN("No Driver", "Test database");

    EXPECT_FALSE(bCreated);
    // The missing driver is found right after the announcement: exactly two lines, and no file is
    // made.
    EXPECT_EQ(db.GetMessageLog(), (QStringList{"OK Creating ODBC System DSN \"No Driver\"...",
                                               "Error SQLite3 ODBC Driver not found."}));
    EXPECT_FALSE(QFile::exists(DataFolder() + "/No Driver.sqlite"));
}

TEST_F(DataSourcesSqlite, TheInstallersRefusalIsLoggedWithItsMessages)
{
    // The system odbc.ini cannot be written (a folder stands at its name).
    const QString strIni = TestDataSources::ConfigFolder() + "/odbc.ini";
    const QString strSaved = TestDataSources::ConfigFolder() + "/odbc.ini.saved";
    ASSERT_TRUE(QFile::rename(strIni, strSaved));
    // A folder at the odbc.ini path makes the installer's write fail. The original file is
    // restored before any expectation, so a failing check leaves the configuration intact.
    ASSERT_TRUE(QDir().mkdir(strIni));

    CLogDatabase db;
    const BOOL bCreated = db.CreateSystemDSN("Refused", "Test database");
    QDir().rmdir(strIni);
    QFile::rename(strSaved, strIni);

    EXPECT_FALSE(bCreated);
    const QStringList& astrLog = db.GetMessageLog();
    // The error line must match exactly, and at least one line after it is expected.
    const qsizetype nError = astrLog.indexOf("Error Error adding System DSN \"Refused\" -");
    ASSERT_GE(nError, 0) << astrLog.join('\n').toStdString();
    EXPECT_GT(astrLog.size(), nError + 1) << "the installer's own messages follow";
}

} // namespace
