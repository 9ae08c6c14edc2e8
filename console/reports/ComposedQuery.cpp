/*
 * Connects the database to the data source and composes the query for the dialect its connection
 * reports; gives nothing when no database is connected.
 */
#include "console/reports/ComposedQuery.h"

#include "platform/odbc/Database.h"
#include "platform/odbc/SqlDialect.h"

std::optional<QUERY_TEXTS> ComposeForDataSource(CLogDatabase& database, const QString& strDsn,
                                                const CLogQueryCore& query)
{
    if (!database.Connect(strDsn) || !database.GetDatabase())
        return std::nullopt;
    return query.ComposeFor(database.GetDatabase()->GetDialect());
}
