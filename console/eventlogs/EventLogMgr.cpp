/*
 * Reads the state of Windows event logs on one or more computers and changes their settings,
 * writing each outcome to the activity log. ReadLog opens a log through the poll helper for its
 * counts and full flag. It then reads the size and retention from the log's registry key and, for
 * the Security log, the crash-on-audit-fail value and the audit policy. Texts turns such a row
 * into the list's column texts with the static Text helpers. The change methods loop over their
 * targets without stopping at a failed one; audit policy and crash-on-audit-fail are set once per
 * computer.
 */
#include "console/eventlogs/EventLogMgr.h"

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "Common/Win32Error.h"
#include "platform/eventlog/EventLog.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"

#include <algorithm>

namespace {

// The values that the host model's logs take when the registry holds none (EventLog.h).
constexpr DWORD DEFAULT_RETENTION = 0;
constexpr DWORD DEFAULT_CRASH_ON_AUDIT_FAIL = 0;

// A registry text read for a path is cut where the original's buffers end.
constexpr qsizetype MAX_PATH_VALUE = 255;

// Turns a Win32 error code into the text used in outcome lines.
QString ErrorText(DWORD nCode)
{
    return CWin32Error(nCode).GetText();
}

// The text that CStringEx::FormatInt gives, used for counts and sizes.
QString Grouped(quint32 nValue)
{
    CStringEx strText;
    strText.FormatInt(nValue);
    return strText;
}

// Pairs with OutcomeType: success shows "OK" at info level, and anything else shows the error text
// at error level.
QString Outcome(DWORD nError)
{
    return nError == ERROR_SUCCESS ? QStringLiteral("OK") : ErrorText(nError);
}

LogType OutcomeType(DWORD nError)
{
    return nError == ERROR_SUCCESS ? LOG_INFO : LOG_ERROR;
}

// The value as shown: the default for one that does not exist, nothing for one that cannot be
// read (unreachable, refused, of another type).
std::optional<DWORD> ShownValue(const REMOTE_DWORD& value, DWORD nDefault)
{
    if (value.IsMissing())
        return nDefault;
    if (!value.IsRead())
        return std::nullopt;
    return value.nValue;
}

// bRead reports whether the helper read the value; the helper's error text is dropped. The text is
// cut to MAX_PATH_VALUE characters whatever was read.
QString RemoteString(CPollEventsHelper& helper, const QString& strComputer, const QString& strKey,
                     const QString& strValue, bool& bRead)
{
    QString strText;
    QString strError;
    bRead =
        helper.GetRemoteString(strComputer, RemoteHive::LocalMachine, strKey, strValue, strText, strError);
    return strText.left(MAX_PATH_VALUE);
}

} // namespace

QStringList EVENT_LOG_ROW::Texts() const
{
    // Sized to ELM_COL_COUNT so each column index can be assigned directly.
    QStringList astrTexts(ELM_COL_COUNT);
    astrTexts[ELM_COL_NAME] = target.strComputer;
    astrTexts[ELM_COL_TYPE] = strType;
    astrTexts[ELM_COL_LOGFILE] = target.strLog;
    astrTexts[ELM_COL_RECORDS] = Grouped(nRecords);
    astrTexts[ELM_COL_OLDEST] = Grouped(nOldest);
    astrTexts[ELM_COL_FULL] = bFull ? QStringLiteral("YES") : QStringLiteral("No");
    astrTexts[ELM_COL_MAX_SIZE] = CEventLogMgr::MaxSizeText(maxSize);
    astrTexts[ELM_COL_RETENTION] = CEventLogMgr::RetentionText(retention);
    const QString strNone = QStringLiteral("-");
    // The three audit columns start as "-". A log other than Security keeps all three that way. A
    // Security log without a readable policy shows its crash-on-fail value but "-" for the other
    // two.
    astrTexts[ELM_COL_AUDITING] = strNone;
    astrTexts[ELM_COL_CRASH_ON_FAIL] = strNone;
    astrTexts[ELM_COL_AUDITED_EVENTS] = strNone;
    if (bSecurity) {
        astrTexts[ELM_COL_CRASH_ON_FAIL] = CEventLogMgr::CrashOnFailText(crashOnAuditFail);
        if (policy) {
            astrTexts[ELM_COL_AUDITING] =
                policy->bAuditingMode ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
            astrTexts[ELM_COL_AUDITED_EVENTS] = CEventLogMgr::AuditedEventsText(*policy);
        }
    }
    return astrTexts;
}

QString CEventLogMgr::LogKey(const QString& strLog)
{
    return EventLogs::LogKeyPath(strLog);
}

bool CEventLogMgr::IsSecurityLog(const QString& strLog)
{
    // Only the Security log, in any letter case, carries the audit columns.
    return strLog.compare(QStringLiteral("Security"), Qt::CaseInsensitive) == 0;
}

QString CEventLogMgr::MaxSizeText(const REMOTE_DWORD& value)
{
    const std::optional<DWORD> nBytes = ShownValue(value, EventLogs::DEFAULT_MAX_SIZE);
    // The value is in bytes and shown in whole KB, rounding down: 20971520 bytes is 20480 KB
    // before grouping. A missing value shows EventLogs::DEFAULT_MAX_SIZE.
    return nBytes ? Grouped(*nBytes / 1024) + QStringLiteral(" KB") : QStringLiteral("Unknown");
}

QString CEventLogMgr::RetentionText(const REMOTE_DWORD& value)
{
    const std::optional<DWORD> nSeconds = ShownValue(value, DEFAULT_RETENTION);
    if (!nSeconds)
        return QStringLiteral("Unknown");
    // 0 is checked first. A missing value defaults to 0 and so reads "Overwrite as needed".
    if (*nSeconds == 0)
        return QStringLiteral("Overwrite as needed");
    if (*nSeconds == EventLogs::RETENTION_NEVER)
        return QStringLiteral("Do not overwrite");
    // Other values are seconds shown in whole days, rounding down: 604800 gives 7 days and 100000
    // gives 1.
    return Format("Overwrite older than %u days", *nSeconds / 86400);
}

QString CEventLogMgr::CrashOnFailText(const REMOTE_DWORD& value)
{
    const std::optional<DWORD> nValue = ShownValue(value, DEFAULT_CRASH_ON_AUDIT_FAIL);
    if (!nValue)
        return QStringLiteral("Unknown");
    // A missing value counts as 0 and shows "Off"; values above 2 show their number.
    switch (*nValue) {
    case 0:
        return QStringLiteral("Off");
    case 1:
        return QStringLiteral("ON");
    case 2:
        return QStringLiteral("Triggered");
    default:
        return Format("Unknown (%u)", *nValue);
    }
}

QString CEventLogMgr::AuditCategoryName(int nCategory)
{
    static const char* const NAMES[AUDIT_CATEGORY_COUNT] = {
        "System",           "Logon",         "Object access",      "Privilege use",
        "Process tracking", "Policy Change", "Account management", "Directory service access",
        "Domain logon",
    };
    // Numbers outside the table's range are shown as "Unknown (n)".
    if (nCategory < 0 || nCategory >= AUDIT_CATEGORY_COUNT)
        return Format("Unknown (%d)", nCategory);
    return QString::fromLatin1(NAMES[nCategory]);
}

QString CEventLogMgr::AuditedEventsText(const POLICY_AUDIT_EVENTS_INFO& info)
{
    QStringList astrEntries;
    // Each category with the success flag, the failure flag or both adds one entry such as "Logon
    // (S+F)". A category with neither is left out, so no flags at all give an empty text.
    for (int k = 0; k < AUDIT_CATEGORY_COUNT; ++k) {
        const DWORD dwFlags = info.adwOptions[size_t(k)];
        QStringList astrFlags;
        if (dwFlags & POLICY_AUDIT_EVENT_SUCCESS)
            astrFlags.append(QStringLiteral("S"));
        if (dwFlags & POLICY_AUDIT_EVENT_FAILURE)
            astrFlags.append(QStringLiteral("F"));
        if (!astrFlags.isEmpty())
            astrEntries.append(Format("%s (%s)", AuditCategoryName(k), astrFlags.join(u'+')));
    }
    // Exact code-unit order, as the list has always shown it.
    std::sort(astrEntries.begin(), astrEntries.end());
    return astrEntries.join(QStringLiteral(", "));
}

DWORD CEventLogMgr::OpenPolicy(const QString& strComputer, DWORD nAccess, CAuditPolicy& policy)
{
    return policy.Open(strComputer, nAccess);
}

std::optional<EVENT_LOG_ROW> CEventLogMgr::ReadLog(const EVENT_LOG_TARGET& target, const QString& strType)
{
    // A log that cannot be opened gives nullopt, and none of its registry values is read.
    std::unique_ptr<CEventLog> pLog;
    QString strError;
    if (!m_helper.OpenEventLog(target.strComputer, target.strLog, pLog, strError))
        return std::nullopt;
    EVENT_LOG_ROW row;
    row.target = target;
    row.strType = strType;
    pLog->GetNumberOfRecords(row.nRecords);
    pLog->GetOldestRecord(row.nOldest);
    pLog->GetFull(row.bFull);
    // The log is closed before the registry reads, which go by computer and key rather than
    // through the open log.
    m_helper.CloseEventLog(pLog, strError);

    const QString strKey = LogKey(target.strLog);
    row.maxSize = m_helper.ReadRemoteDWORD(target.strComputer, RemoteHive::LocalMachine, strKey,
                                           QStringLiteral("MaxSize"));
    row.retention = m_helper.ReadRemoteDWORD(target.strComputer, RemoteHive::LocalMachine, strKey,
                                             QStringLiteral("Retention"));
    row.bSecurity = IsSecurityLog(target.strLog);
    // Only the Security log reads the crash-on-audit-fail value and the audit policy; for other
    // logs those fields stay as the row was built.
    if (row.bSecurity) {
        row.crashOnAuditFail =
            m_helper.ReadRemoteDWORD(target.strComputer, RemoteHive::LocalMachine,
                                     QString::fromUtf16(LSA_KEY), QStringLiteral("CrashOnAuditFail"));
        CAuditPolicy policy;
        POLICY_AUDIT_EVENTS_INFO info;
        // row.policy is set only when both opening the policy and querying it succeed. Otherwise
        // it stays empty, and Texts shows "-" for auditing.
        if (OpenPolicy(target.strComputer, POLICY_VIEW_AUDIT_INFORMATION, policy) == ERROR_SUCCESS &&
            policy.Query(info) == ERROR_SUCCESS)
            row.policy = info;
    }
    return row;
}

void CEventLogMgr::ClearLogs(const QList<EVENT_LOG_TARGET>& targets)
{
    for (const EVENT_LOG_TARGET& target : targets) {
        CEventLog log;
        DWORD nError = log.Open(target.strComputer, target.strLog);
        // Clear runs only on an opened log; the line reports the error of whichever step failed.
        if (nError == ERROR_SUCCESS)
            nError = log.Clear();
        CActivityLog::Log(OutcomeType(nError), "Clearing event log %s\\%s - %s", target.strComputer,
                          target.strLog, Outcome(nError));
    }
}

QString CEventLogMgr::BackupFileName(const QString& strLog, int nFormat, const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    QString strName;
    switch (nFormat) {
    case 1:
        // Format 1 adds the day, month and year as DD-MM-YYYY, and format 2 adds -HHMM after that.
        // Any other number gives only "Backup-" and the log name.
        strName = Format("Backup-%s-%02d-%02d-%04d", strLog, date.day(), date.month(), date.year());
        break;
    case 2:
        strName = Format("Backup-%s-%02d-%02d-%04d-%02d%02d", strLog, date.day(), date.month(), date.year(),
                         time.hour(), time.minute());
        break;
    default:
        strName = Format("Backup-%s", strLog);
        break;
    }
    // The name is one file in the log's folder, whatever the log is called.
    strName.remove(u'\\');
    strName.remove(u'/');
    return strName;
}

QString CEventLogMgr::ExpandComputerPath(const QString& strComputer, const QString& strPath)
{
    // Only %ProgramFiles% and %SystemRoot%, in exactly that letter case, are replaced, with values
    // read from that computer's registry. A value that cannot be read leaves its variable in the
    // path, and any other variable stays as written.
    QString strExpanded = strPath;
    bool bRead = false;
    const QString strProgramFiles =
        RemoteString(m_helper, strComputer, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                     QStringLiteral("ProgramFilesDir"), bRead);
    if (bRead)
        strExpanded.replace(QStringLiteral("%ProgramFiles%"), strProgramFiles, Qt::CaseSensitive);
    const QString strSystemRoot =
        RemoteString(m_helper, strComputer, QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                     QStringLiteral("SystemRoot"), bRead);
    if (bRead)
        strExpanded.replace(QStringLiteral("%SystemRoot%"), strSystemRoot, Qt::CaseSensitive);
    return strExpanded;
}

QString CEventLogMgr::BackupPath(const EVENT_LOG_TARGET& target, int nFormat, const QDateTime& now)
{
    bool bRead = false;
    QString strFile =
        RemoteString(m_helper, target.strComputer, LogKey(target.strLog), QStringLiteral("File"), bRead);
    // Only a path containing "%" is expanded, which costs two more registry reads.
    if (strFile.contains(u'%'))
        strFile = ExpandComputerPath(target.strComputer, strFile);
    const qsizetype nSlash = strFile.lastIndexOf(u'\\');
    const QString strName = BackupFileName(target.strLog, nFormat, now);
    // Without a backslash past its first character, as when the File value could not be read, the
    // backup is a bare file name. Otherwise it goes in the log file's folder:
    // "X\config\SysEvent.Evt" for the System log gives "X\config\Backup-System.evt" with format 0.
    if (nSlash <= 0)
        return strName + QStringLiteral(".evt");
    return Format("%s\\%s.evt", strFile.left(nSlash), strName);
}

void CEventLogMgr::BackupLogs(const QList<EVENT_LOG_TARGET>& targets, int nFormat, const QDateTime& now)
{
    for (const EVENT_LOG_TARGET& target : targets) {
        // The path is built before the log is opened, so the line reports it even when opening
        // fails.
        const QString strPath = BackupPath(target, nFormat, now);
        CEventLog log;
        DWORD nError = log.Open(target.strComputer, target.strLog);
        // The path is one on the log's computer: the store maps it into that computer's folder and
        // never overwrites a file there.
        if (nError == ERROR_SUCCESS)
            nError = log.Backup(strPath);
        CActivityLog::Log(OutcomeType(nError), "Backup event log %s\\%s to %s - %s", target.strComputer,
                          target.strLog, strPath, Outcome(nError));
    }
}

void CEventLogMgr::WriteLogDWORD(const QList<EVENT_LOG_TARGET>& targets, const QString& strValue,
                                 DWORD dwValue, const std::function<QString(const EVENT_LOG_TARGET&)>& line)
{
    // Each target is written and logged separately. line(target) gives the start of its line,
    // which ends with " - OK" or the helper's error text.
    for (const EVENT_LOG_TARGET& target : targets) {
        QString strError;
        const bool bOk = m_helper.SetRemoteDWORD(target.strComputer, RemoteHive::LocalMachine,
                                                 LogKey(target.strLog), strValue, dwValue, strError);
        CActivityLog::AddLine(bOk ? LOG_INFO : LOG_ERROR,
                              line(target) + QStringLiteral(" - ") + (bOk ? QStringLiteral("OK") : strError));
    }
}

void CEventLogMgr::SetMaxSize(const QList<EVENT_LOG_TARGET>& targets, DWORD nSizeKB)
{
    // The dialog's largest size, 4,194,240 KB, is 0xFFFF0000 bytes: the product stays a DWORD.
    const DWORD dwBytes = DWORD(std::min<quint64>(quint64(nSizeKB) * 1024, 0xFFFF0000ULL));
    // The lines name the size in KB as requested, not the byte count written.
    WriteLogDWORD(targets, QStringLiteral("MaxSize"), dwBytes, [nSizeKB](const EVENT_LOG_TARGET& target) {
        return Format("Setting maximum event log size for %s\\%s to %sK", target.strComputer, target.strLog,
                      Grouped(nSizeKB));
    });
}

void CEventLogMgr::SetRetention(const QList<EVENT_LOG_TARGET>& targets, DWORD dwRetention)
{
    WriteLogDWORD(targets, QStringLiteral("Retention"), dwRetention,
                  [dwRetention](const EVENT_LOG_TARGET& target) {
                      // The retention value is logged as eight hex digits: 604800 appears as
                      // 00093A80.
                      return Format("Setting log size retention for %s\\%s to %08X", target.strComputer,
                                    target.strLog, dwRetention);
                  });
}

QList<EVENT_LOG_TARGET> CEventLogMgr::OnePerComputer(const QList<EVENT_LOG_TARGET>& targets)
{
    // Keeps the first target of each computer, in the given order. Names are compared with letter
    // case, so "A" and "a" both stay.
    QList<EVENT_LOG_TARGET> first;
    QStringList astrSeen;
    for (const EVENT_LOG_TARGET& target : targets) {
        if (astrSeen.contains(target.strComputer))
            continue;
        astrSeen.append(target.strComputer);
        first.append(target);
    }
    return first;
}

void CEventLogMgr::SetAuditPolicy(const QList<EVENT_LOG_TARGET>& targets, BOOL bEnable,
                                  const std::array<DWORD, AUDIT_CATEGORY_COUNT>& adwOptions)
{
    // Audit policy belongs to the computer, not to a log, so each computer is set once; the line
    // names the log of its first target.
    for (const EVENT_LOG_TARGET& target : OnePerComputer(targets)) {
        CAuditPolicy policy;
        DWORD nStatus = OpenPolicy(target.strComputer, POLICY_SET_AUDIT_REQUIREMENTS, policy);
        // Set runs only when the policy opened with the right to set audit requirements.
        if (nStatus == ERROR_SUCCESS)
            nStatus = policy.Set(bEnable, adwOptions.data(), AUDIT_CATEGORY_COUNT);
        CActivityLog::Log(OutcomeType(nStatus), "Setting audited events for %s\\%s - %s", target.strComputer,
                          target.strLog, Outcome(nStatus));
    }
}

void CEventLogMgr::SetCrashOnAuditFail(const QList<EVENT_LOG_TARGET>& targets, bool bOn)
{
    const DWORD dwValue = bOn ? 1 : 0;
    for (const EVENT_LOG_TARGET& target : OnePerComputer(targets)) {
        QString strFolder;
        // A failure to find the computer's folder skips the key steps and is reported as the
        // outcome.
        DWORD nError = Hosts::ComputerFolder(target.strComputer, strFolder);
        // Every Windows computer has the key; a computer of the host model gets it with its first
        // setting.
        CRegKey key;
        // Each step runs only if the one before it succeeded, so the line carries the first error.
        if (nError == ERROR_SUCCESS)
            nError = key.Create(CRegKey::Computer(target.strComputer), QString::fromUtf16(LSA_KEY));
        if (nError == ERROR_SUCCESS)
            nError = key.SetValue(u"CrashOnAuditFail", REG_DWORD, RegData::FromDword(dwValue));
        // A success is logged as a warning rather than as information.
        CActivityLog::Log(nError == ERROR_SUCCESS ? LOG_WARNING : LOG_ERROR,
                          "Setting Crash on Audit Fail for %s\\%s to %08X - %s", target.strComputer,
                          target.strLog, dwValue, Outcome(nError));
    }
}
