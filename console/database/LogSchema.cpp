#include "console/database/LogSchema.h"

#include "Common/Format.h"
#include "console/database/SqlTypeMap.h"

#include "platform/odbc/SqlDialect.h"

#include <cstddef>
#include <iterator>

namespace {

// The key is the first column of each table. Index names carry the row's index number and name the
// indexes of existing databases, so a number typed wrong would make the structure check miss an
// index: the numbers run up by one, and only the two rows of a column with a variant per system
// share one, an "oracle" row and a "!oracle" row, so that each system gets the column once.
constexpr bool KeysAndIndexNumbersHold()
{
    // By index: GCC cannot evaluate a pointer into the table compared with null as a constant
    // when the build checks for undefined behaviour.
    for (std::size_t i = 0; i < std::size(LOG_SCHEMA); ++i) {
        const SchemaRow& row = LOG_SCHEMA[i];
        const bool bFirstOfTable = i == 0 || !SameSchemaName(LOG_SCHEMA[i - 1].strTable, row.strTable);
        if (row.bKey != bFirstOfTable)
            return false;
        if (i == 0) {
            if (row.nIndexNumber != 0)
                return false;
            continue;
        }
        const SchemaRow& previous = LOG_SCHEMA[i - 1];
        if (!bFirstOfTable && SameSchemaName(previous.strColumn, row.strColumn)) {
            if (row.nIndexNumber != previous.nIndexNumber ||
                !SameSchemaName(previous.strCondition, u"oracle") ||
                !SameSchemaName(row.strCondition, u"!oracle"))
                return false;
        } else if (row.nIndexNumber != previous.nIndexNumber + 1) {
            return false;
        }
    }
    return true;
}
static_assert(KeysAndIndexNumbersHold());

} // namespace

bool SchemaRow::AppliesTo(QStringView strDbms) const
{
    if (strCondition.isEmpty())
        return true;
    const bool bAllBut = strCondition.startsWith(u'!');
    const CSqlDialect::Dbms named =
        CSqlDialect::ForDbmsName(bAllBut ? strCondition.sliced(1) : strCondition).GetDbms();
    return (CSqlDialect::ForDbmsName(strDbms).GetDbms() == named) != bAllBut;
}

namespace LogSchema {

QString IndexName(QStringView strTable, unsigned nIndexNumber)
{
    return Format("%s_IDX_%03d", strTable, static_cast<int>(nIndexNumber));
}

QString CreateIndexStatement(QStringView strTable, unsigned nIndexNumber, QStringView strColumn)
{
    return Format("CREATE INDEX %s ON %s (%s)", IndexName(strTable, nIndexNumber), strTable, strColumn);
}

QString ColumnDefinition(const SchemaRow& row, const QString& strTypeName)
{
    QString strColumn = row.nLength != 0 ? Format("%s %s(%u)", row.strColumn, strTypeName, row.nLength)
                                         : Format("%s %s", row.strColumn, strTypeName);
    if (row.bKey)
        strColumn += QStringLiteral(" PRIMARY KEY NOT NULL");
    return strColumn;
}

QString CreateTableStatement(QStringView strTable, const QStringList& astrColumns)
{
    return Format("CREATE TABLE %s(%s)", strTable, astrColumns.join(u','));
}

QStringList TableNames()
{
    QStringList astrNames;
    for (const SchemaRow& row : LOG_SCHEMA) {
        if (!astrNames.contains(row.strTable))
            astrNames.append(row.strTable.toString());
    }
    return astrNames;
}

QList<TABLE_STATEMENT> CreateStatements(std::span<const SchemaRow> schema, QStringView strTable,
                                        QStringView strDbms, const QHash<short, QString>& typeMap,
                                        bool bIndexNumberFromPosition)
{
    QStringList astrColumns;
    QList<TABLE_STATEMENT> statements;
    for (size_t i = 0; i < schema.size(); ++i) {
        const SchemaRow& row = schema[i];
        if (row.strTable != strTable || !row.AppliesTo(strDbms))
            continue;
        astrColumns.append(
            ColumnDefinition(row, SqlTypeMap::ColumnTypeName(typeMap.value(row.nSqlType), row.nLength)));
        if (row.bIndex) {
            const unsigned nNumber = bIndexNumberFromPosition ? static_cast<unsigned>(i) : row.nIndexNumber;
            statements.append(
                {CreateIndexStatement(strTable, nNumber, row.strColumn), QStringLiteral("Create Index")});
        }
    }
    statements.prepend({CreateTableStatement(strTable, astrColumns), QStringLiteral("Create Table")});
    return statements;
}

} // namespace LogSchema
