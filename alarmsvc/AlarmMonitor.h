// The alarms service's worker, the one service object of the process. Run is the service's body:
// it reports the service's states, waits the start delay, checks the alarms database, starts the
// alarm listener and writes the start-up event; then, every time a record is queued and at the
// latest every 10 seconds, it takes all queued records, parses each, tests it against the active
// definitions of its class and, for every definition that matches and passes its threshold and
// repeat guard, runs the definition's actions and stores the alarm with status "Open". The alarms
// of a batch are stored in one transaction of the kept alarms database, committed at the end of
// the batch, before actions that may take a while, and at the latest after a few hundred rows or
// a quarter of a second; the configuration file is read again only when it has changed. Registry
// settings that could not be read at start are opened again every few seconds until they can be
// (ServiceSettings.h). A stop
// closes the listener and then analyses what is still queued, so that every acknowledged record
// is acted on before the service ends.
//
// The link threads of the listener feed the queue (QueueMessage); everything else runs on the
// worker's thread: the definitions, their match histories and the alarms database are the
// worker's alone.
#pragma once

#include "alarmsvc/AlarmActions.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/AlarmQueue.h"
#include "alarmsvc/AlarmsDatabase.h"
#include "alarmsvc/ConfigFile.h"
#include "alarmsvc/ServiceBase.h"

#include <QString>
#include <QStringList>

#include <vector>

// One alarm record as the worker reads its lines: "CLASS=", "FROM=", "TIME=", "FIELD=" and
// "VALUE=" at the very start of a line, the keys in any case; a later CLASS, FROM or TIME line
// replaces an earlier one; "EOR" ends the record and every other line (the comment block) is
// passed over.
struct ALARM_RECORD
{
    QString strClass;
    QString strFrom;
    QString strTime;
    QStringList astrFields;
    QStringList astrValues;

    // A queued record: its lines, each ended by a NUL (CAlarmQueue).
    static ALARM_RECORD Parse(QStringView record);
    // Class, FROM and TIME given, and as many values as fields (at least one).
    bool IsComplete() const;
    // Whether the record parses into a complete one, without making it.
    static bool IsComplete(QStringView record);
    // The decimal value of the class text; a text that is no number is 0 (Windows).
    int GetClass() const;
    // The decimal value of the time text: seconds since 1970.
    long long GetTime() const;
};

class CAlarmMonitor : public CServiceBase
{
public:
    // The framework's constructor with these texts, then the definitions loaded.
    CAlarmMonitor(const QString& strServiceName, const QString& strDisplayName, const QString& strDescription,
                  const QString& strNotice, const ALARM_QUEUE_LIMITS& queueLimits = {});

    void Run() override;

    // Called by the link threads with the text of one alarm record; returns at once (unless the
    // queue is full: then it waits a moment for room).
    CAlarmQueue::Result QueueMessage(QStringView multiString);
    // Takes and analyses every queued record (the worker's thread only); gives the memory freed
    // back to the system when frames and records of RELEASE_AFTER_BYTES or more have passed.
    void AnalyseQueue();

    // Sets a thread's priority and logs the outcome; without a thread, nothing.
    static void SetThreadPriority(DWORD nThreadId, const QString& strName, int nPriority);

    const CAlarmDefinitions& GetDefinitions() const { return m_definitions; }
    CAlarmQueue& GetQueue() { return m_queue; }

    // The worker wakes at least this often to look at the queue and the stop request.
    static constexpr DWORD WAKE_UP_MS = 10000;
    // Freed memory is given back to the system after this many bytes of frames and records.
    static constexpr qsizetype RELEASE_AFTER_BYTES = 4 * 1024 * 1024;
    // The records analysed go back to the queue's budget in steps of this many bytes.
    static constexpr qsizetype GIVE_BACK_BYTES = 256 * 1024;

    // Registry values (the alarms key and its volatile subkey).
    static constexpr const char16_t* SERVICE_WAIT_SECS_VALUE = u"ServiceWaitSecs";
    static constexpr const char16_t* RESTART_NOWAIT_VALUE = u"RestartNowait";
    static constexpr const char16_t* DEFINITIONS_REVISION_VALUE = u"AlarmDefnsRevision";
    static constexpr const char16_t* ANALYSED_VALUE = u"AlarmAnalysed";
    static constexpr const char16_t* MESSAGE_COUNT_VALUE = u"AlarmMessageCount";
    static constexpr const char16_t* LAST_MESSAGE_VALUE = u"AlarmLastMessage";

private:
    // The start delay in seconds; 0 when "-nowait" or the registry says to start at once.
    unsigned StartDelay();
    // Once the settings that could not be read at start can be: what the start would have done
    // with them.
    void TakeUpSettings();
    // The definitions reloaded when their revision has changed, then each record analysed.
    // taken holds the records' bytes in the queue's budget until they are given back.
    void AnalyseRecords(std::vector<QString> records, CAlarmQueue::CReservation& taken);
    // Runs the actions of every definition that the record raises, and stores the alarms.
    void AnalyseRecord(const ALARM_RECORD& record);
    // The actions' settings, from the configuration file as it is now.
    const ALARM_ACTION_SETTINGS& ActionSettings();
    // The alarms of the batch committed, and those that were lost logged as not added.
    void CommitAlarms();
    void LogLostAlarms();

    CAlarmDefinitions m_definitions;
    // The revision of the loaded definitions; none before the first batch of records.
    qint64 m_nRevision = -1;
    CAlarmQueue m_queue;
    CAlarmsDatabase m_database;
    CConfigFile m_config;
    ALARM_ACTION_SETTINGS m_actionSettings;
};
