/*
 * Checks how the formatter turns event records into descriptions, categories and account names,
 * using message files and account tables of a simulated remote computer, PC2, and of this
 * computer. The fixture sets PC2's system root and program folder as registry values and writes
 * the message, category and parameter files as text in the message compiler's layout. It then
 * registers the Disk source with paths that still hold the %SystemRoot% and %ProgramFiles%
 * variables, so each lookup must expand them from PC2's own registry. Further tests cover which of
 * several message files wins, refusal of files that resolve outside a computer's folder, and SID
 * parsing. They also cover the formatter's caches: what their keys separate, what survives
 * unregistering a source, and their most-recently-used limit.
 */
#include "console/eventlogs/EventMessageFormatter.h"

#include "platform/hosts/Accounts.h"
#include "platform/hosts/HostModel.h"
#include "platform/registry/RegKey.h"

#include "tests/support/EventLogs.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString REMOTE = QStringLiteral("PC2");
const QString LOG = QStringLiteral("System");
const QString SOURCE = QStringLiteral("Disk");

// Messages as the disk monitor's message compiler leaves them.
const QByteArray DISK_MESSAGES = "# Disk monitor\n"
                                 "MessageId=0x40000064\n"
                                 "The disk %1 is %2 percent full.%n\n"
                                 ".\n"
                                 "MessageId=0x40000065\n"
                                 "Checked %1\n"
                                 "and found nothing.\n"
                                 ".\n"
                                 "MessageId=0x40000066\n"
                                 "100%% of %1 and %3 checked\n"
                                 ".\n"
                                 "MessageId=0x40000067\n"
                                 "Error: %1\n"
                                 ".\n";
// Category messages are numbered from 1, and the record's category field picks one. A number with
// no message gives empty text.
const QByteArray DISK_CATEGORIES = "MessageId=1\nDisk Check\n.\nMessageId=2\nQuota\n.\n";
// Parameter messages replace "%%NNNN" codes found in insertion strings. Message 5002 names itself,
// so substitution must not be repeated on its own output.
const QByteArray DISK_PARAMETERS = "MessageId=5001\nAccess denied\n.\n"
                                   "MessageId=5002\nagain %%5002\n.\n";

const QString SID_ALICE = QStringLiteral("S-1-5-21-1004-2001-3002-1001");
const QString SID_BOB = QStringLiteral("S-1-5-21-1004-2001-3002-1002");
// A built-in alias SID, used to check that aliases are shown without their domain.
const QString SID_ADMINS = QStringLiteral("S-1-5-32-544");

// Builds a record from the Disk source on PC2 with the given event id, insertion strings and
// category. Every other field keeps its default.
EventLogRecord MakeRecord(DWORD nEventId, const QStringList& astrStrings, WORD nCategory = 0)
{
    EventLogRecord record;
    record.nEventId = nEventId;
    record.nEventCategory = nCategory;
    record.strSource = SOURCE;
    record.strComputer = REMOTE;
    record.astrStrings = astrStrings;
    return record;
}

// A record whose user field holds the text under test, whether a SID or a plain name.
EventLogRecord UserRecord(const QString& strUser)
{
    EventLogRecord record = MakeRecord(1, {});
    record.strUser = strUser;
    return record;
}

// Writes a string value into a computer's simulated registry, creating the key first if needed. A
// failed ASSERT returns only from this helper, so the calling test goes on.
void SetHiveText(const QString& strComputer, const QString& strKey, const QString& strName,
                 const QString& strValue)
{
    CRegKey key;
    ASSERT_EQ(key.Create(CRegKey::Computer(strComputer), strKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(strName, REG_SZ, RegData::FromString(strValue)), ERROR_SUCCESS);
}

// The account table is keyed by the binary SID, so the text is parsed first. Bad text fails the
// helper.
void AddAccount(const QString& strComputer, const QString& strSid, const QString& strDomain,
                const QString& strName, SID_NAME_USE nUse)
{
    const std::optional<QByteArray> sid = CEventMessageFormatter::SidFromText(strSid);
    ASSERT_TRUE(sid);
    ASSERT_EQ(Hosts::AddAccount(strComputer, *sid, {strName, strDomain, nUse}), ERROR_SUCCESS);
}

// This computer and PC2, whose Disk source registered its message files below its own system
// root; PC2's system root and program folder are values of its registry, as on Windows.
class CEventMessageFormatterTest : public ::testing::Test
{
protected:
    // Files are written at PC2's literal paths. The registration, however, keeps the variables, so
    // every lookup depends on the two registry values written here. m_strMessageFile keeps the
    // host path at which the message file landed.
    void SetUp() override
    {
        AddComputerWithLogs(REMOTE, {LOG});
        SetHiveText(REMOTE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", "C:\\WINNT");
        SetHiveText(REMOTE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                    "D:\\Programs");
        m_strMessageFile = WriteComputerFile(REMOTE, "C:\\WINNT\\System32\\diskmsg.dll", DISK_MESSAGES);
        WriteComputerFile(REMOTE, "C:\\WINNT\\System32\\diskcat.dll", DISK_CATEGORIES);
        WriteComputerFile(REMOTE, "D:\\Programs\\Disk\\params.dll", DISK_PARAMETERS);
        RegisterEventSource(REMOTE, LOG, SOURCE, "%SystemRoot%\\System32\\diskmsg.dll",
                            "%SystemRoot%\\System32\\diskcat.dll", "%ProgramFiles%\\Disk\\params.dll");
    }

    // Uses the shared formatter, so any cache it fills carries over to the next call in the same
    // test.
    QString Describe(DWORD nEventId, const QStringList& astrStrings)
    {
        return m_formatter.GetRemoteDescription(REMOTE, MakeRecord(nEventId, astrStrings), LOG);
    }

    // Deletes the Disk source's key under PC2's System log. After this, a description can only
    // come from what the formatter already cached.
    void UnregisterDisk()
    {
        CRegKey key;
        ASSERT_EQ(key.Open(CRegKey::Computer(REMOTE), EventLogs::LogKeyPath(LOG), KEY_ALL_ACCESS),
                  ERROR_SUCCESS);
        ASSERT_EQ(key.DeleteTree(SOURCE), ERROR_SUCCESS);
    }

    // One formatter per test. Cases that must start from empty caches build their own.
    CEventMessageFormatter m_formatter;
    QString m_strMessageFile;
};

} // namespace

TEST_F(CEventMessageFormatterTest, DescriptionsPutTheInsertionStringsAndParametersIn)
{
    struct Case
    {
        const char* pWhat;
        DWORD nEventId;
        QStringList astrStrings;
        QString strExpected;
    };
    // %n becomes CR LF, while the template's own line break becomes a blank. %% becomes one
    // percent sign. An insert with no string, such as %3 with two strings, stays as written. In
    // insertion strings, "%%" plus a known parameter number is replaced; unknown numbers or
    // letters stay as they are. Inserted text is never scanned again for codes. An id with no
    // message gives the strings joined by CR LF, or empty text when there are none.
    const Case cases[] = {
        {"inserts, %n a line end", 0x40000064, {"C:", "93"}, "The disk C: is 93 percent full.\r\n"},
        {"the template's own line break is a blank", 0x40000065, {"D:"}, "Checked D: and found nothing."},
        {"%% a percent sign, a missing insert stays", 0x40000066, {"C:", "D:"}, "100% of C: and %3 checked"},
        {"a parameter", 0x40000067, {"%%5001"}, "Error: Access denied"},
        {"a parameter that names itself ends", 0x40000067, {"%%5002"}, "Error: again %%5002"},
        {"%% before a letter stays", 0x40000067, {"%%x and %%5001"}, "Error: %%x and Access denied"},
        {"an unknown parameter stays", 0x40000067, {"%%77"}, "Error: %%77"},
        {"an insert is never read as a template", 0x40000067, {"%1 %2 %s %n"}, "Error: %1 %2 %s %n"},
        {"no message: the strings joined", 0x12345, {"first", "second"}, "first\r\nsecond"},
        {"no message and no strings", 0x12345, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.nEventId, c.astrStrings), c.strExpected) << c.pWhat;
}

TEST_F(CEventMessageFormatterTest, CategoriesComeFromTheCategoryFileWithoutTheirLineEnd)
{
    // The category file holds "Quota" followed by a line end, which is stripped. Category 9 has no
    // message and gives empty text, as does a source that was never registered.
    EXPECT_EQ(m_formatter.GetRemoteCategory(REMOTE, MakeRecord(1, {}, 2), LOG), "Quota");
    EXPECT_EQ(m_formatter.GetRemoteCategory(REMOTE, MakeRecord(1, {}, 1), LOG), "Disk Check");
    EXPECT_EQ(m_formatter.GetRemoteCategory(REMOTE, MakeRecord(1, {}, 9), LOG), "");
    EventLogRecord other = MakeRecord(1, {}, 1);
    other.strSource = "Unregistered";
    EXPECT_EQ(m_formatter.GetRemoteCategory(REMOTE, other, LOG), "");
}

TEST_F(CEventMessageFormatterTest, RemotePathsTakeTheComputersOwnFolders)
{
    // Only the exact spellings %SystemRoot% and %ProgramFiles% are replaced, using PC2's registry
    // values. A computer lacking those values, such as PC3, keeps the path unchanged.
    EXPECT_EQ(m_formatter.MapRemotePath(REMOTE, "%SystemRoot%\\System32\\diskmsg.dll"),
              "C:\\WINNT\\System32\\diskmsg.dll");
    EXPECT_EQ(m_formatter.MapRemotePath(REMOTE, "%ProgramFiles%\\Disk\\params.dll"),
              "D:\\Programs\\Disk\\params.dll");
    // Exact letters only, as the variables are replaced.
    EXPECT_EQ(m_formatter.MapRemotePath(REMOTE, "%SYSTEMROOT%\\x.dll"), "%SYSTEMROOT%\\x.dll");
    // A computer without the values keeps the path.
    AddComputerWithLogs("PC3", {});
    EXPECT_EQ(m_formatter.MapRemotePath("PC3", "%SystemRoot%\\x.dll"), "%SystemRoot%\\x.dll");
}

// With the list "first;second", the last file is searched first, so id 7 comes from second.dll. Id
// 8 exists only in first.dll and still resolves, so the earlier file is tried when the later one
// lacks the id.
TEST_F(CEventMessageFormatterTest, TheLastOfSeveralMessageFilesIsTriedFirst)
{
    WriteComputerFile(REMOTE, "C:\\Apps\\first.dll",
                      "MessageId=7\nfirst %1\n.\nMessageId=8\nonly first\n.\n");
    WriteComputerFile(REMOTE, "C:\\Apps\\second.dll", "MessageId=7\nsecond %1\n.\n");
    RegisterEventSource(REMOTE, LOG, "Two", "C:\\Apps\\first.dll;C:\\Apps\\second.dll");
    EventLogRecord record = MakeRecord(7, {"x"});
    record.strSource = "Two";
    EXPECT_EQ(m_formatter.GetRemoteDescription(REMOTE, record, LOG), "second x");
    record.nEventId = 8;
    EXPECT_EQ(m_formatter.GetRemoteDescription(REMOTE, record, LOG), "only first");
}

// Each path lands on this computer's file, either through ".." or through the link "outside" made
// inside PC2's folder. A fresh formatter per path keeps cached results from carrying over between
// paths. Refusal shows as the joined strings and an empty category.
TEST_F(CEventMessageFormatterTest, MessageFilesOutsideTheComputersFolderAreRefused)
{
    // A real message file of this computer, reachable from PC2's folder through ".." and a link.
    const QString strLocal = Hosts::LocalComputerName();
    const QString strOutside = WriteComputerFile(strLocal, "C:\\secret.dll", "MessageId=7\nleaked %1\n.\n");
    QString strFolder;
    ASSERT_EQ(Hosts::ComputerFolder(REMOTE, strFolder), ERROR_SUCCESS);
    ASSERT_TRUE(QFile::link(QFileInfo(strOutside).absolutePath(), strFolder + "/outside"));

    const QString paths[] = {
        "C:\\..\\" + strLocal + "\\secret.dll",
        "C:\\outside\\secret.dll",
        "%SystemRoot%\\..\\..\\" + strLocal + "\\secret.dll",
    };
    for (const QString& strPath : paths) {
        RegisterEventSource(REMOTE, LOG, "Escape", strPath, strPath);
        EventLogRecord record = MakeRecord(7, {"a", "b"}, 7);
        record.strSource = "Escape";
        CEventMessageFormatter formatter;
        EXPECT_EQ(formatter.GetRemoteDescription(REMOTE, record, LOG), "a\r\nb") << strPath.toStdString();
        EXPECT_EQ(formatter.GetRemoteCategory(REMOTE, record, LOG), "") << strPath.toStdString();
    }
}

// GetDescription and GetCategory use this computer's registration under "Application". The same
// record read as coming from PC2 finds no source there and falls back to its string.
TEST_F(CEventMessageFormatterTest, LocalRecordsUseThisComputersRegistrationAndFolder)
{
    const QString strLocal = Hosts::LocalComputerName();
    WriteComputerFile(strLocal, "C:\\Tools\\tool.dll",
                      "MessageId=9\nTool says %1\n.\nMessageId=3\nTools\n.\n");
    RegisterEventSource(strLocal, "Application", "Tool", "C:\\Tools\\tool.dll", "C:\\Tools\\tool.dll");
    EventLogRecord record = MakeRecord(9, {"hello"}, 3);
    record.strSource = "Tool";
    EXPECT_EQ(m_formatter.GetDescription(record, "Application"), "Tool says hello");
    EXPECT_EQ(m_formatter.GetCategory(record, "Application"), "Tools");
    // PC2 has no such source.
    EXPECT_EQ(m_formatter.GetRemoteDescription(REMOTE, record, "Application"), "hello");
}

TEST_F(CEventMessageFormatterTest, AccountsComeFromTheAccountTablesLocalAndRemote)
{
    const QString strLocal = Hosts::LocalComputerName();
    AddAccount(REMOTE, SID_ALICE, "TARVEX", "alice", SidTypeUser);
    AddAccount(REMOTE, SID_ADMINS, "BUILTIN", "Administrators", SidTypeAlias);
    AddAccount(strLocal, SID_BOB, "TARVEX", "bob", SidTypeDeletedAccount);
    AddAccount(strLocal, SID_ALICE, "", "alice-here", SidTypeUser);

    struct Case
    {
        const char* pWhat;
        QString strUser;
        QString strRemote;
        QString strLocal;
    };
    // Remote lookups try PC2's table first, then this computer's, as the deleted account shows.
    // Local lookups use this computer's table only. A user is shown as "domain\name", while an
    // alias or an empty domain shows the bare name. A deleted account gets " (Deleted)". Text that
    // is not a SID is returned as it stands.
    const Case cases[] = {
        {"a user", SID_ALICE, "TARVEX\\alice", "alice-here"},
        {"an alias: the name alone", SID_ADMINS, "Administrators", ""},
        {"remote falls back to this computer; deleted", SID_BOB, "TARVEX\\bob (Deleted)",
         "TARVEX\\bob (Deleted)"},
        {"unknown", "S-1-5-21-9-9-9-9", "", ""},
        {"no user", "", "", ""},
        {"a login name is its own account", "carol", "carol", "carol"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_formatter.GetRemoteAccountName(REMOTE, UserRecord(c.strUser)), c.strRemote) << c.pWhat;
        EXPECT_EQ(m_formatter.GetAccountName(UserRecord(c.strUser)), c.strLocal) << c.pWhat;
    }
    // Found accounts are kept; a record without a user or an unknown SID adds nothing.
    EXPECT_EQ(m_formatter.GetCacheSizes().nAccounts, 5);
}

TEST_F(CEventMessageFormatterTest, OnlyAWellFormedSidIsLookedUpAnyOtherUserIsItsOwnAccount)
{
    AddAccount(REMOTE, "S-1-5-21-1-2-3-500", "TARVEX", "admin", SidTypeUser);
    struct Case
    {
        QString strUser;
        QString strRemote;
        QString strLocal;
    };
    // A SID is looked up only with revision 1 and an authority in decimal or as 0x with twelve hex
    // digits. It also needs at least one sub-authority, each fitting in 32 bits, with no trailing
    // dash. The hex spelling of authority 5 finds the same account as the decimal one. Any other
    // text is shown unchanged, both remotely and locally.
    const Case cases[] = {
        {"S-1-5-21-1-2-3-500", "TARVEX\\admin", ""},
        {"S-1-0x000000000005-21-1-2-3-500", "TARVEX\\admin", ""},
        {"s-jones", "s-jones", "s-jones"},
        {"S-", "S-", "S-"},
        {"S-1-", "S-1-", "S-1-"},
        {"S-1-5", "S-1-5", "S-1-5"},
        {"S-1-5-x", "S-1-5-x", "S-1-5-x"},
        {"S-1-5-21-", "S-1-5-21-", "S-1-5-21-"},
        {"S-2-5-21", "S-2-5-21", "S-2-5-21"},
        {"S-1-5-99999999999", "S-1-5-99999999999", "S-1-5-99999999999"}, // past 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_formatter.GetRemoteAccountName(REMOTE, UserRecord(c.strUser)), c.strRemote)
            << c.strUser.toStdString();
        EXPECT_EQ(m_formatter.GetAccountName(UserRecord(c.strUser)), c.strLocal) << c.strUser.toStdString();
    }
}

TEST_F(CEventMessageFormatterTest, SidInsertionStringsBecomeAccountNames)
{
    AddAccount(REMOTE, SID_ALICE, "TARVEX", "alice", SidTypeUser);
    AddAccount(Hosts::LocalComputerName(), SID_BOB, "HERE", "bob", SidTypeUser);
    // "%{SID}" insertion strings are replaced by account names. For a PC2 record only PC2's table
    // is searched, so a SID known only here stays as written. A SID known nowhere stays as written
    // too.
    const QString strAlice = "%{" + SID_ALICE + "}";
    const QString strBob = "%{" + SID_BOB + "}";
    EXPECT_EQ(Describe(0x40000067, {strAlice}), "Error: TARVEX\\alice");
    // Remote SIDs are looked up on the computer alone.
    EXPECT_EQ(Describe(0x40000067, {strBob}), "Error: " + strBob);
    EventLogRecord local = MakeRecord(0x12345, {strBob, "%{S-1-5-21-9-9}"});
    EXPECT_EQ(m_formatter.GetDescription(local, LOG), "HERE\\bob\r\n%{S-1-5-21-9-9}");
}

TEST_F(CEventMessageFormatterTest, ASecondRecordIsDescribedFromTheCache)
{
    // The second call is answered from the description cache, so it survives unregistering. New
    // strings miss the cache, and with the source gone they fall back to the joined strings.
    EXPECT_EQ(Describe(0x40000064, {"C:", "93"}), "The disk C: is 93 percent full.\r\n");
    UnregisterDisk();
    EXPECT_EQ(Describe(0x40000064, {"C:", "93"}), "The disk C: is 93 percent full.\r\n");
    // Other strings make another key, and the source is gone.
    EXPECT_EQ(Describe(0x40000064, {"C:", "94"}), "C:\r\n94");
}

TEST_F(CEventMessageFormatterTest, RecordsWhosePartsReadAlikeWhenJoinedAreEachDescribedByThemselves)
{
    // "The disk %1 is %2 percent full.%n"
    struct Case
    {
        const char* pWhat;
        QStringList astrFirst;
        QStringList astrSecond;
        QString strSecond;
    };
    // The strings in each pair would read alike if joined with a dash. The cache key must still
    // keep them apart, or the second record would get the first one's text. A fresh formatter per
    // case keeps the cases independent.
    const Case cases[] = {
        {"a dash inside a string", {"a-b"}, {"a", "b"}, "The disk a is b percent full.\r\n"},
        {"an empty string", {"", "-b"}, {"-", "b"}, "The disk - is b percent full.\r\n"},
        {"one string more", {"a"}, {"a", ""}, "The disk a is  percent full.\r\n"},
    };
    for (const Case& c : cases) {
        CEventMessageFormatter formatter;
        formatter.GetRemoteDescription(REMOTE, MakeRecord(0x40000064, c.astrFirst), LOG);
        EXPECT_EQ(formatter.GetRemoteDescription(REMOTE, MakeRecord(0x40000064, c.astrSecond), LOG),
                  c.strSecond)
            << c.pWhat;
    }

    // The log "System" with the source "Disk-Check", then the log "System-Disk" with the source
    // "Check", which nobody registered.
    RegisterEventSource(REMOTE, LOG, "Disk-Check", "%SystemRoot%\\System32\\diskmsg.dll",
                        "%SystemRoot%\\System32\\diskcat.dll");
    EventLogRecord first = MakeRecord(0x40000064, {"C:", "93"}, 1);
    first.strSource = "Disk-Check";
    EventLogRecord second = first;
    second.strSource = "Check";
    // The same holds for log and source names. "System" with "Disk-Check" must not answer for
    // "System-Disk" with "Check", which is unregistered and so falls back to empty text and joined
    // strings.
    EXPECT_EQ(m_formatter.GetRemoteCategory(REMOTE, first, LOG), "Disk Check");
    EXPECT_EQ(m_formatter.GetRemoteCategory(REMOTE, second, LOG + "-Disk"), "");
    EXPECT_EQ(m_formatter.GetRemoteDescription(REMOTE, first, LOG), "The disk C: is 93 percent full.\r\n");
    EXPECT_EQ(m_formatter.GetRemoteDescription(REMOTE, second, LOG + "-Disk"), "C:\r\n93");
}

TEST_F(CEventMessageFormatterTest, TheCachesKeepTheMostRecentlyUsedWithinTheirLimit)
{
    // With a limit of 2, the sequence A, B, A, C leaves A and C cached. Once the source is
    // unregistered, A is still described from the cache and B falls back to its string. After 50
    // further lookups, both the description cache and the path cache stay at two entries or fewer.
    CEventMessageFormatter formatter(2);
    const auto describe = [&formatter](const QString& strDisk) {
        return formatter.GetRemoteDescription(REMOTE, MakeRecord(0x40000065, {strDisk}), LOG);
    };
    EXPECT_EQ(describe("A:"), "Checked A: and found nothing.");
    EXPECT_EQ(describe("B:"), "Checked B: and found nothing.");
    EXPECT_EQ(describe("A:"), "Checked A: and found nothing."); // A is the recent one now
    EXPECT_EQ(describe("C:"), "Checked C: and found nothing."); // B goes
    EXPECT_EQ(formatter.GetCacheSizes().nDescriptions, 2);

    UnregisterDisk();
    EXPECT_EQ(describe("A:"), "Checked A: and found nothing.");
    EXPECT_EQ(describe("B:"), "B:");
    for (int i = 0; i < 50; ++i)
        describe(QString::number(i));
    const CEventMessageFormatter::CacheSizes sizes = formatter.GetCacheSizes();
    EXPECT_LE(sizes.nDescriptions, 2);
    EXPECT_LE(sizes.nPaths, 2);
}

TEST(EventMessageFormatter, SidsFromTheirTextualForm)
{
    struct Case
    {
        QString strText;
        QString strSid; // empty: none
    };
    // An optional %{ } wrapper is accepted. Authority 0x000000000005 reads as 5, and an authority
    // too large for 32 bits is printed back in hex. Sub-authorities past the eighth are dropped. A
    // short hex authority, a missing sub-authority, one past 32 bits, or empty text gives no SID.
    const Case cases[] = {
        {"S-1-5-21-1004-2001-3002-1001", "S-1-5-21-1004-2001-3002-1001"},
        {"%{S-1-5-32-544}", "S-1-5-32-544"},
        {"S-1-0x000000000005-18", "S-1-5-18"},
        {"S-1-0x010203040506-7", "S-1-0x010203040506-7"},
        {"S-1-5-1-2-3-4-5-6-7-8-9-10", "S-1-5-1-2-3-4-5-6-7-8"}, // at most 8 sub-authorities
        {"S-1-5", ""},
        {"S-1-0x05-18", ""},
        {"S-1-5-99999999999", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> sid = CEventMessageFormatter::SidFromText(c.strText);
        EXPECT_EQ(sid ? Sids::ToText(*sid) : QString(), c.strSid) << c.strText.toStdString();
    }
}
