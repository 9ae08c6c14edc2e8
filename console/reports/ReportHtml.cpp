/*
 * Writes an HTML report of chosen rows into a folder. Write makes the folder, saves the row
 * pictures as bitmaps beside the page when icons are asked for, and writes the lines from
 * BuildPage at once as UTF-8 with CRLF ends. BuildPage wraps the head, style sheet, footer and end
 * templates around the rows, which Record writes in the given layout through the rows object.
 * PictureTag only finds names that WritePictures stored, so pictures must be written before the
 * page is built.
 */
#include "console/reports/ReportHtml.h"

#include "Common/Format.h"
#include "Common/HtmlTemplate.h"
#include "Common/Win32Error.h"
#include "console/ui/DibSection.h"
#include "platform/files/AtomicFile.h"

#include <QDir>

namespace {

// The output grows in large steps: a report of many thousand rows makes many lines.
constexpr qsizetype OUTPUT_STEP = 10000;

// Only the low two bits count: 1 gives right, 2 center, and 0 or 3 left, so REPORT_COLUMN_RIGHT
// gives "right".
QString AlignText(int nFormat)
{
    switch (nFormat & 3) {
    case 1:
        return QStringLiteral("right");
    case 2:
        return QStringLiteral("center");
    default:
        return QStringLiteral("left");
    }
}

// Capacity grows by OUTPUT_STEP lines each time it fills: a list that is full at 10000 lines is
// reserved to 20000.
void Append(QStringList& astrOut, const QString& strLine)
{
    if (astrOut.size() == astrOut.capacity())
        astrOut.reserve(astrOut.size() + OUTPUT_STEP);
    astrOut.append(strLine);
}

} // namespace

// The name is fixed, so each report written into the same folder replaces the page before it.
QString CReportHtmlWriter::PageName()
{
    return QStringLiteral("TarvexVantrelReport.html");
}

QString CReportHtmlWriter::PictureName(unsigned nResource)
{
    return Format("Tarvex_bitmap_%u.bmp", nResource);
}

CReportHtmlWriter::CReportHtmlWriter(CHtmlReportRows& rows, const QString& strFolder)
    : m_rows(rows), m_strFolder(strFolder)
{
}

// Escapes in place and returns the same string, so a call can stand inside an expression.
QString& CReportHtmlWriter::HtmlEscape(QString& str)
{
    str = HtmlTemplate::Escape(str);
    return str;
}

void CReportHtmlWriter::Status(const QString& strText)
{
    if (m_status)
        m_status(strText);
}

void CReportHtmlWriter::Progress(int nValue)
{
    if (m_progress)
        m_progress(nValue);
}

// m_astrPictures runs parallel to PICTURES. A picture that fails to save keeps an empty slot, so
// PictureTag leaves it out; failures are counted and returned, and none stops the others.
int CReportHtmlWriter::WritePictures()
{
    int nMissing = 0;
    for (std::size_t i = 0; i < PICTURES.size(); ++i) {
        m_astrPictures[i].clear();
        const QString strName = PictureName(PICTURES[i].nResource);
        const CDibSection dib(PICTURES[i].nResource);
        if (dib.Save(QDir(m_strFolder).filePath(strName)))
            m_astrPictures[i] = strName;
        else
            ++nMissing;
    }
    return nMissing;
}

// The first picture whose image matches the row's image and whose file was written gives the tag;
// with none, the row shows no picture.
QString CReportHtmlWriter::PictureTag(int nRow)
{
    const int nImage = m_rows.GetRowImage(nRow);
    for (std::size_t i = 0; i < PICTURES.size(); ++i) {
        if (PICTURES[i].nImage == nImage && !m_astrPictures[i].isEmpty())
            return Format(R"(<img border="0" src="%s"  align="top">&nbsp;)", m_astrPictures[i]);
    }
    return {};
}

QString CReportHtmlWriter::CellText(int nRow, int nColumn, bool bFull)
{
    QString strText = m_rows.GetCellText(nRow, nColumn, bFull);
    return HtmlEscape(strText);
}

// Writes headings only for the columns in anShown, in that order, giving the first the class
// table-tl. An empty anShown writes an empty row.
void CReportHtmlWriter::HeadingRow(QStringList& astrOut, const std::vector<COLUMN>& aColumns,
                                   const std::vector<int>& anShown)
{
    Append(astrOut, QStringLiteral("<tr>"));
    bool bFirst = true;
    for (const int nColumn : anShown) {
        const COLUMN& column = aColumns[nColumn];
        Append(astrOut, Format(R"(  <th align="%s" class="%s" %s>%s</th>)", column.strAlign,
                               bFirst ? QStringLiteral("table-tl") : QStringLiteral("table-top"),
                               column.strWrap, column.strHeading));
        bFirst = false;
    }
    Append(astrOut, QStringLiteral("</tr>"));
}

// LAYOUT_TABLE_2 gives one row of every column per record. The other layouts leave the Data and
// Text columns out of the cell row and do not write the Data value: five columns with Data at 3
// and Text at 4 give anWritten {0, 1, 2} and a text row spanning 3.
void CReportHtmlWriter::Record(QStringList& astrOut, const std::vector<COLUMN>& aColumns, int nRow,
                               int nLayout, int nDataColumn, int nTextColumn)
{
    const int nColumns = static_cast<int>(aColumns.size());
    if (nLayout == LAYOUT_TABLE_2) {
        Append(astrOut, QStringLiteral("<tr>"));
        for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
            const COLUMN& column = aColumns[nColumn];
            const bool bNonProp = nColumn == nDataColumn || nColumn == nTextColumn;
            Append(astrOut, Format(R"(  <td align="%s" class="%s" %s>%s%s</td>)", column.strAlign,
                                   bNonProp ? QStringLiteral("table-even-non-prop")
                                            : QStringLiteral("table-even-prop"),
                                   column.strWrap, nColumn == 0 ? PictureTag(nRow) : QString(),
                                   CellText(nRow, nColumn, false)));
        }
        Append(astrOut, QStringLiteral("</tr>"));
        return;
    }

    // One block per record: the data and text columns get no cell of their own; the text goes
    // into a row of its own across the others.
    std::vector<int> anWritten;
    for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
        if (nColumn != nDataColumn && nColumn != nTextColumn)
            anWritten.push_back(nColumn);
    }
    const int nSpan = static_cast<int>(anWritten.size());
    if (nLayout == LAYOUT_INDIVIDUAL) {
        Append(astrOut, QStringLiteral(R"(<table class="table-main" cellspacing="1">)"));
        Append(astrOut, QStringLiteral("<tbody>"));
    }
    HeadingRow(astrOut, aColumns, anWritten);
    Append(astrOut, QStringLiteral("<tr>"));
    bool bFirst = true;
    for (const int nColumn : anWritten) {
        const COLUMN& column = aColumns[nColumn];
        Append(astrOut,
               Format(R"(  <td align="%s" class="table-even-prop" %s>%s%s</td>)", column.strAlign,
                      column.strWrap, bFirst ? PictureTag(nRow) : QString(), CellText(nRow, nColumn, false)));
        bFirst = false;
    }
    Append(astrOut, QStringLiteral("</tr>"));
    // Only the text row asks for the full text. Without a text column no text row is written, and
    // LAYOUT_TABLE_1 also writes no 10-pixel spacer row.
    if (nTextColumn >= 0) {
        Append(astrOut, QStringLiteral("<tr>"));
        Append(astrOut, Format(R"(<td align="left" class="table-even-non-prop" wrap colspan="%d">%s</td>)",
                               nSpan, CellText(nRow, nTextColumn, true)));
        Append(astrOut, QStringLiteral("</tr>"));
        if (nLayout == LAYOUT_TABLE_1) {
            Append(astrOut, QStringLiteral("<tr>"));
            Append(astrOut, Format(R"(<td class="table-even-prop" colspan="%d" height="10"></td>)", nSpan));
            Append(astrOut, QStringLiteral("</tr>"));
        }
    }
    if (nLayout == LAYOUT_INDIVIDUAL) {
        Append(astrOut, QStringLiteral("</tbody>"));
        Append(astrOut, QStringLiteral("</table>"));
        Append(astrOut, QStringLiteral("<br />"));
    }
}

// A layout outside the range becomes LAYOUT_TABLE_2. Without icons the picture names are cleared,
// so no image tag is written even when names remain from an earlier WritePictures.
QStringList CReportHtmlWriter::BuildPage(const QString& strTitle,
                                         const std::vector<HTML_REPORT_COLUMN>& aColumns,
                                         const std::vector<int>& anRows, int nLayout, bool bIcons)
{
    if (nLayout < LAYOUT_TABLE_1 || nLayout > LAYOUT_INDIVIDUAL)
        nLayout = LAYOUT_TABLE_2;
    if (!bIcons)
        m_astrPictures.fill(QString());
    Status(QStringLiteral("Preparing header..."));
    QStringList astrFooter = HtmlTemplate::Load(HtmlTemplate::FOOTER);
    HtmlTemplate::ReplaceFooterTokens(astrFooter);

    QStringList astrOut;
    astrOut.reserve(OUTPUT_STEP);
    // The style sheet goes into the head's style element, where the head template marks it.
    QString strEscapedTitle = strTitle;
    HtmlEscape(strEscapedTitle);
    const QStringList astrHead =
        CHtmlTemplateFill()
            .Replace(QStringLiteral("REPORT-TITLE"), strEscapedTitle)
            .InsertAfter(QStringLiteral("STYLE-SHEET"), HtmlTemplate::Load(HtmlTemplate::STYLE_SHEET))
            .Apply(HtmlTemplate::Load(HtmlTemplate::HEAD));
    for (const QString& strLine : astrHead)
        Append(astrOut, strLine);
    Append(astrOut, Format("<h1>%s</h1>", strEscapedTitle));

    std::vector<COLUMN> aShown;
    int nDataColumn = -1;
    int nTextColumn = -1;
    for (const HTML_REPORT_COLUMN& column : aColumns) {
        // Headings are cut to 255 characters before they are compared and shown. If several
        // headings name a text column, the last one wins; only Data and Text cells wrap.
        const QString strHeadingText = column.strHeading.left(255);
        const int nIndex = static_cast<int>(aShown.size());
        if (strHeadingText == u"Data")
            nDataColumn = nIndex;
        if (strHeadingText == u"Text" || strHeadingText == u"Message" || strHeadingText == u"Original")
            nTextColumn = nIndex;
        QString strEscaped = strHeadingText;
        aShown.push_back({HtmlEscape(strEscaped), AlignText(column.nFormat),
                          strHeadingText == u"Data" || strHeadingText == u"Text" ? QStringLiteral("wrap")
                                                                                 : QStringLiteral("nowrap")});
    }

    const bool bCommonTable = nLayout == LAYOUT_TABLE_1 || nLayout == LAYOUT_TABLE_2;
    if (bCommonTable) {
        Append(astrOut, QStringLiteral(R"(<table class="table-main" cellspacing="1">)"));
        Append(astrOut, QStringLiteral("<tbody>"));
    }
    if (nLayout == LAYOUT_TABLE_2) {
        // Headings only with the pictures: a plain table of values is what the layout always gave.
        std::vector<int> anAll;
        if (bIcons) {
            for (int i = 0; i < static_cast<int>(aShown.size()); ++i)
                anAll.push_back(i);
        }
        // Without icons anAll stays empty, and HeadingRow writes an empty row.
        HeadingRow(astrOut, aShown, anAll);
    }

    Status(QStringLiteral("Adding entries..."));
    const auto nTotal = static_cast<std::int64_t>(anRows.size());
    // Progress runs from 0 to 1000 in 64-bit arithmetic, so n * 1000 cannot overflow: four rows
    // report 0, 250, 500 and 750, then 1000 below. With no rows the loop never divides.
    for (std::int64_t n = 0; n < nTotal; ++n) {
        Progress(static_cast<int>(n * 1000 / nTotal));
        Record(astrOut, aShown, anRows[static_cast<std::size_t>(n)], nLayout, nDataColumn, nTextColumn);
    }
    if (bCommonTable) {
        Append(astrOut, QStringLiteral("</tbody>"));
        Append(astrOut, QStringLiteral("</table>"));
    }
    Progress(1000);
    Status(QStringLiteral("Building file..."));
    for (const QString& strLine : astrFooter)
        Append(astrOut, strLine);
    for (const QString& strLine : HtmlTemplate::Load(HtmlTemplate::END))
        Append(astrOut, strLine);
    return astrOut;
}

// strPath is filled before any work, so the caller has the page's path even on failure. A folder
// that cannot be made returns the text of ERROR_PATH_NOT_FOUND; missing pictures only count in
// nMissingPictures.
HTML_REPORT_RESULT CReportHtmlWriter::Write(const QString& strTitle,
                                            const std::vector<HTML_REPORT_COLUMN>& aColumns,
                                            const std::vector<int>& anRows, int nLayout, bool bIcons)
{
    HTML_REPORT_RESULT result;
    result.strPath = QDir(m_strFolder).filePath(PageName());
    // Cleared here so that a write without icons cannot reuse picture names from an earlier call
    // on the same writer.
    m_astrPictures.fill(QString());
    if (!QDir().mkpath(m_strFolder)) {
        result.strError = CWin32Error(ERROR_PATH_NOT_FOUND).GetText();
        return result;
    }
    if (bIcons) {
        Status(QStringLiteral("Preparing icons..."));
        result.nMissingPictures = WritePictures();
    }
    const QStringList astrLines = BuildPage(strTitle, aColumns, anRows, nLayout, bIcons);
    QByteArray abPage;
    for (const QString& strLine : astrLines) {
        abPage += strLine.toUtf8();
        abPage += "\r\n";
    }
    // The whole page goes out in one call; a nonzero code becomes the error text, and bWritten is
    // set only when it succeeds.
    const DWORD nError = AtomicWriteFile(result.strPath, abPage);
    if (nError != ERROR_SUCCESS) {
        result.strError = CWin32Error(nError).GetText();
        return result;
    }
    result.bWritten = true;
    return result;
}
