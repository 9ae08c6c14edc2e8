// Log tables for tests: CREATE TABLE statements made from the schema rows with the connected
// system's type names, so that tests of the database layer have real tables to work on.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

class CDatabase;

namespace LogTables {

// "CREATE TABLE T(column type [PRIMARY KEY NOT NULL],...)" with the connected system's type names
// (CSqlDialect::TypeName); no indexes.
QString CreateStatement(const CDatabase& db, QStringView strTable);
// Creates the tables (every log table when none is named).
void Create(CDatabase& db, const QStringList& astrTables = {});

// What the database keeps of a table (SQLite or PostgreSQL), names and types in lower case:
// the columns in their order with their declared types ("timestamp", "timestamp with time zone",
// "character varying" ...), and the names of the indexes on it, sorted.
QList<QPair<QString, QString>> Columns(CDatabase& db, QStringView strTable);
QStringList Indexes(CDatabase& db, QStringView strTable);

// The rows of a query whose nColumns columns are all numbers (NULL reads as 0), such as
// "SELECT FLD_PRIME_KEY, FLD_READ FROM TAB_ALL_999 ORDER BY FLD_PRIME_KEY".
QList<QList<int>> Numbers(CDatabase& db, const QString& strSQL, int nColumns);

} // namespace LogTables
