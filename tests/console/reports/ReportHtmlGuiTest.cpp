// A report page as a person sees it: headless Chromium renders each layout to
// build/screenshots/ReportHtml<layout>.png, pictures and all.
#include "console/reports/ReportHtml.h"

#include "Common/Format.h"
#include "tests/support/FileBytes.h"
#include "tests/support/GuiTest.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/QtPrinters.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Three fixed rows of five cells in the Windows column order. They hold a multi-line text,
// non-ASCII names, a script tag, and a backslash with an ampersand next to a tab, so the browser
// sees each kind of text the writer must escape.
class CWindowsRows : public CHtmlReportRows
{
public:
    QString GetCellText(int nRow, int nColumn, bool bFull) override
    {
        static const char* const TEXTS[3][5] = {
            {"SRV-01", "Application", "2026-12-14 07:15", "1000",
             "The service started.\nIt answered its first request within  two seconds."},
            {"Zürich-Ω", "System", "2026-12-14 07:16", "7031", "<script>alert(1)</script>"},
            {"DOMAIN\\admin & co", "Security", "2026-12-14 07:17", "4625", "Logon failed:\tbad password"},
        };
        const QString str = QString::fromUtf8(TEXTS[nRow][nColumn]);
        // Only the text column is shortened, and only when the short form is asked for.
        // "<script>alert(1)</script>" becomes its first 20 characters, "<script>alert(1)</sc",
        // which is what layout 1 shows.
        return nColumn == 4 && !bFull ? str.left(20) : str;
    }
    // Rows 0, 1 and 2 get images 0, 2 and 4, so each row names a different picture.
    int GetRowImage(int nRow) override { return nRow * 2; }
};

// The second field is the alignment format; the ID column uses 1, which the writer renders
// right-aligned.
const std::vector<HTML_REPORT_COLUMN> COLUMNS = {
    {"Computer", 0}, {"Logfile", 0}, {"Generated", 0}, {"ID", 1}, {"Text", 0}};

class CReportHtmlGuiTest : public CGuiTest
{
};

TEST_F(CReportHtmlGuiTest, BrowserShowsEachLayoutWithItsPictures)
{
    // Without a headless browser there is nothing to render, so the test skips instead of failing.
    if (HeadlessBrowser::Chromium().isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    CWindowsRows rows;
    for (const int nLayout : {0, 1, 2}) {
        SCOPED_TRACE(nLayout);
        // One folder per layout keeps each page and its pictures from overwriting those of the
        // previous layout.
        const QString strFolder = Root().FilePath(Format("layout%d", nLayout));
        CReportHtmlWriter writer(rows, strFolder);
        const HTML_REPORT_RESULT result =
            writer.Write("Windows: Default  ", COLUMNS, {0, 1, 2}, nLayout, true);
        ASSERT_TRUE(result.bWritten) << result.strError.toStdString();
        // Screenshot returns an empty string when it succeeded and its error otherwise.
        EXPECT_EQ(HeadlessBrowser::Screenshot(result.strPath, Format("ReportHtml%d", nLayout)), QString());

        // A copy of the page beside it counts, once the page has loaded, the pictures that the
        // browser decoded, and shows whether the record text stayed text.
        QByteArray abProbe = ReadBytes(result.strPath);
        // The probe runs on load, so every image has had its chance to decode. A natural width of
        // 16 counts only pictures that really decoded, since each picture is 16 by 16.
        abProbe.replace("</body>", R"(<script>
window.addEventListener('load', function() {
    var n = 0;
    for (var i = 0; i < document.images.length; ++i)
        if (document.images[i].complete && document.images[i].naturalWidth == 16) ++n;
    var d = document.createElement('div');
    d.id = 'probe';
    d.textContent = 'pictures=' + n + ' scripts=' + document.scripts.length;
    document.body.appendChild(d);
});
</script>
</body>)");
        const QString strProbe = QDir(strFolder).filePath("probe.html");
        WriteBytes(strProbe, abProbe);
        const QString strDom = HeadlessBrowser::DumpDom(strProbe);
        ASSERT_FALSE(strDom.isEmpty());
        // The template's script and the probe; the record's script is text.
        EXPECT_TRUE(strDom.contains(R"(<div id="probe">pictures=3 scripts=2</div>)"))
            << strDom.right(400).toStdString();
        // Layout 1 shows the shortened text, so its escaped tag stops at "&lt;/sc"; the other
        // layouts show the full text.
        EXPECT_TRUE(strDom.contains(nLayout == 1 ? "&lt;script&gt;alert(1)&lt;/sc"
                                                 : "&lt;script&gt;alert(1)&lt;/script&gt;"));
        EXPECT_TRUE(strDom.contains(QString::fromUtf8("Zürich-Ω")));
    }
}

// Rows whose texts hold control characters, as records from a device may.
class CControlRows : public CHtmlReportRows
{
public:
    // Builds "r<row>c<column>", then one control character picked by (row + column) % 5, then
    // "end". For example, row 1, column 2 picks index 3, giving "r1c2", U+007F and "end".
    static QString Text(int nRow, int nColumn)
    {
        static const char16_t CONTROLS[] = {u'\0', u'\x01', u'\x1b', u'\x7f', u'\x9b'};
        return QStringLiteral("r%1c%2").arg(nRow).arg(nColumn) + QChar(CONTROLS[(nRow + nColumn) % 5]) +
               QStringLiteral("end");
    }
    QString GetCellText(int nRow, int nColumn, bool) override { return Text(nRow, nColumn); }
    // -1 asks for no picture on any row.
    int GetRowImage(int) override { return -1; }
};

// Control characters reach the browser as visible marks in every layout, and the page around them
// is whole: every record's cells are there.
TEST_F(CReportHtmlGuiTest, BrowserShowsControlCharactersAsMarks)
{
    if (HeadlessBrowser::Chromium().isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    CControlRows rows;
    for (const int nLayout : {0, 1, 2}) {
        SCOPED_TRACE(nLayout);
        const QString strFolder = Root().FilePath(Format("controls%d", nLayout));
        CReportHtmlWriter writer(rows, strFolder);
        const HTML_REPORT_RESULT result =
            writer.Write(QStringLiteral("Syslog: Bell\x07Title"), COLUMNS, {0, 1, 2}, nLayout, false);
        ASSERT_TRUE(result.bWritten) << result.strError.toStdString();
        EXPECT_EQ(
            HeadlessBrowser::Screenshot(result.strPath, Format("ReportHtmlControlCharacters%d", nLayout)),
            QString());
        const QString strDom = HeadlessBrowser::DumpDom(result.strPath);
        ASSERT_FALSE(strDom.isEmpty());
        // Every control character is expected to show as U+FFFD, the replacement character.
        const QString strMarked = QStringLiteral("Bell\uFFFDTitle");
        EXPECT_TRUE(strDom.contains("<title>Syslog: " + strMarked + "</title>")) << strDom.toStdString();
        EXPECT_TRUE(strDom.contains("<h1>Syslog: " + strMarked + "</h1>"));
        for (int nRow = 0; nRow < 3; ++nRow) {
            for (int nColumn = 0; nColumn < 5; ++nColumn) {
                QString strCell = CControlRows::Text(nRow, nColumn);
                // The control character sits just before "end", so replacing that one position
                // yields the cell as the page should show it.
                strCell[strCell.indexOf(QStringLiteral("end")) - 1] = QChar(0xFFFD);
                EXPECT_TRUE(strDom.contains(strCell)) << strCell.toStdString();
            }
        }
        // No control character, the title's BEL included, may reach the DOM unchanged.
        for (const char16_t chControl : {u'\0', u'\x01', u'\x07', u'\x1b', u'\x7f', u'\x9b'})
            EXPECT_FALSE(strDom.contains(QChar(chControl))) << int(chControl);
    }
}

} // namespace
