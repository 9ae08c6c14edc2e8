/*
 * Tests the system audit comparison and page building. Seeded results are written out as text
 * lines, parsed into CSysAuditResults and handed to CSysAuditCompare, whose BuildComparison,
 * BuildAnalysis and AssemblePage return the HTML lines checked here. The settings m_nDetail,
 * m_nEntries, m_nFilter and m_nStyleSheet are public fields set on the compare object before a
 * build call. One object is reused with changed settings within a test. Section and Heading cut
 * one div out of the output by its heading, so that each check reads only its own section.
 */
#include "console/sysaudit/SysAuditCompare.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/SysAuditSeeder.h"

#include <gtest/gtest.h>

using SysAuditSeeder::RESULTS;

namespace {

// Goes through the seeder's text lines and Parse, so each result here comes from the same parser
// as a file read from disk.
CSysAuditResults Parsed(const RESULTS& seed)
{
    CSysAuditResults results;
    results.Parse(SysAuditSeeder::Lines(seed));
    return results;
}

// The user name "a&b" carries an ampersand, so every page that shows it must escape it as
// "a&amp;b". The flag lists are name and value pairs, which the analysis shows as "flags (R),
// shell (sh)".
RESULTS Base()
{
    RESULTS seed;
    seed.aEntries = {
        {"k1", "a&b", {"flags", "R", "shell", "sh"}},
        {"k2", "bob", {"flags", "R"}},
        {"k3", "carol", {"flags", "X"}},
    };
    return seed;
}

// The lines of the section from its heading to its "</div>".
QStringList Section(const QStringList& astrBody, const QString& strHeading)
{
    const qsizetype nStart = astrBody.indexOf(strHeading);
    if (nStart < 0)
        return {};
    const qsizetype nEnd = astrBody.indexOf("</div>", nStart);
    return astrBody.mid(nStart + 1, nEnd - nStart - 1);
}

// The div number must match the order in which the compare hands out div ids, because the toggle
// script and the div it opens are tied by that number.
QString Heading(const char* pszName, int nDiv)
{
    return QStringLiteral("<h1>%1 <span class=\"toggle\" onclick=\"toggle('div%2');\">show/hide</span></h1>")
        .arg(pszName)
        .arg(nDiv);
}

} // namespace

// Base against newer: k1 changes R to RW, loses "sh" and gains "h"; k2 is unchanged; k3 is
// deleted; k4 is added.
TEST(SysAuditCompare, ComparisonBodyShowsCommonNewAndDeletedEntries)
{
    RESULTS newer = Base();
    newer.aEntries = {
        {"k1", "a&b", {"flags", "RW", "home", "h"}},
        {"k2", "bob", {"flags", "R"}},
        {"k4", "dave", {"flags", "R"}},
    };
    newer.astrInput = {"only here"};
    CSysAuditCompare compare;
    // With detail 1 each common user gets one row per change, so a&b spans four rows ("=", "~",
    // "+", "-") and bob spans one.
    compare.m_nDetail = 1;
    const QStringList astrBody = compare.BuildComparison(Parsed(Base()), Parsed(newer));
    // Data sets and input data take divs 1 and 2.
    EXPECT_EQ(Section(astrBody, Heading("Common", 3)),
              QStringList({"<div id=\"div3\" style=\"display: block;\">",
                           "<p>Entries common to both data sets (2).</p>",
                           "<table>",
                           "  <tr>",
                           "    <th align=\"left\">User</th>",
                           "    <th align=\"center\"  >Status</th>",
                           "    <th align=\"left\">Meaning</th>",
                           "  </tr>",
                           "  <tr>",
                           "    <td valign=\"top\" rowspan=\"4\">a&amp;b</td>",
                           "    <td align=\"center\"  >=</td>",
                           "    <td></td>",
                           "  </tr>",
                           "  <tr>",
                           "    <td align=\"center\"  >~</td>",
                           "    <td>'RW' was 'R'</td>",
                           "  </tr>",
                           "  <tr>",
                           "    <td align=\"center\"  >+</td>",
                           "    <td>h</td>",
                           "  </tr>",
                           "  <tr>",
                           "    <td align=\"center\"  >-</td>",
                           "    <td>sh</td>",
                           "  </tr>",
                           "  <tr>",
                           "    <td valign=\"top\" rowspan=\"1\">bob</td>",
                           "    <td align=\"center\"  >=</td>",
                           "    <td>R</td>",
                           "  </tr>",
                           "</table>",
                           "<a href=\"#top\">top</a>"}));
    // dave (k4) is the only entry that is new to the newer data set.
    EXPECT_TRUE(astrBody.contains("<p>Entries added after the base data was collected (1).</p>"));
    // Only the newer file has input data: the base cell is empty.
    const QStringList astrInput = Section(astrBody, "<h2>Input Data <span class=\"toggle\" "
                                                    "onclick=\"toggle('div2');\">show/hide</span></h2>");
    // The input section still has a base column when only the newer file has input lines, and
    // "only here" appears once in it.
    EXPECT_TRUE(astrInput.contains("    <th>Base Data</th>"));
    EXPECT_EQ(astrInput.filter("only here").size(), 1);

    // Changed only: the New section counts dave but lists no row.
    compare.m_nEntries = 1;
    const QStringList astrChanged = compare.BuildComparison(Parsed(Base()), Parsed(newer));
    // With m_nEntries at 1 the New section is div 4 and starts closed ("display: none").
    const QStringList astrNew = Section(astrChanged, Heading("New", 4));
    EXPECT_EQ(astrNew, QStringList({"<div id=\"div4\" style=\"display: none;\">",
                                    "<p>Entries added after the base data was collected (1).</p>",
                                    "<a href=\"#top\">top</a>"}));
}

TEST(SysAuditCompare, IdenticalFilesAreAllCommonAndAnalysisSortsByName)
{
    RESULTS seed = Base();
    seed.astrInput = {"net user"};
    const CSysAuditResults results = Parsed(seed);
    CSysAuditCompare compare;
    // Passing the same results as base and newer makes all three entries common, none deleted, and
    // gives the "same input files" note.
    const QStringList astrBody = compare.BuildComparison(results, results);
    EXPECT_TRUE(astrBody.contains("<p>Entries common to both data sets (3).</p>"));
    EXPECT_TRUE(
        astrBody.contains("<p>Entries deleted after the base data was collected and before the new data "
                          "was collected (0).</p>"));
    EXPECT_TRUE(astrBody.contains("<p>The two input files are the same.</p>"));
    // No "~" appears anywhere, since no value changed.
    EXPECT_TRUE(astrBody.filter("~").isEmpty());

    compare.m_nDetail = 2;
    compare.m_nFilter = 2;
    compare.m_astrChosen = {"shell"};
    compare.m_strFilterText = "shell";
    // The heading "Accounts: Local users" is built from the seeder's category and title.
    const QStringList astrAnalysis = compare.BuildAnalysis(results);
    EXPECT_EQ(astrAnalysis.first(), "<h1>Accounts: Local users</h1>");
    EXPECT_TRUE(astrAnalysis.contains("<p>Filter - match any Flag (Meaning): shell</p>"));
    const qsizetype nRow = astrAnalysis.indexOf("    <td valign=\"top\">a&amp;b</td>");
    ASSERT_GT(nRow, 0);
    // The line after the user's cell lists every flag as "name (value)", joined by ", ".
    EXPECT_EQ(astrAnalysis[nRow + 1], "    <td>flags (R), shell (sh)</td>");
    // Only a&b has a "shell" flag, so the filter leaves one entry row.
    EXPECT_EQ(astrAnalysis.filter("<td valign=\"top\">").size(), 1); // filtered to one entry
}

// The contents list goes after the marker line and links every h1 to h3 heading from there on;
// headings before the marker and smaller ones stay as they are.
TEST(SysAuditCompare, PageLinksTheHeadingsAfterTheMarkerFromItsContentsList)
{
    // The marker includes its trailing space, and the page must hold exactly this text for the
    // contents to be inserted.
    const QString strMarker = QStringLiteral("<!-- InsertContentsHere --> ");
    const QStringList astrBody = {"<h1>Before</h1>",        strMarker,  "<H2>Data <span>x</span></H2>",
                                  "<p>text &lt;h1&gt;</p>", "<h3>Open", "<h4>Small</h4>",
                                  "  <h1>Last</h1>"};
    CSysAuditCompare compare;
    compare.m_nStyleSheet = CSysAuditCompare::STYLE_NONE;
    const QStringList astrPage = compare.AssemblePage(astrBody, QStringLiteral("T"));
    const qsizetype nMarker = astrPage.indexOf(strMarker);
    ASSERT_GE(nMarker, 0);
    // The h2's text stops at its inner tag ("Data "). An h3 with no closing tag is still listed.
    // The escaped "&lt;h1&gt;" and the h4 are not listed. Bookmarks are numbered from BM00000 in
    // page order.
    EXPECT_EQ(astrPage.mid(nMarker + 1, 5),
              (QStringList{"<p>", "<a href=\"#BM00000\">Data </a><br>", "<a href=\"#BM00001\">Open</a><br>",
                           "<a href=\"#BM00002\">Last</a><br>", "</p>"}));
    EXPECT_TRUE(astrPage.contains("<h1>Before</h1>"));
    EXPECT_TRUE(astrPage.contains("<a name=\"BM00000\"><H2>Data <span>x</span></H2></a>"));
    // The anchor wraps the whole heading line, even when the heading is not closed on that line.
    EXPECT_TRUE(astrPage.contains("<a name=\"BM00001\"><h3>Open</a>"));
    EXPECT_TRUE(astrPage.contains("<h4>Small</h4>"));
    // Leading indentation stays outside the anchor.
    EXPECT_TRUE(astrPage.contains("  <a name=\"BM00002\"><h1>Last</h1></a>"));

    // Without the marker nothing is linked.
    const QStringList astrPlain = compare.AssemblePage({"<h1>Only</h1>"}, QStringLiteral("T"));
    EXPECT_TRUE(astrPlain.contains("<h1>Only</h1>"));
    EXPECT_TRUE(astrPlain.filter("BM0").isEmpty());
}

// Each text goes into the pages that stand in for a missing analysis escaped once.
TEST(SysAuditCompare, InvalidAndIncompatibleBodiesEscapeTheirTextsOnce)
{
    // Only the file name is escaped ("<" and "&"); the label before it is written as given.
    EXPECT_EQ(
        CSysAuditCompare::InvalidBody(QStringLiteral("Results file 1:"), QStringLiteral("/a<b&c.txt")),
        (QStringList{"<h1>Invalid System Auditing File</h1>", "<p>Results file 1: /a&lt;b&amp;c.txt</p>"}));
    RESULTS other = Base();
    other.strTitle = QStringLiteral("Services <all>");
    const QStringList astrBody = CSysAuditCompare::IncompatibleBody(QStringLiteral("/one"), Parsed(Base()),
                                                                    QStringLiteral("/two"), Parsed(other));
    EXPECT_EQ(
        astrBody,
        (QStringList{"<h1>Incompatible System Auditing Files</h1>", "<p>/one</p>", "<blockquote>",
                     "<pre>Type:     Local users<br>Category: Accounts</pre>", "</blockquote>", "<p>/two</p>",
                     "<blockquote>", "<pre>Type:     Services &lt;all&gt;<br>Category: Accounts</pre>",
                     "</blockquote>", "<p>Both files must be of the same type and category.</p>"}));
}
