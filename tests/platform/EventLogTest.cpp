/*
 * Tests CEventLog against per-computer event logs kept under a temporary root: records are
 * appended with Report, counted, read back in sequential or seek mode, cleared and backed up, with
 * room and overwriting governed by the MaxSize and Retention values in the log's registry key. The
 * fixture creates computer PC1 with an Application log and opens it as m_log before each test.
 * Numbers reads the store directly through ReadEventLog, so checks do not depend on the read
 * position of the handle under test. The last test appends from four threads at once to check that
 * numbering stays unique and ordered.
 */
#include "platform/eventlog/EventLog.h"

#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"

#include "tests/support/EventLogs.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// FORWARDS goes on from where the previous read of the same handle stopped; SEEK starts at a given
// record number. Both read towards newer records.
constexpr DWORD FORWARDS = EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ;
constexpr DWORD SEEK = EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ;

// A tWritten of 0 lets Report stamp the time of the append, which the first test checks; any other
// value is kept, which the retention test uses to give records their ages.
EventLogRecord MakeRecord(const QString& strText, DWORD tWritten = 0)
{
    EventLogRecord record;
    record.tTimeGenerated = 1700000000;
    record.tTimeWritten = tWritten;
    record.nEventId = 0x40000010;
    record.nEventType = EVENTLOG_INFORMATION_TYPE;
    record.nEventCategory = 2;
    record.strSource = "Tester";
    record.strComputer = "PC1";
    record.strUser = "alice";
    record.astrStrings = {strText};
    return record;
}

// Reading by computer and log name instead of through the handle shows what the store holds,
// whatever position a handle has reached.
std::vector<DWORD> Numbers(const CEventLog& log)
{
    std::vector<DWORD> an;
    for (const EventLogRecord& record : ReadEventLog(log.GetComputer(), log.GetLogName()))
        an.push_back(record.nRecordNumber);
    return an;
}

// The key is created if it is missing; as these ASSERTs sit in a void helper, a failure only
// leaves the helper, not the calling test.
void SetDword(const QString& strComputer, const QString& strLog, const char16_t* pszName, DWORD nValue)
{
    CRegKey key;
    ASSERT_EQ(key.Create(CRegKey::Computer(strComputer), EventLogs::LogKeyPath(strLog)), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(pszName, REG_DWORD, RegData::FromDword(nValue)), ERROR_SUCCESS);
}

class EventLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddComputerWithLogs("PC1", {"Application"});
        // The leading backslashes and lower-case names still open PC1's Application log, and
        // GetComputer later reports "PC1".
        ASSERT_EQ(m_log.Open("\\\\pc1", "application"), ERROR_SUCCESS);
    }

    CTempRoot m_root;
    CEventLog m_log;
};

} // namespace

TEST_F(EventLogTest, RecordsAreReadBackForwardsAndByNumber)
{
    EventLogRecord first = MakeRecord("first");
    // The strings include an empty one, non-ASCII text and one with an embedded NUL; reading back
    // shows that string ending at the NUL as "cut".
    first.astrStrings = {"a", "", QString::fromUtf16(u"Gr\u00FC\u00DFe"),
                         QString::fromUtf16(u"cut\0here", 8)};
    // The bytes 0x00 and 0xFF show the binary data comes back byte for byte.
    first.data = QByteArray("\x00\x01\xFF", 3);
    ASSERT_EQ(m_log.Report(first), ERROR_SUCCESS);
    // Report writes the assigned number and the time of the append back into the record it was
    // given; an empty log numbers from 1.
    EXPECT_EQ(first.nRecordNumber, 1u);
    EXPECT_NE(first.tTimeWritten, 0u); // the time of the append
    for (int i = 2; i <= 5; ++i) {
        EventLogRecord record = MakeRecord(QString::number(i), 1700000100);
        ASSERT_EQ(m_log.Report(record), ERROR_SUCCESS);
        EXPECT_EQ(record.nRecordNumber, static_cast<DWORD>(i));
    }
    EXPECT_EQ(m_log.GetComputer(), "PC1");
    DWORD nCount = 0;
    DWORD nOldest = 0;
    BOOL bFull = TRUE;
    EXPECT_EQ(m_log.GetNumberOfRecords(nCount), ERROR_SUCCESS);
    EXPECT_EQ(m_log.GetOldestRecord(nOldest), ERROR_SUCCESS);
    EXPECT_EQ(m_log.GetFull(bFull), ERROR_SUCCESS);
    EXPECT_EQ(nCount, 5u);
    EXPECT_EQ(nOldest, 1u);
    EXPECT_FALSE(bFull);

    CEventLog reader;
    ASSERT_EQ(reader.Open("PC1", "Application"), ERROR_SUCCESS);
    std::vector<EventLogRecord> records;
    DWORD cbNeeded = 0;
    // A buffer too small for the first record asks for its size.
    EXPECT_EQ(reader.Read(FORWARDS, 0, 10, records, cbNeeded), ERROR_INSUFFICIENT_BUFFER);
    // Nothing is returned and the read position stays put, since the following read still begins
    // with record 1.
    EXPECT_EQ(cbNeeded, first.Length());
    EXPECT_TRUE(records.empty());
    // Exactly two records fit; the next read goes on after them.
    ASSERT_EQ(reader.Read(FORWARDS, 0, first.Length() + MakeRecord("2").Length(), records, cbNeeded),
              ERROR_SUCCESS);
    // The buffer equals the lengths of records 1 and 2 together, so both fit and record 3 does
    // not.
    ASSERT_EQ(records.size(), 2u);
    const EventLogRecord& read = records[0];
    EXPECT_EQ(read.nRecordNumber, 1u);
    EXPECT_EQ(read.tTimeGenerated, 1700000000u);
    EXPECT_EQ(read.tTimeWritten, first.tTimeWritten);
    EXPECT_EQ(read.nEventId, 0x40000010u);
    EXPECT_EQ(read.nEventType, EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(read.nEventCategory, 2);
    EXPECT_EQ(read.strSource, "Tester");
    EXPECT_EQ(read.strComputer, "PC1");
    EXPECT_EQ(read.strUser, "alice");
    EXPECT_EQ(read.astrStrings, (QStringList{"a", "", QString::fromUtf16(u"Gr\u00FC\u00DFe"), "cut"}));
    EXPECT_EQ(read.data, QByteArray("\x00\x01\xFF", 3));
    EXPECT_EQ(read.Length(), first.Length());
    ASSERT_EQ(reader.Read(FORWARDS, 0, 65536, records, cbNeeded), ERROR_SUCCESS);
    // Read appends to the vector instead of replacing it: the two records already there plus the
    // three left make five.
    EXPECT_EQ(records.size(), 5u);
    EXPECT_EQ(records[4].tTimeWritten, 1700000100u);
    EXPECT_EQ(reader.Read(FORWARDS, 0, 65536, records, cbNeeded), ERROR_HANDLE_EOF);

    records.clear();
    // Seeking to 4 returns records 4 and 5; 6 is past the last record, 0 is refused, and so are
    // seek combined with sequential or a read without a direction flag.
    ASSERT_EQ(reader.Read(SEEK, 4, 65536, records, cbNeeded), ERROR_SUCCESS);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].astrStrings, QStringList{"4"});
    EXPECT_EQ(reader.Read(SEEK, 6, 65536, records, cbNeeded), ERROR_HANDLE_EOF);
    EXPECT_EQ(reader.Read(SEEK, 0, 65536, records, cbNeeded), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reader.Read(EVENTLOG_SEEK_READ | EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 1, 65536,
                          records, cbNeeded),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(reader.Read(EVENTLOG_SEQUENTIAL_READ, 0, 65536, records, cbNeeded), ERROR_INVALID_PARAMETER);
}

TEST_F(EventLogTest, AnEmptyLogCanStartItsNumberingAtAnyNumber)
{
    EXPECT_EQ(m_log.SetNextRecordNumber(0), ERROR_INVALID_PARAMETER);
    // Starting at 0x7FFFFFFF, the two appends get 0x7FFFFFFF and 0x80000000, so numbers past the
    // signed 32-bit range still work for the oldest record and for seek reads.
    ASSERT_EQ(m_log.SetNextRecordNumber(0x7FFFFFFF), ERROR_SUCCESS);
    EventLogRecord record = MakeRecord("one");
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(m_log.Report(record), ERROR_SUCCESS);
    EXPECT_EQ(record.nRecordNumber, 0x80000000u);
    EXPECT_EQ(Numbers(m_log), (std::vector<DWORD>{0x7FFFFFFF, 0x80000000}));
    DWORD nOldest = 0;
    EXPECT_EQ(m_log.GetOldestRecord(nOldest), ERROR_SUCCESS);
    EXPECT_EQ(nOldest, 0x7FFFFFFFu);
    std::vector<EventLogRecord> records;
    DWORD cbNeeded = 0;
    ASSERT_EQ(m_log.Read(SEEK, 0x80000000, 65536, records, cbNeeded), ERROR_SUCCESS);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].nRecordNumber, 0x80000000u);

    // The numbers of a log that holds records stay one after the other.
    EXPECT_EQ(m_log.SetNextRecordNumber(0xFFFFFFF0), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(m_log.Report(record), ERROR_SUCCESS);
    EXPECT_EQ(record.nRecordNumber, 0x80000001u);
}

TEST_F(EventLogTest, OpeningNamesThatAreNoLogs)
{
    struct Case
    {
        const char* pComputer;
        const char* pLog;
        DWORD nExpected;
    };
    // An unknown log on a known computer gives ERROR_FILE_NOT_FOUND and an unknown computer
    // ERROR_BAD_NETPATH; names with path parts or an empty log name are refused as invalid, and no
    // failed Open leaves the handle open.
    const Case cases[] = {
        {"PC1", "System", ERROR_FILE_NOT_FOUND},
        {"PC9", "Application", ERROR_BAD_NETPATH},
        {"../PC1", "Application", ERROR_INVALID_COMPUTERNAME},
        {"PC1", "..\\..\\registry", ERROR_INVALID_NAME},
        {"PC1", "../x", ERROR_INVALID_NAME},
        {"PC1", "", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        CEventLog log;
        EXPECT_EQ(log.Open(c.pComputer, c.pLog), c.nExpected) << c.pComputer << " " << c.pLog;
        EXPECT_FALSE(log.IsOpen());
    }
    // An empty log reads as empty.
    DWORD nCount = 1;
    DWORD nOldest = 1;
    EXPECT_EQ(m_log.GetNumberOfRecords(nCount), ERROR_SUCCESS);
    EXPECT_EQ(m_log.GetOldestRecord(nOldest), ERROR_SUCCESS);
    EXPECT_EQ(nCount, 0u);
    EXPECT_EQ(nOldest, 0u);
    std::vector<EventLogRecord> records;
    DWORD cbNeeded = 0;
    EXPECT_EQ(m_log.Read(FORWARDS, 0, 65536, records, cbNeeded), ERROR_HANDLE_EOF);
    // A CEventLog that was never opened answers every query with ERROR_INVALID_HANDLE.
    EXPECT_EQ(CEventLog().GetNumberOfRecords(nCount), ERROR_INVALID_HANDLE);
}

TEST_F(EventLogTest, SettingsAndLogNamesLiveInTheComputersRegistry)
{
    ASSERT_EQ(EventLogs::CreateLog("PC1", "System"), ERROR_SUCCESS);
    ASSERT_EQ(EventLogs::CreateLog("PC1", "Directory Service"), ERROR_SUCCESS);
    QStringList astrLogs;
    ASSERT_EQ(EventLogs::GetLogNames("pc1", astrLogs), ERROR_SUCCESS);
    // Names come back in the order the logs were created, not alphabetically, and a differently
    // cased computer name finds the same logs.
    EXPECT_EQ(astrLogs, (QStringList{"Application", "System", "Directory Service"}));
    const EventLogs::LogSettings settings = EventLogs::ReadLogSettings("PC1", "System");
    EXPECT_EQ(settings.nMaxSize, EventLogs::DEFAULT_MAX_SIZE);
    EXPECT_EQ(settings.nRetention, 0u);
    // With no values of its own, a log gets DEFAULT_MAX_SIZE, retention 0 and a file named after
    // the log in upper case under eventlog.
    EXPECT_EQ(settings.strFile, "eventlog\\SYSTEM.evtdb");

    // An existing log keeps its settings; another computer has logs of its own.
    SetDword("PC1", "System", u"MaxSize", 65536);
    // Creating an existing log again succeeds and leaves its MaxSize of 65536 untouched.
    ASSERT_EQ(EventLogs::CreateLog("PC1", "System"), ERROR_SUCCESS);
    EXPECT_EQ(EventLogs::ReadLogSettings("PC1", "System").nMaxSize, 65536u);
    // "." names the local computer, which has no logs of its own yet; PC9 does not exist at all.
    ASSERT_EQ(EventLogs::GetLogNames(".", astrLogs), ERROR_SUCCESS);
    EXPECT_TRUE(astrLogs.isEmpty());
    EXPECT_EQ(EventLogs::GetLogNames("PC9", astrLogs), ERROR_BAD_NETPATH);

    // The local computer's logs are registered in the machine hive.
    CRegKey key;
    // A source key under the machine hive's Application log is enough for "." to list Application
    // and for Open by the local computer name to succeed.
    ASSERT_EQ(key.Create(CRegKey::LocalMachine(), EventLogs::SourceKeyPath("Application", "TarvexCorvane")),
              ERROR_SUCCESS);
    ASSERT_EQ(EventLogs::GetLogNames(".", astrLogs), ERROR_SUCCESS);
    EXPECT_EQ(astrLogs, QStringList{"Application"});
    CEventLog local;
    EXPECT_EQ(local.Open(Hosts::LocalComputerName(), "Application"), ERROR_SUCCESS);
}

TEST_F(EventLogTest, RetentionDecidesWhatMakesRoom)
{
    const DWORD nLength = MakeRecord("x").Length();
    // Room for three records.
    SetDword("PC1", "Application", u"MaxSize", 3 * nLength);
    struct Case
    {
        const char* pWhat;
        DWORD nRetention;
        DWORD tFourth;   // time written of the fourth record (the others: 1000, 1001, 1002)
        DWORD nExpected; // result of the fourth append
        std::vector<DWORD> anAfter;
    };
    // Retention 0 overwrites the oldest record as needed; with 100 the oldest, written at 1000,
    // may go only when the new record is written at least 100 seconds later, so 1100 succeeds and
    // 1050 fails; RETENTION_NEVER refuses always. A refused append leaves records 1 to 3 and marks
    // the log full.
    const Case cases[] = {
        {"overwrite as needed", 0, 1003, ERROR_SUCCESS, {2, 3, 4}},
        {"older than 100 seconds, none is", 100, 1050, ERROR_LOG_FILE_FULL, {1, 2, 3}},
        {"older than 100 seconds, the first is", 100, 1100, ERROR_SUCCESS, {2, 3, 4}},
        {"never overwrite", EventLogs::RETENTION_NEVER, 999999, ERROR_LOG_FILE_FULL, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SetDword("PC1", "Application", u"Retention", c.nRetention);
        // Clearing before each case starts numbering again at 1, so every case begins with records
        // 1, 2 and 3.
        ASSERT_EQ(m_log.Clear(), ERROR_SUCCESS);
        for (DWORD t = 1000; t < 1003; ++t) {
            EventLogRecord record = MakeRecord("x", t);
            ASSERT_EQ(m_log.Report(record), ERROR_SUCCESS) << c.pWhat;
        }
        EventLogRecord fourth = MakeRecord("x", c.tFourth);
        EXPECT_EQ(m_log.Report(fourth), c.nExpected) << c.pWhat;
        EXPECT_EQ(Numbers(m_log), c.anAfter) << c.pWhat;
        BOOL bFull = FALSE;
        EXPECT_EQ(m_log.GetFull(bFull), ERROR_SUCCESS);
        EXPECT_EQ(bFull != FALSE, c.nExpected == ERROR_LOG_FILE_FULL) << c.pWhat;
    }
    // A full log is no longer full once cleared, and numbers start again at 1.
    ASSERT_EQ(m_log.Clear(), ERROR_SUCCESS);
    BOOL bFull = TRUE;
    EXPECT_EQ(m_log.GetFull(bFull), ERROR_SUCCESS);
    EXPECT_FALSE(bFull);
    EventLogRecord record = MakeRecord("x");
    ASSERT_EQ(m_log.Report(record), ERROR_SUCCESS);
    EXPECT_EQ(record.nRecordNumber, 1u);
}

TEST_F(EventLogTest, BackupsAreNewFilesOnTheLogsComputer)
{
    for (int i = 0; i < 3; ++i) {
        EventLogRecord record = MakeRecord(QString::number(i));
        ASSERT_EQ(m_log.Report(record), ERROR_SUCCESS);
    }
    const QString strFolder = Hive::HostFolder("PC1");
    // Backup names are relative to the computer's folder and use backslashes; this one lands at
    // eventlog/Backup-Application.evt under HostFolder.
    ASSERT_EQ(m_log.Backup("eventlog\\Backup-Application.evt"), ERROR_SUCCESS);
    ASSERT_TRUE(QFileInfo::exists(strFolder + "/eventlog/Backup-Application.evt"));
    // The drive-letter path names the same file, which already exists, and a backup does not
    // overwrite it; ".." is refused and a missing folder gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(m_log.Backup("C:\\eventlog\\Backup-Application.evt"), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m_log.Backup("..\\..\\stolen.evt"), ERROR_INVALID_NAME);
    EXPECT_EQ(m_log.Backup("NoSuchFolder\\Backup.evt"), ERROR_PATH_NOT_FOUND);

    // The backup is a log of its own: in place of a store it reads as the same records.
    ASSERT_TRUE(
        QFile::copy(strFolder + "/eventlog/Backup-Application.evt", strFolder + "/eventlog/COPY.evtdb"));
    CEventLog copy;
    ASSERT_EQ(copy.Open("PC1", "Copy"), ERROR_SUCCESS);
    EXPECT_EQ(Numbers(copy), (std::vector<DWORD>{1, 2, 3}));

    // Clearing with a backup that cannot be made leaves the log as it was.
    EXPECT_EQ(m_log.Clear("eventlog\\Backup-Application.evt"), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Numbers(m_log), (std::vector<DWORD>{1, 2, 3}));
    ASSERT_EQ(m_log.Clear("eventlog\\Before-Clear.evt"), ERROR_SUCCESS);
    EXPECT_TRUE(Numbers(m_log).empty());
    EXPECT_TRUE(QFileInfo::exists(strFolder + "/eventlog/Before-Clear.evt"));
}

TEST_F(EventLogTest, ConcurrentAppendsGetUniqueIncreasingNumbers)
{
    // Four threads with a handle each append 50 records; each thread's numbers must rise, and all
    // 200 together must be exactly 1 to 200, with no gap or duplicate, stored in that order.
    constexpr int THREADS = 4;
    constexpr int EACH = 50;
    std::vector<std::thread> threads;
    std::vector<std::vector<DWORD>> numbers(THREADS);
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &numbers] {
            CEventLog log;
            // A thread whose Open fails stops early, leaving its vector short, which the size
            // check then reports.
            if (log.Open("PC1", "Application") != ERROR_SUCCESS)
                return;
            for (int i = 0; i < EACH; ++i) {
                EventLogRecord record = MakeRecord(QString("%1-%2").arg(t).arg(i));
                if (log.Report(record) == ERROR_SUCCESS)
                    numbers[static_cast<size_t>(t)].push_back(record.nRecordNumber);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<DWORD> anAll;
    for (const std::vector<DWORD>& an : numbers) {
        EXPECT_EQ(an.size(), static_cast<size_t>(EACH));
        EXPECT_TRUE(std::is_sorted(an.begin(), an.end()));
        anAll.insert(anAll.end(), an.begin(), an.end());
    }
    std::sort(anAll.begin(), anAll.end());
    std::vector<DWORD> anExpected(THREADS * EACH);
    std::iota(anExpected.begin(), anExpected.end(), 1u);
    EXPECT_EQ(anAll, anExpected);
    EXPECT_EQ(Numbers(m_log), anExpected);
}
