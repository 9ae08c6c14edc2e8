#include "tests/support/LogTables.h"

#include "console/database/LogSchema.h"

#include "platform/odbc/Database.h"

namespace LogTables {

QString CreateStatement(const CDatabase& db, QStringView strTable)
{
    const QString strDbms = db.GetInfoText(SQL_DBMS_NAME).trimmed().toLower();
    QStringList astrColumns;
    for (const SchemaRow& row : LOG_SCHEMA) {
        if (row.strTable != strTable || !row.AppliesTo(strDbms))
            continue;
        QString strColumn =
            row.strColumn.toString() + u' ' + db.GetDialect().TypeName(row.nSqlType, row.nLength);
        if (row.bKey)
            strColumn += QStringLiteral(" PRIMARY KEY NOT NULL");
        astrColumns.append(strColumn);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(strTable.toString(), astrColumns.join(u','));
}

void Create(CDatabase& db, const QStringList& astrTables)
{
    QStringList astrNames = astrTables;
    if (astrNames.isEmpty()) {
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (!astrNames.contains(row.strTable))
                astrNames.append(row.strTable.toString());
        }
    }
    for (const QString& strTable : std::as_const(astrNames))
        db.ExecuteSQL(CreateStatement(db, strTable));
}

} // namespace LogTables
