/*
 * Tests that report definitions survive a save and a load through their XML file, that each save
 * keeps the file it replaces as a numbered archive copy, and that loading reads only the
 * definitions inside the definitions element, with defaults for attributes that are missing or
 * malformed. One helper builds a definition with many fields set, so the equality check after the
 * round trip covers them. Another reads a file's raw bytes, or empty bytes when the file cannot be
 * opened.
 */
#include "console/sysaudit/SysAuditReportDefns.h"

#include "Common/TextFile.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

CSysAuditReportDefn Defn(const QString& strTitle, const QStringList& astrComputers)
{
    CSysAuditReportDefn defn;
    // Reset comes first so that every field not set below starts from its default; the comment
    // holds markup characters, quotes and a non-ASCII sign, so the round trip also covers escaping
    // and UTF-8.
    defn.Reset();
    defn.m_bFilterIsFlags = 1;
    defn.m_nDetail = 3;
    defn.m_nEntries = 2;
    defn.m_nFilter = 1;
    defn.m_nReports = CSysAuditReportDefn::REPORT_STANDARD | CSysAuditReportDefn::REPORT_YEAR;
    defn.m_strCategory = QStringLiteral("Accounts");
    defn.m_strComment = QStringLiteral("Weekly <check> & \"quotes\" \u20ac");
    defn.m_strDetailDesc = QStringLiteral("names and meanings");
    defn.m_strFilterDesc = QStringLiteral("Read, Write");
    defn.m_strPlatform = QStringLiteral("Windows");
    defn.m_strTitle = strTitle;
    defn.m_astrComputers = astrComputers;
    defn.m_astrFilters = {QStringLiteral("R"), QStringLiteral("W")};
    return defn;
}

QByteArray FileText(const QString& strPath)
{
    // Empty bytes stand for an unreadable file, which the isEmpty assertion after the first save
    // catches.
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SysAuditReportDefns, FileRoundTripKeepsAnArchiveCopyOfThePreviousFile)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("TarvexVantrelSystemAuditReportDefns.xml"));

    CSysAuditReportDefns defns;
    defns.Add(Defn(QStringLiteral("Local users"), {QStringLiteral("PC1"), QStringLiteral("PC2")}));
    // No computers: every computer of the platform.
    defns.Add(Defn(QStringLiteral("Shares"), {}));
    // The second definition is switched off so that the round trip covers the enable flag as well
    // as the empty computer list.
    defns.GetAt(1)->m_bEnable = 0;
    defns.Save(strPath);
    const QByteArray first = FileText(strPath);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(first.contains("Adding 2 entries")) << first.toStdString();
    EXPECT_TRUE(first.contains("Computers=\"PC1,PC2\"")) << first.toStdString();
    EXPECT_TRUE(first.contains("Computers=\"\"")) << first.toStdString();

    CSysAuditReportDefns loaded;
    loaded.Load(strPath);
    loaded.Load(strPath); // loading twice gives each definition once
    ASSERT_EQ(loaded.GetCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(*loaded.GetAt(i), *defns.GetAt(i)) << i;
    EXPECT_TRUE(loaded.GetAt(1)->m_astrComputers.isEmpty());

    // The second save keeps the first file as it was.
    loaded.RemoveAll();
    // The file already exists here, so this save leaves the first file's bytes in a copy numbered
    // 00000 beside it.
    loaded.Save(strPath);
    const QStringList astrCopies = QDir(dir.path()).entryList({QStringLiteral("*_prev_*.xml")});
    ASSERT_EQ(astrCopies,
              QStringList({QStringLiteral("TarvexVantrelSystemAuditReportDefns_prev_00000.xml")}));
    EXPECT_EQ(FileText(dir.filePath(astrCopies[0])), first);
    // An empty list still writes its element, counting no entry, and loads as empty.
    EXPECT_TRUE(FileText(strPath).contains("Adding 0 entries"));
    CSysAuditReportDefns empty;
    empty.Add(Defn(QStringLiteral("stale"), {}));
    // Loading replaces what the list held: the stale definition added just before is gone, not
    // kept beside the file's contents.
    empty.Load(strPath);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(SysAuditReportDefns, LoadingReadsOnlyWhatTheFileMeans)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("defns.xml"));
    // The definition inside the other element lies outside the definitions element, so the count
    // of two shows it is not read.
    CTextFile(strPath).WriteLines({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<tarvex xml:lang=\"EN\">",
        "<other><defn Title=\"not in the list\"/></other>",
        "<systemauditdefns>",
        // Param is a mark of the running dialog, never read; Filter missing reads as 0; a comma
        // in a name splits it; unknown attributes are ignored.
        "<defn Enable=\"1\" Param=\"1\" Computers=\"PC1,Lab,B\" Filters=\"a,,b\" Detail=\"2x\" "
        "Reports=\"15\" Title=\"Users\" Colour=\"red\"/>",
        "<defn Title=\"Shares\" Entries=\"1\" Filter=\"2\"/>",
        "</systemauditdefns>",
        "</tarvex>",
    });
    CSysAuditReportDefns defns;
    defns.Load(strPath);
    ASSERT_EQ(defns.GetCount(), 2);
    const CSysAuditReportDefn& users = *defns.GetAt(0);
    EXPECT_EQ(users.m_bDelete, 0);
    EXPECT_EQ(users.m_nFilter, 0);
    // Detail "2x" reads as 2, which the detail text shows as "Full 1"; Reports 15 has all four
    // report bits set, giving all four names.
    EXPECT_EQ(users.m_nDetail, 2);
    EXPECT_EQ(users.m_astrComputers, QStringList({"PC1", "Lab", "B"}));
    EXPECT_EQ(users.m_astrFilters, QStringList({"a", "", "b"}));
    EXPECT_EQ(users.GetReportsText(), "Standard, Week, Month, Year");
    EXPECT_EQ(users.GetDetailText(), "Full 1");
    const CSysAuditReportDefn& shares = *defns.GetAt(1);
    // Enable is missing from this definition, so it reads as 0.
    EXPECT_EQ(shares.m_bEnable, 0);
    EXPECT_EQ(shares.GetEntriesText(), "Changed only (Brief)");
    EXPECT_EQ(shares.GetFilterText(), "Any");
    EXPECT_EQ(shares.GetReportsText(), "");

    // Removing marked definitions keeps the others in order.
    defns.Add(*defns.GetAt(0));
    // The copy of Users was appended at index 2; marking it and the first leaves Shares alone.
    defns.GetAt(0)->m_bDelete = 1;
    defns.GetAt(2)->m_bDelete = 1;
    defns.RemoveMarked();
    ASSERT_EQ(defns.GetCount(), 1);
    EXPECT_EQ(defns.GetAt(0)->m_strTitle, "Shares");

    CSysAuditReportDefns missing;
    // A file that does not exist loads as an empty list.
    missing.Load(dir.filePath(QStringLiteral("none.xml")));
    EXPECT_EQ(missing.GetCount(), 0);
}
