// System-audit results files through the page writing: a report page of one or two results files
// and the catalog that lists it. The first two bytes choose the page's settings; the rest is the
// stored text of the files (UTF-16LE lines, as an entry holds them), the new file after a line
// "@@NEW" (without one, a standard report of the first). Whatever the files hold, every marker
// of the templates keeps its place and effect: data never adds, moves or removes one, and no
// control character reaches a page raw.
#include "Common/Format.h"
#include "Common/HtmlTemplate.h"
#include "Common/SysAuditData.h"
#include "console/sysaudit/SysAuditReport.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

namespace {

// The marker lines of the head and frame templates, and how often a page holds each: the body
// brings its own line for the table of contents.
struct MARKER
{
    const char* pszWord;
    int nCount;
};
constexpr MARKER PAGE_MARKERS[] = {{"OWN-META-DATA", 1},    {"STYLE-SHEET", 1},  {"comment-header", 1},
                                   {"comment-contents", 1}, {"comment-main", 1}, {"comment-footer", 1}};

QStringList g_astrStyle;
QStringList g_astrEnd;

// The line of a template's marker: the marker line itself, or, inside a style element, a CSS
// comment around it.
bool IsMarker(const QString& strLine, const char* pszWord)
{
    const QString strMarker = HtmlTemplate::MarkerLine(pszWord);
    return strLine == strMarker || strLine == "/* " + strMarker + " */";
}

qsizetype IndexOfMarker(const QStringList& astrPage, const char* pszWord)
{
    const auto it = std::find_if(astrPage.cbegin(), astrPage.cend(),
                                 [pszWord](const QString& strLine) { return IsMarker(strLine, pszWord); });
    return it == astrPage.cend() ? -1 : it - astrPage.cbegin();
}

void CheckNoControlCharacters(const QStringList& astrPage)
{
    for (const QString& strLine : astrPage) {
        for (const QChar ch : strLine) {
            const char16_t c = ch.unicode();
            Fuzz::Check(!((c < 0x20 && c != u'\t' && c != u'\r') || (c >= 0x7f && c <= 0x9f)),
                        "no control character stands raw in a page");
        }
    }
}

// The lines of the head template in the page: the escaped title in the title element, the META
// lines after their marker and the style sheet after its marker, whole and once.
void CheckHead(const QStringList& astrPage, const QString& strTitle, qsizetype nMetaLines)
{
    Fuzz::Check(astrPage.filter(QStringLiteral("<title>")).size() == 1 &&
                    astrPage.contains("<title>" + HtmlTemplate::Escape(strTitle) + "</title>"),
                "the title element holds the escaped title");
    const qsizetype nMeta = IndexOfMarker(astrPage, "OWN-META-DATA");
    qsizetype nMetaFound = 0;
    for (const QString& strLine : astrPage)
        nMetaFound += strLine.startsWith(QStringLiteral("<META ")) ? 1 : 0;
    Fuzz::Check(nMetaFound == nMetaLines, "the page holds its META lines only");
    for (qsizetype i = 1; i <= nMetaLines; ++i)
        Fuzz::Check(astrPage.value(nMeta + i).startsWith(QStringLiteral("<META NAME=\"tarvex_")),
                    "the META lines follow their marker");
    const qsizetype nStyle = IndexOfMarker(astrPage, "STYLE-SHEET");
    Fuzz::Check(astrPage.mid(nStyle + 1, g_astrStyle.size()) == g_astrStyle &&
                    astrPage.value(nStyle + 1 + g_astrStyle.size()) == QStringLiteral("</style>") &&
                    astrPage.mid(0, astrPage.indexOf(QStringLiteral("</head>"))).count(g_astrStyle.first()) ==
                        1,
                "the style sheet stands once in its style element");
    Fuzz::Check(astrPage.mid(astrPage.size() - g_astrEnd.size()) == g_astrEnd,
                "the page ends as its template");
}

// Each part of the frame right after its marker: the header, the contents links and the main
// part in their cells, with one link for every anchor.
void CheckFrame(const QStringList& astrPage, const QString& strHeading, const QString& strFirstAnchor,
                const QString& strFirstLink)
{
    for (const MARKER& marker : PAGE_MARKERS)
        Fuzz::Check(std::count_if(astrPage.cbegin(), astrPage.cend(),
                                  [&marker](const QString& strLine) {
                                      return IsMarker(strLine, marker.pszWord);
                                  }) == marker.nCount,
                    "each marker line of the templates is in the page once");
    const qsizetype nHeader = IndexOfMarker(astrPage, "comment-header");
    const qsizetype nContents = IndexOfMarker(astrPage, "comment-contents");
    const qsizetype nMain = IndexOfMarker(astrPage, "comment-main");
    Fuzz::Check(nHeader < nContents && nContents < nMain, "the frame's markers keep their order");
    Fuzz::Check(astrPage.value(nHeader + 1) == strHeading &&
                    astrPage.filter(QStringLiteral("<h1>")).size() == 1,
                "the heading opens the header, once");
    Fuzz::Check(astrPage.value(nContents + 1).startsWith(strFirstLink), "the contents links open their cell");
    Fuzz::Check(astrPage.value(nMain + 1).startsWith(strFirstAnchor),
                "the first section opens the main part");
    qsizetype nLinks = 0;
    qsizetype nAnchors = 0;
    for (qsizetype i = 0; i < astrPage.size(); ++i) {
        if (astrPage[i].contains(QStringLiteral("<a href=\"#BM"))) {
            Fuzz::Check(i > nContents && i < nMain, "contents links stand in the contents cell");
            ++nLinks;
        }
        nAnchors += astrPage[i].count(QStringLiteral("<a name=\"BM"));
    }
    Fuzz::Check(nLinks == nAnchors, "every anchor has its contents link");
}

struct SETTINGS
{
    BOOL bDelta;
    int nPeriod;
    int nDetail;
    int nEntries;
    int nFilter;
    BOOL bFilterByFlags;
};

SETTINGS Settings(std::uint8_t nFirst, std::uint8_t nSecond, bool bTwoFiles)
{
    return {bTwoFiles && (nFirst & 1) != 0 ? TRUE : FALSE,
            1 + nSecond % 3,
            (nFirst >> 1) & 3,
            ((nFirst >> 3) & 3) % 3,
            ((nFirst >> 5) & 3) % 3,
            (nFirst & 0x80) != 0 ? TRUE : FALSE};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    CSysAuditReport report;
    g_astrStyle = report.LoadTemplate(CSysAuditReport::TEMPLATE_STYLE);
    g_astrEnd = report.LoadTemplate(CSysAuditReport::TEMPLATE_END);
    Fuzz::Check(!g_astrStyle.isEmpty() && !g_astrEnd.isEmpty(), "the page templates are built in");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 2)
        return 0;
    const QStringList astrLines = CSysAuditData::DecodeText(Fuzz::Bytes(pData + 2, nSize - 2).toByteArray());
    const qsizetype nSplit = astrLines.indexOf(QStringLiteral("@@NEW"));
    CSysAuditResults base;
    CSysAuditResults newer;
    base.Parse(nSplit < 0 ? astrLines : astrLines.first(nSplit));
    newer.Parse(nSplit < 0 ? astrLines : astrLines.mid(nSplit + 1));
    const SETTINGS settings = Settings(pData[0], pData[1], nSplit >= 0);

    CSysAuditReport report;
    QStringList astrPage;
    QStringList astrMetaNames;
    QStringList astrMetaValues;
    QString strSummary;
    report.BuildPage(
        base, settings.bDelta ? newer : base, settings.bDelta,
        settings.bDelta ? settings.nPeriod : CSysAuditReport::PERIOD_STANDARD,
        settings.bDelta ? settings.nEntries : 0, settings.nDetail, settings.nFilter, newer.GetRemark(),
        {QStringLiteral("R"), QStringLiteral("comment-main"), base.GetTitle()}, settings.bFilterByFlags,
        newer.GetTitle(), astrPage, astrMetaNames, astrMetaValues, strSummary);
    CheckNoControlCharacters(astrPage);
    CheckHead(astrPage, base.GetTitle(), 6);
    CheckFrame(astrPage,
               Format("<h1>%s: %s: %s</h1>", HtmlTemplate::Escape(base.GetCategory()),
                      HtmlTemplate::Escape(base.GetTitle()), HtmlTemplate::Escape(base.GetSysName())),
               QStringLiteral("<a name=\"BM00000\"><h2>"), QStringLiteral("<a href=\"#BM00000\">"));
    Fuzz::Check(astrMetaNames.size() == 6 && astrMetaValues.value(2) == base.GetTitle().trimmed(),
                "the META values are the page's own");

    // The catalog of a run that wrote this page.
    std::vector<SYSAUDIT_CATALOG_ENTRY> aEntries(1);
    SYSAUDIT_CATALOG_ENTRY& entry = aEntries[0];
    entry.strComputer = base.GetSysName();
    entry.strCategory = base.GetCategory();
    entry.strTitle = base.GetTitle();
    SYSAUDIT_PAGE& page = entry.aPages[settings.bDelta ? settings.nPeriod : 0];
    page.bCreated = 1;
    page.nPeriod = settings.bDelta ? settings.nPeriod : 0;
    page.strComment = newer.GetTitle();
    page.strPeriod = base.GetRemark();
    page.strSummary = strSummary;
    page.strFile = QStringLiteral("SysAuditRPT00000.html");
    const QStringList astrCatalog = report.BuildCatalog(aEntries);
    CheckNoControlCharacters(astrCatalog);
    CheckHead(astrCatalog, QStringLiteral("System Audit Report"), 0);
    CheckFrame(astrCatalog, QStringLiteral("<h1>System Audit Report</h1>"),
               QStringLiteral("<h2><a name=\"BM00001\">"), QStringLiteral("<a href=\"#BM00001\">"));
    const auto count = [&astrCatalog](const char* pszStart) {
        return std::count_if(astrCatalog.begin(), astrCatalog.end(), [pszStart](const QString& strLine) {
            return strLine.startsWith(QLatin1String(pszStart));
        });
    };
    Fuzz::Check(count("<h2>") == 1 && count("  <h3>") == 1 && count("    <h4>") == 1,
                "the catalog item keeps its computer, item and page headings");
    Fuzz::Check(count("  <p>") == (page.strComment.isEmpty() ? 0 : 1) &&
                    count("    <div class=\"boxout\">") == 0,
                "the catalog item's description follows its comment");
    return 0;
}
