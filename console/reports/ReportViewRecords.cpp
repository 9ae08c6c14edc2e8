/*
 * Carries a report view's record commands (delete, read marks, select, copy, and the view's diff
 * and lookup commands), the list's context menu and one record-details dialog per data kind. The
 * constructor builds the commands from RECORD_COMMANDS, connects the list's selection and model
 * signals, and filters both the list and its viewport. Every selection or row change restarts a
 * single-shot timer, and when it fires the view's read and unread flags for the selection are
 * recomputed and an open details dialog moves to the first selected row. Delete and mark run
 * CRecordCommands on the GUI thread with the view's progress bar, then reload. Details dialogs are
 * created on first use and closed when the list switches to another kind.
 */
#include "console/reports/ReportViewRecords.h"

#include "Common/Prompter.h"
#include "console/database/Progress.h"
#include "console/reports/RecordCommands.h"
#include "console/reports/RecordCopy.h"
#include "console/reports/ReportView.h"
#include "console/ui/Clipboard.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>

namespace {

// One source for the whole process; while it is empty, a delete passes an empty string as the
// user.
CReportViewRecords::UserSource& UserSlot()
{
    static CReportViewRecords::UserSource s_source;
    return s_source;
}

// The view's progress bar as the database layer drives it; it is painted at once, since the
// commands hold the GUI thread while they work.
class CProgressBar : public CProgress
{
public:
    explicit CProgressBar(QProgressBar* pBar) : m_pBar(pBar)
    {
        // The range starts at 0 to PROGRESS_END; SetRange may replace it later.
        m_pBar->setRange(0, CRecordCommands::PROGRESS_END);
    }
    void SetRange(int nLower, int nUpper) override { m_pBar->setRange(nLower, nUpper); }
    void SetPos(int nPos) override { m_pBar->setValue(nPos); }
    int GetPos() const override { return m_pBar->value(); }
    void UpdateWindow() override { m_pBar->repaint(); }

private:
    QProgressBar* m_pBar;
};

// Unlike the query table this one has no separators, so every entry becomes a command.
struct RECORD_COMMAND
{
    quint32 nID;
    const char16_t* pszPromptTip;
};

// The texts are the product's own, misspelling included.
constexpr RECORD_COMMAND RECORD_COMMANDS[] = {
    {CReportViewRecords::ID_DELETE_SELECTED,
     u"Delete the selected records from the database\nDelete Selected from Database"},
    {CReportViewRecords::ID_MARK_READ, u"Mark selected entries as read\nMark as Read"},
    {CReportViewRecords::ID_MARK_UNREAD, u"Marl selected entries as unread\nMark as Unread"},
    {CReportViewRecords::ID_MARK_ALL_READ, u"Mark all entries as read\nMark All as Read"},
    {CReportViewRecords::ID_SELECT_ALL, u"Select all entries\nSelect All"},
    {CReportViewRecords::ID_DESELECT_ALL, u"Deselect all entries\nDeselect All"},
    {CReportViewRecords::ID_EDIT_COPY, u"Copy the selection and put it on the Clipboard\nCopy"},
    {CReportView::ID_SHOW_DIFFERENCES,
     u"Show differences (select two entries) using the diff tool\nShow Differences (Select 2 Entries)"},
    {CReportView::ID_LOOKUP_EVENT_ID, u"Lookup event id using the event-id web site\nLookup Event ID"},
    {CReportView::ID_LOOKUP_TECHNET,
     u"Lookup event if using Microsoft TechNet\nLookup using Microsoft TechNet"},
};

} // namespace

// m_nBrowserPlatform starts at the view's current kind, so the first selection change does not
// close any dialogs.
CReportViewRecords::CReportViewRecords(CReportView* pView)
    : QObject(pView), m_pView(pView), m_commands(this), m_pSelectionTimer(new QTimer(this)),
      m_nBrowserPlatform(pView->m_nPlatform)
{
    CreateCommands();

    // Each start restarts the interval, so a burst of changes (select all, many rows inserted)
    // leads to one update once things settle.
    m_pSelectionTimer->setSingleShot(true);
    m_pSelectionTimer->setInterval(SELECTION_DELAY_MS);
    connect(m_pSelectionTimer, &QTimer::timeout, this, [this] {
        UpdateSelectionReadState();
        UpdateBrowser();
    });

    CReportListCtrl* pList = m_pView->m_lstRecords;
    connect(pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CReportViewRecords::OnSelectionChanged);
    // Loads and live fetches change the rows under the selection.
    connect(pList->model(), &QAbstractItemModel::modelReset, this, &CReportViewRecords::OnSelectionChanged);
    connect(pList->model(), &QAbstractItemModel::layoutChanged, this,
            &CReportViewRecords::OnSelectionChanged);
    connect(pList->model(), &QAbstractItemModel::rowsInserted, this, &CReportViewRecords::OnSelectionChanged);
    connect(pList->model(), &QAbstractItemModel::rowsRemoved, this, &CReportViewRecords::OnSelectionChanged);

    // Double clicks reach the viewport and key presses reach the list, so both need the filter.
    pList->viewport()->installEventFilter(this);
    pList->installEventFilter(this);
    pList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request's point is in viewport coordinates, so it is mapped from the viewport to the
    // screen.
    connect(pList, &QWidget::customContextMenuRequested, this,
            [this, pList](const QPoint& pt) { OnContextMenu(pList->viewport()->mapToGlobal(pt)); });
}

CReportViewRecords::~CReportViewRecords() = default;

void CReportViewRecords::SetUserSource(UserSource source)
{
    UserSlot() = std::move(source);
}

// As in the query commands, the label is the text after the newline. Each update handler enables
// its command from the current list or the view's flags.
void CReportViewRecords::CreateCommands()
{
    for (const RECORD_COMMAND& command : RECORD_COMMANDS) {
        const QString strPromptTip = QString::fromUtf16(command.pszPromptTip);
        m_commands.Add(command.nID, strPromptTip.section(u'\n', 1, 1), strPromptTip);
    }
    CReportListCtrl* pList = m_pView->m_lstRecords;
    m_commands.SetHandler(ID_DELETE_SELECTED, [this] { OnDeleteSelected(); });
    m_commands.SetUpdateHandler(ID_DELETE_SELECTED,
                                [pList](CCmdUI& cmdUI) { cmdUI.Enable(pList->GetSelectedCount() > 0); });
    m_commands.SetHandler(ID_MARK_READ, [this] { OnMarkRead(); });
    // These flags are set by UpdateSelectionReadState when the selection timer fires, so just
    // after a change they can still describe the old selection.
    m_commands.SetUpdateHandler(ID_MARK_READ,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pView->m_bSelectionHasUnread); });
    m_commands.SetHandler(ID_MARK_UNREAD, [this] { OnMarkUnread(); });
    m_commands.SetUpdateHandler(ID_MARK_UNREAD,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pView->m_bSelectionHasRead); });
    m_commands.SetHandler(ID_MARK_ALL_READ, [this] { OnMarkAllRead(); });
    m_commands.SetUpdateHandler(ID_MARK_ALL_READ,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pView->m_bHasUnread); });
    m_commands.SetHandler(ID_SELECT_ALL, [this] { OnSelectAll(); });
    m_commands.SetUpdateHandler(ID_SELECT_ALL, [pList](CCmdUI& cmdUI) {
        cmdUI.Enable(pList->GetSelectedCount() < pList->GetItemCount());
    });
    m_commands.SetHandler(ID_DESELECT_ALL, [this] { OnDeselectAll(); });
    m_commands.SetUpdateHandler(ID_DESELECT_ALL,
                                [pList](CCmdUI& cmdUI) { cmdUI.Enable(pList->GetSelectedCount() > 0); });
    m_commands.SetHandler(ID_EDIT_COPY, [this] { OnEditCopy(); });
    // Copy needs exactly one selected row; OnEditCopy copies only the first selected row.
    m_commands.SetUpdateHandler(ID_EDIT_COPY,
                                [pList](CCmdUI& cmdUI) { cmdUI.Enable(pList->GetSelectedCount() == 1); });
    // The list's key for it (eventFilter), shown in the menus.
    m_commands.Action(ID_EDIT_COPY)->setShortcut(QKeySequence::Copy);

    // The view's commands that hand the selected records to a program outside the console.
    CReportView* pView = m_pView;
    // These handlers capture the view pointer rather than this object, and the view decides both
    // action and enable state.
    m_commands.SetHandler(CReportView::ID_SHOW_DIFFERENCES, [pView] { pView->OnShowDifferences(); });
    m_commands.SetUpdateHandler(CReportView::ID_SHOW_DIFFERENCES,
                                [pView](CCmdUI& cmdUI) { pView->OnUpdateShowDifferences(cmdUI); });
    m_commands.SetHandler(CReportView::ID_LOOKUP_EVENT_ID, [pView] { pView->OnLookupEventId(); });
    m_commands.SetHandler(CReportView::ID_LOOKUP_TECHNET, [pView] { pView->OnLookupTechNet(); });
    for (const quint32 nID : {CReportView::ID_LOOKUP_EVENT_ID, CReportView::ID_LOOKUP_TECHNET})
        m_commands.SetUpdateHandler(nID, [pView](CCmdUI& cmdUI) { pView->OnUpdateLookup(cmdUI); });
}

// ---- Rows and selection -------------------------------------------------------------------------

std::vector<DWORD> CReportViewRecords::SelectedKeys() const
{
    // Each search after the first starts from the row just found and returns the next selected
    // one; -1 ends the loop. Keys come in list order.
    const CReportListCtrl* pList = m_pView->m_lstRecords;
    std::vector<DWORD> anKeys;
    for (int i = pList->FindFirstItemInState(ITEM_STATE_SELECTED); i >= 0;
         i = pList->FindFirstItemInState(ITEM_STATE_SELECTED, i))
        anKeys.push_back(pList->GetItemData(i));
    return anKeys;
}

std::vector<DWORD> CReportViewRecords::AllKeys() const
{
    // Every row's key in list order, selected or not, for Mark All as Read.
    const CReportListCtrl* pList = m_pView->m_lstRecords;
    std::vector<DWORD> anKeys;
    anKeys.reserve(size_t(pList->GetItemCount()));
    for (int i = 0; i < pList->GetItemCount(); ++i)
        anKeys.push_back(pList->GetItemData(i));
    return anKeys;
}

// Also connected to model resets, layout changes and row inserts and removals, because switching
// kinds reloads the rows; that is where the kind change is noticed.
void CReportViewRecords::OnSelectionChanged()
{
    // The list now shows another kind: the dialogs of the kind before close.
    if (m_pView->m_nPlatform != m_nBrowserPlatform) {
        m_nBrowserPlatform = m_pView->m_nPlatform;
        CloseBrowsers();
    }
    m_pSelectionTimer->start();
}

// Both flags start false and the scan stops once both are true. A key with no read mark counts as
// unread. Example: three selected rows, unread, read, unread: after the second row both flags are
// set and the third row is not examined.
void CReportViewRecords::UpdateSelectionReadState()
{
    m_pView->m_bSelectionHasRead = FALSE;
    m_pView->m_bSelectionHasUnread = FALSE;
    const CReportListCtrl* pList = m_pView->m_lstRecords;
    for (int i = pList->FindFirstItemInState(ITEM_STATE_SELECTED); i >= 0;
         i = pList->FindFirstItemInState(ITEM_STATE_SELECTED, i)) {
        if (m_pView->ReadMarkOfKey(m_pView->m_nPlatform, DWORD(pList->GetItemData(i))).value_or(0) != 0)
            m_pView->m_bSelectionHasRead = TRUE;
        else
            m_pView->m_bSelectionHasUnread = TRUE;
        if (m_pView->m_bSelectionHasRead && m_pView->m_bSelectionHasUnread)
            break;
    }
}

void CReportViewRecords::OnSelectAll()
{
    m_pView->m_lstRecords->SelectAll();
}

void CReportViewRecords::OnDeselectAll()
{
    m_pView->m_lstRecords->SelectNone();
}

// Used when a details dialog steps through rows: one row is selected, given focus and scrolled
// into view.
void CReportViewRecords::SelectOnly(int nRow)
{
    CReportListCtrl* pList = m_pView->m_lstRecords;
    pList->SelectNone();
    pList->SelectItem(nRow, true);
    pList->SetItemFocus(nRow, true);
    pList->scrollTo(pList->model()->index(nRow, 0), QAbstractItemView::EnsureVisible);
}

// ---- Delete and read marks ----------------------------------------------------------------------

void CReportViewRecords::OnDeleteSelected()
{
    // The question comes first; with nothing selected the answer is asked for and then nothing
    // happens.
    if (CPrompter::Get().MessageBox(m_pView,
                                    QStringLiteral("Really delete all selected records (this may take a few "
                                                   "minutes)?"),
                                    QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const CWaitCursor wait;
    const std::vector<DWORD> anKeys = SelectedKeys();
    if (anKeys.empty())
        return;
    m_pView->SetStatusText(CRecordCommands::DeletingText(qsizetype(anKeys.size())));
    CProgressBar progress(m_pView->m_ctlProgress);
    // Runs on the GUI thread under a wait cursor and reports through the progress bar; the user
    // text comes from the process-wide source or is empty.
    const DELETE_RESULT result =
        CRecordCommands(m_pView->m_nPlatform, &progress)
            .Delete(m_pView->m_database.GetDataSource(), anKeys, UserSlot() ? UserSlot()() : QString());
    const QString strStatus = CRecordCommands::DeletedText(result);
    m_pView->SetStatusText(strStatus);
    // Every report window reloads, this one included.
    SendMessageToDescendants(m_pView->window(), RegisteredMessage::nMsgRefreshDb, REFRESH_DB{0});
    // The reload writes its own status; a failure stays in sight.
    if (result.nFailed > 0)
        m_pView->SetStatusText(strStatus);
}

// These three differ only in the keys and the status text passed to MarkEntries.
void CReportViewRecords::OnMarkRead()
{
    MarkEntries(SelectedKeys(), TRUE, QStringLiteral("Marking highlighted entries as read..."));
}

void CReportViewRecords::OnMarkUnread()
{
    MarkEntries(SelectedKeys(), FALSE, QStringLiteral("Marking highlighted entries entries as unread"));
}

void CReportViewRecords::OnMarkAllRead()
{
    MarkEntries(AllKeys(), TRUE, QStringLiteral("Marking all displayed entries as read..."));
}

// The view always reloads afterwards so the marks show. The result's text replaces the status only
// on failure, because the reload writes its own status, as after a delete.
void CReportViewRecords::MarkEntries(const std::vector<DWORD>& anKeys, BOOL bRead, const QString& strStatus)
{
    const CWaitCursor wait;
    m_pView->SetStatusText(strStatus);
    CProgressBar progress(m_pView->m_ctlProgress);
    const MARK_RESULT result = CRecordCommands(m_pView->m_nPlatform, &progress)
                                   .Mark(m_pView->m_database, m_pView->GetDataSource(), anKeys, bRead);
    m_pView->OnRefresh();
    if (result.bFailed)
        m_pView->SetStatusText(CRecordCommands::MarkedText(result));
}

// ---- Copy ---------------------------------------------------------------------------------------

void CReportViewRecords::OnEditCopy()
{
    // Only the first selected row is copied; with nothing selected the clipboard is left alone.
    const int nRow = m_pView->m_lstRecords->FindFirstItemInState(ITEM_STATE_SELECTED);
    if (nRow < 0)
        return;
    QStringList astrNames;
    QStringList astrValues;
    // RecordCopy chooses the columns for the kind and fills names and values, reading each cell's
    // text through the callback.
    RecordCopy::Fields(
        m_pView->m_nPlatform,
        [&](ColumnCode nCode) {
            QString strText;
            m_pView->GetCellTextOnly(nRow, nCode, strText);
            return strText;
        },
        astrNames, astrValues);
    CClipboard().CopyRecord(astrNames, astrValues, RecordCopy::ClassCode(m_pView->m_nPlatform));
}

// ---- Record-details dialogs ---------------------------------------------------------------------

template <typename Dlg, typename Owner>
Dlg& CReportViewRecords::Browser(std::unique_ptr<Dlg>& pBrowser, Owner* pOwner)
{
    // Created on first use with this object as its owner and kept until this object is destroyed.
    if (!pBrowser)
        pBrowser = std::make_unique<Dlg>(pOwner);
    return *pBrowser;
}

// Null for a kind whose dialog has not been created yet, or for an unknown kind.
CRecordBrowserDlg* CReportViewRecords::GetBrowser(int nPlatform) const
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return m_pBrowserWindows.get();
    case PLATFORM_SYSLOG:
        return m_pBrowserSyslog.get();
    case PLATFORM_SNMP:
        return m_pBrowserSNMP.get();
    case PLATFORM_OPENVMS:
        return m_pBrowserOpenVMS.get();
    case PLATFORM_OTHER:
        return m_pBrowserOther.get();
    case PLATFORM_ALL:
        return m_pBrowserALL.get();
    default:
        return nullptr;
    }
}

// The static_cast chooses which owner interface the new dialog calls back through; a kind not
// listed shows nothing.
void CReportViewRecords::ShowRecordBrowser()
{
    const int nRow = m_pView->m_lstRecords->FindFirstItemInState(ITEM_STATE_SELECTED);
    CRecordBrowserDlg* pBrowser = nullptr;
    switch (m_pView->m_nPlatform) {
    case PLATFORM_WINDOWS:
        pBrowser = &Browser(m_pBrowserWindows, static_cast<CWindowsBrowserOwner*>(this));
        break;
    case PLATFORM_SYSLOG:
        pBrowser = &Browser(m_pBrowserSyslog, static_cast<CSyslogBrowserOwner*>(this));
        break;
    case PLATFORM_SNMP:
        pBrowser = &Browser(m_pBrowserSNMP, static_cast<CSnmpBrowserOwner*>(this));
        break;
    case PLATFORM_OPENVMS:
        pBrowser = &Browser(m_pBrowserOpenVMS, static_cast<COpenVMSBrowserOwner*>(this));
        break;
    case PLATFORM_OTHER:
        pBrowser = &Browser(m_pBrowserOther, static_cast<COtherBrowserOwner*>(this));
        break;
    case PLATFORM_ALL:
        pBrowser = &Browser(m_pBrowserALL, static_cast<CAllBrowserOwner*>(this));
        break;
    default:
        return;
    }
    // No row selected: the last row.
    pBrowser->ShowRecord(nRow, FALSE);
    pBrowser->showNormal();
    pBrowser->raise();
    pBrowser->activateWindow();
}

void CReportViewRecords::UpdateBrowser()
{
    // With nothing selected the dialog keeps its record.
    const int nRow = m_pView->m_lstRecords->FindFirstItemInState(ITEM_STATE_SELECTED);
    if (nRow < 0)
        return;
    // A dialog that the user closed stays closed.
    if (CRecordBrowserDlg* pBrowser = GetBrowser(m_pView->m_nPlatform); pBrowser && pBrowser->isVisible())
        pBrowser->ShowRecord(nRow, FALSE);
}

// Every kind is visited; kinds whose dialog was never created are skipped.
void CReportViewRecords::CloseBrowsers()
{
    for (const int nPlatform :
         {PLATFORM_ALL, PLATFORM_OPENVMS, PLATFORM_OTHER, PLATFORM_SNMP, PLATFORM_SYSLOG, PLATFORM_WINDOWS}) {
        if (CRecordBrowserDlg* pBrowser = GetBrowser(nPlatform))
            pBrowser->close();
    }
}

// The row count of the list, which the dialogs use as their number of records.
int CReportViewRecords::GetBrowserSize()
{
    return m_pView->m_lstRecords->GetItemCount();
}

// A row outside the list leaves the record untouched and selects nothing. With bStep the row
// becomes the only selection; that change restarts the selection timer, which then calls
// UpdateBrowser for the same row.
template <typename Record>
void CReportViewRecords::CopyCachedRecord(int nRow, bool bStep, int nPlatform,
                                          const CPackedRecordMap<Record>& mapRecords, Record& record)
{
    CReportListCtrl* pList = m_pView->m_lstRecords;
    if (nRow < 0 || nRow >= pList->GetItemCount())
        return;
    // A dialog of another kind than the list's gets nothing: its keys would name other rows.
    if (m_pView->m_nPlatform == nPlatform) {
        if (const Record* pCached = mapRecords.Find(pList->GetItemData(nRow)))
            record = *pCached;
    }
    if (bStep)
        SelectOnly(nRow);
}

// Each overload pairs its record type with its kind's map and kind number.
void CReportViewRecords::GetBrowserData(int nRow, bool bStep, CLogRecordALL& record)
{
    CopyCachedRecord(nRow, bStep, PLATFORM_ALL, m_pView->m_mapRecordsALL, record);
}

void CReportViewRecords::GetBrowserData(int nRow, bool bStep, CLogRecordWindows& record)
{
    CopyCachedRecord(nRow, bStep, PLATFORM_WINDOWS, m_pView->m_mapRecordsWindows, record);
}

void CReportViewRecords::GetBrowserData(int nRow, bool bStep, CLogRecordOpenVMS& record)
{
    CopyCachedRecord(nRow, bStep, PLATFORM_OPENVMS, m_pView->m_mapRecordsOpenVMS, record);
}

void CReportViewRecords::GetBrowserData(int nRow, bool bStep, CLogRecordOther& record)
{
    CopyCachedRecord(nRow, bStep, PLATFORM_OTHER, m_pView->m_mapRecordsOther, record);
}

void CReportViewRecords::GetBrowserData(int nRow, bool bStep, CLogRecordSNMP& record)
{
    CopyCachedRecord(nRow, bStep, PLATFORM_SNMP, m_pView->m_mapRecordsSNMP, record);
}

void CReportViewRecords::GetBrowserData(int nRow, bool bStep, CLogRecordSyslog& record)
{
    CopyCachedRecord(nRow, bStep, PLATFORM_SYSLOG, m_pView->m_mapRecordsSyslog, record);
}

// ---- Context menu and the list's clicks ---------------------------------------------------------

QMenu* CReportViewRecords::CreateContextMenu(QWidget* pParent)
{
    // The menu is a child of pParent. The record commands come in four groups separated by lines,
    // and the list's own actions come last when there are any.
    auto* pMenu = new QMenu(QStringLiteral("&Reports"), pParent);
    for (const quint32 nID : {ID_MARK_READ, ID_MARK_UNREAD, ID_MARK_ALL_READ})
        pMenu->addAction(m_commands.Action(nID));
    pMenu->addSeparator();
    for (const quint32 nID : {ID_SELECT_ALL, ID_DESELECT_ALL, ID_EDIT_COPY})
        pMenu->addAction(m_commands.Action(nID));
    pMenu->addSeparator();
    for (const quint32 nID :
         {CReportView::ID_SHOW_DIFFERENCES, CReportView::ID_LOOKUP_EVENT_ID, CReportView::ID_LOOKUP_TECHNET})
        pMenu->addAction(m_commands.Action(nID));
    pMenu->addSeparator();
    pMenu->addAction(m_commands.Action(ID_DELETE_SELECTED));
    // The view's own commands on the list (the column layout).
    const QList<QAction*> apListActions = m_pView->m_lstRecords->actions();
    if (!apListActions.isEmpty()) {
        pMenu->addSeparator();
        pMenu->addActions(apListActions);
    }
    // The states as they are now, not as the last tick left them.
    m_commands.UpdateAll();
    return pMenu;
}

void CReportViewRecords::OnContextMenu(const QPoint& ptGlobal)
{
    // WA_DeleteOnClose deletes the menu once it closes; popup returns at once.
    QMenu* pMenu = CreateContextMenu(m_pView);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(ptGlobal);
}

bool CReportViewRecords::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // A double click opens the details; the first click of it has selected the row already.
    if (pEvent->type() == QEvent::MouseButtonDblClick && pWatched == m_pView->m_lstRecords->viewport())
        ShowRecordBrowser();
    // The copy key copies the selected record as Copy does, never the one cell the list would.
    if (pEvent->type() == QEvent::KeyPress && pWatched == m_pView->m_lstRecords &&
        static_cast<QKeyEvent*>(pEvent)->matches(QKeySequence::Copy)) {
        // The enable state is recomputed first, since the last update may be out of date. The key
        // is consumed even when Copy is disabled, so the list never copies on its own; a double
        // click is not consumed and still reaches the list.
        m_commands.Update(ID_EDIT_COPY);
        if (QAction* pCopy = m_commands.Action(ID_EDIT_COPY); pCopy->isEnabled())
            pCopy->trigger();
        return true;
    }
    return QObject::eventFilter(pWatched, pEvent);
}
