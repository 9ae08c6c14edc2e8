// The local event-log load: every record of chosen event logs of this computer goes into the Primary
// database as a Windows row (no summary row), whatever the database already holds, so each load
// adds all records again. The rows go on to the alarms service like every row the console adds.
// No widgets: the Local Event Logs dialog shows the logs and the progress.
#pragma once

#include "console/eventlogs/EventMessageFormatter.h"
#include "platform/win32/Win32Types.h"

#include <QString>

#include <cstdint>
#include <vector>

class CProgress;

// A log of this computer and the records it holds; 0 when it cannot be opened or counted.
struct LOCAL_EVENT_LOG
{
    QString strName;
    DWORD nRecords = 0;
};

class CLocalEventLogLoad
{
public:
    CLocalEventLogLoad();
    ~CLocalEventLogLoad();
    CLocalEventLogLoad(const CLocalEventLogLoad&) = delete;
    CLocalEventLogLoad& operator=(const CLocalEventLogLoad&) = delete;

    // The event logs of this computer in the order of their registry keys.
    static std::vector<LOCAL_EVENT_LOG> ListLogs();

    // Adds every record of the log to the Primary database in one transaction and returns the
    // number of rows stored. A log that cannot be opened or read, or a database that cannot be
    // reached, is named with its error in the activity log; what was read before a read error is
    // kept. The progress (may be null) runs from 0 to 1000.
    DWORD LoadEventLog(const QString& strLog, CProgress* pProgress);

    // "Loaded 12,345 records (4,938.0 records per second)"; a load that took a millisecond or
    // less counts as one millisecond.
    static QString ResultText(DWORD nRecords, std::uint64_t nElapsedMs);

    static constexpr DWORD READ_BUFFER_BYTES = 65536;
    static constexpr int PROGRESS_RANGE = 1000;

private:
    CEventMessageFormatter m_formatter;
};
