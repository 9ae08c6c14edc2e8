/*
 * Connects a report view's query, data-kind, database, show-mode and SQL-trace commands to a
 * command registry, and answers the query messages sent to the view. The constructor installs this
 * object as the view's event filter, builds every command from COMMAND_TEXTS and hooks both
 * show-mode radio buttons. Most handlers forward to the view or to m_logic, and m_logic reaches
 * back into the view through the CQueryCommandHost overrides here, which read and write the view's
 * members directly. The query-dialog runner lives in one process-wide slot, shared by every view.
 * The view's own query commands at the end forward to Logic().
 */
#include "console/reports/ReportViewQueries.h"

#include "Common/Format.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/reports/SaveQueryDlg.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/UserToggle.h"

#include <QAction>
#include <QRadioButton>

namespace {

// Empty until SetQueryDialogRunner is called; QueryDialog hands it out for every kind except
// Other.
CReportViewQueries::QueryDialogRunner& RunnerSlot()
{
    static CReportViewQueries::QueryDialogRunner s_runner;
    return s_runner;
}

using C = CReportViewQueries;

// The text after the newline becomes the command's label, and the whole string is passed along
// with it. Example: "Define a new query\nNew Query" gives the label "New Query". Zero entries
// carry no text and make no command.
constexpr C::COMMAND_TEXT COMMAND_TEXTS[] = {
    {C::ID_NEW_QUERY, u"Define a new query\nNew Query"},
    {C::ID_EDIT_QUERY, u"Edit current query\nEdit Current Query"},
    {C::ID_SAVE_QUERY, u"Save the current query\nSave Query"},
    {0, nullptr},
    {C::ID_LOAD_QUERIES, u"Load queries from file\nLoad Queries from File"},
    {C::ID_SAVE_QUERIES, u"Save queries to a file\nSave Queries to File"},
    {0, nullptr},
    {C::ID_WINDOWS_RECORDS, u"Display Windows event log records\nWindows Event Log Records"},
    {C::ID_SYSLOG_RECORDS, u"Display syslog records\nSyslog Records"},
    {C::ID_SNMP_RECORDS, u"Display SNMP trap records\nSNMP Trap Records"},
    {C::ID_OPENVMS_RECORDS, u"OpenVMS audit trail records\nOpenVMS Audit Trail Records"},
    {C::ID_OTHER_RECORDS, u"Display Other records (ORACLE, custom logts, ...)\nOther Log Records"},
    {C::ID_ALL_RECORDS, u"Display all records\nAll Records"},
    {0, nullptr},
    {C::ID_PRIMARY_DATABASE, u"Select the primary database\nPrimary Database"},
    {C::ID_SECONDARY_DATABASE, u"Select the secondary database\nSelect Secondary Database"},
    {C::ID_COMPLETE_DATABASE, u"Select the complete database\nSelect Complete Database"},
    {0, nullptr},
    {C::ID_SHOW_SQL, u"Show SQL Parameters (for performance tracing)\nShow SQL"},
};

// Pairs a data-kind command with the platform it switches to and shows as checked.
struct KIND_COMMAND
{
    quint32 nID;
    ReportPlatform nPlatform;
};

constexpr KIND_COMMAND KIND_COMMANDS[] = {
    {C::ID_WINDOWS_RECORDS, PLATFORM_WINDOWS}, {C::ID_SYSLOG_RECORDS, PLATFORM_SYSLOG},
    {C::ID_SNMP_RECORDS, PLATFORM_SNMP},       {C::ID_OPENVMS_RECORDS, PLATFORM_OPENVMS},
    {C::ID_OTHER_RECORDS, PLATFORM_OTHER},     {C::ID_ALL_RECORDS, PLATFORM_ALL},
};

// Pairs a database command with the database setting it selects.
struct DATABASE_COMMAND
{
    quint32 nID;
    int nDatabase;
};

constexpr DATABASE_COMMAND DATABASE_COMMANDS[] = {
    {C::ID_PRIMARY_DATABASE, CDatabaseSettings::PRIMARY},
    {C::ID_SECONDARY_DATABASE, CDatabaseSettings::SECONDARY},
    {C::ID_COMPLETE_DATABASE, CDatabaseSettings::COMPLETE},
};

} // namespace

// m_logic receives this object as its host, so its calls come back through the overrides below.
// Both mode buttons call OnShowMode whatever the toggle's value.
CReportViewQueries::CReportViewQueries(CReportView* pView)
    : QObject(pView), m_pView(pView), m_logic(*this), m_commands(this)
{
    pView->installEventFilter(this);
    CreateCommands();
    for (QRadioButton* pMode : {pView->m_btnShowAll, pView->m_btnHideRead})
        OnUserToggle(pMode, this, [this](bool) { OnShowMode(); });
}

void CReportViewQueries::SetQueryDialogRunner(QueryDialogRunner runner)
{
    RunnerSlot() = std::move(runner);
}

// The table as it stands, with its zero separator entries included.
std::span<const CReportViewQueries::COMMAND_TEXT> CReportViewQueries::CommandTexts()
{
    return COMMAND_TEXTS;
}

// Zero ids are skipped, so each command is added exactly once, with its label taken from the
// second line of its text.
void CReportViewQueries::CreateCommands()
{
    for (const COMMAND_TEXT& command : COMMAND_TEXTS) {
        if (command.nID != 0) {
            const QString strPromptTip = QString::fromUtf16(command.pszPromptTip);
            m_commands.Add(command.nID, strPromptTip.section(u'\n', 1, 1), strPromptTip);
        }
    }
    m_commands.SetHandler(ID_SAVE_QUERY, [this] { m_pView->OnSaveQuery(); });
    m_commands.SetHandler(ID_LOAD_QUERIES, [this] { m_pView->OnLoadQueries(); });
    m_commands.SetHandler(ID_SAVE_QUERIES, [this] { m_pView->OnSaveQueries(); });
    m_commands.SetHandler(ID_NEW_QUERY, [this] { m_pView->EditQuery(TRUE); });
    m_commands.SetHandler(ID_EDIT_QUERY, [this] { m_pView->EditQuery(FALSE); });
    // Both open the kind's query dialog, which may not be there.
    for (const quint32 nID : {ID_NEW_QUERY, ID_EDIT_QUERY})
        m_commands.SetUpdateHandler(nID, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_logic.CanEditQuery()); });

    for (const DATABASE_COMMAND& command : DATABASE_COMMANDS) {
        m_commands.SetHandler(command.nID,
                              [this, nDatabase = command.nDatabase] { SelectDatabase(nDatabase); });
        // Primary and secondary are enabled only when the database settings allow updates for
        // them, complete always is; the database the view uses is shown checked.
        m_commands.SetUpdateHandler(command.nID, [this, nDatabase = command.nDatabase](CCmdUI& cmdUI) {
            CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
            cmdUI.Enable(nDatabase == CDatabaseSettings::PRIMARY ? pDatabases->GetPrimaryUpdate() != FALSE
                         : nDatabase == CDatabaseSettings::SECONDARY
                             ? pDatabases->GetSecondaryUpdate() != FALSE
                             : true);
            cmdUI.SetCheck(m_pView->m_nDatabase == nDatabase);
        });
    }

    // Each kind command switches the view's platform and is checked while that kind is shown.
    for (const KIND_COMMAND& command : KIND_COMMANDS) {
        m_commands.SetHandler(command.nID,
                              [this, nPlatform = command.nPlatform] { m_pView->SetPlatform(nPlatform); });
        m_commands.SetUpdateHandler(command.nID, [this, nPlatform = command.nPlatform](CCmdUI& cmdUI) {
            cmdUI.SetCheck(m_pView->m_nPlatform == nPlatform);
        });
    }

    // Flips the view's trace flag; the update handler shows the flag's current value.
    m_commands.SetHandler(ID_SHOW_SQL, [this] { m_pView->m_bSQLTrace = !m_pView->m_bSQLTrace; });
    m_commands.SetUpdateHandler(ID_SHOW_SQL, [this](CCmdUI& cmdUI) { cmdUI.SetCheck(m_pView->m_bSQLTrace); });
}

// The choice is stored first, so the refresh runs against the new database.
void CReportViewQueries::SelectDatabase(int nDatabase)
{
    m_pView->m_nDatabase = nDatabase;
    Refresh();
}

// The controls are read into the view's members (DoDataExchange with true) before the refresh, so
// the reload uses the new mode.
void CReportViewQueries::OnShowMode()
{
    m_pView->DoDataExchange(true);
    Refresh();
}

// Order matters: a nMsgQuery carrying APPLIED_QUERY is tried first, and one without those
// parameters falls to the check below and is swallowed. An applied query with a null pointer is
// consumed and ignored. All other events go on to the base filter.
bool CReportViewQueries::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pView) {
        if (auto* pApply = MessageParams<APPLY_QUERY>(pEvent, RegisteredMessage::nMsgApplyQuery)) {
            m_pView->OnApplyQuery(*pApply);
            return true;
        }
        if (auto* pApplied = MessageParams<APPLIED_QUERY>(pEvent, RegisteredMessage::nMsgQuery)) {
            if (pApplied->pQuery)
                m_pView->OnQuery(*pApplied->pQuery);
            return true;
        }
        if (auto* pGet = MessageParams<GET_PLATFORM>(pEvent, RegisteredMessage::nMsgGetPlatform)) {
            pGet->nPlatform = m_pView->OnGetPlatform();
            return true;
        }
        // A query as SQL text is never run: the view loads only query objects.
        if (pEvent->type() == RegisteredMessage::nMsgQuery)
            return true;
    }
    return QObject::eventFilter(pWatched, pEvent);
}

// ---- What the commands see of the view ---------------------------------------------------------------

int CReportViewQueries::GetPlatform() const
{
    return m_pView->m_nPlatform;
}

CLogQueryCore& CReportViewQueries::QueryOf(int nPlatform)
{
    return m_pView->QueryOf(nPlatform);
}

// Returns a reference to the view's own member, so the caller can change the stored file name; any
// kind not listed, PLATFORM_ALL among them, uses the ALL file.
QString& CReportViewQueries::QueryFileOf(int nPlatform)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return m_pView->m_strQueryFileWindows;
    case PLATFORM_SYSLOG:
        return m_pView->m_strQueryFileSyslog;
    case PLATFORM_SNMP:
        return m_pView->m_strQueryFileSNMP;
    case PLATFORM_OPENVMS:
        return m_pView->m_strQueryFileOpenVMS;
    case PLATFORM_OTHER:
        return m_pView->m_strQueryFileOther;
    default:
        return m_pView->m_strQueryFileALL;
    }
}

void CReportViewQueries::Refresh()
{
    m_pView->OnRefresh();
}

void CReportViewQueries::LoadQuery(const CLogQueryCore& query)
{
    m_pView->LoadRecords(query);
}

// Empty when no row is selected; otherwise the first selected row's key.
std::optional<DWORD> CReportViewQueries::FirstSelectedKey() const
{
    const CReportListCtrl* pList = m_pView->m_lstRecords;
    const int nItem = pList->FindFirstItemInState(ITEM_STATE_SELECTED);
    if (nItem < 0)
        return std::nullopt;
    return pList->GetItemData(nItem);
}

// False when the key is not in the current kind's map, and the query is then left untouched. A
// kind not listed uses the ALL map and query.
bool CReportViewQueries::InitFromRecord(DWORD dwKey, CLogQueryCore& query)
{
    const auto init = [&](const auto& mapRecords, auto& typedQuery) {
        const auto* pRecord = mapRecords.Find(dwKey);
        if (!pRecord)
            return false;
        typedQuery.InitFromRecord(*pRecord);
        return true;
    };
    // The query is a new one of the view's kind (NewQueryOf), so the casts hold.
    switch (GetPlatform()) {
    case PLATFORM_WINDOWS:
        return init(m_pView->m_mapRecordsWindows, static_cast<CLogQueryWindows&>(query));
    case PLATFORM_SYSLOG:
        return init(m_pView->m_mapRecordsSyslog, static_cast<CLogQuerySyslog&>(query));
    case PLATFORM_SNMP:
        return init(m_pView->m_mapRecordsSNMP, static_cast<CLogQuerySNMP&>(query));
    case PLATFORM_OPENVMS:
        return init(m_pView->m_mapRecordsOpenVMS, static_cast<CLogQueryOpenVMS&>(query));
    case PLATFORM_OTHER:
        return init(m_pView->m_mapRecordsOther, static_cast<CLogQueryOther&>(query));
    default:
        return init(m_pView->m_mapRecordsALL, static_cast<CLogQueryALL&>(query));
    }
}

void CReportViewQueries::ReloadSideBars()
{
    // The main frame holds every report window; a window on its own is its own top.
    SendMessageToDescendants(m_pView->window(), RegisteredMessage::nMsgReloadQuery);
}

// Goes to the view, where CLiveMessages takes nMsgRefreshDb and runs OnRefreshDb.
void CReportViewQueries::PostRefreshDb()
{
    PostMessage(m_pView, RegisteredMessage::nMsgRefreshDb, REFRESH_DB{0});
}

// Other always gets an empty runner; every other kind gets the shared one, which can be empty as
// well.
CQueryCommandHost::QueryDialogRunner CReportViewQueries::QueryDialog(int nPlatform) const
{
    return nPlatform == PLATFORM_OTHER ? QueryDialogRunner() : RunnerSlot();
}

// Empty when the dialog is not accepted; otherwise the title and whether to replace.
std::optional<CQueryCommandHost::SAVE_QUERY_ANSWER>
CReportViewQueries::RunSaveQueryDialog(const QString& strTitle, int nPlatform)
{
    CSaveQueryDlg dlg(m_pView, strTitle, nPlatform);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return SAVE_QUERY_ANSWER{dlg.GetTitle(), dlg.IsReplace() != FALSE};
}

QObject* CReportViewQueries::PromptParent()
{
    return m_pView;
}

void CReportViewQueries::UpdateTitle()
{
    m_pView->UpdateTitle();
}

// ---- The view's query commands -----------------------------------------------------------------------

void CReportView::EditQuery(BOOL bNew)
{
    m_pQueries->Logic().EditQuery(bNew != FALSE);
}

void CReportView::OnSaveQuery()
{
    m_pQueries->Logic().OnSaveQuery();
}

void CReportView::OnLoadQueries()
{
    m_pQueries->Logic().OnLoadQueries();
}

void CReportView::OnSaveQueries()
{
    m_pQueries->Logic().OnSaveQueries();
}

void CReportView::OnQuery(const CLogQueryCore& query)
{
    m_pQueries->Logic().OnQuery(query);
}

void CReportView::OnApplyQuery(const APPLY_QUERY& apply)
{
    m_pQueries->Logic().OnApplyQuery(apply);
}

int CReportView::OnGetPlatform() const
{
    return m_nPlatform;
}

// The caption becomes "kind: query name" with two trailing spaces, and OnLivePoll appends its live
// mark after them; a parent that is not a CReportFrame gets no caption.
void CReportView::UpdateTitle()
{
    if (auto* pFrame = qobject_cast<CReportFrame*>(parentWidget()))
        pFrame->SetCaption(Format("%s: %s  ", GetPlatformName(m_nPlatform), QueryOf(m_nPlatform).GetName()));
}

CCommandRegistry& CReportView::QueryCommands()
{
    return m_pQueries->Commands();
}
