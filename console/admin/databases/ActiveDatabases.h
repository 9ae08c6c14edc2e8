// What the active-databases pane shows and does, without widgets: one row per file of the three
// log databases with its counts, size and what the connection reports, the collector check, and
// the compaction of an SQLite log database.
#pragma once

#include "platform/services/ServiceControl.h"
#include "platform/win32/Win32Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Opens this computer's service table for reading (CServiceManager::OpenLocal); tests hand in
// a fake one.
using ServiceTableReader = std::function<DWORD(std::unique_ptr<CServiceManager>&)>;

class CActiveDatabases
{
public:
    enum Column
    {
        COL_DSN,
        COL_PERIOD,
        COL_ALL,
        COL_OPENVMS,
        COL_SNMP,
        COL_SYSLOG,
        COL_WINDOWS,
        COL_SIZE,
        COL_FILE,
        COL_DBMS,
        COL_VERSION,
        COL_SERVER,
        COL_USER,
        COL_COUNT
    };

    struct COLUMN
    {
        const char16_t* pszHeading;
        bool bRightAligned;
    };
    static const COLUMN COLUMNS[COL_COUNT];

    struct ROW
    {
        QStringList astrTexts; // COL_COUNT texts
        // The collector writes into this database (Complete always).
        bool bUpdated = false;
    };

    // Reads the rows of Primary, Secondary and Complete, one database object at a time. A count
    // that fails shows "?": a missing table is not an empty one. With bTrace the activity log
    // gets "DSN=%s" before each data source, "DSN=%s, sizes" after its files and one line per
    // count; the lines name the data source only, never its connect string.
    static std::vector<ROW> ReadRows(bool bTrace);

    // "&Compact" applies to one row whose DBMS, in lower case, begins with this.
    static bool IsCompactable(const QString& strDbms);

    // The collector leaves the files alone: it is stopped, or not registered here. Running,
    // pending, paused, or a state that cannot be read all say no.
    static bool IsCollectorStopped(const ServiceTableReader& open = {});

    // "<file without extension> %Y-%m-%d %H-%M-%S<extension>" beside the file.
    static QString SavedCopyName(const QString& strFile, const QDateTime& when);

    struct COMPACTION
    {
        bool bDone = false;
        QString strSavedCopy;
        QString strError; // when not done
    };
    // Compacts the SQLite database of the data source: its file is the one the driver reports;
    // the saved copy is made new with the file's permission bits and filled by VACUUM INTO, then
    // the database is vacuumed in place under SQLite's own exclusive lock. Another connection
    // that holds a lock makes it fail after a few seconds ("database is locked"), the database
    // unchanged and no saved copy left behind.
    static COMPACTION Compact(const QString& strDsn, const QDateTime& when);
};
