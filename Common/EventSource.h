// Entries in the local computer's Application event log (platform/eventlog) under the program's
// own event source, which is registered the first time the process writes.
//
// The registration lies under HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Services\EventLog\Application\<source>": "EventMessageFile" and
// "CategoryMessageFile" (REG_EXPAND_SZ, the program folder followed by "EventMessageFile.dll"
// and "CategoryMessageFile.dll": message tables kept as data files, read by the event-log
// readers), "TypesSupported" (31) and "CategoryCount" (10).
//
// The registration is written only when it is missing or differs, so a process that may not
// change the machine-wide registry still writes its events once the source is registered; only
// a source that was never registered and cannot be now makes the writes fail. An entry's user
// is the login name of the account the process runs as, its computer the local computer's name.
#pragma once

#include "platform/eventlog/EventLog.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

// The programs' sources.
inline constexpr const char16_t* EVENT_SOURCE_CONSOLE = u"TarvexCorvane";
inline constexpr const char16_t* EVENT_SOURCE_ALARMS = u"TarvexAlarms";

// The console's entries under its source, all in one list so that each kind keeps an id of its
// own (the README lists them for the people who read the log).
enum ConsoleEventId : DWORD
{
    CONSOLE_EVENT_STARTUP = 10,
    CONSOLE_EVENT_LOGGED_ON = 13,
    CONSOLE_EVENT_AUTHENTICATION_OFF = 14,
    CONSOLE_EVENT_AUTHENTICATION_ON = 15,
    CONSOLE_EVENT_USER_ACCOUNTS_CHANGED = 16,
    CONSOLE_EVENT_EXCLUSION_LIST_CHANGED = 17,
    CONSOLE_EVENT_RECORDS_DELETED = 18,
    CONSOLE_EVENT_LOGON_FAILED = 19,
};

class CEventSource
{
public:
    // Writes under the program's source (SetProgramSource; the console's unless set).
    CEventSource();
    explicit CEventSource(const QString& strSource);

    // Set once by a program's start-up: the alarms service writes under its own source.
    static void SetProgramSource(const QString& strSource);
    static QString GetProgramSource();

    // Each writer empties the error text and returns TRUE when the entry was written, else
    // FALSE with the reason. The type, category and event id go into the entry unchanged.
    BOOL Report(WORD nType, WORD nCategory, DWORD nEventId, const QString& strText, QString& strError);
    BOOL ReportPair(WORD nType, WORD nCategory, DWORD nEventId, const QString& strText1,
                    const QString& strText2, QString& strError);
    // At most MAX_STRINGS texts; a longer list is refused (ERROR_INVALID_PARAMETER), nothing is
    // written.
    BOOL ReportList(WORD nType, WORD nCategory, DWORD nEventId, const QStringList& astrTexts,
                    QString& strError);
    // One text and the data block as the entry's raw data; with size 0 no data.
    BOOL ReportData(WORD nType, WORD nCategory, DWORD nEventId, const QString& strText, const void* pData,
                    DWORD nSize, QString& strError);

    // Writes the entry as Report does; a failure goes to the activity log (the console's Logfile)
    // as a warning, each reason once per process: an account that may not write the log is told
    // how to be let in once, not at every entry.
    BOOL ReportOrLog(WORD nType, WORD nCategory, DWORD nEventId, const QString& strText);

    // Writes the four values of the registration; TRUE when all were written.
    BOOL Install(QString& strError);

    const QString& GetSource() const { return m_strSource; }

    static constexpr int MAX_STRINGS = 32;

private:
    BOOL Write(WORD nType, WORD nCategory, DWORD nEventId, const QStringList& astrTexts,
               const QByteArray& data, QString& strError);
    // Makes sure the source is registered once per process.
    BOOL EnsureRegistered(QString& strError);

    QString m_strSource;
};
