// The event logs of the computers of the host model, in place of the Windows event log.
//
// Every log of a computer is an append-only store in its folder, <computer>/eventlog/<LOG>.evtdb
// (an SQLite file, the log's name in upper case), shared safely by every process: appends from
// several processes at once get unique record numbers that increase by one. Record numbers
// start at 1 and start again at 1 after the log is cleared; records dropped to make room keep
// their numbers used.
//
// What the Windows event log keeps in the registry is kept in the computer's registry (the
// machine hive for the local computer) under SYSTEM\CurrentControlSet\Services\EventLog:
// - one key per log; its subkeys are the sources registered for it, with "EventMessageFile",
//   "CategoryMessageFile", "ParameterMessageFile", "TypesSupported" and "CategoryCount";
// - the log's settings as values of its key: "MaxSize" (bytes, REG_DWORD), "Retention"
//   (seconds, REG_DWORD: 0 overwrite as needed, 0xFFFFFFFF never overwrite) and "File" (the
//   log's file as a path on its computer, REG_EXPAND_SZ).
// A log exists when its key does or when it already holds a store.
//
// Each record counts with the size a Windows record of the same content takes; an append that
// would take the log above its maximum size first drops the oldest records that the retention
// lets go. When that is not enough the append fails with ERROR_LOG_FILE_FULL and the log counts
// as full until an append succeeds again or the log is cleared.
//
// There are no security identifiers here: a record's user is the account's login name, empty
// for none. Times are seconds since 1 January 1970 (UTC).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

using WORD = std::uint16_t;

// Event types.
enum : WORD
{
    EVENTLOG_SUCCESS = 0x0000,
    EVENTLOG_ERROR_TYPE = 0x0001,
    EVENTLOG_WARNING_TYPE = 0x0002,
    EVENTLOG_INFORMATION_TYPE = 0x0004,
    EVENTLOG_AUDIT_SUCCESS = 0x0008,
    EVENTLOG_AUDIT_FAILURE = 0x0010,
};

// How CEventLog::Read reads: one of the first two, with forwards.
enum : DWORD
{
    EVENTLOG_SEQUENTIAL_READ = 0x0001,
    EVENTLOG_SEEK_READ = 0x0002,
    EVENTLOG_FORWARDS_READ = 0x0004,
};

// Where the Windows event log keeps its settings and source registrations.
inline constexpr const char16_t* EVENTLOG_KEY = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";

// One record of an event log.
struct EventLogRecord
{
    DWORD nRecordNumber = 0;
    DWORD tTimeGenerated = 0;
    DWORD tTimeWritten = 0; // an append with 0 here writes the time of the append
    DWORD nEventId = 0;
    WORD nEventType = EVENTLOG_SUCCESS;
    WORD nEventCategory = 0;
    QString strSource;
    QString strComputer;
    QString strUser;
    // The insertion strings; a string ends at its first NUL, as in a Windows record.
    QStringList astrStrings;
    QByteArray data;

    // The bytes the record takes in a read buffer, as a Windows record of the same content would:
    // the fixed part, the names and strings in UTF-16 with their NULs, the user in place of the
    // security identifier, the data, padding to four bytes and the closing length.
    DWORD Length() const;
};

class CEventLog
{
public:
    CEventLog();
    ~CEventLog();
    CEventLog(CEventLog&& other) noexcept;
    CEventLog& operator=(CEventLog&& other) noexcept;
    CEventLog(const CEventLog&) = delete;
    CEventLog& operator=(const CEventLog&) = delete;

    // Opens a log of a computer (OpenEventLog). ERROR_INVALID_COMPUTERNAME, ERROR_BAD_NETPATH
    // (no such computer), ERROR_INVALID_NAME (no log name), ERROR_FILE_NOT_FOUND (no such log),
    // ERROR_ACCESS_DENIED (the store may not be read).
    DWORD Open(const QString& strComputer, const QString& strLog);
    // Opens the log for writing under a source (RegisterEventSource): the log whose key holds
    // the source's registration, else "Application". The log need not exist yet.
    DWORD OpenForSource(const QString& strComputer, const QString& strSource);
    void Close();
    bool IsOpen() const;

    // The computer's canonical name and the log's name as opened.
    const QString& GetComputer() const { return m_strComputer; }
    const QString& GetLogName() const { return m_strLog; }

    DWORD GetNumberOfRecords(DWORD& nCount) const;
    // The number of the oldest record; 0 for an empty log.
    DWORD GetOldestRecord(DWORD& nNumber) const;
    DWORD GetFull(BOOL& bFull) const;

    // Reads forwards (ReadEventLog) as many whole records as fit into cbMaxBytes: sequentially
    // from where the last read of this handle ended (at first the oldest record), or from the
    // record nRecordOffset. The records are appended to the list. ERROR_HANDLE_EOF when there is
    // no record left; ERROR_INSUFFICIENT_BUFFER, with cbNeeded the size of the next record,
    // when that one does not fit; ERROR_INVALID_PARAMETER for a seek to a record that the log no
    // longer holds or for flags that ask for anything else.
    DWORD Read(DWORD nFlags, DWORD nRecordOffset, DWORD cbMaxBytes, std::vector<EventLogRecord>& records,
               DWORD& cbNeeded);

    // Appends a record (ReportEvent); its number and, when not given, its time written are
    // filled in. ERROR_LOG_FILE_FULL when it finds no room (see above).
    DWORD Report(EventLogRecord& record);

    // Makes the first append to a log without records get the number nNext (not 0), as a log
    // that has run for years has reached numbers of 2^31 and above. A log that holds records
    // keeps its numbers one after the other: ERROR_INVALID_PARAMETER. For setting up a model
    // and for tests.
    DWORD SetNextRecordNumber(DWORD nNext);

    // Empties the log (ClearEventLog), after backing it up to the file when one is named; a
    // failed backup leaves the log as it was.
    DWORD Clear(const QString& strBackupFile = {});
    // Writes a copy of the log to a file on the log's computer (BackupEventLog). The file is a
    // path on that computer (Hosts::MapComputerPath); its folder must exist; an existing file is
    // never overwritten: ERROR_ALREADY_EXISTS.
    DWORD Backup(const QString& strBackupFile);

private:
    struct CStore;

    std::unique_ptr<CStore> m_pStore;
    QString m_strComputer;
    QString m_strLog;
    DWORD m_nNextSequential = 0;
};

// The log settings and what the event-log key of a computer holds.
namespace EventLogs {

// The key of a log, and of a source registered for it, below HKEY_LOCAL_MACHINE.
QString LogKeyPath(const QString& strLog);
QString SourceKeyPath(const QString& strLog, const QString& strSource);

// The logs of a computer: the subkeys of its event-log key, in the order they were made.
DWORD GetLogNames(const QString& strComputer, QStringList& astrLogs);
// Makes the log's key with the default settings when it is missing (MaxSize 20,971,520 bytes,
// Retention 0, File "eventlog\<LOG>.evtdb", where its store lies); an existing log is left as it is.
DWORD CreateLog(const QString& strComputer, const QString& strLog);

// Why this process may not read the log's store (or, with bWrite, write it), as a sentence that
// names the file and says how to be let in (the words the registry's refusal uses); empty when the
// files allow it, or the log has no store yet.
QString Refusal(const QString& strComputer, const QString& strLog, bool bWrite);

struct LogSettings
{
    DWORD nMaxSize = 0;
    DWORD nRetention = 0;
    QString strFile;
};
// A missing or unreadable value reads as its default.
LogSettings ReadLogSettings(const QString& strComputer, const QString& strLog);

inline constexpr DWORD DEFAULT_MAX_SIZE = 20971520;
inline constexpr DWORD RETENTION_NEVER = 0xFFFFFFFF;

} // namespace EventLogs
