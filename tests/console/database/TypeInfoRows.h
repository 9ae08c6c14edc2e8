// The type information of several drivers (SQLGetTypeInfo for all types, in the driver's order:
// TYPE_NAME, DATA_TYPE, CREATE_PARAMS), so that the type map is tested for drivers that do not run
// here. The SQLite3 and psqlODBC rows are those the Debian 12 drivers list to our connections
// (ODBC 3); the Access, Oracle and SQL Server rows are those their Windows drivers list.
#pragma once

#include "console/database/SqlTypeMap.h"

#include <QList>
#include <QString>

namespace TypeInfoRows {

// One driver's SQLGetTypeInfo listing as input to SqlTypeMap::Build. The parameterised test pairs
// it with the map it should produce.
struct DRIVER
{
    // Used both for printing and as the gtest parameter name, so it must be a valid test-name
    // part: letters and digits only.
    const char* pName; // the test's name for it
    // The driver file that the name adjustments key on. They match it regardless of case, so
    // "ODBCJT32.DLL" and "Odbcjt32.dll" both select the Access rules.
    QString strDriverFile;
    // The order matters, because Build keeps the first row of each DATA_TYPE. SQLite3 lists "text"
    // before "longvarchar" under -1, so -1 maps to "text". Access lists COUNTER before INTEGER,
    // yet 4 maps to "INTEGER" through OverrideTypeName.
    QList<SqlTypeMap::TYPE_ROW> rows;
};

// There is no row under 9, so the expected 9 entry, "timestamp", comes from the row under 93. The
// varchar row under 12 stays "varchar", since SQLite3 is not one of the adjusted drivers.
inline const DRIVER SQLITE3 = {"SQLite3",
                               QStringLiteral("sqlite3odbc.so"),
                               {
                                   {"bit", -7, ""},
                                   {"tinyint", -6, ""},
                                   {"bigint", -5, ""},
                                   {"longvarbinary", -4, ""},
                                   {"varbinary", -3, ""},
                                   {"text", -1, "length"},
                                   {"longvarchar", -1, "length"},
                                   {"char", 1, "length"},
                                   {"integer", 4, ""},
                                   {"smallint", 5, ""},
                                   {"float", 6, ""},
                                   {"double", 8, ""},
                                   {"numeric", 8, ""},
                                   {"varchar", 12, "length"},
                                   {"date", 91, ""},
                                   {"time", 92, ""},
                                   {"timestamp", 93, ""},
                               }};

// psqlODBC lists its date type under 9 as well as 91, and timestamptz under 93 and 11.
inline const DRIVER PSQLODBC = {"psqlODBC",
                                QStringLiteral("psqlodbcw.so"),
                                {
                                    {"int8", -5, ""},
                                    {"bool", -7, ""},
                                    {"char", 1, "max. length"},
                                    {"date", 91, ""},
                                    {"date", 9, ""},
                                    {"numeric", 3, "precision, scale"},
                                    {"float8", 8, ""},
                                    {"float8", 6, ""},
                                    {"int4", 4, ""},
                                    {"bytea", -4, ""},
                                    {"text", -1, ""},
                                    {"numeric", 2, "precision, scale"},
                                    {"float4", 7, ""},
                                    {"int2", 5, ""},
                                    {"time", 92, ""},
                                    {"timestamptz", 93, ""},
                                    {"time", 10, ""},
                                    {"timestamptz", 11, ""},
                                    {"int2", -6, ""},
                                    {"bytea", -3, ""},
                                    {"varchar", 12, "max. length"},
                                    {"char", -8, "max. length"},
                                    {"varchar", -9, "max. length"},
                                    {"text", -10, ""},
                                    {"uuid", -11, ""},
                                }};

// The driver reports its file name in upper case; it lists COUNTER before INTEGER.
inline const DRIVER ACCESS = {"Access",
                              QStringLiteral("ODBCJT32.DLL"),
                              {
                                  {"GUID", -11, ""},
                                  {"BIT", -7, ""},
                                  {"BYTE", -6, ""},
                                  {"LONGBINARY", -4, ""},
                                  {"VARBINARY", -3, "MAX LENGTH"},
                                  {"BINARY", -2, "MAX LENGTH"},
                                  {"LONGCHAR", -1, ""},
                                  {"CHAR", 1, "MAX LENGTH"},
                                  {"CURRENCY", 2, ""},
                                  {"COUNTER", 4, ""},
                                  {"INTEGER", 4, ""},
                                  {"SMALLINT", 5, ""},
                                  {"REAL", 7, ""},
                                  {"DOUBLE", 8, ""},
                                  {"DATETIME", 93, ""},
                                  {"TEXT", 12, "MAX LENGTH"},
                              }};

// An ODBC 2 driver: its date and time type is DATE under 11, and it has no INTEGER.
inline const DRIVER ORACLE = {"Oracle",
                              QStringLiteral("msorcl32.dll"),
                              {
                                  {"LONG RAW", -4, ""},
                                  {"RAW", -3, "max length"},
                                  {"LONG", -1, ""},
                                  {"CHAR", 1, "max length"},
                                  {"NUMBER", 3, "precision,scale"},
                                  {"FLOAT", 8, ""},
                                  {"DATE", 11, ""},
                                  {"VARCHAR2", 12, "max length"},
                              }};

// The expected map has 4 as "int", not the earlier "int identity". The row under 12 becomes
// "varchar()" because its CREATE_PARAMS is "max length". Entry 9 is "datetime", the first of the
// two rows under 93, and -4 is "image".
inline const DRIVER SQL_SERVER = {"SqlServer",
                                  QStringLiteral("sqlsrv32.dll"),
                                  {
                                      {"sql_variant", -150, ""},
                                      {"uniqueidentifier", -11, ""},
                                      {"ntext", -10, ""},
                                      {"nvarchar", -9, "max length"},
                                      {"sysname", -9, ""},
                                      {"nchar", -8, "length"},
                                      {"bit", -7, ""},
                                      {"tinyint", -6, ""},
                                      {"tinyint identity", -6, ""},
                                      {"bigint", -5, ""},
                                      {"bigint identity", -5, ""},
                                      {"image", -4, ""},
                                      {"varbinary", -3, "max length"},
                                      {"binary", -2, "length"},
                                      {"timestamp", -2, ""},
                                      {"text", -1, ""},
                                      {"char", 1, "length"},
                                      {"numeric", 2, "precision,scale"},
                                      {"numeric() identity", 2, ""},
                                      {"decimal", 3, "precision,scale"},
                                      {"money", 3, ""},
                                      {"smallmoney", 3, ""},
                                      {"decimal() identity", 3, ""},
                                      {"int identity", 4, ""},
                                      {"int", 4, ""},
                                      {"smallint", 5, ""},
                                      {"smallint identity", 5, ""},
                                      {"float", 6, ""},
                                      {"real", 7, ""},
                                      {"datetime", 93, ""},
                                      {"smalldatetime", 93, ""},
                                      {"varchar", 12, "max length"},
                                  }};

} // namespace TypeInfoRows
