/*
 * Manages the list of saved system audit report definitions and the dialog that edits one of them.
 * GatherSysAuditCombinations reads the audit summary once into parallel lists. The list dialog
 * then hands those lists to each edit dialog, so the platform, category, title and computer
 * choices come only from stored entries. The list dialog keeps a working copy of the definitions
 * file. Toolbar commands change that copy, rebuild the rows through FillList and set the modified
 * mark. The copy is written to disk only by OnSave. The edit dialog fills its combos in cascade,
 * platform to category to title. A title change loads the results of one stored entry, which drive
 * the detail and filter texts. accept rebuilds the definition from the controls.
 */
#include "console/sysaudit/ui/SysAuditDefnsDlg.h"

#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/database/LogDatabase.h"
#include "console/sysaudit/SysAuditReport.h"
#include "console/sysaudit/ui/SysAuditFilterDlg.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ListModel.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/ToolBars.h"
#include "console/ui/UserToggle.h"
#include "console/ui/WaitCursor.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Passed with IDR_TOOLBAR to SetImages when the toolbar images are loaded.
constexpr COLORREF MAGENTA = 0xFF00FF;

// Column indexes of the list control, in the same order as the headers built in OnInitDialog.
// COL_PLATFORM is column 0, which InsertItem fills.
enum
{
    COL_PLATFORM,
    COL_CATEGORY,
    COL_TITLE,
    COL_DESCRIPTION,
    COL_FILTER,
    COL_DETAIL,
    COL_ENTRIES,
    COL_REPORTS,
    COL_COMPUTERS,
};

// Sorts case-sensitively and then drops repeats, so "Linux" and "linux" both stay. Combo and list
// contents come out in a stable order.
QStringList SortedUnique(QStringList astr)
{
    astr.sort(Qt::CaseSensitive);
    astr.removeDuplicates();
    return astr;
}

// Adds one radio per text, with button id i in the group, so checkedId() equals the stored 0-based
// value. anIds must hold at least as many ids as there are texts. The first button starts checked,
// so astrTexts must not be empty.
QButtonGroup* AddRadios(QWidget* pOwner, QLayout* pLayout, const QStringList& astrTexts, QList<qint32> anIds)
{
    auto* pGroup = new QButtonGroup(pOwner);
    for (int i = 0; i < astrTexts.size(); ++i) {
        auto* pRadio = new QRadioButton(astrTexts[i], pOwner);
        ControlId::Set(pRadio, anIds[i]);
        pGroup->addButton(pRadio, i);
        pLayout->addWidget(pRadio);
    }
    pGroup->button(0)->setChecked(true);
    return pGroup;
}

} // namespace

// Folds every platform string containing "windows" in any case into one name. For example,
// "Microsoft Windows Server" becomes "Windows", while "Linux" becomes "linux". Definitions and
// combinations therefore compare on the same form.
QString SysAuditPlatformName(const QString& strPlatform)
{
    const QString strLower = strPlatform.toLower();
    return strLower.contains(QLatin1String("windows")) ? QStringLiteral("Windows") : strLower;
}

// The summary is read newest first, and only the first row of each platform, computer, category
// and title is kept. Each kept key is therefore that of the newest entry of its combination. The
// five lists grow together, so one index addresses one combination.
SYSAUDIT_COMBINATIONS GatherSysAuditCombinations(const QString& strDsn)
{
    SYSAUDIT_COMBINATIONS combinations;
    // The query can be slow, so the wait cursor is shown until the function returns.
    CWaitCursor wait;
    CLogDatabase database;
    CDatabase connection;
    std::unique_ptr<CODBCOmbrixRecordSysAuditSummary> pRecordset;
    if (database.QuerySysAuditSummary(strDsn, QStringLiteral("FLD_SYS_AUDIT_TIMESTAMP_START DESC"), QString(),
                                      0, connection, pRecordset)) {
        QSet<QString> seen;
        CLogRecordSysAudit record;
        while (database.ReadSysAuditSummary(record, connection, pRecordset.get())) {
            const QString strPlatform = SysAuditPlatformName(record.GetSysPlatform());
            // The fields apart, so that a "-" inside a name cannot merge two combinations.
            const QString strSeen =
                QStringList{strPlatform, record.GetSysName(), record.GetCategory(), record.GetTitle()}.join(
                    QChar(0));
            // The first occurrence wins. Later, older rows with the same four fields add nothing.
            if (!seen.contains(strSeen)) {
                seen.insert(strSeen);
                combinations.astrPlatforms.append(strPlatform);
                combinations.astrTitles.append(record.GetTitle());
                combinations.astrCategories.append(record.GetCategory());
                combinations.astrSysNames.append(record.GetSysName());
                combinations.anKeys.append(record.GetPrimeKey());
            }
            // Each read starts from a fresh record.
            record = CLogRecordSysAudit();
        }
    }
    // Closed whether or not the query succeeded. On failure the combinations stay empty.
    database.CloseSysAuditSummary(connection, pRecordset.get());
    return combinations;
}

// ---- The list dialog ---------------------------------------------------------------------------------

CSysAuditDefnsDlg::CSysAuditDefnsDlg(QWidget* pParent, const QString& strDsn, const QString& strFileName)
    : CBaseDialog(IDD, pParent), m_strDsn(strDsn), m_strFileName(strFileName)
{
    // The object name gives the dialog a name that can be looked up.
    setObjectName(QStringLiteral("CSysAuditDefnsDlg"));
    setWindowTitle(QStringLiteral("System Audit Report Definitions"));
    // The working copy is loaded from the given file. Every edit until Save changes only this
    // copy.
    m_defns.Load(m_strFileName);

    CCommandRegistry& commands = Commands();
    commands.Add(ID_SAVE, QStringLiteral("Save"), QStringLiteral("Save definitions\nSave"));
    commands.Add(ID_ADD, QStringLiteral("Add"), QStringLiteral("Add a new definition\nAdd"));
    commands.Add(ID_COPY, QStringLiteral("Copy"), QStringLiteral("Copy the selected definition\nCopy"));
    commands.Add(ID_EDIT, QStringLiteral("Edit"), QStringLiteral("Edit the selected definition\nEdit"));
    commands.Add(ID_DELETE, QStringLiteral("Delete"),
                 QStringLiteral("Delete the selected definitions\nDelete"));
    commands.SetHandler(ID_SAVE, [this] { OnSave(); });
    commands.SetHandler(ID_ADD, [this] { OnAdd(); });
    commands.SetHandler(ID_COPY, [this] { OnCopy(); });
    commands.SetHandler(ID_EDIT, [this] { OnEdit(); });
    commands.SetHandler(ID_DELETE, [this] { OnDelete(); });
    // Save is enabled only while there are unsaved changes. SetModified refreshes this through
    // UpdateAll.
    commands.SetUpdateHandler(ID_SAVE, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_bModified); });
    commands.SetUpdateHandler(ID_ADD, [](CCmdUI& cmdUI) { cmdUI.Enable(true); });
    // Copy and Edit need exactly one selected row, matching SelectedDefn, which returns -1
    // otherwise.
    const auto oneSelected = [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pList->IsSingleSelection()); };
    commands.SetUpdateHandler(ID_COPY, oneSelected);
    commands.SetUpdateHandler(ID_EDIT, oneSelected);
    // Delete works on every selected row, so any selection enables it.
    commands.SetUpdateHandler(ID_DELETE, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pList->HasSelection()); });

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pToolBar = new CTextToolBar(this);
    m_pToolBar->setWindowTitle(QStringLiteral("Standard"));
    for (const quint32 nID : {ID_SAVE, ID_ADD, ID_COPY, ID_EDIT, ID_DELETE})
        m_pToolBar->addAction(commands.Action(nID));
    m_pToolBar->SetImages(IDR_TOOLBAR, MAGENTA);
    m_pToolBar->ShowTextLabels(true);
    pLayout->addWidget(m_pToolBar);

    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_DEFNS);
    m_pList->setAccessibleName(QStringLiteral("Definitions"));
    m_pList->setMinimumSize(640, 260);
    pLayout->addWidget(m_pList, 1);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this] { OnEdit(); });
    // Only check-state changes matter, because they toggle a definition's enable flag. An empty
    // role list means any role may have changed, so it is treated as a possible check change. Only
    // the top-left row is passed on.
    connect(m_pList->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& anRoles) {
                if (anRoles.isEmpty() || anRoles.contains(Qt::CheckStateRole))
                    OnCheckChanged(topLeft.row());
            });
}

CSysAuditDefnsDlg::~CSysAuditDefnsDlg() = default;

BOOL CSysAuditDefnsDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // The title is cached before SetModified runs, so the " *" mark is always added to the clean
    // caption.
    m_strCaption = windowTitle();
    const LIST_COLUMN columns[] = {
        {QStringLiteral("Platform")},    {QStringLiteral("Category")}, {QStringLiteral("Title")},
        {QStringLiteral("Description")}, {QStringLiteral("Filter")},   {QStringLiteral("Detail")},
        {QStringLiteral("Entries")},     {QStringLiteral("Reports")},  {QStringLiteral("Computers")},
    };
    m_pList->InsertColumns(columns, int(std::size(columns)));
    m_pList->SetCheckBoxes();
    // The summary is read once here, and every Add, Copy and Edit reuses it.
    m_combinations = GatherSysAuditCombinations(m_strDsn);
    FillList();
    // FillList's SetCheck calls are suppressed by m_bFilling, but this call still resets the title
    // and the command states after loading.
    SetModified(FALSE);
    Commands().UpdateAll();
    return TRUE;
}

void CSysAuditDefnsDlg::FillList()
{
    // While this is set, OnCheckChanged ignores the check changes that SetCheck raises, so filling
    // never marks the dialog modified.
    m_bFilling = true;
    m_pList->DeleteAllItems();
    for (int i = 0; i < m_defns.GetCount(); ++i) {
        const CSysAuditReportDefn& defn = *m_defns.GetAt(i);
        const int nItem = m_pList->InsertItem(i, defn.GetPlatform());
        m_pList->SetItemText(nItem, COL_CATEGORY, defn.GetCategory());
        m_pList->SetItemText(nItem, COL_TITLE, defn.GetTitle());
        m_pList->SetItemText(nItem, COL_DESCRIPTION, defn.GetComment());
        QString strFilter = defn.GetFilterText();
        // The description is appended after ": " only when there is one. A filter without a
        // description shows its text alone.
        if (!defn.GetFilterDesc().isEmpty())
            strFilter += QStringLiteral(": ") + defn.GetFilterDesc();
        m_pList->SetItemText(nItem, COL_FILTER, strFilter);
        m_pList->SetItemText(nItem, COL_DETAIL, defn.GetDetailText());
        m_pList->SetItemText(nItem, COL_ENTRIES, defn.GetEntriesText());
        m_pList->SetItemText(nItem, COL_REPORTS, defn.GetReportsText());
        QStringList astrComputers = defn.GetComputers();
        astrComputers.sort(Qt::CaseSensitive);
        m_pList->SetItemText(nItem, COL_COMPUTERS,
                             astrComputers.isEmpty() ? QStringLiteral("- All -")
                                                     : astrComputers.join(QStringLiteral(", ")));
        // Each row stores the index of its definition. Every handler maps a row back through this
        // value, not through the row position.
        m_pList->SetItemData(nItem, quintptr(i));
        m_pList->SetCheck(nItem, defn.GetEnable() != 0);
    }
    m_pList->AutoSizeColumnsToHeader();
    m_bFilling = false;
}

void CSysAuditDefnsDlg::SetModified(BOOL bModified)
{
    m_bModified = bModified;
    // For example, the caption "System Audit Report Definitions" becomes "System Audit Report
    // Definitions *" while changes are unsaved.
    setWindowTitle(m_bModified ? m_strCaption + QStringLiteral(" *") : m_strCaption);
    Commands().UpdateAll();
}

int CSysAuditDefnsDlg::SelectedDefn() const
{
    if (!m_pList->IsSingleSelection())
        return -1;
    // The row's item data is the definition index set in FillList.
    return int(m_pList->GetSelectedItemData());
}

void CSysAuditDefnsDlg::OnCheckChanged(int nItem)
{
    // A row outside the list or a change made during filling is ignored.
    if (m_bFilling || nItem < 0 || nItem >= m_pList->GetItemCount())
        return;
    const int nDefn = int(m_pList->GetItemData(nItem));
    if (nDefn < 0 || nDefn >= m_defns.GetCount())
        return;
    CSysAuditReportDefn* pDefn = m_defns.GetAt(nDefn);
    const int bEnable = m_pList->GetCheck(nItem) ? 1 : 0;
    // Setting a check to the state it already has is not counted as a change.
    if (pDefn->GetEnable() == bEnable)
        return;
    pDefn->SetEnable(bEnable);
    SetModified(TRUE);
}

void CSysAuditDefnsDlg::OnSave()
{
    QString strError;
    if (!m_defns.Save(m_strFileName, &strError)) {
        // The changes are still only here: the mark stays until a save succeeds.
        CPrompter::Get().MessageBox(this, QStringLiteral("The definitions could not be saved.\n") + strError,
                                    QStringLiteral("Save"), MB_OK | MB_ICONERROR);
        return;
    }
    SetModified(FALSE);
}

void CSysAuditDefnsDlg::OnAdd()
{
    // A null definition makes the edit dialog start a new, reset definition.
    CSysAuditDefnEditDlg dlg(this, m_strDsn, m_combinations, nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // New definitions are appended. FillList then rebuilds every row so the index stored in item
    // data stays valid.
    m_defns.Add(dlg.GetDefn());
    FillList();
    SetModified(TRUE);
}

void CSysAuditDefnsDlg::OnCopy()
{
    const int nDefn = SelectedDefn();
    if (nDefn < 0)
        return;
    // Copy opens the selected definition as a template. The accepted result is appended, and the
    // original is left as it was.
    CSysAuditDefnEditDlg dlg(this, m_strDsn, m_combinations, m_defns.GetAt(nDefn));
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_defns.Add(dlg.GetDefn());
    FillList();
    SetModified(TRUE);
}

void CSysAuditDefnsDlg::OnEdit()
{
    const int nDefn = SelectedDefn();
    if (nDefn < 0)
        return;
    CSysAuditDefnEditDlg dlg(this, m_strDsn, m_combinations, m_defns.GetAt(nDefn));
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Edit replaces the definition at the same index, so its position in the file is kept.
    m_defns.SetAt(nDefn, dlg.GetDefn());
    FillList();
    SetModified(TRUE);
}

void CSysAuditDefnsDlg::OnDelete()
{
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Really delete the selected definitions ?"),
                                    QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Every row's definition is marked, and unselected ones get 0. This clears any delete flag
    // left over before RemoveMarked drops the marked ones.
    for (int i = 0; i < m_pList->GetItemCount(); ++i) {
        const int nDefn = int(m_pList->GetItemData(i));
        if (nDefn >= 0 && nDefn < m_defns.GetCount())
            m_defns.GetAt(nDefn)->SetDelete(m_pList->IsItemSelected(i) ? 1 : 0);
    }
    m_defns.RemoveMarked();
    // Removal shifts the later indexes, so the rows must be rebuilt before any row's item data is
    // used again.
    FillList();
    SetModified(TRUE);
}

void CSysAuditDefnsDlg::reject()
{
    if (m_bModified &&
        CPrompter::Get().MessageBox(this, QStringLiteral("You have unsaved changed - save now ?"),
                                    QStringLiteral("Save Changes"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        OnSave();
    // The dialog closes either way; what was not saved is gone.
    m_bModified = FALSE;
    CBaseDialog::reject();
}

void CSysAuditDefnsDlg::closeEvent(QCloseEvent* pEvent)
{
    // The close box asks as Cancel does.
    pEvent->ignore();
    // The base reject hides the dialog itself, so the close event is ignored and reject decides.
    reject();
}

// ---- The edit dialog ---------------------------------------------------------------------------------

CSysAuditDefnEditDlg::CSysAuditDefnEditDlg(QWidget* pParent, const QString& strDsn,
                                           const SYSAUDIT_COMBINATIONS& combinations,
                                           const CSysAuditReportDefn* pDefn)
    : CBaseDialog(IDD, pParent), m_strDsn(strDsn), m_combinations(combinations), m_bNew(pDefn == nullptr)
{
    setObjectName(QStringLiteral("CSysAuditDefnEditDlg"));
    setWindowTitle(QStringLiteral("System Audit Display"));
    // A copy is edited. The caller's definition changes only if it takes GetDefn after OK.
    if (pDefn)
        m_defn = *pDefn;
    else
        m_defn.Reset();
    // The working filter list. OnChooseFilter changes it, and accept stores it.
    m_astrFilters = m_defn.GetFilters();

    auto* pLayout = new QVBoxLayout(this);
    auto* pTop = new QGridLayout;
    pLayout->addLayout(pTop);
    // Each label is the buddy of its combo, so the label's mnemonic focuses the combo.
    const auto addCombo = [this, pTop](int nRow, const QString& strLabel, qint32 nID) {
        auto* pLabel = new QLabel(strLabel, this);
        auto* pCombo = new QComboBox(this);
        ControlId::Set(pCombo, nID);
        pCombo->setMinimumWidth(260);
        pLabel->setBuddy(pCombo);
        pTop->addWidget(pLabel, nRow, 0);
        pTop->addWidget(pCombo, nRow, 1);
        return pCombo;
    };
    m_pPlatform = addCombo(0, QStringLiteral("&Platform:"), IDC_PLATFORM);
    m_pCategory = addCombo(1, QStringLiteral("C&ategory:"), IDC_CATEGORY);
    m_pTitle = addCombo(2, QStringLiteral("&Title:"), IDC_TITLE);
    auto* pCommentLabel = new QLabel(QStringLiteral("&Description:"), this);
    m_pComment = new QLineEdit(m_defn.GetComment(), this);
    ControlId::Set(m_pComment, IDC_DESCRIPTION);
    pCommentLabel->setBuddy(m_pComment);
    pTop->addWidget(pCommentLabel, 3, 0);
    pTop->addWidget(m_pComment, 3, 1);

    auto* pMiddle = new QHBoxLayout;
    pLayout->addLayout(pMiddle);
    auto* pLeft = new QVBoxLayout;
    pMiddle->addLayout(pLeft);

    auto* pReports = new QGroupBox(QStringLiteral("Report Types (Select at least one)"), this);
    auto* pReportsLayout = new QHBoxLayout(pReports);
    const QStringList astrReports = {QStringLiteral("Standard"), QStringLiteral("Comparison Week"),
                                     QStringLiteral("Comparison Month"), QStringLiteral("Comparison Year")};
    for (int i = 0; i < astrReports.size(); ++i) {
        auto* pCheck = new QCheckBox(astrReports[i], pReports);
        ControlId::Set(pCheck, IDC_STANDARD + i);
        // Bit i of the stored reports value drives check i. For example, 5 (bits 0 and 2) checks
        // Standard and Comparison Month.
        pCheck->setChecked((m_defn.GetReports() & (1 << i)) != 0);
        pReportsLayout->addWidget(pCheck);
        m_apReports.append(pCheck);
    }
    pLeft->addWidget(pReports);

    auto* pFiltering = new QGroupBox(QStringLiteral("Filtering"), this);
    auto* pFilteringLayout = new QHBoxLayout(pFiltering);
    // Button ids 0, 1 and 2 are the stored filter values for None, ALL and ANY.
    m_pFilterGroup =
        AddRadios(pFiltering, pFilteringLayout,
                  {QStringLiteral("None"), QStringLiteral("ALL"), QStringLiteral("ANY")}, {1246, 1247, 1248});
    auto* pChoose = new QPushButton(QStringLiteral("Select..."), pFiltering);
    ControlId::Set(pChoose, IDC_CHOOSE_FILTER);
    pChoose->setAutoDefault(false);
    pFilteringLayout->addWidget(pChoose);
    m_pFilterText = new QLabel(pFiltering);
    ControlId::Set(m_pFilterText, IDC_FILTER_TEXT);
    m_pFilterText->setTextFormat(Qt::PlainText);
    pFilteringLayout->addWidget(m_pFilterText, 1);
    pLeft->addWidget(pFiltering);

    auto* pDetail = new QGroupBox(QStringLiteral("Detail"), this);
    auto* pDetailLayout = new QHBoxLayout(pDetail);
    m_pDetailGroup = AddRadios(pDetail, pDetailLayout,
                               {QStringLiteral("Brief 1"), QStringLiteral("Brief 2"),
                                QStringLiteral("Full 1"), QStringLiteral("Full 2")},
                               {1041, 1042, 1043, 1044});
    m_pDetailText = new QLabel(pDetail);
    ControlId::Set(m_pDetailText, IDC_DETAIL_TEXT);
    m_pDetailText->setTextFormat(Qt::PlainText);
    pDetailLayout->addWidget(m_pDetailText, 1);
    pLeft->addWidget(pDetail);

    auto* pEntries = new QGroupBox(QStringLiteral("Entries Shown (Comparison reports only)"), this);
    auto* pEntriesLayout = new QHBoxLayout(pEntries);
    m_pEntriesGroup = AddRadios(pEntries, pEntriesLayout,
                                {QStringLiteral("All"), QStringLiteral("Changed only (Brief)"),
                                 QStringLiteral("Changed only (Full)")},
                                {1251, 1252, 1254});
    pLeft->addWidget(pEntries);

    auto* pRight = new QVBoxLayout;
    pMiddle->addLayout(pRight);
    pRight->addWidget(new QLabel(QStringLiteral("Computers:"), this));
    m_pAllForPlatform = new QCheckBox(QStringLiteral("All for this platform"), this);
    ControlId::Set(m_pAllForPlatform, IDC_ALL_FOR_PLATFORM);
    pRight->addWidget(m_pAllForPlatform);
    m_pComputers = new QListWidget(this);
    ControlId::Set(m_pComputers, IDC_COMPUTERS);
    m_pComputers->setAccessibleName(QStringLiteral("Computers"));
    // The computer list sorts itself, so rows follow name order whatever order they are added in.
    m_pComputers->setSortingEnabled(true);
    pRight->addWidget(m_pComputers, 1);
    auto* pAllNone = new QHBoxLayout;
    m_pAllOn = new QPushButton(QStringLiteral("&All"), this);
    ControlId::Set(m_pAllOn, IDC_ALL_COMPUTERS_ON);
    m_pAllOff = new QPushButton(QStringLiteral("&None"), this);
    ControlId::Set(m_pAllOff, IDC_ALL_COMPUTERS_OFF);
    for (QPushButton* pButton : {m_pAllOn, m_pAllOff}) {
        pButton->setAutoDefault(false);
        pAllNone->addWidget(pButton);
    }
    pRight->addLayout(pAllNone);

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    ControlId::Set(pOk, IDOK);
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ControlId::Set(pCancel, IDCANCEL);
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pLayout->addLayout(pButtons);

    // Out-of-range stored values are clamped to a real button. For example, a filter of 7 checks
    // button 2 (ANY), and -1 checks None.
    m_pFilterGroup->button(std::clamp(m_defn.GetFilter(), 0, 2))->setChecked(true);
    m_pDetailGroup->button(std::clamp(m_defn.GetDetail(), 0, 3))->setChecked(true);
    m_pEntriesGroup->button(std::clamp(m_defn.GetEntries(), 0, 2))->setChecked(true);

    connect(pOk, &QPushButton::clicked, this, &CSysAuditDefnEditDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CSysAuditDefnEditDlg::reject);
    connect(pChoose, &QPushButton::clicked, this, &CSysAuditDefnEditDlg::OnChooseFilter);
    // A new detail choice refreshes the value column title shown beside the radios.
    OnUserToggle(m_pDetailGroup, this, [this](int) { UpdateDetailText(); });
    // Toggling "All for this platform" enables or disables individual computer picking.
    connect(m_pAllForPlatform, &QCheckBox::toggled, this, [this] { EnableComputers(); });
    // Sets every computer row at once, for the All and None buttons.
    const auto checkAll = [this](Qt::CheckState state) {
        for (int i = 0; i < m_pComputers->count(); ++i)
            m_pComputers->item(i)->setCheckState(state);
    };
    connect(m_pAllOn, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(m_pAllOff, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
}

CSysAuditDefnEditDlg::~CSysAuditDefnEditDlg() = default;

BOOL CSysAuditDefnEditDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // Platforms are listed once each, in sorted order.
    m_pPlatform->addItems(SortedUnique(m_combinations.astrPlatforms));
    if (m_bNew) {
        // A new definition starts on the first platform. The cascade then picks the first category
        // and title.
        m_pPlatform->setCurrentIndex(m_pPlatform->count() > 0 ? 0 : -1);
        OnPlatformChange();
    } else {
        // For an existing definition, each combo is selected only after the previous change
        // handler has refilled it. Otherwise the category and title would be looked up in the
        // wrong lists.
        SelectText(m_pPlatform, m_defn.GetPlatform());
        OnPlatformChange();
        SelectText(m_pCategory, m_defn.GetCategory());
        OnCategoryChange();
        SelectText(m_pTitle, m_defn.GetTitle());
        OnTitleChange();
    }
    // The combos are connected only after they are filled, so the setup above does not run the
    // handlers twice.
    connect(m_pPlatform, &QComboBox::activated, this, [this] { OnPlatformChange(); });
    connect(m_pCategory, &QComboBox::activated, this, [this] { OnCategoryChange(); });
    connect(m_pTitle, &QComboBox::activated, this, [this] { OnTitleChange(); });
    UpdateDetailText();
    UpdateFilterText();
    EnableComputers();
    return TRUE;
}

void CSysAuditDefnEditDlg::SelectText(QComboBox* pCombo, const QString& strText)
{
    for (int i = 0; i < pCombo->count(); ++i) {
        if (pCombo->itemText(i).compare(strText, Qt::CaseInsensitive) == 0) {
            pCombo->setCurrentIndex(i);
            return;
        }
    }
    // An empty text leaves the current selection as it is instead of adding a blank item.
    if (strText.isEmpty())
        return;
    pCombo->addItem(strText);
    pCombo->setCurrentIndex(pCombo->count() - 1);
}

void CSysAuditDefnEditDlg::OnPlatformChange()
{
    const QString strPlatform = m_pPlatform->currentText();
    QStringList astrCategories;
    QStringList astrNames;
    for (int i = 0; i < m_combinations.astrPlatforms.size(); ++i) {
        // Platforms are compared exactly, which is why stored platform names go through
        // SysAuditPlatformName.
        if (m_combinations.astrPlatforms[i] == strPlatform) {
            astrCategories.append(m_combinations.astrCategories[i]);
            astrNames.append(m_combinations.astrSysNames[i]);
        }
    }
    m_pCategory->clear();
    m_pCategory->addItems(SortedUnique(astrCategories));
    m_pCategory->setCurrentIndex(m_pCategory->count() > 0 ? 0 : -1);

    m_pComputers->clear();
    const QStringList& astrChosen = m_defn.GetComputers();
    for (const QString& strName : SortedUnique(astrNames)) {
        auto* pItem = new QListWidgetItem(strName, m_pComputers);
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        // A computer is checked when the definition being edited names it, in the same case.
        pItem->setCheckState(astrChosen.contains(strName) ? Qt::Checked : Qt::Unchecked);
    }
    // A definition with no computers means all of them. The box is only ever set here, never
    // cleared.
    if (astrChosen.isEmpty())
        m_pAllForPlatform->setChecked(true);
    EnableComputers();
    // Picking a platform resets the category to the first one, and through it the title and the
    // loaded results.
    OnCategoryChange();
}

void CSysAuditDefnEditDlg::OnCategoryChange()
{
    const QString strPlatform = m_pPlatform->currentText();
    const QString strCategory = m_pCategory->currentText();
    QStringList astrTitles;
    for (int i = 0; i < m_combinations.astrPlatforms.size(); ++i) {
        // Only titles stored under both the chosen platform and the chosen category are offered.
        if (m_combinations.astrPlatforms[i] == strPlatform && m_combinations.astrCategories[i] == strCategory)
            astrTitles.append(m_combinations.astrTitles[i]);
    }
    m_pTitle->clear();
    m_pTitle->addItems(SortedUnique(astrTitles));
    m_pTitle->setCurrentIndex(m_pTitle->count() > 0 ? 0 : -1);
    OnTitleChange();
}

void CSysAuditDefnEditDlg::OnTitleChange()
{
    const QString strPlatform = m_pPlatform->currentText();
    const QString strCategory = m_pCategory->currentText();
    const QString strTitle = m_pTitle->currentText();
    std::optional<int> nKey;
    // The last matching combination gives the key, so one stored entry supplies the filter values.
    for (int i = 0; i < m_combinations.astrPlatforms.size(); ++i) {
        if (m_combinations.astrPlatforms[i] == strPlatform &&
            m_combinations.astrCategories[i] == strCategory && m_combinations.astrTitles[i] == strTitle)
            nKey = m_combinations.anKeys[i];
    }
    // Results are cleared first. If no entry matches or loading fails, the detail and filter texts
    // are built from empty results.
    m_results.Reset();
    if (nKey) {
        CWaitCursor wait;
        CSysAuditReport report;
        if (!report.LoadResults(m_strDsn, *nKey, m_results))
            m_results.Reset();
    }
    UpdateDetailText();
    UpdateFilterText();
}

void CSysAuditDefnEditDlg::UpdateDetailText()
{
    m_pDetailText->setText(
        CSysAuditReport::GetValueColumnTitle(m_results, std::max(0, m_pDetailGroup->checkedId())));
}

void CSysAuditDefnEditDlg::UpdateFilterText()
{
    // Filters on described flags are shown through the results' own description. Plain filters are
    // shown as their names, sorted and joined with ", ".
    if (m_results.GetDescrFilter()) {
        m_pFilterText->setText(m_results.DescribeFlags(m_astrFilters));
    } else {
        QStringList astrSorted = m_astrFilters;
        astrSorted.sort(Qt::CaseSensitive);
        m_pFilterText->setText(astrSorted.join(QStringLiteral(", ")));
    }
}

void CSysAuditDefnEditDlg::EnableComputers()
{
    // Individual computers and the All and None buttons are usable only when "All for this
    // platform" is off.
    const bool bPick = !m_pAllForPlatform->isChecked();
    m_pComputers->setEnabled(bPick);
    m_pAllOn->setEnabled(bPick);
    m_pAllOff->setEnabled(bPick);
}

void CSysAuditDefnEditDlg::OnChooseFilter()
{
    // The chooser edits m_astrFilters in place. The text is refreshed only when the chooser
    // returns true.
    if (!CSysAuditFilterDlg::Choose(this, m_results, m_astrFilters))
        return;
    UpdateFilterText();
}

void CSysAuditDefnEditDlg::accept()
{
    // Builds the reports mask from check i as bit i. For example, Standard and Comparison Year
    // give 1 | 8 = 9.
    int nReports = 0;
    for (int i = 0; i < m_apReports.size(); ++i) {
        if (m_apReports[i]->isChecked())
            nReports |= 1 << i;
    }
    if (nReports == 0) {
        CPrompter::Get().MessageBox(this, QStringLiteral("Select at least one report type."),
                                    QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        // Focus goes to the first report check, and the dialog stays open.
        m_apReports.front()->setFocus();
        return;
    }
    QStringList astrComputers;
    // When "All for this platform" is on, the computer list stays empty, which means every
    // computer.
    if (!m_pAllForPlatform->isChecked()) {
        for (int i = 0; i < m_pComputers->count(); ++i) {
            if (m_pComputers->item(i)->checkState() == Qt::Checked)
                astrComputers.append(m_pComputers->item(i)->text());
        }
        if (astrComputers.isEmpty()) {
            CPrompter::Get().MessageBox(this, QStringLiteral("Select at least one computer."),
                                        QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return;
        }
    }
    // An edited definition is always enabled again.
    m_defn.Reset();
    // Reset clears the copy, so every field, including filter kind and descriptions, is written
    // again from the controls.
    m_defn.SetFilterIsFlags(m_results.GetDescrFilter());
    m_defn.SetDetail(std::max(0, m_pDetailGroup->checkedId()));
    m_defn.SetEntries(std::max(0, m_pEntriesGroup->checkedId()));
    m_defn.SetFilter(std::max(0, m_pFilterGroup->checkedId()));
    m_defn.SetReports(nReports);
    m_defn.SetComment(m_pComment->text());
    m_defn.SetCategory(m_pCategory->currentText());
    m_defn.SetTitle(m_pTitle->currentText());
    m_defn.SetPlatform(m_pPlatform->currentText());
    // The texts shown in the labels are stored, so the list dialog can show them without loading
    // results.
    m_defn.SetDetailDesc(m_pDetailText->text());
    m_defn.SetFilterDesc(m_pFilterText->text());
    m_defn.SetFilters(m_astrFilters);
    m_defn.SetComputers(astrComputers);
    CBaseDialog::accept();
}
