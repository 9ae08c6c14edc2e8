// Log tables for tests: CREATE TABLE statements made from the schema rows with the connected
// system's type names, so that tests of the database layer have real tables to work on.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class CDatabase;

namespace LogTables {

// "CREATE TABLE T (column type [PRIMARY KEY NOT NULL],...)" for the connected system.
QString CreateStatement(const CDatabase& db, QStringView strTable);
// Creates the tables (every log table when none is named).
void Create(CDatabase& db, const QStringList& astrTables = {});

} // namespace LogTables
