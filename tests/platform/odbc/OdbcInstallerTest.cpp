#include "platform/odbc/OdbcInstaller.h"

#include "platform/odbc/Database.h"

#include "tests/support/TestDataSources.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A data source written into the system odbc.ini by hand, as the tests write theirs.
void WriteDataSource(const QString& strDsn, const QString& strDatabase)
{
    QFile ini(TestDataSources::ConfigFolder() + QStringLiteral("/odbc.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n\n").arg(strDsn, strDatabase).toUtf8());
}

TEST(OdbcInstaller, AfterForgettingTheDriverManagerReadsTheIniFilesAfresh)
{
    const QString strFirst = TestDataSources::ConfigFolder() + QStringLiteral("/first.sqlite");
    const QString strSecond = TestDataSources::ConfigFolder() + QStringLiteral("/second.sqlite");
    WriteDataSource(QStringLiteral("Moving"), strFirst);
    OdbcInstaller::ForgetReadValues();
    {
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(QStringLiteral("DSN=Moving;NativeSqlite=0;"), CDatabase::noOdbcDialog));
    }
    ASSERT_TRUE(QFileInfo::exists(strFirst));

    // The driver read the database's name through the driver manager, which keeps what it read.
    WriteDataSource(QStringLiteral("Moving"), strSecond);
    OdbcInstaller::ForgetReadValues();
    {
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(QStringLiteral("DSN=Moving;NativeSqlite=0;"), CDatabase::noOdbcDialog));
    }
    EXPECT_TRUE(QFileInfo::exists(strSecond));
}

} // namespace
