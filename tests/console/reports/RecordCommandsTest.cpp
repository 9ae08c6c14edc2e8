/*
 * Runs record deletion and read marking through CRecordCommands against real ODBC data sources,
 * once per back end that the fixture is instantiated for. Each test fills the kinds' log tables
 * with keyed rows through the fixture's connection, runs a command, and then checks the result
 * counts, the rows left, the progress positions, the captured log lines and the new entries in the
 * local Application event log. Triggers that refuse one row stand in for a database failing in the
 * middle of a batch. After each command ExpectNoLock checks that no transaction or lock was left
 * behind. The static status texts and the kind lookup are tested without a database.
 */
#include "console/reports/RecordCommands.h"

#include "Common/EventSource.h"
#include "console/database/LogDatabase.h"
#include "console/database/Progress.h"
#include "console/reports/ReportPlatform.h"
#include "platform/hosts/HostModel.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Progress sink that keeps every position it is given, in order, so a test can check the first,
// the last or the whole sequence; the range is ignored, and GetPos reports the last position or 0
// before any.
class CRecordedProgress : public CProgress
{
public:
    void SetRange(int, int) override {}
    void SetPos(int nPos) override { m_anPositions.push_back(nPos); }
    int GetPos() const override { return m_anPositions.empty() ? 0 : m_anPositions.back(); }

    std::vector<int> m_anPositions;
};

struct KIND
{
    ReportPlatform nPlatform;
    const char* pszTable;
};

// One table per kind, in the order the delete test takes them; All comes last, so while the
// earlier kinds are deleted its summary table still holds all its rows.
const KIND KINDS[] = {
    {PLATFORM_WINDOWS, "TAB_WINDOWS_001"}, {PLATFORM_SYSLOG, "TAB_SYSLOG_001"},
    {PLATFORM_SNMP, "TAB_SNMP_001"},       {PLATFORM_OPENVMS, "TAB_VMS_001"},
    {PLATFORM_OTHER, "TAB_OTHER_004"},     {PLATFORM_ALL, "TAB_ALL_999"},
};

// Reads the Application event log of the local computer; tests count its entries before and after
// a command to find the ones the command wrote.
std::vector<EventLogRecord> ApplicationLog()
{
    return ReadEventLog(QStringLiteral("."), QStringLiteral("Application"));
}

class CRecordCommandsTest : public CLogTablesFixture
{
protected:
    void SetUp() override
    {
        CLogTablesFixture::SetUp();
        AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    }

    // Rows with the keys and read marks.
    void AddRows(const QString& strTable, const QList<QPair<int, int>>& rows)
    {
        // Each pair is a prime key and an FLD_READ value, inserted as one row per pair.
        for (const auto& [nKey, nRead] : rows)
            Db().ExecuteSQL(QStringLiteral("INSERT INTO %1 (FLD_PRIME_KEY, FLD_READ) VALUES (%2, %3)")
                                .arg(strTable)
                                .arg(nKey)
                                .arg(nRead));
    }
    // Key and read mark of every row, in key order.
    QList<QList<int>> Rows(const QString& strTable)
    {
        // The 2 is the column count, so each row comes back as a two-number list, key then read
        // mark.
        return LogTables::Numbers(
            Db(),
            QStringLiteral("SELECT FLD_PRIME_KEY, FLD_READ FROM %1 ORDER BY FLD_PRIME_KEY").arg(strTable), 2);
    }
    // A trigger that makes the statement (DELETE or UPDATE) fail on the row with the key, as a
    // database that breaks down in the middle of a batch.
    void RefuseRow(const QString& strTable, const char* pszStatement, int nKey)
    {
        // A DELETE trigger sees only the old row and an UPDATE trigger only the new one, so the
        // key test must use OLD or NEW to match the statement.
        const QString strRow = QString::fromLatin1(pszStatement) == u"DELETE" ? "OLD" : "NEW";
        // PostgreSQL needs the exception raised from a trigger function created first; the other
        // branch raises the abort inline in the trigger body. Both branches name the trigger
        // refuse_row, so only one refusal can be set per test.
        if (IsPg()) {
            Db().ExecuteSQL("CREATE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$BEGIN RAISE EXCEPTION 'row refused'; END$$");
            Db().ExecuteSQL(QStringLiteral("CREATE TRIGGER refuse_row BEFORE %1 ON %2 FOR EACH ROW "
                                           "WHEN (%3.FLD_PRIME_KEY = %4) EXECUTE FUNCTION refuse_row()")
                                .arg(QString::fromLatin1(pszStatement), strTable, strRow)
                                .arg(nKey));
        } else {
            Db().ExecuteSQL(
                QStringLiteral("CREATE TRIGGER refuse_row BEFORE %1 ON %2 WHEN %3.FLD_PRIME_KEY = %4 "
                               "BEGIN SELECT RAISE(ABORT, 'row refused'); END")
                    .arg(QString::fromLatin1(pszStatement), strTable, strRow)
                    .arg(nKey));
        }
    }
    // Nobody holds the table: another connection writes to it at once, and on the server no
    // session sits in an open transaction.
    void ExpectNoLock(const QString& strTable)
    {
        // If the commands' connection still held a lock on the table, this write through the
        // fixture's connection would block or fail.
        Db().ExecuteSQL(
            QStringLiteral("INSERT INTO %1 (FLD_PRIME_KEY, FLD_READ) VALUES (999, 0)").arg(strTable));
        Db().ExecuteSQL(QStringLiteral("DELETE FROM %1 WHERE FLD_PRIME_KEY = 999").arg(strTable));
        // Only PostgreSQL has this server view of sessions; a count of 0 sessions idle in a
        // transaction means no connection was left with an open transaction.
        if (IsPg())
            EXPECT_EQ(LogTables::Numbers(Db(),
                                         "SELECT CAST(COUNT(*) AS INTEGER) FROM pg_stat_activity WHERE "
                                         "datname = current_database() AND state LIKE 'idle in transaction%'",
                                         1),
                      (QList<QList<int>>{{0}}));
    }
};

TEST_P(CRecordCommandsTest, DeleteTakesOnlyTheSelectedRowsOfTheKindsOwnTableAndLogsEveryDeletion)
{
    // Every table gets the same five rows, with keys 3 and 5 already read.
    for (const KIND& kind : KINDS)
        AddRows(kind.pszTable, {{1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 1}});
    const size_t nEventsBefore = ApplicationLog().size();
    CCapturedLog log;
    // Lines captured before this point are dropped, so log line i belongs to kind i.
    log.Clear();

    for (size_t i = 0; i < std::size(KINDS); ++i) {
        const KIND& kind = KINDS[i];
        SCOPED_TRACE(kind.pszTable);
        CRecordedProgress progress;
        CRecordCommands commands(kind.nPlatform, &progress);
        // Key 9 is in no table, so it counts as missing, not failed; the keys are out of order,
        // and the log text still reports the lowest to the highest, 2 to 9.
        const std::vector<DWORD> anKeys{4, 2, 9};
        const DELETE_RESULT result = commands.Delete(m_strDsn, anKeys, QStringLiteral("operator"));
        EXPECT_EQ(result.nRequested, 3);
        EXPECT_EQ(result.nDeleted, 2);
        EXPECT_EQ(result.nMissing, 1);
        EXPECT_EQ(result.nFailed, 0);
        EXPECT_EQ(CRecordCommands::DeletedText(result), "Ready");
        // Progress must start at 0 and end at PROGRESS_END, whatever the number of keys.
        EXPECT_EQ(progress.m_anPositions.front(), 0);
        EXPECT_EQ(progress.m_anPositions.back(), CRecordCommands::PROGRESS_END);

        // Keys 4 and 2 go whatever their read mark; 1, 3 and 5 stay with their marks unchanged.
        EXPECT_EQ(Rows(kind.pszTable), (QList<QList<int>>{{1, 0}, {3, 1}, {5, 1}}));
        // The summary rows of All Data and the detail rows of the other kinds stay.
        for (size_t j = i + 1; j < std::size(KINDS); ++j)
            EXPECT_EQ(Rows(KINDS[j].pszTable).size(), 5) << KINDS[j].pszTable;

        // Each Delete adds exactly one line, so after kind i there are i + 1 lines.
        ASSERT_EQ(log.Lines().size(), i + 1) << log.Texts().join(u'\n').toStdString();
        const LoggedLine& line = log.Lines().back();
        EXPECT_EQ(line.nType, LOG_INFO);
        // The text names the current Windows account, the operator name given to Delete, the
        // kind's platform name, the counts and the data source.
        EXPECT_EQ(
            line.strText,
            QStringLiteral("Records deleted by Windows user %1 logged on as operator: 2 of 3 %2 records "
                           "from data source %3, keys 2 to 9; 1 had been deleted already")
                .arg(Hosts::CurrentAccountName(), GetPlatformName(kind.nPlatform), m_strDsn));
    }

    const std::vector<EventLogRecord> events = ApplicationLog();
    // One event per kind, written in the same order as the log lines, so event i carries log line
    // i as its only string.
    ASSERT_EQ(events.size(), nEventsBefore + std::size(KINDS));
    for (size_t i = 0; i < std::size(KINDS); ++i) {
        const EventLogRecord& event = events[nEventsBefore + i];
        EXPECT_EQ(event.strSource, QString::fromUtf16(EVENT_SOURCE_CONSOLE));
        EXPECT_EQ(event.nEventId, 18u);
        EXPECT_EQ(event.nEventType, EVENTLOG_INFORMATION_TYPE);
        ASSERT_EQ(event.astrStrings.size(), 1);
        EXPECT_EQ(event.astrStrings[0], log.Lines()[qsizetype(i)].strText);
    }
}

TEST_P(CRecordCommandsTest, MarkAndUnmarkASelectionOnTheViewsDatabaseObject)
{
    // One object for every marking, as the view keeps one for its life.
    CLogDatabase database;
    // A single CLogDatabase is reused for all twelve markings, six kinds with two each, as a view
    // would reuse its own object.
    for (const KIND& kind : KINDS) {
        SCOPED_TRACE(kind.pszTable);
        AddRows(kind.pszTable, {{1, 0}, {2, 1}, {3, 0}, {4, 1}});
        CRecordedProgress progress;
        CRecordCommands commands(kind.nPlatform, &progress);

        // Keys 1 and 3 go from unread to read; 2 and 4 were read already and keep their marks.
        MARK_RESULT result = commands.Mark(database, m_strDsn, std::vector<DWORD>{1, 3}, TRUE);
        EXPECT_TRUE(result.bOpened);
        EXPECT_FALSE(result.bFailed);
        EXPECT_EQ(result.nMarked, 2);
        EXPECT_EQ(Rows(kind.pszTable), (QList<QList<int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
        // For this two-key batch the progress is exactly 0, 500 and then the end.
        EXPECT_EQ(progress.m_anPositions, (std::vector<int>{0, 500, CRecordCommands::PROGRESS_END}));

        // Unmarking sets 2 and 3 back to 0; key 77 is in no table, yet the result is not failed
        // and the status text is Ready.
        result = commands.Mark(database, m_strDsn, std::vector<DWORD>{2, 3, 77}, FALSE);
        EXPECT_FALSE(result.bFailed);
        EXPECT_EQ(CRecordCommands::MarkedText(result), "Ready");
        EXPECT_EQ(Rows(kind.pszTable), (QList<QList<int>>{{1, 1}, {2, 0}, {3, 0}, {4, 1}}));
        ExpectNoLock(kind.pszTable);
    }
    // The object's message log spans all the markings, so an empty log means none of them logged
    // an error.
    EXPECT_TRUE(database.GetMessageLog().isEmpty()) << database.GetMessageLog().join(u'\n').toStdString();
}

TEST_P(CRecordCommandsTest, AFailingDatabaseMidDeleteGivesTheCountsAndLeavesNoLock)
{
    AddRows("TAB_SYSLOG_001", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    // The trigger refuses the deletion of key 3 only.
    RefuseRow("TAB_SYSLOG_001", "DELETE", 3);
    const size_t nEventsBefore = ApplicationLog().size();
    CCapturedLog log;
    log.Clear();

    CRecordedProgress progress;
    CRecordCommands commands(PLATFORM_SYSLOG, &progress);
    // An empty operator name: the log text then leaves out the "logged on as" part.
    const DELETE_RESULT result = commands.Delete(m_strDsn, std::vector<DWORD>{1, 2, 3, 4, 5}, QString());
    // Keys 1 and 2 are deleted before the refusal; 3 and every key after it count as failed, so
    // the deletion stops at the first failing row and does not skip past it.
    EXPECT_EQ(result.nDeleted, 2);
    EXPECT_EQ(result.nMissing, 0);
    EXPECT_EQ(result.nFailed, 3);
    EXPECT_EQ(CRecordCommands::DeletedText(result), "Error - 2 records deleted, 3 failed");
    EXPECT_EQ(Rows("TAB_SYSLOG_001"), (QList<QList<int>>{{3, 0}, {4, 0}, {5, 0}}));
    ExpectNoLock("TAB_SYSLOG_001");

    const QStringList astrTexts = log.Texts();
    ASSERT_EQ(astrTexts.size(), 2) << astrTexts.join(u'\n').toStdString();
    // The first captured line is the database error for the refused row; the back end's text after
    // the prefix is not checked.
    EXPECT_TRUE(astrTexts[0].startsWith("Error deleting record: ")) << astrTexts[0].toStdString();
    EXPECT_EQ(log.Lines()[1].nType, LOG_ERROR);
    // The failed count replaces the "deleted already" part, and the line is logged as an error.
    EXPECT_EQ(astrTexts[1],
              QStringLiteral("Records deleted by Windows user %1: 2 of 5 Syslog records from data source %2, "
                             "keys 1 to 5; 3 could not be deleted")
                  .arg(Hosts::CurrentAccountName(), m_strDsn));
    const std::vector<EventLogRecord> events = ApplicationLog();
    ASSERT_EQ(events.size(), nEventsBefore + 1);
    // A deletion with failures writes a warning event, where a full deletion writes an information
    // event.
    EXPECT_EQ(events.back().nEventType, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(events.back().astrStrings, QStringList{astrTexts[1]});
}

TEST_P(CRecordCommandsTest, AMarkThatFailsRollsTheBatchBackRestoresAutocommitAndClosesItsStatements)
{
    AddRows("TAB_SYSLOG_001", {{1, 0}, {2, 0}, {3, 0}, {4, 0}});
    RefuseRow("TAB_SYSLOG_001", "UPDATE", 3);

    CLogDatabase database;
    // A null progress sink is accepted: marking runs without reporting positions.
    CRecordCommands commands(PLATFORM_SYSLOG, nullptr);
    const MARK_RESULT result = commands.Mark(database, m_strDsn, std::vector<DWORD>{1, 2, 3, 4}, TRUE);
    EXPECT_TRUE(result.bOpened);
    EXPECT_TRUE(result.bFailed);
    // The refused third update undoes the whole batch, so nMarked is 0 and not 2.
    EXPECT_EQ(result.nMarked, 0);
    EXPECT_NE(CRecordCommands::MarkedText(result), "Ready");
    // Rows 1 and 2 were marked before the failure; they are not left half done.
    EXPECT_EQ(Rows("TAB_SYSLOG_001"), (QList<QList<int>>{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    ASSERT_FALSE(database.GetMessageLog().isEmpty());
    EXPECT_TRUE(database.GetMessageLog().last().startsWith("Error Error modifying record: "));

    // The object's connection is back in autocommit: its next statement is seen at once.
    ASSERT_NE(database.GetDatabase(), nullptr);
    // After the rollback the connection must be out of its transaction; if not, the update below
    // would stay unseen by the fixture's connection and its lock would stay on the table.
    EXPECT_FALSE(database.GetDatabase()->IsInTransaction());
    // Goes through the object's own connection; the fixture's Rows reads the change at once only
    // if it is committed.
    database.GetDatabase()->ExecuteSQL("UPDATE TAB_SYSLOG_001 SET FLD_READ = 1 WHERE FLD_PRIME_KEY = 4");
    EXPECT_EQ(Rows("TAB_SYSLOG_001").last(), (QList<int>{4, 1}));
    ExpectNoLock("TAB_SYSLOG_001");

    // The object marks again afterwards.
    EXPECT_FALSE(commands.Mark(database, m_strDsn, std::vector<DWORD>{1, 2}, TRUE).bFailed);
    EXPECT_EQ(Rows("TAB_SYSLOG_001"), (QList<QList<int>>{{1, 1}, {2, 1}, {3, 0}, {4, 1}}));
}

TEST_P(CRecordCommandsTest, AMarkingThatCannotOpenChangesNothingAndLeavesNoTransaction)
{
    AddRows("TAB_SNMP_001", {{1, 0}});
    // Without its table the OpenVMS kind cannot open, while the data source itself still connects.
    Db().ExecuteSQL("DROP TABLE TAB_VMS_001");
    CLogDatabase database;
    CRecordCommands openVms(PLATFORM_OPENVMS, nullptr);
    const MARK_RESULT result = openVms.Mark(database, m_strDsn, std::vector<DWORD>{1}, TRUE);
    EXPECT_FALSE(result.bOpened);
    EXPECT_TRUE(result.bFailed);
    // Nothing was begun: no "Error modifying record" for marks that never ran.
    for (const QString& strLine : database.GetMessageLog())
        EXPECT_FALSE(strLine.contains("modifying")) << strLine.toStdString();
    ASSERT_NE(database.GetDatabase(), nullptr);
    // A failed open must not leave the object's connection inside a transaction.
    EXPECT_FALSE(database.GetDatabase()->IsInTransaction());
    ExpectNoLock("TAB_SNMP_001");

    // A data source that does not open at all.
    CShortOpenSettings settings;
    // Marking on an unreachable data source reports bOpened false, and the fixture's SNMP row
    // keeps its mark of 0.
    const QString strAway = TestDataSources::AddUnreachable();
    EXPECT_FALSE(
        CRecordCommands(PLATFORM_SNMP, nullptr).Mark(database, strAway, std::vector<DWORD>{1}, TRUE).bOpened);
    EXPECT_EQ(Rows("TAB_SNMP_001"), (QList<QList<int>>{{1, 0}}));
}

TEST_P(CRecordCommandsTest, ADeleteWhoseDataSourceDoesNotOpenFailsEveryKeyAndIsLogged)
{
    CShortOpenSettings settings;
    const QString strAway = TestDataSources::AddUnreachable();
    CCapturedLog log;
    log.Clear();
    const DELETE_RESULT result =
        CRecordCommands(PLATFORM_ALL, nullptr).Delete(strAway, std::vector<DWORD>{7, 3}, QString());
    // When nothing opens, every key counts as failed, here 2 of 2.
    EXPECT_EQ(result.nDeleted, 0);
    EXPECT_EQ(result.nFailed, 2);
    ASSERT_FALSE(log.Lines().isEmpty());
    EXPECT_EQ(log.Lines().last().nType, LOG_ERROR);
    EXPECT_TRUE(log.Lines().last().strText.endsWith("keys 3 to 7; 2 could not be deleted"))
        << log.Lines().last().strText.toStdString();
}

TARVEX_INSTANTIATE_ODBC_TEST(CRecordCommandsTest);

TEST(RecordCommandsTexts, StatusLineTexts)
{
    // Counts of 1,000 and more get comma thousands separators; smaller counts have none.
    EXPECT_EQ(CRecordCommands::DeletingText(1234), "Deleting 1,234 records...");
    EXPECT_EQ(CRecordCommands::DeletingText(7), "Deleting 7 records...");
    // The fields are, in order, requested, deleted, missing and failed: missing rows alone still
    // give Ready, and any failure gives the error text with both counts.
    EXPECT_EQ(CRecordCommands::DeletedText(DELETE_RESULT{1234, 1200, 34, 0}), "Ready");
    EXPECT_EQ(CRecordCommands::DeletedText(DELETE_RESULT{2000, 1000, 0, 1000}),
              "Error - 1,000 records deleted, 1,000 failed");
    // The first field is bOpened and the last bFailed; when bFailed is set, the number in the
    // text, 3, is the second field, not nMarked, which is 0.
    EXPECT_EQ(CRecordCommands::MarkedText(MARK_RESULT{true, 3, 3, false}), "Ready");
    EXPECT_EQ(CRecordCommands::MarkedText(MARK_RESULT{true, 3, 0, true}), "Error - 3 marks not changed");
}

TEST(RecordCommandsTexts, OnlyTheSixLogKindsHaveATable)
{
    for (const KIND& kind : KINDS)
        EXPECT_TRUE(CRecordCommands::KindOf(kind.nPlatform).has_value()) << kind.pszTable;
    // A kind without a log table, and the platform number 0, give no value.
    EXPECT_FALSE(CRecordCommands::KindOf(PLATFORM_SYSAUDIT).has_value());
    EXPECT_FALSE(CRecordCommands::KindOf(0).has_value());
}

} // namespace
