/*
 * Exercises the run that loads every record of the chosen computers' System logs into up to three
 * log databases, Primary, Secondary and Complete, for each ODBC backend. The fixture creates the
 * log tables in three data sources, stores them in the database settings and adds two simulated
 * computers. It then wires a CLoadAllRecords to a poll helper, two progress recorders and a line
 * callback that keeps each output line with its type. Tests write records into the logs, sometimes
 * pre-fill a database, and run. They then check stored rows, output lines and the registry marks
 * of the last and oldest record read. They also check the collector-service check that must pass
 * before a real run.
 */
#include "console/eventlogs/LoadAllRecords.h"

#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/admin/alarms/AlarmRowForwarder.h"
#include "console/admin/alarms/AlarmSender.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/database/Progress.h"
#include "console/eventlogs/PollEventsHelper.h"
#include "console/eventlogs/ui/CollectorRunCheck.h"
#include "platform/registry/RegKey.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestDataSources.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString LOG = QStringLiteral("System");
// Members are named with leading backslashes. Stored rows and record sources use the name without
// them.
const QString PC1 = QStringLiteral("\\\\PC1");
const QString PC2 = QStringLiteral("\\\\PC2");

// The collector service in a chosen state, or not installed; the collector is an outside program.
class CFakeCollectorTable : public CServiceManager
{
public:
    CFakeCollectorTable(std::optional<DWORD> nState, DWORD nQueryError)
        : m_nState(nState), m_nQueryError(nQueryError)
    {
    }

    // Returns an opener that ignores its flag, always succeeds and installs a fake with the given
    // state. A state of nullopt means the service is not installed.
    static ServiceTableOpener Opener(std::optional<DWORD> nState, DWORD nQueryError = ERROR_SUCCESS)
    {
        return [=](bool, std::unique_ptr<CServiceManager>& pManager) {
            pManager = std::make_unique<CFakeCollectorTable>(nState, nQueryError);
            return DWORD(ERROR_SUCCESS);
        };
    }

    // The check only queries status, so every other call is refused.
    DWORD CreateService(const SERVICE_CONFIG&) override { return ERROR_ACCESS_DENIED; }
    DWORD DeleteService(const QString&) override { return ERROR_ACCESS_DENIED; }
    DWORD QueryServiceConfig(const QString&, SERVICE_CONFIG&) override { return ERROR_ACCESS_DENIED; }
    DWORD EnumServices(QStringList&) override { return ERROR_ACCESS_DENIED; }
    DWORD StartService(const QString&, const QStringList&) override { return ERROR_ACCESS_DENIED; }
    DWORD ControlService(const QString&, DWORD, SERVICE_STATUS&) override { return ERROR_ACCESS_DENIED; }
    DWORD QueryServiceStatus(const QString&, SERVICE_STATUS& status) override
    {
        // "Not installed" is decided before the query error, so a missing service never reports
        // that error.
        if (!m_nState)
            return ERROR_SERVICE_DOES_NOT_EXIST;
        if (m_nQueryError != ERROR_SUCCESS)
            return m_nQueryError;
        status.dwCurrentState = *m_nState;
        return ERROR_SUCCESS;
    }

private:
    std::optional<DWORD> m_nState;
    DWORD m_nQueryError;
};

// Where a run reports its progress; it only keeps what it is told.
class CRecordedProgress : public CProgress
{
public:
    // Only the latest position is read back, through GetPos.
    void SetRange(int, int nUpper) override { m_nUpper = nUpper; }
    void SetPos(int nPos) override { m_nPos = nPos; }
    int GetPos() const override { return m_nPos; }

private:
    int m_nUpper = 0;
    int m_nPos = 0;
};

// Two computers of the host model with a "System" log each, and the three databases on one
// driver: Primary is the test's own data source, Secondary and Complete two more with every log
// table. The clock stands still at the fixture's time.
class CLoadAllRecordsTest : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        // When the base fixture skipped or failed, nothing here may touch the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Marks written by runs, and read by Mark, go through the registry singleton opened here.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        LogTables::Create(Db());
        m_astrDsn[CDatabaseSettings::PRIMARY] = m_strDsn;
        for (int nIndex : {CDatabaseSettings::SECONDARY, CDatabaseSettings::COMPLETE}) {
            m_astrDsn[nIndex] = TestDataSources::Add(Backend());
            CDatabase db;
            db.OpenEx(QStringLiteral("DSN=%1;").arg(m_astrDsn[nIndex]));
            LogTables::Create(db);
        }
        // The settings receive the three data sources by index, Primary's being the test's own.
        for (int nIndex = 0; nIndex < 3; ++nIndex)
            CDatabaseSettings::Get()->SetDsn(nIndex, m_astrDsn[nIndex]);
        AddComputerWithLogs("PC1", {LOG});
        AddComputerWithLogs("PC2", {LOG});
        // By default the collector appears stopped, so a real run is allowed.
        m_run.SetCollectorCheck(
            [] { return CheckCollectorForRun(CFakeCollectorTable::Opener(SERVICE_STOPPED)); });
    }

    // Appends records written at the given times (seconds since 1970) to a computer's log.
    static void AddRecords(const QString& strComputer, const QList<qint64>& anWritten)
    {
        CEventLog log;
        ASSERT_EQ(log.Open(strComputer, LOG), ERROR_SUCCESS);
        for (const qint64 tWritten : anWritten) {
            EventLogRecord record;
            // Times and record numbers go into 32-bit fields, so the seconds are truncated to
            // DWORD.
            record.tTimeGenerated = DWORD(tWritten);
            record.tTimeWritten = DWORD(tWritten);
            record.nEventId = 7;
            record.nEventType = EVENTLOG_INFORMATION_TYPE;
            record.strSource = "Disk";
            // The stored computer name drops the two leading backslashes.
            record.strComputer = strComputer.mid(2);
            record.astrStrings = {"<b>%s</b>"};
            ASSERT_EQ(log.Report(record), ERROR_SUCCESS);
        }
    }
    // n records written now.
    void AddRecords(const QString& strComputer, int nCount)
    {
        AddRecords(strComputer, QList<qint64>(nCount, Now()));
    }
    qint64 Now() const { return m_clock.Now().toSecsSinceEpoch(); }

    // The record numbers that a database holds for a computer, in key order.
    QList<int> Numbers(int nIndex, const QString& strComputer = QStringLiteral("PC1"))
    {
        CDatabase db;
        db.OpenEx(QStringLiteral("DSN=%1;").arg(m_astrDsn[nIndex]));
        QList<int> anNumbers;
        // The computer name is pasted into the SQL text. Ordering by the primary key gives
        // insertion order, not record-number order.
        for (const QList<int>& row : LogTables::Numbers(
                 db,
                 Format("SELECT FLD_RECORD_NUMBER FROM TAB_WINDOWS_001 WHERE FLD_RECEIVED_NAME = '%s' "
                        "ORDER BY FLD_PRIME_KEY",
                        strComputer),
                 1))
            anNumbers.append(row[0]);
        return anNumbers;
    }
    int Count(int nIndex, const QString& strTable)
    {
        CDatabase db;
        db.OpenEx(QStringLiteral("DSN=%1;").arg(m_astrDsn[nIndex]));
        // Reads the single count. An empty result reads as 0.
        return LogTables::Numbers(db, Format("SELECT COUNT(*) FROM %s", strTable), 1).value(0).value(0);
    }
    // Adds rows for record numbers as a database would hold them already.
    void Hold(int nIndex, const QList<int>& anNumbers)
    {
        CLogDatabase db;
        // Keys continue upward from the value BeginAddWindows returns, one per held row.
        int nKey = db.BeginAddWindows(m_astrDsn[nIndex], 0);
        db.BeginTransWindows();
        for (const int nNumber : anNumbers) {
            CLogRecordWindows record;
            record.GetRecordNumber() = nNumber;
            record.GetReceivedName() = "PC1";
            record.GetLogfile() = LOG;
            db.AddWindows(record, ++nKey);
        }
        db.CommitTransWindows();
        db.EndAddWindows();
    }

    // By default this is a real update of PC1 alone, listed.
    void Run(const POLL_CHOICES& choices, BOOL bUpdate = TRUE,
             const QList<POLL_MEMBER>& members = {{PC1, true}})
    {
        m_run.Run(members, choices, bUpdate);
    }
    bool HasLine(const QString& strLine) const { return m_astrLines.contains(strLine); }
    qsizetype LinesOfType(LogType nType) const
    {
        return std::count(m_anTypes.begin(), m_anTypes.end(), nType);
    }
    // The mark's registry name is the poll mark name for the computer and System log, followed by
    // the suffix. The default 0xFFFFFFFF means the run never wrote it.
    static DWORD Mark(const QString& strComputer, const char* pSuffix)
    {
        return CRegistry::GetInstance()->GetDWORD(Format("%s %s",
                                                         CPollEventsHelper::GetPollMarkName(strComputer, LOG),
                                                         QString::fromLatin1(pSuffix)),
                                                  0xFFFFFFFF);
    }

    CFakeClock m_clock;
    CScriptedPrompter m_prompter;
    QString m_astrDsn[3];
    CPollEventsHelper m_helper;
    CRecordedProgress m_computers;
    CRecordedProgress m_records;
    QStringList m_astrLines;
    QList<LogType> m_anTypes;
    std::function<void(const QString&)> m_onLine;
    // m_run is declared last, so the helper, the progress recorders and the line lists it uses are
    // built before it.
    CLoadAllRecords m_run{m_helper,
                          [this](LogType nType, const QString& strText, bool) {
                              m_astrLines.append(strText);
                              m_anTypes.append(nType);
                              if (m_onLine)
                                  m_onLine(strText);
                          },
                          &m_computers, &m_records};
};

} // namespace

TEST_P(CLoadAllRecordsTest, ARecordMissingFromPrimaryAndCompleteIsReadOnceAndAddedToBoth)
{
    AddRecords(PC1, 3);
    Hold(CDatabaseSettings::PRIMARY, {2});
    // Once Complete's turn comes the log is gone: what it gets came from the cache, read once.
    m_onLine = [](const QString& strLine) {
        if (strLine.contains("Complete: Adding")) {
            CEventLog log;
            ASSERT_EQ(log.Open("PC1", LOG), ERROR_SUCCESS);
            ASSERT_EQ(log.Clear(), ERROR_SUCCESS);
        }
    };
    Run({true, false, true});

    // Primary already held 2, so 1 and 3 follow it in that order. Complete gets all three, plus
    // three summary rows. The last-record mark reaches 3.
    EXPECT_EQ(Numbers(CDatabaseSettings::PRIMARY), (QList<int>{2, 1, 3}));
    EXPECT_EQ(Numbers(CDatabaseSettings::COMPLETE), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Count(CDatabaseSettings::COMPLETE, "TAB_ALL_999"), 3);
    EXPECT_EQ(LinesOfType(LOG_ERROR), 0) << m_astrLines.join("\n").toStdString();
    EXPECT_TRUE(HasLine("        Primary: Adding 2 of 2 records...")) << m_astrLines.join("\n").toStdString();
    EXPECT_TRUE(HasLine("        Complete: Added 3 records, 0 of 3 were too old"));
    EXPECT_TRUE(HasLine("Added: Primary: 2 records"));
    EXPECT_TRUE(HasLine("Added: Complete: 3 records"));
    EXPECT_TRUE(m_run.RecordsAdded());
    EXPECT_EQ(Mark(PC1, "Last record"), 3u);
}

TEST_P(CLoadAllRecordsTest, TheCacheHoldsOnlyWhatIsStillWantedNotTheWholeLog)
{
    // Primary lacks every record, Complete none: nothing read is kept for a later database.
    AddRecords(PC1, 3000);
    QList<int> anAll;
    for (int n = 1; n <= 3000; ++n)
        anAll.append(n);
    Hold(CDatabaseSettings::COMPLETE, anAll);
    Run({true, false, true});

    // Primary takes all 3000 records while the cache stays under 1000. Complete already holds
    // every record, so nothing read is kept for it.
    EXPECT_EQ(Count(CDatabaseSettings::PRIMARY, "TAB_WINDOWS_001"), 3000);
    EXPECT_TRUE(
        HasLine("        No records missing from database: " + m_astrDsn[CDatabaseSettings::COMPLETE]));
    // At most one forward read of 64 KB ahead of the record being added.
    EXPECT_GT(m_run.GetLargestCache(), 0u);
    EXPECT_LT(m_run.GetLargestCache(), 1000u);
}

TEST_P(CLoadAllRecordsTest, RecordNumbersOf2To31AndAboveAreAddedOnceAndShownAsTheyAre)
{
    // A log whose numbers pass 2^31, and one that began above it.
    const std::pair<QString, DWORD> LOGS[] = {{PC1, 0x7FFFFFFE}, {PC2, 0xFFFFFFF0}};
    // Setting the next number first puts PC1's four records at 2147483646 to 2147483649, and PC2's
    // two at 4294967280 and 4294967281.
    for (const auto& [strComputer, nFirst] : LOGS) {
        CEventLog log;
        ASSERT_EQ(log.Open(strComputer, LOG), ERROR_SUCCESS);
        ASSERT_EQ(log.SetNextRecordNumber(nFirst), ERROR_SUCCESS);
    }
    AddRecords(PC1, 4);
    AddRecords(PC2, 2);
    const QList<POLL_MEMBER> MEMBERS = {{PC1, true}, {PC2, true}};
    Run({true, false, false}, TRUE, MEMBERS);
    // The second run must find nothing missing on either computer. This shows that numbers past
    // 2^31 are compared and stored without sign trouble, and that no record is added twice.
    m_astrLines.clear();
    Run({true, false, false}, TRUE, MEMBERS);

    EXPECT_EQ(m_astrLines.filter("No records missing from database: " + m_strDsn).size(), 2)
        << m_astrLines.join("\n").toStdString();
    EXPECT_TRUE(HasLine("Added: Primary: 0 records"));
    EXPECT_EQ(Count(CDatabaseSettings::PRIMARY, "TAB_WINDOWS_001"), 6);
    EXPECT_EQ(Mark(PC1, "Last record"), 0x80000001u);
    EXPECT_EQ(Mark(PC2, "Last record"), 0xFFFFFFF1u);
    // The report list's "Record" column.
    CLogDatabase db;
    ASSERT_TRUE(db.QueryWindows(m_strDsn, "FLD_PRIME_KEY", {}, 0));
    QStringList astrShown;
    for (CLogRecordWindows record; db.ReadWindows(record);) {
        QString strText;
        QString strFull;
        record.GetColumnText(0x0C, FALSE, strText, strFull);
        astrShown.append(strText);
    }
    EXPECT_EQ(astrShown, (QStringList{"2147483646", "2147483647", "2147483648", "2147483649", "4294967280",
                                      "4294967281"}));
}

TEST_P(CLoadAllRecordsTest, TwentyFiveThousandMissingRecordsGoInThreeBatches)
{
    AddRecords(PC1, 25000);
    Run({false, false, true});

    // Complete is filled in batches of at most 10000. Each line gives the batch size and how many
    // records were still to go: 25000, then 15000, then 5000.
    const QStringList astrBatches = m_astrLines.filter("Complete: Added");
    EXPECT_EQ(astrBatches, (QStringList{"        Complete: Added 10000 records, 0 of 25000 were too old",
                                        "        Complete: Added 10000 records, 0 of 15000 were too old",
                                        "        Complete: Added 5000 records, 0 of 5000 were too old"}));
    EXPECT_TRUE(HasLine("        Complete: Adding 10000 of 25000 records..."));
    EXPECT_EQ(Count(CDatabaseSettings::COMPLETE, "TAB_WINDOWS_001"), 25000);
    EXPECT_EQ(Count(CDatabaseSettings::COMPLETE, "TAB_ALL_999"), 25000);
    EXPECT_EQ(Mark(PC1, "Last record"), 25000u);
}

TEST_P(CLoadAllRecordsTest, ArchivePeriodsHoldBackOldRecordsAndARecordFromTheFutureIsNew)
{
    // 30 hours old, and written an hour ahead of this computer's clock.
    AddRecords(PC1, QList<qint64>{Now() - 30 * 3600, Now() + 3600});
    Run({true, true, true});

    // The 30-hour-old record is held back from Primary but stored in Secondary and Complete. The
    // record written an hour ahead counts as new everywhere.
    EXPECT_EQ(Numbers(CDatabaseSettings::PRIMARY), (QList<int>{2}));
    EXPECT_EQ(Numbers(CDatabaseSettings::SECONDARY), (QList<int>{1, 2}));
    EXPECT_EQ(Numbers(CDatabaseSettings::COMPLETE), (QList<int>{1, 2}));
    EXPECT_TRUE(HasLine("        Primary: Added 1 records, 1 of 2 were too old"))
        << m_astrLines.join("\n").toStdString();
    EXPECT_TRUE(HasLine("        Secondary: Added 2 records, 0 of 2 were too old"));
    // A record too old is processed all the same.
    EXPECT_EQ(Mark(PC1, "Last record"), 2u);
}

TEST_P(CLoadAllRecordsTest, TestRunAsksNothingWhileTheCollectorRunsAndWritesNothing)
{
    AddRecords(PC1, 2);
    // Preset marks that a test run must leave alone.
    m_helper.SetPollLastRecord(PC1, LOG, 77);
    m_helper.SetPollOldestRecord(PC1, LOG, 66);
    m_run.SetCollectorCheck(
        [] { return CheckCollectorForRun(CFakeCollectorTable::Opener(SERVICE_RUNNING)); });

    // A test run passes Confirm without any prompt, even with the collector running.
    ASSERT_TRUE(m_run.Confirm(nullptr, FALSE));
    // With bUpdate FALSE, records are still read and the would-be additions reported, but no rows,
    // marks or "Added" lines are written.
    Run({true, false, true}, FALSE);

    EXPECT_TRUE(m_prompter.Prompts().isEmpty());
    EXPECT_EQ(Count(CDatabaseSettings::PRIMARY, "TAB_WINDOWS_001"), 0);
    EXPECT_EQ(Count(CDatabaseSettings::COMPLETE, "TAB_ALL_999"), 0);
    EXPECT_TRUE(HasLine("        Primary: Adding 2 of 2 records...")) << m_astrLines.join("\n").toStdString();
    EXPECT_TRUE(HasLine("        Complete: Test mode, database will not be updated"));
    EXPECT_TRUE(m_astrLines.filter("Added").isEmpty());
    EXPECT_EQ(Mark(PC1, "Last record"), 77u);
    EXPECT_EQ(Mark(PC1, "Oldest record"), 66u);
    EXPECT_FALSE(m_run.RecordsAdded());
}

TEST_P(CLoadAllRecordsTest, ARealRunNeedsTheCollectorStoppedOrNotInstalled)
{
    struct Case
    {
        const char* pName;
        std::optional<DWORD> nState;
        DWORD nQueryError;
        bool bRuns;
        const char* pText; // of the box that refuses
    };
    const Case CASES[] = {
        {"running", SERVICE_RUNNING, ERROR_SUCCESS, false,
         "The Pellion Service must be stopped before you load new records"},
        {"pending", SERVICE_STOP_PENDING, ERROR_SUCCESS, false,
         "The Pellion Service must be stopped before you load new records"},
        {"unreadable", SERVICE_STOPPED, ERROR_ACCESS_DENIED, false,
         "The state of the Pellion Service cannot be read (Access is denied.).\n\n"
         "The Pellion Service must be stopped before you load new records"},
        {"stopped", SERVICE_STOPPED, ERROR_SUCCESS, true, nullptr},
        {"not installed", std::nullopt, ERROR_SUCCESS, true, nullptr},
    };
    // Each case adds exactly one prompt. A stopped or absent service gets the "Update"
    // confirmation ending in "Continue ?". A running, stopping or unreadable service gets an OK
    // box saying why, with the read error put before the refusal text.
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.pName);
        m_run.SetCollectorCheck(
            [&c] { return CheckCollectorForRun(CFakeCollectorTable::Opener(c.nState, c.nQueryError)); });
        const qsizetype nAsked = m_prompter.Prompts().size();
        // Yes is queued so that a confirmation, when shown, is accepted.
        m_prompter.Answer(IDYES);
        EXPECT_EQ(m_run.Confirm(nullptr, TRUE), c.bRuns ? TRUE : FALSE);
        ASSERT_EQ(m_prompter.Prompts().size(), nAsked + 1);
        const PromptRecord& prompt = m_prompter.Prompts().back();
        if (c.bRuns) {
            EXPECT_EQ(prompt.strCaption, "Update");
            EXPECT_TRUE(prompt.strText.endsWith("\n\nContinue ?"));
        } else {
            EXPECT_EQ(prompt.strCaption, "Load Records");
            EXPECT_EQ(prompt.strText, QString::fromUtf8(c.pText));
            EXPECT_EQ(prompt.nType, MB_OK | MB_ICONINFORMATION);
        }
    }
}

TEST_P(CLoadAllRecordsTest, OnlyTheFirstChosenDatabaseForwardsItsRowsToTheAlarmsService)
{
    CFakeAlarmListener listener;
    CAlarmRowForwarder forwarder;
    // The listener plays the alarms service on the port written into the alarms registry key.
    // Resetting the sender makes it connect to that port.
    ASSERT_TRUE(listener.Start());
    CRegistry alarms;
    alarms.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                QString::fromUtf16(ALARMS_VOLATILE_KEY));
    alarms.SetString("AlarmPort", Format("%u", listener.Port()), TRUE);
    CAlarmSender::ResetConnection();
    CLogDatabase::SetRowForwarder(&forwarder);
    AddRecords(PC1, 2);

    // Secondary is the first chosen database, so only its rows reach the listener, while Complete
    // is filled all the same.
    Run({false, true, true, true});
    // The forwarder and the connection are removed so later tests send nothing to this listener.
    CLogDatabase::SetRowForwarder(nullptr);
    CAlarmSender::ResetConnection();

    EXPECT_EQ(Count(CDatabaseSettings::COMPLETE, "TAB_WINDOWS_001"), 2);
    // Secondary's two Windows rows and their two summaries; none of Complete's.
    EXPECT_EQ(listener.FrameCount(), 4);
}

TEST_P(CLoadAllRecordsTest, AListedNameIsStoredWithoutBackslashesAndMarkedAsListed)
{
    AddRecords(PC1, 2);
    AddRecords(PC2, 1);
    // Rows carry "PC1" without backslashes. The marks, however, are kept under the name as listed,
    // "\\PC1". The table holds only PC1's two rows, and the computer progress counts both members.
    Run({true, false, false}, TRUE, {{PC1, true}, {PC2, false}});

    EXPECT_EQ(Numbers(CDatabaseSettings::PRIMARY, "PC1"), (QList<int>{1, 2}));
    EXPECT_EQ(Numbers(CDatabaseSettings::PRIMARY, "\\\\PC1"), QList<int>{});
    EXPECT_EQ(Count(CDatabaseSettings::PRIMARY, "TAB_WINDOWS_001"), 2);
    EXPECT_EQ(Mark(PC1, "Last record"), 2u);
    EXPECT_EQ(Mark(PC1, "Oldest record"), 1u);
    EXPECT_EQ(Mark("PC1", "Last record"), 0xFFFFFFFFu);
    EXPECT_EQ(m_computers.GetPos(), 2);
}

TEST_P(CLoadAllRecordsTest, AnEmptyLogAddsNothingAndWritesNoMarks)
{
    // Nothing was written to PC1's log. The run reports an empty log, writes neither mark and adds
    // no row.
    Run({true, false, true});

    EXPECT_TRUE(HasLine("        Event log is empty")) << m_astrLines.join("\n").toStdString();
    EXPECT_EQ(Mark(PC1, "Oldest record"), 0xFFFFFFFFu);
    EXPECT_EQ(Mark(PC1, "Last record"), 0xFFFFFFFFu);
    EXPECT_TRUE(HasLine("Added: Primary: 0 records"));
    EXPECT_FALSE(m_run.RecordsAdded());
}

TEST_P(CLoadAllRecordsTest, AnUnreachableDatabaseIsLeftOutAndTheOthersAreFilled)
{
    // Primary points at an unreachable data source. The run gives exactly one error line and still
    // fills Complete.
    CDatabaseSettings::Get()->SetDsn(CDatabaseSettings::PRIMARY, TestDataSources::AddUnreachable());
    AddRecords(PC1, 2);
    Run({true, false, true});

    EXPECT_EQ(LinesOfType(LOG_ERROR), 1) << m_astrLines.join("\n").toStdString();
    EXPECT_EQ(Numbers(CDatabaseSettings::COMPLETE), (QList<int>{1, 2}));
    EXPECT_TRUE(HasLine("Added: Primary: 0 records"));
    EXPECT_TRUE(HasLine("Added: Complete: 2 records"));
}

TEST_P(CLoadAllRecordsTest, RowsADatabaseRefusesAreNotCountedAndTheNextRunAddsExactlyThem)
{
    AddRecords(PC1, 5);
    // The database refuses records 4 and 5 until the trigger goes.
    if (IsPg()) {
        Db().ExecuteSQL("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.FLD_RECORD_NUMBER > 3 "
                        "THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        Db().ExecuteSQL(
            "CREATE TRIGGER refuse BEFORE INSERT ON TAB_WINDOWS_001 FOR EACH ROW EXECUTE FUNCTION refuse()");
    } else {
        Db().ExecuteSQL(
            "CREATE TRIGGER refuse BEFORE INSERT ON TAB_WINDOWS_001 WHEN NEW.FLD_RECORD_NUMBER > 3 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    Run({true, false, false});

    // The refused rows are reported and left out of the added count. The mark stays unwritten
    // because the batch was not stored whole.
    EXPECT_EQ(Numbers(CDatabaseSettings::PRIMARY), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(HasLine("        Primary: 2 records were refused by " + m_strDsn))
        << m_astrLines.join("\n").toStdString();
    EXPECT_TRUE(HasLine("        Primary: Added 3 records, 0 of 5 were too old"));
    EXPECT_TRUE(HasLine("Added: Primary: 3 records"));
    // The mark claims nothing of a batch that was not stored whole.
    EXPECT_EQ(Mark(PC1, "Last record"), 0xFFFFFFFFu);

    // PostgreSQL needs the table name to drop a trigger. Once the trigger is gone, the next run
    // adds exactly records 4 and 5 and the mark reaches 5.
    Db().ExecuteSQL("DROP TRIGGER refuse" + QString(IsPg() ? " ON TAB_WINDOWS_001" : ""));
    m_astrLines.clear();
    Run({true, false, false});

    EXPECT_EQ(Numbers(CDatabaseSettings::PRIMARY), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(HasLine("        Primary: Added 2 records, 0 of 2 were too old"))
        << m_astrLines.join("\n").toStdString();
    EXPECT_EQ(Mark(PC1, "Last record"), 5u);
}

// Runs each TEST_P of this fixture over the ODBC backends the macro supplies.
TARVEX_INSTANTIATE_ODBC_TEST(CLoadAllRecordsTest);
