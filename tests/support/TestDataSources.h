// ODBC data sources for tests, on the real drivers.
//
// Every test gets its own ODBC configuration (the test environment calls Install before each
// test): a private odbcinst.ini that names the SQLite3 and PostgreSQL drivers and an empty
// odbc.ini, through ODBCSYSINI and ODBCINI, so nothing a test does reaches the machine's data
// sources or another test's. A test then adds the data sources it needs:
//
//     const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
//     CDatabase db;
//     db.OpenEx("DSN=" + strDsn + ";");
//
// SQLite data sources are files in the test's temporary root. PostgreSQL data sources are fresh
// databases on the throwaway server that scripts/with-test-servers.sh starts (make test does);
// it passes the server through TARVEX_TEST_PG_HOST, TARVEX_TEST_PG_PORT and TARVEX_TEST_PG_USER.
#pragma once

#include <QString>
#include <QtGlobal>

namespace TestDataSources {

enum class Backend
{
    Sqlite,
    Pg,
};

// "Sqlite" or "Pg": the prefix of the parameterised tests of each backend, and so of their labels.
const char* BackendName(Backend backend);

// Empties strFolder, writes the private configuration into it and points the driver manager at
// it. The driver manager reads ODBCSYSINI once per process, so every test of a process must
// name the same folder.
void Install(const QString& strFolder);
// Drops the PostgreSQL databases made since Install.
void Uninstall();

// The folder that holds odbcinst.ini and the system odbc.ini.
QString ConfigFolder();

// Empties the list of drivers (odbcinst.ini): until the next test, no driver is installed.
void RemoveDrivers();

// Whether the PostgreSQL test server is named in the environment.
bool PgServerConfigured();

// Adds a data source on a new, empty database and returns its name. Without a name one is made
// up ("TarvexSqlite1", "TarvexPg2" ...). Throws std::runtime_error when the database cannot be
// made (no PostgreSQL test server configured, or it refuses).
QString Add(Backend backend, const QString& strName = {});

// Adds a data source that exists but never opens (an SQLite database in a folder that does not
// exist): every connect to it fails at once. Returns its name, made up as by Add when not given.
QString AddUnreachable(const QString& strName = {});

// Adds a PostgreSQL data source on 127.0.0.1 at nPort, where a test's own server listens (one that
// never answers, say). Returns its name, made up as by Add when not given.
QString AddPgAtPort(quint16 nPort, const QString& strName = {});

// The SQLite database file of a data source that Add made.
QString SqliteFile(const QString& strName);

} // namespace TestDataSources
