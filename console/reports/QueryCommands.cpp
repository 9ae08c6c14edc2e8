/*
 * Maps each report kind to its apply code, its file-dialog words, its global saved-query list and
 * its query type, and carries out a report window's query commands through its CQueryCommandHost.
 * These commands apply a saved query, quick time frame or default; edit or create a query in the
 * kind's dialog; save the current query into the list; and load the whole list from a text file or
 * save it to one. WithQueryDefs is the single switch from a platform number to its typed list, and
 * the typed helpers build on it. Edits to a global list made by these commands end in SaveList,
 * which writes the list and reports a failure.
 */
#include "console/reports/QueryCommands.h"

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/TextFile.h"

#include <QFile>

#include <utility>

namespace {

// One row per report kind; the lookups below scan KIND_CODES linearly.
struct KIND_CODE
{
    ReportPlatform nPlatform;
    int nApplyCode;
    // The kind's words in the titles of the query-file dialogs.
    const char16_t* pszFileDialogName;
};

constexpr KIND_CODE KIND_CODES[] = {
    {PLATFORM_WINDOWS, APPLY_QUERY_WINDOWS, u"a Windows"},
    {PLATFORM_SYSLOG, APPLY_QUERY_SYSLOG, u"a Syslog"},
    {PLATFORM_SNMP, APPLY_QUERY_SNMP, u"a SNMP"},
    {PLATFORM_OPENVMS, APPLY_QUERY_OPENVMS, u"an OpenVMS"},
    {PLATFORM_OTHER, APPLY_QUERY_OTHER, u"a Other"},
    {PLATFORM_ALL, APPLY_QUERY_ALL, u"a ALL"},
};

// Returns a pointer into the static table, valid for the whole run; null for a number without a
// row.
const KIND_CODE* FindKind(int nPlatform)
{
    for (const KIND_CODE& kind : KIND_CODES) {
        if (kind.nPlatform == nPlatform)
            return &kind;
    }
    return nullptr;
}

// Calls f with the global list of the kind (typed); returns what f returns, or fallback for a
// number without a list.
template <typename F, typename R> R WithQueryDefs(int nPlatform, R fallback, F&& f)
{
    // Each case passes a list of a different static type, so f is either a generic lambda or takes
    // the common base, as QueryDefsOf does.
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return f(CLogQueryDefsWindows::GetQueryDefs());
    case PLATFORM_SYSLOG:
        return f(CLogQueryDefsSyslog::GetQueryDefs());
    case PLATFORM_SNMP:
        return f(CLogQueryDefsSNMP::GetQueryDefs());
    case PLATFORM_OPENVMS:
        return f(CLogQueryDefsOpenVMS::GetQueryDefs());
    case PLATFORM_OTHER:
        return f(CLogQueryDefsOther::GetQueryDefs());
    case PLATFORM_ALL:
        return f(CLogQueryDefsALL::GetQueryDefs());
    default:
        return fallback;
    }
}

// The query type a list holds, deduced from the pointer that GetAt returns: if GetAt returns X*,
// this is X.
template <typename Defs> using QueryOfDefs = std::remove_pointer_t<decltype(std::declval<Defs&>().GetAt(0))>;

// A new empty list of the kind, to read a file into without touching the global one.
std::unique_ptr<CLogQueryDefsCore> NewQueryDefsOf(int nPlatform)
{
    // The lambda's return type is fixed to the base pointer so that every branch agrees with the
    // fallback.
    return WithQueryDefs(nPlatform, std::unique_ptr<CLogQueryDefsCore>(),
                         [](auto& defs) -> std::unique_ptr<CLogQueryDefsCore> {
                             return std::make_unique<std::remove_reference_t<decltype(defs)>>();
                         });
}

// Compares the addresses of the kind descriptions, so two queries are of the same kind only when
// Kind() returns the same object for both.
bool SameKind(const CLogQueryCore& left, const CLogQueryCore& right)
{
    return &left.Kind() == &right.Kind();
}

} // namespace

// ---- Tables ----------------------------------------------------------------------------------------

const QUICK_TIME_FRAME QUICK_TIME_FRAMES[4] = {
    {PICK_LAST_6_HOURS, u"Last 6 Hours", 21600},
    {PICK_LAST_12_HOURS, u"Last 12 Hours", 43200},
    {PICK_LAST_24_HOURS, u"Last 24 Hours", 86400},
    {PICK_TODAY, u"Today", QUERY_RANGE_TODAY},
};

// 0 for a platform number without a kind.
int ApplyCodeOf(int nPlatform)
{
    const KIND_CODE* pKind = FindKind(nPlatform);
    return pKind ? pKind->nApplyCode : 0;
}

// The reverse lookup; a code that no kind has gives 0.
int PlatformOfApplyCode(int nCode)
{
    for (const KIND_CODE& kind : KIND_CODES) {
        if (kind.nApplyCode == nCode)
            return kind.nPlatform;
    }
    return 0;
}

// Null for a pick that is no quick time frame; OnApplyQuery then reads it as a saved-query index.
const QUICK_TIME_FRAME* FindQuickTimeFrame(int nPick)
{
    for (const QUICK_TIME_FRAME& frame : QUICK_TIME_FRAMES) {
        if (frame.nPick == nPick)
            return &frame;
    }
    return nullptr;
}

// Starting from the defaults drops every earlier condition, so only the frame's range applies;
// BuildSQL renews the SQL text after the change.
void ApplyQuickTimeFrame(CLogQueryCore& query, const QUICK_TIME_FRAME& frame)
{
    query.SetDefaults();
    query.SetRange(frame.nRange);
    query.SetFlags(QUERY_FLAG_RANGE);
    query.SetName(frame.strName.toString());
    query.BuildSQL();
}

// A default query of the kind's concrete type, so that copies into it keep the kind's own fields;
// null for an unknown kind.
std::unique_ptr<CLogQueryCore> NewQueryOf(int nPlatform)
{
    return WithQueryDefs(nPlatform, std::unique_ptr<CLogQueryCore>(),
                         [](auto& defs) -> std::unique_ptr<CLogQueryCore> {
                             return std::make_unique<QueryOfDefs<std::remove_reference_t<decltype(defs)>>>();
                         });
}

// The global list itself, not a copy; null for an unknown kind.
CLogQueryDefsCore* QueryDefsOf(int nPlatform)
{
    return WithQueryDefs(nPlatform, static_cast<CLogQueryDefsCore*>(nullptr),
                         [](CLogQueryDefsCore& defs) { return &defs; });
}

const CLogQueryCore* SavedQueryAt(int nPlatform, int nIndex)
{
    return WithQueryDefs(nPlatform, static_cast<const CLogQueryCore*>(nullptr),
                         [&](auto& defs) -> const CLogQueryCore* {
                             // A stale or negative index gives null instead of reaching GetAt.
                             if (nIndex < 0 || nIndex >= defs.GetCount())
                                 return nullptr;
                             return defs.GetAt(nIndex);
                         });
}

void AddSavedQuery(int nPlatform, const CLogQueryCore& query)
{
    WithQueryDefs(nPlatform, 0, [&](auto& defs) {
        using Query = QueryOfDefs<std::remove_reference_t<decltype(defs)>>;
        // A query whose dynamic type is not the list's query type is not added.
        if (const auto* pQuery = dynamic_cast<const Query*>(&query))
            defs.Add(*pQuery);
        return 0;
    });
}

void ReplaceSavedQuery(int nPlatform, const QString& strName, const CLogQueryCore& query)
{
    WithQueryDefs(nPlatform, 0, [&](auto& defs) {
        using Query = QueryOfDefs<std::remove_reference_t<decltype(defs)>>;
        // Replace finds the entry by name; a query of another type is not stored.
        if (const auto* pQuery = dynamic_cast<const Query*>(&query))
            defs.Replace(strName, *pQuery);
        return 0;
    });
}

// True only for Yes.
bool AskOverwriteQuery(QObject* pParent)
{
    return CPrompter::Get().MessageBox(
               pParent,
               QStringLiteral(
                   "A query already exists with this title - do you want to overwrite this query?"),
               QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// For example, PLATFORM_SYSLOG gives "Select a Syslog Query Definitions file"; an unknown kind
// gives an empty title.
QString QueryFileDialogTitle(int nPlatform)
{
    const KIND_CODE* pKind = FindKind(nPlatform);
    return pKind ? Format("Select %s Query Definitions file", QString::fromUtf16(pKind->pszFileDialogName))
                 : QString();
}

namespace {

// The file dialog of Load Queries from File and Save Queries to File, on the kind's last file.
FILE_DIALOG QueryFileDialog(int nPlatform, const QString& strPath)
{
    FILE_DIALOG dialog;
    dialog.strTitle = QueryFileDialogTitle(nPlatform);
    dialog.strPath = strPath;
    // The filter is in the pipe-separated form, with description and pattern pairs ended by a
    // double bar.
    dialog.strFilter = QStringLiteral("Text Files (*.TXT)|*.TXT||");
    dialog.strDefaultExt = QStringLiteral(".txt");
    return dialog;
}

} // namespace

// A data path P gives P.bak; the result is empty when the kind has no list or the list has no data
// path.
QString CReportQueryCommands::BackupPath(int nPlatform)
{
    const CLogQueryDefsCore* pDefs = QueryDefsOf(nPlatform);
    const QString strDataPath = pDefs ? pDefs->GetDataPath() : QString();
    return strDataPath.isEmpty() ? QString() : strDataPath + QStringLiteral(".bak");
}

// ---- Commands --------------------------------------------------------------------------------------

int CReportQueryCommands::Ask(const QString& strText, const QString& strCaption, unsigned nType)
{
    // Every prompt of the commands is parented to the host's prompt parent.
    return CPrompter::Get().MessageBox(m_host.PromptParent(), strText, strCaption, nType);
}

void CReportQueryCommands::OnApplyQuery(const APPLY_QUERY& apply)
{
    const int nPlatform = m_host.GetPlatform();
    // These codes copy the carried query into the kind they name.
    if (apply.nKind >= APPLY_QUERY_SNMP && apply.nKind <= APPLY_QUERY_OTHER) {
        // The copy goes to the kind the code names, whatever kind the view shows.
        CLogQueryCore& target = m_host.QueryOf(PlatformOfApplyCode(apply.nKind));
        // A null query or one of another kind leaves the target as it is, yet the view is still
        // refreshed below.
        if (apply.pQuery && SameKind(*apply.pQuery, target))
            target = *apply.pQuery;
    } else if (apply.nKind == APPLY_QUERY_PICK) {
        // Edit, Save and New return without a refresh, because those paths load or store on their
        // own.
        CLogQueryCore& current = m_host.QueryOf(nPlatform);
        switch (apply.nPick) {
        case PICK_EDIT_QUERY:
            EditQuery(false);
            return;
        case PICK_SAVE_QUERY:
            OnSaveQuery();
            return;
        case PICK_NEW_QUERY:
            EditQuery(true);
            return;
        case PICK_DEFAULT_QUERY:
            current.SetDefaults();
            break;
        default:
            // Quick frames are looked up before saved indexes, so a frame's pick number never
            // reaches the index lookup; a negative pick that is no frame only refreshes.
            if (const QUICK_TIME_FRAME* pFrame = FindQuickTimeFrame(apply.nPick)) {
                ApplyQuickTimeFrame(current, *pFrame);
            } else if (apply.nPick >= 0) {
                // A side bar that is behind the list names an index that is gone: nothing to run.
                const CLogQueryCore* pSaved = SavedQueryAt(nPlatform, apply.nPick);
                if (!pSaved)
                    return;
                current = *pSaved;
            }
            break;
        }
    }
    // Reached for each code that did not return above, including codes that match neither branch.
    m_host.Refresh();
}

void CReportQueryCommands::OnQuery(const CLogQueryCore& query)
{
    // A query of another kind would be run against the wrong table.
    if (!SameKind(query, m_host.QueryOf(m_host.GetPlatform())))
        return;
    // The copy goes into a fresh object of the kind's type, so BuildSQL does not touch the
    // caller's query.
    std::unique_ptr<CLogQueryCore> pLoad = NewQueryOf(m_host.GetPlatform());
    *pLoad = query;
    pLoad->BuildSQL();
    m_host.LoadQuery(*pLoad);
}

bool CReportQueryCommands::CanEditQuery() const
{
    const int nPlatform = m_host.GetPlatform();
    // The Other kind has no dialog: its command only stores the current query.
    return nPlatform == PLATFORM_OTHER || bool(m_host.QueryDialog(nPlatform));
}

void CReportQueryCommands::EditQuery(bool bNew)
{
    const int nPlatform = m_host.GetPlatform();
    const CQueryCommandHost::QueryDialogRunner runDialog = m_host.QueryDialog(nPlatform);
    if (nPlatform != PLATFORM_OTHER && !runDialog)
        return;

    const std::optional<DWORD> selected = m_host.FirstSelectedKey();
    // Editing never asks; a new query without a selection goes on only after Yes.
    if (bNew && !selected &&
        Ask(QStringLiteral("If you select an entry before starting this option then the selected entry is "
                           "loaded into the query editor.\n\nContinue with an empty definition?"),
            QStringLiteral("Create New Query"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    CLogQueryCore& current = m_host.QueryOf(nPlatform);
    if (nPlatform == PLATFORM_OTHER) {
        // The name before is the current name itself, so an existing entry is updated without the
        // overwrite question.
        StoreEdited(nPlatform, current, current.GetName());
        return;
    }

    // Cancel sets the current query back to this copy, whatever the dialog changed in the
    // meantime.
    std::unique_ptr<CLogQueryCore> pBackup = NewQueryOf(nPlatform);
    *pBackup = current;
    std::unique_ptr<CLogQueryCore> pEdit = NewQueryOf(nPlatform);
    if (!bNew)
        *pEdit = current;
    else if (selected)
        m_host.InitFromRecord(*selected, *pEdit);
    // StoreEdited uses this name to tell an update of the edited entry from a clash with another
    // one.
    const QString strNameBefore = pEdit->GetName();

    // What the list shows, so that OK loads only when the dialog leaves a different query.
    std::unique_ptr<CLogQueryCore> pShown = NewQueryOf(nPlatform);
    *pShown = current;
    pShown->BuildSQL();
    QString strShownSQL = pShown->GetSQL();
    unsigned nShownMax = pShown->GetMaxRecords();
    // Each Apply loads the query and records it as shown, so that an OK without further changes
    // does not load it a second time.
    const auto apply = [&](const CLogQueryCore& query) {
        OnQuery(query);
        std::unique_ptr<CLogQueryCore> pApplied = NewQueryOf(nPlatform);
        *pApplied = query;
        pApplied->BuildSQL();
        strShownSQL = pApplied->GetSQL();
        nShownMax = pApplied->GetMaxRecords();
    };

    // A false result counts as Cancel: the current query is restored and the database view is
    // refreshed.
    if (!runDialog(m_host.PromptParent(), nPlatform, *pEdit, apply)) {
        current = *pBackup;
        m_host.PostRefreshDb();
        return;
    }
    current = *pEdit;
    pEdit->BuildSQL();
    // For example, Apply followed by OK with no further edit gives the same SQL and limit, so no
    // second load happens.
    if (pEdit->GetSQL() != strShownSQL || pEdit->GetMaxRecords() != nShownMax)
        OnQuery(*pEdit);
    // What Apply loaded ran before the query became the current one, under the old title.
    m_host.UpdateTitle();
    StoreEdited(nPlatform, current, strNameBefore);
}

void CReportQueryCommands::StoreEdited(int nPlatform, const CLogQueryCore& query,
                                       const QString& strNameBefore)
{
    const QString& strName = query.GetName();
    // Unnamed queries and those named as the default are never stored.
    if (strName.isEmpty() || strName == DEFAULT_QUERY_NAME)
        return;
    const CLogQueryDefsCore* pDefs = QueryDefsOf(nPlatform);
    if (!pDefs)
        return;
    if (pDefs->Exists(strName)) {
        // The saved query that was being edited is updated; one that only shares the new name is
        // another query and is overwritten only on the user's word.
        if (strName != strNameBefore && !AskOverwriteQuery(m_host.PromptParent()))
            return;
        ReplaceSavedQuery(nPlatform, strName, query);
    } else {
        AddSavedQuery(nPlatform, query);
        // A new entry is sorted into place and the side bars are reloaded; a replaced entry keeps
        // its position.
        QueryDefsOf(nPlatform)->SortByName();
        m_host.ReloadSideBars();
    }
    SaveList(nPlatform);
}

void CReportQueryCommands::SaveList(int nPlatform)
{
    QString strError;
    // Expects a kind that has a list, since the result is used without a check.
    if (QueryDefsOf(nPlatform)->Save(&strError))
        return;
    // The query stays in the list of this run only: after a restart it would be gone or different,
    // which the user must hear now, not find in the Logfile.
    CActivityLog::AddLine(LOG_ERROR, strError);
    Ask(Format("The saved queries could not be written, so they will not be there after a restart.\n%s",
               strError),
        QStringLiteral("Saved Queries"), MB_OK | MB_ICONERROR);
}

void CReportQueryCommands::OnSaveQuery()
{
    const int nPlatform = m_host.GetPlatform();
    CLogQueryCore& current = m_host.QueryOf(nPlatform);
    // An empty answer means the dialog was cancelled, and nothing changes.
    const std::optional<CQueryCommandHost::SAVE_QUERY_ANSWER> answer =
        m_host.RunSaveQueryDialog(current.GetName(), nPlatform);
    if (!answer)
        return;
    // The name is set before storing, so the list entry carries the new title.
    current.SetName(answer->strTitle);
    m_host.UpdateTitle();
    if (answer->bReplace) {
        ReplaceSavedQuery(nPlatform, answer->strTitle, current);
    } else {
        AddSavedQuery(nPlatform, current);
        QueryDefsOf(nPlatform)->SortByName();
        m_host.ReloadSideBars();
    }
    SaveList(nPlatform);
}

void CReportQueryCommands::OnLoadQueries()
{
    const int nPlatform = m_host.GetPlatform();
    // A reference into the host, so the chosen path is remembered for the next dialog even when
    // the load fails.
    QString& strPath = m_host.QueryFileOf(nPlatform);
    FILE_DIALOG dialog = QueryFileDialog(nPlatform, strPath);
    dialog.bMustExist = true;
    if (const std::optional<QString> chosen = CPrompter::Get().OpenFileName(m_host.PromptParent(), dialog)) {
        strPath = *chosen;
        LoadQueriesFromFile(nPlatform, strPath);
    }
    // Also after Cancel: the side bars show the lists as they are.
    m_host.ReloadSideBars();
}

void CReportQueryCommands::OnSaveQueries()
{
    const int nPlatform = m_host.GetPlatform();
    QString& strPath = m_host.QueryFileOf(nPlatform);
    FILE_DIALOG dialog = QueryFileDialog(nPlatform, strPath);
    dialog.bOverwritePrompt = true;
    if (const std::optional<QString> chosen = CPrompter::Get().SaveFileName(m_host.PromptParent(), dialog)) {
        strPath = *chosen;
        SaveQueriesToFile(nPlatform, strPath);
    }
}

bool CReportQueryCommands::LoadQueriesFromFile(int nPlatform, const QString& strPath, QString* pstrError)
{
    CLogQueryDefsCore* pDefs = QueryDefsOf(nPlatform);
    if (!pDefs)
        return false;
    // Logs, shows and returns the error, then gives false; every failure below goes through it.
    const auto fail = [&](const QString& strError) {
        CActivityLog::AddLine(LOG_ERROR, strError);
        Ask(strError, QStringLiteral("Load Queries from File"), MB_OK | MB_ICONERROR);
        if (pstrError)
            *pstrError = strError;
        return false;
    };
    if (pstrError)
        pstrError->clear();

    // Only the header tells the kinds' files apart; a file of another kind would be read as
    // queries of this one, its filters landing in the wrong fields.
    const QString strTitle = pDefs->GetTitle();
    // ReadContents is compared with the list's title, so its value is the file's header; a file
    // without one shows "(none)" in the message.
    const CTextFile file(strPath);
    const std::optional<QString> strContents = file.ReadContents();
    if (!file.GetReadProblem().isEmpty())
        return fail(Format("The queries were not loaded: %s.", file.GetReadProblem()));
    if (strContents != strTitle)
        return fail(Format("%s is not a file of %s: its title is \"%s\".", strPath, strTitle,
                           strContents.value_or(QStringLiteral("(none)"))));

    // Read it aside first: a damaged file or one without queries replaces nothing.
    std::unique_ptr<CLogQueryDefsCore> pRead = NewQueryDefsOf(nPlatform);
    QString strReadError;
    if (!pRead->ReadFile(strPath, &strReadError))
        return fail(strReadError);
    if (pRead->GetCount() == 0)
        return fail(Format("%s holds no queries.", strPath));

    const QString strBackup = BackupPath(nPlatform);
    // An empty list is replaced without a question and without a backup.
    if (pDefs->GetCount() > 0) {
        if (Ask(Format("The %d saved queries of this kind will be replaced by the %d queries of %s.\n"
                       "The present queries are kept in %s.\n\nReplace the saved queries?",
                       pDefs->GetCount(), pRead->GetCount(), strPath, strBackup),
                QStringLiteral("Load Queries from File"), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // Cancel reports "cancelled" to the caller, but nothing is logged or shown.
            if (pstrError)
                *pstrError = QStringLiteral("cancelled");
            return false;
        }
        QString strBackupError;
        // A failed backup stops the load before anything is replaced.
        if (!pDefs->WriteFile(strBackup, &strBackupError))
            return fail(Format("The saved queries were not replaced: they could not be kept in %s - %s",
                               strBackup, strBackupError));
        CActivityLog::Log(LOG_INFO, "The saved %s queries were kept in %s before %s replaced them",
                          GetPlatformName(nPlatform), strBackup, strPath);
    }

    QString strError;
    // The global list reads the same file again instead of taking pRead over.
    if (!pDefs->ReadFile(strPath, &strError))
        return fail(strError);
    // The loaded queries are written to the list's data file, so they are still there after a
    // restart.
    SaveList(nPlatform);
    return true;
}

bool CReportQueryCommands::SaveQueriesToFile(int nPlatform, const QString& strPath, QString* pstrError)
{
    CLogQueryDefsCore* pDefs = QueryDefsOf(nPlatform);
    if (!pDefs)
        return false;
    QString strError;
    // Success clears the caller's error text; a failure is logged, shown and returned.
    if (pDefs->WriteFile(strPath, &strError)) {
        if (pstrError)
            pstrError->clear();
        return true;
    }
    CActivityLog::AddLine(LOG_ERROR, strError);
    Ask(strError, QStringLiteral("Save Queries to File"), MB_OK | MB_ICONERROR);
    if (pstrError)
        *pstrError = strError;
    return false;
}
