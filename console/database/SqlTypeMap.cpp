/*
 * Turns the type rows that an ODBC driver reports into the map from schema type codes to CREATE
 * TABLE type names. Build walks the rows in the driver's order and passes each name through
 * AdjustTypeName and then OverrideTypeName, both keyed on the driver's file name. It then fills
 * missing codes from the FALLBACKS table and keeps only the KEPT_TYPES codes. ColumnTypeName later
 * shapes a mapped name for one column. The tables are constant, so nothing here holds state
 * between calls.
 */
#include "console/database/SqlTypeMap.h"

#include <QStringView>

#include <algorithm>
#include <iterator>

namespace SqlTypeMap {

namespace {

// The drivers whose names need correcting: the Access, Oracle and SQL Server drivers.
constexpr QStringView ACCESS = u"odbcjt32.dll";
constexpr QStringView ORACLE = u"msorcl32.dll";
constexpr QStringView SQL_SERVER = u"sqlsrv32.dll";
// psqlODBC, Unicode and ANSI.
constexpr QStringView PSQLODBC_W = u"psqlodbcw.so";
constexpr QStringView PSQLODBC_A = u"psqlodbca.so";

// A row matches only when the driver, type code, base name and CREATE_PARAMS text all agree.
// strSuffix then replaces whatever followed the base name: Oracle's NUMBER with "precision,scale"
// becomes "NUMBER(10,0)".
struct ADJUSTMENT
{
    QStringView strDriver;
    int nSqlType;
    QStringView strTypeName;
    QStringView strCreateParams;
    QStringView strSuffix;
};

constexpr ADJUSTMENT ADJUSTMENTS[] = {
    {ACCESS, -2, u"BINARY", u"length", u"()"},
    {ACCESS, 1, u"CHAR", u"length", u"()"},
    {ACCESS, -3, u"VARBINARY", u"length", u"()"},
    {ACCESS, 12, u"VARCHAR", u"length", u"()"},
    {ACCESS, -2, u"BINARY", u"MAX LENGTH", u"()"},
    {ACCESS, 1, u"CHAR", u"MAX LENGTH", u"()"},
    {ACCESS, -3, u"VARBINARY", u"MAX LENGTH", u"()"},
    {ACCESS, 12, u"TEXT", u"MAX LENGTH", u"()"},
    {ORACLE, 1, u"CHAR", u"max length", u"()"},
    {ORACLE, 3, u"NUMBER", u"precision,scale", u"(10,0)"},
    {ORACLE, -3, u"RAW", u"max length", u"()"},
    {ORACLE, 12, u"VARCHAR2", u"max length", u"()"},
    {SQL_SERVER, -2, u"binary", u"length", u"()"},
    {SQL_SERVER, 1, u"char", u"length", u"()"},
    {SQL_SERVER, 3, u"decimal", u"precision,scale", u"()"},
    {SQL_SERVER, 2, u"numeric", u"precision,scale", u"()"},
    {SQL_SERVER, -3, u"varbinary", u"max length", u"()"},
    {SQL_SERVER, 12, u"varchar", u"max length", u"()"},
    {SQL_SERVER, -8, u"nchar", u"length", u"()"},
    {SQL_SERVER, -9, u"nvarchar", u"max length", u"()"},
    {SQL_SERVER, -8, u"nchar", u"length", u"()"},
};

// Unlike ADJUSTMENTS, a FIXED_NAME row ignores the name the driver reported; the driver and the
// code alone pick it.
struct FIXED_NAME
{
    QStringView strDriver;
    int nSqlType;
    QStringView strTypeName;
};

constexpr FIXED_NAME FIXED_NAMES[] = {
    {ACCESS, 4, u"INTEGER"},
    {SQL_SERVER, -2, u"binary"},
    {SQL_SERVER, 1, u"char"},
    {SQL_SERVER, 3, u"decimal"},
    {SQL_SERVER, 4, u"int"},
    {SQL_SERVER, 11, u"datetime"},
    {SQL_SERVER, -6, u"tinyint"},
    {SQL_SERVER, -9, u"nvarchar"},
    // psqlODBC lists timestamptz as its timestamp type. The logs' times are local times without a
    // zone: timestamptz would convert them by the session's zone, shifting a time that the zone
    // skips and every time that a client with another zone reads.
    {PSQLODBC_W, 11, u"timestamp"},
    {PSQLODBC_W, 93, u"timestamp"},
    {PSQLODBC_A, 11, u"timestamp"},
    {PSQLODBC_A, 93, u"timestamp"},
};

// ODBC 2's timestamp code and ODBC 3's.
constexpr int SQL_TIMESTAMP_ODBC2 = 11;
constexpr int SQL_TYPE_TIMESTAMP_ODBC3 = 93;
constexpr int SQL_DECIMAL_CODE = 3;

// nWanted takes the name already mapped for nSubstitute when the driver listed nothing under
// nWanted.
struct FALLBACK
{
    int nWanted;
    int nSubstitute;
};

// Tried in order; the first substitute the driver lists fills the gap.
constexpr FALLBACK FALLBACKS[] = {
    {SQL_DATETIME, SQL_TIMESTAMP_ODBC2},
    {SQL_DATETIME, SQL_TYPE_TIMESTAMP_ODBC3},
    {SQL_INTEGER, SQL_DECIMAL_CODE},
};

// Driver file names are compared without regard to letter case, so "SQLSRV32.DLL" matches the SQL
// Server rows.
bool SameDriver(QStringView strRow, const QString& strDriver)
{
    return strRow.compare(strDriver, Qt::CaseInsensitive) == 0;
}

} // namespace

void AdjustTypeName(const QString& strDriver, int nSqlType, const QString& strCreateParams,
                    QString& strTypeName)
{
    // Only the part before the first "(" is compared, so a reported "VARCHAR(255)" still matches a
    // row for "VARCHAR"; a name without "(" is compared whole.
    const qsizetype nParen = strTypeName.indexOf(u'(');
    const QString strBase = nParen < 0 ? strTypeName : strTypeName.left(nParen);
    for (const ADJUSTMENT& row : ADJUSTMENTS) {
        if (SameDriver(row.strDriver, strDriver) && row.nSqlType == nSqlType && row.strTypeName == strBase &&
            row.strCreateParams == strCreateParams) {
            // The first matching row wins. Without a match, strTypeName is left as the driver gave
            // it.
            strTypeName = strBase + row.strSuffix.toString();
            return;
        }
    }
}

std::optional<QString> OverrideTypeName(const QString& strDriver, int nSqlType)
{
    // The first row for the driver and code wins. With no row the result is nullopt, and Build
    // then keeps the adjusted name.
    for (const FIXED_NAME& row : FIXED_NAMES) {
        if (SameDriver(row.strDriver, strDriver) && row.nSqlType == nSqlType)
            return row.strTypeName.toString();
    }
    return std::nullopt;
}

QHash<short, QString> Build(const QString& strDriver, const QList<TYPE_ROW>& rows)
{
    QList<int> anTypes;
    QStringList astrNames;
    // Starts at 0, so a first row of code 0 is passed over like a repeat. It is not updated by
    // skipped code 9 rows, so in the sequence 11, 9, 11 the second 11 is also passed over.
    int nLastType = 0;
    for (const TYPE_ROW& row : rows) {
        // A date type under the code that means date and time here (see the header).
        if (row.nDataType == SQL_DATETIME || row.nDataType == nLastType)
            continue;
        QString strName = row.strTypeName;
        AdjustTypeName(strDriver, row.nDataType, row.strCreateParams, strName);
        anTypes.append(row.nDataType);
        // The override is applied after the adjustment, so for a code in both tables the fixed
        // name decides. For psqlODBC, code 11 becomes "timestamp" whatever was reported.
        astrNames.append(OverrideTypeName(strDriver, row.nDataType).value_or(strName));
        nLastType = row.nDataType;
    }
    // Order matters. On psqlODBC, code 9 is missing after the loop, 11 is found and 9 gets
    // "timestamp"; the second row then sees 9 present and does nothing. The last row gives
    // SQL_INTEGER the decimal type's name when only that exists.
    for (const FALLBACK& fallback : FALLBACKS) {
        const qsizetype nSubstitute = anTypes.indexOf(fallback.nSubstitute);
        if (!anTypes.contains(fallback.nWanted) && nSubstitute >= 0) {
            anTypes.append(fallback.nWanted);
            astrNames.append(astrNames[nSubstitute]);
        }
    }
    QHash<short, QString> map;
    for (qsizetype i = 0; i < anTypes.size(); ++i) {
        // Codes outside KEPT_TYPES are dropped only here, after the fallbacks, since a fallback
        // may need an unkept code such as 11 as its source.
        if (std::find(std::begin(KEPT_TYPES), std::end(KEPT_TYPES), anTypes[i]) != std::end(KEPT_TYPES))
            map.insert(static_cast<short>(anTypes[i]), astrNames[i]);
    }
    return map;
}

QString ColumnTypeName(const QString& strMapped, unsigned nLength)
{
    QString strName = strMapped;
    // For example, "varchar()" loses "()" and becomes "varchar". "NUMBER(10,0)" with a length of
    // 20 becomes "NUMBER"; with a length of 0 it stays whole.
    strName.remove(QStringLiteral("()"));
    if (nLength != 0) {
        const qsizetype nParen = strName.indexOf(u'(');
        if (nParen >= 0)
            strName.truncate(nParen);
    }
    // Trimming drops any spaces that stood before the removed parenthesis.
    return strName.trimmed();
}

} // namespace SqlTypeMap
