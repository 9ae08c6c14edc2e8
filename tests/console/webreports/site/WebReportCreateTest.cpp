// The web-report site and its pages on both drivers: the tree of a run, the side page, the
// columns of each kind, the row limit with the exclusion list, escaping, and the runs that must
// write nothing.
#include "console/webreports/site/WebReportCreate.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/QueryLinesTimeFrame.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportPlatform.h"
#include "platform/registry/RegKey.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/CollectorSimulator.h"
#include "tests/support/FakeClock.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixed run time for the tests that install a CFakeClock; the site folder of such a run is SITE,
// made of the year folder and a month-day-hour-minute folder below WebReports.
const QDateTime RUN_TIME(QDate(2026, 12, 5), QTime(1, 0, 0));
const QString SITE = QStringLiteral("WebReports/2026/December-05-0100");

// Builds a definitions object from a single query and serialises it with ToLines, giving the query
// lines that a web-report definition stores in place of a query object.
template <typename Defs, typename Query> QStringList QueryLines(const Query& query)
{
    Defs defs(query);
    QStringList astrLines;
    defs.ToLines(astrLines);
    return astrLines;
}

// A query of every row, newest first, at most nMax of them (0: no limit).
template <typename Query> Query AllRows(unsigned nMax)
{
    // The name is set to "web" and the flags to 0; descending order makes the database's row limit
    // keep the newest rows, which the row-limit test depends on.
    Query query;
    query.SetName(QStringLiteral("web"));
    query.SetFlags(0);
    query.SetMaxRecords(nMax);
    query.SetDescending(TRUE);
    return query;
}

// Every definition made here reads the primary database and is enabled unless bEnable is FALSE;
// callers that need the secondary database change it afterwards with SetDatabase.
CWebReportDefn Defn(int nPlatform, const QString& strTitle, const QStringList& astrQuery, BOOL bEnable = TRUE)
{
    CWebReportDefn defn;
    defn.SetEnable(bEnable);
    defn.SetTitle(strTitle);
    defn.SetPlatform(nPlatform);
    defn.SetDatabase(CDatabaseSettings::PRIMARY);
    defn.SetQueryLines(astrQuery);
    return defn;
}

// A file that cannot be opened reads as an empty string, so a check on a missing page fails on its
// content instead of stopping the test. Bytes are decoded as UTF-8, the charset the pages declare.
QString ReadText(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The files below a folder, relative to it, sorted.
QStringList Tree(const QString& strFolder)
{
    QStringList astrFiles;
    // Only files are listed, recursively, so an empty folder never shows in the tree, while a
    // plain file standing at a folder's name does.
    QDirIterator it(strFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        astrFiles.append(QDir(strFolder).relativeFilePath(it.next()));
    astrFiles.sort();
    return astrFiles;
}

// The nine pictures copied into each site folder, listed here in sorted order to match the sorted
// tree; the upload order checked in the first test differs from this one.
const QStringList PICTURES = {
    QStringLiteral("Tarvex_audit_failure_icon.gif"),
    QStringLiteral("Tarvex_audit_success_icon.gif"),
    QStringLiteral("Tarvex_error_icon.gif"),
    QStringLiteral("Tarvex_info_icon.gif"),
    QStringLiteral("Tarvex_logo.jpg"),
    QStringLiteral("Tarvex_printer_icon.gif"),
    QStringLiteral("Tarvex_vantrel_large.jpg"),
    QStringLiteral("Tarvex_vantrel_small.jpg"),
    QStringLiteral("Tarvex_warn_icon.gif"),
};

// Fixture for the parameterised tests: each test gets log tables on one database backend, a
// collector that writes rows into them, a shared exclusion list and an empty temporary folder as
// the site root.
class CWebReportCreateTest : public CLogTablesFixture
{
protected:
    void SetUp() override
    {
        CLogTablesFixture::SetUp();
        // A skipped or already failed base setup leaves nothing to configure, and the members
        // below are then left unset.
        if (IsSkipped() || HasFatalFailure())
            return;
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // The primary DSN points at the fixture's tables, so every definition made by Defn reads
        // the rows that m_pCollector writes.
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        CWebReportDefn::SetTimeFrameReader(&QueryLinesTimeFrame);
        // The shared list holds a pointer to m_exclusion; TearDown clears it before the fixture
        // and its member are destroyed, so no later test reaches a dead list.
        CSharedExclusionList::Get().SetList(&m_exclusion);
        m_pCollector = std::make_unique<CCollectorSimulator>(m_strDsn);
        // Every test writes below m_root, so a temporary folder that could not be made ends the
        // setup with a fatal failure.
        ASSERT_TRUE(m_root.isValid());
    }
    void TearDown() override
    {
        CSharedExclusionList::Get().SetList(nullptr);
        // Resets the time-frame reader set in SetUp so it does not stay installed once the fixture
        // is gone.
        CWebReportDefn::SetTimeFrameReader({});
        CLogTablesFixture::TearDown();
    }

    // One row of each kind, with the texts given.
    void WriteOneOfEach(const QString& strText)
    {
        // Each record gets only the fields the tests look at; strText lands in the kind's own text
        // field, so a page of any kind can be searched for it.
        CLogRecordWindows windows;
        windows.GetReceivedName() = QStringLiteral("gateway");
        windows.GetText() = strText;
        windows.GetEventID() = 4625;
        windows.GetEventType() = 16;
        m_pCollector->Write(windows);
        CLogRecordSyslog syslog;
        syslog.GetReceivedName() = QStringLiteral("gateway");
        syslog.GetMessage() = strText;
        m_pCollector->Write(syslog);
        CLogRecordSNMP snmp;
        snmp.GetReceivedName() = QStringLiteral("switch");
        snmp.GetVarValue() = strText;
        m_pCollector->Write(snmp);
        CLogRecordALL all;
        all.GetReceivedName() = QStringLiteral("gateway");
        all.GetRecordType() = QStringLiteral("Syslog");
        all.GetSeverity() = QStringLiteral("Error");
        all.GetRecordText() = strText;
        m_pCollector->Write(all);
        CLogRecordOpenVMS vms;
        vms.GetReceivedName() = QStringLiteral("vax");
        vms.GetMessage() = strText;
        m_pCollector->Write(vms);
    }

    // The four definitions of a site: Windows with a comment, Syslog disabled, SNMP, Other.
    CWebReportDefns FourDefinitions()
    {
        // The Syslog definition is disabled, so a site built from these yields three report pages
        // while keeping four indexes; the Other definition has no query lines and reads no rows.
        CWebReportDefns defns;
        CWebReportDefn windows = Defn(PLATFORM_WINDOWS, QStringLiteral("Logons"),
                                      QueryLines<CLogQueryDefsWindows>(AllRows<CLogQueryWindows>(100)));
        // The CRLF inside the comment must come out on the page as a line break, as the first site
        // test checks.
        windows.SetComment(QStringLiteral("Failed logons\r\nof the night"));
        defns.Add(windows);
        defns.Add(Defn(PLATFORM_SYSLOG, QStringLiteral("Gateway"),
                       QueryLines<CLogQueryDefsSyslog>(AllRows<CLogQuerySyslog>(100)), FALSE));
        defns.Add(Defn(PLATFORM_SNMP, QStringLiteral("Traps"),
                       QueryLines<CLogQueryDefsSNMP>(AllRows<CLogQuerySNMP>(100))));
        defns.Add(Defn(PLATFORM_OTHER, QStringLiteral("Others"), {}));
        // The ampersand in the site comment has to reach main.htm escaped as &amp;.
        defns.SetComments({QStringLiteral("Night shift: call 555 & ask")});
        return defns;
    }

    static void SetMode(const QString& strPath, mode_t nMode)
    {
        // Being a helper, a failing ASSERT here leaves only this function; the calling test goes
        // on unless it checks for a fatal failure.
        ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), nMode), 0);
    }

    std::unique_ptr<CCollectorSimulator> m_pCollector;
    CExclusionList m_exclusion;
    QTemporaryDir m_root;
};

TEST_P(CWebReportCreateTest, ASiteIsADatedTreeWithTheDisabledPagesGapAndTheRootPagePointsAtIt)
{
    // The fake clock makes the run's folder name SITE, which the expected tree and the root page's
    // link depend on.
    CFakeClock clock(RUN_TIME);
    WriteOneOfEach(QStringLiteral("logon failed"));
    QString strRootPage;
    QString strSiteFolder;
    // This constructor builds a whole site: strRootPage and strSiteFolder are filled with the
    // paths it wrote.
    const CWebReportCreate create(nullptr, FourDefinitions(), m_root.path(), strRootPage, strSiteFolder);

    EXPECT_TRUE(create.GetResult().IsWhole()) << create.GetResult().strError.toStdString();
    // Seven pages: index, main, side, the three report pages of the enabled definitions and the
    // root page outside the site folder.
    EXPECT_EQ(create.GetResult().nPagesWritten, 7);
    EXPECT_EQ(strSiteFolder, m_root.filePath(SITE));
    EXPECT_EQ(strRootPage, m_root.filePath(QStringLiteral("WebReports/report.htm")));
    // The static GetLocalRoot reports the same root page the constructor returned, so it is kept
    // beyond the object.
    EXPECT_EQ(CWebReportCreate::GetLocalRoot(), strRootPage);
    // Sorted: Other 0, SNMP Traps 1, Syslog 2 (disabled), Windows 3.
    QStringList astrExpected = {SITE + "/index.htm",
                                SITE + "/main.htm",
                                SITE + "/side.htm",
                                SITE + "/van_trel_report_00000.htm",
                                SITE + "/van_trel_report_00001.htm",
                                SITE + "/van_trel_report_00003.htm",
                                QStringLiteral("WebReports/report.htm")};
    // With the nine pictures the tree holds 16 files; no van_trel_report_00002.htm exists, because
    // the disabled definition keeps its index without a page.
    for (const QString& strPicture : PICTURES)
        astrExpected.append(SITE + u'/' + strPicture);
    astrExpected.sort();
    EXPECT_EQ(Tree(m_root.path()), astrExpected);
    // The root page holds a meta refresh after one second to the new site's index, given as a path
    // relative to WebReports.
    EXPECT_TRUE(
        ReadText(strRootPage).contains(QStringLiteral("content=\"1;URL=2026/December-05-0100/index.htm\"")));

    // The upload takes the chain, every file of the site folder (the copies) and the root page; the
    // files in the order they go up: pictures, the frame pages, then the report pages.
    const WEB_SITE_FILES& files = create.GetSiteFiles();
    // The chain names each folder from the upload root down to the site folder, outermost first.
    EXPECT_EQ(files.astrFolderChain, QStringList({"WebReports", "2026", "December-05-0100"}));
    EXPECT_EQ(files.strRootPage, strRootPage);
    QStringList astrUploaded;
    // Paths are made relative so they can be compared with the expected list; the root page is not
    // among the written files, only in strRootPage, so 15 files are expected here.
    for (const QString& strFile : files.astrWrittenFiles)
        astrUploaded.append(QDir(m_root.path()).relativeFilePath(strFile));
    QStringList astrOrder;
    // Pictures go up first, then the three frame pages, then the report pages by index, so a page
    // never arrives before the images it shows.
    for (const char* pszFile :
         {"Tarvex_info_icon.gif", "Tarvex_warn_icon.gif", "Tarvex_error_icon.gif",
          "Tarvex_audit_success_icon.gif", "Tarvex_audit_failure_icon.gif", "Tarvex_printer_icon.gif",
          "Tarvex_logo.jpg", "Tarvex_vantrel_large.jpg", "Tarvex_vantrel_small.jpg", "index.htm", "main.htm",
          "side.htm", "van_trel_report_00000.htm", "van_trel_report_00001.htm", "van_trel_report_00003.htm"})
        astrOrder.append(SITE + u'/' + QString::fromLatin1(pszFile));
    EXPECT_EQ(astrUploaded, astrOrder);

    const QString strSide = ReadText(m_root.filePath(SITE + "/side.htm"));
    // Groups, time frames and row counts, in the sorted order.
    const QRegularExpression re(
        QStringLiteral("<th [^>]*>([^<]*)</th>|&nbsp;&nbsp;([A-Za-z][^<]*)</td>|"
                       "&nbsp;&nbsp;&nbsp;&nbsp;([^\\r\\n]*)\\r?\\n.*\\((\\d+)\\)</font>"));
    QStringList astrSide;
    for (auto it = re.globalMatch(strSide); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        astrSide.append(m.hasCaptured(1)   ? "group " + m.captured(1)
                        : m.hasCaptured(2) ? "frame " + m.captured(2)
                                           : "page " + m.captured(3) + " " + m.captured(4));
    }
    EXPECT_EQ(astrSide,
              QStringList({"group Other", "frame All", "page Others 0", "group SNMP Traps", "frame All",
                           "page Traps 1", "group Windows", "frame All", "page Logons 1"}));
    // The side page shows the small picture and the main page the large one.
    EXPECT_TRUE(strSide.contains(QStringLiteral("src=\"Tarvex_vantrel_small.jpg\"")));

    const QString strMain = ReadText(m_root.filePath(SITE + "/main.htm"));
    EXPECT_TRUE(strMain.contains(QStringLiteral("Night shift: call 555 &amp; ask")));
    EXPECT_FALSE(strMain.contains(QStringLiteral("USER-COMMENT")));
    EXPECT_TRUE(strMain.contains(QStringLiteral("src=\"Tarvex_vantrel_large.jpg\"")));

    // Index 3 is the Windows definition in the sorted order, the one given a two-line comment.
    const QString strWindows = ReadText(m_root.filePath(SITE + "/van_trel_report_00003.htm"));
    // The comment's lines, escaped, with a break between them.
    EXPECT_TRUE(strWindows.contains(QStringLiteral("Failed logons<br>\r\nof the night\r\n</p>")));
    // One Windows row was written and the query allows at most 100, so the count reads 1 of a
    // maximum of 100.
    EXPECT_TRUE(strWindows.contains(QStringLiteral("Entries: &nbsp;&nbsp;1 (maximum 100)")));

    // Screenshots are compared only where a headless browser is available and the backend is not
    // Pg; the test treats an empty return as a match.
    if (!HeadlessBrowser::Chromium().isEmpty() && !IsPg()) {
        EXPECT_EQ(HeadlessBrowser::Screenshot(strSiteFolder + "/index.htm", "WebReportSiteIndex"), QString());
        EXPECT_EQ(
            HeadlessBrowser::Screenshot(strSiteFolder + "/van_trel_report_00003.htm", "WebReportSitePage"),
            QString());
    }
}

TEST_P(CWebReportCreateTest, EachKindShowsItsColumnsWithIdRightAlignedAndATextRowWhereItHasOne)
{
    WriteOneOfEach(QStringLiteral("disk full"));
    // For each kind: its query lines, the headings expected in page order (with ":align" added
    // where the alignment is not left) and whether a text row follows the data row.
    const struct
    {
        int nPlatform;
        QStringList astrLines;
        QStringList astrHeadings;
        bool bTextRow;
    } cases[] = {
        {PLATFORM_WINDOWS,
         QueryLines<CLogQueryDefsWindows>(AllRows<CLogQueryWindows>(10)),
         {"From", "Computer", "Logfile", "Generated", "Source", "Category", "ID:right"},
         true},
        {PLATFORM_SYSLOG,
         QueryLines<CLogQueryDefsSyslog>(AllRows<CLogQuerySyslog>(10)),
         {"From", "Timestamp", "Hostname", "Facility", "Severity", "Process"},
         true},
        {PLATFORM_SNMP,
         QueryLines<CLogQueryDefsSNMP>(AllRows<CLogQuerySNMP>(10)),
         {"From", "Archived", "Trap", "Agent", "Sender", "Contact", "Data: Value"},
         false},
        {PLATFORM_ALL,
         QueryLines<CLogQueryDefsALL>(AllRows<CLogQueryALL>(10)),
         {"From", "Timestamp", "Record Type", "Severity"},
         true},
        {PLATFORM_OPENVMS,
         QueryLines<CLogQueryDefsOpenVMS>(AllRows<CLogQueryOpenVMS>(10)),
         {"From", "Timestamp", "Nodename", "Type", "Event", "Username", "Information"},
         true},
    };
    // Captures the align attribute and the caption of each heading cell whose class is table-tl or
    // table-top.
    const QRegularExpression heading(
        QStringLiteral("<th align=\"(\\w+)\" class=\"table-(?:tl|top)\" \\w+>([^<]*)</th>"));
    for (const auto& c : cases) {
        SCOPED_TRACE(GetPlatformName(c.nPlatform).toStdString());
        const QString strPage = m_root.filePath(QStringLiteral("page.htm"));
        // This constructor writes a single report page at strPage; the last argument turns the
        // exclusion list on or off, FALSE here.
        const CWebReportCreate create(nullptr, Defn(c.nPlatform, QStringLiteral("Kind"), c.astrLines),
                                      m_root.path(), strPage, FALSE);
        const QString strText = ReadText(strPage);
        QStringList astrHeadings;
        for (auto it = heading.globalMatch(strText); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A left-aligned heading is stored as its caption alone, any other as caption:align,
            // so "ID:right" stands for a right-aligned ID column.
            astrHeadings.append(m.captured(1) == u"left" ? m.captured(2)
                                                         : m.captured(2) + u':' + m.captured(1));
        }
        EXPECT_EQ(astrHeadings, c.astrHeadings);
        // Each table-even-non-prop cell is one text row; with one row per kind there is exactly
        // one, except for SNMP, whose heading list ends in the data value column instead.
        EXPECT_EQ(strText.count(QStringLiteral("class=\"table-even-non-prop\"")), c.bTextRow ? 1 : 0);
        if (c.bTextRow)
            EXPECT_TRUE(strText.contains(QStringLiteral(">disk full</td>")));
        // The row's picture: an SNMP trap has none.
        EXPECT_EQ(strText.contains(QStringLiteral("align=\"top\">&nbsp;")), c.nPlatform != PLATFORM_SNMP);
    }
}

TEST_P(CWebReportCreateTest, TheDatabaseLimitsTheRowsAndExcludedRowsAreNeitherShownNorCounted)
{
    // Newest first: the 30 noise rows come first, then 90 rows to keep.
    const COleDateTime start(2026, 3, 2, 8, 0, 0);
    // Row i is i seconds older than start, so in newest-first order rows 0 to 29 (the noise) come
    // before rows 30 to 119 (the keepers).
    m_pCollector->WriteMany<CLogRecordSyslog>(120, [&](int i) {
        CLogRecordSyslog record;
        record.GetTimestamp() = start - COleDateTimeSpan(0, 0, 0, i);
        record.GetMessage() = (i < 30 ? QStringLiteral("noise %1") : QStringLiteral("keep %1")).arg(i);
        return record;
    });
    // A Syslog exclusion on the word "noise"; it acts only when a case passes bExclude as TRUE.
    m_exclusion.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("noise"));
    const struct
    {
        unsigned nMax;
        BOOL bExclude;
        int nRows;
    } cases[] = {
        {100, TRUE, 70},
        {100, FALSE, 100},
        // No limit.
        {0, FALSE, 120},
        {0, TRUE, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nMax << " " << c.bExclude);
        const QString strPage = m_root.filePath(QStringLiteral("page.htm"));
        CWebReportCreate create(nullptr,
                                Defn(PLATFORM_SYSLOG, QStringLiteral("Gateway"),
                                     QueryLines<CLogQueryDefsSyslog>(AllRows<CLogQuerySyslog>(c.nMax))),
                                m_root.path(), strPage, c.bExclude);
        const QString strText = ReadText(strPage);
        EXPECT_EQ(strText.count(QStringLiteral("class=\"table-even-non-prop\"")), c.nRows);
        // Without exclusion the noise rows show, at most 30 and never more than the rows on the
        // page.
        EXPECT_EQ(strText.count(QStringLiteral(">noise ")), c.bExclude ? 0 : std::min<int>(30, c.nRows));
        // The count is the number of rows shown after exclusion, not the number fetched, and the
        // maximum prints as given, so an unlimited query reads "(maximum 0)".
        EXPECT_TRUE(strText.contains(
            QStringLiteral("Entries: &nbsp;&nbsp;%1 (maximum %2)").arg(c.nRows).arg(c.nMax)));
    }
}

TEST_P(CWebReportCreateTest, RecordTextsAndTitlesAreEscapedOnce)
{
    // Markup goes into the host name, the message, the title and the comment, so each of these
    // fields has to be escaped on the page.
    CLogRecordSyslog record;
    record.GetReceivedName() = QStringLiteral("<b>host</b>");
    record.GetMessage() = QStringLiteral("<script>alert(1)</script> & more");
    m_pCollector->Write(record);
    CWebReportDefn defn = Defn(PLATFORM_SYSLOG, QStringLiteral("Tom & Jerry"),
                               QueryLines<CLogQueryDefsSyslog>(AllRows<CLogQuerySyslog>(10)));
    defn.SetComment(QStringLiteral("<i>night</i>"));
    const QString strPage = m_root.filePath(QStringLiteral("page.htm"));
    const CWebReportCreate create(nullptr, defn, m_root.path(), strPage, FALSE);
    const QString strText = ReadText(strPage);

    EXPECT_TRUE(strText.contains(QStringLiteral("<title>Tom &amp; Jerry</title>")));
    EXPECT_TRUE(strText.contains(QStringLiteral("<h1>Tom &amp; Jerry</h1>")));
    EXPECT_TRUE(strText.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more")));
    EXPECT_TRUE(strText.contains(QStringLiteral("&lt;b&gt;host&lt;/b&gt;")));
    EXPECT_TRUE(strText.contains(QStringLiteral("&lt;i&gt;night&lt;/i&gt;")));
    EXPECT_FALSE(strText.contains(QStringLiteral("<script>alert")));
    // A doubled escape would show as &amp;amp;, which EscapeHtml yields if given text that is
    // already escaped.
    EXPECT_FALSE(strText.contains(QStringLiteral("&amp;amp;")));
}

// A page opens as HTML 4.01 Transitional with its two html tags, and a browser reads it as the
// UTF-8 it is written in.
TEST_P(CWebReportCreateTest, APageIsHtml401TransitionalWrittenAndReadAsUtf8)
{
    CLogRecordSyslog record;
    record.GetReceivedName() = QStringLiteral("gateway");
    record.GetMessage() = QStringLiteral("Zo\u00eb \u2713 \u20ac");
    m_pCollector->Write(record);
    const QString strPage = m_root.filePath(QStringLiteral("page.htm"));
    const CWebReportCreate create(nullptr,
                                  Defn(PLATFORM_SYSLOG, QStringLiteral("Gateway"),
                                       QueryLines<CLogQueryDefsSyslog>(AllRows<CLogQuerySyslog>(10))),
                                  m_root.path(), strPage, FALSE);
    // Pages use CRLF line ends, so splitting on CRLF gives their lines; at least four lines are
    // needed before the first four are compared.
    const QStringList astrLines = ReadText(strPage).split(QStringLiteral("\r\n"));
    ASSERT_GE(astrLines.size(), 4);
    EXPECT_EQ(astrLines.mid(0, 4),
              QStringList({"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                           "\"http://www.w3.org/TR/html4/loose.dtd\">",
                           "<html dir=\"ltr\">", "<html>", "<head>"}));
    // The charset meta tag must be on a line of its own, matching the UTF-8 the page is written
    // in.
    EXPECT_TRUE(astrLines.contains(
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")));
    // The DOM dump is the browser's reading of the page: the characters outside ASCII must
    // survive, and the browser writes the DOCTYPE back with a lowercase "html".
    if (!HeadlessBrowser::Chromium().isEmpty() && !IsPg()) {
        const QString strDom = HeadlessBrowser::DumpDom(strPage);
        EXPECT_TRUE(strDom.contains(QStringLiteral("Zo\u00eb \u2713 \u20ac"))) << strDom.toStdString();
        EXPECT_TRUE(strDom.startsWith(
            QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"")))
            << strDom.left(120).toStdString();
        EXPECT_TRUE(strDom.contains(QStringLiteral("<html dir=\"ltr\">")));
    }
}

// A page publishes only what is public already: a sheet that every account may read, that
// nobody but trusted accounts may change, of a style sheet's size and without "</style".
TEST_P(CWebReportCreateTest, AStyleSheetIsTakenOnlyWhenItIsPublicTrustedSmallAndWithoutAStyleEndTag)
{
    // A folder open to every account, so a sheet inside it may be replaced by anybody even though
    // the sheet itself is 0644.
    const QString strOpen = m_root.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(strOpen));
    SetMode(strOpen, 0777);
    // Writes a file below the root and sets its mode, returning its path; a failing open is
    // reported but the test goes on.
    const auto write = [&](const QString& strName, const QByteArray& text, mode_t nMode) {
        const QString strPath = m_root.filePath(strName);
        QFile file(strPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        SetMode(strPath, nMode);
        return strPath;
    };
    const QByteArray good = "h1 { color: #123456; }";
    // The default sheet's text plus MAX_STYLE_SHEET_BYTES spaces, which exceeds the limit by the
    // length of good.
    const QByteArray large = good + QByteArray(CWebReportCreate::MAX_STYLE_SHEET_BYTES, ' ');
    const struct
    {
        QString strSheet;
        bool bOwn;
        const char* pszWhy;
    } cases[] = {
        {write("good.css", good, 0644), true, nullptr},
        // A file its owner keeps to himself, such as a key or a password file.
        {write("private.css", good, 0600), false, "may not be read by every account"},
        {write("open/planted.css", good, 0644), false, "may be written by everybody"},
        {write("large.css", large, 0644), false, "is larger than"},
        {write("bad.css", "h1 {} </STYLE><script>x()</script>", 0644), false, "holds \"</style\""},
        {m_root.path(), false, "is not a plain file"},
        {m_root.filePath("none.css"), false, "is no readable file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strSheet.toStdString());
        CWebReportDefn defn = Defn(PLATFORM_OTHER, QStringLiteral("Styled"), {});
        defn.SetStyleSheet(c.strSheet);
        const QString strPage = m_root.filePath(QStringLiteral("page.htm"));
        // The log is cleared so that only the warnings of this case's run are counted.
        CCapturedLog log;
        log.Clear();
        const CWebReportCreate create(nullptr, defn, m_root.path(), strPage, FALSE);
        const QString strText = ReadText(strPage);
        // The colour in the sheet's text shows whether its content reached the page; only good.css
        // may supply it.
        EXPECT_EQ(strText.contains(QStringLiteral("#123456")), c.bOwn);
        EXPECT_FALSE(strText.contains(QStringLiteral("<script>x()")));
        // The default sheet stays in the head either way.
        EXPECT_TRUE(strText.contains(QStringLiteral(".table-main")));
        // Exactly one warning about the style sheet is expected when it is refused, naming the
        // reason and ending with the fallback to the default.
        const QStringList astrWarnings = log.Texts().filter(QStringLiteral("style sheet"));
        if (!c.pszWhy) {
            EXPECT_TRUE(astrWarnings.isEmpty()) << astrWarnings.join(u'|').toStdString();
            continue;
        }
        ASSERT_EQ(astrWarnings.size(), 1) << log.Texts().join(u'|').toStdString();
        EXPECT_TRUE(astrWarnings[0].contains(QString::fromUtf8(c.pszWhy))) << astrWarnings[0].toStdString();
        EXPECT_TRUE(astrWarnings[0].endsWith(QStringLiteral("; the default is used")))
            << astrWarnings[0].toStdString();
    }
}

// Another account plants links where the run writes: at the root page, in a folder of the run's
// own that was open to everybody, and at the index page of the next run's folder, which that
// account made first. Nothing is written through them, and the run says which folder it refused.
TEST_P(CWebReportCreateTest, LinksThatAnotherAccountPlantsInTheSiteAreNeverWrittenThrough)
{
    // Changing the owner of folders and links needs root, so the whole test is skipped for any
    // other account.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving folders and links to another account needs root";
    CFakeClock clock(RUN_TIME);
    // The account that the planted folders and links are given to; the run's messages name it by
    // this number.
    const uid_t NOBODY = 65534;
    const QByteArray KEPT = "root's own file\n";
    const QString strWebReports = m_root.filePath(QStringLiteral("WebReports"));
    const QString strYear = m_root.filePath(QStringLiteral("WebReports/2026"));
    const QString strRootPage = m_root.filePath(QStringLiteral("WebReports/report.htm"));
    const QString strIndex = m_root.filePath(SITE + QStringLiteral("/index.htm"));
    QStringList astrTargets;
    // Each planted link points at a new target file holding KEPT, and the link itself is given to
    // NOBODY with lchown, so the link, not its target, belongs to the other account.
    const auto plant = [&](const QString& strLink) {
        const QString strTarget = m_root.filePath(QStringLiteral("target%1.txt").arg(astrTargets.size()));
        QFile target(strTarget);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(KEPT);
        target.close();
        astrTargets.append(strTarget);
        ASSERT_TRUE(QFile::link(strTarget, strLink));
        ASSERT_EQ(::lchown(QFile::encodeName(strLink).constData(), NOBODY, NOBODY), 0);
    };
    const auto give = [](const QString& strFolder) {
        ASSERT_EQ(::chown(QFile::encodeName(strFolder).constData(), NOBODY, NOBODY), 0);
    };
    // Each run builds the four-definition site under m_root and returns only its result, so the
    // pages it would write stay on disk for the later checks.
    const auto run = [&] {
        QString strPage;
        QString strSite;
        const CWebReportCreate create(nullptr, FourDefinitions(), m_root.path(), strPage, strSite);
        return create.GetResult();
    };
    // A target whose content changed would mean the run wrote through a link.
    const auto targetsKept = [&] {
        for (const QString& strTarget : astrTargets) {
            QFile target(strTarget);
            EXPECT_TRUE(target.open(QIODevice::ReadOnly));
            EXPECT_EQ(target.readAll(), KEPT) << strTarget.toStdString();
        }
    };

    // First case: WebReports belongs to NOBODY and a link sits at the root page inside it; the run
    // has to refuse the folder before writing anything.
    ASSERT_TRUE(QDir().mkpath(strWebReports));
    give(strWebReports);
    plant(strRootPage);
    {
        SCOPED_TRACE("the WebReports folder of somebody else");
        const WEB_REPORT_RESULT result = run();
        EXPECT_TRUE(result.strError.contains(QStringLiteral("nothing was generated")))
            << result.strError.toStdString();
        EXPECT_TRUE(result.strError.contains(strWebReports + QStringLiteral(" belongs to user 65534")))
            << result.strError.toStdString();
        EXPECT_EQ(result.nPagesWritten, 0);
        targetsKept();
    }

    // Root's own folder, but open to everybody, and the next run's folder made by somebody else.
    ASSERT_EQ(::chown(QFile::encodeName(strWebReports).constData(), 0, 0), 0);
    SetMode(strWebReports, 0777);
    ASSERT_TRUE(QDir().mkpath(m_root.filePath(SITE)));
    give(strYear);
    give(m_root.filePath(SITE));
    plant(strIndex);
    {
        SCOPED_TRACE("the next run's folder of somebody else");
        const WEB_REPORT_RESULT result = run();
        // The year folder is the first folder of another account on the way down, so it is the one
        // named.
        EXPECT_TRUE(result.strError.contains(strYear + QStringLiteral(" belongs to user 65534")))
            << result.strError.toStdString();
        EXPECT_EQ(result.nPagesWritten, 0);
        targetsKept();
        // The run stopped before the root page, so the planted link there is still a link.
        EXPECT_TRUE(QFileInfo(strRootPage).isSymLink());
        // The run's own folder is closed to others.
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(strWebReports).constData(), &st), 0);
        // Even a refused run takes write permission for others away from its own WebReports
        // folder.
        EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
    }

    // With that folder gone, the run replaces the link left at the root page.
    ASSERT_TRUE(QDir(strYear).removeRecursively());
    {
        SCOPED_TRACE("a link left behind");
        const WEB_REPORT_RESULT result = run();
        EXPECT_TRUE(result.IsWhole()) << result.strError.toStdString();
        targetsKept();
        // With nothing refused, the run writes the root page as a regular file where the link
        // stood, and the link's target keeps its content.
        EXPECT_FALSE(QFileInfo(strRootPage).isSymLink());
        EXPECT_TRUE(ReadText(strRootPage).contains(QStringLiteral("URL=2026/December-05-0100/index.htm")));
    }
}

// A link at a folder that the run makes or enters (WebReports, which another account made first
// in a root folder it could write, or the year's folder below it), and a root folder of another
// account. The run writes nothing, anywhere, says which folder it refused and why, and the folder
// a link points at keeps what it held.
TEST_P(CWebReportCreateTest, ALinkAtAFolderOfTheSiteOrAnUnsafeRootEndsTheRunBeforeAnythingIsWritten)
{
    CFakeClock clock(RUN_TIME);
    const QString strWebReports = m_root.filePath(QStringLiteral("WebReports"));
    // A folder that only its owner writes, as a folder of the system would be.
    const QString strTarget = m_root.filePath(QStringLiteral("target"));
    // The target folder holds one page that no run may change or add to, whatever link points at
    // it.
    ASSERT_TRUE(QDir().mkdir(strTarget));
    QFile page(strTarget + QStringLiteral("/report.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("the owner's page\n");
    page.close();
    SetMode(strTarget, 0755);
    // Makes the link's parent folders and then a link to the target folder at strLink.
    const auto linkAt = [&](const QString& strLink) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(strLink).path()));
        ASSERT_TRUE(QFile::link(strTarget, strLink));
    };
    // The case of a root folder of another account needs chown, so only root runs it.
    const bool bRoot = ::geteuid() == 0;
    const struct
    {
        const char* pszWhat;
        std::function<void()> prepare;
        QString strFolder;
        const char* pszWhy;
    } cases[] = {
        {"a link at WebReports", [&] { linkAt(strWebReports); }, strWebReports, " is a link"},
        {"a link at the year's folder", [&] { linkAt(strWebReports + QStringLiteral("/2026")); },
         strWebReports + QStringLiteral("/2026"), " is a link"},
        // Only root can give the root folder away.
        {"a root folder of another account",
         [&] { ASSERT_EQ(::chown(QFile::encodeName(m_root.path()).constData(), 65534, 65534), 0); },
         m_root.path(), " belongs to user 65534"},
    };
    for (const auto& c : cases) {
        if (!bRoot && c.strFolder == m_root.path())
            continue;
        SCOPED_TRACE(c.pszWhat);
        // A link is removed, never the folder it points at.
        ASSERT_TRUE(QFileInfo(strWebReports).isSymLink() ? QFile::remove(strWebReports)
                                                         : QDir(strWebReports).removeRecursively());
        c.prepare();
        // A snapshot of the whole tree, so any file or folder the refused run might add shows up
        // in the comparison.
        const QStringList astrBefore = Tree(m_root.path());

        QString strRootPage;
        QString strSiteFolder;
        const CWebReportCreate create(nullptr, FourDefinitions(), m_root.path(), strRootPage, strSiteFolder);
        // Each refusal must name the folder and the reason, leave both out strings empty and write
        // no pages.
        const WEB_REPORT_RESULT& result = create.GetResult();
        EXPECT_TRUE(result.strError.contains(QStringLiteral("nothing was generated")))
            << result.strError.toStdString();
        EXPECT_TRUE(result.strError.contains(c.strFolder + QString::fromLatin1(c.pszWhy)))
            << result.strError.toStdString();
        EXPECT_EQ(result.nPagesWritten, 0);
        EXPECT_TRUE(strRootPage.isEmpty());
        EXPECT_TRUE(strSiteFolder.isEmpty());
        EXPECT_EQ(Tree(m_root.path()), astrBefore);
        EXPECT_EQ(ReadText(strTarget + QStringLiteral("/report.htm")), QStringLiteral("the owner's page\n"));
        // The target folder must end with exactly its own page, so nothing was created in it
        // through the link.
        EXPECT_EQ(QDir(strTarget).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("report.htm")});
    }
    // Gives the root folder back to root after the third case changed its owner.
    if (bRoot)
        ASSERT_EQ(::chown(QFile::encodeName(m_root.path()).constData(), 0, 0), 0);
}

// The root folder, chosen inside a folder that everybody shares, is not there yet: the run makes it
// itself. Where another account put a link at its name first, to a folder the run's account may
// write, the run refuses the link and writes nothing there.
TEST_P(CWebReportCreateTest, AMissingRootInASharedFolderIsMadeByTheRunAndALinkOfAnotherAccountThereIsRefused)
{
    CFakeClock clock(RUN_TIME);
    const QString strShared = m_root.filePath(QStringLiteral("shared"));
    const QString strTarget = m_root.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkdir(strShared) && QDir().mkdir(strTarget));
    // The shared folder is world-writable with the sticky bit set, like a common temporary folder,
    // while the target folder only its owner may write.
    SetMode(strShared, 01777);
    SetMode(strTarget, 0755);
    QString strRootPage;
    QString strSiteFolder;

    const QString strMissing = strShared + QStringLiteral("/web");
    {
        // A root folder that does not exist yet is created by the run as a real folder, and the
        // site goes below it.
        const CWebReportCreate create(nullptr, FourDefinitions(), strMissing, strRootPage, strSiteFolder);
        EXPECT_TRUE(create.GetResult().IsWhole()) << create.GetResult().strError.toStdString();
        EXPECT_TRUE(QFileInfo(strMissing).isDir() && !QFileInfo(strMissing).isSymLink());
        EXPECT_EQ(strSiteFolder, strMissing + u'/' + SITE);
    }

    // The second half needs a link owned by another account, which only root can make.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another account needs root";
    const QString strLinked = strShared + QStringLiteral("/planted");
    ASSERT_TRUE(QFile::link(strTarget, strLinked));
    // The link at the root's name is given to NOBODY and points at a folder the run could write,
    // yet the run refuses it and leaves that folder empty.
    ASSERT_EQ(::lchown(QFile::encodeName(strLinked).constData(), 65534, 65534), 0);
    const CWebReportCreate refused(nullptr, FourDefinitions(), strLinked, strRootPage, strSiteFolder);
    EXPECT_TRUE(refused.GetResult().strError.contains(strLinked + QStringLiteral(" is a link of user 65534")))
        << refused.GetResult().strError.toStdString();
    EXPECT_EQ(refused.GetResult().nPagesWritten, 0);
    EXPECT_TRUE(QDir(strTarget).isEmpty());
}

TEST_P(CWebReportCreateTest, AFolderThatCannotBeMadeEndsTheRunAndTheRootPageKeepsTheLastGoodSite)
{
    CFakeClock clock(RUN_TIME);
    QString strRootPage;
    QString strSiteFolder;
    {
        // A good run first, so a root page and a site exist for the failed run to leave alone.
        const CWebReportCreate good(nullptr, FourDefinitions(), m_root.path(), strRootPage, strSiteFolder);
        ASSERT_TRUE(good.GetResult().IsWhole());
    }
    const QString strPointer = ReadText(strRootPage);
    const QStringList astrBefore = Tree(m_root.path());

    // A new year whose folder name is taken by a file (permissions do not stop root, a file does).
    clock.Set(RUN_TIME.addYears(1));
    QFile blocker(m_root.filePath(QStringLiteral("WebReports/2027")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CWebReportCreate failed(nullptr, FourDefinitions(), m_root.path(), strRootPage, strSiteFolder);
    EXPECT_FALSE(failed.GetResult().IsWhole());
    EXPECT_TRUE(failed.GetResult().strError.contains(QStringLiteral("is a file, not a folder")))
        << failed.GetResult().strError.toStdString();
    // A failed run returns empty paths, and the root page still points at the earlier site.
    EXPECT_TRUE(strRootPage.isEmpty());
    EXPECT_TRUE(strSiteFolder.isEmpty());
    EXPECT_EQ(ReadText(m_root.filePath(QStringLiteral("WebReports/report.htm"))), strPointer);
    QStringList astrAfter = astrBefore;
    astrAfter.append(QStringLiteral("WebReports/2027"));
    astrAfter.sort();
    // The tree gains only the blocking file, so the failed run left no partial folder or page.
    EXPECT_EQ(Tree(m_root.path()), astrAfter);

    // A root that is no folder at all.
    const CWebReportCreate noRoot(nullptr, FourDefinitions(),
                                  m_root.filePath(QStringLiteral("WebReports/report.htm")), strRootPage,
                                  strSiteFolder);
    EXPECT_FALSE(noRoot.GetResult().strError.isEmpty());
    EXPECT_EQ(Tree(m_root.path()), astrAfter);
}

// The shipped "Errors of the last 7 days" keeps its severities as a list whose items a TAB parts.
// Saved as a web report and read back, it is the same query with its time frame, and its page
// shows the errors.
TEST_P(CWebReportCreateTest, AShippedQueryWithAListComesBackFromTheDefinitionsFile)
{
    CFakeClock clock(RUN_TIME);
    CLogQueryDefsSyslog shipped;
    QString strError;
    // The shipped Syslog definitions are read from their installed location; the test needs the
    // query named "Errors of the last 7 days".
    ASSERT_TRUE(shipped.ReadFile(shipped.GetInstalledPath(), &strError)) << strError.toStdString();
    const CLogQuerySyslog* pQuery = shipped.Find(QStringLiteral("Errors of the last 7 days"));
    ASSERT_NE(pQuery, nullptr);
    // Two records two hours before RUN_TIME, one with severity 2 and one with severity 6; only the
    // first is expected on the page, which the query's severity list has to decide.
    for (const auto& [nSeverity, pszMessage] : {std::pair{2, "disk failed"}, std::pair{6, "all is well"}}) {
        CLogRecordSyslog record;
        record.GetTimestamp() = COleDateTime(2026, 12, 4, 23, 0, 0);
        record.GetSeverity() = nSeverity;
        record.GetMessage() = QString::fromLatin1(pszMessage);
        m_pCollector->Write(record);
    }
    CWebReportDefns defns;
    defns.Add(Defn(PLATFORM_SYSLOG, QStringLiteral("Errors"), QueryLines<CLogQueryDefsSyslog>(*pQuery)));
    const QString strPath = m_root.filePath(QStringLiteral("defs.txt"));
    // The definition is written to a file and read back, so its query lines, list items included,
    // must survive that round trip.
    ASSERT_TRUE(defns.WriteFile(strPath));

    CWebReportDefns read;
    ASSERT_TRUE(read.ReadFile(strPath));
    ASSERT_EQ(read.GetCount(), 1);
    const CWebReportDefn& back = *read.GetAt(0);
    // The stored lines are parsed back into a query and serialised again, so both line lists have
    // to match the shipped query's own.
    const std::unique_ptr<CLogQueryCore> pBack = QueryLinesFirstQuery(PLATFORM_SYSLOG, back.GetQueryLines());
    ASSERT_TRUE(pBack);
    EXPECT_EQ(QueryToLines(PLATFORM_SYSLOG, *pBack), QueryToLines(PLATFORM_SYSLOG, *pQuery));
    // The time frame read back is the query's own, trimmed, and not the default "All".
    EXPECT_EQ(back.GetTimeFrame(), pQuery->GetTimeFrameText().trimmed());
    EXPECT_NE(back.GetTimeFrame(), "All");

    const QString strPage = m_root.filePath(QStringLiteral("page.htm"));
    const CWebReportCreate create(nullptr, back, m_root.path(), strPage, FALSE);
    EXPECT_TRUE(create.GetResult().IsWhole());
    const QString strText = ReadText(strPage);
    // The maximum of 1000 comes from the shipped query's own row limit.
    EXPECT_TRUE(strText.contains(QStringLiteral("Entries: &nbsp;&nbsp;1 (maximum 1000)")));
    EXPECT_TRUE(strText.contains(QStringLiteral(">disk failed</td>")));
    EXPECT_FALSE(strText.contains(QStringLiteral("all is well")));
}

// A page whose query cannot be read, or fails on its database, is written without rows, says
// so in place of its count, and is listed as a failed query; the Other kind reads no rows by
// design.
TEST_P(CWebReportCreateTest, APageWhoseQueryCannotBeReadOrRunCountsAsFailed)
{
    WriteOneOfEach(QStringLiteral("disk full"));
    // The second database exists but has no log tables.
    CDatabaseSettings::Get()->SetSecondaryDsn(TestDataSources::Add(Backend()));
    const QStringList astrSyslog = QueryLines<CLogQueryDefsSyslog>(AllRows<CLogQuerySyslog>(10));
    CWebReportDefn missingTable = Defn(PLATFORM_SYSLOG, QStringLiteral("Missing table"), astrSyslog);
    missingTable.SetDatabase(CDatabaseSettings::SECONDARY);
    const struct
    {
        const char* pszName;
        CWebReportDefn defn;
        bool bFailed;
        int nRows;
    } cases[] = {
        {"a query that runs", Defn(PLATFORM_SYSLOG, QStringLiteral("Runs"), astrSyslog), false, 1},
        {"the Other kind", Defn(PLATFORM_OTHER, QStringLiteral("Other"), {}), false, 0},
        // A list value split into lines of its own, as files were once read.
        {"lines that are no query",
         Defn(PLATFORM_SYSLOG, QStringLiteral("Split"), {"100 Errors", "112 0", "1", "2", "-@-"}), true, 0},
        {"no query lines", Defn(PLATFORM_SYSLOG, QStringLiteral("Empty"), {}), true, 0},
        {"a table the database lacks", missingTable, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const QString strPage = m_root.filePath(QStringLiteral("page.htm"));
        // Removing the page first makes sure each case reads the page that its own run wrote.
        QFile::remove(strPage);
        CWebReportCreate create(nullptr, c.defn, m_root.path(), strPage, FALSE);
        const WEB_REPORT_RESULT& result = create.GetResult();
        // The page was written: only the query failed.
        EXPECT_EQ(result.nPagesFailed, 0);
        EXPECT_EQ(result.nPagesWritten, 1);
        ASSERT_EQ(result.aFailedQueries.size(), c.bFailed ? 1u : 0u);
        EXPECT_EQ(result.IsWhole(), !c.bFailed);
        // The page stands, with what it could show, and a failure does not pass for no rows.
        const QString strText = ReadText(strPage);
        // A failed query shows "none - the query could not be run" in place of a count, and a
        // working query with no rows shows 0, so a failure never reads as an empty result.
        EXPECT_EQ(strText.contains(QStringLiteral("Entries: &nbsp;&nbsp;none - the query could not be run")),
                  c.bFailed);
        EXPECT_EQ(strText.contains(QStringLiteral("Entries: &nbsp;&nbsp;0 (maximum")),
                  !c.bFailed && c.nRows == 0);
        if (c.bFailed) {
            EXPECT_FALSE(result.aFailedQueries[0].strError.isEmpty());
            EXPECT_EQ(result.aFailedQueries[0].strTitle, c.defn.GetTitle());
            QString strError = result.aFailedQueries[0].strError;
            // The error text on the page is the one in aFailedQueries, escaped with EscapeHtml.
            EXPECT_TRUE(strText.contains(QStringLiteral("Error: &nbsp;&nbsp;&nbsp;&nbsp;") +
                                         CWebReportCreate::EscapeHtml(strError)))
                << strText.toStdString();
        }
        // CreateReportPage writes the page again and returns the number of rows shown, 0 for a
        // failed query as for the Other kind.
        EXPECT_EQ(create.CreateReportPage(nullptr, c.defn, m_root.path(), strPage, FALSE), c.nRows);
    }
}

// In a site, a page whose query failed on its database is marked on the page and in the side
// list with the database's own words, escaped; the pages beside it are as they were, and the run
// names the failed query without calling its page unwritten.
TEST_P(CWebReportCreateTest, AFailedQueryIsMarkedOnItsPageAndInTheSideListWithTheDatabasesWords)
{
    CFakeClock clock(RUN_TIME);
    WriteOneOfEach(QStringLiteral("disk full"));
    // The second database exists but has no log tables.
    CDatabaseSettings::Get()->SetSecondaryDsn(TestDataSources::Add(Backend()));
    const QStringList astrSyslog = QueryLines<CLogQueryDefsSyslog>(AllRows<CLogQuerySyslog>(10));
    CWebReportDefns defns;
    defns.Add(Defn(PLATFORM_SYSLOG, QStringLiteral("Gateway"), astrSyslog));
    CWebReportDefn missingTable = Defn(PLATFORM_SYSLOG, QStringLiteral("Missing table"), astrSyslog);
    missingTable.SetDatabase(CDatabaseSettings::SECONDARY);
    defns.Add(missingTable);
    QString strRootPage;
    QString strSiteFolder;
    // The site has two Syslog pages, one of which reads the secondary database, which has no log
    // tables.
    const CWebReportCreate create(nullptr, defns, m_root.path(), strRootPage, strSiteFolder);

    const WEB_REPORT_RESULT& result = create.GetResult();
    EXPECT_FALSE(result.IsWhole());
    EXPECT_EQ(result.nPagesFailed, 0);
    // index, main, side, the root page and both report pages; the summary counts the one without
    // the rows of its query as failed.
    EXPECT_EQ(result.nPagesWritten, 6);
    // The six written pages split into five whole ones and the one whose query failed.
    EXPECT_EQ(result.WholePages(), 5);
    EXPECT_EQ(result.FailedPages(), 1);
    ASSERT_EQ(result.aFailedQueries.size(), 1u);
    EXPECT_TRUE(result.aFailedQueries[0].bPageWritten);
    const QString strError = result.aFailedQueries[0].strError;
    // What the database said: the table it could not find.
    EXPECT_TRUE(strError.contains(QStringLiteral("Syslog"), Qt::CaseInsensitive)) << strError.toStdString();
    // The text of the error differs by backend, so the words looked for depend on Backend().
    EXPECT_TRUE(strError.contains(Backend() == TestDataSources::Backend::Pg
                                      ? QStringLiteral("does not exist")
                                      : QStringLiteral("no such table")))
        << strError.toStdString();
    // ProblemText holds just the one failed query, naming its page title, and does not claim the
    // page went unwritten.
    const QString strProblems = result.ProblemText();
    EXPECT_EQ(strProblems,
              QStringLiteral("The query of the page \"Missing table\" could not be run: ") + strError);
    EXPECT_FALSE(strProblems.contains(QStringLiteral("could not be written")));

    // Sorted by title within the kind: Gateway 0, Missing table 1.
    QString strEscaped = strError;
    // EscapeHtml changes its argument in place, so strEscaped becomes the escaped form of the
    // error.
    CWebReportCreate::EscapeHtml(strEscaped);
    const QString strGood = ReadText(m_root.filePath(SITE + "/van_trel_report_00000.htm"));
    EXPECT_TRUE(strGood.contains(QStringLiteral("Entries: &nbsp;&nbsp;1 (maximum 10)")));
    EXPECT_FALSE(strGood.contains(QStringLiteral("Error:")));
    const QString strFailed = ReadText(m_root.filePath(SITE + "/van_trel_report_00001.htm"));
    EXPECT_TRUE(strFailed.contains(QStringLiteral("<h1>Missing table</h1>")));
    EXPECT_TRUE(strFailed.contains(QStringLiteral("Entries: &nbsp;&nbsp;none - the query could not be run")));
    EXPECT_TRUE(strFailed.contains(QStringLiteral("Error: &nbsp;&nbsp;&nbsp;&nbsp;") + strEscaped))
        << strFailed.toStdString();
    EXPECT_FALSE(strFailed.contains(QStringLiteral("Entries: &nbsp;&nbsp;0")));

    const QString strSide = ReadText(m_root.filePath(SITE + "/side.htm"));
    // A working page's side entry ends in its row count in parentheses.
    EXPECT_TRUE(strSide.contains(QStringLiteral("<a href=\"van_trel_report_00000.htm\" target=\"main\">\r\n"
                                                "  &nbsp;&nbsp;&nbsp;&nbsp;Gateway\r\n"
                                                "&nbsp;&nbsp;<font face=\"Arial\" size=\"1\">(1)</font>")))
        << strSide.toStdString();
    // The failed page's entry carries the escaped error in a title attribute and shows "(query
    // failed)" where the count would be.
    EXPECT_TRUE(
        strSide.contains(QStringLiteral("<a href=\"van_trel_report_00001.htm\" target=\"main\" "
                                        "title=\"The query could not be run: ") +
                         strEscaped +
                         QStringLiteral("\">\r\n"
                                        "  &nbsp;&nbsp;&nbsp;&nbsp;Missing table\r\n"
                                        "&nbsp;&nbsp;<font face=\"Arial\" size=\"1\">(query failed)</font>")))
        << strSide.toStdString();
    EXPECT_FALSE(strSide.contains(QStringLiteral("(0)")));
    // Whatever the database said, it stays text: no quote closes the attribute.
    EXPECT_FALSE(strEscaped.contains(u'"'));
    EXPECT_FALSE(strEscaped.contains(u'<'));
    if (!HeadlessBrowser::Chromium().isEmpty() && !IsPg()) {
        EXPECT_EQ(HeadlessBrowser::Screenshot(strSiteFolder + "/index.htm", "WebReportSiteFailedQuery"),
                  QString());
        EXPECT_EQ(HeadlessBrowser::Screenshot(strSiteFolder + "/van_trel_report_00001.htm",
                                              "WebReportSiteFailedQueryPage"),
                  QString());
    }
}

// Instantiates the parameterised tests; the parameter is the database backend that Backend() and
// IsPg() report.
TARVEX_INSTANTIATE_ODBC_TEST(CWebReportCreateTest);

TEST(WebReportCreate, EscapeHtml)
{
    const struct
    {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"<a href=\"x\">", "&lt;a href=&quot;x&quot;&gt;"},
        {"&amp;", "&amp;amp;"},
        {"one\ntwo", "one<br />two"},
        {"a\tb c", "a\tb c"},
        {"a  b", "a &nbsp;b"},
        {"a\tb  c", "a &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b &nbsp;c"},
    };
    for (const auto& c : cases) {
        QString str = QString::fromUtf8(c.pszIn);
        EXPECT_EQ(CWebReportCreate::EscapeHtml(str), QString::fromUtf8(c.pszOut)) << c.pszIn;
        EXPECT_EQ(str, QString::fromUtf8(c.pszOut));
    }
}

TEST(WebReportCreate, TheSiteFolderHasAnEnglishMonthNameInAnyLocale)
{
    // The German locale is in force while the names are made, yet the month still comes out in
    // English.
    const CLocaleScope german(QStringLiteral("de_DE"));
    // The folder name is the month, the two-digit day, a dash and the hour and minute as four
    // digits, so 13:07 gives 1307.
    EXPECT_EQ(CWebReportCreate::SiteFolderName(QDateTime(QDate(2026, 3, 5), QTime(13, 7))), "March-05-1307");
    EXPECT_EQ(CWebReportCreate::SiteFolderName(RUN_TIME), "December-05-0100");
    // Page names put the index in five digits, so index 2 gives 00002.
    EXPECT_EQ(CWebReportCreate::PageName(2), "van_trel_report_00002.htm");
}

TEST(WebReportCreate, TheColumnTableHasSeventyFiveColumnsCaptionedByTheirCodes)
{
    // One entry per column code, in code order, carrying alignment and whether the column is
    // shown.
    const auto columns = CWebReportCreate::Columns();
    ASSERT_EQ(columns.size(), 75u);
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(columns[i].nCode, ColumnCode(i));
    // Entry 15 is captioned ID, and its alignment value 1 goes with the right-aligned ID heading
    // of the Windows page in the kinds test.
    EXPECT_EQ(ColumnTitle(columns[15].nCode), "ID");
    EXPECT_EQ(columns[15].nAlign, 1);
    // 35 of the 75 columns are shown.
    EXPECT_EQ(std::count_if(columns.begin(), columns.end(), [](const WEB_COLUMN& c) { return c.bShown; }),
              8 + 7 + 7 + 5 + 8);
}

} // namespace
