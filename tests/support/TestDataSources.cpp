/*
 * Builds a private ODBC configuration for each test. Install empties a folder, writes an
 * odbcinst.ini naming the two drivers and empty system and user odbc.ini files, and points
 * ODBCSYSINI and ODBCINI at them. Add, AddUnreachable and AddPgAtPort each append one section to
 * odbc.ini, then clear OdbcInstaller's read values so the next read sees it. The file-scope state
 * ties these together: the folder set by Install, a counter for made-up names, and the PostgreSQL
 * databases created, which Uninstall drops. The Add functions throw if Install has not run.
 */
#include "tests/support/TestDataSources.h"

#include "platform/odbc/Database.h"
#include "platform/odbc/OdbcInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdlib>
#include <stdexcept>

namespace TestDataSources {

namespace {

// Empty until Install runs; the Add functions check it.
QString g_strFolder;
// Names are never given twice in a process: the driver manager and the programs remember data
// sources by name (values read from the ini files, connect parameters).
int g_nSources = 0;
// Databases that Add created on the server since the last Uninstall.
QStringList g_astrPgDatabases;

const char* const SQLITE_DRIVER = "SQLite3";
const char* const PG_DRIVER = "PostgreSQL Unicode";

// Gives an empty string when the variable is not set.
QString Environment(const char* pName)
{
    return QString::fromLocal8Bit(qgetenv(pName));
}

// Either appends to the file or replaces its whole content; throws when the file cannot be opened.
void Write(const QString& strPath, const QString& strText, bool bAppend)
{
    QFile file(strPath);
    if (!file.open(bAppend ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)))
        throw std::runtime_error("cannot write " + strPath.toStdString());
    file.write(strText.toUtf8());
}

// A connect string to a database of the test server.
QString PgConnect(const QString& strDatabase)
{
    // Example: host h, port 5432, user u and database postgres give "Driver=PostgreSQL
    // Unicode;Servername=h;Port=5432;Database=postgres;Username=u;".
    return QStringLiteral("Driver=%1;Servername=%2;Port=%3;Database=%4;Username=%5;")
        .arg(QString::fromLatin1(PG_DRIVER), Environment("TARVEX_TEST_PG_HOST"),
             Environment("TARVEX_TEST_PG_PORT"), strDatabase, Environment("TARVEX_TEST_PG_USER"));
}

void ExecuteOnServer(const QString& strSQL)
{
    CDatabase db;
    db.SetLoginTimeout(30);
    // Connects to the postgres database, not to one the tests made, to run statements that create
    // or drop whole databases.
    db.OpenEx(PgConnect(QStringLiteral("postgres")), CDatabase::noOdbcDialog);
    db.ExecuteSQL(strSQL);
}

} // namespace

const char* BackendName(Backend backend)
{
    return backend == Backend::Sqlite ? "Sqlite" : "Pg";
}

void Install(const QString& strFolder)
{
    g_strFolder = strFolder;
    // The data sources and SQLite databases of an earlier test go.
    QDir(strFolder).removeRecursively();
    QDir().mkpath(strFolder);
    Write(strFolder + QStringLiteral("/odbcinst.ini"),
          QStringLiteral("[ODBC]\nTrace=No\n\n"
                         "[%1]\nDescription=SQLite3 ODBC Driver\nDriver=%2\nSetup=%2\n\n"
                         "[%3]\nDescription=PostgreSQL ODBC driver (Unicode version)\nDriver=%4\n")
              .arg(QString::fromLatin1(SQLITE_DRIVER), QStringLiteral(TARVEX_SQLITE_ODBC_DRIVER),
                   QString::fromLatin1(PG_DRIVER), QStringLiteral(TARVEX_PG_ODBC_DRIVER)),
          false);
    Write(strFolder + QStringLiteral("/odbc.ini"), QString(), false);
    Write(strFolder + QStringLiteral("/user-odbc.ini"), QString(), false);
    // ODBCSYSINI names a folder that holds odbcinst.ini and the system odbc.ini; ODBCINI names the
    // user list file itself.
    qputenv("ODBCSYSINI", QFile::encodeName(strFolder));
    qputenv("ODBCINI", QFile::encodeName(strFolder + QStringLiteral("/user-odbc.ini")));
    // Without this, values already read from the previous test's files would still be used.
    OdbcInstaller::ForgetReadValues();
}

void Uninstall()
{
    for (const QString& strDatabase : std::as_const(g_astrPgDatabases)) {
        // Each drop is tried on its own, so one failure does not stop the others.
        try {
            // WITH (FORCE) also ends any connections still open on the database.
            ExecuteOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(strDatabase));
        } catch (const std::exception&) {
            // The server goes away with the test run anyway.
        }
    }
    // Cleared even when drops failed, so the next test does not try them again.
    g_astrPgDatabases.clear();
}

QString ConfigFolder()
{
    return g_strFolder;
}

void RemoveDrivers()
{
    // The file is truncated, not deleted, so it still exists but names no driver.
    Write(g_strFolder + QStringLiteral("/odbcinst.ini"), QString(), false);
    OdbcInstaller::ForgetReadValues();
}

bool PgServerConfigured()
{
    return !Environment("TARVEX_TEST_PG_PORT").isEmpty();
}

QString SqliteFile(const QString& strName)
{
    // The file is named after the data source, with what a driver would cut the path at (";") or
    // read as a key ("=") made "_": tests give data sources such names.
    QString strFile = strName;
    // Example: "a;b=c" becomes "<folder>/a_b_c.sqlite".
    strFile.replace(u';', u'_').replace(u'=', u'_');
    return g_strFolder + u'/' + strFile + QStringLiteral(".sqlite");
}

QString Add(Backend backend, const QString& strName)
{
    if (g_strFolder.isEmpty())
        throw std::runtime_error("the test ODBC configuration is not installed");
    // The counter rises on every call, named or not. So Add(Sqlite, "X") followed by Add(Pg) gives
    // "TarvexPg2".
    ++g_nSources;
    const QString strDsn =
        strName.isEmpty()
            ? QStringLiteral("Tarvex%1%2").arg(QString::fromLatin1(BackendName(backend))).arg(g_nSources)
            : strName;
    QString strSection;
    if (backend == Backend::Sqlite) {
        // Removes a file left by an earlier data source of the same name, so the database starts
        // empty.
        QFile::remove(SqliteFile(strDsn));
        // A busy timeout, so that a second connection waits for a writer instead of failing.
        strSection = QStringLiteral("[%1]\nDriver=%2\nDatabase=%3\nTimeout=10000\n\n")
                         .arg(strDsn, QString::fromLatin1(SQLITE_DRIVER), SqliteFile(strDsn));
    } else {
        if (!PgServerConfigured())
            throw std::runtime_error(
                "no PostgreSQL test server: TARVEX_TEST_PG_PORT is not set "
                "(run the tests through scripts/with-test-servers.sh, as make test does)");
        // Built from the process id, a random number below a million and the counter, for example
        // tarvex_4321_123456_3, so that names differ between test processes sharing the server.
        const QString strDatabase = QStringLiteral("tarvex_%1_%2_%3")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(QRandomGenerator::global()->bounded(1000000))
                                        .arg(g_nSources);
        try {
            ExecuteOnServer(QStringLiteral("CREATE DATABASE %1").arg(strDatabase));
        } catch (const CDBException& e) {
            throw std::runtime_error("cannot create the test database: " + std::string(e.what()));
        }
        // Recorded only after CREATE succeeds, so Uninstall drops only databases that were made.
        g_astrPgDatabases.append(strDatabase);
        strSection =
            QStringLiteral("[%1]\nDriver=%2\nServername=%3\nPort=%4\nDatabase=%5\nUsername=%6\n"
                           "ByteaAsLongVarBinary=1\n\n")
                .arg(strDsn, QString::fromLatin1(PG_DRIVER), Environment("TARVEX_TEST_PG_HOST"),
                     Environment("TARVEX_TEST_PG_PORT"), strDatabase, Environment("TARVEX_TEST_PG_USER"));
    }
    // Appended, so the test's earlier data sources stay in the list.
    Write(g_strFolder + QStringLiteral("/odbc.ini"), strSection, true);
    OdbcInstaller::ForgetReadValues();
    return strDsn;
}

QString AddUnreachable(const QString& strName)
{
    if (g_strFolder.isEmpty())
        throw std::runtime_error("the test ODBC configuration is not installed");
    ++g_nSources;
    const QString strDsn =
        strName.isEmpty() ? QStringLiteral("TarvexUnreachable%1").arg(g_nSources) : strName;
    // The database path lies in a folder that is never created, and NoCreat=1 keeps the SQLite
    // driver from creating the file, so every connect fails.
    Write(g_strFolder + QStringLiteral("/odbc.ini"),
          QStringLiteral("[%1]\nDriver=%2\nDatabase=%3/missing-folder/%1.sqlite\nNoCreat=1\n\n")
              .arg(strDsn, QString::fromLatin1(SQLITE_DRIVER), g_strFolder),
          true);
    OdbcInstaller::ForgetReadValues();
    return strDsn;
}

QString AddPgAtPort(quint16 nPort, const QString& strName)
{
    if (g_strFolder.isEmpty())
        throw std::runtime_error("the test ODBC configuration is not installed");
    ++g_nSources;
    const QString strDsn = strName.isEmpty() ? QStringLiteral("TarvexPgAt%1").arg(g_nSources) : strName;
    // The database and user are fixed values that nothing checks; what happens on connect depends
    // on what listens at nPort, if anything.
    Write(g_strFolder + QStringLiteral("/odbc.ini"),
          QStringLiteral("[%1]\nDriver=%2\nServername=127.0.0.1\nPort=%3\nDatabase=none\nUsername=none\n\n")
              .arg(strDsn, QString::fromLatin1(PG_DRIVER))
              .arg(nPort),
          true);
    OdbcInstaller::ForgetReadValues();
    return strDsn;
}

} // namespace TestDataSources
