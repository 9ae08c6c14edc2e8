/*
 * Builds the HTML pages of system-audit reports from results stored in a database, for one entry
 * alone or, in a delta report, for an entry against an older base entry of the same computer,
 * category and title. Entries are read through a one-entry cache and parsed into results.
 * PairEntries matches the items of the two sets by key and sorts each item's values into same,
 * added, changed and removed. BuildPage turns the paired rows into a body of HTML lines and hands
 * it to AssemblePage, which adds a table of contents and wraps the body in head, frame, footer and
 * end templates. The Write functions then put a finished page into a file one line at a time.
 */
#include "console/sysaudit/SysAuditReport.h"

#include "Common/ActivityLog.h"
#include "Common/AnsiCodePage.h"
#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/HtmlTemplate.h"
#include "Common/Prompter.h"
#include "Common/SysAuditData.h"
#include "Common/VersionInfo.h"
#include "console/database/Recordsets.h"
#include "console/records/LogRecords.h"
#include "platform/files/SharedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// How often a section is shown: SHOWN_ALWAYS in every report, SHOWN_ALL_ENTRIES only when all
// entries are listed (nEntries 0), and SHOWN_CHANGED_ONLY only for the two changed-only settings
// (nEntries 1 or 2).
enum : int
{
    SHOWN_ALWAYS = 1,
    SHOWN_ALL_ENTRIES = 2,
    SHOWN_CHANGED_ONLY = 3,
};

// The report's sections in page order, each with its status, whether it belongs to a delta report
// (1) or a standard one (0), its show rule, its name and its description. A standard report gets
// only the first section. A delta report gets New and Deleted, plus either Common or Changed.
// Those two share a status, so only one of them ever appears on a page.
constexpr std::array<SYSAUDIT_SECTION, 5> SECTIONS = {{
    {SYSAUDIT_COMMON, 0, 0, SHOWN_ALWAYS, 1, 0, "Entries", "Entries in the selected data set."},
    {SYSAUDIT_NEW, 1, 0, SHOWN_ALWAYS, 0, 1, "New", "Entries added after the base data was collected."},
    {SYSAUDIT_DELETED, 1, 0, SHOWN_ALWAYS, 0, 1, "Deleted",
     "Entries deleted after the base data was collected and before the new data was collected."},
    {SYSAUDIT_COMMON, 1, 0, SHOWN_ALL_ENTRIES, 1, 0, "Common", "Entries common to both data sets."},
    {SYSAUDIT_COMMON, 1, 0, SHOWN_CHANGED_ONLY, 1, 0, "Changed",
     "Entries common to both data sets, only changed entries are shown."},
}};

// A heading's show/hide switch; %1 is the number of the div it opens and closes, and that div is
// made from DIV_HIDDEN or DIV_SHOWN with the same number.
const QString TOGGLE =
    QStringLiteral(" <span class=\"toggle\" onclick=\"toggle('div%1');\">show/hide</span>");
const QString DIV_HIDDEN = QStringLiteral("<div id=\"div%1\" style=\"display: none;\">");
const QString DIV_SHOWN = QStringLiteral("<div id=\"div%1\" style=\"display: block;\">");
const QString TOP_LINK = QStringLiteral("<p style=\"margin-top: 5px\"><a href=\"#top\">top</a>");

// The fields of an item line, seen in the line itself: a comparison of large results does not
// hold every field a second time.
struct ENTRY
{
    // The first three tab fields of the line.
    QStringView strKey;
    QStringView strName;
    QStringView strDescr;
    // The pairs after the description, each a value name and its description.
    QList<std::pair<QStringView, QStringView>> aValues;
};

// Item lines with at least key, name and description; a last value name without its description
// is left out. The entries see into the lines, which must outlive them.
std::vector<ENTRY> ReadEntries(const QStringList& astrItems)
{
    // Reserved for one entry per line, the most there can be.
    std::vector<ENTRY> aEntries;
    aEntries.reserve(size_t(astrItems.size()));
    for (const QString& strItem : astrItems) {
        // Views, not copies: each field points into strItem, so the entries stay valid only while
        // astrItems lives.
        const QList<QStringView> astrFields = QStringView(strItem).split(u'\t');
        // Lines with fewer than three fields carry no key, name and description, so they are
        // skipped instead of making an entry.
        if (astrFields.size() < 3)
            continue;
        ENTRY entry{astrFields[0], astrFields[1], astrFields[2], {}};
        entry.aValues.reserve((astrFields.size() - 3) / 2);
        // Pairs are taken two fields at a time from the fourth field. For "k\tn\td\tA\tx\tB" the
        // values are (A, x) only, because the lone B has no partner.
        for (qsizetype i = 3; i + 1 < astrFields.size(); i += 2)
            entry.aValues.append({astrFields[i], astrFields[i + 1]});
        aEntries.push_back(std::move(entry));
    }
    return aEntries;
}

QString Long(const COleDateTime& time)
{
    return CDateTimeFormat::FormatLong(time);
}

// The period a comparison covers, from the base's start time.
QString PeriodText(int nPeriod, const COleDateTime& timeBase)
{
    // The C locale keeps month and day names in English, whatever the system's language is.
    const QDateTime base = timeBase.ToQDateTime();
    const QLocale c = QLocale::c();
    switch (nPeriod) {
    case CSysAuditReport::PERIOD_WEEK:
        // The week is named by its first day as PeriodStart works it out from the base time, not
        // by the base time itself.
        return QStringLiteral("week commencing ") +
               c.toString(CSysAuditReport::PeriodStart(nPeriod, base).date(), QStringLiteral("dddd MMMM dd"));
    case CSysAuditReport::PERIOD_MONTH:
        return c.toString(base.date(), QStringLiteral("'the month of 'MMMM yyyy"));
    case CSysAuditReport::PERIOD_YEAR:
        return c.toString(base.date(), QStringLiteral("yyyy"));
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// Line by line: the page of a large results file is not held again as one text and its bytes.
BOOL WritePageLines(QFile& file, const QStringList& astrLines)
{
    bool bWritten = true;
    // The loop stops at the first short or failed write, and the result is FALSE.
    for (qsizetype i = 0; bWritten && i < astrLines.size(); ++i) {
        QByteArray line = astrLines[i].toUtf8();
        // Lines are joined with newlines, and no newline follows the last line.
        if (i + 1 < astrLines.size())
            line += '\n';
        bWritten = file.write(line) == line.size();
    }
    // The flush has to succeed too, so data still held in the buffer counts as written only once
    // it has reached the file.
    return bWritten && file.flush() ? TRUE : FALSE;
}

} // namespace

CSysAuditReport::CSysAuditReport()
{
    // Room for many log lines up front, so that a long run does not keep growing the list.
    m_astrLog.reserve(10000);
}

std::span<const SYSAUDIT_SECTION> CSysAuditReport::Sections()
{
    return SECTIONS;
}

void CSysAuditReport::AddLog(const QString& strMessage)
{
    // Each log line begins with the current time.
    m_astrLog.append(Format("%s %s", CDateTimeFormat::GetNow(), strMessage));
}

BOOL CSysAuditReport::LoadEntryData(const QString& strDsn, int nKey, QStringList& astrLines)
{
    // A repeat of the last key is served from the cache, without a database read or an unpack.
    if (nKey == m_nCachedKey) {
        astrLines = m_astrCachedLines;
        return TRUE;
    }
    CLogRecordSysAudit record;
    QByteArray data;
    // A negative key is refused before the cast to unsigned, which would otherwise turn it into a
    // large key that is valid in form.
    if (nKey < 0 || !m_database.ReadSysAuditByKeyCached(strDsn, static_cast<unsigned>(nKey), record, data)) {
        const QString strError = Format("Error reading system-audit entry %d of %s", nKey, strDsn);
        AddLog(strError);
        CActivityLog::LogError("%s", strError);
        return FALSE;
    }
    // The row's zipped flag tells Unpack whether the stored bytes are compressed.
    const std::optional<QByteArray> text = CSysAuditData::Unpack(data, record.GetZipped() != 0);
    if (!text) {
        // Not cached: a broken row must not look like an entry without lines.
        const QString strError = Format("Error unpacking system-audit entry %d of %s", nKey, strDsn);
        AddLog(strError);
        CActivityLog::LogError("%s", strError);
        return FALSE;
    }
    // The cache is filled only after the text has been decoded, so a failed read or unpack leaves
    // the previous key and its lines in place.
    astrLines = CSysAuditData::DecodeText(*text);
    m_nCachedKey = nKey;
    m_astrCachedLines = astrLines;
    return TRUE;
}

BOOL CSysAuditReport::LoadResults(const QString& strDsn, int nKey, CSysAuditResults& results)
{
    // Reset comes first, so a failed load leaves empty results that IsValid rejects, not the
    // results of an earlier call.
    results.Reset();
    QStringList astrLines;
    if (LoadEntryData(strDsn, nKey, astrLines))
        results.Parse(astrLines);
    return results.IsValid();
}

QDateTime CSysAuditReport::PeriodStart(int nPeriod, const QDateTime& now)
{
    // Only the date of now counts; its time of day plays no part in the start that is returned.
    const QDate today = now.date();
    QDate first;
    switch (nPeriod) {
    case PERIOD_WEEK:
        // The % 7 makes Sunday 0, so a week starts on Sunday. A Wednesday (3) steps back three
        // days, and a Sunday stays where it is.
        first = today.addDays(-(today.dayOfWeek() % 7)); // dayOfWeek: Monday 1 ... Sunday 7
        break;
    case PERIOD_MONTH:
        first = QDate(today.year(), today.month(), 1);
        break;
    case PERIOD_YEAR:
        first = QDate(today.year(), 1, 1);
        break;
    default:
        // Any other period gives an invalid date-time, which FindDeltaBase takes to mean that no
        // base can be chosen.
        return {};
    }
    // The calendar's midnight, so a change to or from summer time in between moves nothing.
    return QDateTime(first, QTime(0, 0));
}

void CSysAuditReport::LoadDeltaCache(const QString& strDsn)
{
    // The flag is set before the query runs, so a failed query is not retried on the next call.
    // The cache then stays as the first call left it.
    m_bCacheLoaded = true;
    CDatabase database;
    std::unique_ptr<CODBCOmbrixRecordSysAudit> pRecordset;
    // The empty strings and the zero appear to ask for every system-audit row. Each row adds one
    // element, at the same index, to each of the five cache lists.
    if (m_database.QuerySysAudit(strDsn, QString(), QString(), 0, database, pRecordset)) {
        CLogRecordSysAudit record;
        while (m_database.ReadSysAudit(record, database, pRecordset.get())) {
            m_astrCacheCategories.append(record.GetCategory());
            m_astrCacheComputers.append(record.GetSysName());
            m_astrCacheTitles.append(record.GetTitle());
            m_anCacheKeys.append(record.GetPrimeKey());
            QDateTime start = record.GetTimestampStart().ToQDateTime();
            // Milliseconds are dropped so that start times compare at whole seconds, the same way
            // the current time is cut in FindDeltaBase.
            start.setTime(QTime(start.time().hour(), start.time().minute(), start.time().second()));
            m_aCacheStarts.append(start);
        }
    }
    // Close is called whether the query succeeded or not.
    m_database.CloseSysAudit(database, pRecordset.get());
}

BOOL CSysAuditReport::FindDeltaBase(CPrompter* pPrompter, int nPeriod, const QString& strDsn, int nKey,
                                    CSysAuditResults& resultsNew, CSysAuditResults& resultsBase)
{
    resultsNew.Reset();
    resultsBase.Reset();
    CSysAuditResults selected;
    QStringList astrLines;
    if (LoadEntryData(strDsn, nKey, astrLines))
        selected.Parse(astrLines);
    // The cache of all entries is loaded only once, on the first search, and is then reused by
    // every later search.
    if (!m_bCacheLoaded)
        LoadDeltaCache(strDsn);

    const QDateTime selectedStart = selected.GetTimeStart().ToQDateTime();
    QList<qsizetype> anCandidates;
    for (qsizetype i = 0; i < m_anCacheKeys.size(); ++i) {
        // A candidate has the same computer, category and title as the selected entry and started
        // before it. Checking the key as well keeps the entry itself out.
        if (m_astrCacheComputers[i] == selected.GetSysName() &&
            m_astrCacheCategories[i] == selected.GetCategory() &&
            m_astrCacheTitles[i] == selected.GetTitle() && m_aCacheStarts[i] < selectedStart &&
            m_anCacheKeys[i] != nKey)
            anCandidates.append(i);
    }
    if (anCandidates.isEmpty()) {
        if (pPrompter)
            pPrompter->MessageBox(nullptr,
                                  Format("A delta report requires at least one entry with the same "
                                         "'%s - %s - %s' which is older than the selected entry.",
                                         QStringLiteral("Hostname"), QStringLiteral("Category"),
                                         QStringLiteral("Title")),
                                  QStringLiteral("Delta Report"), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // The selected entry becomes the new side only once at least one older entry exists; until
    // then both outputs stay reset.
    resultsNew = selected;

    QDateTime now = CClock::Get().Now();
    // The current time is cut to whole seconds in the same way as the cached start times.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QDateTime periodStart = PeriodStart(nPeriod, now);
    qsizetype nChosen = -1;
    if (periodStart.isValid()) {
        // The newest entry before the period starts; failing that, the earliest inside it.
        qint64 nBest = 0;
        for (const qsizetype i : anCandidates) {
            // A positive distance means the candidate started before the period, and a negative
            // one means it started inside the period or later.
            const qint64 nDistance = m_aCacheStarts[i].secsTo(periodStart);
            // First pass: the smallest positive distance, which is the newest entry before the
            // period. For a month period, an entry from the 28th of the month before wins over one
            // from its 10th.
            if (nDistance > 0 && (nChosen < 0 || nDistance < nBest)) {
                nChosen = i;
                nBest = nDistance;
            }
        }
        if (nChosen < 0) {
            for (const qsizetype i : anCandidates) {
                const qint64 nDistance = m_aCacheStarts[i].secsTo(periodStart);
                // Second pass: the negative distance closest to zero, which is the earliest entry
                // inside the period. Entries that start after now are left out.
                if (nDistance < 0 && m_aCacheStarts[i] < now && (nChosen < 0 || nDistance > nBest)) {
                    nChosen = i;
                    nBest = nDistance;
                }
            }
        }
    }
    if (nChosen < 0) {
        if (pPrompter)
            pPrompter->MessageBox(nullptr, QStringLiteral("Previous entry not found."),
                                  QStringLiteral("Delta Report"), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // The result of this load is not checked, so TRUE means only that a base entry was chosen.
    LoadResults(strDsn, m_anCacheKeys[nChosen], resultsBase);
    return TRUE;
}

std::vector<SYSAUDIT_PAIRED>
CSysAuditReport::PairEntries(const QStringList& astrBaseItems, const QStringList& astrNewItems,
                             const std::function<QString(const QString&, const QString&)>& valueText)
{
    // Both sets are read as views into the caller's item lists, which outlive this function.
    const std::vector<ENTRY> aBase = ReadEntries(astrBaseItems);
    const std::vector<ENTRY> aNew = ReadEntries(astrNewItems);
    QHash<QStringView, size_t> mapNew;
    // The map is filled from last to first, so for a duplicated key the earliest entry's index is
    // the one that stays in the map.
    for (size_t i = aNew.size(); i-- > 0;)
        mapNew.insert(aNew[i].strKey, i); // inserted last to first: the first entry of a key counts
    QSet<QStringView> setBaseKeys;
    // Converts views into the QStrings that the caller's formatting function takes.
    const auto text = [&valueText](QStringView strName, QStringView strDescr) {
        return valueText(strName.toString(), strDescr.toString());
    };
    const auto pairedRow = [](int nStatus, const ENTRY& entry) {
        SYSAUDIT_PAIRED row;
        row.nStatus = nStatus;
        row.strKey = entry.strKey.toString();
        row.strName = entry.strName.toString();
        row.strDescr = entry.strDescr.toString();
        return row;
    };
    const auto allTexts = [&text](const ENTRY& entry) {
        QStringList astr;
        for (const auto& [strName, strDescr] : entry.aValues)
            astr.append(text(strName, strDescr));
        return astr;
    };

    // The keys of the base set decide which new entries are unmatched and get a NEW row at the
    // end.
    for (const ENTRY& base : aBase)
        setBaseKeys.insert(base.strKey);
    std::vector<SYSAUDIT_PAIRED> aRows;
    // One row for each base entry, plus one for each new entry whose key the base lacks, which is
    // exactly the number of rows pushed below.
    aRows.reserve(aBase.size() + size_t(std::count_if(aNew.begin(), aNew.end(), [&](const ENTRY& newer) {
                      return !setBaseKeys.contains(newer.strKey);
                  })));
    for (const ENTRY& base : aBase) {
        // A row starts as DELETED and stays so only when no new entry shares its key. All the
        // values of such a row count as the same.
        SYSAUDIT_PAIRED row = pairedRow(SYSAUDIT_DELETED, base);
        const auto it = mapNew.constFind(base.strKey);
        if (it == mapNew.constEnd()) {
            row.astrSame = allTexts(base);
            aRows.push_back(std::move(row));
            continue;
        }
        row.nStatus = SYSAUDIT_COMMON;
        const ENTRY& newer = aNew[*it];
        // Marks the new values already matched, so that each new value pairs with one base value
        // at most. Two equal base values therefore need two equal new ones.
        std::vector<bool> abUsed(newer.aValues.size(), false);
        const auto findUnused = [&](const auto& matches) -> qsizetype {
            for (qsizetype j = 0; j < newer.aValues.size(); ++j) {
                if (!abUsed[j] && matches(newer.aValues[j]))
                    return j;
            }
            return -1;
        };
        for (const auto& value : base.aValues) {
            // Exact match first, then a match by name alone. With base (A, x), (B, y) and new (A,
            // x), (B, z), (C, w), A is the same, B is changed and reads "'z' was 'y'", and C is
            // added.
            qsizetype j = findUnused([&value](const auto& other) { return other == value; });
            if (j >= 0) {
                row.astrSame.append(text(newer.aValues[j].first, newer.aValues[j].second));
            } else if ((j = findUnused([&value](const auto& other) { return other.first == value.first; })) >=
                       0) {
                // The change text takes the place of the description, so it shows only at detail
                // levels that include the description. At level 0 a changed value shows just its
                // name.
                row.astrChanged.append(text(newer.aValues[j].first,
                                            Format("'%s' was '%s'", newer.aValues[j].second, value.second)));
            } else {
                row.astrRemoved.append(text(value.first, value.second));
                // A removed value matched nothing, so no new value may be marked as used for it.
                continue;
            }
            abUsed[j] = true;
        }
        // New values that no base value claimed are the added ones.
        for (qsizetype j = 0; j < newer.aValues.size(); ++j) {
            if (!abUsed[j])
                row.astrAdded.append(text(newer.aValues[j].first, newer.aValues[j].second));
        }
        // Each list is sorted on its own, so the order of values in the files does not affect the
        // page.
        for (QStringList* pList : {&row.astrSame, &row.astrAdded, &row.astrChanged, &row.astrRemoved})
            std::sort(pList->begin(), pList->end());
        aRows.push_back(std::move(row));
    }
    // NEW rows follow the base rows, in the order of the new file.
    for (const ENTRY& newer : aNew) {
        if (setBaseKeys.contains(newer.strKey))
            continue;
        SYSAUDIT_PAIRED row = pairedRow(SYSAUDIT_NEW, newer);
        row.astrSame = allTexts(newer);
        aRows.push_back(std::move(row));
    }
    return aRows;
}

// strCellTag opens each data cell, and the closing </td> comes from the lambda. A one-column table
// is written when both inputs hold the same lines.
void CSysAuditReport::AppendInputTable(QStringList& astrBody, const QStringList& astrBaseInput,
                                       const QStringList& astrNewInput, const QString& strCellTag)
{
    const bool bSame = SameLines(astrBaseInput, astrNewInput);
    if (bSame)
        astrBody << QStringLiteral("<p>The two input files are the same.</p>");
    astrBody << QStringLiteral("<table>") << QStringLiteral("  <tr>");
    if (bSame)
        astrBody << QStringLiteral("    <th>Base Data and New Values</th>");
    else
        astrBody << QStringLiteral("    <th>Base Data</th>") << QStringLiteral("    <th>New Values</th>");
    astrBody << QStringLiteral("  </tr>") << QStringLiteral("  <tr>");
    const auto cell = [&](const QStringList& astrInput) {
        astrBody << strCellTag << QStringLiteral("    <pre>");
        // Input lines are escaped and kept in a pre block, so that their spacing shows as it is in
        // the data.
        for (const QString& strLine : astrInput)
            astrBody << EscapeHtml(strLine);
        astrBody << QStringLiteral("    </pre>") << QStringLiteral("    </td>");
    };
    cell(astrBaseInput);
    if (!bSame)
        cell(astrNewInput);
    astrBody << QStringLiteral("  </tr>") << QStringLiteral("</table>");
}

QString CSysAuditReport::EscapeHtml(const QString& str)
{
    return HtmlTemplate::Escape(str);
}

QString CSysAuditReport::FormatValue(const QString& strName, const QString& strSecond, int nDetail)
{
    // Levels 0 to 2 give the name, the description, or both. Level 3 gives "name = description",
    // which JoinValues puts one per line. Any other level gives an empty text.
    switch (nDetail) {
    case 0:
        return strName;
    case 1:
        return strSecond;
    case 2:
        return Format("%s (%s)", strName, strSecond);
    case 3:
        return Format("%s = %s", strName, strSecond);
    default:
        return {};
    }
}

QString CSysAuditReport::GetValueColumnTitle(const CSysAuditResults& results, int nDetail)
{
    return FormatValue(results.GetValueTitle(), results.GetValueDescrTitle(), nDetail);
}

void CSysAuditReport::JoinValues(QString& strCell, const QStringList& astrTexts, int nDetail)
{
    // At level 3 each value gets its own line; otherwise the values run on, separated by commas.
    const QString strSeparator = nDetail == 3 ? QStringLiteral("<br>") : QStringLiteral(", ");
    for (qsizetype i = 0; i < astrTexts.size(); ++i) {
        if (i > 0)
            strCell += strSeparator;
        // Each text is escaped here, so the lists of paired texts stay plain text up to this
        // point.
        strCell += EscapeHtml(astrTexts[i]);
    }
}

QString CSysAuditReport::GetMetaValue(const QString& strName, const QStringList& astrNames,
                                      const QStringList& astrValues)
{
    // The first matching name counts. value() gives an empty text when the value list is shorter
    // than the name list.
    const qsizetype nIndex = astrNames.indexOf(strName);
    return nIndex < 0 ? QString() : astrValues.value(nIndex);
}

// The page file is opened with machine scope, whereas WritePrivatePageFile uses user scope. The
// reason for a failed open is not passed on.
BOOL CSysAuditReport::WritePageFile(const QString& strPath, const QStringList& astrLines)
{
    QFile file;
    QString strProblem;
    if (SharedFiles::OpenForRewrite(strPath, FileScope::Machine, file, strProblem) != ERROR_SUCCESS)
        return FALSE;
    return WritePageLines(file, astrLines);
}

BOOL CSysAuditReport::WriteRunFile(const SharedFiles::CNewFolder& folder, const QString& strName,
                                   const QStringList& astrLines, QString& strProblem)
{
    QFile file;
    // The file is created new in the folder, and the folder gives the reason when it cannot do so.
    if (folder.NewFile(strName, FileScope::Machine, file, strProblem) != ERROR_SUCCESS)
        return FALSE;
    return WritePageLines(file, astrLines);
}

BOOL CSysAuditReport::WritePrivatePageFile(const QString& strPath, const QStringList& astrLines)
{
    QFile file;
    QString strProblem;
    if (SharedFiles::OpenForRewrite(strPath, FileScope::User, file, strProblem) != ERROR_SUCCESS)
        return FALSE;
    return WritePageLines(file, astrLines);
}

void CSysAuditReport::BuildPage(const CSysAuditResults& resultsBase, const CSysAuditResults& resultsNew,
                                BOOL bDelta, int nPeriod, int nEntries, int nDetail, int nFilter,
                                const QString& strFilterText, const QStringList& astrChosen,
                                BOOL bFilterByFlags, const QString& strComment, QStringList& astrPage,
                                QStringList& astrMetaNames, QStringList& astrMetaValues, QString& strSummary)
{
    // The filters work on copies, so the caller's results stay unfiltered.
    CSysAuditResults base = resultsBase;
    CSysAuditResults newer = resultsNew;
    QString strFilterLine;
    if (nFilter == 1 || nFilter == 2) {
        base.Filter(nFilter == 1, astrChosen, bFilterByFlags);
        newer.Filter(nFilter == 1, astrChosen, bFilterByFlags);
        // The filter line names the description title when filtering by flags and the value title
        // otherwise, and it is shown escaped in the introduction.
        strFilterLine =
            Format("Filter - match %s %s: %s", nFilter == 1 ? QStringLiteral("all") : QStringLiteral("any"),
                   bFilterByFlags ? base.GetValueDescrTitle() : base.GetValueTitle(), strFilterText);
    }

    std::vector<SYSAUDIT_ROW> aRows;
    // Counts per status. Each status value is used directly as an index here, so it must be 0, 1
    // or 2.
    int anCounts[3] = {0, 0, 0};
    std::vector<SYSAUDIT_PAIRED> aPaired = PairEntries(
        base.GetItems(), newer.GetItems(), [nDetail](const QString& strName, const QString& strSecond) {
            return FormatValue(strName, strSecond, nDetail);
        });
    aRows.reserve(aPaired.size());
    for (SYSAUDIT_PAIRED& pairedRow : aPaired) {
        // Each pairing goes as its row is made: the two are not held whole side by side.
        const SYSAUDIT_PAIRED paired = std::move(pairedRow);
        SYSAUDIT_ROW row{paired.nStatus, paired.strKey, paired.strName, paired.strDescr, {}, {}, {}, {}};
        JoinValues(row.strSame, paired.astrSame, nDetail);
        JoinValues(row.strAdded, paired.astrAdded, nDetail);
        JoinValues(row.strChanged, paired.astrChanged, nDetail);
        JoinValues(row.strRemoved, paired.astrRemoved, nDetail);
        ++anCounts[row.nStatus];
        aRows.push_back(std::move(row));
    }

    const QString strItemTitle = EscapeHtml(GetItemColumnTitle(base));
    const QString strValueTitle = EscapeHtml(GetValueColumnTitle(base, nDetail));
    QStringList astrBody;
    QStringList astrIntro;
    // The body starts with the header marker, and AssemblePage later places everything up to the
    // next marker in the frame's header part.
    astrBody << HtmlTemplate::MarkerLine("comment-header")
             << Format("<h1>%s: %s: %s</h1>", EscapeHtml(base.GetCategory()), EscapeHtml(base.GetTitle()),
                       EscapeHtml(base.GetSysName()));
    if (!strComment.isEmpty())
        astrBody << Format("<p>%s</p>", EscapeHtml(strComment));
    // A delta report names the period worked out from the base start time. A standard report names
    // only the base's start time.
    if (bDelta)
        astrIntro << Format("<p>This is a <i>comparison</i> report showing changes made during <i>%s</i> on "
                            "computer <i>%s</i>. Data collected on %s (%s) compared with %s (%s).</p>",
                            PeriodText(nPeriod, base.GetTimeStart()), EscapeHtml(base.GetSysName()),
                            Long(newer.GetTimeStart()), QStringLiteral("New Values"),
                            Long(base.GetTimeStart()), QStringLiteral("Base Data"));
    else
        astrIntro << Format("<p>This is a <i>standard</i> report for computer <i>%s</i>. Data collected on "
                            "%s.</p>",
                            EscapeHtml(base.GetSysName()), Long(base.GetTimeStart()));
    if (!base.GetRemark().isEmpty())
        astrIntro << Format("<p>%s</p>", EscapeHtml(base.GetRemark()));
    if (!strFilterLine.isEmpty())
        astrIntro << Format("<p>%s</p>", EscapeHtml(strFilterLine));
    // The detail sentence quotes the value column title, which is already escaped. An unknown
    // level leaves the sentence out.
    const QString strDetail =
        nDetail >= 0 && nDetail <= 3 ? Format("The detail level is <i>%s</i>.", strValueTitle) : QString();
    static const char* const ENTRIES_SENTENCES[] = {
        "<i>All</i> entries (changed and unchanged) are shown.",
        "Only changed entries are shown in <i>brief</i> format.",
        "Only changed entries are shown in <i>full</i> format.",
    };
    const QString strEntries =
        nEntries >= 0 && nEntries <= 2 ? QString::fromLatin1(ENTRIES_SENTENCES[nEntries]) : QString();
    // The entries sentence appears only in a delta report, because a standard report has no
    // changed-only view.
    if (bDelta)
        astrIntro << Format("<p>%s %s</p>", strEntries, strDetail);
    else
        astrIntro << Format("<p>%s</p>", strDetail);
    astrBody << astrIntro;
    // The contents marker is where AnchorHeadings begins collecting headings, and the h1 above it
    // stays out of the contents.
    astrBody << HtmlTemplate::ContentsMarkerLine() << HtmlTemplate::MarkerLine("comment-main");

    // Div numbers are handed out in page order, so each show/hide switch and its div share a
    // unique id. The data set div is always 1.
    int nDiv = 1;
    const int nDataSetDiv = nDiv++;
    QStringList astrFlagNames;
    QStringList astrFlagDescriptions;
    base.GetFlags(astrFlagNames, astrFlagDescriptions);
    // The flags table appears only when filtering by flags and the base declares flags.
    if (bFilterByFlags && !astrFlagNames.isEmpty()) {
        const int nFlagsDiv = nDiv++;
        astrBody << Format("<h2>Flags<br>%s</h2>", TOGGLE.arg(nFlagsDiv)) << DIV_HIDDEN.arg(nFlagsDiv)
                 << QStringLiteral("<table>") << QStringLiteral("  <tr>")
                 << QStringLiteral("    <th align=\"left\">Flag</th>")
                 << QStringLiteral("    <th align=\"left\">Description</th>") << QStringLiteral("  </tr>");
        // The flag descriptions are a colon-separated list, and SplitFlagEntry splits each entry
        // into name and description.
        for (const QString& strEntry : base.GetDescrFlags().split(u':')) {
            const auto [strName, strDescr] = CSysAuditResults::SplitFlagEntry(strEntry);
            astrBody << QStringLiteral("  <tr>") << Format("    <td>%s</td>", EscapeHtml(strName))
                     << Format("    <td>%s</td>", EscapeHtml(strDescr)) << QStringLiteral("  </tr>");
        }
        astrBody << QStringLiteral("</table>") << QStringLiteral("</div>");
    }

    // The data sets side by side (one column for a standard report).
    const auto dataSetRow = [&](const char* pszLabel, const QString& strBase, const QString& strNew) {
        astrBody << QStringLiteral("  <tr>")
                 << Format("    <td style=\"background-color: #FFFFFF\">%s</td>",
                           QString::fromLatin1(pszLabel))
                 << Format("    <td>%s</td>", strBase);
        if (bDelta)
            astrBody << Format("    <td>%s</td>", strNew);
        astrBody << QStringLiteral("  </tr>");
    };
    astrBody << Format("<h2>%s<br>%s</h2>", bDelta ? QStringLiteral("Data Sets") : QStringLiteral("Data Set"),
                       TOGGLE.arg(nDataSetDiv))
             << DIV_HIDDEN.arg(nDataSetDiv) << QStringLiteral("<table>") << QStringLiteral("  <tr>")
             << QStringLiteral("    <th align=\"left\"></th>")
             << QStringLiteral("    <th align=\"left\">Base Data</th>");
    if (bDelta)
        astrBody << QStringLiteral("    <th align=\"left\">New Values</th>");
    astrBody << QStringLiteral("  </tr>");
    dataSetRow("Name", EscapeHtml(base.GetSysName()), EscapeHtml(newer.GetSysName()));
    dataSetRow("Platform", EscapeHtml(base.GetSysPlatform()), EscapeHtml(newer.GetSysPlatform()));
    dataSetRow("Address",
               Format("%s, %s", EscapeHtml(base.GetSysAddress()), EscapeHtml(base.GetSysHostname())),
               Format("%s, %s", EscapeHtml(newer.GetSysAddress()), EscapeHtml(newer.GetSysHostname())));
    dataSetRow("Username", EscapeHtml(base.GetSysUsername()), EscapeHtml(newer.GetSysUsername()));
    dataSetRow("Start Time", Long(base.GetTimeStart()), Long(newer.GetTimeStart()));
    astrBody << QStringLiteral("</table>") << TOP_LINK << QStringLiteral("</div>");

    const int nInputDiv = nDiv++;
    // A number is taken even when there is no input data, which leaves a gap in the div ids but no
    // clash.
    if (!base.GetInputData().isEmpty() || !newer.GetInputData().isEmpty()) {
        astrBody << Format("<h2>Input Data<br>%s</h2>", TOGGLE.arg(nInputDiv)) << DIV_HIDDEN.arg(nInputDiv);
        AppendInputTable(astrBody, base.GetInputData(), newer.GetInputData(),
                         QStringLiteral("    <td valign=\"top\" style=\"background-color: #FFFFFF\">"));
        astrBody << QStringLiteral("</div>");
    }

    QStringList astrSummary;
    for (const SYSAUDIT_SECTION& section : SECTIONS) {
        // With nEntries 0 the Common section is shown, with 1 or 2 the Changed section, and New,
        // Deleted and the standard section always appear.
        const bool bShown = section.bShown == SHOWN_ALWAYS ||
                            (section.bShown == SHOWN_ALL_ENTRIES && nEntries == 0) ||
                            (section.bShown == SHOWN_CHANGED_ONLY && (nEntries == 1 || nEntries == 2));
        if (section.bDelta != (bDelta ? 1 : 0) || !bShown)
            continue;
        const int nCount = anCounts[section.nStatus];
        astrSummary.append(
            Format("%s (%u)", QString::fromLatin1(section.pszName), static_cast<unsigned>(nCount)));
        const int nSectionDiv = nDiv++;
        // Section headings build their own switch, with the row count in place of TOGGLE's plain
        // text.
        astrBody << Format("<h2>%s<br> <span class=\"toggle\" onclick=\"toggle('div%d');\">show/hide "
                           "(%d)</span></h2>",
                           EscapeHtml(QString::fromLatin1(section.pszName)), nSectionDiv, nCount)
                 << (section.bExpanded ? DIV_SHOWN : DIV_HIDDEN).arg(nSectionDiv)
                 << Format("<p>%s</p>", EscapeHtml(QString::fromLatin1(section.pszDescription)));
        // At a detail level outside 0 to 3 a section shows only its heading and description,
        // without rows.
        if (nDetail >= 0 && nDetail <= 3) {
            bool bTable = false;
            for (SYSAUDIT_ROW& rowMade : aRows) {
                if (rowMade.nStatus != section.nStatus)
                    continue;
                // A page shows each status in one section at most: a row goes once it has been
                // seen there, so the rows are not held whole beside the page.
                const SYSAUDIT_ROW row = std::move(rowMade);
                // Marking the row as taken keeps it out of every later section. Rows skipped below
                // as unchanged are marked too.
                rowMade.nStatus = -1;
                const bool bChanged =
                    !row.strAdded.isEmpty() || !row.strChanged.isEmpty() || !row.strRemoved.isEmpty();
                // In the changed-only views, sections whose rows are not all shown drop rows that
                // have no added, changed or removed value.
                if (nEntries != 0 && !section.bAllRows && !bChanged)
                    continue;
                QList<std::pair<const char*, const QString*>> aLines;
                // The "=" line is left out only in the brief view. With nEntries 1 a common row
                // with one changed value gets one "~" line; with nEntries 2 it gets "=" and "~",
                // and the name cell spans two rows.
                if (nEntries == 0 || nEntries == 2 || section.bAllRows)
                    aLines.append({"=", &row.strSame});
                if (!row.strChanged.isEmpty())
                    aLines.append({"~", &row.strChanged});
                if (!row.strAdded.isEmpty())
                    aLines.append({"+", &row.strAdded});
                if (!row.strRemoved.isEmpty())
                    aLines.append({"-", &row.strRemoved});
                if (aLines.isEmpty())
                    continue;
                // The table head is written only before the first row that is shown, so an empty
                // section gets no table.
                if (!bTable) {
                    astrBody << QStringLiteral("<table>") << QStringLiteral("  <tr>")
                             << Format("    <th align=\"left\">%s</th>", strItemTitle)
                             << QStringLiteral("    <th align=\"center\"  >Status</th>")
                             << Format("    <th align=\"left\">%s</th>", strValueTitle)
                             << QStringLiteral("  </tr>");
                    bTable = true;
                }
                for (qsizetype i = 0; i < aLines.size(); ++i) {
                    astrBody << QStringLiteral("  <tr>");
                    if (i == 0)
                        astrBody << Format("    <td valign=\"top\" rowspan=\"%d\">%s</td>",
                                           static_cast<int>(aLines.size()), EscapeHtml(row.strName));
                    astrBody << Format("    <td align=\"center\"  >%s</td>",
                                       QString::fromLatin1(aLines[i].first))
                             << Format("    <td>%s</td>", *aLines[i].second) << QStringLiteral("  </tr>");
                }
            }
            // The legend follows only a table that was actually written.
            if (bTable)
                astrBody << QStringLiteral("</table>") << LoadTemplate(TEMPLATE_LEGEND);
            astrBody << TOP_LINK;
        }
        astrBody << QStringLiteral("</div>");
    }
    // The summary lists each shown section with its count, for example "New (3), Deleted (0),
    // Changed (5)".
    strSummary = astrSummary.join(QStringLiteral(", "));

    // Each line is "name :value". AssemblePage splits it at the first colon and trims both halves,
    // so the padding before the colon drops out.
    const QStringList astrMeta = {
        Format("tarvex_category :%s", base.GetCategory()),
        Format("tarvex_computer :%s", base.GetSysName()),
        Format("tarvex_title    :%s", base.GetTitle()),
        bDelta ? QStringLiteral("tarvex_type   :delta") : QStringLiteral("tarvex_type   :standard"),
        Format("tarvex_period :%s",
               bDelta ? PeriodText(nPeriod, base.GetTimeStart()) : Long(base.GetTimeStart())),
        Format("tarvex_remark :%s", astrIntro.join(u' ')),
    };
    // The body is moved, not copied, because it may hold a very large number of lines.
    AssemblePage(std::move(astrBody), astrMeta, base.GetTitle(), astrPage, astrMetaNames, astrMetaValues);
}

void CSysAuditReport::AssemblePage(QStringList astrBody, const QStringList& astrMeta, const QString& strTitle,
                                   QStringList& astrPage, QStringList& astrMetaNames,
                                   QStringList& astrMetaValues)
{
    QStringList astrLinks;
    // The contents links go right after the contents marker line. A body without that marker gets
    // no contents.
    const qsizetype nMarker = AnchorHeadings(astrBody, astrLinks);
    if (nMarker >= 0) {
        // The inserted block starts with the contents marker, which puts the links into the
        // frame's contents part.
        astrLinks.prepend(HtmlTemplate::MarkerLine("comment-contents"));
        InsertLines(astrBody, nMarker + 1, std::move(astrLinks));
    }

    astrMetaNames.clear();
    astrMetaValues.clear();
    QStringList astrMetaLines;
    for (const QString& strLine : astrMeta) {
        const qsizetype nColon = strLine.indexOf(u':');
        // A line without a colon becomes a name with an empty value.
        const QString strName = (nColon < 0 ? strLine : strLine.left(nColon)).trimmed();
        const QString strValue = nColon < 0 ? QString() : strLine.mid(nColon + 1).trimmed();
        astrMetaLines.append(
            Format("<META NAME=\"%s\" CONTENT=\"%s\">", EscapeHtml(strName), EscapeHtml(strValue)));
        astrMetaNames.append(strName);
        astrMetaValues.append(strValue);
    }
    // The head template gets the title, the style sheet and the meta lines in a single pass of
    // Apply.
    const QStringList astrHead = HeadFill(strTitle)
                                     .InsertAfter(QStringLiteral("OWN-META-DATA"), astrMetaLines)
                                     .Apply(LoadTemplate(TEMPLATE_HEAD));

    QStringList astrParts[3];
    int nPart = 0;
    static const char* const PART_MARKERS[] = {"comment-header", "comment-contents", "comment-main"};
    const QString astrMarkerLines[] = {HtmlTemplate::MarkerLine(PART_MARKERS[0]),
                                       HtmlTemplate::MarkerLine(PART_MARKERS[1]),
                                       HtmlTemplate::MarkerLine(PART_MARKERS[2])};
    // Marker lines are dropped and switch the part that takes the following lines. Lines before
    // the first marker go to the header part.
    for (QString& strLine : astrBody) {
        // Only a whole line equal to a marker counts. Escaped data cannot be equal to one, so it
        // never switches the part.
        const auto* pMarker = std::find(std::begin(astrMarkerLines), std::end(astrMarkerLines), strLine);
        if (pMarker == std::end(astrMarkerLines))
            astrParts[nPart].append(std::move(strLine));
        else
            nPart = static_cast<int>(pMarker - std::begin(astrMarkerLines));
    }
    // The parts hold the lines now: each step lets go of the list before it, so a large page is
    // not listed again at every step.
    astrBody = QStringList();
    CHtmlTemplateFill frame;
    for (int n = 0; n < 3; ++n)
        frame.InsertAfter(QString::fromLatin1(PART_MARKERS[n]), std::exchange(astrParts[n], QStringList()));
    QStringList astrFrame = frame.Apply(LoadTemplate(TEMPLATE_FRAME));
    // Resetting the fill frees the parts it still holds before the page is put together.
    frame = CHtmlTemplateFill();
    QStringList astrFooter = LoadTemplate(TEMPLATE_FOOTER);
    ReplaceFooterTokens(astrFooter);
    const QStringList astrEnd = LoadTemplate(TEMPLATE_END);
    astrPage = astrHead;
    astrPage.reserve(astrHead.size() + astrFrame.size() + astrFooter.size() + astrEnd.size());
    astrPage.append(std::move(astrFrame));
    astrPage << astrFooter << astrEnd;
    // The object keeps a copy of the last page it built.
    m_astrPage = astrPage;
}

void CSysAuditReport::InsertLines(QStringList& astrLines, qsizetype nAt, QStringList astrInserted)
{
    // Empty slots are made first, and the lines are then moved into them, so each inserted line is
    // moved, not copied.
    astrLines.insert(nAt, astrInserted.size(), QString());
    std::move(astrInserted.begin(), astrInserted.end(), astrLines.begin() + nAt);
}

qsizetype CSysAuditReport::AnchorHeadings(QStringList& astrBody, QStringList& astrLinks)
{
    astrLinks.clear();
    // Markers are whole lines of our own: escaped data never equals one, so a text that holds a
    // marker word stays where it is.
    const qsizetype nMarker = astrBody.indexOf(HtmlTemplate::ContentsMarkerLine());
    if (nMarker < 0)
        return -1;
    // The scan starts at the marker, so headings above it, such as the report's h1, are left out
    // of the contents.
    for (qsizetype i = nMarker; i < astrBody.size(); ++i) {
        // The lower-case copy is used only for finding tags, so "<H2>" is found as well, while the
        // line itself keeps its case.
        const QString strLower = astrBody[i].toLower();
        if (!strLower.contains(QStringLiteral("<h")))
            continue;
        qsizetype nAt = -1;
        // The tags are tried in the order h1, h2, h3, so in a line holding both an h2 and an h1
        // tag, the h1 is the one anchored.
        for (const char* pszTag : {"<h1>", "<h2>", "<h3>"}) {
            nAt = strLower.indexOf(QLatin1String(pszTag));
            if (nAt >= 0)
                break;
        }
        if (nAt < 0)
            continue;
        // The link text runs from after the tag up to the next '<'. "<h2>Flags<br>..." gives
        // "Flags". When '<' comes first, the whole rest of the line is kept.
        QString strHeading = astrBody[i].mid(nAt + 4);
        const qsizetype nLess = strHeading.indexOf(u'<');
        if (nLess > 0)
            strHeading.truncate(nLess);
        const int nBookmark = static_cast<int>(astrLinks.size());
        // The anchor goes just before the heading tag. Bookmarks are numbered from 0 in page
        // order, as BM00000, BM00001 and so on.
        astrBody[i] =
            Format("%s<a name=\"BM%05d\">%s</a>", astrBody[i].left(nAt), nBookmark, astrBody[i].mid(nAt));
        astrLinks.append(Format("<a href=\"#BM%05d\">%s</a><br>", nBookmark, strHeading));
    }
    return nMarker;
}

QStringList CSysAuditReport::LoadTemplate(unsigned nResource)
{
    // Templates are loaded once for each resource id and kept; every call returns a copy.
    const auto it = m_mapTemplates.constFind(nResource);
    if (it != m_mapTemplates.constEnd())
        return *it;
    const QStringList astrLines = HtmlTemplate::Load(nResource);
    m_mapTemplates.insert(nResource, astrLines);
    return astrLines;
}

CHtmlTemplateFill CSysAuditReport::HeadFill(const QString& strTitle)
{
    CHtmlTemplateFill fill;
    // The title is escaped before it replaces its token. The style template is inserted after the
    // STYLE-SHEET line, which is matched without regard to case.
    fill.Replace(QStringLiteral("REPORT-TITLE"), EscapeHtml(strTitle))
        .InsertAfter(QStringLiteral("STYLE-SHEET"), LoadTemplate(TEMPLATE_STYLE), Qt::CaseInsensitive);
    return fill;
}

void CSysAuditReport::ReplaceFooterTokens(QStringList& astrLines)
{
    HtmlTemplate::ReplaceFooterTokens(astrLines);
}

void CSysAuditReport::CopyGraphics(const QString& strFolder)
{
    // The empty line sets the copy log apart from what came before.
    AddLog(QString());
    AddLog(QStringLiteral("Copying Graphics"));
    for (const char* pszName : {"shading.gif", "viewer.gif"}) {
        // The pictures are the program's own resources: the program folder holds no data.
        const QString strSource = Format(":/sysaudit/%s", QString::fromLatin1(pszName));
        const QString strTarget = Format("%s/%s", strFolder, QString::fromLatin1(pszName));
        // The folder may be one that others can write (the window's destination): the picture is
        // made new, never through a link, and one already there (or a link) is left as it is.
        if (const QFileInfo target(strTarget); target.exists() || target.isSymLink())
            continue;
        AddLog(Format("Copying '%s'", strSource));
        AddLog(Format("     to '%s'", strTarget));
        QFile source(strSource);
        // A resource that cannot be opened is logged as a failed copy. ERROR_FILE_EXISTS is not
        // logged as a failure, since it means a file appeared at the target after the check above.
        const DWORD nError = source.open(QIODevice::ReadOnly)
                                 ? SharedFiles::CreateNewFile(strTarget, FileScope::Machine, source.readAll())
                                 : ERROR_FILE_NOT_FOUND;
        if (nError != ERROR_SUCCESS && nError != ERROR_FILE_EXISTS)
            AddLog(Format("Error copying '%s'", strTarget));
    }
}
