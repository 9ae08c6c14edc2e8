// What differs in SQL between the database systems that hold log databases. The connection
// picks one from the DBMS name that the driver reports (SQL_DBMS_NAME).
//
// SQL Server, Oracle and Access keep the texts that the programs always wrote for them; SQLite
// (in place of the Access file database) and PostgreSQL (in place of SQL Server) are the systems
// that run here.
#pragma once

#include "platform/odbc/OdbcTypes.h"

#include <QString>
#include <QStringView>

class CSqlDialect
{
public:
    enum class Dbms
    {
        SqlServer,
        Oracle,
        Access,
        Sqlite,
        PostgreSql,
    };

    // Where a row limit goes: "TOP n" after SELECT, "(ROWNUM < n)" as a condition (lets n - 1
    // rows through), or "LIMIT n" at the end of the statement.
    enum class RowLimitForm
    {
        Top,
        Rownum,
        Limit,
    };

    // The dialect of a DBMS name as a driver reports it: case and surrounding blanks do not
    // matter; an unknown name gets the SQL Server dialect (the TOP form).
    static const CSqlDialect& ForDbmsName(QStringView strDbmsName);
    static const CSqlDialect& Get(Dbms dbms);

    Dbms GetDbms() const { return m_dbms; }

    // Statement text as this system takes it. Statements are written with identifiers in square
    // brackets ("[TAB_ALL_999]"); PostgreSQL does not know them, so there a bracketed name
    // becomes a plain identifier (or a quoted one when it is not a plain name). String literals
    // are left alone.
    QString TranslateSql(const QString& strSql) const;
    // A column or table name as it is written in a statement for this system.
    QString QuoteIdentifier(QStringView strName) const;

    RowLimitForm GetRowLimitForm() const;
    // "TOP %u", "(ROWNUM < %u)" or "LIMIT %u" with n.
    QString RowLimit(unsigned nRows) const;

    // The SELECT statements with a row limit. strColumns is the select list as written ("*",
    // "A,B"), strTable a plain table name that the statement puts in brackets; an nMaxRows of 0
    // means no limit.
    //
    // "SELECT TOP n cols FROM [T] WHERE w ORDER BY o" or "SELECT  cols FROM [T] WHERE w ORDER BY o
    // LIMIT n". On Oracle the limit applies to the ordered rows, so it goes around them: "SELECT *
    // FROM (SELECT cols FROM [T] WHERE (w) ORDER BY o) WHERE (ROWNUM < n)", which lets n - 1 rows
    // through. An empty part keeps the blanks around it.
    QString SelectStatement(QStringView strColumns, QStringView strTable, const QString& strWhere,
                            const QString& strOrderBy, unsigned nMaxRows) const;
    // The same in one SELECT without a subquery: Oracle gets no row limit and its condition
    // stays as it is.
    QString SingleSelectStatement(QStringView strColumns, QStringView strTable, const QString& strWhere,
                                  const QString& strOrderBy, unsigned nMaxRows) const;
    // "SELECT [key] FROM [T] WHERE c ORDER BY time ASC, [key] ASC" limited to exactly the nRows
    // oldest rows that the condition selects, on Oracle too; rows of the same time by their key.
    // strTimeColumn is written as given.
    QString OldestRowsStatement(QStringView strKeyColumn, QStringView strTable, QStringView strCondition,
                                QStringView strTimeColumn, unsigned nRows) const;
    // "DELETE FROM [T] WHERE [key] IN (<OldestRowsStatement>)", on PostgreSQL "... [key] = ANY
    // (ARRAY(<OldestRowsStatement>))": those rows deleted by one statement. The key must be unique,
    // or a key's other rows go too.
    QString DeleteOldestRowsStatement(QStringView strKeyColumn, QStringView strTable,
                                      QStringView strCondition, QStringView strTimeColumn,
                                      unsigned nRows) const;

    // How many rows of nColumns values one INSERT ... VALUES (...), (...) statement carries: 1
    // where the system knows only one row per statement (Oracle, Access). Within the systems'
    // limits on parameters, the count is the one that inserted fastest here.
    int RowsPerInsert(int nColumns) const;

    // A timestamp literal, "{ ts 'YYYY-MM-DD hh:mm:ss' }" (whole seconds): both drivers here
    // understand the ODBC escape. On SQLite it is "{ ts 'YYYY-MM-DD hh:mm:ss.000' }": its driver
    // stores timestamps as text with milliseconds and compares them as text, where a value without
    // them would sort before every stored value of the same second.
    QString TimestampLiteral(const TIMESTAMP_STRUCT& ts) const;

    // A text as a string literal: in apostrophes, an apostrophe inside doubled. On PostgreSQL a
    // text with a backslash becomes an escape string, E'...' with the backslashes doubled, which
    // reads the same whether the session takes a backslash in a plain literal as itself
    // (standard_conforming_strings on, as SessionSetupStatement sets it) or as an escape.
    QString StringLiteral(QStringView strValue) const;
    // The statement that a new connection runs before any other, or empty: on PostgreSQL it turns
    // standard_conforming_strings on, whatever the server's or the login's default.
    QString SessionSetupStatement() const;

    // A value inside a LIKE pattern, with its "%", "_" and escape characters taken literally:
    // "[%]", "[_]" and "[[]" on SQL Server and Access, a backslash before them elsewhere. Put
    // LikeEscapeClause() after the pattern's closing quote.
    QString EscapeLike(QStringView strValue) const;
    // " ESCAPE '\'" where the system needs it named, else empty.
    QString LikeEscapeClause() const;
    // "column LIKE pattern" ignoring letter case; strPattern is the complete literal ('...').
    QString CaseInsensitiveLike(QStringView strColumn, QStringView strPattern) const;

    // "column DESC" or "column ASC" with a NULL value taken as the lowest, as SQL Server, Access
    // and SQLite take it: last in descending order, first in ascending order. PostgreSQL takes
    // NULL as the highest, so there the place is named. Oracle keeps the text it always had.
    QString OrderByColumn(QStringView strColumn, bool bDescending) const;

    // The low 16 bits of an integer column, as an expression: "(col & 65535)", on Oracle
    // "BITAND(col, 65535)", on Access "((col MOD 65536 + 65536) MOD 65536)" (MOD keeps the sign of
    // a negative value). A value stored with its high bit set reads as negative; each form takes
    // its low bits all the same.
    QString LowWord(QStringView strColumn) const;

    // The column type for a CREATE TABLE statement: a schema SQL type code (SQL_INTEGER,
    // SQL_VARCHAR with its length, SQL_DATETIME, SQL_LONGVARCHAR, SQL_LONGVARBINARY) as this
    // system names it. Empty for any other code.
    QString TypeName(short nSqlType, unsigned nLength = 0) const;

private:
    explicit constexpr CSqlDialect(Dbms dbms) : m_dbms(dbms) {}

    Dbms m_dbms;
};
