/*
 * Runs a purge started by hand, one pair at a time. For each chosen table, and inside it each
 * chosen database with a non-zero period, it asks the log database to delete rows older than that
 * period. It counts pairs tried, pairs failed and rows deleted. FinishedText turns those counts
 * into the closing status line.
 */
#include "console/admin/databases/PurgeRecords.h"

#include "Common/Format.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/database/Progress.h"

#include <algorithm>
#include <limits>

QString CPurgeRecords::Label(int nDatabase, int nTable)
{
    // A default-constructed CDatabaseSettings supplies the database's name, so database 1 and
    // table 1 give a label such as "Secondary::SNMP>".
    return Format("%s::%s>", CDatabaseSettings().GetDatabaseName(nDatabase),
                  QString::fromUtf16(TABLES[nTable].pszLabel));
}

bool CPurgeRecords::CanStart(const PURGE_CHOICES& choices)
{
    // At least one database and at least one table must be ticked; an all-false list on either
    // side blocks the start.
    const auto on = [](bool bOn) { return bOn; };
    return std::any_of(choices.abDatabases.begin(), choices.abDatabases.end(), on) &&
           std::any_of(choices.abTables.begin(), choices.abTables.end(), on);
}

PURGE_RESULT CPurgeRecords::Run(const PURGE_CHOICES& choices, CDatabaseSettings& settings, CLogDatabase& db,
                                CProgress* pProgress, CStatusWindow* pStatus)
{
    PURGE_RESULT result;
    for (int nTable = 0; nTable < static_cast<int>(std::size(TABLES)); ++nTable) {
        if (!choices.abTables[nTable])
            continue;
        for (int nDatabase = CDatabaseSettings::PRIMARY; nDatabase <= CDatabaseSettings::COMPLETE;
             ++nDatabase) {
            if (!choices.abDatabases[nDatabase])
                continue;
            // "Full" keeps everything: nothing is older than it.
            if (choices.anHours[nDatabase] == 0)
                continue;
            const QString strLabel = Label(nDatabase, nTable);
            // Hours set by hand may be more than the age in seconds can hold.
            const int nAgeSeconds = static_cast<int>(
                std::min<qint64>(qint64(choices.anHours[nDatabase]) * 3600, std::numeric_limits<int>::max()));
            QString strError;
            // Every pair that is actually tried counts here, including those that fail.
            ++result.nPairs;
            result.nDeleted +=
                db.Purge(TABLES[nTable].kind, strLabel, settings.GetDsn(nDatabase), MAX_RECORDS, nAgeSeconds,
                         pProgress, pStatus, PROGRESS_END, &strError);
            // A failure is marked only by a non-empty error text; whatever Purge returned has
            // already been added to nDeleted.
            if (!strError.isEmpty()) {
                ++result.nFailed;
                // A data source that did not open leaves the status as it was.
                if (pStatus) {
                    pStatus->SetWindowText(Format("%s Error - %s", strLabel, strError));
                    pStatus->UpdateWindow();
                }
            }
        }
    }
    return result;
}

QString CPurgeRecords::FinishedText(const PURGE_RESULT& result)
{
    // For example, two failed pairs give "Finished with 2 errors".
    if (result.nFailed == 0)
        return QStringLiteral("Finished");
    return Format("Finished with %d errors", result.nFailed);
}
