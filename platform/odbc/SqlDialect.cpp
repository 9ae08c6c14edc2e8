#include "platform/odbc/SqlDialect.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr CSqlDialect::Dbms ALL_DBMS[] = {CSqlDialect::Dbms::SqlServer, CSqlDialect::Dbms::Oracle,
                                          CSqlDialect::Dbms::Access, CSqlDialect::Dbms::Sqlite,
                                          CSqlDialect::Dbms::PostgreSql};

bool IsPlainIdentifier(QStringView strName)
{
    if (strName.isEmpty() || strName[0].isDigit())
        return false;
    for (QChar ch : strName) {
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'_')
            return false;
    }
    return true;
}

QString Bracketed(QStringView strName)
{
    return u'[' + strName.toString() + u']';
}

// The parts with one blank between each two. An empty part keeps its blanks, so the texts of a
// statement keep one shape whichever parts are there.
QString Blanked(std::initializer_list<QStringView> parts)
{
    QString strOut;
    bool bFirst = true;
    for (QStringView part : parts) {
        if (!bFirst)
            strOut += u' ';
        strOut += part;
        bFirst = false;
    }
    return strOut;
}

QStringView WhereKeyword(QStringView strCondition)
{
    return strCondition.isEmpty() ? QStringView() : u"WHERE";
}

QStringView OrderKeyword(QStringView strOrderBy)
{
    return strOrderBy.isEmpty() ? QStringView() : u"ORDER BY";
}

// Rows per INSERT statement that added fastest through the drivers here (bench_add_records).
constexpr int SQLITE_ROWS_PER_INSERT = 25;
constexpr int POSTGRESQL_ROWS_PER_INSERT = 500;

} // namespace

const CSqlDialect& CSqlDialect::Get(Dbms dbms)
{
    static const CSqlDialect dialects[] = {CSqlDialect(ALL_DBMS[0]), CSqlDialect(ALL_DBMS[1]),
                                           CSqlDialect(ALL_DBMS[2]), CSqlDialect(ALL_DBMS[3]),
                                           CSqlDialect(ALL_DBMS[4])};
    return dialects[static_cast<int>(dbms)];
}

const CSqlDialect& CSqlDialect::ForDbmsName(QStringView strDbmsName)
{
    const QString strName = strDbmsName.trimmed().toString().toLower();
    if (strName.contains(u"oracle"))
        return Get(Dbms::Oracle);
    if (strName.contains(u"sqlite"))
        return Get(Dbms::Sqlite);
    if (strName.contains(u"postgres"))
        return Get(Dbms::PostgreSql);
    if (strName.contains(u"access"))
        return Get(Dbms::Access);
    return Get(Dbms::SqlServer);
}

QString CSqlDialect::TranslateSql(const QString& strSql) const
{
    if (m_dbms != Dbms::PostgreSql || !strSql.contains(u'['))
        return strSql;
    QString strOut;
    strOut.reserve(strSql.size());
    bool bInLiteral = false;
    for (qsizetype i = 0; i < strSql.size(); ++i) {
        const QChar ch = strSql[i];
        if (ch == u'\'') {
            bInLiteral = !bInLiteral; // a doubled quote leaves and re-enters at once
        } else if (ch == u'[' && !bInLiteral) {
            const qsizetype nClose = strSql.indexOf(u']', i + 1);
            if (nClose > i) {
                strOut += QuoteIdentifier(QStringView(strSql).sliced(i + 1, nClose - i - 1));
                i = nClose;
                continue;
            }
        }
        strOut += ch;
    }
    return strOut;
}

QString CSqlDialect::QuoteIdentifier(QStringView strName) const
{
    switch (m_dbms) {
    case Dbms::PostgreSql:
        // Tables are created with plain names, which PostgreSQL folds to lower case; a quoted
        // name would not fold and would miss them.
        if (IsPlainIdentifier(strName))
            return strName.toString();
        return u'"' + strName.toString().replace(u'"', QStringLiteral("\"\"")) + u'"';
    default:
        return u'[' + strName.toString() + u']';
    }
}

CSqlDialect::RowLimitForm CSqlDialect::GetRowLimitForm() const
{
    switch (m_dbms) {
    case Dbms::Oracle:
        return RowLimitForm::Rownum;
    case Dbms::Sqlite:
    case Dbms::PostgreSql:
        return RowLimitForm::Limit;
    default:
        return RowLimitForm::Top;
    }
}

int CSqlDialect::RowsPerInsert(int nColumns) const
{
    int nMaxParameters = 0, nBestRows = 1;
    switch (m_dbms) {
    case Dbms::Oracle:
    case Dbms::Access:
        return 1;
    case Dbms::Sqlite:
        // The driver slows down with many parameters in one statement.
        nMaxParameters = 999;
        nBestRows = SQLITE_ROWS_PER_INSERT;
        break;
    case Dbms::PostgreSql:
        // The server takes 65535, but the client library loses the connection when the
        // description of more than about 7,500 parameters comes back.
        nMaxParameters = 7000;
        nBestRows = POSTGRESQL_ROWS_PER_INSERT;
        break;
    case Dbms::SqlServer:
        nMaxParameters = 2100;
        nBestRows = 100;
        break;
    }
    return std::clamp(nMaxParameters / std::max(nColumns, 1), 1, nBestRows);
}

QString CSqlDialect::RowLimit(unsigned nRows) const
{
    switch (GetRowLimitForm()) {
    case RowLimitForm::Rownum:
        return QStringLiteral("(ROWNUM < %1)").arg(nRows);
    case RowLimitForm::Limit:
        return QStringLiteral("LIMIT %1").arg(nRows);
    default:
        return QStringLiteral("TOP %1").arg(nRows);
    }
}

QString CSqlDialect::SelectStatement(QStringView strColumns, QStringView strTable, const QString& strWhere,
                                     const QString& strOrderBy, unsigned nMaxRows) const
{
    if (GetRowLimitForm() != RowLimitForm::Rownum)
        return SingleSelectStatement(strColumns, strTable, strWhere, strOrderBy, nMaxRows);
    // ROWNUM counts the rows as they are selected, before ORDER BY: only a limit around the
    // ordered rows gives the first n of the order. The condition is parenthesised so that an OR
    // in it cannot reach past it.
    const QString strTrimmed = strWhere.trimmed();
    const QString strCondition = strTrimmed.isEmpty() ? QString() : u'(' + strTrimmed + u')';
    const QString strOrdered =
        Blanked({u"SELECT", strColumns, u"FROM", Bracketed(strTable), WhereKeyword(strCondition),
                 strCondition, OrderKeyword(strOrderBy), strOrderBy});
    if (nMaxRows == 0)
        return strOrdered;
    return QStringLiteral("SELECT * FROM (") + strOrdered.trimmed() + QStringLiteral(") WHERE ") +
           RowLimit(nMaxRows);
}

QString CSqlDialect::SingleSelectStatement(QStringView strColumns, QStringView strTable,
                                           const QString& strWhere, const QString& strOrderBy,
                                           unsigned nMaxRows) const
{
    const RowLimitForm form = GetRowLimitForm();
    const QString strTop = nMaxRows && form == RowLimitForm::Top ? RowLimit(nMaxRows) : QString();
    const QString strLimit = nMaxRows && form == RowLimitForm::Limit ? u' ' + RowLimit(nMaxRows) : QString();
    return Blanked({u"SELECT", strTop, strColumns, u"FROM", Bracketed(strTable), WhereKeyword(strWhere),
                    strWhere, OrderKeyword(strOrderBy), strOrderBy}) +
           strLimit;
}

QString CSqlDialect::OldestRowsStatement(QStringView strKeyColumn, QStringView strTable,
                                         QStringView strCondition, QStringView strTimeColumn,
                                         unsigned nRows) const
{
    // The key orders rows of the same time: the row added first goes first, and which rows a
    // limit takes is the same in every pass and on every system.
    const QString strKey = Bracketed(strKeyColumn);
    const QString strRows = Blanked({strKey, u"FROM", Bracketed(strTable), u"WHERE", strCondition,
                                     u"ORDER BY", strTimeColumn, u"ASC,", strKey, u"ASC"});
    switch (GetRowLimitForm()) {
    case RowLimitForm::Rownum:
        // ROWNUM numbers the rows before ORDER BY sorts them, and "(ROWNUM < n)" lets n - 1 through.
        return QStringLiteral("SELECT * FROM (SELECT ") + strRows + QStringLiteral(") WHERE ") +
               RowLimit(nRows + 1);
    case RowLimitForm::Limit:
        return QStringLiteral("SELECT ") + strRows + u' ' + RowLimit(nRows);
    case RowLimitForm::Top:
        break;
    }
    return Blanked({u"SELECT", RowLimit(nRows), strRows});
}

QString CSqlDialect::DeleteOldestRowsStatement(QStringView strKeyColumn, QStringView strTable,
                                               QStringView strCondition, QStringView strTimeColumn,
                                               unsigned nRows) const
{
    const QString strRows = OldestRowsStatement(strKeyColumn, strTable, strCondition, strTimeColumn, nRows);
    const QString strDelete =
        Blanked({u"DELETE FROM", Bracketed(strTable), u"WHERE", Bracketed(strKeyColumn)});
    // PostgreSQL plans "IN (subquery)" as a join that reads the whole table in every pass (a hash
    // of the keys against a scan of every row) until the table is large; the keys as an array are
    // looked up in the key's index whatever the table's size.
    if (m_dbms == Dbms::PostgreSql)
        return strDelete + QStringLiteral(" = ANY (ARRAY(") + strRows + QStringLiteral("))");
    return strDelete + QStringLiteral(" IN (") + strRows + u')';
}

QString CSqlDialect::TimestampLiteral(const TIMESTAMP_STRUCT& ts) const
{
    const QString strFraction = m_dbms == Dbms::Sqlite ? QStringLiteral(".000") : QString();
    return QStringLiteral("{ ts '%1-%2-%3 %4:%5:%6%7' }")
        .arg(int(ts.year), 4, 10, QChar(u'0'))
        .arg(unsigned(ts.month), 2, 10, QChar(u'0'))
        .arg(unsigned(ts.day), 2, 10, QChar(u'0'))
        .arg(unsigned(ts.hour), 2, 10, QChar(u'0'))
        .arg(unsigned(ts.minute), 2, 10, QChar(u'0'))
        .arg(unsigned(ts.second), 2, 10, QChar(u'0'))
        .arg(strFraction);
}

QString CSqlDialect::StringLiteral(QStringView strValue) const
{
    QString strQuoted = strValue.toString().replace(u'\'', QStringLiteral("''"));
    // With standard_conforming_strings off, a backslash in a plain literal escapes the character
    // after it: a value's "\'" would take its apostrophe's doubling apart and end the literal
    // early. In an escape string a doubled backslash is one backslash in either setting.
    if (m_dbms == Dbms::PostgreSql && strQuoted.contains(u'\\'))
        return QStringLiteral("E'") + strQuoted.replace(u'\\', QStringLiteral("\\\\")) + u'\'';
    return u'\'' + strQuoted + u'\'';
}

QString CSqlDialect::SessionSetupStatement() const
{
    if (m_dbms != Dbms::PostgreSql)
        return {};
    // A SELECT, not a SET: psqlODBC runs nothing else on a read-only data source.
    return QStringLiteral("SELECT set_config('standard_conforming_strings', 'on', false)");
}

QString CSqlDialect::EscapeLike(QStringView strValue) const
{
    const bool bBrackets = m_dbms == Dbms::SqlServer || m_dbms == Dbms::Access;
    QString strOut;
    strOut.reserve(strValue.size() + 8);
    for (QChar ch : strValue) {
        if (bBrackets) {
            if (ch == u'%' || ch == u'_' || ch == u'[') {
                strOut += u'[';
                strOut += ch;
                strOut += u']';
                continue;
            }
        } else if (ch == u'%' || ch == u'_' || ch == u'\\') {
            strOut += u'\\';
        }
        strOut += ch;
    }
    return strOut;
}

QString CSqlDialect::LikeEscapeClause() const
{
    switch (m_dbms) {
    case Dbms::Oracle:
    case Dbms::Sqlite:
        return QStringLiteral(" ESCAPE '\\'");
    default:
        // SQL Server and Access escape with brackets; PostgreSQL escapes with a backslash by
        // default.
        return {};
    }
}

QString CSqlDialect::CaseInsensitiveLike(QStringView strColumn, QStringView strPattern) const
{
    switch (m_dbms) {
    case Dbms::PostgreSql:
        return strColumn.toString() + QStringLiteral(" ILIKE ") + strPattern.toString();
    case Dbms::Oracle:
        return QStringLiteral("UPPER(%1) LIKE UPPER(%2)").arg(strColumn, strPattern);
    default:
        // The default collations of SQL Server and Access, and SQLite's LIKE, ignore case.
        return strColumn.toString() + QStringLiteral(" LIKE ") + strPattern.toString();
    }
}

QString CSqlDialect::OrderByColumn(QStringView strColumn, bool bDescending) const
{
    QString strOrder =
        strColumn.toString() + (bDescending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    if (m_dbms == Dbms::PostgreSql)
        strOrder += bDescending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
    return strOrder;
}

QString CSqlDialect::LowWord(QStringView strColumn) const
{
    switch (m_dbms) {
    case Dbms::Oracle:
        return QStringLiteral("BITAND(%1, 65535)").arg(strColumn);
    case Dbms::Access:
        return QStringLiteral("((%1 MOD 65536 + 65536) MOD 65536)").arg(strColumn);
    default:
        return QStringLiteral("(%1 & 65535)").arg(strColumn);
    }
}

QString CSqlDialect::TypeName(short nSqlType, unsigned nLength) const
{
    struct Names
    {
        const char16_t* pInteger;
        const char16_t* pVarchar;
        const char16_t* pDateTime;
        const char16_t* pLongText;
        const char16_t* pLongBinary;
    };
    static constexpr Names NAMES[] = {
        {u"int", u"varchar", u"datetime", u"text", u"image"},              // SQL Server
        {u"NUMBER(10,0)", u"VARCHAR2", u"DATE", u"CLOB", u"BLOB"},         // Oracle
        {u"INTEGER", u"VARCHAR", u"DATETIME", u"LONGCHAR", u"LONGBINARY"}, // Access
        {u"INTEGER", u"VARCHAR", u"TIMESTAMP", u"TEXT", u"BLOB"},          // SQLite
        {u"integer", u"varchar", u"timestamp", u"text", u"bytea"},         // PostgreSQL
    };
    const Names& names = NAMES[static_cast<int>(m_dbms)];
    switch (nSqlType) {
    case SQL_INTEGER:
        return QString::fromUtf16(names.pInteger);
    case SQL_VARCHAR:
        return nLength ? QStringLiteral("%1(%2)").arg(QString::fromUtf16(names.pVarchar)).arg(nLength)
                       : QString::fromUtf16(names.pVarchar);
    case SQL_DATETIME:
        return QString::fromUtf16(names.pDateTime);
    case SQL_LONGVARCHAR:
        return QString::fromUtf16(names.pLongText);
    case SQL_LONGVARBINARY:
        return QString::fromUtf16(names.pLongBinary);
    default:
        return {};
    }
}
