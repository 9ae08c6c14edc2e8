/*
 * Tests CSqlDialect by comparing the text or numbers each database system's dialect produces with
 * fixed expectations. Covered are choosing a dialect from a DBMS name, row limits, SELECT and
 * DELETE statements, insert batch sizes, bracket translation, LIKE escapes, literals and type
 * names. Each test gets its dialect through ForDbmsName or Get. Most tests loop over a table of
 * cases and print the failing case with the failure. No test depends on another.
 */
#include "platform/odbc/SqlDialect.h"

#include <gtest/gtest.h>

using Dbms = CSqlDialect::Dbms;

// Names match whatever their case, with blanks around them and with text after the system's name,
// as in "  Oracle8 ". An empty or unknown name falls back to SQL Server.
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
    // The failing name is printed through QString so the case can be told apart.
    for (const auto& c : CASES)
        EXPECT_EQ(CSqlDialect::ForDbmsName(c.pName).GetDbms(), c.dbms)
            << QString::fromUtf16(c.pName).toStdString();
}

TEST(SqlDialect, RowLimitInTheFormOfEachSystem)
{
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).RowLimit(1000), "TOP 1000");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Access).RowLimit(5), "TOP 5");
    // Oracle's limit is a condition rather than a keyword. With "<", a limit of 1000 admits 999
    // rows; OldestRowsStatement makes up for this.
    EXPECT_EQ(CSqlDialect::Get(Dbms::Oracle).RowLimit(1000), "(ROWNUM < 1000)");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Oracle).GetRowLimitForm(), CSqlDialect::RowLimitForm::Rownum);
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).RowLimit(7), "LIMIT 7");
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).GetRowLimitForm(), CSqlDialect::RowLimitForm::Limit);
}

namespace {

// One generated SELECT: its inputs and the exact text expected, blanks included.
struct SelectCase
{
    Dbms dbms;
    const char16_t* pColumns;
    const char16_t* pTable;
    // The condition and the order are narrow strings, while the columns and table are char16_t.
    const char* pWhere;
    const char* pOrderBy;
    // Zero means no limit: no TOP, LIMIT or Oracle subquery appears, though the blank of the empty
    // part stays.
    unsigned nMaxRows;
    const char* pExpected;
};

// clang-format off
const SelectCase SELECT_CASES[] = {
    // TOP on SQL Server and Access; an empty part keeps its blanks.
    {Dbms::SqlServer, u"*", u"TAB_ALL_999", "(FLD_READ = 0)", "FLD_TIMESTAMP DESC", 1000,
     "SELECT TOP 1000 * FROM [TAB_ALL_999] WHERE (FLD_READ = 0) ORDER BY FLD_TIMESTAMP DESC"},
    {Dbms::Access, u"*", u"TAB_ALL_999", "", "", 0, "SELECT  * FROM [TAB_ALL_999]    "},
    {Dbms::SqlServer, u"A,B", u"T", "", "A ASC", 5, "SELECT TOP 5 A,B FROM [T]   ORDER BY A ASC"},
    // Oracle: the limit around the ordered rows, the condition trimmed and in parentheses so that
    // its OR stays inside; without a limit no subquery, but the same inner text.
    {Dbms::Oracle, u"*", u"TAB_SYSLOG_001", "(FLD_READ = 0)", "FLD_TIMESTAMP DESC", 1000,
     "SELECT * FROM (SELECT * FROM [TAB_SYSLOG_001] WHERE ((FLD_READ = 0)) ORDER BY FLD_TIMESTAMP DESC) "
     "WHERE (ROWNUM < 1000)"},
    {Dbms::Oracle, u"A,B", u"T", " A = 0 OR B = 1  ", "", 50,
     "SELECT * FROM (SELECT A,B FROM [T] WHERE (A = 0 OR B = 1)) WHERE (ROWNUM < 50)"},
    {Dbms::Oracle, u"*", u"T", "", "", 10, "SELECT * FROM (SELECT * FROM [T]) WHERE (ROWNUM < 10)"},
    {Dbms::Oracle, u"*", u"T", "  ", "", 0, "SELECT * FROM [T]    "},
    {Dbms::Oracle, u"*", u"T", "A = 0 OR B = 1", "A", 0,
     "SELECT * FROM [T] WHERE (A = 0 OR B = 1) ORDER BY A"},
    // LIMIT at the end on SQLite and PostgreSQL.
    {Dbms::Sqlite, u"*", u"TAB_ALL_999", "(FLD_READ = 0)", "FLD_TIMESTAMP DESC", 1000,
     "SELECT  * FROM [TAB_ALL_999] WHERE (FLD_READ = 0) ORDER BY FLD_TIMESTAMP DESC LIMIT 1000"},
    {Dbms::PostgreSql, u"*", u"T", "", "", 0, "SELECT  * FROM [T]    "},
    {Dbms::PostgreSql, u"A,B", u"T", "B = 2", "", 7, "SELECT  A,B FROM [T] WHERE B = 2   LIMIT 7"},
};

// SingleSelectStatement never wraps the statement in a ROWNUM subquery on Oracle, even with
// nMaxRows 50. It passes the condition untrimmed and without added parentheses.
const SelectCase SINGLE_SELECT_CASES[] = {
    {Dbms::SqlServer, u"A,B", u"T", "C = 1", "A", 50, "SELECT TOP 50 A,B FROM [T] WHERE C = 1 ORDER BY A"},
    {Dbms::Access, u"A,B", u"T", "", "", 0, "SELECT  A,B FROM [T]    "},
    // No row limit on Oracle, and the condition as it is.
    {Dbms::Oracle, u"A,B", u"T", "A = 1 OR B = 2", "", 50, "SELECT  A,B FROM [T] WHERE A = 1 OR B = 2  "},
    {Dbms::Oracle, u"*", u"T", "", "A DESC", 0, "SELECT  * FROM [T]   ORDER BY A DESC"},
    {Dbms::Sqlite, u"A,B", u"T", "", "", 50, "SELECT  A,B FROM [T]     LIMIT 50"},
    {Dbms::PostgreSql, u"A", u"T", "B = 2", "A", 0, "SELECT  A FROM [T] WHERE B = 2 ORDER BY A"},
};
// clang-format on

} // namespace

TEST(SqlDialect, SelectStatementsWithEverySystemsRowLimitBlanksIncluded)
{
    // Each case is checked on its own, so one failure does not hide the rest; the message gives
    // the system as a number and the row count.
    for (const SelectCase& c : SELECT_CASES) {
        EXPECT_EQ(
            CSqlDialect::Get(c.dbms).SelectStatement(c.pColumns, c.pTable, c.pWhere, c.pOrderBy, c.nMaxRows),
            c.pExpected)
            << int(c.dbms) << " " << c.nMaxRows;
    }
    // The same table layout, but the cases go through SingleSelectStatement.
    for (const SelectCase& c : SINGLE_SELECT_CASES) {
        EXPECT_EQ(CSqlDialect::Get(c.dbms).SingleSelectStatement(c.pColumns, c.pTable, c.pWhere, c.pOrderBy,
                                                                 c.nMaxRows),
                  c.pExpected)
            << int(c.dbms) << " " << c.nMaxRows;
    }
}

// The time column goes into ORDER BY as given, while the key column is bracketed. The condition is
// passed through verbatim with its "?" placeholder.
TEST(SqlDialect, OldestRowsAreExactlyNOnEverySystem)
{
    // Rows of the same time go by their key, so a limit between them takes the same rows everywhere.
    const struct
    {
        Dbms dbms;
        unsigned nRows;
        const char* pExpected;
    } CASES[] = {
        {Dbms::SqlServer, 1000, "SELECT TOP 1000 [K] FROM [T] WHERE [W] <= ? ORDER BY W ASC, [K] ASC"},
        {Dbms::Access, 1, "SELECT TOP 1 [K] FROM [T] WHERE [W] <= ? ORDER BY W ASC, [K] ASC"},
        {Dbms::Sqlite, 500, "SELECT [K] FROM [T] WHERE [W] <= ? ORDER BY W ASC, [K] ASC LIMIT 500"},
        {Dbms::PostgreSql, 500, "SELECT [K] FROM [T] WHERE [W] <= ? ORDER BY W ASC, [K] ASC LIMIT 500"},
        // ROWNUM lets n - 1 rows through and counts them before the order.
        {Dbms::Oracle, 1000,
         "SELECT * FROM (SELECT [K] FROM [T] WHERE [W] <= ? ORDER BY W ASC, [K] ASC) WHERE (ROWNUM < 1001)"},
    };
    for (const auto& c : CASES) {
        const CSqlDialect& dialect = CSqlDialect::Get(c.dbms);
        // For Oracle, 1000 rows become "ROWNUM < 1001", so exactly 1000 rows pass.
        EXPECT_EQ(dialect.OldestRowsStatement(u"K", u"T", u"[W] <= ?", u"W", c.nRows), c.pExpected)
            << int(c.dbms);
        // The same rows deleted by one statement, the selection as a subquery; PostgreSQL takes the
        // keys as an array, which it looks up in the key's index.
        const char* pDelete = c.dbms == Dbms::PostgreSql ? "DELETE FROM [T] WHERE [K] = ANY (ARRAY(%1))"
                                                         : "DELETE FROM [T] WHERE [K] IN (%1)";
        // The expected DELETE wraps the expected SELECT text through QString::arg in place of %1.
        // A change to OldestRowsStatement must therefore show up in both checks.
        EXPECT_EQ(dialect.DeleteOldestRowsStatement(u"K", u"T", u"[W] <= ?", u"W", c.nRows),
                  QString::fromLatin1(pDelete).arg(c.pExpected))
            << int(c.dbms);
    }
}

// Rows per multi-row insert fall as the column count rises, and there is a floor of one row. For
// example, SQLite gives 25 rows for 13 columns, 9 for 100, and still 1 for 2000. Oracle and Access
// always take 1 in these cases.
TEST(SqlDialect, RowsPerInsertStayWithinEachSystemsParameterLimit)
{
    const struct
    {
        Dbms dbms;
        int nColumns;
        int nRows;
    } cases[] = {
        {Dbms::Oracle, 13, 1},       {Dbms::Access, 13, 1},      {Dbms::Sqlite, 13, 25},
        {Dbms::Sqlite, 100, 9},      {Dbms::Sqlite, 2000, 1},    {Dbms::PostgreSql, 13, 500},
        {Dbms::PostgreSql, 20, 350}, {Dbms::SqlServer, 13, 100}, {Dbms::SqlServer, 30, 70},
    };
    // The column count is printed with a failure.
    for (const auto& c : cases)
        EXPECT_EQ(CSqlDialect::Get(c.dbms).RowsPerInsert(c.nColumns), c.nRows) << c.nColumns;
}

TEST(SqlDialect, PostgreSqlReadsBracketedNamesAsPlainIdentifiersOutsideLiterals)
{
    const CSqlDialect& pg = CSqlDialect::Get(Dbms::PostgreSql);
    // On PostgreSQL, brackets around plain names are dropped.
    EXPECT_EQ(pg.TranslateSql("SELECT Count([FLD_PRIME_KEY]) FROM [TAB_ALL_999] WHERE ([FLD_READ] = 0)"),
              "SELECT Count(FLD_PRIME_KEY) FROM TAB_ALL_999 WHERE (FLD_READ = 0)");
    // Brackets inside a literal are data (a LIKE pattern of another system, a message text).
    EXPECT_EQ(pg.TranslateSql("SELECT * FROM [T] WHERE [A] = 'x [B] y''s [C]' AND [D] = 1"),
              "SELECT * FROM T WHERE A = 'x [B] y''s [C]' AND D = 1");
    // A bracketed name containing a blank becomes a double-quoted identifier rather than being
    // stripped.
    EXPECT_EQ(pg.TranslateSql("SELECT [odd name] FROM [T]"), "SELECT \"odd name\" FROM T");
    // The other systems take the statement as written.
    const QString strSql = "SELECT [A] FROM [T] WHERE [A] LIKE '%50[%]%'";
    for (Dbms dbms : {Dbms::SqlServer, Dbms::Oracle, Dbms::Access, Dbms::Sqlite})
        EXPECT_EQ(CSqlDialect::Get(dbms).TranslateSql(strSql), strSql);
}

TEST(SqlDialect, LikeEscapesAndTimestampLiterals)
{
    // SQL Server escapes each wildcard and "[" by putting it in brackets; "]" stays as it is. No
    // ESCAPE clause follows.
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).EscapeLike(u"50%_x[1]"), "50[%][_]x[[]1]");
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).LikeEscapeClause(), "");
    // SQLite escapes with a backslash, doubling a backslash already present. It therefore needs
    // the ESCAPE clause checked next.
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).EscapeLike(u"50%_x\\"), "50\\%\\_x\\\\");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).LikeEscapeClause(), " ESCAPE '\\'");
    // PostgreSQL has ILIKE, while Oracle upper-cases both sides of a plain LIKE.
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).CaseInsensitiveLike(u"[A]", u"'%x%'"), "[A] ILIKE '%x%'");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Oracle).CaseInsensitiveLike(u"A", u"'%x%'"),
              "UPPER(A) LIKE UPPER('%x%')");

    // The last field, 750000000, is a fraction of a second.
    const TIMESTAMP_STRUCT ts{2024, 5, 1, 9, 3, 7, 750000000};
    // SQL Server and PostgreSQL drop the fraction.
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).TimestampLiteral(ts), "{ ts '2024-05-01 09:03:07' }");
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).TimestampLiteral(ts), "{ ts '2024-05-01 09:03:07' }");
    // SQLite always writes ".000" here, whatever the fraction is.
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).TimestampLiteral(ts), "{ ts '2024-05-01 09:03:07.000' }");
}

TEST(SqlDialect, StringLiteralsDoubleApostrophesAndOnPostgreSqlEscapeBackslashes)
{
    // Every system doubles an apostrophe inside the literal.
    for (Dbms dbms : {Dbms::SqlServer, Dbms::Oracle, Dbms::Access, Dbms::Sqlite, Dbms::PostgreSql})
        EXPECT_EQ(CSqlDialect::Get(dbms).StringLiteral(u"it's"), "'it''s'");
    // Outside PostgreSQL, a backslash is kept as a single character.
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).StringLiteral(u"C:\\x'"), "'C:\\x'''");
    // An escape string reads the same whatever the session's standard_conforming_strings says.
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).StringLiteral(u"C:\\x'"), "E'C:\\\\x'''");
    // Both the backslash and the apostrophe are escaped, so the input cannot close the literal
    // early.
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).StringLiteral(u"\\'); --"), "E'\\\\''); --'");
    // PostgreSQL's session setup sets standard_conforming_strings to on for the session, not just
    // for one transaction; the third argument is false.
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).SessionSetupStatement(),
              "SELECT set_config('standard_conforming_strings', 'on', false)");
    // An empty string means no setup statement is run.
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).SessionSetupStatement(), "");
}

TEST(SqlDialect, DateTimeCodeIsATimestampType)
{
    // SQL_DATETIME maps to each system's timestamp type name.
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).TypeName(SQL_DATETIME), "timestamp");
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).TypeName(SQL_DATETIME), "TIMESTAMP");
    EXPECT_EQ(CSqlDialect::Get(Dbms::SqlServer).TypeName(SQL_DATETIME), "datetime");
    // A length given for a varying type appears in parentheses.
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).TypeName(SQL_VARCHAR, 255), "varchar(255)");
    EXPECT_EQ(CSqlDialect::Get(Dbms::PostgreSql).TypeName(SQL_LONGVARBINARY), "bytea");
    // An unknown type code gives an empty name rather than an error.
    EXPECT_EQ(CSqlDialect::Get(Dbms::Sqlite).TypeName(99), "");
}
