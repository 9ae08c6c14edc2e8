/*
 * Loads the records that the chosen databases lack, for each checked computer and each of its
 * event logs. Run rebuilds the targets, LoadComputer lists a computer's logs, and LoadLog asks
 * every target which record numbers it holds from the oldest record on, then turns the rest into a
 * missing list per target. LoadLog hands those lists to AddMissing one target at a time, in target
 * order. FetchRecord serves each record from a cache in the LOG_RUN: the first active target reads
 * the log forwards in blocks, and a record stays cached only while a later target still lacks it.
 * Run asks nothing itself, so any question to the user comes from Confirm.
 */
#include "console/eventlogs/LoadAllRecords.h"

#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/database/Progress.h"
#include "console/eventlogs/PollEventsHelper.h"
#include "console/records/LogRecords.h"
#include "platform/eventlog/EventLog.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>

namespace {

// Formats a time taken from the log in seconds since 1970 for the log pane, as used for the oldest
// record's generation time.
QString DateText(DWORD tTime)
{
    return CDateTimeFormat(static_cast<std::time_t>(tTime)).GetText();
}

// The name the databases keep a computer under: without the two backslashes of the listing.
QString StoredName(const QString& strListed)
{
    // For example a listed "\\SRV1" is stored as "SRV1", while a name without the leading pair is
    // kept as it is.
    return strListed.startsWith(QStringLiteral("\\\\")) ? strListed.mid(2) : strListed;
}

// Seconds since 1970 of a record's local date and time.
qint64 Seconds(const COleDateTime& dateTime)
{
    // Compared in AddMissing with the clock's current seconds to get a record's age.
    return dateTime.ToQDateTime().toSecsSinceEpoch();
}

} // namespace

// One event log of one computer during a run.
struct CLoadAllRecords::LOG_RUN
{
    QString strListed; // as the members list shows it; the poll marks use it
    QString strStored; // as the databases keep it
    QString strLog;
    // The one open handle that every target of this log reads through; LoadLog closes it once all
    // targets are done.
    std::unique_ptr<CEventLog> hLog;
    // Per target: whether it takes part for this log, the numbers it lacks (ascending) and the set
    // of those not yet handled.
    std::vector<bool> abActive;
    // Each list is indexed like m_targets and stays empty for a target whose held numbers could
    // not be read.
    std::vector<std::vector<DWORD>> aMissing;
    std::vector<QSet<DWORD>> aOutstanding;
    // Records read for one target and wanted by a later one, or read ahead for the same one.
    std::unordered_map<DWORD, CLogRecordWindows> cache;
    // The target that reads the log forwards: the first that takes part.
    size_t nReader = 0;

    // Only targets after nTarget are asked, because LoadLog serves targets in index order and
    // earlier ones have finished with this log. With three active targets and a number outstanding
    // only at index 2, the number is wanted after 0 and after 1 but not after 2.
    bool WantedAfter(size_t nTarget, DWORD nNumber) const
    {
        for (size_t k = nTarget + 1; k < abActive.size(); ++k) {
            if (abActive[k] && aOutstanding[k].contains(nNumber))
                return true;
        }
        return false;
    }
};

CLoadAllRecords::CLoadAllRecords(CPollEventsHelper& helper, LogSink log, CProgress* pComputers,
                                 CProgress* pRecords)
    : m_helper(helper), m_log(std::move(log)), m_pComputers(pComputers), m_pRecords(pRecords)
{
}

void CLoadAllRecords::Log(LogType nType, const QString& strText, bool bBold) const
{
    // Without a sink every line is dropped.
    if (m_log)
        m_log(nType, strText, bBold);
}

// Moves the computers bar by one and repaints it at once, because the run holds the thread until
// it ends.
void CLoadAllRecords::StepComputers() const
{
    if (m_pComputers) {
        m_pComputers->SetPos(m_pComputers->GetPos() + 1);
        m_pComputers->UpdateWindow();
    }
}

BOOL CLoadAllRecords::Confirm(QObject* pParent, BOOL bUpdate) const
{
    if (!bUpdate)
        return TRUE;
    // With no check installed the default state is MayWrite, so only the question below is asked.
    const COLLECTOR_CHECK check = m_collectorCheck ? m_collectorCheck() : COLLECTOR_CHECK{};
    if (check.nState != COLLECTOR_CHECK::MayWrite) {
        // The collector adds the same records: both writers would take the same keys.
        const QString strText =
            check.nState == COLLECTOR_CHECK::Running
                ? QStringLiteral("The Pellion Service must be stopped before you load new records")
                : Format("The state of the Pellion Service cannot be read (%s).\n\n"
                         "The Pellion Service must be stopped before you load new records",
                         check.strError);
        CPrompter::Get().MessageBox(pParent, strText, QStringLiteral("Load Records"),
                                    MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    const QString strQuestion = QStringLiteral(
        "The selected databases will updated with records from event logs on the selected computers. "
        "This will take a few minutes depending on the size of the event logs and the speed of your "
        "computer.\n\nContinue ?");
    // Only a Yes answer lets the run go ahead; closing the box counts as No.
    return CPrompter::Get().MessageBox(pParent, strQuestion, QStringLiteral("Update"),
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The targets are rebuilt on every run, so nAdded starts again at 0. Hours become seconds: 48
// hours give an age limit of 172800. Complete gets 0, which keeps every record.
void CLoadAllRecords::BuildTargets(const POLL_CHOICES& choices)
{
    CDatabaseSettings& settings = *CDatabaseSettings::Get();
    m_targets.clear();
    const auto add = [&](int nIndex, qint64 nHours) {
        m_targets.push_back({settings.GetDsn(nIndex), settings.GetDatabaseName(nIndex), nHours * 3600, 0});
    };
    if (choices.bPrimary)
        add(CDatabaseSettings::PRIMARY, settings.GetPrimaryHours());
    if (choices.bSecondary)
        add(CDatabaseSettings::SECONDARY, settings.GetSecondaryHours());
    if (choices.bComplete)
        add(CDatabaseSettings::COMPLETE, 0);
}

void CLoadAllRecords::Run(const QList<POLL_MEMBER>& members, const POLL_CHOICES& choices, BOOL bUpdate)
{
    BuildTargets(choices);
    m_nLargestCache = 0;
    if (m_pComputers) {
        // The bar runs over all members, checked or not, because StepComputers is called for each
        // one.
        m_pComputers->SetRange(0, int(members.size()));
        m_pComputers->SetPos(0);
    }
    for (const POLL_MEMBER& member : members) {
        // Stepped before the member is loaded, so the bar already counts the computer being worked
        // on.
        StepComputers();
        if (member.bChecked)
            LoadComputer(member.strName, choices, bUpdate);
    }
    // A test run wrote nothing, so it has no totals to report.
    if (!bUpdate)
        return;
    Log(LOG_SEPARATOR, {});
    for (const TARGET& target : m_targets)
        Log(LOG_INFO, Format("Added: %s: %u records", target.strName, target.nAdded));
}

void CLoadAllRecords::LoadComputer(const QString& strComputer, const POLL_CHOICES& choices, BOOL bUpdate)
{
    Log(LOG_SEPARATOR, {});
    Log(LOG_COMPUTER, strComputer, true);
    Log(LOG_COMPUTER, QStringLiteral("    Getting logfile names..."));
    QStringList astrLogs;
    QString strError;
    // A computer whose log names cannot be read is left out, and the run goes on with the next
    // member.
    if (!m_helper.GetEventLogNames(strComputer, astrLogs, strError)) {
        Log(LOG_ERROR, strError);
        return;
    }
    // Each log is handled on its own, and one that fails does not stop the rest.
    for (const QString& strLog : std::as_const(astrLogs))
        LoadLog(strComputer, strLog, choices, bUpdate);
}

// Writes the oldest-record marks, opens the log, collects what every target lacks, then adds it
// target by target and writes the last-record mark last.
void CLoadAllRecords::LoadLog(const QString& strComputer, const QString& strLog, const POLL_CHOICES& choices,
                              BOOL bUpdate)
{
    Log(LOG_COMPUTER, Format("    Accessing event log: %s", strLog));
    DWORD nCount = 0;
    DWORD nOldest = 0;
    DWORD tOldest = 0;
    QString strError;
    // If the log cannot be reached, nothing is written for it, not even the marks.
    if (!m_helper.GetEventLogInfo(strComputer, strLog, nCount, nOldest, tOldest, strError)) {
        Log(LOG_ERROR, strError);
        return;
    }
    Log(LOG_INFO, Format("        Oldest record .......: %u %s", nOldest,
                         nOldest != 0 ? QStringLiteral("generated ") + DateText(tOldest) : QString()));
    Log(LOG_INFO, Format("        Total records .......: %u", nCount));
    // An empty log writes no marks and opens no handle.
    if (nCount == 0) {
        Log(LOG_INFO, QStringLiteral("        Event log is empty"));
        return;
    }
    // A test run leaves every mark as the last real run wrote it.
    if (bUpdate) {
        // These marks are written before anything is added, so they stay as written even if the
        // open or every add below fails.
        m_helper.SetPollOldestRecord(strComputer, strLog, nOldest);
        m_helper.SetPollOldestTime(strComputer, strLog, tOldest);
    }
    const DWORD nFirst = nOldest;
    // The numbers looked at run from the oldest on, one per record counted: an oldest of 500 and a
    // count of 100 give 500 to 599.
    const DWORD nOutstanding = nCount;
    Log(LOG_INFO, Format("        First record to add .: %u", nFirst));
    Log(LOG_INFO, Format("        Outstanding records .: %u", nOutstanding));

    LOG_RUN run;
    run.strListed = strComputer;
    run.strStored = StoredName(strComputer);
    run.strLog = strLog;
    if (!m_helper.OpenEventLog(strComputer, strLog, run.hLog, strError)) {
        Log(LOG_ERROR, strError);
        return;
    }

    // What each database lacks, all asked first: a record that a later database also lacks stays
    // in the cache, and only such records.
    CLogDatabase db;
    const size_t nTargets = m_targets.size();
    run.abActive.assign(nTargets, false);
    run.aMissing.assign(nTargets, {});
    run.aOutstanding.assign(nTargets, {});
    // Kept in 64 bits so that the end cannot wrap: a first number of 4294967290 with 10 records
    // gives 4294967300, which a DWORD would turn into 4.
    const qint64 nEnd = qint64(nFirst) + nOutstanding; // one past the last number
    for (size_t k = 0; k < nTargets; ++k) {
        const TARGET& target = m_targets[k];
        if (m_pRecords) {
            // The record count can pass what the bar's int range holds, so the range is clamped.
            m_pRecords->SetRange(0, int(std::min<DWORD>(nOutstanding, INT_MAX)));
            m_pRecords->SetPos(0);
        }
        std::vector<DWORD> anHeld;
        const BOOL bRead =
            db.GetWindowsRecordNumbers(target.strDsn, run.strStored, strLog, nFirst, anHeld, m_pRecords);
        // The recordsets are closed before the next target's DSN is asked on the same object.
        db.CloseRecordsets();
        if (!bRead) {
            // Without the numbers every record would look missing and be added a second time.
            Log(LOG_ERROR, Format("        %s: The records held cannot be read - %s is left out for "
                                  "this event log",
                                  target.strName, target.strDsn));
            continue;
        }
        QSet<DWORD> held;
        // Sized ahead for the whole list, with at least 1000 slots, so that inserting does not
        // keep growing the set.
        held.reserve(qsizetype(std::max<size_t>(1000, 2 * anHeld.size())));
        for (DWORD nNumber : anHeld)
            held.insert(nNumber);
        std::vector<DWORD>& anMissing = run.aMissing[k];
        anMissing.reserve(std::max<size_t>(1000, anHeld.size()));
        // For example, if a database holds 500 to 549 of the numbers 500 to 599, its missing list
        // is 550 to 599 in ascending order.
        for (qint64 n = nFirst; n < nEnd; ++n) {
            if (!held.contains(DWORD(n)))
                anMissing.push_back(DWORD(n));
        }
        // A second copy of the missing list as a set, so that FetchRecord and WantedAfter can test
        // a number without walking the list.
        run.aOutstanding[k] = QSet<DWORD>(anMissing.begin(), anMissing.end());
        run.abActive[k] = true;
    }
    const auto reader = std::find(run.abActive.begin(), run.abActive.end(), true);
    // When no target is active this is nTargets, which matches no index, and the loop below skips
    // every target.
    run.nReader = size_t(reader - run.abActive.begin());

    DWORD nHighest = 0;
    for (size_t k = 0; k < nTargets; ++k) {
        if (!run.abActive[k])
            continue;
        const TARGET& target = m_targets[k];
        // Only index 0 in m_targets can forward its rows to the alarms service. The call comes
        // before the missing check, so every target that takes part sets forwarding again.
        db.SetAlarmForwarding(k == 0 && choices.bCheckAlarms ? TRUE : FALSE);
        const DWORD nMissing = DWORD(run.aMissing[k].size());
        if (nMissing == 0) {
            Log(LOG_INFO, QStringLiteral("        No records missing from database: ") + target.strDsn);
            continue;
        }
        // With 25000 missing this logs "Adding 10000 of 25000", the first batch only.
        Log(LOG_INFO, Format("        %s: Adding %u of %u records...", target.strName,
                             std::min(nMissing, BATCH_RECORDS), nMissing));
        // A test run still counts what is missing but reads no record from the log.
        if (!bUpdate) {
            Log(LOG_WARNING, Format("        %s: Test mode, database will not be updated", target.strName));
            continue;
        }
        AddMissing(run, k, db, nHighest);
    }
    // The mark moves only when some batch was fully kept; if nothing qualified, the previous
    // last-record mark stays.
    if (bUpdate && nHighest != 0)
        m_helper.SetPollLastRecord(strComputer, strLog, nHighest);
    // The cache lives only for this log, and the handle is closed after every target has read
    // through it.
    run.cache.clear();
    m_helper.CloseEventLog(run.hLog, strError);
}

// Returns false when the record is neither cached nor readable, or when the block that was read
// does not contain it.
bool CLoadAllRecords::FetchRecord(LOG_RUN& run, size_t nTarget, DWORD nNumber, CLogRecordWindows& record)
{
    if (const auto it = run.cache.find(nNumber); it != run.cache.end()) {
        record = it->second;
        return true;
    }
    QString strError;
    // Only the reader target reads in blocks, because it is the first to need any record. Later
    // targets mostly find their records in the cache.
    if (nTarget == run.nReader) {
        // Reading forwards fills the cache with what follows, which this database lacks too.
        std::vector<CLogRecordWindows> records;
        if (!m_helper.ReadEventRecords(*run.hLog, run.strStored, run.strLog, nNumber, records, strError)) {
            Log(LOG_ERROR, strError);
            return false;
        }
        for (CLogRecordWindows& read : records) {
            const DWORD nRead = DWORD(read.GetRecordNumber());
            // Of the block, only the records some target still needs are kept; the rest are
            // dropped at once, which keeps the cache small.
            if (run.aOutstanding[nTarget].contains(nRead) || run.WantedAfter(nTarget, nRead))
                run.cache.insert_or_assign(nRead, std::move(read));
        }
        m_nLargestCache = std::max(m_nLargestCache, run.cache.size());
        const auto it = run.cache.find(nNumber);
        // A number that the forward read did not return counts as unreadable for this target.
        if (it == run.cache.end())
            return false;
        record = it->second;
        return true;
    }
    // Other targets read a single record that is not cached here; AddMissing caches it when a
    // later target also wants it.
    if (!m_helper.ReadEventRecord(*run.hLog, run.strStored, run.strLog, nNumber, record, strError)) {
        Log(LOG_ERROR, strError);
        return false;
    }
    return true;
}

// Works through the missing list in batches of BATCH_RECORDS, each in one transaction with its own
// pair of starting keys. A batch that cannot open its adds ends the target at that point.
void CLoadAllRecords::AddMissing(LOG_RUN& run, size_t nTarget, CLogDatabase& db, DWORD& nHighest)
{
    TARGET& target = m_targets[nTarget];
    const std::vector<DWORD>& anMissing = run.aMissing[nTarget];
    QSet<DWORD>& outstanding = run.aOutstanding[nTarget];
    // One "now" is taken for every batch, so a record's age does not depend on when its batch ran.
    const qint64 nNow = CClock::Get().Now().toSecsSinceEpoch();
    size_t nDone = 0;
    while (nDone < anMissing.size()) {
        // For 25000 missing records the batches are 10000, 10000 and 5000, with nLeft at 25000,
        // 15000 and 5000 in the log lines.
        const DWORD nLeft = DWORD(anMissing.size() - nDone);
        const DWORD nBatch = std::min(nLeft, BATCH_RECORDS);
        if (m_pRecords) {
            m_pRecords->SetRange(0, int(nBatch));
            m_pRecords->SetPos(0);
        }
        // Each batch starts from the keys the database gives back now, and every row takes the
        // next key after them.
        int nKeyALL = db.BeginAddALL(target.strDsn, 0);
        int nKeyWindows = db.BeginAddWindows(target.strDsn, 0);
        // The Windows row and its summary are written as a pair, so both adds must be open before
        // either one is used.
        if (!db.IsAddOpen(DataKind::ALL) || !db.IsAddOpen(DataKind::Windows)) {
            // Keys made up from nothing would collide with the rows there: the database is left
            // out for this log, and its records stay missing for the next run.
            db.EndAdd();
            Log(LOG_ERROR, Format("        %s: Records cannot be added to %s - it is left out for this "
                                  "event log",
                                  target.strName, target.strDsn));
            return;
        }
        db.BeginTransWindows();
        DWORD nHanded = 0;
        DWORD nTooOld = 0;
        DWORD nBatchHighest = 0;
        for (DWORD i = 0; i < nBatch; ++i) {
            if (m_pRecords && i % 100 == 0) {
                m_pRecords->SetPos(int(i));
                m_pRecords->UpdateWindow();
            }
            const DWORD nNumber = anMissing[nDone + i];
            CLogRecordWindows record;
            const bool bFetched = FetchRecord(run, nTarget, nNumber, record);
            // The number is struck off even when it could not be fetched, so a record that cannot
            // be read is not kept for this target.
            outstanding.remove(nNumber);
            // The cache keeps the record only while a later target still needs it. A record read
            // singly by a non-reader target is cached here for the first time.
            if (!run.WantedAfter(nTarget, nNumber))
                run.cache.erase(nNumber);
            else if (bFetched && !run.cache.contains(nNumber))
                run.cache.insert_or_assign(nNumber, record);
            m_nLargestCache = std::max(m_nLargestCache, run.cache.size());
            if (!bFetched)
                continue;
            // Signed: a record from a clock ahead of ours has a negative age and is new.
            const qint64 nAge = nNow - Seconds(record.GetTimeWritten());
            // With a 24-hour limit of 86400 seconds, a record written 90000 seconds ago is counted
            // as too old. A record written 100 seconds ago, or one with a negative age, is added.
            if (target.nAgeLimit != 0 && nAge >= target.nAgeLimit) {
                ++nTooOld;
            } else {
                // The Windows row and the summary row each take the next key of their own
                // sequence.
                record.GetPrimeKey() = ++nKeyWindows;
                db.AddWindows(record, nKeyWindows);
                CLogRecordALL summary;
                summary.SetFromWindows(record);
                db.AddALL(summary, ++nKeyALL);
                ++nHanded;
            }
            // Records that were too old raise the batch's highest number too, so the mark passes
            // over them and they are not looked at as new again.
            nBatchHighest = std::max(nBatchHighest, DWORD(record.GetRecordNumber()));
        }
        // The ALL and Windows adds are ended only after the commit, whether or not the commit
        // succeeded.
        const BOOL bCommitted = db.CommitTransWindows();
        db.EndAddALL();
        db.EndAddWindows();
        if (m_pRecords)
            m_pRecords->SetPos(int(nBatch));
        // Only rows the database kept count: none of a transaction that failed.
        const DWORD nStored = bCommitted ? DWORD(std::max(0, db.GetRowsStored(DataKind::Windows))) : 0;
        if (!bCommitted && nHanded != 0)
            Log(LOG_ERROR,
                Format("        %s: The records could not be stored in %s", target.strName, target.strDsn));
        else if (nStored < nHanded)
            Log(LOG_ERROR, Format("        %s: %u records were refused by %s", target.strName,
                                  nHanded - nStored, target.strDsn));
        // nLeft is the count still missing when the batch started, not the batch size.
        Log(LOG_SAVED, Format("        %s: Added %u records, %u of %u were too old", target.strName, nStored,
                              nTooOld, nLeft));
        target.nAdded += nStored;
        if (nStored != 0)
            m_bRecordsAdded = TRUE;
        // The mark claims no record that a database refused.
        if (bCommitted && nStored == nHanded)
            nHighest = std::max(nHighest, nBatchHighest);
        // The next batch starts even after a failed commit, and what failed stays missing for the
        // next run.
        nDone += nBatch;
    }
}
