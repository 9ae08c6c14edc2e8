/*
 * Turns system-audit results into lines of an HTML page: an analysis of one result set, a
 * comparison of a base set with a newer one, or a short body for an invalid file or for two files
 * that do not match. The Build and Body methods make only the page body, and AssemblePage then
 * wraps a body in the head, style sheet, footer and end templates. The settings m_nFilter,
 * m_nDetail, m_nEntries and m_nStyleSheet shape every method. Both builders work on copies, so the
 * caller's results are never filtered or sorted.
 */
#include "console/sysaudit/SysAuditCompare.h"

#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/HtmlTemplate.h"
#include "console/sysaudit/SysAuditReport.h"
#include "platform/files/SharedFiles.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace {

QString Esc(const QString& str)
{
    return CSysAuditReport::EscapeHtml(str);
}

// %1 takes the div number that section gives. A heading's own %1 is then replaced by this span, so
// clicking it toggles the div with the same number.
const QString TOGGLE =
    QStringLiteral(" <span class=\"toggle\" onclick=\"toggle('div%1');\">show/hide</span>");
const QString TOP_LINK = QStringLiteral("<a href=\"#top\">top</a>");

} // namespace

// Only detail levels 0 to 2 are formatted by FormatValue. Any other level gives empty text, and
// the builders treat that same range as the switch for their item tables.
QString CSysAuditCompare::GetValueText(const QString& strName, const QString& strSecond) const
{
    return m_nDetail >= 0 && m_nDetail <= 2 ? CSysAuditReport::FormatValue(strName, strSecond, m_nDetail)
                                            : QString();
}

QString CSysAuditCompare::GetValueColumnTitle(const CSysAuditResults& results) const
{
    return GetValueText(results.GetValueTitle(), results.GetValueDescrTitle());
}

// m_nFilter 1 means match all of m_astrChosen and 2 means match any. Other values leave results
// untouched and return an empty line, so no filter paragraph is written. The column title in the
// line comes from first, so both sides of a comparison report the same title.
QString CSysAuditCompare::ApplyFilter(CSysAuditResults& results, BOOL bByDescription,
                                      const CSysAuditResults& first) const
{
    if (m_nFilter != 1 && m_nFilter != 2)
        return {};
    results.Filter(m_nFilter == 1, m_astrChosen, bByDescription);
    return Format("Filter - match %s %s: %s", m_nFilter == 1 ? QStringLiteral("all") : QStringLiteral("any"),
                  first.GetDescrFilter() ? first.GetValueDescrTitle() : GetValueColumnTitle(first),
                  m_strFilterText);
}

// The summary table is always written. The item table is added only for detail 0 to 2, and its
// column titles come from the unfiltered resultsIn.
QStringList CSysAuditCompare::BuildAnalysis(const CSysAuditResults& resultsIn) const
{
    CSysAuditResults results = resultsIn;
    const QString strFilterLine = ApplyFilter(results, results.GetDescrFilter(), resultsIn);
    QStringList astrBody = {Format("<h1>%s: %s</h1>", Esc(results.GetCategory()), Esc(results.GetTitle()))};
    if (!results.GetRemark().isEmpty())
        astrBody << Format("<p>%s</p>", Esc(results.GetRemark()));
    if (!strFilterLine.isEmpty())
        astrBody << Format("<p>%s</p>", Esc(strFilterLine));

    astrBody << QStringLiteral("<table>");
    const auto row = [&astrBody](const char* pszLabel, const QString& strValue) {
        astrBody << QStringLiteral("  <tr>") << Format("    <td>%s</td>", QString::fromLatin1(pszLabel))
                 << Format("    <td>%s</td>", strValue) << QStringLiteral("  </tr>");
    };
    row("Name", Esc(results.GetSysName()));
    row("Platform", Esc(results.GetSysPlatform()));
    row("Address", Esc(results.GetSysAddress()));
    row("Hostname", Esc(results.GetSysHostname()));
    row("Username", Esc(results.GetSysUsername()));
    row("Category", Esc(results.GetCategory()));
    row("Start Time", CDateTimeFormat::FormatLong(results.GetTimeStart()));
    row("End Time", CDateTimeFormat::FormatLong(results.GetTimeEnd()));
    // Each input line is escaped, and "<br>" follows every line except the last, so the cell ends
    // without an empty line.
    const QStringList& astrInput = results.GetInputData();
    if (!astrInput.isEmpty()) {
        astrBody << QStringLiteral("  <tr>") << QStringLiteral("    <td>Input Data</td>")
                 << QStringLiteral("    <td>");
        for (qsizetype i = 0; i < astrInput.size(); ++i)
            astrBody << Esc(astrInput[i]) + (i + 1 < astrInput.size() ? QStringLiteral("<br>") : QString());
        astrBody << QStringLiteral("    </td>") << QStringLiteral("  </tr>");
    }
    astrBody << QStringLiteral("</table>") << QStringLiteral("<br />") << QStringLiteral("<br />");

    results.SortItems();
    if (m_nDetail < 0 || m_nDetail > 2)
        return astrBody;
    // Reserves about four lines per item plus the table's opening and closing lines.
    astrBody.reserve(astrBody.size() + 4 * results.GetItems().size() + 6);
    astrBody << QStringLiteral("<table>") << QStringLiteral("  <tr>")
             << Format("    <th align=\"left\">%s</th>", Esc(GetItemColumnTitle(resultsIn)))
             << Format("    <th align=\"left\">%s</th>", Esc(GetValueColumnTitle(resultsIn)))
             << QStringLiteral("  </tr>");
    // Fields are tab-separated: field 1 is the item cell, and from index 3 on they come in value
    // and description pairs. Example: "a\tX\tb\tv1\td1\tv2" gives the cell "X". Then i=3 formats
    // v1 with d1, and i=5 has no description, so it gives v2 at detail 0 or empty text otherwise.
    for (const QString& strItem : results.GetItems()) {
        const QStringList astrFields = strItem.split(u'\t');
        // Items with fewer than three fields have no item cell to show and are skipped.
        if (astrFields.size() <= 2)
            continue;
        QStringList astrTexts;
        for (qsizetype i = 3; i < astrFields.size(); i += 2) {
            const bool bDescribed = i + 1 < astrFields.size();
            if (m_nDetail == 0)
                astrTexts.append(astrFields[i]);
            else
                astrTexts.append(bDescribed ? GetValueText(astrFields[i], astrFields[i + 1]) : QString());
        }
        // Sorting happens before escaping, so the order follows the raw texts.
        std::sort(astrTexts.begin(), astrTexts.end());
        for (QString& strText : astrTexts)
            strText = Esc(strText);
        astrBody << QStringLiteral("  <tr>") << Format("    <td valign=\"top\">%s</td>", Esc(astrFields[1]))
                 << Format("    <td>%s</td>", astrTexts.join(QStringLiteral(", ")))
                 << QStringLiteral("  </tr>");
    }
    astrBody << QStringLiteral("</table>");
    return astrBody;
}

// Both copies are filtered the same way. PairEntries then sorts items into common, new and deleted
// rows and formats them through GetValueText. Every section is a collapsible div, and the marker
// line after the title lets AssemblePage add the contents links.
QStringList CSysAuditCompare::BuildComparison(const CSysAuditResults& resultsBase,
                                              const CSysAuditResults& resultsNew) const
{
    CSysAuditResults base = resultsBase;
    CSysAuditResults newer = resultsNew;
    const BOOL bByDescription = resultsBase.GetDescrFilter();
    const QString strFilterLine = ApplyFilter(base, bByDescription, resultsBase);
    // The newer set is filtered with the base's mode and titles so that both sides face the same
    // filter. Its filter line is the same text and is dropped.
    ApplyFilter(newer, bByDescription, resultsBase);
    std::vector<SYSAUDIT_PAIRED> aRows = CSysAuditReport::PairEntries(
        base.GetItems(), newer.GetItems(), [this](const QString& strName, const QString& strSecond) {
            return GetValueText(strName, strSecond);
        });
    const auto joined = [](const QStringList& astrTexts) {
        QString strCell;
        CSysAuditReport::JoinValues(strCell, astrTexts, 0);
        return strCell;
    };

    QStringList astrBody = {
        Format("<h1>%s: %s</h1>", Esc(resultsBase.GetCategory()), Esc(resultsBase.GetTitle())),
        HtmlTemplate::ContentsMarkerLine(),
    };
    if (!resultsBase.GetRemark().isEmpty())
        astrBody << Format("<p>%s</p>", Esc(resultsBase.GetRemark()));
    if (!strFilterLine.isEmpty())
        astrBody << Format("<p>%s</p>", Esc(strFilterLine));

    // Each section call opens div N with its toggle and leaves the div open; the code after it
    // must write the matching "</div>".
    int nDiv = 0;
    const auto section = [&](const QString& strHeading, bool bShown) {
        ++nDiv;
        astrBody << strHeading.arg(TOGGLE.arg(nDiv))
                 << Format("<div id=\"div%d\" style=\"display: %s;\">", nDiv,
                           bShown ? QStringLiteral("block") : QStringLiteral("none"));
    };
    // Three tabs mean at least four fields, so index 3 holds a value. The flag table appears only
    // when the base filters by description and has such values.
    bool bHasValues = false;
    for (const QString& strItem : base.GetItems())
        bHasValues = bHasValues || strItem.count(u'\t') >= 3;
    if (resultsBase.GetDescrFilter() && bHasValues) {
        section(QStringLiteral("<h2>Flags%1</h2>"), false);
        astrBody << QStringLiteral("<table>") << QStringLiteral("  <tr>")
                 << QStringLiteral("    <th align=\"left\">Flag</th>")
                 << QStringLiteral("    <th align=\"left\">Description</th>") << QStringLiteral("  </tr>");
        // The flag list is ':'-separated, and SplitFlagEntry divides each entry into a flag name
        // and its description.
        for (const QString& strEntry : resultsBase.GetDescrFlags().split(u':')) {
            const auto [strName, strDescr] = CSysAuditResults::SplitFlagEntry(strEntry);
            astrBody << QStringLiteral("  <tr>") << Format("    <td>%s</td>", Esc(strName))
                     << Format("    <td>%s</td>", Esc(strDescr)) << QStringLiteral("  </tr>");
        }
        astrBody << QStringLiteral("</table>") << QStringLiteral("</div>");
    }

    section(QStringLiteral("<h2>Data Sets%1</h2>"), false);
    astrBody << QStringLiteral("<table>") << QStringLiteral("  <tr>")
             << QStringLiteral("    <th align=\"left\"></th>")
             << QStringLiteral("    <th align=\"left\">Base Data</th>")
             << QStringLiteral("    <th align=\"left\">New Values</th>") << QStringLiteral("  </tr>");
    const auto dataRow = [&astrBody](const char* pszLabel, const QString& strBase, const QString& strNew) {
        astrBody << QStringLiteral("  <tr>") << Format("    <td>%s</td>", QString::fromLatin1(pszLabel))
                 << Format("    <td>%s</td>", strBase) << Format("    <td>%s</td>", strNew)
                 << QStringLiteral("  </tr>");
    };
    dataRow("Name", Esc(resultsBase.GetSysName()), Esc(resultsNew.GetSysName()));
    dataRow("Platform", Esc(resultsBase.GetSysPlatform()), Esc(resultsNew.GetSysPlatform()));
    dataRow("Address", Format("%s, %s", Esc(resultsBase.GetSysAddress()), Esc(resultsBase.GetSysHostname())),
            Format("%s, %s", Esc(resultsNew.GetSysAddress()), Esc(resultsNew.GetSysHostname())));
    dataRow("Username", Esc(resultsBase.GetSysUsername()), Esc(resultsNew.GetSysUsername()));
    dataRow("Start Time", CDateTimeFormat::FormatLong(resultsBase.GetTimeStart()),
            CDateTimeFormat::FormatLong(resultsNew.GetTimeStart()));
    astrBody << QStringLiteral("</table>") << TOP_LINK;
    astrBody << QStringLiteral("</div>");

    section(QStringLiteral("<h2>Input Data%1</h2>"), false);
    const QStringList& astrBaseInput = resultsBase.GetInputData();
    const QStringList& astrNewInput = resultsNew.GetInputData();
    // When neither side has input lines, the Input Data section is still written but stays empty.
    if (!astrBaseInput.isEmpty() || !astrNewInput.isEmpty())
        CSysAuditReport::AppendInputTable(astrBody, astrBaseInput, astrNewInput,
                                          QStringLiteral("    <td valign=\"top\">"));
    astrBody << QStringLiteral("</div>");

    struct ENTRY_SECTION
    {
        int nStatus;
        bool bShown;
        const char* pszName;
        const char* pszText;
    };
    // The array order gives the page order Common, New, Deleted, and only Common starts expanded.
    static const ENTRY_SECTION SECTIONS[] = {
        {SYSAUDIT_COMMON, true, "Common", "Entries common to both data sets (%1)."},
        {SYSAUDIT_NEW, false, "New", "Entries added after the base data was collected (%1)."},
        {SYSAUDIT_DELETED, false, "Deleted",
         "Entries deleted after the base data was collected and before the new data was collected (%1)."},
    };
    // Indexing by nStatus requires every paired row's status to lie in 0 to 2. The counts include
    // unchanged rows that m_nEntries may hide later.
    int anCounts[3] = {0, 0, 0};
    for (const SYSAUDIT_PAIRED& row : aRows)
        ++anCounts[row.nStatus];
    for (const ENTRY_SECTION& entries : SECTIONS) {
        const int nCount = anCounts[entries.nStatus];
        // The name goes in and "%1" stays, e.g. "<h1>New%1</h1>", so section can still fill in the
        // toggle.
        section(
            QStringLiteral("<h1>%1%2</h1>").arg(QString::fromLatin1(entries.pszName), QStringLiteral("%1")),
            entries.bShown);
        astrBody << Format("<p>%s</p>", QString::fromLatin1(entries.pszText).arg(nCount));
        // Outside detail 0 to 2, a section has only its count paragraph.
        if (m_nDetail < 0 || m_nDetail > 2) {
            astrBody << QStringLiteral("</div>");
            continue;
        }
        bool bTable = false;
        for (SYSAUDIT_PAIRED& rowPaired : aRows) {
            if (rowPaired.nStatus != entries.nStatus)
                continue;
            // Each row goes once its lines are made: the pairing is not held whole beside the page.
            const SYSAUDIT_PAIRED row = std::move(rowPaired);
            // Setting the status to -1 marks the moved-from row, so no later section matches it
            // again.
            rowPaired.nStatus = -1;
            const bool bChanged =
                !row.astrAdded.isEmpty() || !row.astrChanged.isEmpty() || !row.astrRemoved.isEmpty();
            // m_nEntries 1 or 2 shows only changed rows, and 0 or 2 adds the "=" line of unchanged
            // values. So 0 shows every row with "=", 1 shows changed rows without "=", and 2 shows
            // changed rows with "=".
            if ((m_nEntries == 1 || m_nEntries == 2) && !bChanged)
                continue;
            // The table header is written at the first shown row, so a section whose rows are all
            // hidden gets no empty table.
            if (!bTable) {
                astrBody << QStringLiteral("<table>") << QStringLiteral("  <tr>")
                         << Format("    <th align=\"left\">%s</th>", Esc(GetItemColumnTitle(resultsBase)))
                         << QStringLiteral("    <th align=\"center\"  >Status</th>")
                         << Format("    <th align=\"left\">%s</th>", Esc(GetValueColumnTitle(resultsBase)))
                         << QStringLiteral("  </tr>");
                bTable = true;
            }
            QList<std::pair<const char*, QString>> aLines;
            if (m_nEntries == 0 || m_nEntries == 2)
                aLines.append({"=", joined(row.astrSame)});
            if (!row.astrChanged.isEmpty())
                aLines.append({"~", joined(row.astrChanged)});
            if (!row.astrAdded.isEmpty())
                aLines.append({"+", joined(row.astrAdded)});
            if (!row.astrRemoved.isEmpty())
                aLines.append({"-", joined(row.astrRemoved)});
            // Only the first line writes the name cell, and it spans all lines. With "=" and "+"
            // lines, for example, rowspan is 2.
            for (qsizetype i = 0; i < aLines.size(); ++i) {
                astrBody << QStringLiteral("  <tr>");
                if (i == 0)
                    astrBody << Format("    <td valign=\"top\" rowspan=\"%d\">%s</td>",
                                       static_cast<int>(aLines.size()), Esc(row.strName));
                astrBody << Format("    <td align=\"center\"  >%s</td>", QString::fromLatin1(aLines[i].first))
                         << Format("    <td>%s</td>", aLines[i].second) << QStringLiteral("  </tr>");
            }
        }
        if (bTable)
            astrBody << QStringLiteral("</table>");
        astrBody << TOP_LINK << QStringLiteral("</div>");
    }
    return astrBody;
}

// The headings are anchored and their links collected. When a marker line is found, the links go
// just after it in one paragraph. The head gets the escaped title and either the style lines or,
// without them, loses its style block. The body, the footer with its tokens replaced, and the end
// template follow in that order.
QStringList CSysAuditCompare::AssemblePage(QStringList astrBody, const QString& strTitle) const
{
    QStringList astrLinks;
    const qsizetype nMarker = CSysAuditReport::AnchorHeadings(astrBody, astrLinks);
    if (nMarker >= 0) {
        astrLinks.prepend(QStringLiteral("<p>"));
        astrLinks.append(QStringLiteral("</p>"));
        CSysAuditReport::InsertLines(astrBody, nMarker + 1, std::move(astrLinks));
    }

    CHtmlTemplateFill head;
    head.Replace(QStringLiteral("REPORT-TITLE"), Esc(strTitle));
    if (const std::optional<QStringList> astrStyle = StyleSheetLines())
        head.InsertAfter(QStringLiteral("STYLE-SHEET"), *astrStyle, Qt::CaseInsensitive);
    else
        head.RemoveLinesWith(QStringLiteral("<style"))
            .RemoveLinesWith(QStringLiteral("STYLE-SHEET"))
            .RemoveLinesWith(QStringLiteral("</style>"));
    QStringList astrFooter = HtmlTemplate::Load(HtmlTemplate::FOOTER);
    HtmlTemplate::ReplaceFooterTokens(astrFooter);
    const QStringList astrEnd = HtmlTemplate::Load(HtmlTemplate::END);
    QStringList astrPage = head.Apply(HtmlTemplate::Load(HtmlTemplate::HEAD));
    astrPage.reserve(astrPage.size() + astrBody.size() + astrFooter.size() + astrEnd.size());
    astrPage.append(std::move(astrBody));
    astrPage << astrFooter << astrEnd;
    return astrPage;
}

// STYLE_DEFAULT loads the built-in template. STYLE_OTHER gives nothing for an empty path and an
// empty list when the file cannot be read, which keeps an empty style block. Text containing
// "</style" also gives nothing. Otherwise it returns the file's lines with any trailing CR
// removed. Other settings give nothing, which drops the style block.
std::optional<QStringList> CSysAuditCompare::StyleSheetLines() const
{
    switch (m_nStyleSheet) {
    case STYLE_DEFAULT:
        return HtmlTemplate::Load(CSysAuditReport::TEMPLATE_STYLE);
    case STYLE_OTHER: {
        if (m_strStyleSheet.isEmpty())
            return std::nullopt;
        const std::optional<QString> strText = ReadStyleSheet(m_strStyleSheet);
        if (!strText)
            return QStringList();
        if (!IsStyleSheetSafe(*strText))
            return std::nullopt;
        QStringList astrLines = strText->split(u'\n');
        for (QString& strLine : astrLines) {
            if (strLine.endsWith(u'\r'))
                strLine.chop(1);
        }
        return astrLines;
    }
    default:
        return std::nullopt;
    }
}

// Text containing "</style" in any case would close the page's style element early, so it is
// rejected.
bool CSysAuditCompare::IsStyleSheetSafe(const QString& strText)
{
    return !strText.contains(QStringLiteral("</style"), Qt::CaseInsensitive);
}

// Gives nothing when the file cannot be opened or ReadAtMost returns nothing under the
// MAX_STYLE_SHEET_BYTES limit. Otherwise the bytes are decoded as UTF-8.
std::optional<QString> CSysAuditCompare::ReadStyleSheet(const QString& strPath)
{
    QFile file;
    if (SharedFiles::OpenForReading(strPath, file) != ERROR_SUCCESS)
        return std::nullopt;
    const std::optional<QByteArray> bytes = SharedFiles::ReadAtMost(file, MAX_STYLE_SHEET_BYTES);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

// A heading and one paragraph with the escaped label and path.
QStringList CSysAuditCompare::InvalidBody(const QString& strLabel, const QString& strPath)
{
    return {QStringLiteral("<h1>Invalid System Auditing File</h1>"),
            Format("<p>%s %s</p>", Esc(strLabel), Esc(strPath))};
}

// Each file gets its path paragraph and a quoted block with its type (its title) and its category,
// followed by the rule that both must match.
QStringList CSysAuditCompare::IncompatibleBody(const QString& strPath1, const CSysAuditResults& results1,
                                               const QString& strPath2, const CSysAuditResults& results2)
{
    QStringList astrBody = {QStringLiteral("<h1>Incompatible System Auditing Files</h1>")};
    for (const auto& [pstrPath, pResults] :
         {std::pair{&strPath1, &results1}, std::pair{&strPath2, &results2}})
        astrBody << Format("<p>%s</p>", Esc(*pstrPath)) << QStringLiteral("<blockquote>")
                 << Format("<pre>Type:     %s<br>Category: %s</pre>", Esc(pResults->GetTitle()),
                           Esc(pResults->GetCategory()))
                 << QStringLiteral("</blockquote>");
    astrBody << QStringLiteral("<p>Both files must be of the same type and category.</p>");
    return astrBody;
}
