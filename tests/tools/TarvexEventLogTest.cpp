/*
 * Drives the tarvex-eventlog tool in child processes and checks what it prints against what this
 * process's event log, message formatter and audit policy classes read and write, in both
 * directions. A fresh CTempRoot is held for each test. Each test first creates a computer or log,
 * then runs the tool through EventLogTool and compares the exit code, standard output and standard
 * error exactly. In these tests exit code 0 means success, 1 means a failed operation reported by
 * its Win32 message text alone, and 2 means a wrong argument followed by a usage line. One test
 * lets several tool processes append while this process appends too, and requires record numbers
 * without gaps or repeats.
 */
#include "Common/EventSource.h"
#include "console/eventlogs/EventMessageFormatter.h"
#include "platform/eventlog/EventLog.h"
#include "platform/hosts/AuditPolicy.h"
#include "platform/hosts/HostModel.h"

#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Tools.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Starts the tool by name and waits for it; the ToolResult holds the exit code and the captured
// standard output and error that every test below compares.
ToolResult EventLogTool(const QStringList& astrArgs)
{
    return RunTool("tarvex-eventlog", astrArgs);
}

class TarvexEventLogTest : public ::testing::Test
{
protected:
    // One per test, held for the whole test. The first test expects exactly one record in the
    // local Application log, so each test relies on starting with no earlier logs.
    CTempRoot m_root;
};

} // namespace

TEST_F(TarvexEventLogTest, AnEntryOfTheConsoleIsReadBackAndDumped)
{
    // Pins the time stamp of the entry reported below, so the dump line can be compared whole,
    // time column included.
    CFakeClock clock(QDateTime(QDate(2026, 2, 3), QTime(14, 5, 0)));
    QString strError;
    // Writes one entry with two insertion strings. The second string holds a raw tab, which the
    // record keeps as it is but the dump escapes.
    ASSERT_TRUE(CEventSource(QString::fromUtf16(EVENT_SOURCE_CONSOLE))
                    .ReportPair(EVENTLOG_INFORMATION_TYPE, 1, 1, "Console started", "as\tadmin", strError))
        << strError.toStdString();

    // "." names the local computer; the record read back must carry the local name, not the dot.
    const std::vector<EventLogRecord> records = ReadEventLog(".", "Application");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strSource, "TarvexCorvane");
    EXPECT_EQ(records[0].astrStrings, (QStringList{"Console started", "as\tadmin"}));
    EXPECT_EQ(records[0].strComputer, Hosts::LocalComputerName());

    const ToolResult dump = EventLogTool({".", "Application", "dump"});
    EXPECT_EQ(dump.nExitCode, 0) << dump.strErr.toStdString();
    // Dump columns, tab-separated: record number, time, type word, event id, source, then each
    // insertion string. The embedded tab prints as backslash-t, so a string's tab cannot be taken
    // for a column break.
    EXPECT_EQ(dump.strOut,
              "1\t2026-02-03 14:05:00\tInformation\t1\tTarvexCorvane\tConsole started\tas\\tadmin\n");
    // The lowercased local name still finds the log, so names are matched without regard to case;
    // list prints each log with its record count.
    const ToolResult list = EventLogTool({Hosts::LocalComputerName().toLower(), "list"});
    EXPECT_EQ(list.strOut, "Application\t1\n");
}

TEST_F(TarvexEventLogTest, AnEntryWrittenByTheToolIsReadThroughTheStore)
{
    // The tool can only reach a computer that already exists.
    ASSERT_EQ(Hosts::CreateComputer("PC1"), ERROR_SUCCESS);
    const ToolResult write =
        EventLogTool({"\\\\pc1", "System", "write", "Disk", "warning", "0x10", "a", "", "c"});
    // write prints the record number the store gave the new entry, here 1 on an empty log.
    ASSERT_EQ(write.nExitCode, 0) << write.strErr.toStdString();
    EXPECT_EQ(write.strOut, "1\n");
    // A plain number as the type is taken as it is, and "4" is a decimal event id. PC1 and the UNC
    // form "\\pc1" reach the same log, so the numbering continues at 2.
    ASSERT_EQ(EventLogTool({"PC1", "System", "write", "Disk", "17", "4", "x"}).strOut, "2\n");

    const std::vector<EventLogRecord> records = ReadEventLog("PC1", "System");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].nEventType, EVENTLOG_WARNING_TYPE);
    // "0x10" was read as hexadecimal: 16.
    EXPECT_EQ(records[0].nEventId, 16u);
    EXPECT_EQ(records[0].strSource, "Disk");
    EXPECT_EQ(records[0].strComputer, "PC1");
    // The empty middle string survives the round trip as its own empty entry and is not dropped.
    EXPECT_EQ(records[0].astrStrings, (QStringList{"a", "", "c"}));
    EXPECT_EQ(records[1].nEventType, 17);
    // Splitting on the newline leaves an empty last part after the final newline, so two records
    // give three parts.
    const QStringList astrLines = EventLogTool({"PC1", "System", "dump"}).strOut.split('\n');
    ASSERT_EQ(astrLines.size(), 3);
    EXPECT_TRUE(astrLines[0].startsWith("1\t"));
    // The empty insertion string shows as two adjacent tabs, keeping the columns aligned.
    EXPECT_TRUE(astrLines[0].endsWith("\tWarning\t16\tDisk\ta\t\tc"));
    // A type with no word is printed as its number, 17.
    EXPECT_TRUE(astrLines[1].endsWith("\t17\t4\tDisk\tx"));
    EXPECT_EQ(EventLogTool({"PC1", "list"}).strOut, "System\t2\n");
}

TEST_F(TarvexEventLogTest, FailuresEndWithTheWin32TextOrTheUsage)
{
    ASSERT_EQ(Hosts::CreateComputer("PC1"), ERROR_SUCCESS);
    struct Case
    {
        QStringList astrArgs;
        int nExitCode;
        const char* pErr; // the whole error output, or null for the usage
    };
    // Exit 1 cases print only the Win32 text: an unknown computer, a malformed name, an absent log
    // and a log name containing a slash. Exit 2 cases quote the wrong argument and print the usage
    // of that command only. The allowed type range is up to 65535, so 70000 is refused like a bad
    // word. A null pErr case is only checked to start with the usage line.
    const Case cases[] = {
        {{"PC9", "list"}, 1, "The network path was not found.\n"},
        {{"..", "list"}, 1, "The format of the specified computer name is invalid.\n"},
        {{"PC1", "Missing", "dump"}, 1, "The system cannot find the file specified.\n"},
        {{"PC1", "a/b", "write", "S", "error", "1", "t"},
         1,
         "The filename, directory name, or volume label syntax is incorrect.\n"},
        // A wrong argument is named, with the usage of its command only.
        {{"PC1", "System", "write", "S", "loud", "1", "t"},
         2,
         "tarvex-eventlog: \"loud\" is not a type: error, warning, information, success, audit_success, "
         "audit_failure or a number from 0 to 65535\n"
         "usage: tarvex-eventlog COMPUTER LOG write SOURCE TYPE EVENTID TEXT...\n"},
        {{"PC1", "System", "write", "S", "70000", "1", "t"},
         2,
         "tarvex-eventlog: \"70000\" is not a type: error, warning, information, success, audit_success, "
         "audit_failure or a number from 0 to 65535\n"
         "usage: tarvex-eventlog COMPUTER LOG write SOURCE TYPE EVENTID TEXT...\n"},
        {{"PC1", "System", "write", "S", "error", "x1", "t"},
         2,
         "tarvex-eventlog: \"x1\" is not an event id: a decimal number or 0x and hex digits\n"
         "usage: tarvex-eventlog COMPUTER LOG write SOURCE TYPE EVENTID TEXT...\n"},
        {{".", "audit", "set", "maybe"},
         2,
         "tarvex-eventlog: \"maybe\" is neither on nor off\n"
         "usage: tarvex-eventlog COMPUTER audit set on|off [CATEGORY=WORD...]\n"},
        {{"PC1", "System", "write", "S", "error"}, 2, nullptr},
        {{"PC1"}, 2, nullptr},
        {{"PC1", "System", "erase"}, 2, nullptr},
    };
    for (const Case& c : cases) {
        const ToolResult result = EventLogTool(c.astrArgs);
        // The argument list is streamed with each failure so the failing case can be told apart.
        EXPECT_EQ(result.nExitCode, c.nExitCode) << c.astrArgs.join(' ').toStdString();
        if (c.pErr)
            EXPECT_EQ(result.strErr, c.pErr) << c.astrArgs.join(' ').toStdString();
        else
            EXPECT_TRUE(result.strErr.startsWith("usage: tarvex-eventlog"))
                << c.astrArgs.join(' ').toStdString();
    }
}

TEST_F(TarvexEventLogTest, ProcessesAppendingAtOnceLoseNothing)
{
    // The log exists before any writer starts, so every writer appends to the same existing log.
    AddComputerWithLogs("PC1", {"Application"});
    constexpr int TOOLS = 8;
    constexpr int OWN = 100;
    std::vector<std::unique_ptr<QProcess>> processes;
    // The eight tool processes are started without waiting, so their writes overlap with the 100
    // made below.
    for (int i = 0; i < TOOLS; ++i) {
        auto pProcess = std::make_unique<QProcess>();
        pProcess->start(ToolPath("tarvex-eventlog"),
                        {"PC1", "Application", "write", "Tool", "information", "1", QString::number(i)});
        processes.push_back(std::move(pProcess));
    }
    // This process appends while the others do.
    CEventLog log;
    ASSERT_EQ(log.Open("PC1", "Application"), ERROR_SUCCESS);
    std::vector<DWORD> anNumbers;
    for (int i = 0; i < OWN; ++i) {
        EventLogRecord record;
        record.strSource = "Test";
        record.astrStrings = {QString::number(i)};
        // Report fills record.nRecordNumber with the number the store assigned to this entry.
        ASSERT_EQ(log.Report(record), ERROR_SUCCESS);
        anNumbers.push_back(record.nRecordNumber);
    }
    // This process's own numbers must rise with each report, even while other processes slip their
    // entries in between.
    EXPECT_TRUE(std::is_sorted(anNumbers.begin(), anNumbers.end()));
    for (const auto& pProcess : processes) {
        ASSERT_TRUE(pProcess->waitForFinished(60000));
        EXPECT_EQ(pProcess->exitCode(), 0) << pProcess->readAllStandardError().constData();
        // Each tool prints its record number and a newline; trimmed drops the newline before
        // toUInt.
        anNumbers.push_back(pProcess->readAllStandardOutput().trimmed().toUInt());
    }
    std::sort(anNumbers.begin(), anNumbers.end());
    std::vector<DWORD> anExpected(TOOLS + OWN);
    std::iota(anExpected.begin(), anExpected.end(), 1u);
    // Sorted together, the 8 + 100 = 108 numbers must be exactly 1 to 108. A gap would mean a lost
    // append, and a repeat would mean two writers got the same number.
    EXPECT_EQ(anNumbers, anExpected);
    const std::vector<EventLogRecord> records = ReadEventLog("PC1", "Application");
    // The log read back holds the same count, in record-number order.
    ASSERT_EQ(records.size(), anExpected.size());
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].nRecordNumber, anExpected[i]);
}

TEST_F(TarvexEventLogTest, RegisteredMessageFilesGiveTheEntriesTheirTexts)
{
    ASSERT_EQ(Hosts::CreateComputer("PC1"), ERROR_SUCCESS);
    // Places message files on PC1's C: drive. The disk.dll text defines message 16 with insertion
    // %1 and ends it with a lone dot line; the broken.dll text never closes its message.
    WriteComputerFile("PC1", "C:\\Apps\\disk.dll", "MessageId=16\nDisk %1 is almost full\n.\n");
    WriteComputerFile("PC1", "C:\\Apps\\broken.dll", "MessageId=1\nnever closed\n");

    const ToolResult check = EventLogTool({"PC1", "check", "C:\\Apps\\disk.dll"});
    EXPECT_EQ(check.nExitCode, 0) << check.strErr.toStdString();
    // check prints how many messages the file defines, here 1.
    EXPECT_EQ(check.strOut, "1\n");
    const ToolResult broken = EventLogTool({"PC1", "check", "C:\\Apps\\broken.dll"});
    EXPECT_EQ(broken.nExitCode, 1);
    // A message that is never closed is reported at the line where it starts, followed by the
    // Win32 invalid-data text.
    EXPECT_EQ(broken.strErr, "line 1: The data is invalid.\n");
    // A path that climbs above C: is refused with the syntax-error text.
    EXPECT_EQ(EventLogTool({"PC1", "check", "C:\\..\\x.dll"}).strErr,
              "The filename, directory name, or volume label syntax is incorrect.\n");

    // Registered with a file that is not there yet: a warning, and the registration stands.
    const ToolResult registered =
        EventLogTool({"PC1", "System", "register", "Disk", "C:\\Apps\\missing.dll;C:\\Apps\\disk.dll", ""});
    // register takes a source, a semicolon-separated list of message files and one more argument,
    // left empty here. A missing file only gives a warning on standard error; the exit code stays
    // 0 and the registration is kept.
    EXPECT_EQ(registered.nExitCode, 0) << registered.strErr.toStdString();
    EXPECT_EQ(registered.strErr,
              "warning: C:\\Apps\\missing.dll: The system cannot find the file specified.\n");
    // Event 16 from source Disk with insertion string "C:"; missing.dll comes first in the list,
    // so the text has to come from disk.dll.
    ASSERT_EQ(EventLogTool({"PC1", "System", "write", "Disk", "warning", "16", "C:"}).nExitCode, 0);

    const std::vector<EventLogRecord> records = ReadEventLog("PC1", "System");
    ASSERT_EQ(records.size(), 1u);
    CEventMessageFormatter formatter;
    // The formatter reads the registration the tool wrote and substitutes %1 with the record's
    // first string.
    EXPECT_EQ(formatter.GetRemoteDescription("PC1", records[0], "System"), "Disk C: is almost full");

    // An empty source fails with exit 1; a register without its file list is a usage error with
    // exit 2.
    EXPECT_EQ(EventLogTool({"PC1", "System", "register", "", "x.dll"}).nExitCode, 1);
    EXPECT_EQ(EventLogTool({"PC1", "System", "register", "Disk"}).nExitCode, 2);
}

TEST_F(TarvexEventLogTest, TheAuditOptionShowsAndSetsAComputersPolicy)
{
    ASSERT_EQ(Hosts::CreateComputer("PC1"), ERROR_SUCCESS);
    // A new computer's policy has auditing off and every category set to none, printed in this
    // fixed category order.
    const QString strDefault =
        "auditing\toff\nsystem\tnone\nlogon\tnone\nobject_access\tnone\n"
        "privilege_use\tnone\nprocess_tracking\tnone\npolicy_change\tnone\n"
        "account_management\tnone\ndirectory_service_access\tnone\naccount_logon\tnone\n";
    ToolResult show = EventLogTool({"PC1", "audit"});
    EXPECT_EQ(show.nExitCode, 0) << show.strErr.toStdString();
    EXPECT_EQ(show.strOut, strDefault);

    // The UNC form of the name is accepted here too. The assertions below show how the numbers
    // map: 7 gives success and failure, 5 success only, and 6 failure only.
    const ToolResult set =
        EventLogTool({"\\\\pc1", "audit", "set", "on", "logon=7", "system=5", "object_access=6"});
    EXPECT_EQ(set.nExitCode, 0) << set.strErr.toStdString();
    // What the tool wrote is what the console reads.
    CAuditPolicy policy;
    POLICY_AUDIT_EVENTS_INFO info;
    // Opened for viewing only; it reads the same policy file the tool wrote.
    ASSERT_EQ(policy.Open("PC1", POLICY_VIEW_AUDIT_INFORMATION), ERROR_SUCCESS);
    ASSERT_EQ(policy.Query(info), ERROR_SUCCESS);
    EXPECT_TRUE(info.bAuditingMode);
    EXPECT_EQ(info.adwOptions[AuditCategoryLogon],
              DWORD(POLICY_AUDIT_EVENT_SUCCESS | POLICY_AUDIT_EVENT_FAILURE));
    EXPECT_EQ(info.adwOptions[AuditCategorySystem], DWORD(POLICY_AUDIT_EVENT_SUCCESS));
    EXPECT_EQ(info.adwOptions[AuditCategoryObjectAccess], DWORD(POLICY_AUDIT_EVENT_FAILURE));
    show = EventLogTool({"PC1", "audit"});
    // The tool prints categories in its fixed order, not in the order they were given on the
    // command line; only the first four lines are checked.
    EXPECT_TRUE(show.strOut.startsWith("auditing\ton\nsystem\tsuccess\nlogon\tsuccess,failure\n"
                                       "object_access\tfailure\n"))
        << show.strOut.toStdString();

    // Words are for categories the policy has; a refused change and a damaged file say why.
    for (const QStringList& astrBad :
         {QStringList{"PC1", "audit", "set", "yes"}, QStringList{"PC1", "audit", "set", "on", "Logon=7"},
          QStringList{"PC1", "audit", "set", "on", "logon"}})
        EXPECT_EQ(EventLogTool(astrBad).nExitCode, 2) << astrBad.join(' ').toStdString();
    // The loop above shows that "yes", a capitalised category name and a category without "=value"
    // are usage errors (2). "logon=9" parses but is refused with exit 1 and the parameter text.
    const ToolResult bad = EventLogTool({"PC1", "audit", "set", "on", "logon=9"});
    EXPECT_EQ(bad.nExitCode, 1);
    EXPECT_EQ(bad.strErr.trimmed(), "The parameter is incorrect.");
    // Appending another logon line to the policy file leaves it unreadable for the tool, which
    // then exits 1 with the invalid-data text.
    QFile file(CAuditPolicy::FilePath("PC1"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("logon\tnone\n");
    file.close();
    show = EventLogTool({"PC1", "audit"});
    EXPECT_EQ(show.nExitCode, 1);
    EXPECT_EQ(show.strErr.trimmed(), "The data is invalid.");
}
