// The SQL type map: the type name that a CREATE TABLE statement uses for each SQL type code of a
// schema, taken from the types that the connection's driver reports (SQLGetTypeInfo), with the
// names of the drivers we know corrected and two gaps filled from related types.
//
// The schemas' code 9 means a date and time, never a date alone. Under ODBC 2 a driver lists its
// date type under 9, and psqlODBC still does (and its timestamp under 11 and 93), so the driver's
// rows of code 9 are passed over and 9 takes the name of the timestamp type: 11, else 93. On
// PostgreSQL that is "timestamp", not the "timestamptz" that psqlODBC lists: the logs' times carry
// no zone.
//
// Shared by the console and the alarms service: nothing here reaches beyond the ODBC layer.
#pragma once

#include "platform/odbc/OdbcTypes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace SqlTypeMap {

// One row of a driver's type information, as far as the map reads it.
struct TYPE_ROW
{
    QString strTypeName;
    int nDataType = 0;
    QString strCreateParams;
};

// The codes that a built map keeps: those that the schemas use.
inline constexpr short KEPT_TYPES[] = {SQL_DATETIME, SQL_INTEGER, SQL_LONGVARCHAR, SQL_LONGVARBINARY,
                                       SQL_VARCHAR};

// The map of the driver (its file name, SQL_DRIVER_NAME) from its type rows in the order the
// driver lists them: of each run of rows with one type only the first counts; a type without a
// name the driver lists is left out.
QHash<short, QString> Build(const QString& strDriver, const QList<TYPE_ROW>& rows);

// Corrects a type name of a known driver: when an adjustment row matches the driver (letter case
// does not count), the type, the name up to its first "(" and the CREATE_PARAMS text, the name
// becomes that part followed by the row's suffix ("()" or "(10,0)"). Otherwise it stays.
void AdjustTypeName(const QString& strDriver, int nSqlType, const QString& strCreateParams,
                    QString& strTypeName);
// The name that a known driver always gets for a type, if there is one.
std::optional<QString> OverrideTypeName(const QString& strDriver, int nSqlType);

// The type of a column in a CREATE TABLE statement from the map's name: an empty "()" goes; a
// column with a length keeps the name up to its first "(" (the length takes the place of the
// type's own parameters); a column without one keeps the name whole, so that Oracle's integers
// stay "NUMBER(10,0)".
QString ColumnTypeName(const QString& strMapped, unsigned nLength);

} // namespace SqlTypeMap
