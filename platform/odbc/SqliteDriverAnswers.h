// Private to platform/odbc: what the SQLite3 ODBC driver (libsqlite3odbc 0.9998) answers about
// itself, taken from the installed driver, for connections that open its data sources through
// SQLite's API. The catalog's results are given as SELECT statements on the database, so that
// they are read as every other result.
#pragma once

#include <QString>

namespace SqliteDriverAnswers {

// The text of SQLGetInfo; empty for an information type that has no text.
QString InfoText(unsigned short nInfoType, const QString& strDataSource, const QString& strDatabase);
// SQLGetFunctions for one function.
bool SupportsFunction(unsigned short nFunctionId);

// SQLGetTypeInfo's rows (19 columns) for a type, 0 for every type.
QString TypeInfoStatement(short nSqlType);
// SQLTables' rows for every type of table, with a "?" for the name pattern when bPattern.
QString TablesStatement(bool bPattern);
// SQLTablePrivileges' rows, with a "?" for the name pattern when bPattern.
QString TablePrivilegesStatement(bool bPattern);

} // namespace SqliteDriverAnswers
