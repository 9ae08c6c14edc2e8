/*
 * Builds log tables from LOG_SCHEMA rows for the connected DBMS and reads back what the catalog
 * keeps of them. Catalog queries go through small recordsets bound to either two text columns or a
 * fixed number of integer columns. Results are lowercased or sorted, so tests compare them the
 * same way on SQLite and PostgreSQL. Table names are checked to hold only letters, digits and
 * underscores before they are quoted into SQL.
 */
#include "tests/support/LogTables.h"

#include "console/database/LogSchema.h"

#include "platform/odbc/Database.h"
#include "platform/odbc/Recordset.h"

#include <stdexcept>
#include <vector>

namespace LogTables {

namespace {

// Two text columns of a catalog query.
class CTwoTexts : public CRecordset
{
public:
    // m_nFields must equal the number of RFX calls in DoFieldExchange, two here.
    explicit CTwoTexts(CDatabase* pDatabase) : CRecordset(pDatabase) { m_nFields = 2; }
    QString m_strFirst;
    QString m_strSecond;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        // Each text takes at most 255 characters.
        RFX_Text(pFX, QStringLiteral("first"), m_strFirst, 255);
        RFX_Text(pFX, QStringLiteral("second"), m_strSecond, 255);
    }
};

QList<QPair<QString, QString>> Query(CDatabase& db, const QString& strSQL)
{
    QList<QPair<QString, QString>> rows;
    CTwoTexts rs(&db);
    rs.Open(CRecordset::forwardOnly, strSQL, CRecordset::readOnly);
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.append({rs.m_strFirst.toLower(), rs.m_strSecond.toLower()});
    return rows;
}

bool IsPostgreSql(const CDatabase& db)
{
    return db.GetDialect().GetDbms() == CSqlDialect::Dbms::PostgreSql;
}

// A schema name for a literal: the tests name only tables of the schema.
QString Literal(QStringView strTable)
{
    // Any character other than a letter, digit or underscore throws before the name reaches SQL,
    // so no quote can end the literal early. For example, TAB_ALL_999 becomes 'TAB_ALL_999'.
    for (QChar ch : strTable) {
        if (!ch.isLetterOrNumber() && ch != u'_')
            throw std::invalid_argument("not a table name of the schema");
    }
    return u'\'' + strTable.toString() + u'\'';
}

} // namespace

QString CreateStatement(const CDatabase& db, QStringView strTable)
{
    // The trimmed, lowercased DBMS name chooses which schema rows apply to this system.
    const QString strDbms = db.GetInfoText(SQL_DBMS_NAME).trimmed().toLower();
    QStringList astrColumns;
    for (const SchemaRow& row : LOG_SCHEMA) {
        // Columns keep LOG_SCHEMA order; a table with no applicable rows gives an empty column
        // list.
        if (row.strTable == strTable && row.AppliesTo(strDbms))
            astrColumns.append(LogSchema::ColumnDefinition(row, db.GetDialect().TypeName(row.nSqlType)));
    }
    return LogSchema::CreateTableStatement(strTable, astrColumns);
}

void Create(CDatabase& db, const QStringList& astrTables)
{
    // An empty list means every log table the schema names.
    const QStringList astrNames = astrTables.isEmpty() ? LogSchema::TableNames() : astrTables;
    for (const QString& strTable : std::as_const(astrNames))
        db.ExecuteSQL(CreateStatement(db, strTable));
}

} // namespace LogTables

namespace LogTables {

QList<QPair<QString, QString>> Columns(CDatabase& db, QStringView strTable)
{
    if (IsPostgreSql(db))
        return Query(db, QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                        "WHERE table_name = lower(%1) ORDER BY ordinal_position")
                             .arg(Literal(strTable)));
    return Query(
        db,
        QStringLiteral("SELECT name, type FROM pragma_table_info(%1) ORDER BY cid").arg(Literal(strTable)));
}

QStringList Indexes(CDatabase& db, QStringView strTable)
{
    // The table name in the second column only fills the two-text recordset; just the index names
    // are kept.
    const QList<QPair<QString, QString>> rows =
        IsPostgreSql(db)
            ? Query(db,
                    QStringLiteral("SELECT indexname, tablename FROM pg_indexes WHERE tablename = lower(%1)")
                        .arg(Literal(strTable)))
            : Query(db, QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND "
                                       "tbl_name = %1")
                            .arg(Literal(strTable)));
    QStringList astrNames;
    for (const auto& row : rows)
        astrNames.append(row.first);
    // Sorting makes the result independent of catalog order.
    astrNames.sort();
    return astrNames;
}

namespace {

// A row of numbers, as many as the query has columns.
class CNumbers : public CRecordset
{
public:
    // m_anValues gets one int per column before m_nFields is set to the same count.
    CNumbers(CDatabase* pDatabase, int nColumns) : CRecordset(pDatabase), m_anValues(nColumns)
    {
        m_nFields = nColumns;
    }
    // Not shared: the recordset writes into the values through their addresses.
    std::vector<int> m_anValues;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        // Columns are bound as c0, c1, ... in query order, so nColumns must match the query's
        // column count.
        for (size_t i = 0; i < m_anValues.size(); ++i)
            RFX_Long(pFX, QStringLiteral("c%1").arg(i), m_anValues[i]);
    }
};

} // namespace

// Each row's ints are copied into a new list before MoveNext overwrites the bound values.
QList<QList<int>> Numbers(CDatabase& db, const QString& strSQL, int nColumns)
{
    QList<QList<int>> rows;
    CNumbers rs(&db, nColumns);
    rs.Open(CRecordset::forwardOnly, strSQL, CRecordset::readOnly);
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.append(QList<int>(rs.m_anValues.begin(), rs.m_anValues.end()));
    return rows;
}

} // namespace LogTables
