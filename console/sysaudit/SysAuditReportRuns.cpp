// The two report runs of the system-audit window: a dated folder of pages with their catalog.
#include "console/sysaudit/SysAuditReport.h"

#include "Common/AnsiCodePage.h"
#include "Common/AppPaths.h"
#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "console/database/Recordsets.h"
#include "console/records/LogRecords.h"
#include "console/sysaudit/SysAuditReportDefns.h"
#include "platform/files/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

// The newest stored entry of each title, category and computer, by prime key.
using ENTRY_SELECTION = std::map<int, CLogRecordSysAudit>;

// The period order of both runs: the comparisons first, the standard report last.
constexpr int RUN_PERIODS[] = {CSysAuditReport::PERIOD_WEEK, CSysAuditReport::PERIOD_MONTH,
                               CSysAuditReport::PERIOD_YEAR, CSysAuditReport::PERIOD_STANDARD};
// The report-type bit of each period (CSysAuditReportDefn::m_nReports).
constexpr int PERIOD_BITS[] = {CSysAuditReportDefn::REPORT_STANDARD, CSysAuditReportDefn::REPORT_WEEK,
                               CSysAuditReportDefn::REPORT_MONTH, CSysAuditReportDefn::REPORT_YEAR};

} // namespace

// Uses the C locale so the month abbreviation does not follow the user's language. The quoted text
// stays literal, so 14:07 ends the name in "1407". Runs within the same minute ask for the same
// folder name.
QString CSysAuditReport::RunFolderName(const QDateTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("'SysAuditReports 'dd-MMM-yyyy HHmm"));
}

// Returns a default folder without logging or trying when the parent is empty; the caller looks
// only at GetError. Notes for the window go into run.astrFolderNotes, and every attempt adds to
// the same list.
SharedFiles::CNewFolder CSysAuditReport::MakeRunFolder(const QString& strParent, const QString& strName,
                                                       SYSAUDIT_RUN& run)
{
    // An empty parent would put the run at the file system's root.
    if (strParent.isEmpty())
        return {};
    AddLog(QString());
    AddLog(QStringLiteral("Folder"));
    AddLog(Format("Creating %s", QDir::cleanPath(strParent + u'/' + strName)));
    // The destination may be shared with other accounts, who can make the next minutes' folders
    // in advance and put links in them: the run writes only into a folder it has just made.
    SharedFiles::CNewFolder folder = SharedFiles::CNewFolder::Make(strParent, strName, FileScope::Machine);
    // Each candidate that the folder maker skipped is logged. Only those with bOthers become notes
    // the window shows.
    for (const SharedFiles::CNewFolder::PASSED_OVER& passed : folder.GetPassedOver()) {
        AddLog(Format("Not used: %s", passed.strWhy));
        // An earlier run of this account within the same minute is no news for the window.
        if (passed.bOthers)
            run.astrFolderNotes.append(passed.strWhy);
    }
    // A failed attempt leaves its problem both in the log and in the run's notes. This lets
    // CreateReports fall back to a second parent and still report why the first one was refused.
    if (folder.GetError() != ERROR_SUCCESS) {
        AddLog(Format("Error creating the folder: %s", folder.GetProblem()));
        run.astrFolderNotes.append(folder.GetProblem());
    } else if (!folder.GetPassedOver().empty()) {
        AddLog(Format("Creating %s", folder.GetPath()));
    }
    return folder;
}

// Copies the two images the pages refer to from the embedded resources into the run folder. A
// failed copy is logged but does not stop the run, so pages are still written.
void CSysAuditReport::CopyRunGraphics(const SharedFiles::CNewFolder& folder)
{
    AddLog(QString());
    AddLog(QStringLiteral("Copying Graphics"));
    for (const char* pszName : {"shading.gif", "viewer.gif"}) {
        const QString strName = QString::fromLatin1(pszName);
        const QString strSource = Format(":/sysaudit/%s", strName);
        const QString strTarget = Format("%s/%s", folder.GetPath(), strName);
        AddLog(Format("Copying '%s'", strSource));
        AddLog(Format("     to '%s'", strTarget));
        QFile source(strSource);
        QFile target;
        QString strProblem;
        // Short-circuits in order: open the resource, make the new file inside the run folder,
        // write every byte, flush. A write shorter than the resource counts as a failure.
        if (!source.open(QIODevice::ReadOnly) ||
            folder.NewFile(strName, FileScope::Machine, target, strProblem) != ERROR_SUCCESS ||
            target.write(source.readAll()) != source.size() || !target.flush())
            AddLog(Format("Error copying '%s': %s", strTarget, strProblem));
    }
}

// Writes the page built in m_astrPage under the next number and fills page with its catalog data.
// On success it sets bCreated, on failure bFailed. BuildCatalog skips a page with neither flag, so
// a page never tried stays out of the catalog.
void CSysAuditReport::WriteRunPage(const SharedFiles::CNewFolder& folder, int& nPage, int nPeriod,
                                   const QString& strComment, const QStringList& astrMetaNames,
                                   const QStringList& astrMetaValues, const QString& strSummary,
                                   SYSAUDIT_PAGE& page, SYSAUDIT_RUN& run)
{
    // The counter goes up before the write, so a failed write still uses up its number, and later
    // pages never take over a name the catalog lists as not written. For example, nPage 7 gives
    // "SysAuditRPT00007.html" and leaves 8.
    const QString strName = Format("SysAuditRPT%5.5u.html", static_cast<unsigned>(nPage++));
    const QString strPath = Format("%s/%s", folder.GetPath(), strName);
    AddLog(Format("Creating '%s'", strPath));
    // Cleared first because the caller passes the slot of its catalog item; nothing from an
    // earlier fill may remain.
    page = SYSAUDIT_PAGE();
    page.nPeriod = nPeriod;
    // The page's headings come from the meta names and values that BuildPage produced, looked up
    // by name.
    page.strCategory = GetMetaValue(QStringLiteral("tarvex_category"), astrMetaNames, astrMetaValues);
    page.strComputer = GetMetaValue(QStringLiteral("tarvex_computer"), astrMetaNames, astrMetaValues);
    page.strTitle = GetMetaValue(QStringLiteral("tarvex_title"), astrMetaNames, astrMetaValues);
    page.strType = GetMetaValue(QStringLiteral("tarvex_type"), astrMetaNames, astrMetaValues);
    page.strPeriod = GetMetaValue(QStringLiteral("tarvex_period"), astrMetaNames, astrMetaValues);
    page.strRemark = GetMetaValue(QStringLiteral("tarvex_remark"), astrMetaNames, astrMetaValues);
    page.strComment = strComment;
    page.strSummary = strSummary;
    // The full path is kept, but the catalog links only its file name.
    page.strFile = strPath;
    QString strProblem;
    if (WriteRunFile(folder, strName, m_astrPage, strProblem)) {
        page.bCreated = 1;
        ++run.nPagesWritten;
    } else {
        // The catalog must not link a page that is not there.
        page.bFailed = 1;
        ++run.nPagesFailed;
        AddLog(Format("Error writing '%s': %s", strPath, strProblem));
    }
}

// Loads the newest entry of each title, category and computer, then makes a dated folder: in the
// destination, or else in the user data folder. It writes the pages, the catalog and the log into
// it. With bAll, every entry gets all four periods without a definition. Otherwise each enabled
// definition reports its matching entries and chosen periods. The returned run owns the folder for
// LocateRun.
SYSAUDIT_RUN CSysAuditReport::CreateReports(CPrompter* pPrompter, const QString& strDsn,
                                            const QString& strDestination, BOOL bAll, QString& strCatalogPath)
{
    SYSAUDIT_RUN run;
    // The log is rebuilt for each run because the whole of it ends up in this run's logfile.
    m_astrLog.clear();
    strCatalogPath.clear();
    CSysAuditReportDefns defns;
    defns.Load();

    AddLog(Format("Loading entries from table %s DSB %s", QStringLiteral("TAB_SYS_AUDIT_006"), strDsn));
    ENTRY_SELECTION mapEntries;
    {
        std::set<std::tuple<QString, QString, QString>> setSeen;
        CDatabase database;
        std::unique_ptr<CODBCOmbrixRecordSysAudit> pRecordset;
        // Newest start time first: the first row seen for a combination is its newest, and setSeen
        // drops the older ones.
        if (m_database.QuerySysAudit(strDsn, QStringLiteral("FLD_SYS_AUDIT_TIMESTAMP_START DESC"), QString(),
                                     0, database, pRecordset)) {
            CLogRecordSysAudit record;
            while (m_database.ReadSysAudit(record, database, pRecordset.get())) {
                // The three texts stay apart: no character inside one of them can make two
                // combinations look the same.
                if (!setSeen.insert({record.GetTitle(), record.GetCategory(), record.GetSysName()}).second)
                    continue;
                // Keyed by prime key, so reports are made in key order, not time order.
                mapEntries.emplace(record.GetPrimeKey(), record);
            }
        } else {
            AddLog(Format("Error reading table %s of %s", QStringLiteral("TAB_SYS_AUDIT_006"), strDsn));
        }
        // Closed in both branches, after the read loop or after a failed query.
        m_database.CloseSysAudit(database, pRecordset.get());
    }
    AddLog(Format("Loaded %d records", static_cast<int>(mapEntries.size())));

    const QString strName = RunFolderName(CClock::Get().Now());
    SharedFiles::CNewFolder folder = MakeRunFolder(strDestination, strName, run);
    // The fallback keeps the same name. Notes from both attempts stay in the run.
    if (folder.GetError() != ERROR_SUCCESS)
        folder = MakeRunFolder(CAppPaths::GetInstance().GetUserDataFolder(), strName, run);
    if (folder.GetError() != ERROR_SUCCESS) {
        AddLog(QStringLiteral("Error creating the report folder"));
        // The run comes back without pFolder; LocateRun then reports that no folder was made.
        return run;
    }
    const QString strFolder = folder.GetPath();
    run.strFolder = strFolder;
    // The folder moves into the run, which keeps it alive after this call for LocateRun. Only
    // runFolder may be used from here on, not the moved-from folder.
    run.pFolder = std::make_shared<const SharedFiles::CNewFolder>(std::move(folder));
    const SharedFiles::CNewFolder& runFolder = *run.pFolder;
    CopyRunGraphics(runFolder);

    std::vector<SYSAUDIT_CATALOG_ENTRY> aCatalog;
    int nPage = 0;
    // One report of an entry; FALSE when its data sets cannot be had.
    const auto makeReport = [&](const CLogRecordSysAudit& entry, int nPeriod,
                                const CSysAuditReportDefn* pDefn, SYSAUDIT_PAGE& page) {
        CSysAuditResults resultsNew;
        CSysAuditResults resultsBase;
        // Every period but the standard one compares a new data set with a base found for that
        // period.
        const bool bDelta = nPeriod != PERIOD_STANDARD;
        const bool bFound =
            bDelta ? FindDeltaBase(pPrompter, nPeriod, strDsn, entry.GetPrimeKey(), resultsNew, resultsBase)
                   : LoadResults(strDsn, entry.GetPrimeKey(), resultsNew);
        // When no data set is found, the page is left untouched and BuildCatalog skips it.
        if (!bFound)
            return;
        // The standard report passes the same results as both base and new.
        const CSysAuditResults& base = bDelta ? resultsBase : resultsNew;
        if (pDefn) {
            AddLog(QString());
            AddLog(Format("Report   %s: %s: %s", resultsNew.GetSysName(), resultsNew.GetCategory(),
                          resultsNew.GetTitle()));
        }
        QStringList astrPage;
        QStringList astrMetaNames;
        QStringList astrMetaValues;
        QString strSummary;
        const QString strComment = pDefn ? pDefn->GetComment() : QString();
        // The entries count applies only to comparisons.
        if (pDefn)
            BuildPage(base, resultsNew, bDelta, nPeriod, bDelta ? pDefn->GetEntries() : 0, pDefn->GetDetail(),
                      pDefn->GetFilter(), pDefn->GetFilterDesc(), pDefn->GetFilters(),
                      pDefn->GetFilterIsFlags(), strComment, astrPage, astrMetaNames, astrMetaValues,
                      strSummary);
        else
            BuildPage(base, resultsNew, bDelta, nPeriod, 0, 2, 0, QString(), {}, FALSE, QString(), astrPage,
                      astrMetaNames, astrMetaValues, strSummary);
        WriteRunPage(runFolder, nPage, nPeriod, strComment, astrMetaNames, astrMetaValues, strSummary, page,
                     run);
    };
    // strLast becomes the last sort key in BuildCatalog. With bAll it is the entry's remark; with
    // definitions it is the definition's index as text.
    const auto catalogEntry = [](const CLogRecordSysAudit& entry, const QString& strLast) {
        SYSAUDIT_CATALOG_ENTRY item;
        item.strComputer = entry.GetSysName();
        item.strCategory = entry.GetCategory();
        item.strTitle = entry.GetTitle();
        item.strLast = strLast;
        return item;
    };

    // Each entry goes into the catalog once, with a slot for every period in RUN_PERIODS.
    if (bAll) {
        for (const auto& [nKey, entry] : mapEntries) {
            SYSAUDIT_CATALOG_ENTRY item = catalogEntry(entry, entry.GetRemark());
            for (const int nPeriod : RUN_PERIODS) {
                AddLog(QStringLiteral("Preparing"));
                // aPages is indexed by the period value itself.
                makeReport(entry, nPeriod, nullptr, item.aPages[nPeriod]);
            }
            aCatalog.push_back(std::move(item));
        }
    } else {
        for (int nDefn = 0; nDefn < defns.GetCount(); ++nDefn) {
            const CSysAuditReportDefn* pDefn = defns.GetAt(nDefn);
            // Disabled definitions are skipped without a log line.
            if (!pDefn->GetEnable())
                continue;
            AddLog(QString());
            AddLog(QStringLiteral("Definition"));
            AddLog(Format("  Platform ..: %s", pDefn->GetPlatform()));
            AddLog(Format("  Category ..: %s", pDefn->GetCategory()));
            AddLog(Format("  Title .....: %s", pDefn->GetTitle()));
            AddLog(Format("  Comment ...: %s", pDefn->GetComment()));
            AddLog(Format("  Reports ...: %s", pDefn->GetReportsText()));
            for (const auto& [nKey, entry] : mapEntries) {
                const QStringList& astrComputers = pDefn->GetComputers();
                // An empty computer list takes every computer. Names are compared ignoring case,
                // but category and title must match exactly.
                const bool bComputer = astrComputers.isEmpty() ||
                                       astrComputers.contains(entry.GetSysName(), Qt::CaseInsensitive);
                if (!bComputer || entry.GetCategory() != pDefn->GetCategory() ||
                    entry.GetTitle() != pDefn->GetTitle())
                    continue;
                // One entry can match several definitions; each one gives it a separate catalog
                // item.
                SYSAUDIT_CATALOG_ENTRY item = catalogEntry(entry, QString::number(nDefn));
                for (const int nPeriod : RUN_PERIODS) {
                    // Only the periods whose bit is set in the definition's reports get a page.
                    // The other slots stay empty and are skipped in the catalog.
                    if (pDefn->GetReports() & PERIOD_BITS[nPeriod])
                        makeReport(entry, nPeriod, pDefn, item.aPages[nPeriod]);
                }
                aCatalog.push_back(std::move(item));
            }
        }
    }

    // Built only after all pages, so the catalog can show which ones failed.
    const QStringList astrCatalog = BuildCatalog(std::move(aCatalog));
    const QString strCatalog = Format("%s/index.html", strFolder);
    AddLog(QString());
    AddLog(QStringLiteral("Building catalog"));
    AddLog(Format("Creating '%s'", strCatalog));
    QString strProblem;
    // strCatalogPath and bCatalogWritten are set only when the catalog is really written.
    // LocateRun offers the catalog only then.
    if (WriteRunFile(runFolder, QStringLiteral("index.html"), astrCatalog, strProblem)) {
        run.bCatalogWritten = TRUE;
        strCatalogPath = strCatalog;
    } else {
        AddLog(Format("Error writing '%s': %s", strCatalog, strProblem));
    }
    // Logged before the logfile is written, so these counts and every earlier line are in the
    // file.
    AddLog(Format("Pages written %d, failed %d", run.nPagesWritten, run.nPagesFailed));

    const QString strLogfile = Format("%s/SysAuditLogfile.txt", strFolder);
    AddLog(QString());
    AddLog(QStringLiteral("Building logfile"));
    AddLog(Format("Creating '%s'", strLogfile));
    QFile logfile;
    // One byte per character: what Windows-1252 cannot hold becomes "?".
    if (runFolder.NewFile(QStringLiteral("SysAuditLogfile.txt"), FileScope::Machine, logfile, strProblem) ==
        ERROR_SUCCESS) {
        for (const QString& strLine : m_astrLog)
            logfile.write(ToAnsi(strLine) + "\r\n");
    }
    return run;
}

// Finds where the run's folder is now, since it may have been moved after the run. bMoved is
// passed on even when the lookup fails. A path that holds line breaks, control or format
// characters is refused, and the catalog is offered only if it was written.
SYSAUDIT_PLACE CSysAuditReport::LocateRun(const SYSAUDIT_RUN& run)
{
    SYSAUDIT_PLACE place;
    place.strFolder = run.strFolder;
    // A run whose folder could not be made keeps the planned path it had before, which is empty.
    if (!run.pFolder) {
        place.strProblem = QStringLiteral("no folder was made");
        return place;
    }
    const SharedFiles::CNewFolder::LOCATION where = run.pFolder->Locate();
    place.bMoved = where.bMoved;
    if (where.nError != ERROR_SUCCESS) {
        place.strProblem = where.strProblem;
        return place;
    }
    // Whoever moved it chose the new name: a line break or a change of writing direction in it
    // could make the window's text say what the run never said.
    const auto misleads = [](QChar ch) {
        // Other_Format holds the direction marks and overrides, and Other_Control holds tabs and
        // line feeds.
        return ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format ||
               ch.category() == QChar::Separator_Line || ch.category() == QChar::Separator_Paragraph;
    };
    if (std::any_of(where.strPath.cbegin(), where.strPath.cend(), misleads)) {
        place.strProblem =
            QStringLiteral("it was moved to a name that holds characters that cannot be shown");
        return place;
    }
    place.bFound = TRUE;
    // The folder keeps its file names when moved, so the catalog's relative links still work at
    // the new place.
    place.strFolder = where.strPath;
    if (run.bCatalogWritten)
        place.strCatalog = where.strPath + QStringLiteral("/index.html");
    return place;
}

// Sorts the entries and turns each written or failed page into one item of the catalog template. A
// computer heading with a bookmark and a contents link appears when the computer changes. A
// category and title heading appears when that text changes. The comment appears when it is new
// under its heading.
QStringList CSysAuditReport::BuildCatalog(std::vector<SYSAUDIT_CATALOG_ENTRY> aEntries)
{
    // Stable, so entries with equal keys keep the order in which CreateReports made them.
    std::stable_sort(aEntries.begin(), aEntries.end(),
                     [](const SYSAUDIT_CATALOG_ENTRY& a, const SYSAUDIT_CATALOG_ENTRY& b) {
                         // Field by field (ordinal), so no text inside a field reorders entries.
                         return std::tie(a.strComputer, a.strCategory, a.strTitle, a.strLast) <
                                std::tie(b.strComputer, b.strCategory, b.strTitle, b.strLast);
                     });
    const QStringList astrItem = LoadTemplate(TEMPLATE_CATALOG_ITEM);
    QStringList astrFooter = LoadTemplate(TEMPLATE_FOOTER);
    ReplaceFooterTokens(astrFooter);

    const QStringList astrHeader = {QStringLiteral("<h1>System Audit Report</h1>"),
                                    Format("<p>Created %s</p>", CDateTimeFormat::GetNowNoSeconds())};
    QStringList astrContents;
    QStringList astrMain;
    QString strPreviousComputer;
    QString strPreviousHeading;
    QString strPreviousComment;
    bool bFirst = true;
    int nBookmark = 0;
    for (const SYSAUDIT_CATALOG_ENTRY& entry : aEntries) {
        bool bFirstOfEntry = true;
        // Pages come in the order of the period values that index aPages.
        for (const SYSAUDIT_PAGE& page : entry.aPages) {
            // Slots never tried, because the period was not chosen or its data was not found, have
            // no line.
            if (!page.bCreated && !page.bFailed)
                continue;
            // The item's tokens are filled in one pass over the template, so no name, comment
            // or text can hold a token that a later step would replace or remove.
            CHtmlTemplateFill item;
            const QString strHeading = EscapeHtml(Format("%s: %s", entry.strCategory, entry.strTitle));
            const QString strComment = EscapeHtml(page.strComment);
            const QString strLine =
                EscapeHtml(Format("%s %s. %s.",
                                  page.nPeriod == PERIOD_STANDARD ? QStringLiteral("Status as of")
                                                                  : QStringLiteral("Changes during"),
                                  page.strPeriod, page.strSummary));
            // Only the file name is linked: the pages sit next to the catalog.
            const QString strFileName = QFileInfo(page.strFile).fileName();
            const QString strItemLine =
                page.bCreated
                    ? Format("<a target=\"%s\" href=\"%s\"><img src=\"viewer.gif\" border=\"0\"></a> %s",
                             QStringLiteral("_sys_audit"), EscapeHtml(strFileName), strLine)
                    : Format("<b>Not written:</b> %s (%s)", strLine, EscapeHtml(strFileName));
            // The first item ever starts a computer too, whatever its name.
            if (bFirstOfEntry && (bFirst || entry.strComputer != strPreviousComputer)) {
                ++nBookmark;
                const QString strAnchor =
                    Format("<a name=\"BM%05d\">%s</a>", nBookmark, EscapeHtml(entry.strComputer));
                item.Replace(QStringLiteral("H1-HEADER-H1"), strAnchor);
                astrContents.append(
                    Format("<a href=\"#BM%05d\">%s</a><br>", nBookmark, EscapeHtml(entry.strComputer)));
                // Cleared so the first heading and comment under each computer are always shown
                // again.
                strPreviousHeading.clear();
                strPreviousComment.clear();
            } else {
                item.RemoveLinesWith(QStringLiteral("H1-HEADER-H1"));
            }
            const bool bNewHeading = strHeading != strPreviousHeading;
            if (bNewHeading)
                item.Replace(QStringLiteral("H2-HEADER-H2"), strHeading);
            else
                item.RemoveLinesWith(QStringLiteral("H2-HEADER-H2"));
            // Under a new heading, the comment is shown if it is not empty. Under the same
            // heading, it is shown only if it differs. For example, two definitions with one
            // heading and different comments give one heading and both comments.
            if (bNewHeading ? strComment.isEmpty() : strComment == strPreviousComment)
                item.RemoveLinesWith(QStringLiteral("H2-DESCRIPTION-H2"));
            else
                item.Replace(QStringLiteral("H2-DESCRIPTION-H2"), strComment);
            // Every item's remark lines are removed.
            item.Replace(QStringLiteral("H3-HEADER-H3"), strItemLine)
                .RemoveLinesWith(QStringLiteral("TEXT-REMARK-TEXT"));
            astrMain << item.Apply(astrItem);
            strPreviousComputer = entry.strComputer;
            strPreviousHeading = strHeading;
            strPreviousComment = strComment;
            bFirstOfEntry = false;
            bFirst = false;
        }
    }
    // The contents end with a link to the logfile that CreateReports writes next to the catalog.
    astrContents << QStringLiteral("<hr width=\"80%\" size=\"1\" align=\"left\">")
                 << Format("<a href=\"%s\">Logfile</a>", QStringLiteral("SysAuditLogfile.txt"));

    // The page is the head template, then the frame with the header, contents and items put after
    // its marker comments, then the footer and the end template.
    QStringList astrPage = HeadFill(QStringLiteral("System Audit Report")).Apply(LoadTemplate(TEMPLATE_HEAD));
    astrPage << CHtmlTemplateFill()
                    .InsertAfter(QStringLiteral("comment-header"), astrHeader)
                    .InsertAfter(QStringLiteral("comment-contents"), astrContents)
                    .InsertAfter(QStringLiteral("comment-main"), astrMain)
                    .Apply(LoadTemplate(TEMPLATE_FRAME))
             << astrFooter << LoadTemplate(TEMPLATE_END);
    return astrPage;
}
