/*
 * Checks how the system-audit report turns parsed results into HTML pages, using both standard
 * pages and comparisons of a base set with a newer set. It also checks how entries are paired, how
 * text is escaped, how pages are written as UTF-8 and how a headless browser shows them, how the
 * comparison base is picked from stored rows, and how unpacked entry data is cached. The
 * anonymous-namespace helpers seed two results sets and call BuildPage with most options off.
 * SectionTable cuts one section's table out of the page lines so it can be compared with rows
 * built by Header and Row. Browser tests skip when no browser is found. The database tests are
 * parameterized over the ODBC settings the last line instantiates.
 */
#include "console/sysaudit/SysAuditReport.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/sysaudit/SysAuditCompare.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/SysAuditSeeder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using SysAuditSeeder::ENTRY;
using SysAuditSeeder::RESULTS;

namespace {

// Local time is a zone with summer time for as long as the object lives.
class CTimeZoneScope
{
public:
    // Saves any current TZ value before overwriting it, so the destructor can put it back; tzset
    // makes the C library reread TZ at once, so local-time conversions in the test use the new
    // zone.
    explicit CTimeZoneScope(const char* pszZone)
    {
        // An unset TZ leaves the optional empty, which tells the destructor to unset TZ rather
        // than set it.
        if (const char* pszOld = std::getenv("TZ"))
            m_strOld = pszOld;
        setenv("TZ", pszZone, 1);
        tzset();
    }
    // Restores the saved zone, or removes TZ if there was none, then calls tzset again so later
    // tests see the original local time.
    ~CTimeZoneScope()
    {
        if (m_strOld)
            setenv("TZ", m_strOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Copying is deleted so that two objects can never both restore TZ, the second with a value
    // the first had already replaced.
    CTimeZoneScope(const CTimeZoneScope&) = delete;
    CTimeZoneScope& operator=(const CTimeZoneScope&) = delete;

private:
    // The TZ value seen at construction; empty when TZ was not set.
    std::optional<std::string> m_strOld;
};

// No time spec is given, so the result is in Qt's local time, which the time-zone scope controls.
QDateTime At(int nYear, int nMonth, int nDay, int nHour, int nMinute = 0, int nSecond = 0)
{
    return QDateTime(QDate(nYear, nMonth, nDay), QTime(nHour, nMinute, nSecond));
}

// Goes through the seeder's text lines and Parse, so the page is built from parsed data rather
// than from the seed structure directly.
CSysAuditResults Parsed(const RESULTS& seed)
{
    CSysAuditResults results;
    results.Parse(SysAuditSeeder::Lines(seed));
    return results;
}

// A base and a newer data set of one computer: alice changed, bob the same, carol gone, dave new.
RESULTS BaseSet()
{
    RESULTS seed;
    seed.start = At(2026, 3, 2, 9);
    seed.astrInput = {QStringLiteral("net user")};
    // Each entry is a key, a name, then pairs of value name and description; alice has flags=R and
    // shell=sh.
    seed.aEntries = {
        {"k1", "alice", {"flags", "R", "shell", "sh"}},
        {"k2", "bob", {"flags", "R"}},
        {"k3", "carol", {"flags", "X"}},
    };
    return seed;
}

RESULTS NewSet()
{
    // Copies the base so that computer, title and input match; only the start, one week later, and
    // the entries differ.
    RESULTS seed = BaseSet();
    seed.start = At(2026, 3, 9, 9);
    seed.aEntries = {
        {"k1", "alice", {"flags", "RW", "home", "h"}},
        {"k2", "bob", {"flags", "R"}},
        {"k4", "dave", {"flags", "R"}},
    };
    return seed;
}

// Collects the four outputs BuildPage writes through its reference parameters.
struct PAGE
{
    QStringList astrLines;
    QStringList astrMetaNames;
    QStringList astrMetaValues;
    QString strSummary;
};

// A delta page gets the week period and a standard page gets 0. The arguments after nDetail are
// left at zero, empty or FALSE; other tests set them directly.
PAGE Build(const CSysAuditResults& base, const CSysAuditResults& newer, BOOL bDelta, int nEntries,
           int nDetail)
{
    CSysAuditReport report;
    PAGE page;
    report.BuildPage(base, newer, bDelta, bDelta ? CSysAuditReport::PERIOD_WEEK : 0, nEntries, nDetail, 0,
                     QString(), {}, FALSE, QString(), page.astrLines, page.astrMetaNames, page.astrMetaValues,
                     page.strSummary);
    return page;
}

// The table of the entry section with the name: from its "<table>" to its "</table>", or the
// section's paragraph alone when it lists no row.
QStringList SectionTable(const QStringList& astrPage, const QString& strName)
{
    // Scans for the section's heading line; if no line matches, i ends at the size and the loop
    // below adds nothing.
    qsizetype i = 0;
    while (i < astrPage.size() && !astrPage[i].contains(">" + strName + "<br> <span"))
        ++i;
    QStringList astrTable;
    bool bIn = false;
    // Starts after the heading and stops at the first "</div>" line, so a later section's table is
    // never taken; a section without a "<table>" line gives an empty list.
    for (++i; i < astrPage.size() && astrPage[i] != "</div>"; ++i) {
        // Once the "<table>" line is seen, every following line is kept until "</table>", which is
        // kept too.
        bIn = bIn || astrPage[i] == "<table>";
        if (bIn)
            astrTable.append(astrPage[i]);
        if (bIn && astrPage[i] == "</table>")
            break;
    }
    return astrTable;
}

// The expected header rows, spaces included, since the comparison is line by line; the value title
// changes with the detail level, for example "Flag", "Flag (Meaning)", "Flag = Meaning" or
// "Meaning".
QStringList Header(const QString& strValueTitle)
{
    return {"<table>",
            "  <tr>",
            "    <th align=\"left\">User</th>",
            "    <th align=\"center\"  >Status</th>",
            "    <th align=\"left\">" + strValueTitle + "</th>",
            "  </tr>"};
}

// Builds one "<tr>" per status line; only the first row carries the name cell, whose rowspan is
// the number of lines, so alice with four lines gets rowspan="4".
QStringList Row(const QString& strName, const QList<std::pair<QString, QString>>& aLines)
{
    QStringList astr;
    for (qsizetype i = 0; i < aLines.size(); ++i) {
        astr << "  <tr>";
        if (i == 0)
            astr << QStringLiteral("    <td valign=\"top\" rowspan=\"%1\">%2</td>")
                        .arg(aLines.size())
                        .arg(strName);
        astr << "    <td align=\"center\"  >" + aLines[i].first + "</td>"
             << "    <td>" + aLines[i].second + "</td>"
             << "  </tr>";
    }
    return astr;
}

} // namespace

// At detail 3 a standard page shows each value as "name = description", with an entry's values
// joined by "<br>"; the summary counts all three entries.
TEST(SysAuditReportPage, StandardPageListsEveryEntryWithItsValues)
{
    const CSysAuditResults base = Parsed(BaseSet());
    const PAGE page = Build(base, base, FALSE, 0, 3);
    EXPECT_EQ(page.strSummary, "Entries (3)");
    EXPECT_EQ(SectionTable(page.astrLines, "Entries"),
              Header("Flag = Meaning") + Row("alice", {{"=", "flags = R<br>shell = sh"}}) +
                  Row("bob", {{"=", "flags = R"}}) + Row("carol", {{"=", "flags = X"}}) +
                  QStringList{"</table>"});
    EXPECT_EQ(CSysAuditReport::GetMetaValue("tarvex_type", page.astrMetaNames, page.astrMetaValues),
              "standard");
    EXPECT_EQ(CSysAuditReport::GetMetaValue("tarvex_title", page.astrMetaNames, page.astrMetaValues),
              "Local users");
    EXPECT_TRUE(page.astrLines.contains("<h1>Accounts: Local users: PC1</h1>"));
}

// Compares the base and new sets at several entry and detail levels and checks the summary, the
// common or changed table and the deleted table.
TEST(SysAuditReportPage, ComparisonPagePairsEntriesAndValues)
{
    const CSysAuditResults base = Parsed(BaseSet());
    const CSysAuditResults newer = Parsed(NewSet());
    struct Case
    {
        int nEntries;
        int nDetail;
        QString strSummary;
        QStringList common;
        QStringList deleted;
    };
    const QStringList deletedCarol =
        Header("Flag") + Row("carol", {{"=", "flags"}}) + QStringList{"</table>"};
    // Detail 0 lists value names only, and detail 2 adds descriptions in parentheses, a changed
    // one written as 'new' was 'old'. nEntries 1 moves the table into a "Changed" section.
    const Case CASES[] = {
        // All entries, value names: a changed description shows only as a "~" of the name.
        {0, 0, "New (1), Deleted (1), Common (2)",
         Header("Flag") + Row("alice", {{"=", ""}, {"~", "flags"}, {"+", "home"}, {"-", "shell"}}) +
             Row("bob", {{"=", "flags"}}) + QStringList{"</table>"},
         deletedCarol},
        // Full 1: the new description first, the old one second.
        {0, 2, "New (1), Deleted (1), Common (2)",
         Header("Flag (Meaning)") +
             Row("alice",
                 {{"=", ""}, {"~", "flags ('RW' was 'R')"}, {"+", "home (h)"}, {"-", "shell (sh)"}}) +
             Row("bob", {{"=", "flags (R)"}}) + QStringList{"</table>"},
         Header("Flag (Meaning)") + Row("carol", {{"=", "flags (X)"}}) + QStringList{"</table>"}},
        // Changed only (brief): bob is left out, the deleted entry is still listed whole.
        {1, 0, "New (1), Deleted (1), Changed (2)",
         Header("Flag") + Row("alice", {{"~", "flags"}, {"+", "home"}, {"-", "shell"}}) +
             QStringList{"</table>"},
         deletedCarol},
    };
    for (const Case& c : CASES) {
        // Packs the case into one number for the failure trace: nEntries 1 and nDetail 0 give 10,
        // nEntries 0 and nDetail 2 give 2.
        SCOPED_TRACE(c.nEntries * 10 + c.nDetail);
        const PAGE page = Build(base, newer, TRUE, c.nEntries, c.nDetail);
        EXPECT_EQ(page.strSummary, c.strSummary);
        // The common entries' section is called "Common" when all entries are listed and "Changed"
        // otherwise.
        EXPECT_EQ(SectionTable(page.astrLines, c.nEntries == 0 ? "Common" : "Changed"), c.common);
        EXPECT_EQ(SectionTable(page.astrLines, "Deleted"), c.deleted);
        EXPECT_EQ(CSysAuditReport::GetMetaValue("tarvex_type", page.astrMetaNames, page.astrMetaValues),
                  "delta");
    }
}

TEST(SysAuditReportPage, FilteringByFlagsListsTheFlagsAndKeepsMatchingValues)
{
    CSysAuditResults results;
    // Two lines are appended after the seeded ones: a filter setting and a list of flags,
    // separated by colons, each flag with an optional "=meaning"; X has none and shows an empty
    // cell.
    results.Parse(SysAuditSeeder::Lines(BaseSet()) << "@DESCR_FILTER: 1"
                                                   << "@DESCR_FLAGS : R=Read:W=Write & more:X");
    CSysAuditReport report;
    PAGE page;
    // With these filter arguments the page states the filter and keeps only entries that have a
    // value matching it.
    report.BuildPage(results, results, FALSE, 0, 0, 0, 1, QStringLiteral("Read"), {QStringLiteral("R")}, TRUE,
                     QString(), page.astrLines, page.astrMetaNames, page.astrMetaValues, page.strSummary);
    EXPECT_TRUE(page.astrLines.contains("<p>Filter - match all Meaning: Read</p>"));
    // carol's only value has no "R": she goes.
    EXPECT_EQ(page.strSummary, "Entries (2)");
    // The flags section comes first on the page but takes the div after the data set's.
    const qsizetype nFlags =
        page.astrLines.indexOf("<a name=\"BM00000\"><h2>Flags<br> <span class=\"toggle\" "
                               "onclick=\"toggle('div2');\">show/hide</span></h2></a>");
    // Asserted rather than expected, so mid is never called with an index of -1.
    ASSERT_GE(nFlags, 0);
    // The first 7 lines after the heading open the section and its header; the next 12 are three
    // rows of four lines each. The "&" in a meaning comes out as "&amp;".
    EXPECT_EQ(page.astrLines.mid(nFlags + 7, 12),
              QStringList({"  <tr>", "    <td>R</td>", "    <td>Read</td>", "  </tr>", "  <tr>",
                           "    <td>W</td>", "    <td>Write &amp; more</td>", "  </tr>", "  <tr>",
                           "    <td>X</td>", "    <td></td>", "  </tr>"}));
}

TEST(SysAuditReportPage, PairingFollowsKeysAndValueOrder)
{
    // Formats each paired value as "name=description", which is how the expected strings below are
    // written.
    const auto names = [](const QString& strName, const QString& strDescr) {
        return strName + "=" + strDescr;
    };
    // Two values of one name pair one by one; a key twice in the base pairs twice with the first
    // new entry, and a second new entry of that key is neither paired nor new; an empty key pairs.
    const QStringList astrBase = {"a\tA\td\tv\t1\tv\t2", "a\tA2\td", "\tE\td\tx\t1", "short\tS"};
    const QStringList astrNew = {"a\tA\td\tv\t2\tv\t3", "a\tA3\td\tz\t9", "\tE\td\tx\t1",
                                 "n\tN\td\tq\t1\tlast"};
    const std::vector<SYSAUDIT_PAIRED> aRows = CSysAuditReport::PairEntries(astrBase, astrNew, names);
    // Four rows for four lines on each side: one base line and one new line give no row of their
    // own.
    ASSERT_EQ(aRows.size(), 4u);
    EXPECT_EQ(aRows[0].nStatus, SYSAUDIT_COMMON);
    // Each base value takes the first unused new value of its name: v=1 takes v=2, so v=2 takes v=3.
    EXPECT_TRUE(aRows[0].astrSame.isEmpty());
    // A changed value is written with the new description first, then the old one, both quoted.
    EXPECT_EQ(aRows[0].astrChanged, QStringList({"v='2' was '1'", "v='3' was '2'"}));
    EXPECT_TRUE(aRows[0].astrAdded.isEmpty() && aRows[0].astrRemoved.isEmpty());
    EXPECT_EQ(aRows[1].strName, "A2");
    // A2 has no values of its own, so both values of the new entry it pairs with count as added.
    EXPECT_EQ(aRows[1].astrAdded, QStringList({"v=2", "v=3"}));
    EXPECT_EQ(aRows[2].nStatus, SYSAUDIT_COMMON);
    EXPECT_EQ(aRows[2].astrSame, QStringList({"x=1"}));
    EXPECT_EQ(aRows[3].nStatus, SYSAUDIT_NEW);
    // The trailing "last" has no partner field, so it gives no value.
    EXPECT_EQ(aRows[3].astrSame, QStringList({"q=1"})); // a name without its description is left out
}

TEST(SysAuditReportPage, TextsFromResultsAreEscapedOnceAndKeepTheirCharacters)
{
    const QString strAttack = QStringLiteral("<img src=x onerror=alert(1)>");
    RESULTS seed = BaseSet();
    // Mixes a Latin-1 letter, a character from the basic plane and one beyond it (a surrogate pair
    // in UTF-16) to check the write and read round trip.
    seed.strComputer = QStringLiteral("Zo\u00eb-\u2713-\U0001F600");
    seed.strRemark = QStringLiteral("a&b");
    seed.strTitle = strAttack;
    seed.astrInput = {strAttack};
    seed.aEntries = {{"k1", strAttack, {strAttack, strAttack}}};
    const CSysAuditResults base = Parsed(seed);
    const PAGE page = Build(base, base, FALSE, 0, 3);
    const QString strText = page.astrLines.join(u'\n');
    EXPECT_FALSE(strText.contains("<img")) << strText.toStdString();
    // "&amp;lt;" would show that text was escaped twice.
    EXPECT_FALSE(strText.contains("&amp;lt;"));
    EXPECT_TRUE(
        strText.contains("<td>&lt;img src=x onerror=alert(1)&gt; = &lt;img src=x onerror=alert(1)&gt;</td>"));
    EXPECT_TRUE(strText.contains("<p>a&amp;b</p>"));

    // Written as the UTF-8 its head declares: characters beyond Latin-1 and beyond the basic
    // plane come back as they were.
    QTemporaryDir dir;
    const QString strPath = dir.filePath("page.html");
    // Writes the page lines to disk; the head's charset declaration is checked below on the bytes
    // read back.
    ASSERT_TRUE(CSysAuditReport::WritePageFile(strPath, page.astrLines));
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Decoding the bytes as UTF-8 only gives back the original characters if the file was written
    // in UTF-8.
    const QString strRead = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(strRead.contains("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    EXPECT_TRUE(strRead.contains(QStringLiteral("Zo\u00eb-\u2713-\U0001F600")));
}

TEST(SysAuditReportPage, EscapingKeepsRunsOfBlanks)
{
    // "<", "&" and double quotes become entities, and a newline becomes "<br />". A run of n
    // spaces becomes one space and n-1 "&nbsp;". A lone tab stays as it is, but in the fourth
    // case, which also has a run of spaces, it comes out as eight blanks. The euro sign passes
    // through unchanged.
    const std::pair<QString, QString> CASES[] = {
        {"a<b & c", "a&lt;b &amp; c"},
        {"a  b", "a &nbsp;b"},
        {"a\tb", "a\tb"},
        {"a\tb  c", "a &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b &nbsp;c"},
        {"line\n\"two\"", "line<br />&quot;two&quot;"},
        {QStringLiteral("\u20ac"), QStringLiteral("\u20ac")},
    };
    // Prints the input on failure, since the expected text alone does not show which case failed.
    for (const auto& [strIn, strOut] : CASES)
        EXPECT_EQ(CSysAuditReport::EscapeHtml(strIn), strOut) << strIn.toStdString();
}

// Every word that marks a place in the page templates, in one text.
const QString MARKER_WORDS = QStringLiteral(
    "STYLE-SHEET style-sheet OWN-META-DATA REPORT-TITLE comment-header comment-contents comment-main "
    "comment-footer InsertContentsHere H1-HEADER-H1 H2-HEADER-H2 H2-DESCRIPTION-H2 H3-HEADER-H3 "
    "TEXT-REMARK-TEXT ###DATE### ###YEAR### ###PRODUCT### ###COPYRIGHT###");

// The seed with the text in every field a results file gives a page: titles, names, remark,
// input, entries and values.
RESULTS WithTextEverywhere(RESULTS seed, const QString& strText)
{
    // Every one of these fields reaches the page, so each place the page prints data gets the
    // marker text.
    seed.strComputer = strText;
    seed.strCategory = strText;
    seed.strTitle = strText;
    seed.strRemark = strText;
    seed.astrInput = {strText};
    // k1 carries the text as name, value name and description; bob keeps his name, with the text
    // only as a description.
    seed.aEntries = {{"k1", strText, {strText, strText}}, {"k2", "bob", {"flags", strText}}};
    return seed;
}

// Marker words from a results file are text: the page is the page of a plain word of the same
// length, with the words in its places. Nothing moves, nothing is left out.
TEST(SysAuditReportPage, MarkerWordsInDataStayText)
{
    // Both renders of a case run at the same fixed time, so anything the page takes from the
    // current time is equal in both.
    CFakeClock clock(At(2026, 3, 10, 12));
    // Same length as the marker text, so after the replacement below the two pages can be compared
    // as whole texts.
    const QString strPlain(MARKER_WORDS.size(), u'x');
    struct CASE
    {
        const char* pszName;
        BOOL bDelta;
        int nEntries;
    };
    for (const CASE& c :
         {CASE{"standard", FALSE, 0}, CASE{"comparison", TRUE, 0}, CASE{"changed", TRUE, 2}}) {
        SCOPED_TRACE(c.pszName);
        const auto page = [&c](const QString& strText) {
            const CSysAuditResults base = Parsed(WithTextEverywhere(BaseSet(), strText));
            const CSysAuditResults newer = Parsed(WithTextEverywhere(NewSet(), strText));
            // Comparison cases pair base and new sets; the standard case passes the base twice.
            // Detail 2 is used throughout, so descriptions appear on the page.
            return Build(base, c.bDelta ? newer : base, c.bDelta, c.nEntries, 2).astrLines.join(u'\n');
        };
        QString strMarked = page(MARKER_WORDS);
        EXPECT_TRUE(strMarked.contains("<title>" + MARKER_WORDS + "</title>"));
        EXPECT_TRUE(
            strMarked.contains("<h1>" + MARKER_WORDS + ": " + MARKER_WORDS + ": " + MARKER_WORDS + "</h1>"));
        // The host name is the computer's name in lower case.
        strMarked.replace(MARKER_WORDS, strPlain).replace(MARKER_WORDS.toLower(), strPlain);
        EXPECT_EQ(strMarked, page(strPlain));
    }
}

// Renders a standard and a comparison page in headless Chromium, as a person would see them.
TEST(SysAuditReportPage, BrowserRendersStandardAndComparisonPages)
{
    // Skips rather than fails when no browser executable is found.
    if (HeadlessBrowser::Chromium().isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    RESULTS seed = BaseSet();
    // The remark carries non-Latin letters and markup that must show as text, not as bold.
    seed.strRemark =
        QStringLiteral("Pr\u00fcfung \u2713 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 <b>not bold</b>");
    const CSysAuditResults base = Parsed(seed);
    seed = NewSet();
    // Reads the remark back from the parsed base, so both comparison sets carry the same remark.
    seed.strRemark = base.GetRemark();
    const CSysAuditResults newer = Parsed(seed);
    QTemporaryDir dir;
    const std::pair<const char*, PAGE> PAGES[] = {
        {"SysAuditStandardPage", Build(base, base, FALSE, 0, 2)},
        {"SysAuditComparisonPage", Build(base, newer, TRUE, 0, 2)},
    };
    for (const auto& [pszName, page] : PAGES) {
        const QString strHtml = dir.filePath(QString::fromLatin1(pszName) + ".html");
        ASSERT_TRUE(CSysAuditReport::WritePageFile(strHtml, page.astrLines));
        // Screenshot returns an empty string when it succeeds; any other text is reported as the
        // failure.
        EXPECT_EQ(HeadlessBrowser::Screenshot(strHtml, QString::fromLatin1(pszName)), QString());
    }
}

// Every rule of a page's style sheet takes effect in a browser, the first one (body) included, with
// the default sheet and with the user's own.
TEST(SysAuditReportPage, BrowserAppliesEveryRuleOfTheStyleSheet)
{
    if (HeadlessBrowser::Chromium().isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir dir;
    const QString strOwnSheet = dir.filePath("own.css");
    QFile own(strOwnSheet);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    // Uses colours and a font name no default sheet would give, so a match proves the user's sheet
    // was applied.
    own.write("body { background-color: rgb(1, 2, 3); font-family: Own; }\np { color: rgb(4, 5, 6); }\n");
    own.close();

    const CSysAuditResults base = Parsed(BaseSet());
    // Builds a page through the compare dialog's own assembly path with the chosen style-sheet
    // setting.
    const auto dialogPage = [&base](int nStyleSheet, const QString& strStyleSheet) {
        CSysAuditCompare compare;
        compare.m_nStyleSheet = nStyleSheet;
        compare.m_strStyleSheet = strStyleSheet;
        return compare.AssemblePage(compare.BuildAnalysis(base), base.GetTitle());
    };
    // The computed background and font family expected on the body when the default sheet is used.
    const QString DEFAULT_BODY = QStringLiteral("rgb(255, 255, 255)|Tahoma, Verdana, sans-serif");
    const struct
    {
        const char* pszName;
        QStringList astrPage;
        QString strBody; // background colour and font family of the body
    } CASES[] = {
        {"report page", Build(base, base, FALSE, 0, 2).astrLines, DEFAULT_BODY},
        {"dialog page", dialogPage(CSysAuditCompare::STYLE_DEFAULT, {}), DEFAULT_BODY},
        {"dialog page with the user's sheet", dialogPage(CSysAuditCompare::STYLE_OTHER, strOwnSheet),
         QStringLiteral("rgb(1, 2, 3)|Own")},
    };
    for (const auto& c : CASES) {
        // The browser writes what it made of the body into the page, where the dump shows it.
        QStringList astrPage = c.astrPage;
        // The probe needs a "</body>" line to insert before; an index of 0 or less means the page
        // is not whole.
        const qsizetype nEnd = astrPage.indexOf(QStringLiteral("</body>"));
        ASSERT_GT(nEnd, 0) << c.pszName;
        // Writes the body's computed background colour and font family into a "pre" element, so
        // the DOM dump can show what the browser applied.
        astrPage.insert(nEnd, QStringLiteral("<script>var s = getComputedStyle(document.body); "
                                             "var p = document.createElement('pre'); p.id = 'probe'; "
                                             "p.textContent = s.backgroundColor + '|' + s.fontFamily; "
                                             "document.body.appendChild(p);</script>"));
        // Each case overwrites the same file, since it is dumped before the next case writes it.
        const QString strHtml = dir.filePath(QStringLiteral("page.html"));
        ASSERT_TRUE(CSysAuditReport::WritePageFile(strHtml, astrPage));
        const QString strDom = HeadlessBrowser::DumpDom(strHtml);
        ASSERT_FALSE(strDom.isEmpty()) << c.pszName;
        // On failure, prints the 80 characters from the probe onward, which show what the browser
        // actually computed.
        EXPECT_TRUE(strDom.contains("<pre id=\"probe\">" + c.strBody + "</pre>"))
            << c.pszName << ": " << strDom.mid(strDom.indexOf("<pre id=\"probe\">"), 80).toStdString();
    }
}

// Control characters from a results file reach the browser as visible marks, and the page around
// them is whole.
TEST(SysAuditReportPage, BrowserShowsControlCharactersAsMarks)
{
    if (HeadlessBrowser::Chromium().isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    // The replacement character, which is expected in place of each control character.
    const QChar MARK(0xFFFD);
    const auto text = [](const char* pszBefore, char16_t chControl, const char* pszAfter) {
        return QString::fromLatin1(pszBefore) + QChar(chControl) + QString::fromLatin1(pszAfter);
    };
    RESULTS seed = BaseSet();
    seed.strTitle = text("Nul", 0, "Title");
    seed.strRemark = text("Bell", 7, "Remark");
    seed.astrInput = {text("Escape", 0x1b, "Input")};
    // 0x85 is a C1 control and 0x7f is DEL, so both ranges of control characters are covered.
    seed.aEntries = {{"k1", text("Next", 0x85, "Line"), {"flags", text("Delete", 0x7f, "Value")}}};
    const CSysAuditResults base = Parsed(seed);
    QTemporaryDir dir;
    const QString strHtml = dir.filePath("controls.html");
    ASSERT_TRUE(CSysAuditReport::WritePageFile(strHtml, Build(base, base, FALSE, 0, 2).astrLines));
    EXPECT_EQ(HeadlessBrowser::Screenshot(strHtml, "SysAuditControlCharacters"), QString());

    const QString strDom = HeadlessBrowser::DumpDom(strHtml);
    ASSERT_FALSE(strDom.isEmpty());
    // Each place the data reaches (title, heading, remark, input, entry name, value description)
    // shows the mark where the control was.
    for (const QString& strShown :
         {"<title>Nul" + QString(MARK) + "Title</title>",
          "<h1>Accounts: Nul" + QString(MARK) + "Title: PC1</h1>", "<p>Bell" + QString(MARK) + "Remark</p>",
          "Escape" + QString(MARK) + "Input", ">Next" + QString(MARK) + "Line</td>",
          "flags (Delete" + QString(MARK) + "Value)"})
        EXPECT_TRUE(strDom.contains(strShown)) << strShown.toStdString();
    // No control character itself may reach the browser's DOM.
    for (const char16_t chControl : {u'\0', u'\x07', u'\x1b', u'\x7f', u'\x85'})
        EXPECT_FALSE(strDom.contains(QChar(chControl))) << int(chControl);
    // Every section is there, closed as the page wrote it.
    EXPECT_EQ(strDom.count("<h2>"), 3);
    // The table closes and the document ends with "</html>", so no control cut the page short.
    EXPECT_TRUE(strDom.contains("</table>"));
    EXPECT_TRUE(strDom.trimmed().endsWith("</html>"));
}

// Stored entries of a few computers, read back through the database layer.
class CSysAuditReportDbTest : public COdbcTest
{
protected:
    // Stops early when the base class skipped or failed, so no registry or table work runs without
    // a database.
    void SetUp() override
    {
        COdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Opens the product's registry key under "Volatile" before the report code runs.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // Creates the audit table that Store and LoadResults use.
        LogTables::Create(Db(), {QStringLiteral("TAB_SYS_AUDIT_006")});
        // Drops log output held from setup, so the tests see only the lines they produce.
        CCapturedLog::DiscardHeld();
    }

    // Stores the base set under the given computer, start and title and returns the new row's key.
    int Store(const QString& strComputer, const QDateTime& start, const QString& strTitle = "Local users")
    {
        RESULTS seed = BaseSet();
        seed.strComputer = strComputer;
        seed.start = start;
        seed.strTitle = strTitle;
        return SysAuditSeeder::Store(m_strDsn, seed);
    }
};

TEST_P(CSysAuditReportDbTest, ComparisonTakesThePartnerOfItsPeriod)
{
    // A zone with summer time, so the week starting on the Sunday of the change is computed in
    // local time across the switch.
    CTimeZoneScope zone("Europe/Berlin");
    const int nFirst = Store("PC1", At(2025, 12, 28, 12));
    const int nNewYear = Store("PC1", At(2026, 1, 1, 0));
    const int nFeb15 = Store("PC1", At(2026, 2, 15, 9));
    const int nFeb28 = Store("PC1", At(2026, 2, 28, 9));
    const int nSaturday = Store("PC1", At(2026, 3, 28, 23, 30));
    // Summer time starts on this Sunday at 02:00; the entry is exactly at the week's start.
    Store("PC1", At(2026, 3, 29, 0));
    const int nMonday = Store("PC1", At(2026, 3, 30, 9));
    // Nearer in time, but another computer or another title.
    Store("PC2", At(2026, 3, 28, 23, 45));
    Store("PC1", At(2026, 3, 28, 23, 50), "Shares");
    const int nJan10 = Store("PC3", At(2026, 1, 10, 9));
    Store("PC3", At(2026, 2, 10, 9));
    const int nMar10 = Store("PC3", At(2026, 3, 10, 9));
    const int nAlone = Store("PC4", At(2026, 3, 10, 9));
    // Thirteen rows were stored, so keys run from 1 in storing order.
    ASSERT_EQ(nAlone, 13);

    struct Case
    {
        const char* pszWhat;
        int nSelected;
        QDateTime now;
        int nPeriod;
        int nExpected; // -1: refused
        const char* pszMessage;
    };
    const char* pszNoOlder =
        "A delta report requires at least one entry with the same 'Hostname - Category - "
        "Title' which is older than the selected entry.";
    // Periods 1, 2 and 3 are week, month and year. The first case picks the Saturday 23:30 entry:
    // the Sunday 00:00 entry is at the week's start, not before it, and the nearer PC2 and
    // "Shares" entries are another computer or title. A refused case gives -1 and the message
    // expected in the prompt.
    const Case CASES[] = {
        {"Monday after the change to summer time", nMonday, At(2026, 3, 30, 10), 1, nSaturday, nullptr},
        {"the 1st of a month", nFeb28, At(2026, 3, 1, 10), 2, nFeb15, nullptr},
        {"end of month: the 28th, not the 15th", nMonday, At(2026, 3, 31, 10), 2, nFeb28, nullptr},
        {"1 January", nNewYear, At(2026, 1, 1, 10), 3, nFirst, nullptr},
        {"nothing before the year: the earliest in it", nMar10, At(2026, 3, 31, 10), 3, nJan10, nullptr},
        {"only later than now", nMar10, At(2025, 12, 1, 10), 1, -1, "Previous entry not found."},
        {"no older entry", nAlone, At(2026, 3, 31, 10), 1, -1, pszNoOlder},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.pszWhat);
        // Sets the current time of this case, which the period is measured from.
        CFakeClock clock(c.now);
        CScriptedPrompter prompter;
        CSysAuditReport report;
        CSysAuditResults resultsNew;
        CSysAuditResults resultsBase;
        const BOOL bFound =
            report.FindDeltaBase(&prompter, c.nPeriod, m_strDsn, c.nSelected, resultsNew, resultsBase);
        if (c.nExpected < 0) {
            EXPECT_FALSE(bFound);
            // A refusal prompts exactly once, with the expected text and caption.
            ASSERT_EQ(prompter.Prompts().size(), 1);
            EXPECT_EQ(prompter.Prompts()[0].strText, c.pszMessage);
            EXPECT_EQ(prompter.Prompts()[0].strCaption, "Delta Report");
            continue;
        }
        ASSERT_TRUE(bFound);
        EXPECT_TRUE(prompter.Prompts().isEmpty());
        CSysAuditResults expected;
        // Loads the expected partner by key and compares its start time with the base that was
        // found.
        ASSERT_TRUE(report.LoadResults(m_strDsn, c.nExpected, expected));
        EXPECT_EQ(resultsBase.GetTimeStart(), expected.GetTimeStart())
            << resultsBase.GetTimeStart().Format(QStringLiteral("%Y-%m-%d %H:%M:%S")).toStdString();
        // The new set and the expected partner belong to the same computer.
        EXPECT_EQ(resultsNew.GetSysName(), expected.GetSysName());
    }
}

TEST_P(CSysAuditReportDbTest, EntryDataIsCachedButAFailedUnpackIsNot)
{
    RESULTS seed = BaseSet();
    // Repetitive enough to be stored deflated.
    for (int i = 0; i < 200; ++i)
        seed.aEntries.append({QString::number(100 + i), "user", {"flags", "R"}});
    // Two rows of the same data: the second is broken below, the first is read normally.
    const int nKey = SysAuditSeeder::Store(m_strDsn, seed);
    const int nBroken = SysAuditSeeder::Store(m_strDsn, seed);
    // Checks the first row's zipped flag, which shows the data went through the packed path that
    // the broken row must fail to unpack.
    ASSERT_EQ(LogTables::Numbers(Db(), "SELECT FLD_SYS_AUDIT_ZIPPED FROM TAB_SYS_AUDIT_006", 1)[0][0] != 0,
              true);
    // Cuts the broken row's stored binary to its first 40 bytes; the substring syntax differs
    // between PostgreSQL and the other backend.
    Db().ExecuteSQL(QStringLiteral("UPDATE TAB_SYS_AUDIT_006 SET FLD_SYS_AUDIT_BINARY = %1 "
                                   "WHERE FLD_SYS_AUDIT_PRIME_KEY = %2")
                        .arg(IsPg() ? "substring(FLD_SYS_AUDIT_BINARY from 1 for 40)"
                                    : "substr(FLD_SYS_AUDIT_BINARY, 1, 40)")
                        .arg(nBroken));

    CSysAuditReport report;
    CSysAuditResults results;
    ASSERT_TRUE(report.LoadResults(m_strDsn, nKey, results));
    // 3 base entries plus the 200 added ones.
    EXPECT_EQ(results.GetItems().size(), 203);
    // The same key again is served from the cache, even after the row has gone.
    Db().ExecuteSQL(
        QStringLiteral("DELETE FROM TAB_SYS_AUDIT_006 WHERE FLD_SYS_AUDIT_PRIME_KEY = %1").arg(nKey));
    QStringList astrLines;
    // Succeeds after the row is deleted, so the lines come from what LoadResults cached.
    ASSERT_TRUE(report.LoadEntryData(m_strDsn, nKey, astrLines));
    EXPECT_EQ(astrLines, SysAuditSeeder::Lines(seed));

    // A broken entry fails each time it is asked for, and says so each time.
    for (int nTry = 1; nTry <= 2; ++nTry) {
        // A failed load must leave the caller's list as it was.
        QStringList astrBroken = {"kept"};
        EXPECT_FALSE(report.LoadEntryData(m_strDsn, nBroken, astrBroken));
        EXPECT_EQ(astrBroken, QStringList({"kept"}));
        // One more error line each try shows the failure is not cached: the row is read and
        // unpacked again.
        EXPECT_EQ(report.GetLog()
                      .filter(QStringLiteral("Error unpacking system-audit entry %1").arg(nBroken))
                      .size(),
                  nTry);
    }
    // Loading the broken row through LoadResults also fails and leaves the results invalid.
    EXPECT_FALSE(report.LoadResults(m_strDsn, nBroken, results));
    EXPECT_FALSE(results.IsValid());
    // Drops the expected error lines so they do not count as stray log output.
    CCapturedLog::DiscardHeld();
}

TEST_P(CSysAuditReportDbTest, PagesOfStoredEntries)
{
    const int nBase = SysAuditSeeder::Store(m_strDsn, BaseSet());
    const int nNew = SysAuditSeeder::Store(m_strDsn, NewSet());
    // FindDeltaBase measures the week from this time, so the base set from the week before is
    // found.
    CFakeClock clock(At(2026, 3, 10, 12));
    CSysAuditReport report;
    CSysAuditResults resultsNew;
    CSysAuditResults resultsBase;
    // A null prompter is passed, since a partner is expected and no message should be shown.
    ASSERT_TRUE(
        report.FindDeltaBase(nullptr, CSysAuditReport::PERIOD_WEEK, m_strDsn, nNew, resultsNew, resultsBase));
    PAGE page;
    // nEntries 2 and nDetail 1 give a table of changed entries only, with descriptions and no
    // value names; "Weekly check" shows as a paragraph.
    report.BuildPage(resultsBase, resultsNew, TRUE, CSysAuditReport::PERIOD_WEEK, 2, 1, 0, QString(), {},
                     FALSE, QStringLiteral("Weekly check"), page.astrLines, page.astrMetaNames,
                     page.astrMetaValues, page.strSummary);
    EXPECT_EQ(page.strSummary, "New (1), Deleted (1), Changed (2)");
    // Changed only (full): alice with all her lines; bob unchanged is left out.
    EXPECT_EQ(SectionTable(page.astrLines, "Changed"),
              Header("Meaning") + Row("alice", {{"=", ""}, {"~", "'RW' was 'R'"}, {"+", "h"}, {"-", "sh"}}) +
                  QStringList{"</table>"});
    EXPECT_EQ(SectionTable(page.astrLines, "New"),
              Header("Meaning") + Row("dave", {{"=", "R"}}) + QStringList{"</table>"});
    EXPECT_EQ(CSysAuditReport::GetMetaValue("tarvex_period", page.astrMetaNames, page.astrMetaValues),
              "week commencing Sunday March 01");
    EXPECT_TRUE(page.astrLines.contains("<p>Weekly check</p>"));

    CSysAuditResults standard;
    ASSERT_TRUE(report.LoadResults(m_strDsn, nBase, standard));
    // Reuses the same page buffers, which BuildPage overwrites with the standard page.
    report.BuildPage(standard, standard, FALSE, 0, 0, 0, 0, QString(), {}, FALSE, QString(), page.astrLines,
                     page.astrMetaNames, page.astrMetaValues, page.strSummary);
    EXPECT_EQ(page.strSummary, "Entries (3)");
    // At detail 0 a standard page joins an entry's value names with ", ".
    EXPECT_EQ(SectionTable(page.astrLines, "Entries"),
              Header("Flag") + Row("alice", {{"=", "flags, shell"}}) + Row("bob", {{"=", "flags"}}) +
                  Row("carol", {{"=", "flags"}}) + QStringList{"</table>"});
    // GetPage returns the lines of the last page built.
    EXPECT_EQ(report.GetPage(), page.astrLines);
}

// Instantiates the parameterized database tests over the ODBC settings.
TARVEX_INSTANTIATE_ODBC_TEST(CSysAuditReportDbTest);
