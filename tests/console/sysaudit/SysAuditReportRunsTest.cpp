#include "console/sysaudit/SysAuditReport.h"

#include "Common/AppPaths.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/sysaudit/SysAuditReportDefns.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/HookedClock.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SysAuditSeeder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using SysAuditSeeder::RESULTS;

namespace {

const QDateTime NOW = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
// A computer name that looks like a path and holds the separators of a list.
const QString ODD_COMPUTER = QStringLiteral("a,b/../c");

QString ReadUtf8(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every file and folder below the folder, relative to it, sorted.
QStringList Listing(const QString& strFolder)
{
    QStringList astr;
    QDirIterator it(strFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        astr.append(QDir(strFolder).relativeFilePath(it.next()));
    astr.sort();
    return astr;
}

// The pages the catalog links, in catalog order.
QStringList Links(const QString& strHtml)
{
    QStringList astr;
    static const QRegularExpression LINK(QStringLiteral("href=\"(SysAuditRPT\\d{5}\\.html)\""));
    for (auto it = LINK.globalMatch(strHtml); it.hasNext();)
        astr.append(it.next().captured(1));
    return astr;
}

QString Meta(const QString& strPage, const QString& strName)
{
    const QRegularExpression meta(QStringLiteral("<META NAME=\"%1\" CONTENT=\"([^\"]*)\">").arg(strName));
    return meta.match(strPage).captured(1);
}

QStringList RunListing(const QStringList& astrPages)
{
    const QString strFolder = CSysAuditReport::RunFolderName(NOW);
    QStringList astr = {strFolder};
    for (const QString& str :
         astrPages + QStringList{"SysAuditLogfile.txt", "index.html", "shading.gif", "viewer.gif"})
        astr.append(strFolder + "/" + str);
    astr.sort();
    return astr;
}

QStringList Pages(int nCount)
{
    QStringList astr;
    for (int i = 0; i < nCount; ++i)
        astr.append(QStringLiteral("SysAuditRPT%1.html").arg(i, 5, 10, QChar('0')));
    return astr;
}

} // namespace

TEST(SysAuditReportTemplates, TemplatesEndAtTheirMarkerAndTokensAreReplaced)
{
    CSysAuditReport report;
    for (const unsigned nTemplate : {143u, 156u, 157u, 244u, 249u, 250u, 252u}) {
        SCOPED_TRACE(nTemplate);
        const QStringList astrLines = report.LoadTemplate(nTemplate);
        ASSERT_FALSE(astrLines.isEmpty());
        EXPECT_TRUE(astrLines.filter("##-EOF-##").isEmpty());
        EXPECT_FALSE(astrLines.last().isEmpty());
        EXPECT_EQ(report.LoadTemplate(nTemplate), astrLines);
    }
    EXPECT_TRUE(report.LoadTemplate(9999).isEmpty());

    CFakeClock clock(NOW);
    const QStringList astrHead =
        report.HeadFill(QStringLiteral("A & <B>")).Apply(report.LoadTemplate(CSysAuditReport::TEMPLATE_HEAD));
    EXPECT_TRUE(astrHead.contains("<title>A &amp; &lt;B&gt;</title>"));
    QStringList astrFooter = report.LoadTemplate(CSysAuditReport::TEMPLATE_FOOTER);
    CSysAuditReport::ReplaceFooterTokens(astrFooter);
    const QString strFooter = astrFooter.join('\n');
    EXPECT_FALSE(strFooter.contains("###")) << strFooter.toStdString();
    EXPECT_TRUE(strFooter.contains("2026"));
}

// Marker words in the names, the comment and the texts of a catalog entry are text: the catalog is
// that of a plain word of the same length, with the words in its places.
TEST(SysAuditReportTemplates, MarkerWordsInACatalogStayText)
{
    const QString strMarkers = QStringLiteral(
        "STYLE-SHEET style-sheet REPORT-TITLE comment-header comment-contents comment-main H1-HEADER-H1 "
        "H2-HEADER-H2 H2-DESCRIPTION-H2 H3-HEADER-H3 TEXT-REMARK-TEXT ###DATE###");
    const QString strPlain(strMarkers.size(), u'x');
    CFakeClock clock(NOW);
    const auto catalog = [](const QString& strText) {
        std::vector<SYSAUDIT_CATALOG_ENTRY> aEntries(2);
        for (std::size_t i = 0; i < aEntries.size(); ++i) {
            SYSAUDIT_CATALOG_ENTRY& entry = aEntries[i];
            entry.strComputer = strText;
            entry.strCategory = strText;
            entry.strTitle = QStringLiteral("Title %1").arg(i);
            for (const int nPeriod : {0, 1}) {
                SYSAUDIT_PAGE& page = entry.aPages[nPeriod];
                page.bCreated = 1;
                page.nPeriod = nPeriod;
                page.strComment = strText;
                page.strPeriod = strText;
                page.strSummary = strText;
                page.strFile = QStringLiteral("SysAuditRPT%1.html").arg(i * 2 + nPeriod, 5, 10, QChar('0'));
            }
        }
        CSysAuditReport report;
        return report.BuildCatalog(aEntries).join(u'\n');
    };
    QString strMarked = catalog(strMarkers);
    EXPECT_EQ(strMarked.count("<h3>" + strMarkers + ": Title "), 2) << strMarked.toStdString();
    strMarked.replace(strMarkers, strPlain);
    EXPECT_EQ(strMarked, catalog(strPlain));
}

// Stored entries of three computers: PC1 twice (a week apart), PC2 and the odd name once each.
class CSysAuditRunTest : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        LogTables::Create(Db(), {QStringLiteral("TAB_SYS_AUDIT_006")});
        CAppPaths::GetInstance().CreateUserDataFolder();
        QFile::remove(CAppPaths::GetInstance().GetUserDataFolder() +
                      QString::fromUtf16(CSysAuditReportDefns::FILE_NAME));
        CCapturedLog::DiscardHeld();
        ASSERT_TRUE(m_destination.isValid());
    }

    void Seed()
    {
        RESULTS seed;
        seed.strComputer = QStringLiteral("PC1");
        seed.start = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        seed.aEntries = {{"k1", "alice", {"flags", "R"}}, {"k2", "bob", {"flags", "R"}}};
        SysAuditSeeder::Store(m_strDsn, seed);
        seed.start = QDateTime(QDate(2026, 3, 9), QTime(9, 0));
        seed.aEntries = {{"k1", "alice", {"flags", "RW"}}, {"k3", "carol", {"flags", "R"}}};
        SysAuditSeeder::Store(m_strDsn, seed);
        seed.strComputer = QStringLiteral("PC2");
        seed.start = QDateTime(QDate(2026, 3, 9), QTime(10, 0));
        SysAuditSeeder::Store(m_strDsn, seed);
        seed.strComputer = ODD_COMPUTER;
        seed.start = QDateTime(QDate(2026, 3, 9), QTime(11, 0));
        SysAuditSeeder::Store(m_strDsn, seed);
    }

    QString RunFolder() const { return m_destination.filePath(CSysAuditReport::RunFolderName(NOW)); }

    QTemporaryDir m_destination;
};

TEST_P(CSysAuditRunTest, CreateAllReportsWritesEveryPeriodOfTheNewestEntries)
{
    Seed();
    CFakeClock clock(NOW);
    CSysAuditReport report;
    QString strCatalog;
    const SYSAUDIT_RUN run = report.CreateReports(nullptr, m_strDsn, m_destination.path(), TRUE, strCatalog);

    // PC1 has an older entry, so week, month and year are compared; the others stand alone.
    EXPECT_EQ(run.nPagesWritten, 6);
    EXPECT_EQ(run.nPagesFailed, 0);
    EXPECT_EQ(strCatalog, RunFolder() + "/index.html");
    EXPECT_EQ(Listing(m_destination.path()), RunListing(Pages(6)));
    EXPECT_TRUE(report.GetLog().filter(QRegularExpression(" Loaded 3 records$")).size() == 1);

    const QString strIndex = ReadUtf8(strCatalog);
    // Sorted by computer; within one, the standard report first, then week, month and year.
    EXPECT_EQ(Links(strIndex),
              QStringList({"SysAuditRPT00003.html", "SysAuditRPT00000.html", "SysAuditRPT00001.html",
                           "SysAuditRPT00002.html", "SysAuditRPT00004.html", "SysAuditRPT00005.html"}));
    // One heading and one contents link per computer; the odd name is one whole entry.
    EXPECT_TRUE(strIndex.contains("<h2><a name=\"BM00003\">a,b/../c</a></h2>")) << strIndex.toStdString();
    EXPECT_TRUE(strIndex.contains("<a href=\"#BM00001\">PC1</a><br>\n<a href=\"#BM00002\">PC2</a><br>\n"
                                  "<a href=\"#BM00003\">a,b/../c</a><br>"));
    EXPECT_EQ(strIndex.count("<h3>Accounts: Local users</h3>"), 3);
    EXPECT_TRUE(strIndex.contains(
        "<h4><a target=\"_sys_audit\" href=\"SysAuditRPT00000.html\"><img src=\"viewer.gif\" "
        "border=\"0\"></a> "
        "Changes during week commencing Sunday March 01. New (1), Deleted (1), Common (1).</h4>"));
    EXPECT_TRUE(strIndex.contains("<a href=\"SysAuditLogfile.txt\">Logfile</a>"));

    struct Expected
    {
        int nPage;
        const char* pszComputer;
        const char* pszType;
    };
    const Expected PAGES[] = {{0, "PC1", "delta"},    {1, "PC1", "delta"},    {2, "PC1", "delta"},
                              {3, "PC1", "standard"}, {4, "PC2", "standard"}, {5, "a,b/../c", "standard"}};
    for (const Expected& e : PAGES) {
        const QString strPage = ReadUtf8(RunFolder() + "/" + Pages(6)[e.nPage]);
        SCOPED_TRACE(e.nPage);
        EXPECT_EQ(Meta(strPage, "tarvex_computer"), e.pszComputer);
        EXPECT_EQ(Meta(strPage, "tarvex_type"), e.pszType);
    }

    // The log file: one byte per character, lines ending with CR LF, the same lines as the run's log.
    QFile logfile(RunFolder() + "/SysAuditLogfile.txt");
    ASSERT_TRUE(logfile.open(QIODevice::ReadOnly));
    const QByteArray log = logfile.readAll();
    EXPECT_TRUE(log.endsWith("\r\n"));
    EXPECT_TRUE(log.contains(" Pages written 6, failed 0\r\n"));
    EXPECT_EQ(log.count("\r\n"), report.GetLog().size());
}

TEST_P(CSysAuditRunTest, DefinitionsChooseComputersAndReportTypes)
{
    Seed();
    CSysAuditReportDefns defns;
    CSysAuditReportDefn defn;
    defn.Reset();
    defn.SetCategory(QStringLiteral("Accounts"));
    defn.SetTitle(QStringLiteral("Local users"));
    defn.SetReports(CSysAuditReportDefn::REPORT_WEEK | CSysAuditReportDefn::REPORT_STANDARD);
    defn.SetEntries(1);
    defn.SetComment(QStringLiteral("Weekly, all computers"));
    defns.Add(defn);
    // Not enabled: writes and logs nothing.
    defn.SetEnable(0);
    defn.SetComment(QStringLiteral("Switched off"));
    defns.Add(defn);
    // The computer list is compared without regard to case; another title matches nothing.
    defn.SetEnable(1);
    defn.SetComputers({QStringLiteral("pc2")});
    defn.SetReports(CSysAuditReportDefn::REPORT_STANDARD);
    defn.SetComment(QStringLiteral("Second look"));
    defns.Add(defn);
    defn.SetComputers({});
    defn.SetTitle(QStringLiteral("local users"));
    defns.Add(defn);
    defns.Save();

    CFakeClock clock(NOW);
    CSysAuditReport report;
    QString strCatalog;
    const SYSAUDIT_RUN run = report.CreateReports(nullptr, m_strDsn, m_destination.path(), FALSE, strCatalog);
    // PC1: week, then standard; PC2 has no week (nothing older); the odd name: standard; PC2 again.
    EXPECT_EQ(run.nPagesWritten, 5);
    EXPECT_EQ(Listing(m_destination.path()), RunListing(Pages(5)));
    EXPECT_EQ(report.GetLog().filter(QRegularExpression(" Definition$")).size(), 3);
    EXPECT_TRUE(report.GetLog().filter("Switched off").isEmpty());
    EXPECT_EQ(Meta(ReadUtf8(RunFolder() + "/SysAuditRPT00000.html"), "tarvex_type"), "delta");
    EXPECT_EQ(Meta(ReadUtf8(RunFolder() + "/SysAuditRPT00004.html"), "tarvex_computer"), "PC2");

    const QString strIndex = ReadUtf8(strCatalog);
    EXPECT_EQ(Links(strIndex),
              QStringList({"SysAuditRPT00001.html", "SysAuditRPT00000.html", "SysAuditRPT00002.html",
                           "SysAuditRPT00004.html", "SysAuditRPT00003.html"}));
    // PC2's second item: no computer heading, no item heading, only its own comment.
    const qsizetype nSecond = strIndex.indexOf("href=\"SysAuditRPT00004.html\"");
    const qsizetype nFirst = strIndex.indexOf("href=\"SysAuditRPT00002.html\"");
    ASSERT_GT(nFirst, 0);
    const QString strBetween = strIndex.mid(nFirst, nSecond - nFirst);
    EXPECT_FALSE(strBetween.contains("<h2>"));
    EXPECT_FALSE(strBetween.contains("<h3>"));
    EXPECT_TRUE(strBetween.contains("<p>Second look</p>"));
    EXPECT_EQ(strIndex.count("<a href=\"#BM"), 3);
}

TEST_P(CSysAuditRunTest, FilesThatCannotBeWrittenAreMarkedAndCounted)
{
    Seed();
    CFakeClock clock(NOW);
    // Once the run has made its folder: folders in the places of the second page and of the catalog.
    const CHookedClock planting([this] {
        if (QFileInfo(RunFolder()).isDir() && !QFileInfo::exists(RunFolder() + "/index.html")) {
            QDir().mkpath(RunFolder() + "/SysAuditRPT00001.html");
            QDir().mkpath(RunFolder() + "/index.html");
        }
    });
    CSysAuditReport report;
    QString strCatalog;
    const SYSAUDIT_RUN run = report.CreateReports(nullptr, m_strDsn, m_destination.path(), TRUE, strCatalog);
    EXPECT_EQ(run.nPagesWritten, 5);
    EXPECT_EQ(run.nPagesFailed, 1);
    EXPECT_FALSE(run.bCatalogWritten);
    EXPECT_TRUE(strCatalog.isEmpty());
    for (const char* pszName : {"SysAuditRPT00001.html", "index.html"})
        EXPECT_EQ(
            report.GetLog().filter(QStringLiteral("Error writing '%1/%2'").arg(RunFolder(), pszName)).size(),
            1)
            << pszName;
    EXPECT_TRUE(report.GetLog().last().contains("Creating '" + RunFolder() + "/SysAuditLogfile.txt'"));

    // The catalog as it would have been: the page that is not there is named, never linked.
    std::vector<SYSAUDIT_CATALOG_ENTRY> aEntries(1);
    aEntries[0].strComputer = QStringLiteral("PC1");
    aEntries[0].aPages[0] = {
        1,  0,          "", "PC1", "", RunFolder() + "/SysAuditRPT00003.html", "now", "", "Entries (2)",
        "", "standard", 0};
    aEntries[0].aPages[2] = {0,       1,  "", "PC1", "",      RunFolder() + "/SysAuditRPT00001.html",
                             "March", "", "", "",    "delta", 2};
    const QString strIndex = report.BuildCatalog(aEntries).join('\n');
    EXPECT_EQ(Links(strIndex), QStringList({"SysAuditRPT00003.html"}));
    EXPECT_TRUE(strIndex.contains("<b>Not written:</b> Changes during March. . (SysAuditRPT00001.html)"))
        << strIndex.toStdString();
}

TEST_P(CSysAuditRunTest, TheRunFolderFallsBackToTheUserDataFolder)
{
    // No entries: the catalog holds the header and the log link alone.
    CFakeClock clock(NOW);
    const QString strFallback = QDir::cleanPath(CAppPaths::GetInstance().GetUserDataFolder() + "/" +
                                                CSysAuditReport::RunFolderName(NOW));
    for (const QString& strDestination : {m_destination.filePath("missing/deeper"), QString()}) {
        SCOPED_TRACE(strDestination.toStdString());
        QDir(strFallback).removeRecursively();
        CSysAuditReport report;
        QString strCatalog;
        const SYSAUDIT_RUN run = report.CreateReports(nullptr, m_strDsn, strDestination, TRUE, strCatalog);
        EXPECT_EQ(run.strFolder, strFallback);
        EXPECT_EQ(strCatalog, strFallback + "/index.html");
        EXPECT_EQ(report.GetLog().filter(QRegularExpression(" Creating /.*/SysAuditReports [^/]*$")).size(),
                  strDestination.isEmpty() ? 1 : 2);
        const QString strIndex = ReadUtf8(strCatalog);
        EXPECT_TRUE(Links(strIndex).isEmpty());
        EXPECT_TRUE(strIndex.contains("<h1>System Audit Report</h1>"));
        EXPECT_TRUE(strIndex.contains("<a href=\"SysAuditLogfile.txt\">Logfile</a>"));
    }
    EXPECT_EQ(Listing(m_destination.path()), QStringList());
    QDir(strFallback).removeRecursively();
}

// A destination where other accounts could rename the run's folder and put a link in its place
// (writable by them without the sticky bit, or theirs): refused with the reason, left as it is, and
// the run goes to the user data folder. Other accounts need root to set up; as another user, the
// folder that everybody may write is still refused.
TEST_P(CSysAuditRunTest, ADestinationOthersCouldMoveTheRunsFolderInIsRefusedAndSaysWhy)
{
    CFakeClock clock(NOW);
    const bool bRoot = ::geteuid() == 0;
    const struct
    {
        const char* pszName;
        mode_t nMode;
        uid_t nOwner; // -1: the test's own
        gid_t nGroup;
        const char* pszWhy;
    } CASES[] = {
        {"everybody", 0777, uid_t(-1), gid_t(-1), " may be written by everybody"},
        {"group", 0770, uid_t(-1), 65534, " may be written by the group 65534"},
        {"theirs", 0755, 65534, gid_t(-1),
         " belongs to user 65534, who is neither root nor in the group tarvex"},
        {"theirs, sticky", 01777, 65534, gid_t(-1),
         " may be written by everybody and belongs to user 65534, who is neither root nor in the group "
         "tarvex"},
    };
    const QString strFallbackRoot = QDir::cleanPath(CAppPaths::GetInstance().GetUserDataFolder());
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszName);
        if (!bRoot && (c.nOwner != uid_t(-1) || c.nGroup != gid_t(-1)))
            continue;
        const QString strDestination = m_destination.filePath(QString::fromLatin1(c.pszName));
        ASSERT_TRUE(QDir().mkpath(strDestination));
        const QByteArray path = QFile::encodeName(strDestination);
        ASSERT_EQ(::chown(path.constData(), c.nOwner, c.nGroup), 0);
        ASSERT_EQ(::chmod(path.constData(), c.nMode), 0);
        CSysAuditReport report;
        QString strCatalog;
        const SYSAUDIT_RUN run = report.CreateReports(nullptr, m_strDsn, strDestination, TRUE, strCatalog);
        EXPECT_EQ(Listing(strDestination), QStringList());
        struct stat st = {};
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.nMode);
        EXPECT_TRUE(run.strFolder.startsWith(strFallbackRoot + u'/')) << run.strFolder.toStdString();
        EXPECT_EQ(strCatalog, run.strFolder + "/index.html");
        EXPECT_EQ(run.astrFolderNotes, QStringList{strDestination + QString::fromLatin1(c.pszWhy)});
        EXPECT_EQ(report.GetLog()
                      .filter(QRegularExpression(" Error creating the folder: " +
                                                 QRegularExpression::escape(strDestination + c.pszWhy) + "$"))
                      .size(),
                  1)
            << report.GetLog().join('\n').toStdString();
        QDir(run.strFolder).removeRecursively();
    }
}

// A shared destination where another account made this minute's folder and the numbered names
// after it first, with a link at every file name the run writes and a link at one of the names.
// The run makes a folder of its own, writes nothing anywhere else and says why it passed each name
// over. A destination that is a link of another account is not used at all.
TEST_P(CSysAuditRunTest, ASharedDestinationPreparedByAnotherAccountGetsNothingButTheRunsOwnFolder)
{
    Seed();
    CFakeClock clock(NOW);
    const bool bRoot = ::geteuid() == 0;
    const uid_t NOBODY = 65534;
    const QByteArray KEPT = "the run account's own file\n";
    const auto encoded = [](const QString& strPath) { return QFile::encodeName(strPath); };
    // Only root can give what it planted to another account; otherwise it stays the test's own.
    const auto give = [&](const QString& strPath) {
        if (bRoot)
            ASSERT_EQ(::lchown(encoded(strPath).constData(), NOBODY, NOBODY), 0);
    };
    const QString strShared = m_destination.filePath("shared");
    const QString strOwn = m_destination.filePath("own");
    ASSERT_TRUE(QDir().mkdir(strShared) && QDir().mkdir(strOwn));
    ASSERT_EQ(::chmod(encoded(strShared).constData(), 01777), 0);
    const QStringList astrFiles =
        Pages(6) + QStringList{"SysAuditLogfile.txt", "index.html", "shading.gif", "viewer.gif"};
    for (const QString& strFile : astrFiles) {
        QFile target(strOwn + "/" + strFile);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(KEPT);
        target.close();
        ASSERT_TRUE(target.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString strName = CSysAuditReport::RunFolderName(NOW);
    const auto planted = [&](int i) {
        return strShared + "/" + (i == 1 ? strName : QStringLiteral("%1 (%2)").arg(strName).arg(i));
    };
    for (int i = 1; i <= 9; ++i) {
        if (i == 2) {
            ASSERT_TRUE(QFile::link(strOwn, planted(i)));
            give(planted(i));
            continue;
        }
        ASSERT_TRUE(QDir().mkdir(planted(i)));
        for (const QString& strFile : astrFiles) {
            ASSERT_TRUE(QFile::link(strOwn + "/" + strFile, planted(i) + "/" + strFile));
            give(planted(i) + "/" + strFile);
        }
        give(planted(i));
    }
    const QStringList astrBefore = Listing(m_destination.path());

    CSysAuditReport report;
    QString strCatalog;
    const SYSAUDIT_RUN run = report.CreateReports(nullptr, m_strDsn, strShared, TRUE, strCatalog);
    // A name nobody could make in advance.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(planted(1)) + " [a-z0-9]{8}$")
                    .match(run.strFolder)
                    .hasMatch())
        << run.strFolder.toStdString();
    EXPECT_EQ(run.nPagesWritten, 6);
    EXPECT_EQ(strCatalog, run.strFolder + "/index.html");
    EXPECT_EQ(Listing(run.strFolder), [&] {
        QStringList astr = astrFiles;
        astr.sort();
        return astr;
    }());
    QStringList astrExpected = astrBefore;
    astrExpected.append(QDir(m_destination.path()).relativeFilePath(run.strFolder));
    for (const QString& strFile : astrFiles)
        astrExpected.append(QDir(m_destination.path()).relativeFilePath(run.strFolder + "/" + strFile));
    astrExpected.sort();
    EXPECT_EQ(Listing(m_destination.path()), astrExpected);
    for (const QString& strFile : astrFiles) {
        QFile target(strOwn + "/" + strFile);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), KEPT) << strFile.toStdString();
        EXPECT_EQ(target.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    // The log says why each name was passed over; the window is told of what others put there.
    const QString strLog = report.GetLog().join('\n');
    const QString strOwner = bRoot ? QStringLiteral(" but by user 65534") : QString();
    EXPECT_TRUE(strLog.contains("Not used: " + planted(1) + " was not made by this run" + strOwner + "\n"))
        << strLog.toStdString();
    EXPECT_TRUE(strLog.contains("Not used: " + planted(2) + " is a link")) << strLog.toStdString();
    EXPECT_TRUE(strLog.contains(" Creating " + run.strFolder + "\n"));
    EXPECT_EQ(run.astrFolderNotes.filter(planted(2) + " is a link").size(), 1) << strLog.toStdString();
    EXPECT_EQ(run.astrFolderNotes.size(), bRoot ? 9 : 1) << run.astrFolderNotes.join('|').toStdString();

    if (!bRoot)
        return;
    // The destination's own name is a link that the other account planted before the user's
    // folder was made: the run goes to the user data folder instead.
    const QString strLinked = strShared + "/reports";
    ASSERT_TRUE(QFile::link(strOwn, strLinked));
    give(strLinked);
    const QStringList astrOwn = Listing(strOwn);
    CSysAuditReport linked;
    const SYSAUDIT_RUN fallback = linked.CreateReports(nullptr, m_strDsn, strLinked, TRUE, strCatalog);
    EXPECT_EQ(Listing(strOwn), astrOwn);
    EXPECT_TRUE(fallback.strFolder.startsWith(QDir::cleanPath(CAppPaths::GetInstance().GetUserDataFolder())))
        << fallback.strFolder.toStdString();
    EXPECT_EQ(fallback.astrFolderNotes.filter(strLinked + " is a link of user 65534").size(), 1)
        << fallback.astrFolderNotes.join('|').toStdString();
    QDir(fallback.strFolder).removeRecursively();
}

// The catalog in a real browser: it renders, and its first report link leads to a page that is there.
TEST_P(CSysAuditRunTest, BrowserFollowsACatalogLink)
{
    if (HeadlessBrowser::Chromium().isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    Seed();
    CFakeClock clock(NOW);
    CSysAuditReport report;
    QString strCatalog;
    report.CreateReports(nullptr, m_strDsn, m_destination.path(), TRUE, strCatalog);
    ASSERT_FALSE(strCatalog.isEmpty());
    EXPECT_EQ(HeadlessBrowser::Screenshot(strCatalog, "SysAuditCatalog"), QString());

    const QString strDom = HeadlessBrowser::DumpDom(strCatalog);
    const QStringList astrLinks = Links(strDom);
    ASSERT_FALSE(astrLinks.isEmpty()) << strDom.toStdString();
    const QString strLinked = QFileInfo(strCatalog).dir().filePath(astrLinks[0]);
    ASSERT_TRUE(QFileInfo::exists(strLinked));
    EXPECT_EQ(HeadlessBrowser::Screenshot(strLinked, "SysAuditCatalogLinkedPage"), QString());
    EXPECT_TRUE(HeadlessBrowser::DumpDom(strLinked).contains("<h1>"));
}

TARVEX_INSTANTIATE_ODBC_TEST(CSysAuditRunTest);
