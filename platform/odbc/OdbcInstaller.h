// The driver manager's installer and its listings: which data sources and drivers the machine
// has, and adding a data source (SQLConfigDataSource, SQLInstallerError, SQLDataSources,
// SQLDrivers).
//
// unixODBC keeps the system data sources in odbc.ini of its system folder (ODBCSYSINI, else
// /etc), the user data sources in ODBCINI (else ~/.odbc.ini) and the drivers in odbcinst.ini.
// Texts cross the installer as UTF-8, the encoding of file names and ini files here.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <optional>

using WORD = unsigned short;

namespace OdbcInstaller {

// Requests of ConfigDataSource (the values of SQLConfigDataSource's).
enum : WORD
{
    ODBC_ADD_DSN = 1,
    ODBC_ADD_SYS_DSN = 4,
};

// The names of every data source, user and system, in the driver manager's order; nothing when
// the driver manager cannot be initialised.
std::optional<QStringList> DataSourceNames();
// The names of the installed drivers (the sections of odbcinst.ini), in order; nothing when the
// driver manager cannot be initialised.
std::optional<QStringList> DriverNames();

// Adds a data source on the driver with the attributes ("DSN=name", "key=value" ..., one line
// each). When the driver has no setup routine of its own (no ConfigDSN, as the SQLite3 driver
// on Linux), the installer's ini functions write the data source instead, with the same
// attributes. TRUE when the data source was added; otherwise InstallerError tells why.
BOOL ConfigDataSource(WORD nRequest, const QString& strDriver, const QStringList& astrAttributes);

// Makes the driver manager read odbc.ini and odbcinst.ini afresh. It keeps each value it read for
// up to 20 seconds and drops them only when it writes an ini file itself, so a caller that writes
// the files by hand (the tests' own data sources) calls this afterwards.
void ForgetReadValues();

// The installer's error number iError (1 to 8) of this thread's last ConfigDataSource: its code
// and message. SQL_SUCCESS (0) when there is one, SQL_NO_DATA (100) after the last one.
short InstallerError(WORD iError, DWORD& nErrorCode, QString& strMessage);

} // namespace OdbcInstaller
