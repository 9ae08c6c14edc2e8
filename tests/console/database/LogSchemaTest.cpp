/*
 * Checks the schema table LOG_SCHEMA and LogSchema::CreateStatements. Schema rows are picked per
 * table and per database system name through SchemaRow::AppliesTo. CreateStatements turns the
 * picked rows and a type map into a CREATE TABLE followed by one CREATE INDEX per indexed column.
 * The type map runs from SQL type code to the driver's type name and is built by SqlTypeMap::Build
 * from recorded type info rows.
 */
#include "console/database/LogSchema.h"
#include "console/database/SqlTypeMap.h"
#include "tests/console/database/TypeInfoRows.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QList>

TEST(LogSchema, VariantRowsHoldPerDatabaseSystem)
{
    // Both "oracle" and "Oracle 19" take the Oracle rows, while the SQL Server and SQLite names do
    // not.
    const std::pair<const char16_t*, bool> CASES[] = {
        {u"oracle", true}, {u"Oracle 19", true}, {u"microsoft sql server", false}, {u"sqlite", false}};
    for (const auto& [pDbms, bOracle] : CASES) {
        SCOPED_TRACE(QString::fromUtf16(pDbms).toStdString());
        int nColumns = 0;
        const SchemaRow* pMessage = nullptr;
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (row.strTable == TAB_SYSLOG_001 && row.AppliesTo(pDbms)) {
                ++nColumns;
                if (row.strColumn == u"FLD_MESSAGE")
                    pMessage = &row;
            }
        }
        // Each system sees 13 syslog columns, so the Oracle and non-Oracle rows of a column
        // replace each other rather than both applying.
        EXPECT_EQ(nColumns, 13);
        ASSERT_TRUE(pMessage);
        EXPECT_EQ(pMessage->nSqlType, bOracle ? SQL_VARCHAR : SQL_LONGVARCHAR);
        // On Oracle the message column is a VARCHAR of length 4000. Elsewhere it is a long varchar
        // of length 0, which adds no size to the type in the statement.
        EXPECT_EQ(pMessage->nLength, bOracle ? 4000u : 0u);
    }
}

// The CREATE statements of the systems that do not run here, from their drivers' type maps.
TEST(LogSchema, CreateStatementsOfOracleAndSqlServer)
{
    const QHash<short, QString> oracle =
        SqlTypeMap::Build(TypeInfoRows::ORACLE.strDriverFile, TypeInfoRows::ORACLE.rows);
    const QHash<short, QString> sqlServer =
        SqlTypeMap::Build(TypeInfoRows::SQL_SERVER.strDriverFile, TypeInfoRows::SQL_SERVER.rows);

    // The first statement of the list is the CREATE TABLE. With the last argument false, the index
    // numbers below have gaps (000, 002, 004 and so on).
    const QString strOracle =
        LogSchema::CreateStatements(LOG_SCHEMA, TAB_SYSLOG_001, u"oracle", oracle, false).front().strSQL;
    EXPECT_EQ(strOracle, "CREATE TABLE TAB_SYSLOG_001(FLD_PRIME_KEY NUMBER(10,0) PRIMARY KEY NOT NULL,"
                         "FLD_FLAGS NUMBER(10,0),FLD_READ NUMBER(10,0),FLD_RECEIVED_ADDRESS VARCHAR2(255),"
                         "FLD_RECEIVED_NAME VARCHAR2(255),FLD_TIMESTAMP DATE,FLD_TIME_WRITTEN DATE,"
                         "FLD_FACILITY NUMBER(10,0),FLD_SEVERITY NUMBER(10,0),FLD_HOSTNAME VARCHAR2(255),"
                         "FLD_PROCESS VARCHAR2(255),FLD_MESSAGE VARCHAR2(4000),FLD_ORIGINAL LONG)");

    const QList<LogSchema::TABLE_STATEMENT> syslog =
        LogSchema::CreateStatements(LOG_SCHEMA, TAB_SYSLOG_001, u"microsoft sql server", sqlServer, false);
    EXPECT_EQ(syslog.front().strSQL,
              "CREATE TABLE TAB_SYSLOG_001(FLD_PRIME_KEY int PRIMARY KEY NOT NULL,FLD_FLAGS int,FLD_READ int,"
              "FLD_RECEIVED_ADDRESS varchar(255),FLD_RECEIVED_NAME varchar(255),FLD_TIMESTAMP datetime,"
              "FLD_TIME_WRITTEN datetime,FLD_FACILITY int,FLD_SEVERITY int,FLD_HOSTNAME varchar(255),"
              "FLD_PROCESS varchar(255),FLD_MESSAGE text,FLD_ORIGINAL text)");
    EXPECT_EQ(syslog.front().strAction, "Create Table");

    const QList<LogSchema::TABLE_STATEMENT> all =
        LogSchema::CreateStatements(LOG_SCHEMA, TAB_ALL_999, u"microsoft sql server", sqlServer, false);
    QStringList astrIndexes;
    for (qsizetype i = 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i].strAction, "Create Index");
        astrIndexes.append(all[i].strSQL);
    }
    // Every statement after the first is an index on one column, named by the table and a
    // three-digit number.
    EXPECT_EQ(astrIndexes, (QStringList{
                               "CREATE INDEX TAB_ALL_999_IDX_000 ON TAB_ALL_999 (FLD_PRIME_KEY)",
                               "CREATE INDEX TAB_ALL_999_IDX_002 ON TAB_ALL_999 (FLD_RECEIVED_NAME)",
                               "CREATE INDEX TAB_ALL_999_IDX_004 ON TAB_ALL_999 (FLD_READ)",
                               "CREATE INDEX TAB_ALL_999_IDX_005 ON TAB_ALL_999 (FLD_TIMESTAMP)",
                               "CREATE INDEX TAB_ALL_999_IDX_006 ON TAB_ALL_999 (FLD_SEVERITY)",
                               "CREATE INDEX TAB_ALL_999_IDX_007 ON TAB_ALL_999 (FLD_RECORD_TYPE)",
                           }));
}

TEST(LogSchema, AnotherSchemaNumbersItsIndexesByPosition)
{
    // A table of another schema (as the alarms service's): the number is the row's position.
    const SchemaRow rows[] = {
        {u"", u"TBL_T", u"FLD_A", SQL_INTEGER, 0, true, true, 0, FieldBinding::NONE, 0},
        {u"", u"TBL_T", u"FLD_B", SQL_VARCHAR, 64, false, false, 0, FieldBinding::NONE, 0},
        {u"", u"TBL_T", u"FLD_C", SQL_DATETIME, 0, false, true, 0, FieldBinding::NONE, 0},
    };
    const QList<LogSchema::TABLE_STATEMENT> statements = LogSchema::CreateStatements(
        rows, u"TBL_T", u"sqlite", {{4, "integer"}, {12, "varchar"}, {9, "timestamp"}}, true);
    ASSERT_EQ(statements.size(), 3);
    EXPECT_EQ(statements[0].strSQL,
              "CREATE TABLE TBL_T(FLD_A integer PRIMARY KEY NOT NULL,FLD_B varchar(64),FLD_C timestamp)");
    // With true, the number is the row's position among all rows: FLD_A at 0 gives 000, FLD_C at 2
    // gives 002, and the unindexed FLD_B leaves 001 unused.
    EXPECT_EQ(statements[1].strSQL, "CREATE INDEX TBL_T_IDX_000 ON TBL_T (FLD_A)");
    EXPECT_EQ(statements[2].strSQL, "CREATE INDEX TBL_T_IDX_002 ON TBL_T (FLD_C)");
}
