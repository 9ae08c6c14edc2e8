// "Load All Records" of the interactive poll: for every checked computer and each of its event
// logs, the records that the chosen databases (Primary, Secondary, Complete) lack are read from the
// log and added as Windows rows with their summary rows. Archive periods of Primary and Secondary
// hold back records that are too old; the rows of the first chosen database can go on to the alarms
// service; a test run reads everything and writes nothing, not even the poll marks. While the
// collector service may be writing, a real run is refused.
//
// No widgets: the poll window hands in its log pane, its two progress bars and its members, and
// the run asks its questions through the prompter.
#pragma once

#include "Common/ActivityLog.h"
#include "platform/win32/Win32Types.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

class CLogDatabase;
class CLogRecordWindows;
class CPollEventsHelper;
class CProgress;
class QObject;

// A computer of the members list: its name as listed (normally with two leading backslashes).
struct POLL_MEMBER
{
    QString strName;
    bool bChecked = false;
};

// The databases a run writes to, and how.
struct POLL_CHOICES
{
    bool bPrimary = false;
    bool bSecondary = false;
    bool bComplete = false;
    // The rows added to the first chosen database go on to the alarms service.
    bool bCheckAlarms = false;
};

// What the collector service's state means for a run that writes.
struct COLLECTOR_CHECK
{
    enum State
    {
        MayWrite,   // stopped, or not installed at all
        Running,    // any state but stopped: it may be writing the same rows
        Unreadable, // the service table or the service's state cannot be read
    };
    State nState = MayWrite;
    // The system's text of what could not be read.
    QString strError;
};

class CLoadAllRecords
{
public:
    using LogSink = std::function<void(LogType nType, const QString& strText, bool bBold)>;
    using CollectorCheck = std::function<COLLECTOR_CHECK()>;

    // One database of a run, in the order Primary, Secondary, Complete.
    struct TARGET
    {
        QString strDsn;
        QString strName;
        // Seconds; 0 keeps every record.
        qint64 nAgeLimit = 0;
        DWORD nAdded = 0;
    };

    // The helper reads the domain's logs and keeps the poll marks; the progress bars may be null.
    CLoadAllRecords(CPollEventsHelper& helper, LogSink log, CProgress* pComputers, CProgress* pRecords);

    void SetCollectorCheck(CollectorCheck check) { m_collectorCheck = std::move(check); }

    // The questions before a run: a real run is refused (a box) while the collector service may
    // write, and is confirmed by the user. TRUE when the run may go ahead; a test run always may.
    BOOL Confirm(QObject* pParent, BOOL bUpdate) const;
    // The run over the checked members; bUpdate false is the test run.
    void Run(const QList<POLL_MEMBER>& members, const POLL_CHOICES& choices, BOOL bUpdate);

    // Set once a run stored a row; it stays set.
    BOOL RecordsAdded() const { return m_bRecordsAdded; }
    // The most records the cache held at once during the last run.
    size_t GetLargestCache() const { return m_nLargestCache; }
    // The databases of the last run, with the rows each one stored.
    const std::vector<TARGET>& GetTargets() const { return m_targets; }

    // Rows per transaction and per pair of key queries.
    static constexpr DWORD BATCH_RECORDS = 10000;

private:
    struct LOG_RUN;
    void BuildTargets(const POLL_CHOICES& choices);
    void LoadComputer(const QString& strComputer, const POLL_CHOICES& choices, BOOL bUpdate);
    void LoadLog(const QString& strComputer, const QString& strLog, const POLL_CHOICES& choices,
                 BOOL bUpdate);
    // Adds the target's missing records in batches; the highest record number that a batch wholly
    // stored or found too old raises nHighest.
    void AddMissing(LOG_RUN& run, size_t nTarget, CLogDatabase& db, DWORD& nHighest);
    // The record of the number, from the cache or read from the log; false when it cannot be had.
    bool FetchRecord(LOG_RUN& run, size_t nTarget, DWORD nNumber, CLogRecordWindows& record);
    void Log(LogType nType, const QString& strText, bool bBold = false) const;
    void StepComputers() const;

    CPollEventsHelper& m_helper;
    LogSink m_log;
    CProgress* m_pComputers;
    CProgress* m_pRecords;
    CollectorCheck m_collectorCheck;
    std::vector<TARGET> m_targets;
    BOOL m_bRecordsAdded = FALSE;
    size_t m_nLargestCache = 0;
};
