#include "console/database/SqlTypeMap.h"

#include "tests/console/database/TypeInfoRows.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using SqlTypeMap::TYPE_ROW;

namespace {

struct MapCase
{
    const TypeInfoRows::DRIVER* pDriver;
    QHash<short, QString> expected;
};

void PrintTo(const MapCase& c, std::ostream* pOut)
{
    *pOut << c.pDriver->pName;
}

class SqlTypeMapDrivers : public ::testing::TestWithParam<MapCase>
{
};

} // namespace

// The map of each driver's listing: the first row of each type, the known drivers' names corrected
// and fixed, 9 from the timestamp type (never the date type that psqlODBC lists under 9, nor its
// timestamptz), 4 from Oracle's NUMBER.
TEST_P(SqlTypeMapDrivers, BuildsTheMapOfTheSchemaTypes)
{
    const MapCase& c = GetParam();
    EXPECT_EQ(SqlTypeMap::Build(c.pDriver->strDriverFile, c.pDriver->rows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, SqlTypeMapDrivers,
    ::testing::Values(
        MapCase{&TypeInfoRows::SQLITE3,
                {{4, "integer"}, {12, "varchar"}, {9, "timestamp"}, {-1, "text"}, {-4, "longvarbinary"}}},
        MapCase{&TypeInfoRows::PSQLODBC,
                {{4, "int4"}, {12, "varchar"}, {9, "timestamp"}, {-1, "text"}, {-4, "bytea"}}},
        MapCase{&TypeInfoRows::ACCESS,
                {{4, "INTEGER"}, {12, "TEXT()"}, {9, "DATETIME"}, {-1, "LONGCHAR"}, {-4, "LONGBINARY"}}},
        MapCase{&TypeInfoRows::ORACLE,
                {{4, "NUMBER(10,0)"}, {12, "VARCHAR2()"}, {9, "DATE"}, {-1, "LONG"}, {-4, "LONG RAW"}}},
        MapCase{&TypeInfoRows::SQL_SERVER,
                {{4, "int"}, {12, "varchar()"}, {9, "datetime"}, {-1, "text"}, {-4, "image"}}}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.pDriver->pName); });

TEST(SqlTypeMap, FirstRowOfARunCountsAndGapsStayGaps)
{
    // Two rows of 12 in a row: the first one's name. No 9, 11 or 93: no date-time type at all,
    // rather than a date.
    const QList<TYPE_ROW> rows = {
        {"varchar", 12, ""}, {"nvarchar2", 12, ""}, {"date", 9, ""}, {"date", 91, ""}, {"integer", 4, ""},
    };
    const QHash<short, QString> map = SqlTypeMap::Build("other.so", rows);
    EXPECT_EQ(map, (QHash<short, QString>{{12, "varchar"}, {4, "integer"}}));
}

TEST(SqlTypeMap, AdjustsOnlyTheKnownDriversNames)
{
    struct Case
    {
        const char* pDriver;
        int nType;
        const char* pParams;
        const char* pName;
        const char* pExpected;
    };
    const Case cases[] = {
        {"sqlsrv32.dll", 12, "max length", "varchar", "varchar()"},
        {"SQLSRV32.DLL", 12, "max length", "varchar", "varchar()"},       // the driver's file in upper case
        {"sqlsrv32.dll", 12, "max length", "varchar(8000)", "varchar()"}, // cut before "(" when it matches
        {"sqlsrv32.dll", 12, "length", "varchar(8000)", "varchar(8000)"}, // no row: left whole
        {"sqlsrv32.dll", 12, "max length", "VARCHAR", "VARCHAR"},         // names compare with case
        {"msorcl32.dll", 3, "precision,scale", "NUMBER", "NUMBER(10,0)"},
        {"odbcjt32.dll", 12, "length", "VARCHAR", "VARCHAR()"},
        {"psqlodbcw.so", 12, "max. length", "varchar", "varchar"},
    };
    for (const Case& c : cases) {
        QString strName = QString::fromLatin1(c.pName);
        SqlTypeMap::AdjustTypeName(QString::fromLatin1(c.pDriver), c.nType, QString::fromLatin1(c.pParams),
                                   strName);
        EXPECT_EQ(strName, QString::fromLatin1(c.pExpected)) << c.pDriver << " " << c.pName;
    }
    EXPECT_EQ(SqlTypeMap::OverrideTypeName("Odbcjt32.dll", 4), QString("INTEGER"));
    EXPECT_EQ(SqlTypeMap::OverrideTypeName("sqlsrv32.dll", 11), QString("datetime"));
    EXPECT_EQ(SqlTypeMap::OverrideTypeName("sqlsrv32.dll", 12), std::nullopt);
}

TEST(SqlTypeMap, ColumnTypeNames)
{
    struct Case
    {
        const char* pMapped;
        unsigned nLength;
        const char* pExpected;
    };
    const Case cases[] = {
        {"varchar()", 255, "varchar"},
        {"varchar()", 0, "varchar"},
        {"NUMBER(10,0)", 0, "NUMBER(10,0)"},
        {"varchar(8000)", 32, "varchar"},
        {"numeric() identity", 0, "numeric identity"},
        {"", 255, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlTypeMap::ColumnTypeName(QString::fromLatin1(c.pMapped), c.nLength),
                  QString::fromLatin1(c.pExpected))
            << c.pMapped;
}
