// tarvex-eventlog: lists a computer's event logs, dumps a log's entries and writes an entry.
//
//     tarvex-eventlog COMPUTER list
//     tarvex-eventlog COMPUTER LOG dump
//     tarvex-eventlog COMPUTER LOG write SOURCE TYPE EVENTID TEXT...
//     tarvex-eventlog COMPUTER LOG register SOURCE EVENTFILES [CATEGORYFILE [PARAMETERFILES]]
//     tarvex-eventlog COMPUTER check FILE
//     tarvex-eventlog COMPUTER audit
//     tarvex-eventlog COMPUTER audit set on|off [CATEGORY=WORD...]
//
// COMPUTER is a computer of the host model; "." is the local computer. "list" prints each log
// with its number of records; "dump" one line per entry: record number, time written (local
// "yyyy-MM-dd HH:mm:ss"), type, event id, source and the insertion strings, separated by tabs
// (a tab, line end or backslash inside a text is written as \t, \n, \r or \\). "write" makes the
// log when it is missing and prints the new entry's record number. TYPE is error, warning,
// information, success, audit_success, audit_failure or a number; EVENTID is decimal or 0x hex.
// "register" registers a source for the log (made when missing) with its message files: paths
// on that computer, several joined by ";", as the registry keeps them ("%SystemRoot%\x.dll");
// an empty text leaves that value out. A named file that cannot be read as a message file is
// reported as a warning on standard error; the registration is written all the same. "check"
// reads a message file at a path on the computer and prints the number of its messages.
// "audit" prints the computer's audit policy (platform/hosts/AuditPolicy.h) as its file writes
// it; "audit set" sets the auditing mode and gives categories option words: 0 leaves one as it
// is, 4 clears it, 5 success, 6 failure, 7 both (1 and 2 add to it). A category not named stays.
// A failure of the event log ends with exit code 1 and the Win32 error text (for a log or registry
// that the account may not use, a sentence that says how to be let in); a wrong command
// line with exit code 2, after a line that names the wrong argument when one is.
#include "Common/StringEx.h"
#include "Common/Win32Error.h"
#include "console/eventlogs/EventMessageFormatter.h"
#include "platform/eventlog/EventLog.h"
#include "platform/hosts/AuditPolicy.h"
#include "platform/hosts/HostModel.h"
#include "platform/messages/MessageFile.h"
#include "platform/registry/Hive.h"
#include "platform/registry/RegKey.h"
#include "tools/common/ToolOutput.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>
#include <optional>

namespace {

const char* const USAGE_WRITE = "usage: tarvex-eventlog COMPUTER LOG write SOURCE TYPE EVENTID TEXT...\n";
const char* const USAGE_AUDIT_SET = "usage: tarvex-eventlog COMPUTER audit set on|off [CATEGORY=WORD...]\n";
const char* const TYPE_WORDS =
    "error, warning, information, success, audit_success, audit_failure or a number from 0 to 65535";

const char* const USAGE =
    "usage: tarvex-eventlog COMPUTER list\n"
    "       tarvex-eventlog COMPUTER LOG dump\n"
    "       tarvex-eventlog COMPUTER LOG write SOURCE TYPE EVENTID TEXT...\n"
    "       tarvex-eventlog COMPUTER LOG register SOURCE EVENTFILES [CATEGORYFILE [PARAMETERFILES]]\n"
    "       tarvex-eventlog COMPUTER check FILE\n"
    "       tarvex-eventlog COMPUTER audit\n"
    "       tarvex-eventlog COMPUTER audit set on|off [CATEGORY=WORD...]\n"
    "COMPUTER: a computer of the host model, . for this one\n"
    "TYPE: error, warning, information, success, audit_success, audit_failure or a number\n"
    "CATEGORY: system, logon, object_access, privilege_use, process_tracking, policy_change,\n"
    "          account_management, directory_service_access, account_logon\n"
    "WORD: 0 unchanged, 4 none, 5 success, 6 failure, 7 success and failure\n";

struct TypeName
{
    WORD nType;
    const char* pOption;
    const char* pShown;
};

const TypeName TYPE_NAMES[] = {
    {EVENTLOG_ERROR_TYPE, "error", "Error"},
    {EVENTLOG_WARNING_TYPE, "warning", "Warning"},
    {EVENTLOG_INFORMATION_TYPE, "information", "Information"},
    {EVENTLOG_SUCCESS, "success", "Success"},
    {EVENTLOG_AUDIT_SUCCESS, "audit_success", "Audit Success"},
    {EVENTLOG_AUDIT_FAILURE, "audit_failure", "Audit Failure"},
};

// Reads go in pieces of this size, as the console's readers do.
constexpr DWORD READ_BUFFER_BYTES = 65536;

QString TypeText(WORD nType)
{
    for (const TypeName& name : TYPE_NAMES) {
        if (name.nType == nType)
            return QString::fromLatin1(name.pShown);
    }
    return QString::number(nType);
}

std::optional<WORD> ParseType(const QString& strType)
{
    for (const TypeName& name : TYPE_NAMES) {
        if (strType.compare(QLatin1String(name.pOption), Qt::CaseInsensitive) == 0)
            return name.nType;
    }
    bool bOk = false;
    const uint nType = strType.toUInt(&bOk, 0);
    if (!bOk || nType > 0xFFFF)
        return std::nullopt;
    return static_cast<WORD>(nType);
}

// A refusal says which file keeps the account out and how to be let in: the log's store, else the
// computer's registry, which holds the log's settings.
void ExplainRefusals(const QString& strComputer, const QString& strLog, bool bWrite)
{
    SetFailureCause([=](DWORD nError) {
        if (nError != ERROR_ACCESS_DENIED)
            return QString();
        const QString strRefusal = EventLogs::Refusal(strComputer, strLog, bWrite);
        return strRefusal.isEmpty() ? Hive::Describe(RegHive::Host, strComputer, nError, bWrite) : strRefusal;
    });
}

int List(const QString& strComputer)
{
    QStringList astrLogs;
    if (const DWORD nError = EventLogs::GetLogNames(strComputer, astrLogs))
        return PrintFailure(nError);
    for (const QString& strLog : astrLogs) {
        CEventLog log;
        DWORD nCount = 0;
        if (log.Open(strComputer, strLog) == ERROR_SUCCESS)
            log.GetNumberOfRecords(nCount);
        PrintLine(strLog + u'\t' + QString::number(nCount));
    }
    return 0;
}

int Dump(const QString& strComputer, const QString& strLog)
{
    ExplainRefusals(strComputer, strLog, false);
    CEventLog log;
    if (const DWORD nError = log.Open(strComputer, strLog))
        return PrintFailure(nError);
    for (;;) {
        std::vector<EventLogRecord> records;
        DWORD cbNeeded = 0;
        DWORD nError = log.Read(EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, READ_BUFFER_BYTES,
                                records, cbNeeded);
        if (nError == ERROR_INSUFFICIENT_BUFFER)
            nError =
                log.Read(EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, cbNeeded, records, cbNeeded);
        if (nError == ERROR_HANDLE_EOF)
            return 0;
        if (nError != ERROR_SUCCESS)
            return PrintFailure(nError);
        for (const EventLogRecord& record : records) {
            QStringList astrFields{
                QString::number(record.nRecordNumber),
                QDateTime::fromSecsSinceEpoch(record.tTimeWritten)
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                TypeText(record.nEventType),
                QString::number(record.nEventId),
                CStringEx::BackslashEscaped(record.strSource, true),
            };
            for (const QString& strText : record.astrStrings)
                astrFields.append(CStringEx::BackslashEscaped(strText, true));
            PrintLine(astrFields.join(u'\t'));
        }
    }
}

int Write(const QString& strComputer, const QString& strLog, const QString& strSource, const QString& strType,
          const QString& strEventId, const QStringList& astrTexts)
{
    const std::optional<WORD> nType = ParseType(strType);
    if (!nType)
        return PrintBadArgument(QStringLiteral("tarvex-eventlog: \"%1\" is not a type: %2")
                                    .arg(strType, QLatin1String(TYPE_WORDS)),
                                USAGE_WRITE);
    bool bId = false;
    const DWORD nEventId = strEventId.toUInt(&bId, 0);
    if (!bId)
        return PrintBadArgument(
            QStringLiteral(
                "tarvex-eventlog: \"%1\" is not an event id: a decimal number or 0x and hex digits")
                .arg(strEventId),
            USAGE_WRITE);
    const std::optional<QString> strName = Hosts::CanonicalName(strComputer);
    if (!strName)
        return PrintFailure(ERROR_INVALID_COMPUTERNAME);
    ExplainRefusals(strComputer, strLog, true);
    CEventLog log;
    DWORD nError = log.Open(strComputer, strLog);
    if (nError == ERROR_FILE_NOT_FOUND) {
        if (const DWORD nCreate = EventLogs::CreateLog(strComputer, strLog))
            return PrintFailure(nCreate);
        nError = log.Open(strComputer, strLog);
    }
    if (nError != ERROR_SUCCESS)
        return PrintFailure(nError);
    EventLogRecord record;
    record.tTimeGenerated = static_cast<DWORD>(QDateTime::currentSecsSinceEpoch());
    record.nEventId = nEventId;
    record.nEventType = *nType;
    record.strSource = strSource;
    record.strComputer = *strName;
    record.strUser = Hosts::CurrentUserName();
    record.astrStrings = astrTexts;
    if (const DWORD nReport = log.Report(record))
        return PrintFailure(nReport);
    PrintLine(QString::number(record.nRecordNumber));
    return 0;
}

// Reads the message file at a path on the computer as the event-log readers find it.
DWORD LoadMessageFile(const QString& strComputer, const QString& strPath, CMessageTable& table, int& nLine)
{
    nLine = 0;
    CEventMessageFormatter formatter;
    QString strLocal;
    if (const DWORD nError =
            Hosts::MapComputerPath(strComputer, formatter.MapRemotePath(strComputer, strPath), strLocal))
        return nError;
    return MessageFiles::Load(strLocal, table, &nLine);
}

QString LoadFailureText(DWORD nError, int nLine)
{
    const QString strText = CWin32Error(nError).GetText().trimmed();
    return nLine > 0 ? QStringLiteral("line ") + QString::number(nLine) + QStringLiteral(": ") + strText
                     : strText;
}

int Register(const QString& strComputer, const QString& strLog, const QString& strSource,
             const QStringList& astrFiles)
{
    const std::optional<QString> strName = Hosts::CanonicalName(strComputer);
    if (!strName)
        return PrintFailure(ERROR_INVALID_COMPUTERNAME);
    if (strSource.isEmpty() || strSource.contains(u'\\'))
        return PrintFailure(ERROR_INVALID_NAME);
    if (const DWORD nError = EventLogs::CreateLog(*strName, strLog))
        return PrintFailure(nError);
    CRegKey key;
    if (const DWORD nError =
            key.Create(CRegKey::Computer(*strName), EventLogs::SourceKeyPath(strLog, strSource)))
        return PrintFailure(nError);
    const char16_t* const VALUE_NAMES[] = {u"EventMessageFile", u"CategoryMessageFile",
                                           u"ParameterMessageFile"};
    for (int i = 0; i < 3; ++i) {
        const QString strFiles = astrFiles.value(i);
        const DWORD nError = strFiles.isEmpty()
                                 ? key.DeleteValue(VALUE_NAMES[i])
                                 : key.SetValue(VALUE_NAMES[i], REG_EXPAND_SZ, RegData::FromString(strFiles));
        if (nError != ERROR_SUCCESS && !(strFiles.isEmpty() && nError == ERROR_FILE_NOT_FOUND))
            return PrintFailure(nError);
        for (const QString& strFile : strFiles.split(u';', Qt::SkipEmptyParts)) {
            CMessageTable table;
            int nLine = 0;
            if (const DWORD nLoad = LoadMessageFile(*strName, strFile.trimmed(), table, nLine)) {
                std::fprintf(stderr, "warning: %s: %s\n", strFile.trimmed().toUtf8().constData(),
                             LoadFailureText(nLoad, nLine).toUtf8().constData());
            }
        }
    }
    return 0;
}

int Check(const QString& strComputer, const QString& strPath)
{
    CMessageTable table;
    int nLine = 0;
    if (const DWORD nError = LoadMessageFile(strComputer, strPath, table, nLine)) {
        std::fprintf(stderr, "%s\n", LoadFailureText(nError, nLine).toUtf8().constData());
        return 1;
    }
    PrintLine(QString::number(table.Codes().size()));
    return 0;
}

int ShowAuditPolicy(const QString& strComputer)
{
    CAuditPolicy policy;
    POLICY_AUDIT_EVENTS_INFO info;
    DWORD nError = policy.Open(strComputer, POLICY_VIEW_AUDIT_INFORMATION);
    if (nError == ERROR_SUCCESS)
        nError = policy.Query(info);
    if (nError != ERROR_SUCCESS)
        return PrintFailure(nError);
    for (const QString& strLine :
         QString::fromUtf8(CAuditPolicy::ToText(info)).split(u'\n', Qt::SkipEmptyParts)) {
        if (!strLine.startsWith(u'#'))
            PrintLine(strLine);
    }
    return 0;
}

int SetAuditPolicy(const QString& strComputer, const QString& strMode, const QStringList& astrWords)
{
    if (strMode != u"on" && strMode != u"off")
        return PrintBadArgument(QStringLiteral("tarvex-eventlog: \"%1\" is neither on nor off").arg(strMode),
                                USAGE_AUDIT_SET);
    std::array<DWORD, AUDIT_CATEGORY_COUNT> adwOptions{};
    for (const QString& strWord : astrWords) {
        const qsizetype nEquals = strWord.indexOf(u'=');
        int nCategory = 0;
        while (nCategory < AUDIT_CATEGORY_COUNT &&
               CAuditPolicy::CategoryKey(nCategory) != strWord.left(nEquals))
            ++nCategory;
        bool bOk = false;
        const uint nWord = strWord.mid(nEquals + 1).toUInt(&bOk);
        if (nEquals < 0 || nCategory == AUDIT_CATEGORY_COUNT || !bOk)
            return PrintBadArgument(
                QStringLiteral("tarvex-eventlog: \"%1\" is not CATEGORY=WORD (run without arguments for the "
                               "categories and words)")
                    .arg(strWord),
                USAGE_AUDIT_SET);
        adwOptions[size_t(nCategory)] = nWord;
    }
    CAuditPolicy policy;
    DWORD nError = policy.Open(strComputer, POLICY_SET_AUDIT_REQUIREMENTS);
    if (nError == ERROR_SUCCESS)
        nError = policy.Set(strMode == u"on" ? TRUE : FALSE, adwOptions.data(), AUDIT_CATEGORY_COUNT);
    return nError == ERROR_SUCCESS ? 0 : PrintFailure(nError);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList astrArgs;
    for (int i = 1; i < argc; ++i)
        astrArgs.append(QString::fromLocal8Bit(argv[i]));
    const qsizetype nArgs = astrArgs.size();
    if (nArgs == 2 && astrArgs[1] == u"list")
        return List(astrArgs[0]);
    if (nArgs == 3 && astrArgs[2] == u"dump")
        return Dump(astrArgs[0], astrArgs[1]);
    if (nArgs == 2 && astrArgs[1] == u"audit")
        return ShowAuditPolicy(astrArgs[0]);
    if (nArgs >= 4 && astrArgs[1] == u"audit" && astrArgs[2] == u"set")
        return SetAuditPolicy(astrArgs[0], astrArgs[3], astrArgs.mid(4));
    if (nArgs == 3 && astrArgs[1] == u"check")
        return Check(astrArgs[0], astrArgs[2]);
    if (nArgs >= 5 && nArgs <= 7 && astrArgs[2] == u"register")
        return Register(astrArgs[0], astrArgs[1], astrArgs[3], astrArgs.mid(4));
    if (nArgs >= 6 && astrArgs[2] == u"write")
        return Write(astrArgs[0], astrArgs[1], astrArgs[3], astrArgs[4], astrArgs[5], astrArgs.mid(6));
    return PrintUsage(USAGE);
}
