// What the Event Log Manager window decides and does, without a widget: what a row of its log
// list shows for one event log of a computer, and the changes it makes to the selected logs and
// their computers (clear, back up, maximum size, retention, audit policy, Crash on Audit Fail).
// Every change reports each target's outcome as one line of the activity log and goes on with
// the next target. The window (ui/EventLogMgrView.h) wires this to its list and buttons.
#pragma once

#include "console/eventlogs/PollEventsHelper.h"
#include "platform/hosts/AuditPolicy.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// One event log of one computer, as the list names it: the computer as the domain's enumeration
// gives it ("\\PC1") and the log's name.
struct EVENT_LOG_TARGET
{
    QString strComputer;
    QString strLog;

    bool operator==(const EVENT_LOG_TARGET&) const = default;
};

// The columns of the log list.
enum EventLogMgrColumn : int
{
    ELM_COL_NAME = 0,
    ELM_COL_TYPE,
    ELM_COL_LOGFILE,
    ELM_COL_RECORDS,
    ELM_COL_OLDEST,
    ELM_COL_FULL,
    ELM_COL_MAX_SIZE,
    ELM_COL_RETENTION,
    ELM_COL_AUDITING,
    ELM_COL_CRASH_ON_FAIL,
    ELM_COL_AUDITED_EVENTS,
    ELM_COL_COUNT
};

// Row images: bitmap 161 (information) for a log that is not full, 181 (warning) for a full one.
enum : int
{
    ELM_IMAGE_NOT_FULL = 0,
    ELM_IMAGE_FULL = 2,
};

// What was read of one log and its computer.
struct EVENT_LOG_ROW
{
    EVENT_LOG_TARGET target;
    QString strType; // "Server", "Workstation" or empty
    DWORD nRecords = 0;
    DWORD nOldest = 0;
    BOOL bFull = FALSE;
    REMOTE_DWORD maxSize;
    REMOTE_DWORD retention;
    // Security logs only.
    bool bSecurity = false;
    REMOTE_DWORD crashOnAuditFail;
    // Security logs whose computer's policy could be read.
    std::optional<POLICY_AUDIT_EVENTS_INFO> policy;

    // The eleven texts of the row, in column order.
    QStringList Texts() const;
    int Image() const { return bFull ? ELM_IMAGE_FULL : ELM_IMAGE_NOT_FULL; }
};

class CEventLogMgr
{
public:
    // Where a log keeps its settings, and where the computer keeps Crash on Audit Fail.
    static QString LogKey(const QString& strLog);
    static constexpr const char16_t* LSA_KEY = u"SYSTEM\\CurrentControlSet\\Control\\Lsa";

    explicit CEventLogMgr(CPollEventsHelper& helper) : m_helper(helper) {}

    // Reads a log of a computer; nothing when the log cannot be opened.
    std::optional<EVENT_LOG_ROW> ReadLog(const EVENT_LOG_TARGET& target, const QString& strType);

    // The changes. Each takes the targets in the list's order.
    void ClearLogs(const QList<EVENT_LOG_TARGET>& targets);
    // Backs each log up into the folder of its "File" value, named after the format (0 the log's
    // name, 1 with the date, 2 with the date and time of now).
    void BackupLogs(const QList<EVENT_LOG_TARGET>& targets, int nFormat, const QDateTime& now);
    void SetMaxSize(const QList<EVENT_LOG_TARGET>& targets, DWORD nSizeKB);
    void SetRetention(const QList<EVENT_LOG_TARGET>& targets, DWORD dwRetention);
    // The policy and Crash on Audit Fail belong to the computer: each computer is written once,
    // under its first target, however many of its logs are given.
    void SetAuditPolicy(const QList<EVENT_LOG_TARGET>& targets, BOOL bEnable,
                        const std::array<DWORD, AUDIT_CATEGORY_COUNT>& adwOptions);
    void SetCrashOnAuditFail(const QList<EVENT_LOG_TARGET>& targets, bool bOn);

    // The backup file of a log: a path on its computer.
    QString BackupPath(const EVENT_LOG_TARGET& target, int nFormat, const QDateTime& now);
    static QString BackupFileName(const QString& strLog, int nFormat, const QDateTime& now);

    // Opens a computer's policy (the local computer for an empty name); the status, 0 on success.
    static DWORD OpenPolicy(const QString& strComputer, DWORD nAccess, CAuditPolicy& policy);

    // Column texts.
    static bool IsSecurityLog(const QString& strLog);
    static QString MaxSizeText(const REMOTE_DWORD& value);
    static QString RetentionText(const REMOTE_DWORD& value);
    static QString CrashOnFailText(const REMOTE_DWORD& value);
    static QString AuditCategoryName(int nCategory);
    // "Logon (S+F), System (S)": the audited categories, sorted.
    static QString AuditedEventsText(const POLICY_AUDIT_EVENTS_INFO& info);

private:
    // The first target of each computer, in order.
    static QList<EVENT_LOG_TARGET> OnePerComputer(const QList<EVENT_LOG_TARGET>& targets);
    // "%ProgramFiles%" and "%SystemRoot%" of a path, from the computer's registry.
    QString ExpandComputerPath(const QString& strComputer, const QString& strPath);
    void WriteLogDWORD(const QList<EVENT_LOG_TARGET>& targets, const QString& strValue, DWORD dwValue,
                       const std::function<QString(const EVENT_LOG_TARGET&)>& line);

    CPollEventsHelper& m_helper;
};
