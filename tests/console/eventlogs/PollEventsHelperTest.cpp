/*
 * Tests CPollEventsHelper against a host model set up per test. The model holds computers, their
 * logs and a saved domain file. GetDomainMembers enumerates a domain in three trace levels, keeps
 * the resulting lists in client settings per level, and reads them back on a later call unless
 * told not to. The remaining tests cover server information and type texts, the local domain and
 * the confirmation prompt. They also cover poll marks that persist through the registry, reading
 * records with their message texts, log names and information, and single values of a computer's
 * registry.
 */
#include "console/eventlogs/PollEventsHelper.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "platform/hosts/Accounts.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"

#include "tests/support/EventLogs.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempRoot.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString LOG = QStringLiteral("System");

// Replaces the saved domain of that name with the given members; ASSERT_EQ only leaves this helper
// on failure.
void SaveDomain(const QString& strName, const QList<Hosts::DomainMember>& members)
{
    Hosts::DomainInfo domain;
    domain.strName = strName;
    domain.members = members;
    ASSERT_EQ(Hosts::SaveDomain(domain), ERROR_SUCCESS);
}

// The time written is one second after the time generated, and the user is a SID text that a test
// can map to an account.
EventLogRecord MakeEvent(DWORD tGenerated, DWORD nEventId, const QStringList& astrStrings)
{
    EventLogRecord record;
    record.tTimeGenerated = tGenerated;
    record.tTimeWritten = tGenerated + 1;
    record.nEventId = nEventId;
    record.nEventType = EVENTLOG_WARNING_TYPE;
    record.nEventCategory = 1;
    record.strSource = "Disk";
    record.strComputer = "PC2";
    record.strUser = "S-1-5-21-7-7-7-1001";
    record.astrStrings = astrStrings;
    return record;
}

// A domain of two reachable Windows NT computers, one that is no NT computer and one whose
// computer is not in the host model. Each test has a root of its own: records, marks and caches
// of another test are never read.
class CPollEventsHelperTest : public ::testing::Test
{
protected:
    // GONE is a domain member with no computer added, so asking for its server information fails.
    // OLD's mask 0x3 lacks the 0x1000 bit that the trace calls Windows NT. The third and fourth
    // member fields become the version in GetServerInfo, so 6 and 1 give "v6.1".
    void SetUp() override
    {
        AddComputerWithLogs("PC1", {});
        AddComputerWithLogs("PC2", {LOG});
        AddComputerWithLogs("OLD", {});
        SaveDomain("TARVEX", {{"PC1", 0x00001003, 6, 1, "File server"},
                              {"PC2", 0x00009013, 10, 0, "Domain controller"},
                              {"OLD", 0x00000003, 4, 0, "Not NT"},
                              {"GONE", 0x00001003, 6, 1, "Switched off"}});
        // Poll marks are written through this registry, and its messages are checked in the poll
        // mark test.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
    }

    CTempRoot m_root;
    CPollEventsHelper m_helper;
    QStringList m_astrNames;
    QStringList m_astrComments;
    // Server type masks, parallel to m_astrNames and m_astrComments.
    CUIntArray m_anTypes;
    QString m_strError;
};

} // namespace

TEST_F(CPollEventsHelperTest, DomainMembersAreTheReachableWindowsNtComputers)
{
    // Domain names know no letter case.
    ASSERT_TRUE(
        m_helper.GetDomainMembers(nullptr, "tarvex", m_astrNames, m_astrComments, m_anTypes, m_strError));
    EXPECT_EQ(m_astrNames, (QStringList{"\\\\PC1", "\\\\PC2"}));
    EXPECT_EQ(m_astrComments, (QStringList{"File server", "Domain controller"}));
    // Only PC1 and PC2 are kept. OLD lacks the Windows NT bit, and GONE fails at server
    // information.
    EXPECT_EQ(m_anTypes, (CUIntArray{0x00001003, 0x00009013}));

    const QStringList& astrTrace = m_helper.GetTrace();
    // The top level walks the provider, the next one finds the domain, the third its servers.
    const QStringList astrExpectedInOrder = {
        "1 Starting enumeration, status = 0",
        "1 Enumeration, type     = 6 (Unknown)",
        "1 Enumeration, name     = Tarvex Host Network",
        "2 Starting enumeration, parent = Tarvex Host Network",
        "2 Enumeration, type     = 1 (Domain)",
        "2 Enumeration, name     = TARVEX",
        "3 Enumeration, domain   = TARVEX",
        "3 Enumeration, count    = 4",
        "3 Enumeration, buffer   = 2097152 bytes",
        "3 Enumeration, name     = \\\\PC1",
        "3 Server info, mask     = x00001003",
        "3 Server info, type     = LAN Manager server",
        "3 Server info, type     = LAN Manager workstation",
        "3 Server info, type     = Windows NT",
        "3 Enumeration, name     = \\\\PC2",
        "3 Server info, mask     = x00009013",
        "3 Server info, type     = Backup domain controller",
        "3 Enumeration, name     = \\\\OLD",
        "3 Server info, mask     = x00000003",
        "3 Enumeration, name     = \\\\GONE",
        "3 Server info, error    = The network path was not found. ",
        "3 Enumeration, status  = No more data is available",
    };
    // Each expected line must be found after the one before it, so other trace lines may come in
    // between but the order is fixed.
    qsizetype nAt = 0;
    for (const QString& strLine : astrExpectedInOrder) {
        const qsizetype nFound = astrTrace.indexOf(strLine, nAt);
        ASSERT_GE(nFound, 0) << strLine.toStdString() << "\n" << astrTrace.join("\n").toStdString();
        nAt = nFound + 1;
    }
    // Each level that ended normally keeps its lists.
    QStringList astrCached;
    // The cache key holds the domain as the caller spelled it ("tarvex"), then the level and the
    // list name.
    CClientSettings::GetInstance()->GetStringArray("CPollEventsHelper::tarvex::1::Names", astrCached);
    EXPECT_EQ(astrCached, m_astrNames);
    CClientSettings::GetInstance()->GetStringArray("CPollEventsHelper::tarvex::2::Comments", astrCached);
    EXPECT_EQ(astrCached, m_astrComments);
}

TEST_F(CPollEventsHelperTest, TheMemberCacheSparesTheScanUnlessItIsIncomplete)
{
    ASSERT_TRUE(
        m_helper.GetDomainMembers(nullptr, "TARVEX", m_astrNames, m_astrComments, m_anTypes, m_strError));
    // An empty trace after the next call shows that no scan ran.
    m_helper.ClearTrace();
    // The saved domain changes, but a cache hit still returns the lists from the first scan.
    SaveDomain("TARVEX", {{"PC1", 0x00001003, 6, 1, "Renamed"}});

    QStringList astrNames, astrComments;
    CUIntArray anTypes;
    // A non-empty error shows that a cache hit also clears it.
    m_strError = "old";
    ASSERT_TRUE(m_helper.GetDomainMembers(nullptr, "TARVEX", astrNames, astrComments, anTypes, m_strError));
    EXPECT_EQ(astrNames, m_astrNames);
    EXPECT_EQ(m_strError, "");
    EXPECT_TRUE(m_helper.GetTrace().isEmpty());

    // Lists of different lengths are no cache: the domain is scanned again (each level keeps
    // its own lists).
    CClientSettings::GetInstance()->SetIntArray("CPollEventsHelper::TARVEX::1::Types", {0x1003});
    CClientSettings::GetInstance()->SetIntArray("CPollEventsHelper::TARVEX::2::Types", {});
    astrNames.clear();
    astrComments.clear();
    anTypes.clear();
    ASSERT_TRUE(m_helper.GetDomainMembers(nullptr, "TARVEX", astrNames, astrComments, anTypes, m_strError));
    // The new scan sees the renamed member.
    EXPECT_EQ(astrComments, QStringList{"Renamed"});
    EXPECT_FALSE(m_helper.GetTrace().isEmpty());

    // Without the flag the cache is not read.
    SaveDomain("TARVEX", {{"PC2", 0x00001003, 6, 1, "Again"}});
    astrNames.clear();
    astrComments.clear();
    anTypes.clear();
    ASSERT_TRUE(
        m_helper.GetDomainMembers(nullptr, "TARVEX", astrNames, astrComments, anTypes, m_strError, 1, FALSE));
    EXPECT_EQ(astrNames, QStringList{"\\\\PC2"});
}

TEST_F(CPollEventsHelperTest, DomainsWithoutMembersAndNetworksWithoutADomainFile)
{
    SaveDomain("EMPTY", {});
    EXPECT_TRUE(
        m_helper.GetDomainMembers(nullptr, "EMPTY", m_astrNames, m_astrComments, m_anTypes, m_strError));
    EXPECT_TRUE(m_astrNames.isEmpty());
    // An empty domain still succeeds, with empty lists but an error text.
    EXPECT_FALSE(m_strError.isEmpty());

    ASSERT_TRUE(QFile::remove(Hosts::DomainFilePath()));
    // The level that finds no network below the provider fails; the top level ends normally
    // and passes the provider's error on.
    CPollEventsHelper helper;
    EXPECT_TRUE(helper.GetDomainMembers(nullptr, "EMPTY", m_astrNames, m_astrComments, m_anTypes, m_strError,
                                        1, FALSE));
    EXPECT_TRUE(m_astrNames.isEmpty());
    EXPECT_EQ(m_strError, "Tarvex Host Network: The network is not present or not started.");
    EXPECT_TRUE(helper.GetTrace().contains(
        "2 Starting enumeration, error  = Tarvex Host Network: The network is not present or not started."));
}

TEST_F(CPollEventsHelperTest, ServerInformationAndTypeTexts)
{
    QString strSoftware, strComment;
    // The server name is taken with or without the leading backslashes.
    ASSERT_TRUE(m_helper.GetServerInfo("\\\\PC1", strSoftware, strComment, m_strError));
    EXPECT_EQ(strSoftware, "Workstation v6.1");
    EXPECT_EQ(strComment, "File server");
    ASSERT_TRUE(m_helper.GetServerInfo("PC2", strSoftware, strComment, m_strError));
    EXPECT_EQ(strSoftware, "Server v10.0");
    EXPECT_FALSE(m_helper.GetServerInfo("GONE", strSoftware, strComment, m_strError));
    EXPECT_EQ(m_strError, "The network path was not found. ");

    const std::pair<DWORD, QString> types[] = {
        {0x1003, "Workstation"}, {0x8, "Server"}, {0x10, "Server"}, {0x8001, "Server"}, {0x1000, ""}};
    for (const auto& [nType, strText] : types)
        EXPECT_EQ(CPollEventsHelper::GetServerTypeText(nType), strText) << nType;

    QString strDomain, strComputer;
    // The computer comes back as the local computer's name with a trailing "$".
    ASSERT_TRUE(m_helper.GetLocalDomain(strDomain, strComputer, m_strError));
    EXPECT_EQ(strDomain, "TARVEX");
    EXPECT_EQ(strComputer, Hosts::LocalComputerName() + "$");
    // Without the domain file the call fails, clears the domain and sets the error text.
    ASSERT_TRUE(QFile::remove(Hosts::DomainFilePath()));
    EXPECT_FALSE(m_helper.GetLocalDomain(strDomain, strComputer, m_strError));
    EXPECT_EQ(strDomain, "");
    EXPECT_EQ(m_strError, "The specified domain either does not exist or could not be contacted. ");
}

TEST_F(CPollEventsHelperTest, ADomainScanIsConfirmedFirst)
{
    CScriptedPrompter prompter;
    // Answers are used in order: the first prompt gets No and returns false, the second gets Yes
    // and returns true.
    prompter.Answer(IDNO);
    prompter.Answer(IDYES);
    EXPECT_FALSE(CPollEventsHelper::ConfirmDomainScan(nullptr, "TARVEX"));
    EXPECT_TRUE(CPollEventsHelper::ConfirmDomainScan(nullptr, "TARVEX"));
    ASSERT_EQ(prompter.Prompts().size(), 2);
    EXPECT_EQ(prompter.Prompts()[0].strText,
              "Really scan for members of TARVEX ?\n\n"
              "(This may take a few minutes depending on the size of the domain.)");
    EXPECT_EQ(prompter.Prompts()[0].strCaption, "Scan Domain");
    // The prompt is a yes/no box with a question icon.
    EXPECT_EQ(prompter.Prompts()[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));
}

TEST_F(CPollEventsHelperTest, PollMarksRoundTripPerComputerAndLog)
{
    // A mark that was never written reads as 0.
    EXPECT_EQ(m_helper.GetPollLastRecord("PC2", LOG), 0u);
    m_helper.SetPollOldestRecord("PC2", LOG, 5);
    m_helper.SetPollOldestTime("PC2", LOG, 1700000000);
    m_helper.SetPollLastRecord("PC2", LOG, 42);
    // "\\PC2" and "PC2" are kept as separate marks, so 7 does not overwrite 42.
    m_helper.SetPollLastRecord("\\\\PC2", LOG, 7);

    // A second helper reads the values the first one wrote, so the marks are not held in the
    // helper object.
    CPollEventsHelper other;
    EXPECT_EQ(other.GetPollOldestRecord("PC2", LOG), 5u);
    EXPECT_EQ(other.GetPollOldestTime("PC2", LOG), 1700000000u);
    EXPECT_EQ(other.GetPollLastRecord("PC2", LOG), 42u);
    EXPECT_EQ(other.GetPollLastRecord("\\\\PC2", LOG), 7u);
    EXPECT_EQ(other.GetPollLastRecord("PC2", "Application"), 0u);

    // Every write is a logged registry change.
    QStringList astrMessages;
    CRegistry::GetInstance()->GetMessages(astrMessages);
    EXPECT_TRUE(
        astrMessages.contains("Registry value 'Event Log - PC2 - System Last record' set to 42 (0x0000002A)"))
        << astrMessages.join("\n").toStdString();
}

TEST_F(CPollEventsHelperTest, RecordsAreReadWithTheirTexts)
{
    // Message file for source Disk: message 100 has one insertion, %1. The second file holds
    // category 1, "Disk Check".
    WriteComputerFile("PC2", "C:\\Windows\\disk.dll", "MessageId=100\nDisk %1 is full\n.\n");
    WriteComputerFile("PC2", "C:\\Windows\\cats.dll", "MessageId=1\nDisk Check\n.\n");
    RegisterEventSource("PC2", LOG, "Disk", "C:\\Windows\\disk.dll", "C:\\Windows\\cats.dll");
    const std::optional<QByteArray> sid = CEventMessageFormatter::SidFromText("S-1-5-21-7-7-7-1001");
    ASSERT_TRUE(sid);
    // Maps the record's SID to TARVEX\alice, which shows as the user name.
    ASSERT_EQ(Hosts::AddAccount("PC2", *sid, {"alice", "TARVEX", SidTypeUser}), ERROR_SUCCESS);

    CEventLog writer;
    ASSERT_EQ(writer.Open("PC2", LOG), ERROR_SUCCESS);
    EventLogRecord first = MakeEvent(1700000000, 100, {"C:"});
    EventLogRecord second = MakeEvent(1700000100, 101, {"x", "y"});
    second.data = QByteArray(10000, '\xAB');
    ASSERT_EQ(writer.Report(first), ERROR_SUCCESS);
    ASSERT_EQ(writer.Report(second), ERROR_SUCCESS);

    std::unique_ptr<CEventLog> hLog;
    ASSERT_TRUE(m_helper.OpenEventLog("PC2", LOG, hLog, m_strError)) << m_strError.toStdString();
    std::vector<CLogRecordWindows> records;
    // Reading from record number 1 returns both records in order.
    ASSERT_TRUE(m_helper.ReadEventRecords(*hLog, "PC2", LOG, 1, records, m_strError));
    ASSERT_EQ(records.size(), 2u);
    const CLogRecordWindows& record = records[0];
    EXPECT_EQ(record.GetFlags(), 1);
    EXPECT_EQ(record.GetRecordNumber(), 1);
    EXPECT_EQ(record.GetEventID(), 100);
    EXPECT_EQ(record.GetEventType(), EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(record.GetTimeGenerated(), COleDateTime(QDateTime::fromSecsSinceEpoch(1700000000)));
    EXPECT_EQ(record.GetTimeWritten(), COleDateTime(QDateTime::fromSecsSinceEpoch(1700000001)));
    EXPECT_EQ(record.GetLogfile(), LOG);
    // Polled records carry "Polled" as their host description, where a local load writes "Loaded
    // locally".
    EXPECT_EQ(record.GetHostDescription(), "Polled");
    EXPECT_EQ(record.GetSourceName(), "Disk");
    EXPECT_EQ(record.GetMachineName(), "PC2");
    // The received name is the computer name as passed in: "PC2" here, and "\\PC2" for the single
    // read below.
    EXPECT_EQ(record.GetReceivedName(), "PC2");
    EXPECT_EQ(record.GetHostComputerName(), "PC2");
    EXPECT_EQ(record.GetEventCategory(), "Disk Check");
    EXPECT_EQ(record.GetUsername(), "TARVEX\\alice");
    // "%1" is replaced by the record's first string, "C:".
    EXPECT_EQ(record.GetText(), "Disk C: is full");
    EXPECT_EQ(record.GetData(), "");
    // Message 101 has no text in the message file, so the record's strings are joined with CRLF.
    EXPECT_EQ(records[1].GetText(), "x\r\ny");
    // Only the first 8192 bytes of the data, two digits each.
    EXPECT_EQ(records[1].GetData(), QStringLiteral("AB").repeated(8192));

    CLogRecordWindows one;
    // Reads one record by number; the user is resolved as it is for ReadEventRecords.
    ASSERT_TRUE(m_helper.ReadEventRecord(*hLog, "\\\\PC2", LOG, 2, one, m_strError));
    EXPECT_EQ(one.GetRecordNumber(), 2);
    EXPECT_EQ(one.GetReceivedName(), "\\\\PC2");
    EXPECT_EQ(one.GetUsername(), "TARVEX\\alice");
    // A record number past the end fails with the end-of-file text.
    EXPECT_FALSE(m_helper.ReadEventRecord(*hLog, "PC2", LOG, 9, one, m_strError));
    EXPECT_EQ(m_strError, "Reached the end of the file. ");
    EXPECT_TRUE(m_helper.CloseEventLog(hLog, m_strError));
    // CloseEventLog resets the owning pointer.
    EXPECT_FALSE(hLog);
}

TEST_F(CPollEventsHelperTest, LogNamesAndInformation)
{
    // Log names are appended, so "kept" stays first.
    QStringList astrLogs{"kept"};
    ASSERT_TRUE(m_helper.GetEventLogNames("PC2", astrLogs, m_strError));
    EXPECT_EQ(astrLogs, (QStringList{"kept", LOG}));
    EXPECT_FALSE(m_helper.GetEventLogNames("GONE", astrLogs, m_strError));

    // Starting from 9 shows that an empty log sets all three values to 0.
    DWORD nCount = 9, nOldest = 9, tOldest = 9;
    ASSERT_TRUE(m_helper.GetEventLogInfo("PC2", LOG, nCount, nOldest, tOldest, m_strError));
    EXPECT_EQ(nCount, 0u);
    EXPECT_EQ(nOldest, 0u);
    EXPECT_EQ(tOldest, 0u);

    CEventLog writer;
    ASSERT_EQ(writer.Open("PC2", LOG), ERROR_SUCCESS);
    EventLogRecord event = MakeEvent(1600000000, 1, {});
    ASSERT_EQ(writer.Report(event), ERROR_SUCCESS);
    ASSERT_TRUE(m_helper.GetEventLogInfo("PC2", LOG, nCount, nOldest, tOldest, m_strError));
    EXPECT_EQ(nCount, 1u);
    EXPECT_EQ(nOldest, 1u);
    // The oldest time is the time generated of the only record.
    EXPECT_EQ(tOldest, 1600000000u);
    // A log that does not exist on the computer fails.
    EXPECT_FALSE(m_helper.GetEventLogInfo("PC2", "Nope", nCount, nOldest, tOldest, m_strError));
}

TEST_F(CPollEventsHelperTest, SingleValuesOfAComputersRegistry)
{
    const QString strKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\System";
    CRegKey key;
    // The key is created in PC2's registry, which the helper's remote calls read.
    ASSERT_EQ(key.Create(CRegKey::Computer("PC2"), strKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(u"Text", REG_SZ, RegData::FromString(u"a text")), ERROR_SUCCESS);

    DWORD nValue = 7;
    ASSERT_TRUE(
        m_helper.SetRemoteDWORD("PC2", RemoteHive::LocalMachine, strKey, "MaxSize", 65536, m_strError));
    ASSERT_TRUE(
        m_helper.GetRemoteDWORD("PC2", RemoteHive::LocalMachine, strKey, "MaxSize", nValue, m_strError));
    EXPECT_EQ(nValue, 65536u);
    // A text is no number.
    ASSERT_TRUE(m_helper.GetRemoteDWORD("PC2", RemoteHive::LocalMachine, strKey, "Text", nValue, m_strError));
    // The call succeeds but reads 0 for a text value.
    EXPECT_EQ(nValue, 0u);
    QString strText;
    ASSERT_TRUE(
        m_helper.GetRemoteString("PC2", RemoteHive::LocalMachine, strKey, "Text", strText, m_strError));
    EXPECT_EQ(strText, "a text");
    ASSERT_TRUE(
        m_helper.GetRemoteString("PC2", RemoteHive::LocalMachine, strKey, "MaxSize", strText, m_strError));
    // Likewise, a number read as text gives an empty string.
    EXPECT_EQ(strText, "");

    EXPECT_FALSE(
        m_helper.GetRemoteDWORD("PC2", RemoteHive::LocalMachine, strKey, "Missing", nValue, m_strError));
    // A missing value fails with the file-not-found text; a computer not in the model fails with
    // the network-path text.
    EXPECT_EQ(m_strError, "The system cannot find the file specified. ");
    EXPECT_FALSE(
        m_helper.GetRemoteDWORD("GONE", RemoteHive::LocalMachine, strKey, "MaxSize", nValue, m_strError));
    EXPECT_EQ(m_strError, "The network path was not found. ");
    // Writing to a key that does not exist fails.
    EXPECT_FALSE(
        m_helper.SetRemoteDWORD("PC2", RemoteHive::LocalMachine, "SOFTWARE\\Nope", "X", 1, m_strError));
}
