#include "platform/odbc/SqlDialect.h"

#include <gtest/gtest.h>

using Dbms = CSqlDialect::Dbms;

TEST(SqlDialect, ChosenByTheDbmsNameWhateverItsCase)
{
    const struct
    {
        const char16_t* pName;
        Dbms dbms;
    } CASES[] = {
        {u"Oracle", Dbms::Oracle},           {u"ORACLE", Dbms::Oracle},
        {u"  Oracle8 ", Dbms::Oracle},       {u"Microsoft SQL Server", Dbms::SqlServer},
        {u"ACCESS", Dbms::Access},           {u"SQLite", Dbms::Sqlite},
        {u"PostgreSQL", Dbms::PostgreSql},   {u"", Dbms::SqlServer},
        {u"SomethingElse", Dbms::SqlServer},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(CSqlDialect::ForDbmsName(c.pName).GetDbms(), c.dbms)
            << QString::fromUtf16(c.pName).toStdString();
}

TEST(SqlDialect, RowLimitInTheFormOfEachSystem)
{
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).RowLimit(1000), "TOP 1000");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Access).RowLimit(5), "TOP 5");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Oracle).RowLimit(1000), "(ROWNUM < 1000)");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Oracle).GetRowLimitForm(), CSqlDialect::RowLimitForm::Rownum);
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).RowLimit(7), "LIMIT 7");
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).GetRowLimitForm(), CSqlDialect::RowLimitForm::Limit);
}

TEST(SqlDialect, RowsPerInsertStayWithinEachSystemsParameterLimit)
{
    const struct
    {
        Dbms dbms;
        int nColumns;
        int nRows;
    } cases[] = {
        {Dbms::Oracle, 13, 1},    {Dbms::Access, 13, 1},     {Dbms::Sqlite, 13, 25},
        {Dbms::Sqlite, 100, 9},   {Dbms::Sqlite, 2000, 1},   {Dbms::PostgreSql, 13, 500},
        {Dbms::PostgreSql, 20, 350}, {Dbms::SqlServer, 13, 100}, {Dbms::SqlServer, 30, 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSqlDialect::Get(c.dbms).RowsPerInsert(c.nColumns), c.nRows) << c.nColumns;
}

TEST(SqlDialect, PostgreSqlReadsBracketedNamesAsPlainIdentifiersOutsideLiterals)
{
    const CSqlDialect& pg = CSqlDialect::Get(Dbms::PostgreSql);
    EXPECT_EQ(pg.TranslateSql("SELECT Count([FLD_PRIME_KEY]) FROM [TAB_ALL_999] WHERE ([FLD_READ] = 0)"),
              "SELECT Count(FLD_PRIME_KEY) FROM TAB_ALL_999 WHERE (FLD_READ = 0)");
    // Brackets inside a literal are data (a LIKE pattern of another system, a message text).
    EXPECT_EQ(pg.TranslateSql("SELECT * FROM [T] WHERE [A] = 'x [B] y''s [C]' AND [D] = 1"),
              "SELECT * FROM T WHERE A = 'x [B] y''s [C]' AND D = 1");
    EXPECT_EQ(pg.TranslateSql("SELECT [odd name] FROM [T]"), "SELECT \"odd name\" FROM T");
    // The other systems take the statement as written.
    const QString strSql = "SELECT [A] FROM [T] WHERE [A] LIKE '%50[%]%'";
    for (Dbms dbms : {Dbms::SqlServer, Dbms::Oracle, Dbms::Access, Dbms::Sqlite})
        EXPECT_EQ(CSqlDialect::Get(dbms).TranslateSql(strSql), strSql);
}

TEST(SqlDialect, LikeEscapesAndTimestampLiterals)
{
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).EscapeLike(u"50%_x[1]"), "50[%][_]x[[]1]");
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).LikeEscapeClause(), "");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).EscapeLike(u"50%_x\\"), "50\\%\\_x\\\\");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).LikeEscapeClause(), " ESCAPE '\\'");
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).CaseInsensitiveLike(u"[A]", u"'%x%'"), "[A] ILIKE '%x%'");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Oracle).CaseInsensitiveLike(u"A", u"'%x%'"),
              "UPPER(A) LIKE UPPER('%x%')");

    const TIMESTAMP_STRUCT ts{2024, 5, 1, 9, 3, 7, 750000000};
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).TimestampLiteral(ts), "{ ts '2024-05-01 09:03:07' }");
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).TimestampLiteral(ts), "{ ts '2024-05-01 09:03:07' }");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).TimestampLiteral(ts), "{ ts '2024-05-01 09:03:07.000' }");
}

TEST(SqlDialect, DateTimeCodeIsATimestampType)
{
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).TypeName(SQL_DATETIME), "timestamp");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).TypeName(SQL_DATETIME), "TIMESTAMP");
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).TypeName(SQL_DATETIME), "datetime");
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).TypeName(SQL_VARCHAR, 255), "varchar(255)");
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).TypeName(SQL_LONGVARBINARY), "bytea");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).TypeName(99), "");
}
