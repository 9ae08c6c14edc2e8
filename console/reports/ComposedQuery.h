// The texts that a database runs for a query: the query's conditions composed for the dialect of
// the database that the data source connects to (its quoting, LIKE escapes, case-insensitive
// LIKE and timestamp literals). Every load of a report window, its live fetch and whatever else
// reads a query's rows take their texts from here. The query's own texts (BuildSQL) are written
// in the stored form that the dialogs show, Copy SQL copies and the definitions files keep; no
// database runs them.
#pragma once

#include "console/database/LogDatabase.h"
#include "console/records/LogQuery.h"

#include <QString>

#include <optional>

// Connects the database object to the data source, whose dialect the connection tells, and
// composes the query for it. Nothing when the data source cannot be connected; the connection
// has logged why.
std::optional<QUERY_TEXTS> ComposeForDataSource(CLogDatabase& database, const QString& strDsn,
                                                const CLogQueryCore& query);
