// Purging old records by hand: from the chosen databases and tables, every row older than the
// period chosen for its database. Tables in the order All Data, SNMP, Syslog, Windows, and within
// a table the databases in the order Primary, Secondary, Complete; a pair that fails does not
// stop the next. The purge operations show their progress with a label per pair
// ("Secondary::SNMP>"). A database kept "Full" (0 hours) has nothing older than its period.
#pragma once

#include "console/database/DataKinds.h"
#include "platform/win32/Win32Types.h"

#include <QString>

#include <array>

class CDatabaseSettings;
class CLogDatabase;
class CProgress;
class CStatusWindow;

struct PURGE_CHOICES
{
    // Primary, Secondary, Complete.
    std::array<bool, 3> abDatabases{};
    std::array<DWORD, 3> anHours{};
    // In the order of CPurgeRecords::TABLES.
    std::array<bool, 4> abTables{};
};

struct PURGE_RESULT
{
    int nPairs = 0;
    int nFailed = 0;
    int nDeleted = 0;
};

class CPurgeRecords
{
public:
    struct TABLE
    {
        DataKind kind;
        const char16_t* pszLabel;
    };
    static constexpr TABLE TABLES[] = {
        {DataKind::ALL, u"ALL"},
        {DataKind::SNMP, u"SNMP"},
        {DataKind::Syslog, u"Syslog"},
        {DataKind::Windows, u"Windows"},
    };
    // The purge operations take at most this many rows per table: all of them.
    static constexpr int MAX_RECORDS = 2147483647;
    static constexpr int PROGRESS_END = 1000;

    // "Primary::ALL>" and so on.
    static QString Label(int nDatabase, int nTable);
    // Start needs a database and a table.
    static bool CanStart(const PURGE_CHOICES& choices);
    // Runs the purge of every chosen pair with the data source that settings give each database.
    static PURGE_RESULT Run(const PURGE_CHOICES& choices, CDatabaseSettings& settings, CLogDatabase& db,
                            CProgress* pProgress, CStatusWindow* pStatus);
    // The status line at the end: "Finished", or "Finished with %d errors".
    static QString FinishedText(const PURGE_RESULT& result);
};
