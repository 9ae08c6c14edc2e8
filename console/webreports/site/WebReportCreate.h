// The generator of the web reports: a dated web site of report pages under a root folder (the
// site constructor), or one report page alone (the single-page constructor of the "Test"
// buttons). A page runs its definition's stored query, composed anew for the database that runs
// it, keeps at most the query's maximum of rows, drops the rows the exclusion list matches when
// asked to, and shows a fixed set of columns per data kind. Every text that goes into a page is
// escaped once: record texts come from other machines.
#pragma once

#include "console/records/ColumnCodes.h"
#include "console/records/LogRecords.h"
#include "console/webreports/WebReportDefns.h"
#include "console/webreports/WebReportFtp.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <span>
#include <tuple>
#include <vector>

class QObject;

// One column of the report pages: its data kind, alignment (0 left, 1 right, 2 centre), whether
// the pages show it, and its column code, whose heading is the caption.
struct WEB_COLUMN
{
    int nPlatform;
    int nAlign;
    bool bShown;
    ColumnCode nCode;
};

// A page whose query could not be run: the page is written all the same and says so.
struct WEB_FAILED_QUERY
{
    // The definition's title, as the side page lists it.
    QString strTitle;
    // What failed, in one line: the database's own words where it gave any.
    QString strError;
    // Whether the page itself was written.
    bool bPageWritten = true;
};

// How a run went. The site is whole when every page was written with the rows of its query, no
// template was missing and no folder failed.
struct WEB_REPORT_RESULT
{
    // Pages on disk, the failed queries' pages included.
    int nPagesWritten = 0;
    // Pages that could not be written.
    int nPagesFailed = 0;
    std::vector<WEB_FAILED_QUERY> aFailedQueries;
    QStringList astrMissingTemplates;
    // Why the run wrote nothing (a folder that could not be created); empty otherwise.
    QString strError;

    bool IsWhole() const
    {
        return strError.isEmpty() && nPagesFailed == 0 && aFailedQueries.empty() &&
               astrMissingTemplates.isEmpty();
    }
    // What keeps the site from being whole, one line per kind of trouble and per failed query
    // (the first few, by title); empty for a whole site.
    QString ProblemText() const;
    // The pages that show what they were made for, and the others (not written, or written
    // without the rows of their query), for a summary.
    int WholePages() const;
    int FailedPages() const;
};

class CWebReportCreate
{
public:
    // The pictures, by id: the row icons are twice the severity level.
    enum : unsigned
    {
        IMAGE_INFORMATION = 0,
        IMAGE_WARNING = 2,
        IMAGE_ERROR = 4,
        IMAGE_AUDIT_SUCCESS = 6,
        IMAGE_AUDIT_FAILURE = 8,
        IMAGE_PRINTER = 996,
        IMAGE_LOGO_LARGE = 997,
        IMAGE_LOGO_SMALL = 998,
        IMAGE_LOGO = 999,
    };
    // The site's own templates (the page templates are HtmlTemplate's).
    enum : unsigned
    {
        TEMPLATE_INDEX = 219,
        TEMPLATE_SIDE = 220,
        TEMPLATE_MAIN = 221,
        TEMPLATE_ROOT_PAGE = 228,
    };

    // The largest style sheet a definition may name: it goes into every page, and hand-written
    // sheets are a few kilobytes (a large framework's, unminified, is some 300 KB).
    static constexpr qint64 MAX_STYLE_SHEET_BYTES = 512 * 1024;

    // Builds the whole site under strRootFolder: "WebReports/report.htm" and the run's folder
    // "WebReports/<year>/<Month-dd-HHMM>". strRootPage receives the root page's path and
    // strSiteFolder the run's folder; both stay empty when a folder could not be made, and then
    // nothing is written at all (GetResult says why).
    CWebReportCreate(QObject* pOwner, const CWebReportDefns& defns, const QString& strRootFolder,
                     QString& strRootPage, QString& strSiteFolder);
    // One page: the pictures into strFolder, then the page.
    CWebReportCreate(QObject* pOwner, const CWebReportDefn& defn, const QString& strFolder,
                     const QString& strPagePath, BOOL bExclude);
    ~CWebReportCreate();
    CWebReportCreate(const CWebReportCreate&) = delete;
    CWebReportCreate& operator=(const CWebReportCreate&) = delete;

    // Writes the page of one definition; the number of rows on it (also when it could not be
    // written, which GetResult counts and the log names). A page whose query could not be run
    // says so in place of its count of entries, and GetResult lists it.
    int CreateReportPage(QObject* pOwner, const CWebReportDefn& defn, const QString& strFolder,
                         const QString& strPagePath, BOOL bExclude);
    // Copies the pictures into the folder, once per object; a picture already there is kept.
    void CopyImage(const QString& strFolder);
    // The picture's file name; empty before CopyImage and for an id without a picture.
    QString GetImageFile(unsigned nId) const;
    // Twice the severity level of the stored row of the current kind (10 for SNMP traps).
    int GetImageId(DWORD dwPrimeKey) const;
    // The column's text of the stored row of the current kind, short or full; empty for a key
    // or code that the page does not hold.
    QString GetColumnText(DWORD dwPrimeKey, ColumnCode nCode, BOOL bFull) const;

    // What the upload takes: the folder chain, the files of the run's folder, the root page.
    const WEB_SITE_FILES& GetSiteFiles() const { return m_site; }
    const WEB_REPORT_RESULT& GetResult() const { return m_result; }

    // HtmlTemplate::Escape, in place.
    static QString& EscapeHtml(QString& str);
    // "###DATE###", "###YEAR###", "###PRODUCT###" and "###COPYRIGHT###" in every line.
    static void ReplaceProductPlaceholders(QStringList& astrLines);
    // The profile value "CWebReportCreate::LocalRoot" that "Browse Local Storage" opens.
    static void SaveLocalRoot(const QString& strPath);
    static QString GetLocalRoot();

    // The 75 columns of the pages, in code order.
    static std::span<const WEB_COLUMN> Columns();
    // The run's folder name: "%B-%d-%H%M" with the English month name whatever the locale.
    static QString SiteFolderName(const QDateTime& time);
    // The page name of a position in the sorted list: "van_trel_report_00002.htm".
    static QString PageName(int nPosition);

private:
    struct QUERY_RUN;
    template <typename Defs, typename Record> QUERY_RUN RunQuery(const CWebReportDefn& defn, BOOL bExclude);
    template <typename Record> std::map<DWORD, Record>& Rows()
    {
        return std::get<std::map<DWORD, Record>>(m_rows);
    }
    template <typename Result, typename Fn> Result WithRecord(DWORD dwPrimeKey, Fn fn) const;

    QStringList LoadTemplate(unsigned nId);
    QStringList StyleSheetLines(const CWebReportDefn& defn, const QStringList& astrDefault) const;
    QStringList RecordBlock(DWORD dwPrimeKey, bool bFirst, const std::vector<const WEB_COLUMN*>& apShown,
                            const WEB_COLUMN* pTextColumn) const;
    // Writes the lines as UTF-8; a page for the upload goes into the written-files list.
    bool WritePage(const QString& strPath, const QStringList& astrLines, bool bUpload);
    void BuildSite(const CWebReportDefns& defns, const QString& strRootFolder, QString& strRootPage,
                   QString& strSiteFolder);
    void ClearRows();

    bool m_bImagesCopied = false;
    QString m_strPagePath;
    CWebReportDefn m_defn;
    QObject* m_pOwner = nullptr;
    int m_nPlatform = 0;
    WEB_SITE_FILES m_site;
    QMap<unsigned, QString> m_mapImages;
    // The rows of the page being built, by prime key, and their order on the page.
    std::tuple<std::map<DWORD, CLogRecordALL>, std::map<DWORD, CLogRecordOpenVMS>,
               std::map<DWORD, CLogRecordSNMP>, std::map<DWORD, CLogRecordSyslog>,
               std::map<DWORD, CLogRecordWindows>>
        m_rows;
    std::vector<DWORD> m_adwOrder;
    WEB_REPORT_RESULT m_result;
};
