/*
 * Generates a static web site of report pages below a root folder, in
 * "WebReports/<year>/<month-day-time>". It copies the pictures and runs each enabled definition's
 * stored query against its database, writing one page per definition. It then writes the frame
 * pages index, main and side, and last the root page that redirects to the new site. Pages are
 * filled from HTML templates with escaped text. A page's rows live in one map per data kind plus a
 * list of keys in read order, cleared before and after each page. Results gather in m_result
 * (pages written and failed, failed queries, missing templates), and the files to upload gather in
 * m_site; the second constructor writes a single page into a given folder.
 */
#include "console/webreports/site/WebReportCreate.h"

#include "Common/ActivityLog.h"
#include "Common/ClientSettings.h"
#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/HtmlTemplate.h"
#include "Common/Win32Error.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ComposedQuery.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportPlatform.h"
#include "console/reports/ReportRows.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SharedFiles.h"
#include "platform/files/TrustedFile.h"
#include "platform/hosts/HostModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>

#include <sys/stat.h>

namespace {

// Profile key for the path of the last root page written locally.
constexpr const char* VALUE_LOCAL_ROOT = "CWebReportCreate::LocalRoot";

// Pairs a picture id with its resource file name; CopyImage fills the map that GetImageFile reads
// from these pairs.
struct IMAGE
{
    unsigned nId;
    const char* pszFile;
};

// In the order they are copied.
constexpr IMAGE IMAGES[] = {
    {CWebReportCreate::IMAGE_INFORMATION, "Tarvex_info_icon.gif"},
    {CWebReportCreate::IMAGE_WARNING, "Tarvex_warn_icon.gif"},
    {CWebReportCreate::IMAGE_ERROR, "Tarvex_error_icon.gif"},
    {CWebReportCreate::IMAGE_AUDIT_SUCCESS, "Tarvex_audit_success_icon.gif"},
    {CWebReportCreate::IMAGE_AUDIT_FAILURE, "Tarvex_audit_failure_icon.gif"},
    {CWebReportCreate::IMAGE_PRINTER, "Tarvex_printer_icon.gif"},
    {CWebReportCreate::IMAGE_LOGO, "Tarvex_logo.jpg"},
    {CWebReportCreate::IMAGE_LOGO_LARGE, "Tarvex_vantrel_large.jpg"},
    {CWebReportCreate::IMAGE_LOGO_SMALL, "Tarvex_vantrel_small.jpg"},
};

// Per data kind, which of the kind's columns appear on the pages.
struct KIND_COLUMNS
{
    int nPlatform;
    ColumnKind kind;
    // The captions of the columns the pages show; every other column of the kind is hidden.
    std::initializer_list<const char16_t*> shown;
};

// The order of this table decides the order of Columns(), and within a kind the columns keep the
// order ::Columns gives. A caption must match ColumnTitle exactly to be shown.
const KIND_COLUMNS KIND_COLUMN_TABLE[] = {
    {PLATFORM_WINDOWS,
     ColumnKind::Windows,
     {u"From", u"Computer", u"Logfile", u"Generated", u"Source", u"Category", u"ID", u"Text"}},
    {PLATFORM_SYSLOG,
     ColumnKind::Syslog,
     {u"From", u"Timestamp", u"Hostname", u"Facility", u"Severity", u"Process", u"Message"}},
    {PLATFORM_SNMP,
     ColumnKind::SNMP,
     {u"From", u"Archived", u"Trap", u"Agent", u"Sender", u"Contact", u"Data: Value"}},
    {PLATFORM_ALL, ColumnKind::ALL, {u"From", u"Timestamp", u"Record Type", u"Severity", u"Text"}},
    {PLATFORM_OPENVMS,
     ColumnKind::OpenVMS,
     {u"From", u"Timestamp", u"Nodename", u"Type", u"Event", u"Username", u"Information", u"Message"}},
};

// The caption comes from the column code each time, not from a stored string.
QString Caption(const WEB_COLUMN& column)
{
    return ColumnTitle(column.nCode);
}

// 1 is right, 2 is center, and any other value, 0 included, is left.
const char* AlignWord(int nAlign)
{
    switch (nAlign) {
    case 1:
        return "right";
    case 2:
        return "center";
    default:
        return "left";
    }
}

// Columns with these captions are not given a cell: RecordBlock puts their full text in a row of
// its own below the record.
bool IsTextCaption(const QString& strCaption)
{
    return strCaption == u"Text" || strCaption == u"Message" || strCaption == u"Original";
}

// Only "Data" and the text captions may wrap; every other header and cell stays on one line.
const char* WrapWord(const QString& strCaption)
{
    return strCaption == u"Data" || IsTextCaption(strCaption) ? "wrap" : "nowrap";
}

// Why a folder cannot be made, in words a user can act on.
QString FolderFailure(const QString& strPath)
{
    // The cases are checked in order, so the first that applies names the cause. For
    // "R/WebReports" with "R" missing, this gives "the folder "R" does not exist".
    const QFileInfo info(strPath);
    const QFileInfo parent(info.absolutePath());
    if (info.exists() && !info.isDir())
        return Format("\"%s\" is a file, not a folder", QDir::toNativeSeparators(strPath));
    if (!parent.exists())
        return Format("the folder \"%s\" does not exist", QDir::toNativeSeparators(parent.filePath()));
    if (!parent.isDir())
        return Format("\"%s\" is a file, not a folder", QDir::toNativeSeparators(parent.filePath()));
    if (!parent.isWritable())
        return Format("no permission to write in \"%s\"", QDir::toNativeSeparators(parent.filePath()));
    return Format("the folder \"%s\" cannot be created", QDir::toNativeSeparators(strPath));
}

// Makes or enters the root folder's "WebReports/<year>/<site>" and gives why the site may not go
// there, or an empty text when it may. Another account that could add files in one of the folders
// could plant links where the pages go, and a link at a folder's name would take the pages
// wherever it points: both are refused. A folder of the run's own account is closed to others
// instead. A missing root folder is made here, inside the folder that holds it; a link at its name
// is followed only when it is not another account's (one planted in a shared folder before the
// root was made would take the site anywhere).
QString SiteFolderFailure(const QString& strRootFolder, const QStringList& astrFolders)
{
    // Folders of the run's own account that others could change are closed to them and reported in
    // astrPutRight; those reports are warnings, not failures.
    const SharedFiles::FolderChainCheck chain =
        SharedFiles::SecureFolderChain(strRootFolder, astrFolders, FileScope::Machine);
    for (const QString& strProblem : chain.astrPutRight)
        CActivityLog::Log(LOG_WARNING, "Web reports ..: %s; the folder has been closed to others",
                          strProblem);
    if (chain.check.nError == ERROR_SUCCESS)
        return QString();
    // A refusal keeps the checker's own reason and names the folder it stopped at.
    if (chain.check.nError == ERROR_ACCESS_DENIED)
        return Format("no page is written in \"%s\": %s", QDir::toNativeSeparators(chain.strFolder),
                      chain.check.strProblem);
    // A root that is missing or no folder reads as the first folder that cannot be made in it.
    return FolderFailure(chain.strFolder == strRootFolder ? QDir(strRootFolder).filePath(astrFolders.value(0))
                                                          : chain.strFolder);
}

} // namespace

// nMaxRecords is the query's own limit (0 means none), and nRows counts the rows kept after
// exclusions and duplicate keys.
struct CWebReportCreate::QUERY_RUN
{
    unsigned nMaxRecords = 0;
    int nRows = 0;
    // Why the query could not be run, in one line; empty when it ran.
    QString strFailure;
};

// ---- The result of a run ------------------------------------------------------------------------

QString WEB_REPORT_RESULT::ProblemText() const
{
    // A box has room for a few titles; every page says its own failure.
    constexpr size_t MAX_QUERIES_NAMED = 5;
    // One line per kind of trouble, joined by newlines; the text is empty when the run went well.
    QStringList astrLines;
    if (!strError.isEmpty())
        astrLines << strError;
    if (nPagesFailed > 0)
        astrLines << Format("%d of the report pages could not be written.", nPagesFailed);
    // With 7 failed queries, 5 are named here and the next line reports "2 more pages".
    for (size_t i = 0; i < aFailedQueries.size() && i < MAX_QUERIES_NAMED; ++i)
        astrLines << Format("The query of the page \"%s\" could not be run: %s", aFailedQueries[i].strTitle,
                            aFailedQueries[i].strError);
    if (aFailedQueries.size() > MAX_QUERIES_NAMED)
        astrLines << Format("The queries of %u more pages could not be run; each page says why.",
                            unsigned(aFailedQueries.size() - MAX_QUERIES_NAMED));
    // One missing template reads in the singular, several as a comma-separated list.
    if (astrMissingTemplates.size() == 1)
        astrLines << Format("The page template %s is missing.", astrMissingTemplates[0]);
    else if (!astrMissingTemplates.isEmpty())
        astrLines << Format("The page templates %s are missing.",
                            astrMissingTemplates.join(QStringLiteral(", ")));
    return astrLines.join(u'\n');
}

// Written pages minus those that were written without their query's rows. With 10 written and 2
// failed queries, one of whose pages was written, the result is 9.
int WEB_REPORT_RESULT::WholePages() const
{
    return nPagesWritten -
           int(std::count_if(aFailedQueries.begin(), aFailedQueries.end(),
                             [](const WEB_FAILED_QUERY& failed) { return failed.bPageWritten; }));
}

// Pages not written plus pages written without their rows: with nPagesFailed 1, 10 written and 9
// whole, the result is 2.
int WEB_REPORT_RESULT::FailedPages() const
{
    return nPagesFailed + (nPagesWritten - WholePages());
}

// ---- The column table ---------------------------------------------------------------------------

std::span<const WEB_COLUMN> CWebReportCreate::Columns()
{
    // Built once, on the first call, in the order of KIND_COLUMN_TABLE; the column captioned "ID"
    // is aligned right (1) and every other column left (0).
    static const std::vector<WEB_COLUMN> s_aColumns = [] {
        std::vector<WEB_COLUMN> aColumns;
        for (const KIND_COLUMNS& kind : KIND_COLUMN_TABLE) {
            for (const COLUMN_DEF& def : ::Columns(kind.kind)) {
                const QString strCaption = def.strTitle.toString();
                bool bShown = false;
                // A column is shown when its caption equals any caption listed for its kind.
                for (const char16_t* pszShown : kind.shown)
                    bShown = bShown || strCaption == QStringView(pszShown);
                aColumns.push_back({kind.nPlatform, strCaption == u"ID" ? 1 : 0, bShown, def.nCode});
            }
        }
        return aColumns;
    }();
    // The span points into a static vector that lives as long as the program, so the column
    // pointers kept by CreateReportPage stay valid.
    return s_aColumns;
}

// ---- Names --------------------------------------------------------------------------------------

QString CWebReportCreate::SiteFolderName(const QDateTime& time)
{
    // The C locale's month names are the English ones, whatever the user's locale says.
    return QLocale::c().toString(time, QStringLiteral("MMMM-dd-HHmm"));
}

// The position is padded to five digits in place of '#': 7 gives "00007", and a position above
// 99999 gives more digits.
QString CWebReportCreate::PageName(int nPosition)
{
    return QStringLiteral("van_trel_report_#.htm").replace(u'#', Format("%05u", unsigned(nPosition)));
}

// Escapes in place and returns the same string, so it can sit inside Format calls; callers that
// still need the raw text pass a copy.
QString& CWebReportCreate::EscapeHtml(QString& str)
{
    str = HtmlTemplate::Escape(str);
    return str;
}

void CWebReportCreate::ReplaceProductPlaceholders(QStringList& astrLines)
{
    HtmlTemplate::ReplaceFooterTokens(astrLines);
}

// Stores the path of the root page just written; GetLocalRoot gives it back, or an empty string
// when none is stored.
void CWebReportCreate::SaveLocalRoot(const QString& strPath)
{
    CClientSettings::GetInstance()->SetString(QString::fromLatin1(VALUE_LOCAL_ROOT), strPath);
}

QString CWebReportCreate::GetLocalRoot()
{
    return CClientSettings::GetInstance()->GetString(QString::fromLatin1(VALUE_LOCAL_ROOT), QString());
}

// ---- Construction -------------------------------------------------------------------------------

CWebReportCreate::CWebReportCreate(QObject* pOwner, const CWebReportDefns& defns,
                                   const QString& strRootFolder, QString& strRootPage, QString& strSiteFolder)
    : m_pOwner(pOwner)
{
    // The outputs are cleared first, so a run that stops at the folder check hands back empty
    // paths.
    strRootPage.clear();
    strSiteFolder.clear();
    BuildSite(defns, strRootFolder, strRootPage, strSiteFolder);
}

CWebReportCreate::CWebReportCreate(QObject* pOwner, const CWebReportDefn& defn, const QString& strFolder,
                                   const QString& strPagePath, BOOL bExclude)
    : m_pOwner(pOwner)
{
    // The single-page path: pictures, then one page, with m_result and m_site describing only that
    // page.
    CopyImage(strFolder);
    CreateReportPage(pOwner, defn, strFolder, strPagePath, bExclude);
}

CWebReportCreate::~CWebReportCreate() = default;

// Empties the map of every data kind held in the tuple, and the key order with them.
void CWebReportCreate::ClearRows()
{
    std::apply([](auto&... maps) { (maps.clear(), ...); }, m_rows);
    m_adwOrder.clear();
}

// ---- Pictures -----------------------------------------------------------------------------------

void CWebReportCreate::CopyImage(const QString& strFolder)
{
    // Pictures are copied at most once per object, however many pages are written.
    if (m_bImagesCopied)
        return;
    m_bImagesCopied = true;
    for (const IMAGE& image : IMAGES) {
        const QString strFile = QString::fromLatin1(image.pszFile);
        const QString strTarget = QDir(strFolder).filePath(strFile);
        // The name is mapped before the copy, so pages refer to the picture even when its copy
        // fails.
        m_mapImages.insert(image.nId, strFile);
        // A picture already there is kept: the site may have been styled by hand. A new one is
        // made afresh, never through a link, readable by every account.
        QFile resource(QStringLiteral(":/webreports/") + strFile);
        // A missing resource counts as not found. CreateNewFile reports ERROR_FILE_EXISTS for a
        // picture already there, and that counts as success.
        const DWORD nError =
            resource.open(QIODevice::ReadOnly)
                ? SharedFiles::CreateNewFile(strTarget, FileScope::Machine, resource.readAll())
                : ERROR_FILE_NOT_FOUND;
        if (nError != ERROR_SUCCESS && nError != ERROR_FILE_EXISTS) {
            CActivityLog::LogError("Web reports ..: picture \"%s\" not copied", strTarget);
            continue;
        }
        // Pictures that were already there go into the upload list too, along with new ones.
        m_site.astrWrittenFiles.append(strTarget);
    }
}

// An id with no picture gives an empty name, and RecordBlock then shows no icon.
QString CWebReportCreate::GetImageFile(unsigned nId) const
{
    return m_mapImages.value(nId);
}

// ---- Rows ---------------------------------------------------------------------------------------

template <typename Result, typename Fn> Result CWebReportCreate::WithRecord(DWORD dwPrimeKey, Fn fn) const
{
    // Looks up the key in the map of the current data kind and applies fn to the record; a missing
    // key, or the kind Other, gives Result() (an empty string or 0).
    const auto find = [&](const auto& map) -> Result {
        const auto it = map.find(dwPrimeKey);
        return it == map.end() ? Result() : fn(it->second);
    };
    switch (m_nPlatform) {
    case PLATFORM_WINDOWS:
        return find(std::get<std::map<DWORD, CLogRecordWindows>>(m_rows));
    case PLATFORM_SYSLOG:
        return find(std::get<std::map<DWORD, CLogRecordSyslog>>(m_rows));
    case PLATFORM_SNMP:
        return find(std::get<std::map<DWORD, CLogRecordSNMP>>(m_rows));
    case PLATFORM_OPENVMS:
        return find(std::get<std::map<DWORD, CLogRecordOpenVMS>>(m_rows));
    case PLATFORM_ALL:
        return find(std::get<std::map<DWORD, CLogRecordALL>>(m_rows));
    default:
        return Result();
    }
}

QString CWebReportCreate::GetColumnText(DWORD dwPrimeKey, ColumnCode nCode, BOOL bFull) const
{
    // bFull chooses the record's full text over the short text of the column.
    return WithRecord<QString>(dwPrimeKey, [&](const auto& record) {
        QString strText;
        QString strFullText;
        record.GetColumnText(nCode, FALSE, strText, strFullText);
        return bFull ? strFullText : strText;
    });
}

int CWebReportCreate::GetImageId(DWORD dwPrimeKey) const
{
    // Twice the record's severity level; the result is looked up among the picture ids, and a
    // missing record gives 0.
    return WithRecord<int>(dwPrimeKey, [](const auto& record) { return 2 * int(record.GetSeverityLevel()); });
}

template <typename Defs, typename Record>
CWebReportCreate::QUERY_RUN CWebReportCreate::RunQuery(const CWebReportDefn& defn, BOOL bExclude)
{
    using Row = REPORT_ROW<Record>;
    QUERY_RUN run;
    Defs defs;
    QString strError;
    // A parse error is logged here, but the count check below decides whether the page counts as
    // failed.
    const bool bRead = defs.ReadLines(defn.GetQueryLines(), &strError);
    if (!bRead)
        CActivityLog::LogError("Web report \"%s\" ..: %s", defn.GetTitle(), strError);
    // A page without its query shows none of the rows it was made for: it counts as failed.
    if (defs.GetCount() == 0) {
        if (bRead)
            CActivityLog::LogError("Web report \"%s\" ..: the definition holds no query", defn.GetTitle());
        run.strFailure = bRead ? QStringLiteral("the definition holds no query")
                               : QStringLiteral("the stored query cannot be read: ") + strError;
        return run;
    }
    // Only the first query of the definition's lines is run.
    auto& query = *defs.GetAt(0);
    query.BuildSQL();
    run.nMaxRecords = query.GetMaxRecords();

    // The stored statement never runs: the conditions are composed anew for the database that
    // runs them, as a report window does.
    const QString strDsn = CDatabaseSettings::Get()->GetDsn(defn.GetDatabase());
    CLogDatabase database;
    // Empty when the data source cannot be connected; the database object's error text then says
    // why.
    const std::optional<QUERY_TEXTS> texts = ComposeForDataSource(database, strDsn, query);
    if (!texts) {
        CActivityLog::LogError("Web report \"%s\" ..: the data source \"%s\" cannot be connected",
                               defn.GetTitle(), strDsn);
        run.strFailure = Format("the data source \"%s\" cannot be connected", strDsn);
        if (!database.GetErrorText().isEmpty())
            run.strFailure += QStringLiteral(": ") + database.GetErrorText();
        return run;
    }
    // Each refused part of the conditions is logged, and the run goes on with the composed texts.
    for (const QString& strRefused : texts->astrRefused)
        CActivityLog::LogError("Web report \"%s\" ..: %s", defn.GetTitle(), strRefused);

    // The shared exclusion list is used only when the switch is on; each excluded record is
    // skipped before it is counted.
    const CExclusionList* pExclusion = bExclude ? CSharedExclusionList::Get().GetList() : nullptr;
    // A maximum of 0 means no limit, in the database and here.
    const unsigned nMax = run.nMaxRecords;
    // The map of this data kind; it was cleared by CreateReportPage before the run.
    std::map<DWORD, Record>& rows = Rows<Record>();
    if (database.Query<Row::kind>(strDsn, texts->strOrderBy, texts->strWhere, nMax)) {
        Record record;
        // With nMax 100, reading stops once 100 rows are kept; excluded records and duplicate keys
        // do not count toward the limit.
        while ((nMax == 0 || unsigned(run.nRows) < nMax) && database.Read<Row::kind>(record)) {
            if (pExclusion && pExclusion->IsExcluded(Row::nPlatform, Row::ExclusionText(record), TRUE))
                continue;
            const DWORD dwKey = DWORD(record.GetPrimeKey());
            // A repeated prime key keeps its first record, and m_adwOrder holds the keys in the
            // order the database returned them.
            if (rows.emplace(dwKey, record).second) {
                m_adwOrder.push_back(dwKey);
                ++run.nRows;
            }
        }
    } else if (database.LastQueryFailed()) {
        // The database layer has logged the statement and the error.
        CActivityLog::LogError("Web report \"%s\" ..: the query failed on \"%s\"", defn.GetTitle(), strDsn);
        // The database's own words say what to mend (a table missing, a column unknown).
        run.strFailure = database.LastQueryError().isEmpty() ? Format("the query failed on \"%s\"", strDsn)
                                                             : database.LastQueryError();
    }
    // Recordsets are closed on every path that reached the database.
    database.CloseRecordsets();
    return run;
}

// ---- One page -----------------------------------------------------------------------------------

QStringList CWebReportCreate::LoadTemplate(unsigned nId)
{
    // Each missing id is recorded and logged once per object, though every page asks for the same
    // templates again.
    QStringList astrLines = HtmlTemplate::Load(nId);
    if (astrLines.isEmpty()) {
        const QString strId = QString::number(nId);
        if (!m_result.astrMissingTemplates.contains(strId)) {
            m_result.astrMissingTemplates.append(strId);
            CActivityLog::LogError("Web reports ..: the page template %s is missing", strId);
        }
    }
    return astrLines;
}

QStringList CWebReportCreate::StyleSheetLines(const CWebReportDefn& defn,
                                              const QStringList& astrDefault) const
{
    const QString& strPath = defn.GetStyleSheet();
    // A definition without its own sheet uses the default template sheet.
    if (strPath.isEmpty())
        return astrDefault;
    // Every refusal logs its reason and falls back to the default sheet, so the page is still
    // written.
    const auto refuse = [&](const QString& strWhy) {
        CActivityLog::Log(LOG_WARNING, "Web report \"%s\" ..: style sheet \"%s\" %s; the default is used",
                          defn.GetTitle(), strPath, strWhy);
        return astrDefault;
    };
    // Pages are published (and uploaded): a definition must not make the batch copy a file that
    // is not public already, such as a password file, nor one that another account could
    // change or replace.
    QString strProblem;
    // The check runs before the open; a file that cannot be found is reported in the same words as
    // one that cannot be opened.
    const DWORD nTrust = TrustedFile::Check(strPath, strProblem);
    if (nTrust == ERROR_FILE_NOT_FOUND)
        return refuse(QStringLiteral("is no readable file"));
    if (nTrust != ERROR_SUCCESS)
        return refuse(QStringLiteral("is refused: ") + strProblem);
    QFile file;
    if (SharedFiles::OpenForReading(strPath, file) != ERROR_SUCCESS)
        return refuse(QStringLiteral("is no readable file"));
    // The other-read bit of the open file's mode must be set: the file must be readable by every
    // account.
    struct stat st = {};
    if (::fstat(file.handle(), &st) != 0 || (st.st_mode & S_IROTH) == 0)
        return refuse(QStringLiteral("may not be read by every account"));
    // One byte beyond the limit is read, to tell a file that is too large from one exactly at the
    // limit.
    const QByteArray bytes = file.read(MAX_STYLE_SHEET_BYTES + 1);
    if (bytes.size() > MAX_STYLE_SHEET_BYTES)
        return refuse(Format("is larger than %d KB", int(MAX_STYLE_SHEET_BYTES / 1024)));
    const QString strText = QString::fromUtf8(bytes);
    // The sheet goes inside a style element: its end tag would let the file write the page.
    if (strText.contains(QStringLiteral("</style"), Qt::CaseInsensitive))
        return refuse(QStringLiteral("holds \"</style\""));
    // A trailing CR is dropped from each line, so CR LF and LF files give the same lines.
    QStringList astrLines = strText.split(u'\n');
    for (QString& strLine : astrLines) {
        if (strLine.endsWith(u'\r'))
            strLine.chop(1);
    }
    return astrLines;
}

// The first record also emits the header row and opens the tbody that CreateReportPage closes. A
// text column adds a full-width row of its full text and a blank spacer row below each record.
QStringList CWebReportCreate::RecordBlock(DWORD dwPrimeKey, bool bFirst,
                                          const std::vector<const WEB_COLUMN*>& apShown,
                                          const WEB_COLUMN* pTextColumn) const
{
    QStringList astrLines;
    if (bFirst) {
        astrLines << QStringLiteral("<thead>") << QStringLiteral("<tr>");
        bool bFirstCell = true;
        // The text column has no header cell; the first header cell gets the class "table-tl" and
        // the others "table-top".
        for (const WEB_COLUMN* pColumn : apShown) {
            if (pColumn == pTextColumn)
                continue;
            QString strCaption = Caption(*pColumn);
            astrLines << Format("  <th align=\"%s\" class=\"%s\" %s>%s</th>",
                                QString::fromLatin1(AlignWord(pColumn->nAlign)),
                                QString::fromLatin1(bFirstCell ? "table-tl" : "table-top"),
                                QString::fromLatin1(WrapWord(strCaption)), EscapeHtml(strCaption));
            bFirstCell = false;
        }
        astrLines << QStringLiteral("</tr>") << QStringLiteral("</thead>") << QStringLiteral("<tbody>");
    }

    astrLines << QStringLiteral("<tr>");
    bool bFirstCell = true;
    for (const WEB_COLUMN* pColumn : apShown) {
        if (pColumn == pTextColumn)
            continue;
        QString strPicture;
        // Only the first cell of a record carries the severity picture, and only when the id maps
        // to one.
        const QString strImage = GetImageFile(unsigned(GetImageId(dwPrimeKey)));
        if (bFirstCell && !strImage.isEmpty())
            strPicture = Format("<img border=\"0\" src=\"%s\"  align=\"top\">&nbsp;", strImage);
        bFirstCell = false;
        // Cells take the short column text; the full text is used only in the text row.
        QString strText = GetColumnText(dwPrimeKey, pColumn->nCode, FALSE);
        astrLines << Format("  <td align=\"%s\" class=\"table-even-prop\" %s>%s%s</td>",
                            QString::fromLatin1(AlignWord(pColumn->nAlign)),
                            QString::fromLatin1(WrapWord(Caption(*pColumn))), strPicture,
                            EscapeHtml(strText));
    }
    astrLines << QStringLiteral("</tr>");

    if (pTextColumn) {
        QString strText = GetColumnText(dwPrimeKey, pTextColumn->nCode, TRUE);
        // Line ends become line breaks through the escape.
        strText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The colspan is the number of shown columns, so the text row spans the whole table.
        const int nColumns = int(apShown.size());
        astrLines << QStringLiteral("<tr>")
                  << Format("<td align=\"left\" class=\"table-even-non-prop\" wrap colspan=\"%d\">%s</td>",
                            nColumns, EscapeHtml(strText))
                  << QStringLiteral("</tr>") << QStringLiteral("<tr>")
                  << Format("<td  style=\"background-color: #FFFFFF\" colspan=\"%d\">&nbsp;</td>", nColumns)
                  << QStringLiteral("</tr>");
    }
    return astrLines;
}

bool CWebReportCreate::WritePage(const QString& strPath, const QStringList& astrLines, bool bUpload)
{
    // Every line is encoded as UTF-8 and ends with CR LF, the last one included.
    QByteArray text;
    for (const QString& strLine : astrLines)
        text += strLine.toUtf8() + "\r\n";
    // A link at the page's name is replaced, never written through.
    if (const DWORD nError = AtomicWriteFile(strPath, text); nError != ERROR_SUCCESS) {
        // A page that cannot be written counts as failed and never enters the upload list.
        ++m_result.nPagesFailed;
        CActivityLog::LogError("Web reports ..: page \"%s\" not written - %s", strPath,
                               CWin32Error(nError).GetText());
        return false;
    }
    ++m_result.nPagesWritten;
    // Report and frame pages are uploaded; the root page is passed with false because the upload
    // sends it apart, as the site's root page.
    if (bUpload)
        m_site.astrWrittenFiles.append(strPath);
    return true;
}

int CWebReportCreate::CreateReportPage(QObject* pOwner, const CWebReportDefn& defn,
                                       const QString& /*strFolder*/, const QString& strPagePath,
                                       BOOL bExclude)
{
    // Per-page state is reset from the definition so that WithRecord and the row maps serve this
    // page's data kind.
    m_pOwner = pOwner;
    m_defn = defn;
    m_strPagePath = strPagePath;
    m_nPlatform = defn.GetPlatform();
    ClearRows();

    CDatabaseSettings* pSettings = CDatabaseSettings::Get();
    const QString strDatabase = pSettings->GetDatabaseName(defn.GetDatabase());
    const QString strDsn = pSettings->GetDsn(defn.GetDatabase());
    const QString strTable = GetPlatformName(m_nPlatform);
    QString strComment = defn.GetComment();
    // CRs are removed and the text split on LF; an empty comment gives no comment block at all.
    strComment.remove(u'\r');
    const QStringList astrComment = strComment.isEmpty() ? QStringList() : strComment.split(u'\n');
    const QString strOwnName = QFileInfo(strPagePath).fileName();

    QUERY_RUN run;
    // The data kind picks the query-definition and record types; any kind not listed runs no
    // query.
    switch (m_nPlatform) {
    case PLATFORM_WINDOWS:
        run = RunQuery<CLogQueryDefsWindows, CLogRecordWindows>(defn, bExclude);
        break;
    case PLATFORM_SYSLOG:
        run = RunQuery<CLogQueryDefsSyslog, CLogRecordSyslog>(defn, bExclude);
        break;
    case PLATFORM_SNMP:
        run = RunQuery<CLogQueryDefsSNMP, CLogRecordSNMP>(defn, bExclude);
        break;
    case PLATFORM_OPENVMS:
        run = RunQuery<CLogQueryDefsOpenVMS, CLogRecordOpenVMS>(defn, bExclude);
        break;
    case PLATFORM_ALL:
        run = RunQuery<CLogQueryDefsALL, CLogRecordALL>(defn, bExclude);
        break;
    default:
        // The kind Other has no columns on the pages and reads no rows.
        break;
    }

    std::vector<const WEB_COLUMN*> apShown;
    const WEB_COLUMN* pTextColumn = nullptr;
    // Only this kind's shown columns are kept; the last one with a text caption becomes the
    // full-width text column.
    for (const WEB_COLUMN& column : Columns()) {
        if (column.nPlatform != m_nPlatform || !column.bShown)
            continue;
        apShown.push_back(&column);
        if (IsTextCaption(Caption(column)))
            pTextColumn = &column;
    }

    const QStringList astrStyle = LoadTemplate(HtmlTemplate::STYLE_SHEET);
    QStringList astrFooter = LoadTemplate(HtmlTemplate::FOOTER);
    const QStringList astrHeadTemplate = LoadTemplate(HtmlTemplate::HEAD);
    const QStringList astrEnd = LoadTemplate(HtmlTemplate::END);

    QString strTitle = defn.GetTitle();
    EscapeHtml(strTitle);
    // The default sheet goes after the STYLE-SHEET marker and the escaped title replaces
    // REPORT-TITLE in the head template.
    QStringList astrPage = CHtmlTemplateFill()
                               .InsertAfter(QStringLiteral("STYLE-SHEET"), astrStyle)
                               .Replace(QStringLiteral("REPORT-TITLE"), strTitle)
                               .Apply(astrHeadTemplate);
    ReplaceProductPlaceholders(astrFooter);

    // The page's own style element holds either the definition's sheet or, when that is refused,
    // the default one again.
    astrPage << QStringLiteral("<style type=\"text/css\">") << StyleSheetLines(defn, astrStyle)
             << QStringLiteral("</style>");
    // strTitle was escaped above, so it is not escaped a second time here.
    astrPage << Format("<h1>%s</h1>", strTitle);
    QString strOwnLink = strOwnName;
    // The printer-friendly link opens this same page, by its file name, in a new window.
    astrPage << Format("<a href=\"%s\" target=\"_blank\">", EscapeHtml(strOwnLink))
             << Format("<img border=\"0\" src=\"%s\" align=\"bottom\">", GetImageFile(IMAGE_PRINTER))
             << QStringLiteral("<font face=\"Arial\" size=\"1\">Printer friendly</font>")
             << QStringLiteral("</a>");
    if (!astrComment.isEmpty()) {
        astrPage << QStringLiteral("<blockquote>") << QStringLiteral("<p>");
        // Lines are joined by "<br>", with none after the last line.
        for (qsizetype i = 0; i < astrComment.size(); ++i) {
            QString strLine = astrComment[i];
            astrPage << EscapeHtml(strLine) +
                            (i + 1 < astrComment.size() ? QStringLiteral("<br>") : QString());
        }
        astrPage << QStringLiteral("</p>") << QStringLiteral("</blockquote>");
    }
    // Driver messages may run over several lines; the block keeps one line per item.
    const QString strFailure = run.strFailure.simplified();
    QStringList astrInfo = {
        Format("Created:   %s", CDateTimeFormat::GetNow()),
        Format("Timeframe: %s", defn.GetTimeFrame()),
        Format("Database:  %s (DSN = %s, Table = %s)", strDatabase, strDsn, strTable),
    };
    // A failed query must not read as a query that found nothing.
    if (strFailure.isEmpty())
        astrInfo << Format("Entries:   %u (maximum %u)", unsigned(run.nRows), run.nMaxRecords);
    else
        astrInfo << QStringLiteral("Entries:   none - the query could not be run")
                 << QStringLiteral("Error:     ") + strFailure;
    astrPage << QStringLiteral("<blockquote>") << QStringLiteral("<pre>");
    // The loop takes each line by value because EscapeHtml changes its argument.
    for (QString strLine : astrInfo)
        astrPage << EscapeHtml(strLine);
    astrPage << QStringLiteral("</pre>") << QStringLiteral("</blockquote>");

    astrPage << QStringLiteral("<table class=\"table-main\" cellspacing=\"1\">");
    // Rows appear in database order; the first block carries the table header.
    for (size_t i = 0; i < m_adwOrder.size(); ++i)
        astrPage << RecordBlock(m_adwOrder[i], i == 0, apShown, pTextColumn);
    // The tbody is opened only by the first record block, so it is closed only when there were
    // rows.
    if (!m_adwOrder.empty())
        astrPage << QStringLiteral("</tbody>");
    astrPage << QStringLiteral("</table>") << astrFooter << astrEnd;

    // The page is written even when the query failed, showing the error in place of rows.
    const bool bWritten = WritePage(strPagePath, astrPage, true);
    // The page stands, without the rows of a query that could not be read or run, and says why.
    if (!strFailure.isEmpty())
        m_result.aFailedQueries.push_back({defn.GetTitle(), strFailure, bWritten});
    // Rows are dropped once the page is written; the return value is the number of rows kept, 0
    // for a failed query.
    ClearRows();
    return run.nRows;
}

// ---- The site -----------------------------------------------------------------------------------

void CWebReportCreate::BuildSite(const CWebReportDefns& defns, const QString& strRootFolder,
                                 QString& strRootPage, QString& strSiteFolder)
{
    // One reading of the clock names both the year folder and the site folder.
    const QDateTime now = CClock::Get().Now();
    const QString strWebReports = QDir(strRootFolder).filePath(QStringLiteral("WebReports"));
    const QString strYear = QString::number(now.date().year());
    const QString strName = SiteFolderName(now);
    const QString strYearFolder = QDir(strWebReports).filePath(strYear);
    const QString strFolder = QDir(strYearFolder).filePath(strName);
    // A folder that cannot be made or used ends the run before anything is written, so the root
    // page keeps pointing at the last site that was whole.
    if (const QString strWhy =
            SiteFolderFailure(strRootFolder, {QStringLiteral("WebReports"), strYear, strName});
        !strWhy.isEmpty()) {
        m_result.strError = Format("Web reports ..: nothing was generated - %s", strWhy);
        CActivityLog::LogError("%s", m_result.strError);
        return;
    }
    // The same three names the folder check used become the chain the upload walks below the base
    // directory.
    m_site.astrFolderChain = {QStringLiteral("WebReports"), strYear, strName};
    // A path relative to the WebReports folder, where the root page lives: year/name/index.htm.
    const QString strAddress = strYear + u'/' + strName + QStringLiteral("/index.htm");

    CopyImage(strFolder);
    // The site's own pages go into the upload list after the pictures, ahead of the report pages.
    const qsizetype nPictures = m_site.astrWrittenFiles.size();

    const QString strComputer = Hosts::LocalComputerName();
    const QString strUser = Hosts::CurrentAccountName();
    const QString strNow = CDateTimeFormat::GetNowNoSeconds();
    // Takes a copy, so the escaped text never changes its source.
    const auto escaped = [](QString str) { return EscapeHtml(str); };

    const QStringList astrStyle = LoadTemplate(HtmlTemplate::STYLE_SHEET);
    const QStringList astrIndex = LoadTemplate(TEMPLATE_INDEX);
    QStringList astrMainTemplate = LoadTemplate(TEMPLATE_MAIN);
    const QStringList astrRootTemplate = LoadTemplate(TEMPLATE_ROOT_PAGE);
    const QStringList astrSideTemplate = LoadTemplate(TEMPLATE_SIDE);

    // The placeholder is matched exactly as the root template spells it.
    const QStringList astrRoot = CHtmlTemplateFill()
                                     .Replace(QStringLiteral("###REDRIECT-URL###"), escaped(strAddress))
                                     .Apply(astrRootTemplate);

    // The template's own placeholders first: a comment line that holds one stays text.
    ReplaceProductPlaceholders(astrMainTemplate);
    QStringList astrComments;
    // Each comment line is escaped on its own, then the lines are joined with "<br>".
    for (const QString& strLine : defns.GetComments())
        astrComments.append(escaped(strLine));
    const QStringList astrMain =
        CHtmlTemplateFill()
            .Replace(QStringLiteral("USER-COMMENT"), astrComments.join(QStringLiteral("<br>")))
            .Replace(QStringLiteral("TARVEX-LOGO-ICON"), GetImageFile(IMAGE_LOGO_LARGE))
            .Replace(QStringLiteral("REPORT-GENERATED"), escaped(strNow))
            .Replace(QStringLiteral("REPORT-USERNAME"), escaped(strUser))
            .Replace(QStringLiteral("REPORT-COMPUTER"), escaped(strComputer))
            .Replace(QStringLiteral("REPORT-TITLE"), escaped(QStringLiteral("Web Reports")))
            .Replace(QStringLiteral("REPORT-DATETIME"), escaped(strNow))
            .InsertAfter(QStringLiteral("STYLE-SHEET"), astrStyle)
            .Apply(astrMainTemplate);

    const QString strIndexPath = QDir(strFolder).filePath(QStringLiteral("index.htm"));
    const QString strMainPath = QDir(strFolder).filePath(QStringLiteral("main.htm"));
    const QString strSidePath = QDir(strFolder).filePath(QStringLiteral("side.htm"));
    // The root page sits in WebReports, above the year folders, so each run replaces the one
    // before.
    const QString strRootPagePath = QDir(strWebReports).filePath(QStringLiteral("report.htm"));
    m_site.strRootPage = strRootPagePath;

    // The report pages and their rows in the side list, by kind and time frame.
    CWebReportDefns sorted(defns);
    // Sorting by kind and then by time frame groups the side list under one heading per kind and a
    // sub-heading per time frame.
    sorted.Sort(TRUE);
    QStringList astrSideRows;
    QString strGroup;
    QString strTimeFrame;
    // i counts every sorted definition, disabled ones included, so page numbers follow the sorted
    // list.
    for (int i = 0; i < sorted.GetCount(); ++i) {
        const CWebReportDefn& defn = *sorted.GetAt(i);
        // A disabled definition keeps its number: the page names show the gap.
        if (!defn.IsEnabled())
            continue;
        const QString strKind = GetPlatformName(defn.GetPlatform());
        // A new kind resets the time frame, so the first frame of every kind gets a sub-heading
        // even when it repeats the previous one.
        if (strKind != strGroup) {
            strGroup = strKind;
            strTimeFrame.clear();
            astrSideRows << QStringLiteral("<tr>")
                         << Format("  <th width=\"80%%\" align=\"left\" style=\"padding-top: 10\">%s</th>",
                                   escaped(strGroup))
                         << QStringLiteral("</tr>");
        }
        const QString strFrame = defn.GetTimeFrame();
        if (strFrame != strTimeFrame) {
            strTimeFrame = strFrame;
            astrSideRows
                << QStringLiteral("<tr>")
                << Format("  <td width=\"80%%\" align=\"left\" style=\"padding-top: 0\">&nbsp;&nbsp;%s</td>",
                          escaped(strTimeFrame))
                << QStringLiteral("</tr>");
        }
        const QString strPage = PageName(i);
        // A failed query pushes one entry, so a larger size afterwards marks this page as failed.
        const size_t nFailedBefore = m_result.aFailedQueries.size();
        const int nRows = CreateReportPage(m_pOwner, defn, strFolder, QDir(strFolder).filePath(strPage),
                                           sorted.IsExclusionEnabled());
        // A page whose query failed is listed as failed, not with a count of 0; the link's
        // tooltip says why.
        const bool bFailed = m_result.aFailedQueries.size() > nFailedBefore;
        const QString strLink = bFailed ? Format("  <a href=\"%s\" target=\"main\" title=\"%s\">", strPage,
                                                 escaped(QStringLiteral("The query could not be run: ") +
                                                         m_result.aFailedQueries.back().strError))
                                        : Format("  <a href=\"%s\" target=\"main\">", strPage);
        // A failed page shows "query failed" instead of a row count of 0.
        const QString strCount = bFailed ? QStringLiteral("query failed") : QString::number(unsigned(nRows));
        astrSideRows << QStringLiteral("<tr>") << QStringLiteral("  <td width=\"80%\" align=\"left\">")
                     << strLink << Format("  &nbsp;&nbsp;&nbsp;&nbsp;%s", escaped(defn.GetTitle()))
                     << Format("&nbsp;&nbsp;<font face=\"Arial\" size=\"1\">(%s)</font>", strCount)
                     << QStringLiteral("</a>") << QStringLiteral("  </td>") << QStringLiteral("</tr>");
    }

    // The side rows go after the SIDE-START marker, and the default sheet after STYLE-SHEET.
    const QStringList astrSide =
        CHtmlTemplateFill()
            .Replace(QStringLiteral("TARVEX-LOGO-SMALL"), GetImageFile(IMAGE_LOGO_SMALL))
            .Replace(QStringLiteral("SIDE-TITLE"), escaped(QStringLiteral("Web Reports")))
            .Replace(QStringLiteral("SIDE-DATETIME"), escaped(strNow))
            .InsertAfter(QStringLiteral("SIDE-START"), astrSideRows)
            .InsertAfter(QStringLiteral("STYLE-SHEET"), astrStyle)
            .Apply(astrSideTemplate);

    // The report pages were appended during the loop; they are cut off and appended again after
    // the three frame pages. The upload order is then pictures, frame pages, report pages.
    const QStringList astrReportFiles = m_site.astrWrittenFiles.mid(nPictures);
    m_site.astrWrittenFiles.resize(nPictures);
    WritePage(strIndexPath, astrIndex, true);
    WritePage(strMainPath, astrMain, true);
    WritePage(strSidePath, astrSide, true);
    m_site.astrWrittenFiles += astrReportFiles;
    // The root page last: it points at this site only once the site is there.
    WritePage(strRootPagePath, astrRoot, false);

    // Both outputs are set once the run reached its end, even when some pages failed.
    strSiteFolder = strFolder;
    strRootPage = strRootPagePath;
    // The local root becomes this run's root page, for the next "browse" of the local site.
    SaveLocalRoot(strRootPagePath);
}
