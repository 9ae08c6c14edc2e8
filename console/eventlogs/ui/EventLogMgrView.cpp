/*
 * Builds the Event Log Manager form by hand, placing a log list, a hidden member list, a hidden
 * domain label and a row of buttons in dialog units, then wiring the buttons and both lists'
 * signals to their handlers. Columns, images and the first button states come later in
 * OnInitialUpdate, which must run before any rows are added, since ShowRow writes into every log
 * column by index. Loading members fills the hidden list from the helper, checks every member and
 * relists the logs of all of them. Each change button runs its dialog and hands the selected rows'
 * targets to the log manager under a wait cursor. It then rereads just the selected rows in place,
 * except after a backup, which rereads nothing. UpdateButtons runs after row, data and selection
 * changes of either list and at the end of each refresh, so the buttons follow what the lists
 * hold.
 */
#include "console/eventlogs/ui/EventLogMgrView.h"

#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/eventlogs/ui/EventLogSettingsDlgs.h"
#include "console/ui/ControlIds.h"
#include "console/ui/DialogUnits.h"
#include "console/ui/ImageList.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/ResourceImages.h"
#include "console/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {

// One entry per ELM_COL_ index, in index order: ShowRow puts row.Texts()[n] under header n, and
// TargetOf and IsPolicySelected read columns by these indexes, so reordering entries here changes
// which text lands under which header.
const LIST_COLUMN LOG_COLUMNS[ELM_COL_COUNT] = {
    {QStringLiteral("Name"), LVCFMT_LEFT},
    {QStringLiteral("Type"), LVCFMT_LEFT},
    {QStringLiteral("Logfile"), LVCFMT_LEFT},
    {QStringLiteral("Records"), LVCFMT_RIGHT},
    {QStringLiteral("Oldest"), LVCFMT_RIGHT},
    {QStringLiteral("Full"), LVCFMT_LEFT},
    {QStringLiteral("Max Size"), LVCFMT_RIGHT},
    {QStringLiteral("Retention"), LVCFMT_LEFT},
    {QStringLiteral("Auditing"), LVCFMT_LEFT},
    {QStringLiteral("Crash on Fail"), LVCFMT_LEFT},
    {QStringLiteral("Audited Events: S(uccess) + F(ailure)"), LVCFMT_LEFT},
};

// Columns of the hidden member list; MEMBER_COL_NAME and MEMBER_COL_TYPE index into them, and
// RefreshLogs reads each member's computer and type text from them.
const LIST_COLUMN MEMBER_COLUMNS[] = {
    {QStringLiteral("Member"), LVCFMT_LEFT},
    {QStringLiteral("Type"), LVCFMT_LEFT},
};
enum : int
{
    MEMBER_COL_NAME = 0,
    MEMBER_COL_TYPE = 1,
};

// The buttons below the list, left to right.
const struct
{
    // Control ID used to find the button again through GetButton and the anchor table.
    qint32 nID;
    const char16_t* pszText;
    int nWidth; // dialog units
} BUTTONS[] = {
    {CEventLogMgrView::IDC_LOAD_MEMBERS, u"Load domain members\n(May take a few minutes)", 90},
    {CEventLogMgrView::IDC_REFRESH, u"Refresh", 40},
    {CEventLogMgrView::IDC_AUDIT_POLICY, u"Audit Policy", 40},
    {CEventLogMgrView::IDC_CRASH_ON_FAIL, u"Crash on Fail", 40},
    {CEventLogMgrView::IDC_CLEAR_LOGFILE, u"Clear Logfile", 40},
    {CEventLogMgrView::IDC_BACKUP, u"Backup", 40},
    {CEventLogMgrView::IDC_MAX_SIZE, u"Max Size", 40},
    {CEventLogMgrView::IDC_RETENTION, u"Retention", 40},
};

} // namespace

CEventLogMgrView::CEventLogMgrView(QWidget* pParent) : CBaseFormView(IDD, pParent)
{
    setObjectName(QStringLiteral("CEventLogMgrView"));
    // The domain of this computer, as the label would show it.
    QString strComputer;
    QString strError;
    // The result is not checked, and the computer name and error text are thrown away;
    // OnLoadMembers reads the domain again and rewrites the label.
    m_helper.GetLocalDomain(m_strDomain, strComputer, strError);
    // Runs after the domain read because the domain label's text is built from m_strDomain.
    CreateControls();

    m_commands.Add(ID_SELECT_ALL, QStringLiteral("Select &All"),
                   QStringLiteral("Select all entries\nSelect All"));
    m_commands.SetHandler(ID_SELECT_ALL, [this] { OnSelectAll(); });
    // Select All is offered while some row is still unselected, Deselect All while any row is
    // selected; these handlers run when CreateContextMenu calls UpdateAll.
    m_commands.SetUpdateHandler(ID_SELECT_ALL, [this](CCmdUI& cmdUI) {
        cmdUI.Enable(m_pLogs->GetSelectedCount() < m_pLogs->GetItemCount());
    });
    m_commands.Add(ID_DESELECT_ALL, QStringLiteral("&Deselect All"),
                   QStringLiteral("Deselect all entries\nDeselect All"));
    m_commands.SetHandler(ID_DESELECT_ALL, [this] { OnDeselectAll(); });
    m_commands.SetUpdateHandler(ID_DESELECT_ALL,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pLogs->HasSelection()); });
}

CEventLogMgrView::~CEventLogMgrView() = default;

void CEventLogMgrView::CreateControls()
{
    setFrameShape(QFrame::NoFrame);
    // Dialog units of the form, in pixels of the view's font.
    const CDialogUnits units(fontMetrics());
    // Tags a control with its ID and converts its dialog-unit rectangle to pixels with the view's
    // font, so the same layout scales with the font.
    auto place = [&](QWidget* pControl, qint32 nID, int x, int y, int cx, int cy) {
        ControlId::Set(pControl, nID);
        pControl->setGeometry(units.Rect(x, y, cx, cy));
    };

    m_pLogs = new COwnListCtrl(Form());
    m_pLogs->setAccessibleName(QStringLiteral("Event logs"));
    // The log list starts 400 by 168 dialog units at the top left; its width is changed once the
    // button row is measured.
    place(m_pLogs, IDC_LOGS, 0, 0, 400, 168);
    m_pLogs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pLogs, &QWidget::customContextMenuRequested, this, [this](const QPoint& pt) {
        QMenu* pMenu = CreateContextMenu();
        // The menu is built fresh for each request and deleted as soon as exec returns, since
        // CreateContextMenu leaves it to the caller.
        pMenu->exec(m_pLogs->viewport()->mapToGlobal(pt));
        delete pMenu;
    });

    m_pMembers = new COwnListCtrl(Form());
    m_pMembers->setAccessibleName(QStringLiteral("Domain members"));
    // The member list and the domain label are placed and tagged but never shown; the member list
    // still carries the names, types and checks that loading and refreshing work from.
    place(m_pMembers, IDC_MEMBERS, 0, 0, 100, 40);
    m_pMembers->hide();

    m_pDomain = new QLabel(Format("Domain: %s", m_strDomain), Form());
    m_pDomain->setTextFormat(Qt::PlainText);
    place(m_pDomain, IDC_DOMAIN, 0, 0, 100, 10);
    m_pDomain->hide();

    // Each button is at least as wide as its text in the view's font; the form is as wide as the
    // row of buttons.
    int xRight = 0;
    for (const auto& button : BUTTONS) {
        auto* pButton = new QPushButton(QString::fromUtf16(button.pszText), Form());
        place(pButton, button.nID, 0, 172, button.nWidth, 22);
        // Place first sets the width from dialog units, then this line moves the button to xRight
        // and widens it to its size hint when the text needs more. For example, if 40 units are 60
        // pixels and the hint is 75, the button is 75 pixels wide.
        pButton->setGeometry(xRight, pButton->y(), std::max(pButton->width(), pButton->sizeHint().width()),
                             pButton->height());
        // QRect::right() is the last pixel column, hence the + 1; each button then starts a 2
        // dialog unit gap past the previous one.
        xRight = pButton->geometry().right() + 1 + units.X(2);
        m_apButtons.append(pButton);
    }
    // The form is never narrower than 400 dialog units; when the buttons run wider, the log list
    // takes the buttons' width, so its right edge reaches past the last button.
    const int nFormWidth = std::max(xRight, units.X(400));
    m_pLogs->resize(nFormWidth, m_pLogs->height());
    connect(GetButton(IDC_LOAD_MEMBERS), &QPushButton::clicked, this, &CEventLogMgrView::OnLoadMembers);
    // The Refresh button relists every member's logs rather than rereading the selected rows.
    connect(GetButton(IDC_REFRESH), &QPushButton::clicked, this, [this] { RefreshLogs(true); });
    connect(GetButton(IDC_AUDIT_POLICY), &QPushButton::clicked, this, &CEventLogMgrView::OnAuditPolicy);
    connect(GetButton(IDC_CRASH_ON_FAIL), &QPushButton::clicked, this, &CEventLogMgrView::OnCrashOnFail);
    connect(GetButton(IDC_CLEAR_LOGFILE), &QPushButton::clicked, this, &CEventLogMgrView::OnClearLogfile);
    connect(GetButton(IDC_BACKUP), &QPushButton::clicked, this, &CEventLogMgrView::OnBackup);
    connect(GetButton(IDC_MAX_SIZE), &QPushButton::clicked, this, &CEventLogMgrView::OnMaxSize);
    connect(GetButton(IDC_RETENTION), &QPushButton::clicked, this, &CEventLogMgrView::OnRetention);

    // Every change of either list's rows, checks or selection recomputes the buttons.
    for (COwnListCtrl* pList : {m_pLogs, m_pMembers}) {
        connect(pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &CEventLogMgrView::UpdateButtons);
        connect(pList->model(), &QAbstractItemModel::dataChanged, this, &CEventLogMgrView::UpdateButtons);
        connect(pList->model(), &QAbstractItemModel::rowsInserted, this, &CEventLogMgrView::UpdateButtons);
        connect(pList->model(), &QAbstractItemModel::rowsRemoved, this, &CEventLogMgrView::UpdateButtons);
    }
    // Height of 196 dialog units: the buttons start at 172 and are 22 tall, ending at 194, which
    // leaves a 2 unit margin below them.
    SetFormSize(QSize(nFormWidth, units.Y(196)));
}

// Linear search of the buttons by control ID; an ID not in BUTTONS gives null, and UpdateButtons
// and CreateControls call straight through the result, so they may pass only those IDs.
QPushButton* CEventLogMgrView::GetButton(qint32 nID) const
{
    for (QPushButton* pButton : m_apButtons) {
        if (ControlId::Get(pButton) == nID)
            return pButton;
    }
    return nullptr;
}

void CEventLogMgrView::OnInitialUpdate()
{
    // The log list and each button are anchored; the member list and domain label get no entry
    // since they stay hidden.
    static constexpr ANCHOR_ITEM ANCHORS[] = {
        {IDC_LOGS, 4, 4, 0, 0},         {IDC_LOAD_MEMBERS, 0, 0, 0, 4},  {IDC_REFRESH, 0, 0, 0, 4},
        {IDC_AUDIT_POLICY, 0, 0, 0, 4}, {IDC_CRASH_ON_FAIL, 0, 0, 0, 4}, {IDC_CLEAR_LOGFILE, 0, 0, 0, 4},
        {IDC_BACKUP, 0, 0, 0, 4},       {IDC_MAX_SIZE, 0, 0, 0, 4},      {IDC_RETENTION, 0, 0, 0, 4},
    };
    SetAnchors(ANCHORS);
    ApplyAnchors(TRUE);

    m_pMembers->InsertColumns(MEMBER_COLUMNS, int(std::size(MEMBER_COLUMNS)));
    // Check boxes on the member list hold which members are checked; HasCheckedItems on them gates
    // the Refresh button.
    m_pMembers->SetCheckBoxes();
    m_pMembers->AutoSizeColumnsToHeader();

    CBitmapImageList images;
    for (const unsigned nBitmap : {161U, 181U, 162U})
        images.AddBitmap(nBitmap);
    // When the masked image list cannot be made, the log list goes without images and its rows
    // still get their texts.
    if (images.CreateMasked(RGB(255, 255, 255)))
        m_pLogs->SetImageList(images.GetImageList()->Icons());
    m_pLogs->InsertColumns(LOG_COLUMNS, ELM_COL_COUNT);
    m_pLogs->AutoSizeColumnsToHeader();
    // With both lists empty, only Load domain members ends up enabled.
    UpdateButtons();
}

EVENT_LOG_TARGET CEventLogMgrView::TargetOf(int nItem) const
{
    // A target is the row's Name and Logfile texts; a full refresh compares these pairs to select
    // the same logs again after the list is rebuilt.
    return {m_pLogs->GetItemText(nItem, ELM_COL_NAME), m_pLogs->GetItemText(nItem, ELM_COL_LOGFILE)};
}

QList<EVENT_LOG_TARGET> CEventLogMgrView::SelectedTargets() const
{
    QList<EVENT_LOG_TARGET> targets;
    for (int i = 0; i < m_pLogs->GetItemCount(); ++i) {
        if (m_pLogs->IsItemSelected(i))
            targets.append(TargetOf(i));
    }
    return targets;
}

bool CEventLogMgrView::IsPolicySelected() const
{
    for (int i = 0; i < m_pLogs->GetItemCount(); ++i) {
        // A row counts when it is selected and its Auditing text is anything but "-"; one such row
        // is enough to enable Audit Policy and Crash on Fail.
        if (m_pLogs->IsItemSelected(i) && m_pLogs->GetItemText(i, ELM_COL_AUDITING) != u"-")
            return true;
    }
    return false;
}

void CEventLogMgrView::UpdateButtons()
{
    const bool bSelection = m_pLogs->HasSelection();
    const bool bPolicy = IsPolicySelected();
    GetButton(IDC_LOAD_MEMBERS)->setEnabled(true);
    // Refresh depends on the hidden member list's checks, not on the log selection; after members
    // are loaded CheckAll turns it on whenever at least one member was found.
    GetButton(IDC_REFRESH)->setEnabled(m_pMembers->HasCheckedItems());
    // Clear, Max Size, Retention and Backup need at least one selected log row.
    for (const qint32 nID : {IDC_CLEAR_LOGFILE, IDC_MAX_SIZE, IDC_RETENTION, IDC_BACKUP})
        GetButton(nID)->setEnabled(bSelection);
    GetButton(IDC_AUDIT_POLICY)->setEnabled(bPolicy);
    GetButton(IDC_CRASH_ON_FAIL)->setEnabled(bPolicy);
}

QMenu* CEventLogMgrView::CreateContextMenu()
{
    auto* pMenu = new QMenu(this);
    pMenu->addAction(m_commands.Action(ID_SELECT_ALL));
    pMenu->addAction(m_commands.Action(ID_DESELECT_ALL));
    // Runs the update handlers so both actions are enabled for the current selection before the
    // menu appears.
    m_commands.UpdateAll();
    return pMenu;
}

void CEventLogMgrView::OnSelectAll()
{
    m_pLogs->SelectAll();
}

void CEventLogMgrView::OnDeselectAll()
{
    m_pLogs->SelectNone();
}

void CEventLogMgrView::OnLoadMembers()
{
    CWaitCursor wait;
    QString strComputer;
    QString strError;
    QStringList astrNames;
    QStringList astrComments;
    CUIntArray anTypes;
    // When the domain cannot be read, no members are fetched: the member list is emptied, and the
    // full refresh below empties the log list too.
    if (m_helper.GetLocalDomain(m_strDomain, strComputer, strError)) {
        // A first load takes the members this user found before, when there are any; a later one
        // asks before it scans the domain.
        BOOL bUseCache = TRUE;
        if (m_pMembers->HasItems())
            bUseCache = CPollEventsHelper::ConfirmDomainScan(this, m_strDomain) ? FALSE : TRUE;
        m_helper.GetDomainMembers(nullptr, m_strDomain, astrNames, astrComments, anTypes, strError, 1,
                                  bUseCache);
    }
    // The label is rewritten even when the domain read failed.
    m_pDomain->setText(Format("Domain: %s", m_strDomain));

    m_pMembers->DeleteAllItems();
    for (qsizetype i = 0; i < astrNames.size(); ++i) {
        const int nItem = m_pMembers->InsertItem(m_pMembers->GetItemCount(), astrNames[i]);
        // A name with no matching type entry is shown with the text for type 0.
        m_pMembers->SetItemText(nItem, MEMBER_COL_TYPE,
                                CPollEventsHelper::GetServerTypeText(i < anTypes.size() ? anTypes[i] : 0));
    }
    m_pMembers->AutoSizeColumns();
    // Every loaded member is checked, which enables Refresh as soon as any member exists.
    m_pMembers->CheckAll();
    // A full relist, because the member list was just replaced.
    RefreshLogs(true);
    UpdateButtons();
}

void CEventLogMgrView::ShowRow(int nItem, const EVENT_LOG_ROW& row)
{
    const QStringList astrTexts = row.Texts();
    // Writes one text per column by index, so row.Texts() must hold at least ELM_COL_COUNT
    // entries.
    for (int nCol = 0; nCol < ELM_COL_COUNT; ++nCol)
        m_pLogs->SetItemText(nItem, nCol, astrTexts[nCol]);
    m_pLogs->SetItemImage(nItem, row.Image());
}

void CEventLogMgrView::RefreshLogs(bool bFull)
{
    CWaitCursor wait;
    // Painting is off during the rebuild and turned back on only after the columns are resized.
    m_pLogs->setUpdatesEnabled(false);
    // Taken before the list is cleared, so a full relist can select the same computer and log
    // pairs again.
    const QList<EVENT_LOG_TARGET> selected = SelectedTargets();
    if (bFull) {
        m_pLogs->DeleteAllItems();
        // Every member row is listed, checked or not.
        for (int nMember = 0; nMember < m_pMembers->GetItemCount(); ++nMember) {
            const QString strComputer = m_pMembers->GetItemText(nMember, MEMBER_COL_NAME);
            const QString strType = m_pMembers->GetItemText(nMember, MEMBER_COL_TYPE);
            // A computer whose registry cannot be reached has no logs to list.
            QStringList astrLogs;
            QString strError;
            m_helper.GetEventLogNames(strComputer, astrLogs, strError);
            for (const QString& strLog : astrLogs) {
                const EVENT_LOG_TARGET target{strComputer, strLog};
                const std::optional<EVENT_LOG_ROW> row = m_manager.ReadLog(target, strType);
                // A log that ReadLog cannot read gets no row on a full relist, whereas the
                // in-place path keeps the old texts.
                if (!row)
                    continue;
                // The row is appended with the computer as its first text; ShowRow then overwrites
                // every column, that one included.
                const int nItem = m_pLogs->InsertItem(m_pLogs->GetItemCount(), strComputer);
                ShowRow(nItem, *row);
                if (selected.contains(target))
                    m_pLogs->SelectItem(nItem, true);
            }
        }
    } else {
        // Each selected row is read again in place; one whose log cannot be opened keeps its texts.
        for (int nItem = 0; nItem < m_pLogs->GetItemCount(); ++nItem) {
            if (!m_pLogs->IsItemSelected(nItem))
                continue;
            if (const std::optional<EVENT_LOG_ROW> row =
                    m_manager.ReadLog(TargetOf(nItem), m_pLogs->GetItemText(nItem, ELM_COL_TYPE)))
                ShowRow(nItem, *row);
        }
    }
    m_pLogs->AutoSizeColumns();
    m_pLogs->setUpdatesEnabled(true);
    UpdateButtons();
}

void CEventLogMgrView::OnClearLogfile()
{
    // No is the default button, so pressing Enter does not clear anything.
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Really clear the selected event logs ?"),
                                    QStringLiteral("Clear"),
                                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    {
        // The inner block ends this wait cursor before RefreshLogs, which sets its own.
        CWaitCursor wait;
        m_manager.ClearLogs(SelectedTargets());
    }
    // Only selected rows are reread, and the selection is still the one the clear was applied to.
    RefreshLogs(false);
}

void CEventLogMgrView::OnAuditPolicy()
{
    CAuditSettings dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    {
        CWaitCursor wait;
        // The enable flag and options were filled in by the dialog's accept before exec returned.
        m_manager.SetAuditPolicy(SelectedTargets(), dlg.m_bEnable, dlg.m_adwOptions);
    }
    RefreshLogs(false);
}

void CEventLogMgrView::OnMaxSize()
{
    CEventLogMaxSizeDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    {
        CWaitCursor wait;
        // The size was converted by the dialog's accept from the typed text.
        m_manager.SetMaxSize(SelectedTargets(), dlg.m_nSizeKB);
    }
    RefreshLogs(false);
}

void CEventLogMgrView::OnRetention()
{
    CEventLogRetention dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    {
        CWaitCursor wait;
        // RetentionValue in the dialog's accept already combined the chosen option and the days
        // into this value.
        m_manager.SetRetention(SelectedTargets(), dlg.m_dwRetention);
    }
    RefreshLogs(false);
}

void CEventLogMgrView::OnBackup()
{
    CEventLogBackup dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The wait cursor lasts to the end of the method, and no reread follows a backup.
    CWaitCursor wait;
    // One time for every file of this backup.
    m_manager.BackupLogs(SelectedTargets(), dlg.m_nFormat, CClock::Get().Now());
}

void CEventLogMgrView::OnCrashOnFail()
{
    CCrashOnAuditFailDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Option 1 is ON in the dialog; turning it on asks for a second confirmation, while turning it
    // off goes straight through.
    const bool bOn = dlg.m_nOption == 1;
    if (bOn && CPrompter::Get().MessageBox(this, QStringLiteral("Really enable Crash on Audit Fail ?"),
                                           QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    {
        CWaitCursor wait;
        m_manager.SetCrashOnAuditFail(SelectedTargets(), bOn);
    }
    RefreshLogs(false);
}
