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

// Creates the run folder below the parent; a folder that is there already counts.
QString CreateRunFolder(CSysAuditReport& report, const QString& strParent, const QString& strName)
{
    // An empty parent would put the run at the file system's root.
    if (strParent.isEmpty())
        return {};
    const QString strFolder = QDir::cleanPath(strParent + u'/' + strName);
    report.AddLog(QString());
    report.AddLog(QStringLiteral("Folder"));
    report.AddLog(Format("Creating %s", strFolder));
    const QFileInfo info(strFolder);
    if (info.isDir() && !info.isSymLink())
        return strFolder;
    return QDir().mkdir(strFolder) ? strFolder : QString();
}

// The period order of both runs: the comparisons first, the standard report last.
constexpr int RUN_PERIODS[] = {CSysAuditReport::PERIOD_WEEK, CSysAuditReport::PERIOD_MONTH,
                               CSysAuditReport::PERIOD_YEAR, CSysAuditReport::PERIOD_STANDARD};
// The report-type bit of each period (CSysAuditReportDefn::m_nReports).
constexpr int PERIOD_BITS[] = {CSysAuditReportDefn::REPORT_STANDARD, CSysAuditReportDefn::REPORT_WEEK,
                               CSysAuditReportDefn::REPORT_MONTH, CSysAuditReportDefn::REPORT_YEAR};

} // namespace

QString CSysAuditReport::RunFolderName(const QDateTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("'SysAuditReports 'dd-MMM-yyyy HHmm"));
}

void CSysAuditReport::WriteRunPage(const QString& strFolder, int& nPage, int nPeriod,
                                   const QString& strComment, const QStringList& astrMetaNames,
                                   const QStringList& astrMetaValues, const QString& strSummary,
                                   SYSAUDIT_PAGE& page, SYSAUDIT_RUN& run)
{
    const QString strPath = Format("%s/SysAuditRPT%5.5u.html", strFolder, static_cast<unsigned>(nPage++));
    AddLog(Format("Creating '%s'", strPath));
    page = SYSAUDIT_PAGE();
    page.nPeriod = nPeriod;
    page.strCategory = GetMetaValue(QStringLiteral("tarvex_category"), astrMetaNames, astrMetaValues);
    page.strComputer = GetMetaValue(QStringLiteral("tarvex_computer"), astrMetaNames, astrMetaValues);
    page.strTitle = GetMetaValue(QStringLiteral("tarvex_title"), astrMetaNames, astrMetaValues);
    page.strType = GetMetaValue(QStringLiteral("tarvex_type"), astrMetaNames, astrMetaValues);
    page.strPeriod = GetMetaValue(QStringLiteral("tarvex_period"), astrMetaNames, astrMetaValues);
    page.strRemark = GetMetaValue(QStringLiteral("tarvex_remark"), astrMetaNames, astrMetaValues);
    page.strComment = strComment;
    page.strSummary = strSummary;
    page.strFile = strPath;
    if (WritePageFile(strPath, m_astrPage)) {
        page.bCreated = 1;
        ++run.nPagesWritten;
    } else {
        // The catalog must not link a page that is not there.
        page.bFailed = 1;
        ++run.nPagesFailed;
        AddLog(Format("Error writing '%s'", strPath));
    }
}

SYSAUDIT_RUN CSysAuditReport::CreateReports(CPrompter* pPrompter, const QString& strDsn,
                                            const QString& strDestination, BOOL bAll, QString& strCatalogPath)
{
    SYSAUDIT_RUN run;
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
        if (m_database.QuerySysAudit(strDsn, QStringLiteral("FLD_SYS_AUDIT_TIMESTAMP_START DESC"), QString(),
                                     0, database, pRecordset)) {
            CLogRecordSysAudit record;
            while (m_database.ReadSysAudit(record, database, pRecordset.get())) {
                // The three texts stay apart: no character inside one of them can make two
                // combinations look the same.
                if (!setSeen.insert({record.GetTitle(), record.GetCategory(), record.GetSysName()}).second)
                    continue;
                mapEntries.emplace(record.GetPrimeKey(), record);
            }
        } else {
            AddLog(Format("Error reading table %s of %s", QStringLiteral("TAB_SYS_AUDIT_006"), strDsn));
        }
        m_database.CloseSysAudit(database, pRecordset.get());
    }
    AddLog(Format("Loaded %d records", static_cast<int>(mapEntries.size())));

    const QString strName = RunFolderName(CClock::Get().Now());
    QString strFolder = CreateRunFolder(*this, strDestination, strName);
    if (strFolder.isEmpty())
        strFolder = CreateRunFolder(*this, CAppPaths::GetInstance().GetUserDataFolder(), strName);
    if (strFolder.isEmpty()) {
        AddLog(QStringLiteral("Error creating the report folder"));
        return run;
    }
    run.strFolder = strFolder;
    CopyGraphics(strFolder);

    std::vector<SYSAUDIT_CATALOG_ENTRY> aCatalog;
    int nPage = 0;
    // One report of an entry; FALSE when its data sets cannot be had.
    const auto makeReport = [&](const CLogRecordSysAudit& entry, int nPeriod,
                                const CSysAuditReportDefn* pDefn, SYSAUDIT_PAGE& page) {
        CSysAuditResults resultsNew;
        CSysAuditResults resultsBase;
        const bool bDelta = nPeriod != PERIOD_STANDARD;
        const bool bFound =
            bDelta ? FindDeltaBase(pPrompter, nPeriod, strDsn, entry.GetPrimeKey(), resultsNew, resultsBase)
                   : LoadResults(strDsn, entry.GetPrimeKey(), resultsNew);
        if (!bFound)
            return;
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
        if (pDefn)
            BuildPage(base, resultsNew, bDelta, nPeriod, bDelta ? pDefn->GetEntries() : 0, pDefn->GetDetail(),
                      pDefn->GetFilter(), pDefn->GetFilterDesc(), pDefn->GetFilters(),
                      pDefn->GetFilterIsFlags(), strComment, astrPage, astrMetaNames, astrMetaValues,
                      strSummary);
        else
            BuildPage(base, resultsNew, bDelta, nPeriod, 0, 2, 0, QString(), {}, FALSE, QString(), astrPage,
                      astrMetaNames, astrMetaValues, strSummary);
        WriteRunPage(strFolder, nPage, nPeriod, strComment, astrMetaNames, astrMetaValues, strSummary, page,
                     run);
    };
    const auto catalogEntry = [](const CLogRecordSysAudit& entry, const QString& strLast) {
        SYSAUDIT_CATALOG_ENTRY item;
        item.strComputer = entry.GetSysName();
        item.strCategory = entry.GetCategory();
        item.strTitle = entry.GetTitle();
        item.strLast = strLast;
        return item;
    };

    if (bAll) {
        for (const auto& [nKey, entry] : mapEntries) {
            SYSAUDIT_CATALOG_ENTRY item = catalogEntry(entry, entry.GetRemark());
            for (const int nPeriod : RUN_PERIODS) {
                AddLog(QStringLiteral("Preparing"));
                makeReport(entry, nPeriod, nullptr, item.aPages[nPeriod]);
            }
            aCatalog.push_back(std::move(item));
        }
    } else {
        for (int nDefn = 0; nDefn < defns.GetCount(); ++nDefn) {
            const CSysAuditReportDefn* pDefn = defns.GetAt(nDefn);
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
                const bool bComputer = astrComputers.isEmpty() ||
                                       astrComputers.contains(entry.GetSysName(), Qt::CaseInsensitive);
                if (!bComputer || entry.GetCategory() != pDefn->GetCategory() ||
                    entry.GetTitle() != pDefn->GetTitle())
                    continue;
                SYSAUDIT_CATALOG_ENTRY item = catalogEntry(entry, QString::number(nDefn));
                for (const int nPeriod : RUN_PERIODS) {
                    if (pDefn->GetReports() & PERIOD_BITS[nPeriod])
                        makeReport(entry, nPeriod, pDefn, item.aPages[nPeriod]);
                }
                aCatalog.push_back(std::move(item));
            }
        }
    }

    const QStringList astrCatalog = BuildCatalog(std::move(aCatalog));
    const QString strCatalog = Format("%s/index.html", strFolder);
    AddLog(QString());
    AddLog(QStringLiteral("Building catalog"));
    AddLog(Format("Creating '%s'", strCatalog));
    if (WritePageFile(strCatalog, astrCatalog)) {
        run.bCatalogWritten = TRUE;
        strCatalogPath = strCatalog;
    } else {
        AddLog(Format("Error writing '%s'", strCatalog));
    }
    AddLog(Format("Pages written %d, failed %d", run.nPagesWritten, run.nPagesFailed));

    const QString strLogfile = Format("%s/SysAuditLogfile.txt", strFolder);
    AddLog(QString());
    AddLog(QStringLiteral("Building logfile"));
    AddLog(Format("Creating '%s'", strLogfile));
    QFile logfile(strLogfile);
    // One byte per character: what Windows-1252 cannot hold becomes "?".
    if (logfile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (const QString& strLine : m_astrLog)
            logfile.write(ToAnsi(strLine) + "\r\n");
    }
    return run;
}

QStringList CSysAuditReport::BuildCatalog(std::vector<SYSAUDIT_CATALOG_ENTRY> aEntries)
{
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
        for (const SYSAUDIT_PAGE& page : entry.aPages) {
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
            if (bNewHeading ? strComment.isEmpty() : strComment == strPreviousComment)
                item.RemoveLinesWith(QStringLiteral("H2-DESCRIPTION-H2"));
            else
                item.Replace(QStringLiteral("H2-DESCRIPTION-H2"), strComment);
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
    astrContents << QStringLiteral("<hr width=\"80%\" size=\"1\" align=\"left\">")
                 << Format("<a href=\"%s\">Logfile</a>", QStringLiteral("SysAuditLogfile.txt"));

    QStringList astrPage = HeadFill(QStringLiteral("System Audit Report")).Apply(LoadTemplate(TEMPLATE_HEAD));
    astrPage << CHtmlTemplateFill()
                    .InsertAfter(QStringLiteral("comment-header"), astrHeader)
                    .InsertAfter(QStringLiteral("comment-contents"), astrContents)
                    .InsertAfter(QStringLiteral("comment-main"), astrMain)
                    .Apply(LoadTemplate(TEMPLATE_FRAME))
             << astrFooter << LoadTemplate(TEMPLATE_END);
    return astrPage;
}
