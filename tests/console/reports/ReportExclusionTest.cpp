/*
 * Exercises the exclusion helpers. GetExclusionText picks the field each record kind is matched
 * on. AddExclusionTexts and RemoveExclusionTexts edit a CExclusionList and return an
 * EXCLUSION_EDIT holding the number of entries changed and the texts that disabled entries block.
 * The CSharedExclusionList singleton saves the list it points to and emits Changed. The first
 * tests work on local lists only. The fixture tests share the singleton and the list's file on
 * disk, so SetUp removes that file and TearDown detaches the list before the fixture's own list is
 * destroyed.
 */
#include "console/reports/ReportExclusion.h"

#include "console/reports/ExclusionList.h"
#include "console/reports/ReportPlatform.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Collects each entry's text in list position order, so one comparison checks both which entries
// exist and where new ones were placed.
QStringList Texts(const CExclusionList& list)
{
    QStringList astrTexts;
    for (int i = 0; i < list.GetSize(); ++i)
        astrTexts.append(list.GetAt(i).m_strText);
    return astrTexts;
}

// Each record kind is matched on a different field; setting only that field and reading it back
// shows GetExclusionText reads the right one for every kind.
TEST(ReportExclusion, TextOfEachKind)
{
    CLogRecordALL all;
    all.GetRecordText() = QStringLiteral("all text");
    CLogRecordOpenVMS vms;
    vms.GetMessage() = QStringLiteral("vms message");
    CLogRecordOther other;
    other.GetRecordText() = QStringLiteral("other text");
    CLogRecordSNMP snmp;
    snmp.GetVarValue() = QStringLiteral("var value");
    CLogRecordSyslog syslog;
    syslog.GetMessage() = QStringLiteral("syslog message");
    CLogRecordWindows windows;
    windows.GetText() = QStringLiteral("windows text");
    EXPECT_EQ(GetExclusionText(all), "all text");
    EXPECT_EQ(GetExclusionText(vms), "vms message");
    EXPECT_EQ(GetExclusionText(other), "other text");
    EXPECT_EQ(GetExclusionText(snmp), "var value");
    EXPECT_EQ(GetExclusionText(syslog), "syslog message");
    EXPECT_EQ(GetExclusionText(windows), "windows text");
}

TEST(ReportExclusion, AddKeepsOneEntryPerTextAndNamesTextsThatDisabledEntriesBlock)
{
    CExclusionList list;
    // Here "cron" is a disabled entry matched as contained text, "ntpd" an enabled contained-text
    // entry, and "link down" a disabled exact entry.
    list.Add(PLATFORM_SYSLOG, FALSE, FALSE, FALSE, QStringLiteral("cron"));
    list.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("ntpd"));
    list.Add(PLATFORM_SYSLOG, FALSE, TRUE, FALSE, QStringLiteral("link down"));

    const EXCLUSION_EDIT edit = AddExclusionTexts(list, PLATFORM_SYSLOG,
                                                  {"disk full", "disk full", "disk full",
                                                   // Covered by the disabled entries, twice the same.
                                                   "cron started", "cron started", "link down",
                                                   // Covered by an enabled entry: already hidden.
                                                   "ntpd synced"});
    // Three copies of "disk full" make one new entry, so the count is 1. "cron started" matches
    // "cron" as contained text yet is listed only once. "ntpd synced" is neither added nor listed,
    // because an enabled entry already hides it.
    EXPECT_EQ(edit.nChanged, 1);
    EXPECT_EQ(edit.astrCoveredByDisabled, QStringList({"cron started", "link down"}));
    EXPECT_EQ(Texts(list), QStringList({"cron", "ntpd", "link down", "disk full"}));
    // The new entry goes after the existing ones: enabled, exact and unflagged, and carrying the
    // checksum of its own text.
    const CExclusionEntry& added = list.GetAt(3);
    EXPECT_EQ(added.m_nPlatform, PLATFORM_SYSLOG);
    EXPECT_TRUE(added.m_bEnable);
    EXPECT_TRUE(added.m_bExact);
    EXPECT_FALSE(added.m_bFlag);
    EXPECT_EQ(added.m_dwChecksum, CExclusionList::GetChecksum(QStringLiteral("disk full")));

    // Entries of one kind neither cover nor block texts of another.
    const EXCLUSION_EDIT windows = AddExclusionTexts(list, PLATFORM_WINDOWS, {"cron started"});
    // The syslog entry "cron" does not match a Windows text, so the text is added and nothing is
    // reported as blocked.
    EXPECT_EQ(windows.nChanged, 1);
    EXPECT_TRUE(windows.astrCoveredByDisabled.isEmpty());
}

TEST(ReportExclusion, RemoveTakesOnlyExactEntriesOfTheKind)
{
    CExclusionList list;
    list.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("disk"));
    list.Add(PLATFORM_WINDOWS, TRUE, TRUE, FALSE, QStringLiteral("disk"));
    list.Add(PLATFORM_SYSLOG, FALSE, TRUE, FALSE, QStringLiteral("fan failed"));
    list.Add(PLATFORM_SYSLOG, TRUE, TRUE, TRUE, QStringLiteral("flagged"));

    const EXCLUSION_EDIT edit =
        RemoveExclusionTexts(list, PLATFORM_SYSLOG, {"disk", "fan failed", "flagged", "not listed"});
    // Only "fan failed" is removed: it is a syslog entry that is exact and unflagged, and being
    // disabled does not keep it. "not listed" matches nothing and adds nothing to the count.
    EXPECT_EQ(edit.nChanged, 1);
    // The contains entry, the other kind's entry and the flagged entry stay.
    EXPECT_EQ(Texts(list), QStringList({"disk", "disk", "flagged"}));
    // Index 0 is the contained-text "disk" and index 1 the Windows one, so the remaining entries
    // keep their order.
    EXPECT_FALSE(list.GetAt(0).m_bExact);
    EXPECT_EQ(list.GetAt(1).m_nPlatform, PLATFORM_WINDOWS);
}

class CSharedExclusionListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts without a saved list, so Load later reads only what that test
        // committed.
        QFile::remove(CExclusionList::GetFilePath());
        CSharedExclusionList::Get().SetList(&m_list);
        // Using m_receiver as the connection's context drops the connection when the fixture is
        // destroyed, so the lambda never outlives the this it captures.
        QObject::connect(&CSharedExclusionList::Get(), &CSharedExclusionList::Changed, &m_receiver,
                         [this](int nPlatform) { m_anNotices.append(nPlatform); });
    }
    void TearDown() override
    {
        // Detaching first leaves the singleton with no pointer to m_list once the fixture is gone;
        // the two removals then clear whichever of a folder or a file the test left at the list's
        // path.
        CSharedExclusionList::Get().SetList(nullptr);
        QDir().rmdir(CExclusionList::GetFilePath());
        QFile::remove(CExclusionList::GetFilePath());
    }

    CExclusionList m_list;
    QObject m_receiver;
    QList<int> m_anNotices;
};

TEST_F(CSharedExclusionListTest, CommitSavesTheListAndTellsTheWindows)
{
    m_list.Add(PLATFORM_SNMP, TRUE, TRUE, FALSE, QStringLiteral("coldStart"));
    QString strError;
    // A successful commit writes the file and sends one notice carrying the committed kind.
    EXPECT_TRUE(CSharedExclusionList::Get().Commit(PLATFORM_SNMP, &strError)) << strError.toStdString();
    EXPECT_EQ(m_anNotices, QList<int>({PLATFORM_SNMP}));
    CExclusionList read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(Texts(read), QStringList({"coldStart"}));
}

TEST_F(CSharedExclusionListTest, FailedSaveIsToldAndTheWindowsStillFollowTheList)
{
    // A folder where the file belongs cannot be written over.
    ASSERT_TRUE(QDir().mkpath(CExclusionList::GetFilePath()));
    m_list.Add(PLATFORM_SNMP, TRUE, TRUE, FALSE, QStringLiteral("coldStart"));
    QString strError;
    EXPECT_FALSE(CSharedExclusionList::Get().Commit(PLATFORM_SNMP, &strError));
    EXPECT_FALSE(strError.isEmpty());
    // The notice still goes out exactly once, even though the save failed.
    EXPECT_EQ(m_anNotices, QList<int>({PLATFORM_SNMP}));

    // Without a list there is nothing to save and nobody to tell.
    CSharedExclusionList::Get().SetList(nullptr);
    EXPECT_FALSE(CSharedExclusionList::Get().Commit(PLATFORM_SNMP, &strError));
    // The count staying at one shows that no Changed signal went out for the commit without a
    // list.
    EXPECT_EQ(m_anNotices.size(), 1);
}

} // namespace
