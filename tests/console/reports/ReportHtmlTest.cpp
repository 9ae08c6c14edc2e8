/*
 * Checks the HTML report writer on fixture rows. BuildPage gives the page as lines, which the
 * tests join and search; Write also saves the page and its pictures to a folder, reporting status,
 * progress and failures. The three layouts differ as the assertions show. Layout 1 is one table
 * with a single heading row. Layouts 0 and 2 repeat the headings before each record and give the
 * text column a spanning row of its own, and layout 2 also puts each record in its own table.
 * Escaping of titles, headings and cell texts is checked in every layout.
 */
#include "console/reports/ReportHtml.h"

#include "Common/Format.h"
#include "console/reports/ReportColumns.h"
#include "console/ui/DibSection.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Rows whose texts name their row and column; each row has its own image (0, 2, 4, 0 ...).
class CFixtureRows : public CHtmlReportRows
{
public:
    // Cells default to "<heading> r<row>", with " (full)" appended when the full text is asked
    // for, and SetText overrides single cells. For example, row 4 of a "Text" column asked in full
    // reads "Text r4 (full)".
    explicit CFixtureRows(std::vector<HTML_REPORT_COLUMN> aColumns) : m_aColumns(std::move(aColumns)) {}

    QString GetCellText(int nRow, int nColumn, bool bFull) override
    {
        const auto it = m_mapTexts.find({nRow, nColumn});
        if (it != m_mapTexts.end())
            return it->second;
        return Format("%s r%d%s", m_aColumns[nColumn].strHeading, nRow, bFull ? " (full)" : "");
    }
    // Images cycle 0, 2, 4 by row, so row 4 gets image 2.
    int GetRowImage(int nRow) override { return (nRow % 3) * 2; }

    void SetText(int nRow, int nColumn, const QString& strText) { m_mapTexts[{nRow, nColumn}] = strText; }
    const std::vector<HTML_REPORT_COLUMN>& Columns() const { return m_aColumns; }

private:
    std::vector<HTML_REPORT_COLUMN> m_aColumns;
    std::map<std::pair<int, int>, QString> m_mapTexts;
};

// The columns a new view of the kind shows.
std::vector<HTML_REPORT_COLUMN> DefaultColumns(ReportPlatform nPlatform)
{
    // Keeps each shared column of the given kind that is shown by default, with its title and
    // format, in table order.
    std::vector<HTML_REPORT_COLUMN> aColumns;
    for (const REPORT_COLUMN& column : GetReportColumns()) {
        if (GetColumnPlatform(column.nCode) == nPlatform && column.bShownByDefault)
            aColumns.push_back({GetReportColumnTitle(column), column.nFormat});
    }
    return aColumns;
}

std::vector<HTML_REPORT_COLUMN> Columns(const QStringList& astrHeadings)
{
    std::vector<HTML_REPORT_COLUMN> aColumns;
    // Every column gets format 0, which the writer renders left-aligned.
    for (const QString& strHeading : astrHeadings)
        aColumns.push_back({strHeading, 0});
    return aColumns;
}

qsizetype Count(const QString& strPage, const QString& strWhat)
{
    return strPage.count(strWhat);
}

class CReportHtmlTest : public ::testing::Test
{
protected:
    // The folder is not created here; Write makes it, and the failure test relies on that.
    QString Folder() const { return m_dir.filePath("data"); }

    QString Build(CFixtureRows& rows, const std::vector<int>& anRows, int nLayout, bool bIcons,
                  const QString& strTitle = "Windows: Default  ")
    {
        CReportHtmlWriter writer(rows, Folder());
        // Only builds the lines and writes no file; joining them with newlines lets tests search
        // across lines.
        return writer.BuildPage(strTitle, rows.Columns(), anRows, nLayout, bIcons).join('\n');
    }

    QTemporaryDir m_dir;
};

// Each kind as a new view shows it: the column that holds the record's text, if any, and the
// number of the other columns.
struct KIND_CASE
{
    ReportPlatform nPlatform;
    const char* pszTextColumn;
    int nOtherColumns;
};

// The counts must match what DefaultColumns returns, which the loop asserts before checking any
// page; the last kind has no columns at all.
const KIND_CASE KIND_CASES[] = {
    {PLATFORM_WINDOWS, "Text", 7},    {PLATFORM_SYSLOG, "Message", 6}, {PLATFORM_SNMP, nullptr, 7},
    {PLATFORM_OPENVMS, "Message", 7}, {PLATFORM_ALL, "Text", 4},       {PLATFORM_OTHER, nullptr, 0},
};

TEST_F(CReportHtmlTest, EachLayoutOfEachKindWritesTheChosenRecordsInOrder)
{
    for (const KIND_CASE& kind : KIND_CASES) {
        CFixtureRows rows(DefaultColumns(kind.nPlatform));
        const int nColumns = static_cast<int>(rows.Columns().size());
        const int nOthers = kind.nOtherColumns;
        const bool bText = kind.pszTextColumn != nullptr;
        ASSERT_EQ(nColumns, nOthers + (bText ? 1 : 0)) << kind.nPlatform;
        // Three chosen rows of a longer list, in list order.
        const std::vector<int> anRows = {4, 1, 2};

        for (const int nLayout : {0, 1, 2}) {
            SCOPED_TRACE(Format("kind %d, layout %d", int(kind.nPlatform), nLayout).toStdString());
            const QString strPage = Build(rows, anRows, nLayout, true);
            // The head opens the document twice ("<html dir="ltr">", "<html>") and closes it once.
            EXPECT_EQ(Count(strPage, "<html"), 2);
            EXPECT_EQ(Count(strPage, "</html>"), 1);
            EXPECT_TRUE(strPage.contains("<h1>Windows: Default &nbsp;</h1>"));
            EXPECT_TRUE(strPage.contains("<title>Windows: Default &nbsp;</title>"));
            EXPECT_FALSE(strPage.contains("###"));
            // Layout 2 gives each of the three records its own table; the other layouts use one
            // table.
            EXPECT_EQ(Count(strPage, "<table"), nLayout == 2 ? 3 : 1);
            EXPECT_EQ(Count(strPage, "<table"), Count(strPage, "</table>"));
            EXPECT_EQ(Count(strPage, "<tr>"), Count(strPage, "</tr>"));
            if (nColumns > 0) {
                // Every record in its place: row 4 before row 1 before row 2, row 0 not at all.
                const QString strFirst = rows.Columns()[0].strHeading;
                // The trailing "<" anchors each match to the end of a cell, so a row number cannot
                // match inside a longer text.
                const qsizetype n4 = strPage.indexOf(Format("%s r4<", strFirst));
                const qsizetype n1 = strPage.indexOf(Format("%s r1<", strFirst));
                const qsizetype n2 = strPage.indexOf(Format("%s r2<", strFirst));
                EXPECT_TRUE(n4 > 0 && n4 < n1 && n1 < n2);
                EXPECT_FALSE(strPage.contains(Format("%s r0", strFirst)));
            }
            if (nLayout == 1) {
                // One heading row and one cell per column per record; three records give 3 *
                // nColumns cells, all holding short texts.
                EXPECT_EQ(Count(strPage, "<th "), nColumns);
                EXPECT_EQ(Count(strPage, "<td "), 3 * nColumns);
                if (bText) {
                    // Either wrapping attribute is accepted; the test does not fix which one the
                    // text column gets.
                    EXPECT_TRUE(strPage.contains(Format(R"(class="table-even-non-prop" wrap>%s r4</td>)",
                                                        QString::fromLatin1(kind.pszTextColumn))) ||
                                strPage.contains(Format(R"(class="table-even-non-prop" nowrap>%s r4</td>)",
                                                        QString::fromLatin1(kind.pszTextColumn))));
                }
                EXPECT_FALSE(strPage.contains("(full)"));
            } else {
                // A heading row before every record, over the columns other than the text.
                EXPECT_EQ(Count(strPage, "<th "), 3 * nOthers);
                // table-tl marks the first heading cell of each record's heading row, so three
                // records give three.
                EXPECT_EQ(Count(strPage, R"(class="table-tl")"), nOthers > 0 ? 3 : 0);
                if (bText) {
                    // The text spans the other columns (seven for Windows) and holds the full
                    // text; it never also shows as a short cell.
                    EXPECT_EQ(Count(strPage, Format(R"(wrap colspan="%d">%s r4 (full)</td>)", nOthers,
                                                    QString::fromLatin1(kind.pszTextColumn))),
                              1);
                    EXPECT_FALSE(
                        strPage.contains(Format(">%s r4<", QString::fromLatin1(kind.pszTextColumn))));
                }
                // Layout 0 adds one height="10" row per record, and only when there is a text row.
                EXPECT_EQ(Count(strPage, R"(height="10")"), nLayout == 0 && bText ? 3 : 0);
                // Individual tables stand apart.
                EXPECT_EQ(Count(strPage, "</table>\n<br />\n<table"), nLayout == 2 ? 2 : 0);
            }
        }
    }
}

TEST_F(CReportHtmlTest, DataAndTextColumnsAndHeadingsFollowTheListsColumns)
{
    // A Windows list with its data column, a right-aligned column and a centred one.
    CFixtureRows windows({{"Computer", 0}, {"ID", 1}, {"Text", 0}, {"Data", 2}, {"Type", 0}});
    // Layout 0 leaves the Data column out, so the text spans the three remaining columns:
    // Computer, ID and Type.
    const QString strTable1 = Build(windows, {0}, 0, false);
    EXPECT_TRUE(strTable1.contains(R"(<th align="left" class="table-tl" nowrap>Computer</th>)"));
    EXPECT_TRUE(strTable1.contains(R"(<th align="right" class="table-top" nowrap>ID</th>)"));
    // Format 1 aligns both the heading and the cell to the right.
    EXPECT_TRUE(strTable1.contains(R"(<td align="right" class="table-even-prop" nowrap>ID r0</td>)"));
    EXPECT_FALSE(strTable1.contains(">Data r0"));
    EXPECT_TRUE(strTable1.contains(
        R"(<td align="left" class="table-even-non-prop" wrap colspan="3">Text r0 (full)</td>)"));

    const QString strTable2 = Build(windows, {0}, 1, true);
    // Layout 1 shows the Data column, centred for format 2 and wrapped.
    EXPECT_TRUE(strTable2.contains(R"(<td align="center" class="table-even-non-prop" wrap>Data r0</td>)"));
    EXPECT_TRUE(strTable2.contains(R"(<td align="left" class="table-even-non-prop" wrap>Text r0</td>)"));
    EXPECT_TRUE(strTable2.contains(R"(<th align="center" class="table-top" wrap>Data</th>)"));
    // Without the pictures the second table has no headings.
    const QString strPlain = Build(windows, {0}, 1, false);
    EXPECT_EQ(Count(strPlain, "<th"), 0);
    // The heading row stays but is empty, so the record rows follow an empty <tr>.
    EXPECT_TRUE(strPlain.contains("<tbody>\n<tr>\n</tr>\n<tr>"));

    // Syslog: "Original" after "Message" holds the text; "Message" is an ordinary column then.
    CFixtureRows syslog(Columns({"Hostname", "Message", "Original", "Process"}));
    // With "Original" present, "Message" is an ordinary short cell, and "Original" spans Hostname,
    // Message and Process.
    const QString strSyslog = Build(syslog, {0}, 0, false);
    EXPECT_TRUE(strSyslog.contains(R"(class="table-even-prop" nowrap>Message r0</td>)"));
    EXPECT_TRUE(strSyslog.contains(R"(wrap colspan="3">Original r0 (full)</td>)"));
    CFixtureRows syslogReversed(Columns({"Original", "Message"}));
    // With "Original" first, the spanning text is "Message", over the one other column.
    EXPECT_TRUE(Build(syslogReversed, {0}, 0, false).contains(R"(wrap colspan="1">Message r0 (full)</td>)"));
}

TEST_F(CReportHtmlTest, EveryOutsideTextIsEscapedExactlyOnce)
{
    CFixtureRows rows(Columns({"Computer", "User", "A&B <col>", "Text"}));
    rows.SetText(0, 0, "<script>alert(1)</script>");
    rows.SetText(0, 1, "DOMAIN\\\"admin\" & co");
    rows.SetText(0, 3, "line one\nline <two>");
    // The title already holds "&amp;", which must be escaped again as literal text, to
    // "&amp;amp;".
    const QString strTitle = "Syslog: <b>&amp;</b>  ";

    for (const int nLayout : {0, 1, 2}) {
        SCOPED_TRACE(nLayout);
        const QString strPage = Build(rows, {0}, nLayout, true, strTitle);
        EXPECT_TRUE(strPage.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
        EXPECT_FALSE(strPage.contains("<script>alert"));
        EXPECT_TRUE(strPage.contains("DOMAIN\\&quot;admin&quot; &amp; co"));
        EXPECT_TRUE(strPage.contains(">A&amp;B &lt;col&gt;</th>"));
        EXPECT_TRUE(strPage.contains("<h1>Syslog: &lt;b&gt;&amp;amp;&lt;/b&gt; &nbsp;</h1>"));
        EXPECT_TRUE(strPage.contains("<title>Syslog: &lt;b&gt;&amp;amp;&lt;/b&gt; &nbsp;</title>"));
        // The absence of "&amp;lt;" shows that no text was escaped twice.
        EXPECT_FALSE(strPage.contains("&amp;lt;"));
        if (nLayout != 1)
            EXPECT_TRUE(strPage.contains("line one<br />line &lt;two&gt;"));
    }
}

// The head's title is the report's title, and a title that holds the head's marker words stays
// a title: the style sheet is once in its style element.
TEST_F(CReportHtmlTest, TheTitleElementCarriesTheReportTitle)
{
    CFixtureRows rows(Columns({"Computer", "Text"}));
    for (const QString& strTitle : {QStringLiteral("Windows: Default"),
                                    QStringLiteral("Syslog: STYLE-SHEET REPORT-TITLE OWN-META-DATA")}) {
        SCOPED_TRACE(strTitle.toStdString());
        const QStringList astrPage = Build(rows, {0}, 1, false, strTitle).split('\n');
        const qsizetype nTitle = astrPage.indexOf("<title>" + strTitle + "</title>");
        ASSERT_GE(nTitle, 0) << astrPage.join('\n').toStdString();
        EXPECT_EQ(astrPage.filter("<title>").size(), 1);
        const qsizetype nStyle = astrPage.indexOf("<style type=\"text/css\">");
        ASSERT_GT(nStyle, nTitle);
        // The style sheet begins two lines after the style tag and occurs only once, so the marker
        // words in the title did not pull it in a second time.
        EXPECT_TRUE(astrPage[nStyle + 2].startsWith(".table-main {"));
        EXPECT_EQ(astrPage.filter(".table-main {").size(), 1);
    }
}

TEST_F(CReportHtmlTest, BlanksAndTabs)
{
    struct CASE
    {
        const char* pszText;
        const char* pszEscaped;
    };
    // A lone tab stays as it is, yet in "tab\tand  two" it becomes one blank and seven &nbsp;. A
    // run of blanks keeps its first blank and turns the rest into &nbsp;, as "   three" shows.
    const CASE aCases[] = {
        {"two  blanks", "two &nbsp;blanks"},
        {"a\ttab", "a\ttab"},
        {"tab\tand  two", "tab &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;and &nbsp;two"},
        {"   three", " &nbsp;&nbsp;three"},
        {"a & \"b\"", "a &amp; &quot;b&quot;"},
        {"x\ny", "x<br />y"},
        {"Ω 日本 ✓", "Ω 日本 ✓"},
    };
    for (const CASE& c : aCases) {
        QString str = QString::fromUtf8(c.pszText);
        // HtmlEscape edits its argument in place and also returns the result, so both are checked.
        EXPECT_EQ(CReportHtmlWriter::HtmlEscape(str), QString::fromUtf8(c.pszEscaped));
        EXPECT_EQ(str, QString::fromUtf8(c.pszEscaped));
    }
}

TEST_F(CReportHtmlTest, ThePageIsUtf8WithItsPicturesBesideIt)
{
    CFixtureRows rows(Columns({"Computer", "Text"}));
    rows.SetText(1, 1, QString::fromUtf8("Zürich-Ω-日本"));
    CReportHtmlWriter writer(rows, Folder());
    QStringList astrStatus;
    std::vector<int> anProgress;
    writer.SetStatusSink([&](const QString& str) { astrStatus << str; });
    writer.SetProgressSink([&](int n) { anProgress.push_back(n); });
    const HTML_REPORT_RESULT result = writer.Write("Windows: Default", rows.Columns(), {0, 1, 2}, 1, true);
    ASSERT_TRUE(result.bWritten) << result.strError.toStdString();
    EXPECT_EQ(result.strPath, QDir(Folder()).filePath("TarvexVantrelReport.html"));
    EXPECT_EQ(result.nMissingPictures, 0);
    // Four steps, each reported both as status text and as progress in thousandths: 0, 333, 666
    // and 1000.
    EXPECT_EQ(astrStatus, QStringList({"Preparing icons...", "Preparing header...", "Adding entries...",
                                       "Building file..."}));
    EXPECT_EQ(anProgress, std::vector<int>({0, 333, 666, 1000}));

    const QByteArray abPage = ReadBytes(result.strPath);
    EXPECT_TRUE(abPage.contains(R"(<meta http-equiv="Content-Type" content="text/html; charset=utf-8">)"));
    EXPECT_TRUE(abPage.contains(QString::fromUtf8(">Zürich-Ω-日本</td>").toUtf8()));
    // Every line ends in CR LF, the last one included.
    EXPECT_TRUE(abPage.endsWith("</html>\r\n"));
    EXPECT_EQ(abPage.count("\n"), abPage.count("\r\n"));

    // Each row's own picture, by a name relative to the page.
    const QString strPage = QString::fromUtf8(abPage);
    // Image 0 of row 0 is named 155, image 2 of row 1 is named 156, and image 4 of row 2 is named
    // 154, each by a name relative to the page.
    EXPECT_TRUE(
        strPage.contains(R"(<img border="0" src="Tarvex_bitmap_155.bmp"  align="top">&nbsp;Computer r0)"));
    EXPECT_TRUE(
        strPage.contains(R"(<img border="0" src="Tarvex_bitmap_156.bmp"  align="top">&nbsp;Computer r1)"));
    EXPECT_TRUE(
        strPage.contains(R"(<img border="0" src="Tarvex_bitmap_154.bmp"  align="top">&nbsp;Computer r2)"));
    EXPECT_EQ(Count(strPage, "<img"), 3);
    // All five pictures are written, though the page names only three, and each is a 16 by 16
    // bitmap.
    for (const unsigned nResource : {154u, 155u, 156u, 157u, 158u}) {
        CDibSection dib;
        EXPECT_TRUE(dib.Load(QDir(Folder()).filePath(CReportHtmlWriter::PictureName(nResource))))
            << nResource;
        EXPECT_EQ(dib.GetSize(), QSize(16, 16));
    }

    // Without pictures no picture is named, even when the files are there from before.
    const HTML_REPORT_RESULT plain = writer.Write("Windows: Default", rows.Columns(), {0}, 0, false);
    ASSERT_TRUE(plain.bWritten);
    EXPECT_FALSE(ReadBytes(plain.strPath).contains("<img"));
}

TEST_F(CReportHtmlTest, AFailedWriteIsReportedAndLeavesNoHalfPage)
{
    CFixtureRows rows(Columns({"Computer", "Text"}));
    CReportHtmlWriter writer(rows, Folder());

    // The page's folder cannot be made: a file has its name.
    WriteBytes(Folder(), "not a folder");
    const HTML_REPORT_RESULT noFolder = writer.Write("Syslog: One", rows.Columns(), {0}, 1, true);
    EXPECT_FALSE(noFolder.bWritten);
    // A folder that cannot be created gives a failed result with a message instead of a page.
    EXPECT_FALSE(noFolder.strError.isEmpty());

    // A folder at the page's name: the page cannot take its place, and nothing half-written stays.
    ASSERT_TRUE(QFile::remove(Folder()));
    ASSERT_TRUE(QDir().mkpath(QDir(Folder()).filePath("TarvexVantrelReport.html")));
    const HTML_REPORT_RESULT blocked = writer.Write("Syslog: Two", rows.Columns(), {0}, 1, false);
    EXPECT_FALSE(blocked.bWritten);
    EXPECT_FALSE(blocked.strError.isEmpty());
    // No file at all is left in the folder, so no partial page remains.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList());

    ASSERT_TRUE(QDir(Folder()).removeRecursively());
    // Once the obstacle is gone the same writer succeeds, so an earlier failure leaves it usable.
    const HTML_REPORT_RESULT again = writer.Write("Syslog: Three", rows.Columns(), {0}, 1, false);
    ASSERT_TRUE(again.bWritten);
    EXPECT_TRUE(ReadBytes(again.strPath).endsWith("</html>\r\n"));
}

} // namespace
