// The engine behind every system-audit report: reads and unpacks stored entries, finds the
// older entry that a week, month or year comparison compares with, pairs the entries and values
// of two data sets and writes the page. One object lives for one command or one rebuild of the
// display window; its caches live as long as it does.
#pragma once

#include "Common/HtmlTemplate.h"
#include "console/database/LogDatabase.h"
#include "console/sysaudit/SysAuditResults.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class CPrompter;
namespace SharedFiles {
class CNewFolder;
}

// What the catalog of a report run needs of one page; one per period of a catalog entry.
struct SYSAUDIT_PAGE
{
    int bCreated = 0; // 1 when the page file was written
    int bFailed = 0;  // 1 when the page was built but its file could not be written
    QString strCategory;
    QString strComputer;
    QString strComment;
    QString strFile;
    QString strPeriod;
    QString strRemark;
    QString strSummary;
    QString strTitle;
    QString strType;
    int nPeriod = 0;
};

// One entry of a run's catalog: the fields stay apart, so no separator inside a computer, category
// or title name can split or merge entries.
struct SYSAUDIT_CATALOG_ENTRY
{
    QString strComputer;
    QString strCategory;
    QString strTitle;
    QString strLast; // the remark ("Create all reports") or the definition's position
    SYSAUDIT_PAGE aPages[4];
};

// The outcome of a report run.
struct SYSAUDIT_RUN
{
    int nPagesWritten = 0;
    int nPagesFailed = 0;
    BOOL bCatalogWritten = FALSE;
    QString strFolder; // empty when no folder could be created
    // Why names or folders were not used: links, folders that the run did not make, a destination
    // that could not be used. The window shows them.
    QStringList astrFolderNotes;
    // The folder the run made and wrote into, held open while the outcome lives: where others may
    // write in the destination, they can move it and put a link at strFolder.
    std::shared_ptr<const SharedFiles::CNewFolder> pFolder;
};

// Where a run's folder is when the window shows and opens it (CSysAuditReport::LocateRun).
struct SYSAUDIT_PLACE
{
    BOOL bFound = FALSE; // strFolder leads to the folder that the run wrote
    BOOL bMoved = FALSE; // it is no longer at the run's strFolder
    QString strFolder;   // where it is now; the run's strFolder when it was not found
    QString strCatalog;  // its index.html when the catalog was written and the folder found
    QString strProblem;  // why it was not found
};

// One entry of either data set with its values sorted into what stayed, what came, what changed
// and what went (value texts, not escaped yet).
struct SYSAUDIT_PAIRED
{
    int nStatus = 0; // SYSAUDIT_NEW, SYSAUDIT_DELETED or SYSAUDIT_COMMON
    QString strKey;
    QString strName;
    QString strDescr;
    QStringList astrSame; // common: the unchanged values (sorted); new and deleted: all, in file order
    QStringList astrAdded;
    QStringList astrChanged;
    QStringList astrRemoved;
};

enum : int
{
    SYSAUDIT_NEW = 0,
    SYSAUDIT_DELETED = 1,
    SYSAUDIT_COMMON = 2,
};

// A row of a page: the cells are escaped value texts joined for the detail level.
struct SYSAUDIT_ROW
{
    int nStatus = 0;
    QString strKey;
    QString strName;
    QString strDescr;
    QString strSame;
    QString strAdded;
    QString strChanged;
    QString strRemoved;
};

struct SYSAUDIT_SECTION
{
    int nStatus;
    int bDelta;
    int nCount;
    int bShown; // 1 always, 2 when entries is 0, 3 when entries is 1 or 2
    int bExpanded;
    int bAllRows;
    const char* pszName;
    const char* pszDescription;
};

class CSysAuditReport
{
public:
    // Report periods: 0 a standard report, 1 to 3 a comparison with the week, month or year.
    enum : int
    {
        PERIOD_STANDARD = 0,
        PERIOD_WEEK = 1,
        PERIOD_MONTH = 2,
        PERIOD_YEAR = 3,
    };

    // The HTML templates of the pages (resources/html).
    enum : unsigned
    {
        TEMPLATE_FOOTER = 143,
        TEMPLATE_HEAD = 156,
        TEMPLATE_END = 157,
        TEMPLATE_STYLE = 244,
        TEMPLATE_FRAME = 249,
        TEMPLATE_LEGEND = 250,
        TEMPLATE_CATALOG_ITEM = 252,
    };

    CSysAuditReport();
    virtual ~CSysAuditReport() = default;
    CSysAuditReport(const CSysAuditReport&) = delete;
    CSysAuditReport& operator=(const CSysAuditReport&) = delete;

    // The text lines of a stored entry; the last entry read is cached. FALSE, with the reason in
    // the log and the activity log, when the row cannot be read or its data cannot be unpacked;
    // such a failure is not cached, so the next call tries again.
    BOOL LoadEntryData(const QString& strDsn, int nKey, QStringList& astrLines);
    // Reset, the lines of the entry, Parse; whether the results are valid.
    BOOL LoadResults(const QString& strDsn, int nKey, CSysAuditResults& results);
    // The selected entry into resultsNew and the entry it is compared with into resultsBase.
    // pPrompter null: the reasons for FALSE are not shown (the report runs skip silently).
    BOOL FindDeltaBase(CPrompter* pPrompter, int nPeriod, const QString& strDsn, int nKey,
                       CSysAuditResults& resultsNew, CSysAuditResults& resultsBase);
    // Midnight in local time of the last Sunday (today on a Sunday), of the first of the month
    // or of 1 January before now.
    static QDateTime PeriodStart(int nPeriod, const QDateTime& now);

    // One page. A standard report passes the same entry twice and bDelta FALSE. The callers'
    // results are not changed; the page is kept in m_astrPage as well.
    void BuildPage(const CSysAuditResults& resultsBase, const CSysAuditResults& resultsNew, BOOL bDelta,
                   int nPeriod, int nEntries, int nDetail, int nFilter, const QString& strFilterText,
                   const QStringList& astrChosen, BOOL bFilterByFlags, const QString& strComment,
                   QStringList& astrPage, QStringList& astrMetaNames, QStringList& astrMetaValues,
                   QString& strSummary);
    const QStringList& GetPage() const { return m_astrPage; }
    const QStringList& GetLog() const { return m_astrLog; }
    void AddLog(const QString& strMessage);

    // Writes a dated folder of report pages under strDestination with the catalog "index.html",
    // the pictures and the run's log: bAll TRUE makes the standard and the week, month and year
    // comparisons of the newest entry of every computer, category and title; FALSE what each
    // enabled report definition asks for. strCatalogPath is the catalog's path when it was
    // written, else empty. pPrompter null: nothing is shown during the run.
    SYSAUDIT_RUN CreateReports(CPrompter* pPrompter, const QString& strDsn, const QString& strDestination,
                               BOOL bAll, QString& strCatalogPath);
    // Where the run's folder is now, checked at the call: only a path that leads to the folder
    // the run wrote is given, never one through a link put at its name; a path that could mislead
    // when shown (control characters in a name chosen by whoever moved it) is not given either.
    static SYSAUDIT_PLACE LocateRun(const SYSAUDIT_RUN& run);
    // The run folder's name for the time: "SysAuditReports 30-Jun-2006 1017".
    static QString RunFolderName(const QDateTime& time);
    // The catalog page of the entries (sorted here by computer, category, title and the last field).
    QStringList BuildCatalog(std::vector<SYSAUDIT_CATALOG_ENTRY> aEntries);

    // The table of contents of a body: from the contents marker line on, every h1, h2 or h3 heading
    // is put in an anchor "BM00000", "BM00001" ..., and astrLinks gets a link to each, in order.
    // The marker's index, or -1 when there is none (nothing changes then).
    static qsizetype AnchorHeadings(QStringList& astrBody, QStringList& astrLinks);
    // Puts the lines into the list before index nAt, moving each once.
    static void InsertLines(QStringList& astrLines, qsizetype nAt, QStringList astrInserted);
    // The lines of the HTML template ":/html/<number>" up to its "##-EOF-##" line; a missing
    // template gives no lines. Cached for the object's life.
    QStringList LoadTemplate(unsigned nResource);
    // The head template's fill: "REPORT-TITLE" becomes the escaped title and the style sheet goes
    // after the "STYLE-SHEET" line.
    CHtmlTemplateFill HeadFill(const QString& strTitle);
    // Replaces "###DATE###", "###YEAR###", "###PRODUCT###" and "###COPYRIGHT###".
    static void ReplaceFooterTokens(QStringList& astrLines);
    // Puts "shading.gif" and "viewer.gif" into the folder unless they are there already.
    void CopyGraphics(const QString& strFolder);

    // Pairs the entries of two lists of item lines (key, name, description, then value name and
    // description pairs, joined by tabs) and their values; valueText makes the text of a value
    // from its name and its description or change text.
    static std::vector<SYSAUDIT_PAIRED>
    PairEntries(const QStringList& astrBaseItems, const QStringList& astrNewItems,
                const std::function<QString(const QString&, const QString&)>& valueText);

    // Escapes a text from audit data for a page: markup characters become entities, a line feed
    // "<br />", and runs of blanks keep their width. The page is UTF-8, so every other character
    // stays as it is.
    static QString EscapeHtml(const QString& str);
    static QString FormatValue(const QString& strName, const QString& strSecond, int nDetail);
    static QString GetItemColumnTitle(const CSysAuditResults& results) { return results.GetItemTitle(); }
    static QString GetValueColumnTitle(const CSysAuditResults& results, int nDetail);
    // Appends each text escaped, with ", " between them ("<br>" at detail 3).
    static void JoinValues(QString& strCell, const QStringList& astrTexts, int nDetail);
    static BOOL SameLines(const QStringList& astrA, const QStringList& astrB) { return astrA == astrB; }
    // The table of the two input files, one column when they are the same; each cell opens with
    // strCellTag.
    static void AppendInputTable(QStringList& astrBody, const QStringList& astrBaseInput,
                                 const QStringList& astrNewInput, const QString& strCellTag);
    // The first value of the name, or an empty text.
    static QString GetMetaValue(const QString& strName, const QStringList& astrNames,
                                const QStringList& astrValues);
    // Writes the lines with a line feed between them, UTF-8 (the charset the head declares),
    // never through a link, readable by everybody.
    static BOOL WritePageFile(const QString& strPath, const QStringList& astrLines);
    // The same as a new file of the run's own folder; strProblem says why it was not written.
    static BOOL WriteRunFile(const SharedFiles::CNewFolder& folder, const QString& strName,
                             const QStringList& astrLines, QString& strProblem);
    // The same for a page only its user may read (0600), never written through a link: the pages
    // the console shows or hands to the desktop hold what the results hold.
    static BOOL WritePrivatePageFile(const QString& strPath, const QStringList& astrLines);

    // The entry sections of a page, in page order.
    static std::span<const SYSAUDIT_SECTION> Sections();

private:
    void AssemblePage(QStringList astrBody, const QStringList& astrMeta, const QString& strTitle,
                      QStringList& astrPage, QStringList& astrMetaNames, QStringList& astrMetaValues);
    void LoadDeltaCache(const QString& strDsn);
    // Writes m_astrPage as the run's next page and fills the page record.
    void WriteRunPage(const SharedFiles::CNewFolder& folder, int& nPage, int nPeriod,
                      const QString& strComment, const QStringList& astrMetaNames,
                      const QStringList& astrMetaValues, const QString& strSummary, SYSAUDIT_PAGE& page,
                      SYSAUDIT_RUN& run);
    // Makes the run's folder below strParent and logs why names were passed over.
    SharedFiles::CNewFolder MakeRunFolder(const QString& strParent, const QString& strName,
                                          SYSAUDIT_RUN& run);
    // CopyGraphics for the run's own folder, through its handle.
    void CopyRunGraphics(const SharedFiles::CNewFolder& folder);
    QHash<unsigned, QStringList> m_mapTemplates;

    QStringList m_astrPage;
    QStringList m_astrLog;
    // The base-selection cache: every stored entry, in table order.
    QStringList m_astrCacheCategories;
    QStringList m_astrCacheComputers;
    QStringList m_astrCacheTitles;
    QList<int> m_anCacheKeys;
    QList<QDateTime> m_aCacheStarts;
    bool m_bCacheLoaded = false;
    int m_nCachedKey = -1;
    QStringList m_astrCachedLines;
    CLogDatabase m_database;
};
