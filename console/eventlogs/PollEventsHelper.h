// The console's one way to the computers of a domain and their event logs: the domain's members
// (with a per-user cache), a computer's server information, its event logs and their records as
// CLogRecordWindows with their texts, the poll marks of each computer and log, and single values
// of a computer's registry. Each user makes its own helper; two helpers share only the settings
// store and the registry store. Everything runs on the caller's thread.
#pragma once

#include "Common/StringEx.h"
#include "console/eventlogs/EventMessageFormatter.h"
#include "console/records/LogRecords.h"
#include "platform/eventlog/EventLog.h"
#include "platform/hosts/Network.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;

// A row of SERVER_TYPE_TABLE: a server type bit, its text, and whether it makes a computer a
// member of the domain's list.
struct SERVER_TYPE
{
    DWORD nMask;
    const char* pText;
    bool bInclude;
};

// The registry of another computer that a helper connects to; the host model's computers have
// only HKEY_LOCAL_MACHINE.
enum class RemoteHive
{
    LocalMachine,
};

// A DWORD of a computer's registry as read, for a reader that must tell a value that does not
// exist (nError ERROR_FILE_NOT_FOUND: the key or the value is missing) from one that cannot be
// read (another nError, or a value of another type).
struct REMOTE_DWORD
{
    DWORD nError = ERROR_SUCCESS;
    bool bDword = false; // the value is a REG_DWORD; nValue holds it
    DWORD nValue = 0;

    bool IsMissing() const { return nError == ERROR_FILE_NOT_FOUND; }
    bool IsRead() const { return nError == ERROR_SUCCESS && bDword; }
};

class CPollEventsHelper
{
public:
    CPollEventsHelper();
    virtual ~CPollEventsHelper();
    CPollEventsHelper(const CPollEventsHelper&) = delete;
    CPollEventsHelper& operator=(const CPollEventsHelper&) = delete;

    // The computers of the domain below the start entry (null: the top of the network), from the
    // member cache when bUseCache is set and it is complete. TRUE when the enumeration ended
    // normally, also with nothing found. Callers pass depth 1.
    BOOL GetDomainMembers(const NETRESOURCE* pStart, const QString& strDomain, QStringList& astrNames,
                          QStringList& astrComments, CUIntArray& anTypes, QString& strError, int nDepth = 1,
                          BOOL bUseCache = TRUE);
    // Adds the members found directly inside one domain entry.
    BOOL GetDomainServers(const NETRESOURCE& domain, QStringList& astrNames, QStringList& astrComments,
                          CUIntArray& anTypes, QString& strError, int nDepth);
    // "%s: %s" (provider, its last error) or "No error text available".
    QString GetNetworkErrorText() const;

    // This computer's domain and name; FALSE when the domain file names no domain.
    BOOL GetLocalDomain(QString& strDomain, QString& strComputer, QString& strError);
    // The account this process runs as: this computer's name as its domain, and the login name.
    BOOL GetCurrentUser(QString& strDomain, QString& strUser, QString& strError);
    BOOL GetServerInfo(const QString& strComputer, QString& strSoftware, QString& strComment,
                       QString& strError);
    static QString GetServerTypeText(DWORD nType);
    // Asks before a scan of the domain; TRUE for Yes.
    static BOOL ConfirmDomainScan(QObject* pParent, const QString& strDomain);

    // Appends the names of the computer's event logs.
    BOOL GetEventLogNames(const QString& strComputer, QStringList& astrNames, QString& strError);
    // Record count, the oldest record's number and its generation time (0 when the log is empty
    // or that record cannot be read).
    BOOL GetEventLogInfo(const QString& strComputer, const QString& strLog, DWORD& nCount, DWORD& nOldest,
                         DWORD& tOldest, QString& strError);
    BOOL OpenEventLog(const QString& strComputer, const QString& strLog, std::unique_ptr<CEventLog>& hLog,
                      QString& strError);
    BOOL CloseEventLog(std::unique_ptr<CEventLog>& hLog, QString& strError);
    // One record by number.
    BOOL ReadEventRecord(CEventLog& hLog, const QString& strComputer, const QString& strLog, DWORD nRecord,
                         CLogRecordWindows& record, QString& strError);
    // One buffer of records forwards from the number, appended to the list.
    BOOL ReadEventRecords(CEventLog& hLog, const QString& strComputer, const QString& strLog, DWORD nFirst,
                          std::vector<CLogRecordWindows>& records, QString& strError);

    // The poll marks in the registry store; a mark that does not exist reads as 0.
    DWORD GetPollOldestRecord(const QString& strComputer, const QString& strLog) const;
    DWORD GetPollOldestTime(const QString& strComputer, const QString& strLog) const;
    DWORD GetPollLastRecord(const QString& strComputer, const QString& strLog) const;
    void SetPollOldestRecord(const QString& strComputer, const QString& strLog, DWORD nValue);
    void SetPollOldestTime(const QString& strComputer, const QString& strLog, DWORD nValue);
    void SetPollLastRecord(const QString& strComputer, const QString& strLog, DWORD nValue);
    static QString GetPollMarkName(const QString& strComputer, const QString& strLog);

    // Single values of a computer's registry.
    BOOL GetRemoteDWORD(const QString& strComputer, RemoteHive hive, const QString& strKey,
                        const QString& strValue, DWORD& nValue, QString& strError);
    BOOL GetRemoteString(const QString& strComputer, RemoteHive hive, const QString& strKey,
                         const QString& strValue, QString& strText, QString& strError);
    BOOL SetRemoteDWORD(const QString& strComputer, RemoteHive hive, const QString& strKey,
                        const QString& strValue, DWORD nValue, QString& strError);
    REMOTE_DWORD ReadRemoteDWORD(const QString& strComputer, RemoteHive hive, const QString& strKey,
                                 const QString& strValue);

    const CStringArrayEx& GetTrace() const { return m_astrTrace; }
    void ClearTrace() { m_astrTrace.clear(); }

    CEventMessageFormatter& GetFormatter() { return m_formatter; }

    // Every column of a Windows row but the formatter's texts (category, user, description): the
    // computer as the caller names it in the received and host columns, the first 8192 data bytes
    // as hexadecimal text.
    static void FillRecordFields(const EventLogRecord& raw, const QString& strComputer, const QString& strLog,
                                 const QString& strHostDescription, CLogRecordWindows& record);

    static constexpr int SERVER_TYPE_COUNT = 27;
    static const SERVER_TYPE SERVER_TYPE_TABLE[SERVER_TYPE_COUNT];

private:
    // Fills the record from a raw one; the formatter gets strFormatterComputer.
    void FillRecord(const EventLogRecord& raw, const QString& strComputer,
                    const QString& strFormatterComputer, const QString& strLog, CLogRecordWindows& record);
    DWORD GetPollMark(const QString& strComputer, const QString& strLog, const char* pSuffix) const;
    void SetPollMark(const QString& strComputer, const QString& strLog, const char* pSuffix, DWORD nValue);

    CEventMessageFormatter m_formatter;
    CStringArrayEx m_astrTrace;
};
