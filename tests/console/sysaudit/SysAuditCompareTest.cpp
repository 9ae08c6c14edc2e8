#include "console/sysaudit/SysAuditCompare.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/SysAuditSeeder.h"

#include <gtest/gtest.h>

using SysAuditSeeder::RESULTS;

namespace {

CSysAuditResults Parsed(const RESULTS& seed)
{
    CSysAuditResults results;
    results.Parse(SysAuditSeeder::Lines(seed));
    return results;
}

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

QString Heading(const char* pszName, int nDiv)
{
    return QStringLiteral("<h1>%1 <span class=\"toggle\" onclick=\"toggle('div%2');\">show/hide</span></h1>")
        .arg(pszName)
        .arg(nDiv);
}

} // namespace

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
    EXPECT_TRUE(astrBody.contains("<p>Entries added after the base data was collected (1).</p>"));
    // Only the newer file has input data: the base cell is empty.
    const QStringList astrInput = Section(astrBody, "<h2>Input Data <span class=\"toggle\" "
                                                    "onclick=\"toggle('div2');\">show/hide</span></h2>");
    EXPECT_TRUE(astrInput.contains("    <th>Base Data</th>"));
    EXPECT_EQ(astrInput.filter("only here").size(), 1);

    // Changed only: the New section counts dave but lists no row.
    compare.m_nEntries = 1;
    const QStringList astrChanged = compare.BuildComparison(Parsed(Base()), Parsed(newer));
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
    const QStringList astrBody = compare.BuildComparison(results, results);
    EXPECT_TRUE(astrBody.contains("<p>Entries common to both data sets (3).</p>"));
    EXPECT_TRUE(
        astrBody.contains("<p>Entries deleted after the base data was collected and before the new data "
                          "was collected (0).</p>"));
    EXPECT_TRUE(astrBody.contains("<p>The two input files are the same.</p>"));
    EXPECT_TRUE(astrBody.filter("~").isEmpty());

    compare.m_nDetail = 2;
    compare.m_nFilter = 2;
    compare.m_astrChosen = {"shell"};
    compare.m_strFilterText = "shell";
    const QStringList astrAnalysis = compare.BuildAnalysis(results);
    EXPECT_EQ(astrAnalysis.first(), "<h1>Accounts: Local users</h1>");
    EXPECT_TRUE(astrAnalysis.contains("<p>Filter - match any Flag (Meaning): shell</p>"));
    const qsizetype nRow = astrAnalysis.indexOf("    <td valign=\"top\">a&amp;b</td>");
    ASSERT_GT(nRow, 0);
    EXPECT_EQ(astrAnalysis[nRow + 1], "    <td>flags (R), shell (sh)</td>");
    EXPECT_EQ(astrAnalysis.filter("<td valign=\"top\">").size(), 1); // filtered to one entry
}
