#include "console/reports/ExclusionList.h"

#include "Common/TextFile.h"
#include "console/reports/ReportPlatform.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/Fifo.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The lines of a list file without its "#" header.
QStringList KeyedLines(const QString& strPath)
{
    QStringList astrLines;
    CTextFile(strPath).ReadLines(astrLines, true);
    return astrLines;
}

void WriteLines(const QString& strPath, const QStringList& astrLines)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((astrLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

QString TestPath(const char* pszName)
{
    const QString strPath = TestEnvironment::Root().FilePath(QString::fromUtf8(pszName));
    QFile::remove(strPath);
    QFile::remove(strPath + QStringLiteral(".damaged"));
    return strPath;
}

QStringList Texts(const CExclusionList& list)
{
    QStringList astrTexts;
    for (int i = 0; i < list.GetSize(); ++i)
        astrTexts.append(list.GetAt(i).m_strText);
    return astrTexts;
}

TEST(ExclusionList, Checksum)
{
    const struct
    {
        QString strText;
        DWORD dwChecksum;
    } CASES[] = {
        {QString(), 0xC0DEFEED},
        {QStringLiteral("abc"), 0xC140FFB1},
        // Odd places count in the high half: "ba" differs from "ab".
        {QStringLiteral("ab"), 0xC0DEFEED + 0x61 + (0x62u << 16)},
        {QStringLiteral("ba"), 0xC0DEFEED + 0x62 + (0x61u << 16)},
        // The sum keeps its low 32 bits.
        {QString(QChar(0xFFFF)) + QChar(0xFFFF), DWORD(0xC0DEFEEDull + 0xFFFF + (0xFFFFull << 16))},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(CExclusionList::GetChecksum(c.strText), c.dwChecksum) << c.strText.toStdString();
}

TEST(ExclusionList, Matching)
{
    CExclusionList list;
    list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("disk full"));
    list.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("cron"));
    list.Add(PLATFORM_WINDOWS, FALSE, FALSE, FALSE, QStringLiteral("Logon"));
    const struct
    {
        int nPlatform;
        const char* pszText;
        BOOL bEnabledOnly;
        BOOL bExcluded;
    } CASES[] = {
        {PLATFORM_SYSLOG, "disk full", TRUE, TRUE},
        {PLATFORM_SYSLOG, "Disk full", TRUE, FALSE},     // exact: case counts
        {PLATFORM_SYSLOG, "disk full!", TRUE, FALSE},    // exact: one more character
        {PLATFORM_SYSLOG, "cron job", TRUE, TRUE},       // contains: at the start
        {PLATFORM_SYSLOG, "a cron job", TRUE, TRUE},     // in the middle
        {PLATFORM_SYSLOG, "anacron", TRUE, TRUE},        // at the end
        {PLATFORM_SYSLOG, "CRON", TRUE, FALSE},          // no case folding
        {PLATFORM_ALL, "disk full", TRUE, FALSE},        // kinds never affect each other
        {PLATFORM_WINDOWS, "Logon failed", TRUE, FALSE}, // a disabled entry filters nothing
        {PLATFORM_WINDOWS, "Logon failed", FALSE, TRUE},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(list.IsExcluded(c.nPlatform, QString::fromUtf8(c.pszText), c.bEnabledOnly), c.bExcluded)
            << c.nPlatform << " " << c.pszText << " " << c.bEnabledOnly;
}

TEST(ExclusionList, StoredChecksumDecidesExactButNotContainsEntries)
{
    CExclusionList list;
    list.Add(PLATFORM_SNMP, TRUE, TRUE, FALSE, QStringLiteral("trap"));
    list.Add(PLATFORM_OTHER, TRUE, FALSE, FALSE, QStringLiteral("noise"));
    list.GetAt(0).m_dwChecksum ^= 1;
    list.GetAt(1).m_dwChecksum ^= 1;
    EXPECT_FALSE(list.IsExcluded(PLATFORM_SNMP, QStringLiteral("trap"), TRUE));
    EXPECT_TRUE(list.IsExcluded(PLATFORM_OTHER, QStringLiteral("more noise"), TRUE));
}

TEST(ExclusionList, EmptyContainsEntryMatchesEveryTextOfItsKind)
{
    CExclusionList list;
    list.Add(PLATFORM_OPENVMS, TRUE, FALSE, FALSE, QString());
    EXPECT_TRUE(list.IsExcluded(PLATFORM_OPENVMS, QStringLiteral("anything"), TRUE));
    EXPECT_TRUE(list.IsExcluded(PLATFORM_OPENVMS, QString(), TRUE));
    EXPECT_FALSE(list.IsExcluded(PLATFORM_OTHER, QStringLiteral("anything"), TRUE));
}

TEST(ExclusionList, AddIsRefusedForACoveredTextAndRemoveNeedsTheSameFlags)
{
    CExclusionList list;
    list.Add(PLATFORM_SYSLOG, FALSE, FALSE, FALSE, QStringLiteral("cron"));
    list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("anacron started")); // covered, disabled
    list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("cro"));             // not covered
    list.Add(PLATFORM_ALL, TRUE, TRUE, FALSE, QStringLiteral("cron"));               // other kind
    ASSERT_EQ(Texts(list), QStringList({"cron", "cro", "cron"}));
    EXPECT_EQ(list.GetAt(1).m_dwChecksum, CExclusionList::GetChecksum(QStringLiteral("cro")));

    // The view's remove (exact, flag 0) leaves the contains entry of the same text.
    list.Remove(PLATFORM_SYSLOG, TRUE, FALSE, QStringLiteral("cron"));
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.Find(PLATFORM_SYSLOG, FALSE, TRUE, QStringLiteral("cron")), -1);
    EXPECT_EQ(list.Find(PLATFORM_SYSLOG, FALSE, FALSE, QStringLiteral("cron")), 0);
    list.Remove(PLATFORM_ALL, TRUE, FALSE, QStringLiteral("cron"));
    EXPECT_EQ(Texts(list), QStringList({"cron", "cro"}));
}

TEST(ExclusionList, CopyAndAssignmentTakeEveryField)
{
    CExclusionList source;
    source.Add(PLATFORM_WINDOWS, TRUE, FALSE, TRUE, QStringLiteral("one"));
    source.Add(PLATFORM_SNMP, FALSE, TRUE, FALSE, QStringLiteral("two"));
    source.GetAt(0).m_dwChecksum = 7;
    CExclusionList target;
    target.Add(PLATFORM_ALL, TRUE, TRUE, FALSE, QStringLiteral("replaced"));
    EXPECT_EQ(target.Copy(source), 2);
    target = source;
    ASSERT_EQ(target.GetSize(), 2);
    const CExclusionEntry& entry = target.GetAt(0);
    EXPECT_TRUE(entry.m_bEnable);
    EXPECT_FALSE(entry.m_bExact);
    EXPECT_TRUE(entry.m_bFlag);
    EXPECT_EQ(entry.m_strText, "one");
    EXPECT_EQ(entry.m_dwChecksum, 7u);
    EXPECT_EQ(entry.m_nPlatform, PLATFORM_WINDOWS);
    // Copies, not shared entries.
    target.GetAt(1).m_strText = QStringLiteral("changed");
    EXPECT_EQ(source.GetAt(1).m_strText, "two");
}

// ---- The file ------------------------------------------------------------------------------------

TEST(ExclusionListFile, LayoutOfAnEntry)
{
    const QString strPath = TestPath("layout.txt");
    CExclusionList list;
    list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("abc"));
    list.Add(PLATFORM_ALL, FALSE, FALSE, TRUE, QString());
    ASSERT_TRUE(list.WriteFile(strPath));
    EXPECT_EQ(KeyedLines(strPath),
              QStringList({"105 1", "100 1", "101 0", "102 3242262449", "103 2", "104 610062006300", "-@-",
                           "105 0", "100 0", "101 1", "102 3235839725", "103 9", "104 ", "-@-"}));
    QStringList astrAll;
    CTextFile(strPath).ReadAll(astrAll);
    EXPECT_TRUE(astrAll.first().startsWith(u'#'));
    EXPECT_TRUE(astrAll.join(u'\n').contains(QStringLiteral("Exclusion List")));
}

TEST(ExclusionListFile, RoundTripKeepsEveryCharacterAndField)
{
    const QString strPath = TestPath("roundtrip.txt");
    const QString strText = QStringLiteral("Zeile 1\r\nÜbel €\t") + QString::fromUtf16(u"日本 \U0001F600") +
                            QChar(0x0000) + QStringLiteral("end");
    CExclusionList list;
    list.Add(PLATFORM_WINDOWS, TRUE, TRUE, FALSE, strText);
    list.Add(PLATFORM_OTHER, FALSE, FALSE, TRUE, QStringLiteral("x"));
    list.GetAt(1).m_dwChecksum = 0xFFFFFFFF;
    ASSERT_TRUE(list.WriteFile(strPath));

    CExclusionList read;
    read.Add(PLATFORM_ALL, TRUE, TRUE, FALSE, QStringLiteral("replaced"));
    ASSERT_TRUE(read.ReadFile(strPath));
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read.GetAt(0).m_strText, strText);
    EXPECT_TRUE(read.IsExcluded(PLATFORM_WINDOWS, strText, TRUE));
    const CExclusionEntry& entry = read.GetAt(1);
    EXPECT_FALSE(entry.m_bEnable);
    EXPECT_FALSE(entry.m_bExact);
    EXPECT_TRUE(entry.m_bFlag);
    EXPECT_EQ(entry.m_dwChecksum, 0xFFFFFFFFu);
    EXPECT_EQ(entry.m_nPlatform, PLATFORM_OTHER);
}

TEST(ExclusionListFile, ReadingRules)
{
    const struct
    {
        const char* pszName;
        QStringList astrLines;
        QStringList astrTexts;
    } CASES[] = {
        // The last entry lacks its end line: it is dropped.
        {"unclosed", {"104 6100", "-@-", "104 6200"}, {"a"}},
        // Unknown fields are skipped; a missing field keeps its default.
        {"unknown field", {"999 what", "106 7", "104 6100", "-@-"}, {"a"}},
        // Lower-case digits are read as the writer's upper-case ones.
        {"lower case", {"104 e900", "-@-"}, {QString(QChar(0xE9))}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszName);
        const QString strPath = TestPath("rules.txt");
        WriteLines(strPath, QStringList({"# header"}) + c.astrLines);
        CExclusionList list;
        QString strError;
        EXPECT_TRUE(list.ReadFile(strPath, &strError)) << strError.toStdString();
        EXPECT_EQ(Texts(list), c.astrTexts);
        if (list.GetSize() > 0) {
            EXPECT_EQ(list.GetAt(0).m_nPlatform, 0);
            EXPECT_FALSE(list.GetAt(0).m_bEnable);
        }
    }
}

TEST(ExclusionListFile, MissingOrHeaderOnlyFileChangesNothing)
{
    const QString strPath = TestPath("header-only.txt");
    CExclusionList list;
    list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("kept"));
    EXPECT_TRUE(list.ReadFile(strPath));
    WriteLines(strPath, {"# Exclusion List", "# Do not edit this file!"});
    EXPECT_TRUE(list.ReadFile(strPath));
    EXPECT_EQ(Texts(list), QStringList({"kept"}));
}

// Something at the list's name that is no file to read (a pipe, a device, a file far over the
// bound) is reported, at once, and the list in force stays as it was.
TEST(ExclusionListFile, WhatIsNotAPlainFileOrIsTooLargeIsReportedAndChangesNothing)
{
    const QString strFifo = TestPath("fifo.txt");
    const CFifo fifo(strFifo);
    const QString strDevice = TestPath("device.txt");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), strDevice));
    const QString strSparse = TestPath("sparse.txt");
    {
        QFile sparse(strSparse);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(2) << 30));
    }
    const struct
    {
        QString strPath;
        const char* pszProblem;
    } cases[] = {
        {strFifo, "is not a plain file"},
        {strDevice, "is not a plain file"},
        {strSparse, "is larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strPath.toStdString());
        CExclusionList list;
        list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("kept"));
        QString strError;
        bool bRead = true;
        EXPECT_TRUE(fifo.ReturnsByItself([&] { bRead = list.ReadFile(c.strPath, &strError); }));
        EXPECT_FALSE(bRead);
        EXPECT_TRUE(strError.contains(c.strPath) && strError.contains(c.pszProblem))
            << strError.toStdString();
        EXPECT_EQ(Texts(list), QStringList({"kept"}));
    }
}

// A damaged file loses nothing: the entries before the damage stay in force, the error names the
// line, and the next save keeps the file aside before writing the list.
TEST(ExclusionListFile, DamagedFileKeepsEntriesBeforeTheDamageAndTheFile)
{
    const struct
    {
        const char* pszName;
        const char* pszDamage;
    } CASES[] = {
        {"odd hex length", "104 610"},
        {"no hex digit", "104 61G0"},
        {"no keyed line", "garbage"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszName);
        const QString strPath = TestPath("damaged.txt");
        WriteLines(strPath, {"# header", "105 1", "100 1", "103 2", "104 6100", "-@-", "105 1", "100 1",
                             "103 2", QString::fromUtf8(c.pszDamage), "-@-", "105 1", "104 6300", "-@-"});
        const QByteArray original = ReadBytes(strPath);

        CExclusionList list;
        QString strError;
        EXPECT_FALSE(list.ReadFile(strPath, &strError));
        EXPECT_TRUE(strError.contains(QStringLiteral("line 10"))) << strError.toStdString();
        EXPECT_TRUE(strError.contains(strPath)) << strError.toStdString();
        EXPECT_EQ(Texts(list), QStringList({"a"}));
        EXPECT_EQ(ReadBytes(strPath), original);

        list.Add(PLATFORM_SYSLOG, TRUE, TRUE, FALSE, QStringLiteral("new"));
        ASSERT_TRUE(list.WriteFile(strPath, &strError)) << strError.toStdString();
        EXPECT_EQ(ReadBytes(strPath + QStringLiteral(".damaged")), original);
        CExclusionList reread;
        ASSERT_TRUE(reread.ReadFile(strPath));
        EXPECT_EQ(Texts(reread), QStringList({"a", "new"}));
    }
}

TEST(ExclusionListFile, LoadAndSaveUseTheCommonDataFolder)
{
    const QString strPath = CExclusionList::GetFilePath();
    EXPECT_TRUE(strPath.endsWith(QStringLiteral("/TarvexVantrelExclusionList.txt"))) << strPath.toStdString();
    EXPECT_TRUE(strPath.startsWith(TestEnvironment::Root().Path())) << strPath.toStdString();
    QFile::remove(strPath);
    CExclusionList list;
    list.Add(PLATFORM_ALL, TRUE, TRUE, FALSE, QStringLiteral("saved"));
    ASSERT_TRUE(list.Save());
    CExclusionList loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(Texts(loaded), QStringList({"saved"}));
    QFile::remove(strPath);
}

// ---- The journal of the shared list --------------------------------------------------------------

TEST(ExclusionListAudit, ChangesOfTheSharedListAreLoggedWithUserKindAndText)
{
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    const size_t nBefore = ReadEventLog(QStringLiteral("."), QStringLiteral("Application")).size();
    CCapturedLog log;
    log.Clear();

    CExclusionList shared;
    shared.SetAudit([] { return QStringLiteral("operator"); });
    shared.Add(PLATFORM_SNMP, TRUE, TRUE, FALSE, QStringLiteral("link\r\ndown"));
    shared.Add(PLATFORM_SNMP, TRUE, TRUE, FALSE, QStringLiteral("link\r\ndown")); // no change, no entry
    shared.Remove(PLATFORM_SNMP, TRUE, FALSE, QStringLiteral("link\r\ndown"));
    CExclusionList edited;
    edited.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("cron"));
    shared.Copy(edited);

    const QStringList astrLines = log.Texts();
    ASSERT_EQ(astrLines.size(), 3) << astrLines.join(u'\n').toStdString();
    EXPECT_TRUE(astrLines[0].contains(QStringLiteral("added"))) << astrLines[0].toStdString();
    EXPECT_TRUE(astrLines[0].contains(QStringLiteral("logged on as operator")));
    EXPECT_TRUE(astrLines[0].contains(QStringLiteral("SNMP Traps")));
    EXPECT_TRUE(astrLines[0].contains(QStringLiteral("\"link down\""))) << astrLines[0].toStdString();
    EXPECT_TRUE(astrLines[1].contains(QStringLiteral("removed")));
    EXPECT_TRUE(astrLines[2].contains(QStringLiteral("added")));
    EXPECT_TRUE(astrLines[2].contains(QStringLiteral("Syslog")));
    EXPECT_TRUE(astrLines[2].contains(QStringLiteral("\"cron\"")));

    const std::vector<EventLogRecord> records =
        ReadEventLog(QStringLiteral("."), QStringLiteral("Application"));
    ASSERT_EQ(records.size(), nBefore + 3);
    const EventLogRecord& record = records[nBefore];
    EXPECT_EQ(record.strSource, "TarvexCorvane");
    EXPECT_EQ(record.nEventType, EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(record.nEventId, 17u);
    ASSERT_EQ(record.astrStrings.size(), 1);
    // The event log keeps the text whole.
    EXPECT_TRUE(record.astrStrings[0].contains(QStringLiteral("\"link\r\ndown\"")))
        << record.astrStrings[0].toStdString();

    // A working copy (the dialog's) writes nothing.
    log.Clear();
    CExclusionList working;
    working.Copy(shared);
    working.RemoveAll();
    EXPECT_TRUE(log.Texts().isEmpty());
}

} // namespace
