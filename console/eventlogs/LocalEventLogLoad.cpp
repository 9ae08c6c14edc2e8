/*
 * Loads every record of one event log of this computer into the Primary database as Windows rows,
 * without looking at what the database already holds. ListLogs gives the dialog the logs with
 * their record counts. LoadEventLog reads the chosen log forwards and sequentially, fills each row
 * with the shared field filler and this object's formatter, and commits everything in one
 * transaction. ResultText turns the count and the elapsed time into the line the dialog shows.
 */
#include "console/eventlogs/LocalEventLogLoad.h"

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "Common/Win32Error.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/database/Progress.h"
#include "console/eventlogs/PollEventsHelper.h"
#include "console/records/LogRecords.h"
#include "platform/eventlog/EventLog.h"
#include "platform/hosts/HostModel.h"

namespace {

// Turns a system error code into its message text for the activity log.
QString ErrorText(DWORD nCode)
{
    return CWin32Error(nCode).GetText();
}

} // namespace

CLocalEventLogLoad::CLocalEventLogLoad() = default;

CLocalEventLogLoad::~CLocalEventLogLoad() = default;

// Each log is opened once only to count its records; if the open or the count fails, the log is
// still listed, with 0.
std::vector<LOCAL_EVENT_LOG> CLocalEventLogLoad::ListLogs()
{
    std::vector<LOCAL_EVENT_LOG> logs;
    QStringList astrNames;
    EventLogs::GetLogNames(Hosts::LocalComputerName(), astrNames);
    for (const QString& strName : std::as_const(astrNames)) {
        LOCAL_EVENT_LOG log{strName, 0};
        CEventLog eventLog;
        if (eventLog.Open({}, strName) == ERROR_SUCCESS &&
            eventLog.GetNumberOfRecords(log.nRecords) != ERROR_SUCCESS)
            log.nRecords = 0;
        logs.push_back(log);
    }
    return logs;
}

DWORD CLocalEventLogLoad::LoadEventLog(const QString& strLog, CProgress* pProgress)
{
    if (pProgress) {
        pProgress->SetPos(0);
        pProgress->UpdateWindow();
    }
    CEventLog log;
    DWORD nCount = 0;
    DWORD nError = log.Open({}, strLog);
    if (nError == ERROR_SUCCESS)
        nError = log.GetNumberOfRecords(nCount);
    // An open failure and a count failure are reported the same way, and nothing is added.
    if (nError != ERROR_SUCCESS) {
        CActivityLog::LogError("Local event log %s cannot be opened - %s", strLog, ErrorText(nError));
        return 0;
    }
    const QString strComputer = Hosts::LocalComputerName();
    const QString strDsn = CDatabaseSettings::Get()->GetPrimaryDsn();
    CLogDatabase db;
    // Keys go on from the value returned here, one per row.
    int nKey = db.BeginAddWindows(strDsn, 0);
    if (!db.IsAddOpen(DataKind::Windows)) {
        db.EndAddWindows();
        CActivityLog::LogError("Local event log %s cannot be loaded - the records cannot be added to %s",
                               strLog, strDsn);
        return 0;
    }
    db.BeginTransWindows();
    DWORD nRead = 0;
    // Starts at 64 KiB; after a record too large for it arrives, the larger size is kept for the
    // rest of the load.
    DWORD cbBuffer = READ_BUFFER_BYTES;
    for (;;) {
        std::vector<EventLogRecord> records;
        DWORD cbNeeded = 0;
        // Sequential forward reads carry on from where the previous read stopped, so each pass
        // returns the next block of records.
        nError = log.Read(EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, cbBuffer, records, cbNeeded);
        if (nError == ERROR_INSUFFICIENT_BUFFER) {
            // One record larger than the buffer: a buffer of its size, from then on.
            cbBuffer = cbNeeded;
            nError =
                log.Read(EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, cbBuffer, records, cbNeeded);
        }
        // Reaching the end of the log is the normal way out of the loop.
        if (nError == ERROR_HANDLE_EOF)
            break;
        if (nError != ERROR_SUCCESS) {
            CActivityLog::LogError("Local event log %s cannot be read after %u records - %s", strLog, nRead,
                                   ErrorText(nError));
            // A read error ends the loop, but the rows already added are still committed below.
            break;
        }
        for (const EventLogRecord& raw : records) {
            CLogRecordWindows record;
            // Marked "Loaded locally", and category, account and text come from this object's
            // formatter.
            CPollEventsHelper::FillRecordFields(raw, strComputer, strLog, QStringLiteral("Loaded locally"),
                                                record);
            record.GetEventCategory() = m_formatter.GetCategory(raw, strLog);
            record.GetUsername() = m_formatter.GetAccountName(raw);
            record.GetText() = m_formatter.GetDescription(raw, strLog);
            db.AddWindows(record, ++nKey);
            ++nRead;
            if (pProgress && nCount != 0) {
                // The product is taken in 64 bits: 5,000,000 records times 1000 would overflow 32
                // bits. With 250 of 1000 records read, the bar stands at 250.
                pProgress->SetPos(int(std::uint64_t(nRead) * PROGRESS_RANGE / nCount));
                if (nRead % 100 == 0)
                    pProgress->UpdateWindow();
            }
        }
    }
    // The rows are ended whether or not the commit succeeded.
    const BOOL bCommitted = db.CommitTransWindows();
    db.EndAddWindows();
    // What counts is what the database kept: none of a transaction that failed.
    const DWORD nStored = bCommitted ? DWORD(std::max(0, db.GetRowsStored(DataKind::Windows))) : 0;
    if (!bCommitted && nRead != 0)
        CActivityLog::LogError("Local event log %s: the records could not be stored in %s", strLog, strDsn);
    else if (nStored < nRead)
        CActivityLog::LogError("Local event log %s: %u of %u records were refused by %s", strLog,
                               nRead - nStored, nRead, strDsn);
    return nStored;
}

QString CLocalEventLogLoad::ResultText(DWORD nRecords, std::uint64_t nElapsedMs)
{
    // A time of 0 or 1 ms counts as 1 ms, so the rate is never a division by zero: 500 records in
    // 0 ms show as 500,000.0 per second.
    const double dMs = nElapsedMs <= 1 ? 1.0 : double(nElapsedMs);
    // FormatNumber adds the thousands grouping to both the count and the rate.
    CStringEx strCount = Format("%u", nRecords);
    strCount.FormatNumber();
    CStringEx strRate = Format("%.1f", double(nRecords) / (dMs / 1000.0));
    strRate.FormatNumber();
    return Format("Loaded %s records (%s records per second)", strCount, strRate);
}
