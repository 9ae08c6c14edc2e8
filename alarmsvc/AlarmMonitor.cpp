#include "alarmsvc/AlarmMonitor.h"

#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/EventSource.h"
#include "Common/Format.h"
#include "Common/Registry.h"
#include "Common/StringEx.h"
#include "Common/VersionInfo.h"
#include "Common/Win32Error.h"
#include "alarmsvc/AlarmListener.h"
#include "alarmsvc/AlarmsDatabase.h"
#include "alarmsvc/ConfigFile.h"
#include "alarmsvc/ServiceLog.h"
#include "alarmsvc/ServiceSettings.h"
#include "platform/memory/FreeMemory.h"
#include "platform/process/Thread.h"
#include "platform/win32/LastError.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace {

// The service's start-up entry in the Application event log.
constexpr WORD STARTUP_CATEGORY = 1;
constexpr DWORD STARTUP_EVENT_ID = 9;

QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

CServiceLog& Log()
{
    return CServiceLog::GetInstance();
}

CRegistry& Registry()
{
    return *CRegistry::GetInstance();
}

void AddToVolatile(const char16_t* pszName, DWORD nAdd)
{
    const QString strName = Name(pszName);
    Registry().SetVolatileDWORD(strName, Registry().GetVolatileDWORD(strName, 0) + nAdd, TRUE);
}

// Whether the line begins with the key (lower-case ASCII) in any case. Lines are ASCII as a rule:
// they are compared here, and only a line with other characters the long way.
bool StartsWithKey(QStringView strLine, QStringView strKey)
{
    if (strLine.size() < strKey.size())
        return false;
    for (qsizetype i = 0; i < strKey.size(); ++i) {
        const char16_t ch = strLine[i].unicode();
        if (ch >= 0x80)
            return strLine.startsWith(strKey, Qt::CaseInsensitive);
        if ((ch >= u'A' && ch <= u'Z' ? ch | 0x20 : ch) != strKey[i].unicode())
            return false;
    }
    return true;
}

enum class RecordKey
{
    None,
    Class,
    From,
    Time,
    Field,
    Value,
};

// The keys' texts, in the order of RecordKey.
constexpr QStringView RECORD_KEYS[] = {u"", u"class=", u"from=", u"time=", u"field=", u"value="};

QStringView KeyText(RecordKey key)
{
    return RECORD_KEYS[static_cast<size_t>(key)];
}

bool BeginsWith(QStringView strLine, RecordKey key)
{
    return StartsWithKey(strLine, KeyText(key));
}

// The key that a line begins with, in any case; "EOR" and the comment block have none.
RecordKey KeyOf(QStringView strLine)
{
    if (strLine.isEmpty())
        return RecordKey::None;
    // Only a line that begins with a key's letter (no letter beyond ASCII folds to one of these)
    // is compared with the keys in full.
    switch (strLine[0].unicode() | 0x20) {
    case u'c':
        return BeginsWith(strLine, RecordKey::Class) ? RecordKey::Class : RecordKey::None;
    case u'f':
        return BeginsWith(strLine, RecordKey::From)    ? RecordKey::From
               : BeginsWith(strLine, RecordKey::Field) ? RecordKey::Field
                                                       : RecordKey::None;
    case u't':
        return BeginsWith(strLine, RecordKey::Time) ? RecordKey::Time : RecordKey::None;
    case u'v':
        return BeginsWith(strLine, RecordKey::Value) ? RecordKey::Value : RecordKey::None;
    default:
        return RecordKey::None;
    }
}

} // namespace

// ---- The record parser ---------------------------------------------------------------------------

ALARM_RECORD ALARM_RECORD::Parse(QStringView record)
{
    ALARM_RECORD parsed;
    // Most lines are fields and values, as many of the one as of the other.
    const qsizetype nLines = record.count(QChar(u'\0')) + 1;
    parsed.astrFields.reserve(nLines / 2 + 1);
    parsed.astrValues.reserve(nLines / 2 + 1);
    CAlarmQueue::ForEachLine(record, [&](QStringView line) {
        const RecordKey key = KeyOf(line);
        if (key == RecordKey::None)
            return;
        QString strValue = line.sliced(KeyText(key).size()).toString();
        switch (key) {
        case RecordKey::Class:
            parsed.strClass = std::move(strValue);
            break;
        case RecordKey::From:
            parsed.strFrom = std::move(strValue);
            break;
        case RecordKey::Time:
            parsed.strTime = std::move(strValue);
            break;
        case RecordKey::Field:
            parsed.astrFields.append(std::move(strValue));
            break;
        case RecordKey::Value:
            parsed.astrValues.append(std::move(strValue));
            break;
        case RecordKey::None:
            break;
        }
    });
    return parsed;
}

bool ALARM_RECORD::IsComplete(QStringView record)
{
    bool bClass = false;
    bool bFrom = false;
    bool bTime = false;
    qsizetype nFields = 0;
    qsizetype nValues = 0;
    CAlarmQueue::ForEachLine(record, [&](QStringView line) {
        const RecordKey key = KeyOf(line);
        const bool bValue = line.size() > KeyText(key).size();
        switch (key) {
        case RecordKey::Class:
            bClass = bValue;
            break;
        case RecordKey::From:
            bFrom = bValue;
            break;
        case RecordKey::Time:
            bTime = bValue;
            break;
        case RecordKey::Field:
            ++nFields;
            break;
        case RecordKey::Value:
            ++nValues;
            break;
        case RecordKey::None:
            break;
        }
    });
    return bClass && bFrom && bTime && nFields > 0 && nFields == nValues;
}

bool ALARM_RECORD::IsComplete() const
{
    return !strClass.isEmpty() && !strFrom.isEmpty() && !strTime.isEmpty() && !astrFields.isEmpty() &&
           astrFields.size() == astrValues.size();
}

int ALARM_RECORD::GetClass() const
{
    return CStringEx::ToInt32(strClass);
}

long long ALARM_RECORD::GetTime() const
{
    // "TIME=%u": an unsigned number of seconds, which may pass the largest signed 32-bit value.
    long long nTime = 0;
    for (qsizetype i = 0;
         i < strTime.size() && strTime[i] >= u'0' && strTime[i] <= u'9' && nTime < (1LL << 40); ++i)
        nTime = nTime * 10 + (strTime[i].unicode() - u'0');
    return nTime;
}

// ---- The worker ------------------------------------------------------------------------------------

CAlarmMonitor::CAlarmMonitor(const QString& strServiceName, const QString& strDisplayName,
                             const QString& strDescription, const QString& strNotice,
                             const ALARM_QUEUE_LIMITS& queueLimits)
    : CServiceBase(strServiceName, strDisplayName, strDescription, strNotice),
      m_queue(GetStopEvent(), queueLimits)
{
    m_definitions.Load();
}

CAlarmQueue::Result CAlarmMonitor::QueueMessage(QStringView multiString)
{
    return m_queue.QueueMessage(multiString.toString());
}

void CAlarmMonitor::SetThreadPriority(DWORD nThreadId, const QString& strName, int nPriority)
{
    if (nThreadId == 0)
        return;
    if (::SetThreadPriority(nThreadId, nPriority))
        Log().Log("Set %s thread (%08X) priority to %d", strName, nThreadId, nPriority);
    else
        Log().Log("Error setting thread %08X priority to %d - %s", nThreadId, nPriority,
                  CWin32Error(GetLastError()).GetText());
}

unsigned CAlarmMonitor::StartDelay()
{
    const unsigned nDelay = Registry().GetDWORD(Name(SERVICE_WAIT_SECS_VALUE), 1);
    bool bNoWait = false;
    const QStringList astrArguments = GetArguments();
    for (qsizetype i = 0; i < astrArguments.size(); ++i) {
        Log().Log("Service argument %d = %s", static_cast<int>(i), astrArguments[i]);
        if (astrArguments[i].compare(u"-nowait", Qt::CaseInsensitive) == 0)
            bNoWait = true;
    }
    // The option also counts as the command line's last word.
    if ((ProcessCommandLine() + u' ').indexOf(QStringLiteral(" -nowait "), 1) >= 0)
        bNoWait = true;
    if (Registry().GetDWORD(Name(RESTART_NOWAIT_VALUE), 0) == 1) {
        Log().Log("Registry nowait flag set");
        bNoWait = true;
    }
    Registry().SetDWORD(Name(RESTART_NOWAIT_VALUE), 0, TRUE);
    Log().Log("");
    return bNoWait ? 0 : nDelay;
}

void CAlarmMonitor::Run()
{
    CServiceLog& log = Log();
    SetStatus(SERVICE_START_PENDING, 300000);
    // A stop requested before this point is forgotten.
    ResetRequestedState();
    SetStatus(SERVICE_RUNNING);
    const QString strCommandLine = ProcessCommandLine();
    log.Log("Command line = %s", HidePassword(strCommandLine, strCommandLine));

    const unsigned nDelay = StartDelay();
    if (nDelay > 0) {
        log.Log("Waiting %d seconds before starting", static_cast<int>(nDelay));
        for (unsigned nSlept = 1; nSlept <= nDelay; ++nSlept) {
            GetStopEvent().Wait(1000);
            if (IsStopRequested()) {
                log.Log("Service stopped after %d seconds", static_cast<int>(nSlept));
                SetStatus(SERVICE_STOPPED);
                return;
            }
        }
    } else {
        log.Log("Starting immediately");
    }
    log.Log("");

    CAlarmsDatabase::LoadDSNParameters();
    {
        CAlarmsDatabase database;
        database.CheckStructure(GetAlarmDatabaseDsn());
    }

    CConfigFile config;
    config.Load();
    auto pListener = std::make_unique<CAlarmListener>(m_queue, LISTENER_SETTINGS::FromConfig(config));
    pListener->Start();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    SetThreadPriority(pListener->GetThreadId(), QStringLiteral("Alarms Listener"),
                      THREAD_PRIORITY_ABOVE_NORMAL);

    {
        CEventSource source;
        QString strError;
        source.Report(EVENTLOG_INFORMATION_TYPE, STARTUP_CATEGORY, STARTUP_EVENT_ID,
                      Format("Startup at %s", CDateTimeFormat::GetNowSortable()), strError);
    }

    CServiceSettings& settings = CServiceSettings::GetInstance();
    while (!IsStopRequested()) {
        // Settings that could not be read at start are read as soon as they can be, before the
        // records that they may concern.
        if (settings.RetryWhenDue())
            TakeUpSettings();
        AnalyseQueue();
        if (IsStopRequested())
            break;
        GetStopEvent().Wait(
            settings.IsRead()
                ? WAKE_UP_MS
                : static_cast<DWORD>(std::chrono::milliseconds(CServiceSettings::RETRY_INTERVAL).count()));
    }

    log.Log("");
    log.Log("Closing");
    log.Log("");
    log.Log("Setting service status to Stop Pending");
    SetStatus(SERVICE_STOP_PENDING, 60000);
    // Links waiting for room in a full queue give up at once.
    m_queue.Close();
    log.Log("Closing Windows listener socket");
    pListener->CloseSocket();
    log.Log("Deleting threads");
    log.Log("Ending Windows...");
    pListener->Close();
    // No link can queue any more: every record acknowledged before the stop is acted on and stored.
    AnalyseQueue();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    log.Log("Deleting Windows...");
    pListener.reset();
    Registry().SetDWORD(QStringLiteral("RestartService"), 0, TRUE);
    log.Log("Setting service status to Stopped");
    SetStatus(SERVICE_STOPPED);
    log.Log(".");
}

void CAlarmMonitor::TakeUpSettings()
{
    // What the start did with the settings unread: the values it writes, the start delay's reset
    // of RestartNowait, the connection parameters and the alarms database they name.
    CServiceSettings::GetInstance().WriteStartValues();
    Registry().SetDWORD(Name(RESTART_NOWAIT_VALUE), 0, TRUE);
    CAlarmsDatabase::LoadDSNParameters();
    const QString strDsn = GetAlarmDatabaseDsn();
    Log().Log("Alarms database data source: %s", strDsn);
    CAlarmsDatabase database;
    database.CheckStructure(strDsn);
}

void CAlarmMonitor::AnalyseQueue()
{
    {
        CAlarmQueue::CReservation taken;
        std::vector<QString> records = m_queue.TakeAll(&taken);
        AnalyseRecords(std::move(records), taken);
    }
    // The allocator keeps what large frames and records leave behind for the process's later use;
    // after a burst of them that is far more than the queue's cap. Given back to the system here,
    // once the batch has been freed.
    if (m_queue.TakeFreedBytes() >= RELEASE_AFTER_BYTES)
        ReleaseFreeMemory();
}

void CAlarmMonitor::AnalyseRecords(std::vector<QString> records, CAlarmQueue::CReservation& taken)
{
    if (records.empty())
        return;

    const DWORD nRevision = Registry().GetVolatileDWORD(Name(DEFINITIONS_REVISION_VALUE), 0);
    if (static_cast<qint64>(nRevision) != m_nRevision) {
        Log().Log("Reloading alarms definitions, revision = %d", static_cast<int>(nRevision));
        m_definitions.Load();
        m_nRevision = nRevision;
        for (int i = 0; i < m_definitions.GetCount(); ++i) {
            const CAlarmDefinition& definition = *m_definitions.GetAt(i);
            Log().Log("Alarm %d, active %d, title %s", i, definition.m_bActive ? 1 : 0,
                      definition.m_strTitle);
        }
        Log().Log("---");
    }

    // Without definitions the batch is dropped unexamined.
    if (m_definitions.GetCount() == 0)
        return;
    // The batch's records are counted as analysed with one registry read and write, before
    // anything that a matching record leads to. Counting makes nothing: each record is parsed just
    // before it is analysed, and its text is freed as it is, so that the batch is never held
    // twice; its bytes go back to the queue's budget a few hundred records at a time.
    DWORD nComplete = 0;
    for (const QString& strRecord : records)
        nComplete += ALARM_RECORD::IsComplete(strRecord) ? 1 : 0;
    if (nComplete == 0)
        return;
    AddToVolatile(ANALYSED_VALUE, nComplete);
    m_database.BeginBatch();
    qsizetype nDoneBytes = 0;
    for (QString& strRecord : records) {
        const ALARM_RECORD record = ALARM_RECORD::Parse(strRecord);
        nDoneBytes += CAlarmQueue::RecordBytes(strRecord);
        strRecord = QString();
        if (record.IsComplete())
            AnalyseRecord(record);
        if (nDoneBytes >= GIVE_BACK_BYTES) {
            taken.GiveBack(nDoneBytes);
            nDoneBytes = 0;
        }
        if (m_database.IsBatchDue())
            CommitAlarms();
    }
    m_database.EndBatch();
    LogLostAlarms();
}

const ALARM_ACTION_SETTINGS& CAlarmMonitor::ActionSettings()
{
    if (m_config.Refresh())
        m_actionSettings = ALARM_ACTION_SETTINGS::FromConfig(m_config);
    return m_actionSettings;
}

void CAlarmMonitor::CommitAlarms()
{
    m_database.CommitBatch();
    LogLostAlarms();
}

void CAlarmMonitor::LogLostAlarms()
{
    // Reported added, but their transaction failed and storing them again failed too.
    for (const QString& strTitle : m_database.TakeLostAlarms()) {
        Log().Log("Alarm not added: %s", strTitle);
        Log().Log("---");
    }
}

void CAlarmMonitor::AnalyseRecord(const ALARM_RECORD& record)
{
    CServiceLog& log = Log();
    const int nClass = record.GetClass();
    // The field names are looked up once for all the definitions.
    const CAlarmFieldList fields(record.astrFields, record.astrValues);

    for (int i = 0; i < m_definitions.GetCount(); ++i) {
        CAlarmDefinition& definition = *m_definitions.GetAt(i);
        if (!definition.m_bActive || definition.m_nClass != nClass)
            continue;
        log.Trace(9, "Testing alarm: [class=%d] %s", nClass, definition.m_strTitle);
        QStringList astrMatched;
        if (!definition.TestCriteria(fields, astrMatched))
            continue;
        log.Log("Alarm '%s' matched at %s", definition.m_strTitle,
                CDateTimeFormat(static_cast<std::time_t>(record.GetTime())).GetText());

        if (definition.m_nThresholdCount != 0) {
            definition.AddMatchTime();
            if (!definition.IsThresholdReached()) {
                log.Log("Threshold '%u matches in %u seconds' not reached", definition.m_nThresholdCount,
                        definition.m_nThresholdSeconds);
                continue;
            }
        }
        if (!definition.CanRepeat()) {
            log.Log("Cannot repeat alarm within %u seconds", definition.m_nRepeatInterval);
            continue;
        }

        definition.SetLastAlarmTime();
        QStringList astrLog;
        astrLog.append(Format("Created ....: %s", CDateTimeFormat::FormatTime(CClock::Get().Now())));
        astrLog.append(Format("By .........: %s", CVersionInfo().GetProductName()));
        astrLog.append(Format("Alarm ......: %s", definition.m_strTitle));
        astrLog.append(Format("Class ......: %s", GetAlarmClassName(definition.m_nClass)));
        astrLog.append(QString());
        // No transaction stays open while actions wait for a mail server, a modem or a program.
        if (definition.HasOutsideActions())
            CommitAlarms();
        definition.RunActions(record.strFrom, record.strTime, record.astrFields, record.astrValues,
                              astrMatched, astrLog, ActionSettings());

        // The actions have run whatever happens to the row.
        const BOOL bAdded = m_database.AddAlarm(definition, record.astrFields, record.astrValues, astrLog,
                                                Name(ALARM_STATUS_OPEN));
        // The alarms before it in the batch that its failure took with it.
        LogLostAlarms();
        if (bAdded)
            log.Log("Alarm added: %s", definition.m_strTitle);
        else
            log.Log("Alarm not added: %s", definition.m_strTitle);
        log.Log("---");
        AddToVolatile(MESSAGE_COUNT_VALUE, 1);
        Registry().SetVolatileString(Name(LAST_MESSAGE_VALUE), CDateTimeFormat::GetNowSortable(), TRUE);
    }
}
