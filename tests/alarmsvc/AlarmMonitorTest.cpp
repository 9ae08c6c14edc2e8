// The worker's analysis of queued records: parsing, matching, actions, storing and the counters,
// with the alarms table on SQLite. The whole service (Run, the listener, the start delay) is run
// as a program in SentrovaTest; Run is run here only for what a stop does with the queue.
#include "alarmsvc/AlarmMonitor.h"

#include "Common/DateTimeFormat.h"
#include "Common/KeyedLineFile.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmsDatabase.h"
#include "alarmsvc/ConfigFile.h"
#include "alarmsvc/GlobalLocks.h"
#include "alarmsvc/ServiceFolders.h"
#include "platform/memory/FreeMemory.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"
#include "tests/support/Tools.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <thread>

namespace {

// One alarm definition as WriteDefinitions writes it: one criterion and one action, with threshold
// and repeat interval off and the definition active unless set. The tests fill these fields by
// brace lists in declaration order, so reordering them changes every definition below.
struct DEFINITION
{
    QString strTitle;
    int nClass = ALARM_CLASS_WINDOWS;
    QString strCriterion;
    unsigned nThresholdCount = 0;
    unsigned nThresholdSeconds = 0;
    unsigned nRepeatInterval = 0;
    bool bActive = true;
    // An action number without an action: its block of lines and nothing done.
    QString strAction = QStringLiteral("9:nothing");
};

// Overwrites the service's config file at the path CConfigFile gives. A failing ASSERT here
// returns only from this helper; the calling test carries on.
void WriteConfig(const QByteArray& text)
{
    QFile config(CConfigFile().GetPath());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    ASSERT_EQ(config.write(text), text.size());
}

// Builds the definitions in memory, formats them to keyed lines and writes them to the default
// definitions path, which the monitor reads when it reloads.
void WriteDefinitions(const std::vector<DEFINITION>& definitions)
{
    CAlarmDefinitions list;
    for (const DEFINITION& d : definitions) {
        auto pDefinition = std::make_unique<CAlarmDefinition>();
        pDefinition->m_strTitle = d.strTitle;
        pDefinition->m_nClass = d.nClass;
        pDefinition->m_astrCriteria = {d.strCriterion};
        pDefinition->m_astrActions = {d.strAction};
        pDefinition->m_nThresholdCount = d.nThresholdCount;
        pDefinition->m_nThresholdSeconds = d.nThresholdSeconds;
        pDefinition->m_nRepeatInterval = d.nRepeatInterval;
        pDefinition->m_bActive = d.bActive ? TRUE : FALSE;
        list.Add(std::move(pDefinition));
    }
    QStringList astrLines;
    list.Format(astrLines);
    ASSERT_TRUE(CKeyedLineFile::WriteFile(CAlarmDefinitions::DefaultPath(), astrLines,
                                          QStringLiteral("Alarm definitions")));
}

// Ends each line with a NUL and the whole with one more, so {"a", "b"} becomes "a", NUL, "b", NUL,
// NUL: the form QueueMessage takes.
QString MultiString(const QStringList& astrLines)
{
    QString strText;
    for (const QString& strLine : astrLines)
        strText += strLine + QChar(u'\0');
    return strText + QChar(u'\0');
}

// A Windows record with an event id, as the console's sender writes it.
QStringList WindowsRecord(int nEventId)
{
    // The FLD_RECEIVED_NAME value WEB01 is what the stored alarm's FLD_FROM shows, not the FROM=
    // line; the TIME value is the one the "matched at" log line shows.
    return {"#++",
            "#   Alarms class = 'Corvane: Windows'",
            "#--",
            "CLASS=0",
            "FROM=Console 1.0 build 1",
            "TIME=1768478400",
            "FIELD=FLD_RECEIVED_NAME",
            "VALUE=WEB01",
            "FIELD=FLD_EVENT_ID",
            QStringLiteral("VALUE=%1").arg(nEventId),
            "EOR"};
}

std::unique_ptr<CAlarmMonitor> MakeMonitor()
{
    // Every test builds its monitor with the same four names.
    return std::make_unique<CAlarmMonitor>(QStringLiteral("TarvexSentrova"), QStringLiteral("Display"),
                                           QStringLiteral("Description"), QStringLiteral("Notice"));
}

void Analyse(CAlarmMonitor& monitor, const std::vector<QStringList>& records)
{
    // Queueing stops at the first record the queue does not accept; the rest is analysed as one
    // batch in the calling thread.
    for (const QStringList& astrLines : records)
        ASSERT_EQ(monitor.QueueMessage(MultiString(astrLines)), CAlarmQueue::Result::Queued);
    monitor.AnalyseQueue();
}

DWORD Counter(const char16_t* pszName)
{
    // Reads a volatile counter, giving 0 when it is not set.
    return CRegistry::GetInstance()->GetVolatileDWORD(QString::fromUtf16(pszName), 0);
}

// The titles and statuses of the stored alarms, in order.
QStringList StoredAlarms(const QString& strDsn)
{
    CDatabase db;
    db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog);
    CAlarmsRecordset recordset(&db);
    // Sorted by primary key, so the list has a fixed order to compare against.
    recordset.m_strSort = QStringLiteral("[FLD_PRIME_KEY]");
    recordset.Open(CRecordset::forwardOnly);
    QStringList astrAlarms;
    for (; !recordset.IsEOF(); recordset.MoveNext())
        astrAlarms.append(recordset.m_FLD_TITLE + u'/' + recordset.m_FLD_STATUS);
    return astrAlarms;
}

// The service's registry key with the alarms table made on the data source.
void PrepareService(const QString& strDsn)
{
    CRegistry& registry = *CRegistry::GetInstance();
    // The registry must be opened on the service's keys before the DSN is stored under them.
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                  QString::fromUtf16(ALARMS_VOLATILE_KEY));
    ASSERT_TRUE(ServiceFolders::CreateDataFolder());
    registry.SetString(QString::fromUtf16(ALARM_DATABASE_DSN_VALUE), strDsn, TRUE);
    CAlarmsDatabase database;
    // CheckStructure makes the alarms table on the data source, so the monitor has somewhere to
    // store alarms.
    ASSERT_TRUE(database.CheckStructure(strDsn));
}

class AlarmMonitorSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own SQLite data source, prepared before the test body runs.
        m_strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
        PrepareService(m_strDsn);
    }

    QStringList LogFrom(const QString& strLine) const
    {
        // Returns the captured lines from the first one equal to strLine to the end, or an empty
        // list when no line is equal to it.
        const QStringList astrTexts = m_log.Texts();
        const qsizetype n = astrTexts.indexOf(strLine);
        return n < 0 ? QStringList() : astrTexts.mid(n);
    }

    // Both members are made before SetUp runs, so the clock is fixed and the log captured from the
    // service's first line on.
    CFakeClock m_clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0))};
    CLogCapture m_log{9};
    CRegistry& m_registry = *CRegistry::GetInstance();
    QString m_strDsn;
};

// The worker on both drivers, with a table that refuses alarms as a full disk or a failing
// server would: one titled "Refused" as it is written and, on PostgreSQL, one titled "Refused at
// commit" when its transaction is committed.
class AlarmMonitorStore : public COdbcTest
{
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE makes a failure inside PrepareService stop SetUp here instead of
        // running the test on an unprepared service.
        COdbcTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(PrepareService(m_strDsn));
        // On SQLite only "Refused" is refused, at insert; an alarm titled "Refused at commit" is
        // stored normally.
        if (!IsPg()) {
            Db().ExecuteSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TBL_ALARMS_005 "
                                           "WHEN NEW.FLD_TITLE = 'Refused' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
            return;
        }
        // No brackets: the database layer reads them as quoted names.
        for (const char* pTitle : {"Refused", "Refused at commit"}) {
            // The title fills both the function's name and the value it refuses, giving one
            // function per title.
            Db().ExecuteSQL(
                QStringLiteral("CREATE FUNCTION \"refuse %1\"() RETURNS trigger LANGUAGE plpgsql AS $$ "
                               "BEGIN IF NEW.fld_title = '%1' THEN "
                               "RAISE EXCEPTION 'refused by the test'; END IF; RETURN NEW; END $$")
                    .arg(QString::fromLatin1(pTitle)));
        }
        // The plain trigger fails the INSERT itself; the deferred constraint trigger below runs
        // only when the transaction commits.
        Db().ExecuteSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tbl_alarms_005 "
                                       "FOR EACH ROW EXECUTE FUNCTION \"refuse Refused\"()"));
        Db().ExecuteSQL(
            QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER INSERT ON tbl_alarms_005 "
                           "DEFERRABLE INITIALLY DEFERRED "
                           "FOR EACH ROW EXECUTE FUNCTION \"refuse Refused at commit\"()"));
    }

    CFakeClock m_clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0))};
    CLogCapture m_log;
};

} // namespace

TEST(AlarmRecord, TheKeysStandAtTheStartOfTheirLinesInAnyCase)
{
    // A VALUE holding an equals sign checks that a line is split at its first one only.
    const QStringList RECORD{"CLASS=1", "FROM=Console", "TIME=1768478400", "FIELD=FLD_MESSAGE",
                             "VALUE=Link=Down"};
    struct
    {
        const char* pWhat;
        QStringList astrLines;
        bool bComplete;
        int nClass;
    } const cases[] = {
        {"as the sender writes it", RECORD, true, 1},
        {"keys in mixed case",
         {"Class=1", "From=Console", "tIME=1", "Field=FLD_MESSAGE", "VALUE=x"},
         true,
         1},
        {"a key after a blank",
         {" CLASS=1", "FROM=Console", "TIME=1", "FIELD=FLD_MESSAGE", "VALUE=x"},
         false,
         0},
        {"three fields, two values",
         {"CLASS=1", "FROM=C", "TIME=1", "FIELD=a", "VALUE=1", "FIELD=b", "VALUE=2", "FIELD=c"},
         false,
         1},
        {"an empty FROM", {"CLASS=1", "FROM=", "TIME=1", "FIELD=a", "VALUE=1"}, false, 1},
        {"no fields", {"CLASS=1", "FROM=C", "TIME=1"}, false, 1},
        {"a class that is no number", {"CLASS=Syslog", "FROM=C", "TIME=1", "FIELD=a", "VALUE=1"}, true, 0},
        {"a later CLASS wins", {"CLASS=1", "CLASS=4", "FROM=C", "TIME=1", "FIELD=a", "VALUE=1"}, true, 4},
        {"a later empty CLASS wins",
         {"CLASS=1", "FROM=C", "TIME=1", "FIELD=a", "VALUE=1", "class="},
         false,
         0},
    };
    for (const auto& c : cases) {
        // Cases show keys are matched in any case but only at the very start of a line; FIELD and
        // VALUE counts must agree; an empty FROM, no fields or an empty CLASS make a record
        // incomplete. A class that is no number reads as 0 yet leaves the record complete, and the
        // last CLASS line counts.
        const ALARM_RECORD record = ALARM_RECORD::Parse(MultiString(c.astrLines));
        EXPECT_EQ(record.IsComplete(), c.bComplete) << c.pWhat;
        // The check on the raw text must agree with the one on the parsed record.
        EXPECT_EQ(ALARM_RECORD::IsComplete(MultiString(c.astrLines)), c.bComplete)
            << c.pWhat << ", told without parsing";
        EXPECT_EQ(record.GetClass(), c.nClass) << c.pWhat;
    }
    const ALARM_RECORD record = ALARM_RECORD::Parse(MultiString(RECORD));
    EXPECT_EQ(record.strFrom, QStringLiteral("Console"));
    EXPECT_EQ(record.astrFields, QStringList{"FLD_MESSAGE"});
    EXPECT_EQ(record.astrValues, QStringList{"Link=Down"}) << "the value keeps its case and its equals signs";
    // A time at the top of the 32-bit unsigned range comes back whole, not as a negative number.
    EXPECT_EQ(ALARM_RECORD::Parse(MultiString({"TIME=4294967295"})).GetTime(), 4294967295LL);
}

TEST_F(AlarmMonitorSqlite, AMatchRunsTheActionsStoresTheAlarmOpenAndCountsIt)
{
    // Of these, only "Logon failure" should match the record with event 4625. "Inactive" is off,
    // "Syslog only" is another class and "Other event" wants id 7.
    WriteDefinitions({{"Inactive", ALARM_CLASS_WINDOWS, "106:3:4625", 0, 0, 0, false},
                      {"Syslog only", ALARM_CLASS_SYSLOG, "201:0:"},
                      {"Logon failure", ALARM_CLASS_WINDOWS, "106:3:4625"},
                      {"Other event", ALARM_CLASS_WINDOWS, "106:3:7"}});
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    Analyse(*pMonitor,
            {WindowsRecord(4625), WindowsRecord(1), {"CLASS=0", "FROM=", "TIME=1", "FIELD=a", "VALUE=1"}});

    EXPECT_EQ(StoredAlarms(m_strDsn), QStringList{"Logon failure/Open"});
    // The incomplete record is not counted as analysed; only the matching record counts as an
    // alarm.
    EXPECT_EQ(Counter(CAlarmMonitor::ANALYSED_VALUE), 2u) << "the incomplete record is dropped unanalysed";
    EXPECT_EQ(Counter(CAlarmMonitor::MESSAGE_COUNT_VALUE), 1u);
    EXPECT_EQ(m_registry.GetVolatileString(QString::fromUtf16(CAlarmMonitor::LAST_MESSAGE_VALUE)),
              QStringLiteral("2026-01-15 12:00:00"));

    const QStringList astrTexts = m_log.Texts();
    // A reload lists each definition by index with its active flag, ended by a "---" line.
    EXPECT_EQ(
        astrTexts.mid(astrTexts.indexOf(QStringLiteral("Reloading alarms definitions, revision = 0")), 6),
        (QStringList{"Reloading alarms definitions, revision = 0", "Alarm 0, active 0, title Inactive",
                     "Alarm 1, active 1, title Syslog only", "Alarm 2, active 1, title Logon failure",
                     "Alarm 3, active 1, title Other event", "---"}));
    // Only the active definitions of the record's class are tested.
    EXPECT_EQ(astrTexts.filter(QStringLiteral("TRACE (9) : Testing alarm: [class=")),
              (QStringList{"TRACE (9) : Testing alarm: [class=0] Logon failure",
                           "TRACE (9) : Testing alarm: [class=0] Other event",
                           "TRACE (9) : Testing alarm: [class=0] Logon failure",
                           "TRACE (9) : Testing alarm: [class=0] Other event"}));
    const QStringList astrAlarm =
        LogFrom("Alarm 'Logon failure' matched at " + CDateTimeFormat(1768478400).GetText());
    ASSERT_FALSE(astrAlarm.isEmpty()) << astrTexts.join(u'\n').toStdString();
    // The action number without an action still writes its "Action" line and runs nothing.
    EXPECT_TRUE(astrAlarm.contains(QStringLiteral("Action .....: ")));
    const qsizetype nAdded = astrAlarm.indexOf(QStringLiteral("Alarm added: Logon failure"));
    ASSERT_GT(nAdded, 0);
    // The alarm's log block ends with "---" right after the added line.
    EXPECT_EQ(astrAlarm.value(nAdded + 1), QStringLiteral("---"));

    // The stored log: the description lines, then the actions' block.
    CDatabase db;
    db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog);
    CAlarmsRecordset recordset(&db);
    recordset.Open(CRecordset::forwardOnly);
    const QStringList astrLog = recordset.m_FLD_LOG.split(u'\n');
    EXPECT_EQ(astrLog.mid(1, 4),
              (QStringList{"By .........: Tarvex Alarms Tests", "Alarm ......: Logon failure",
                           "Class ......: Corvane: Windows", ""}));
    EXPECT_TRUE(astrLog.value(0).startsWith(QStringLiteral("Created ....: ")));
    EXPECT_EQ(astrLog.value(5), QStringLiteral("Action .....: "));
    // The stored FROM is the FLD_RECEIVED_NAME value, not the record's FROM line.
    EXPECT_EQ(recordset.m_FLD_FROM, QStringLiteral("WEB01"));
}

TEST_F(AlarmMonitorSqlite, DefinitionsAreReloadedWhenTheRevisionChangesAndRecordsArrive)
{
    WriteDefinitions({{"First", ALARM_CLASS_WINDOWS, "106:3:1"}});
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    Analyse(*pMonitor, {WindowsRecord(1)});
    WriteDefinitions({{"Second", ALARM_CLASS_WINDOWS, "106:3:1"}});
    // Raising the revision is what tells the monitor to read the definitions again.
    m_registry.SetVolatileDWORD(QString::fromUtf16(CAlarmMonitor::DEFINITIONS_REVISION_VALUE), 7, TRUE);
    // Without records nothing is reloaded.
    pMonitor->AnalyseQueue();
    EXPECT_FALSE(m_log.Texts().contains(QStringLiteral("Reloading alarms definitions, revision = 7")));
    Analyse(*pMonitor, {WindowsRecord(1)});
    EXPECT_TRUE(m_log.Texts().contains(QStringLiteral("Reloading alarms definitions, revision = 7")));
    // The same revision again reloads nothing.
    Analyse(*pMonitor, {WindowsRecord(1)});
    EXPECT_EQ(m_log.Texts().filter(QStringLiteral("Reloading alarms definitions")).size(), 2);
    // The first record was matched under the first definitions, the next two under the reloaded
    // ones.
    EXPECT_EQ(StoredAlarms(m_strDsn), (QStringList{"First/Open", "Second/Open", "Second/Open"}));
}

TEST_F(AlarmMonitorSqlite, AfterEachBatchTheCountersAreWhatWritesPerRecordWouldHaveLeft)
{
    WriteDefinitions({{"Event five", ALARM_CLASS_WINDOWS, "106:3:5"}});
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    const QStringList INCOMPLETE{"CLASS=0", "FROM=", "TIME=1", "FIELD=a", "VALUE=1"};
    struct
    {
        std::vector<QStringList> records;
        // Expected values after each batch: the analysed and alarm counters add up across batches,
        // the queue size is the number of records the batch queued, incomplete ones included, and
        // the queue maximum is the largest size so far.
        DWORD nAnalysed, nAlarms, nQueueSize, nQueueMax;
    } const batches[] = {
        {{WindowsRecord(1), WindowsRecord(5), INCOMPLETE}, 2, 1, 3, 3},
        {{WindowsRecord(5)}, 3, 2, 1, 3},
        {{INCOMPLETE}, 3, 2, 1, 3},
        {{WindowsRecord(1), WindowsRecord(1), WindowsRecord(5), WindowsRecord(1)}, 7, 3, 4, 4},
    };
    for (size_t i = 0; i < std::size(batches); ++i) {
        Analyse(*pMonitor, batches[i].records);
        EXPECT_EQ(Counter(CAlarmMonitor::ANALYSED_VALUE), batches[i].nAnalysed) << "batch " << i;
        EXPECT_EQ(Counter(CAlarmMonitor::MESSAGE_COUNT_VALUE), batches[i].nAlarms) << "batch " << i;
        EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_VALUE), batches[i].nQueueSize) << "batch " << i;
        EXPECT_EQ(Counter(CAlarmQueue::QUEUE_SIZE_MAX_VALUE), batches[i].nQueueMax) << "batch " << i;
    }
}

TEST_F(AlarmMonitorSqlite, TheActionsOfABatchRunWithTheWholeBatchCountedAsAnalysed)
{
    // The notification command reads the counters as any other program would, while the action runs.
    const QString strReg = ToolPath(QStringLiteral("tarvex-reg"));
    // The command prefix that reads one volatile value of the service's key through the tarvex-reg
    // tool; the value name is appended below.
    const QString strRead = "'" + strReg + "' volatile get '" + QString::fromUtf16(ALARMS_KEY) + "\\" +
                            QString::fromUtf16(ALARMS_VOLATILE_KEY) + "' ";
    // The notification command prints both counters, and its output reaches the captured log,
    // where the test looks for it.
    WriteConfig(("NETSEND_COMMAND = /bin/sh -c \"printf 'Analysed '; " + strRead +
                 "AlarmAnalysed; printf 'Alarms '; " + strRead + "AlarmMessageCount\" observer\n")
                    .toUtf8());
    DEFINITION definition{"Event five", ALARM_CLASS_WINDOWS, "106:3:5"};
    definition.strAction = QStringLiteral("3:nobody counters");
    WriteDefinitions({definition});
    // The alarm counter starts at zero, so the printed counts come from this test's alarms alone.
    m_registry.SetVolatileDWORD(QString::fromUtf16(CAlarmMonitor::MESSAGE_COUNT_VALUE), 0, TRUE);
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    Analyse(*pMonitor, {WindowsRecord(1), WindowsRecord(1)});
    // The first batch matches nothing; the second holds two matches, both run while the counter
    // already shows all six records analysed.
    Analyse(*pMonitor, {WindowsRecord(1), WindowsRecord(5), WindowsRecord(1), WindowsRecord(5)});

    // The whole batch counts as analysed before the first of its alarms acts; each alarm is counted
    // once it is stored, after its actions.
    EXPECT_EQ(m_log.Texts().filter(QRegularExpression(QStringLiteral("^(Analysed|Alarms) "))),
              (QStringList{"Analysed 6", "Alarms 0", "Analysed 6", "Alarms 1"}))
        << m_log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Counter(CAlarmMonitor::MESSAGE_COUNT_VALUE), 2u);
}

TEST_F(AlarmMonitorSqlite, ThresholdAndRepeatGuardHoldAlarmsBack)
{
    WriteDefinitions({{"Three in a minute", ALARM_CLASS_WINDOWS, "106:3:5", 3, 60, 0},
                      {"Once in five minutes", ALARM_CLASS_WINDOWS, "106:3:5", 0, 0, 300}});
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    // "Three in a minute" reaches its threshold only at the third record, so twice not reached.
    // "Once in five minutes" stores the first and holds back the other two.
    Analyse(*pMonitor, {WindowsRecord(5), WindowsRecord(5), WindowsRecord(5)});
    EXPECT_EQ(StoredAlarms(m_strDsn), (QStringList{"Once in five minutes/Open", "Three in a minute/Open"}));
    EXPECT_EQ(m_log.Texts().count(QStringLiteral("Threshold '3 matches in 60 seconds' not reached")), 2);
    EXPECT_EQ(m_log.Texts().count(QStringLiteral("Cannot repeat alarm within 300 seconds")), 2);

    // Exactly the repeat interval, which the guard allows; the one new match is short of the other
    // definition's threshold.
    m_clock.AdvanceSeconds(300);
    Analyse(*pMonitor, {WindowsRecord(5)});
    EXPECT_EQ(StoredAlarms(m_strDsn), (QStringList{"Once in five minutes/Open", "Three in a minute/Open",
                                                   "Once in five minutes/Open"}));
    EXPECT_EQ(Counter(CAlarmMonitor::MESSAGE_COUNT_VALUE), 3u);
}

TEST_F(AlarmMonitorSqlite, WithoutDefinitionsTheBatchIsDroppedAndAnUnstoredAlarmStillActs)
{
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    Analyse(*pMonitor, {WindowsRecord(5)});
    // With no definitions, records are neither counted as analysed nor left queued.
    EXPECT_EQ(Counter(CAlarmMonitor::ANALYSED_VALUE), 0u);
    EXPECT_EQ(pMonitor->GetQueue().GetLength(), 0);

    WriteDefinitions({{"Unstored", ALARM_CLASS_WINDOWS, "106:3:5"}});
    m_registry.SetVolatileDWORD(QString::fromUtf16(CAlarmMonitor::DEFINITIONS_REVISION_VALUE), 1, TRUE);
    // The next store goes to a data source that cannot be reached, so storing fails after the
    // actions have run.
    m_registry.SetString(QString::fromUtf16(ALARM_DATABASE_DSN_VALUE), TestDataSources::AddUnreachable(),
                         TRUE);
    Analyse(*pMonitor, {WindowsRecord(5)});
    const QStringList astrAlarm =
        LogFrom("Alarm 'Unstored' matched at " + CDateTimeFormat(1768478400).GetText());
    ASSERT_FALSE(astrAlarm.isEmpty());
    EXPECT_TRUE(astrAlarm.contains(QStringLiteral("Action .....: ")));
    EXPECT_TRUE(astrAlarm.contains(QStringLiteral("Alarm not added: Unstored")));
    // The alarm is counted even though it was not stored.
    EXPECT_EQ(Counter(CAlarmMonitor::MESSAGE_COUNT_VALUE), 1u);
}

TEST_F(AlarmMonitorSqlite, TheConfigurationIsReadAgainOnlyWhenItHasChanged)
{
    DEFINITION definition{"Event five", ALARM_CLASS_WINDOWS, "106:3:5"};
    definition.strAction = QStringLiteral("3:bob hello");
    // With action 3, the command's output is its own text followed by the action's text, as in
    // "first bob hello".
    WriteDefinitions({definition});
    const QString strConfig = CConfigFile().GetPath();
    WriteConfig("NETSEND_COMMAND = /bin/echo first\n");
    {
        // An hour old, so that any change to it shows in its time stamps.
        QFile config(strConfig);
        ASSERT_TRUE(config.open(QIODevice::ReadWrite));
        ASSERT_TRUE(config.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                       QFileDevice::FileModificationTime));
    }
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    Analyse(*pMonitor, {WindowsRecord(5), WindowsRecord(5), WindowsRecord(5)});
    EXPECT_EQ(m_log.Texts().count(QStringLiteral("first bob hello")), 3);
    // One read of the config file serves all three alarms of the batch.
    EXPECT_EQ(m_log.Texts().count("TRACE (9) : Config file: " + strConfig), 1)
        << "read once for three alarms";

    // Changed: the next action sees it; and changed again at once to a text of the same length,
    // within the same tick of the file system's clock.
    WriteConfig("NETSEND_COMMAND = /bin/echo again\n");
    Analyse(*pMonitor, {WindowsRecord(5)});
    WriteConfig("NETSEND_COMMAND = /bin/echo third\n");
    // "third" has the same length as "again" and is written right after it, yet the action still
    // uses it.
    Analyse(*pMonitor, {WindowsRecord(5)});
    const QStringList astrOutput = m_log.Texts().filter(QRegularExpression(QStringLiteral(" bob hello$")));
    // The first three outputs come from the earlier batch and are skipped.
    EXPECT_EQ(astrOutput.mid(3), (QStringList{"again bob hello", "third bob hello"}));
}

TEST_P(AlarmMonitorStore, AStoreFailingMidBatchLosesNoAlarmAndLogsEachOneNotStored)
{
    WriteDefinitions({{"First", ALARM_CLASS_WINDOWS, "106:3:1"},
                      {"Refused", ALARM_CLASS_WINDOWS, "106:3:2"},
                      {"Second", ALARM_CLASS_WINDOWS, "106:3:3"},
                      {"Refused at commit", ALARM_CLASS_WINDOWS, "106:3:4"}});
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    // One batch: its alarms share a transaction until something fails.
    Analyse(*pMonitor,
            {WindowsRecord(1), WindowsRecord(2), WindowsRecord(3), WindowsRecord(4), WindowsRecord(1)});

    // On SQLite each alarm is added except "Refused", and all the others are stored.
    QStringList astrExpected{"Alarm added: First", "Alarm not added: Refused", "Alarm added: Second",
                             "Alarm added: Refused at commit", "Alarm added: First"};
    QStringList astrStored{"First/Open", "Second/Open", "Refused at commit/Open", "First/Open"};
    if (IsPg()) {
        // Written, then lost with its transaction, and refused again when stored on its own.
        astrExpected << "Alarm not added: Refused at commit";
        // After "Refused" fails, the three alarms written since then share the failing commit;
        // retried one by one, two are stored again.
        astrStored = {"First/Open", "Second/Open", "First/Open"};
    }
    const QStringList astrTexts = m_log.Texts();
    EXPECT_EQ(astrTexts.contains(QStringLiteral(
                  "Error: Error committing 3 records to TBL_ALARMS_005 - storing them one by one")),
              IsPg());
    EXPECT_EQ(astrTexts.filter(QRegularExpression(QStringLiteral("^Alarm (not )?added: "))), astrExpected)
        << astrTexts.join(u'\n').toStdString();
    EXPECT_EQ(StoredAlarms(m_strDsn), astrStored);
    // Stored or not, each of the five alarms ran its actions and was counted.
    EXPECT_EQ(Counter(CAlarmMonitor::MESSAGE_COUNT_VALUE), 5u) << "each alarm acted on and counted";
    // The database's reasons are in the log.
    EXPECT_TRUE(astrTexts.contains(QStringLiteral("Error: Action .........: Error adding record")));
    EXPECT_FALSE(
        astrTexts.filter(QRegularExpression(QStringLiteral("^Error: .*refused by the test"))).isEmpty());
}

TEST_F(AlarmMonitorSqlite, FreedMemoryIsGivenBackToTheSystemAfterALargeBatchOnly)
{
    WriteDefinitions({{"Event five", ALARM_CLASS_WINDOWS, "106:3:5"}});
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    // A process-wide count of releases, so only its change during this test is compared.
    const std::uint64_t nBefore = GetFreeMemoryReleases();
    Analyse(*pMonitor, {WindowsRecord(5), WindowsRecord(6)});
    EXPECT_EQ(GetFreeMemoryReleases(), nBefore);

    // A comment line that makes the batch pass the mark, in UTF-16 bytes.
    QStringList astrLarge = WindowsRecord(5);
    // The comment line has RELEASE_AFTER_BYTES / 2 characters, which is RELEASE_AFTER_BYTES bytes
    // in UTF-16; the rest of the record takes the batch past the mark.
    astrLarge.insert(1, QString(CAlarmMonitor::RELEASE_AFTER_BYTES / 2, u'#'));
    Analyse(*pMonitor, {astrLarge});
    EXPECT_EQ(GetFreeMemoryReleases(), nBefore + 1);
    // The first batch's event 5 and the large record each stored one alarm.
    EXPECT_EQ(StoredAlarms(m_strDsn), (QStringList{"Event five/Open", "Event five/Open"}));

    // The count starts afresh.
    Analyse(*pMonitor, {WindowsRecord(5)});
    // A small batch after the large one releases nothing, so the size is not carried over from one
    // batch to the next.
    EXPECT_EQ(GetFreeMemoryReleases(), nBefore + 1);
}

TEST_F(AlarmMonitorSqlite, AStopAnalysesWhatIsStillQueued)
{
    WriteDefinitions({{"Event five", ALARM_CLASS_WINDOWS, "106:3:5"}});
    // No start delay, so the loop begins at once.
    m_registry.SetDWORD(QString::fromUtf16(CAlarmMonitor::SERVICE_WAIT_SECS_VALUE), 0, TRUE);
    WriteConfig("MESSAGE_PORT = 0\n");
    std::unique_ptr<CAlarmMonitor> pMonitor = MakeMonitor();
    // Run blocks until the worker stops, so it runs on its own thread.
    std::thread worker([&] { pMonitor->Run(); });
    // Logged just before the worker's loop begins.
    const bool bLooping = WaitFor([&] {
        const QStringList astrTexts = m_log.Texts();
        return std::any_of(astrTexts.cbegin(), astrTexts.cend(), [](const QString& strText) {
            return strText.startsWith(u"Set Alarms Listener thread") ||
                   strText.startsWith(u"Error setting thread");
        });
    });
    CAlarmQueue::Result result = CAlarmQueue::Result::Closed;
    {
        // Held, the queue cannot close before the record is in it; the worker, told to stop first,
        // leaves its loop without taking it.
        std::lock_guard lock(GetGlobalLocks().QueueLock());
        // Stop comes before the record is queued, while the lock is still held, so the worker
        // cannot take the record inside its loop.
        pMonitor->Stop();
        result = pMonitor->GetQueue().QueueMessage(MultiString(WindowsRecord(5)));
    }
    worker.join();
    // Checked only after join, so the thread is always joined; destroying a joinable std::thread
    // would end the program.
    ASSERT_TRUE(bLooping);
    EXPECT_EQ(result, CAlarmQueue::Result::Queued);
    // The record queued after Stop was still analysed and stored before Run returned.
    EXPECT_EQ(StoredAlarms(m_strDsn), (QStringList{"Event five/Open"}));
    EXPECT_TRUE(m_log.Texts().contains(QStringLiteral("Setting service status to Stopped")));
}

// Runs the AlarmMonitorStore tests once for each driver the macro supplies.
TARVEX_INSTANTIATE_ODBC_TEST(AlarmMonitorStore);
