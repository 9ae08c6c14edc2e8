/*
 * Edits the collector's store and forward settings: two switches and a checked list of forwarding
 * targets, where each row holds an enable box, an address and a port. The constructor reads
 * everything from the CForwardTargets store once. Add, Delete and the switches only change the
 * widgets. GetTargets reads the rows back, and Save hands the switches and rows to the store in
 * one call. m_bFilling is raised around programmatic row fills so the check-state handler does not
 * take them for user edits. SetModified is the one place that moves the modified flag, and it
 * always refreshes the buttons.
 */
#include "console/admin/service/ui/ServicePageStoreForward.h"

#include "Common/Prompter.h"
#include "console/admin/service/ui/ForwardToDlg.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/UserToggle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Column indexes; they must follow the order of COLUMNS below, since the columns are inserted from
// that array and AddRow and GetTargets address cells by these numbers.
enum : int
{
    // Column 0 holds no text: its check box carries the row's enabled state.
    COLUMN_ENABLE = 0,
    COLUMN_ADDRESS = 1,
    COLUMN_PORT = 2,
};

const LIST_COLUMN COLUMNS[] = {
    {QStringLiteral("Enable")},
    {QStringLiteral("Address")},
    {QStringLiteral("Port")},
};

} // namespace

CServicePageStoreForward::CServicePageStoreForward(QWidget* pParent, CRegistry* pRegistry)
    : QWidget(pParent), m_targets(pRegistry)
{
    setObjectName(QStringLiteral("CServicePageStoreForward"));
    setWindowTitle(QStringLiteral("Store / Forward"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pHelp = new QLabel(QStringLiteral("Whether records are stored on this system and / or forwarded to "
                                            "another pellion service."),
                             this);
    pHelp->setWordWrap(true);
    pLayout->addWidget(pHelp);

    m_pStore = new QCheckBox(
        QStringLiteral("Store locally using DSN's defined in the Databases / ODBC Configuration window"),
        this);
    ControlId::Set(m_pStore, IDC_STORE);
    pLayout->addWidget(m_pStore);
    m_pForward = new QCheckBox(QStringLiteral("Forward to one or more computers"), this);
    ControlId::Set(m_pForward, IDC_FORWARD);
    pLayout->addWidget(m_pForward);

    auto* pListRow = new QHBoxLayout;
    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_LIST);
    m_pList->setAccessibleName(QStringLiteral("Forward to"));
    m_pList->InsertColumns(COLUMNS, int(std::size(COLUMNS)));
    m_pList->SetCheckBoxes();
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    pListRow->addWidget(m_pList, 1);
    auto* pNote = new QLabel(
        QStringLiteral("\n=> Do not forward to this computer!\n\n=> Avoid infinite forwarding loops!"), this);
    pNote->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pListRow->addWidget(pNote);
    pLayout->addLayout(pListRow, 1);

    auto* pButtons = new QHBoxLayout;
    m_pAdd = new QPushButton(QStringLiteral("&Add"), this);
    ControlId::Set(m_pAdd, IDC_ADD);
    m_pDelete = new QPushButton(QStringLiteral("&Delete"), this);
    ControlId::Set(m_pDelete, IDC_DELETE);
    m_pSave = new QPushButton(QStringLiteral("Save"), this);
    ControlId::Set(m_pSave, IDC_SAVE);
    pButtons->addWidget(m_pAdd);
    pButtons->addWidget(m_pDelete);
    pButtons->addStretch();
    pButtons->addWidget(m_pSave);
    pLayout->addLayout(pButtons);

    m_bFilling = true;
    m_pStore->setChecked(m_targets.GetStore());
    m_pForward->setChecked(m_targets.GetForward());
    for (const FORWARD_TARGET& target : m_targets.GetTargets())
        AddRow(target);
    SortAndSize();
    m_bFilling = false;

    // Connected only after the stored values were loaded above, so loading them never marks the
    // page modified.
    connect(m_pAdd, &QPushButton::clicked, this, &CServicePageStoreForward::OnAdd);
    connect(m_pDelete, &QPushButton::clicked, this, &CServicePageStoreForward::OnDelete);
    connect(m_pSave, &QPushButton::clicked, this, &CServicePageStoreForward::OnSave);
    for (QCheckBox* pSwitch : {m_pStore, m_pForward})
        OnUserToggle(pSwitch, this, [this](bool) { SetModified(true); });
    // Only check-state changes count as edits, and only outside a fill, so a SetCheck made by
    // AddRow is not taken for the user ticking a box.
    connect(m_pList->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (!m_bFilling && roles.contains(Qt::CheckStateRole))
                    SetModified(true);
            });
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CServicePageStoreForward::UpdateButtons);
    // Sets the starting button states: Save stays disabled until an edit, and Delete until a row
    // is selected.
    SetModified(false);
}

// Builds the list from the rows in their displayed order, which after SortAndSize is Address
// order; the enable flag comes from the row's check box, and the address and port come from their
// cell text.
QList<FORWARD_TARGET> CServicePageStoreForward::GetTargets() const
{
    QList<FORWARD_TARGET> targets;
    for (int i = 0; i < m_pList->GetItemCount(); ++i)
        targets.append({m_pList->GetCheck(i), m_pList->GetItemText(i, COLUMN_ADDRESS),
                        m_pList->GetItemText(i, COLUMN_PORT)});
    return targets;
}

void CServicePageStoreForward::OnAdd()
{
    CForwardToDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The new row's SetCheck must not trip the check-state handler; the page is marked modified
    // once, explicitly, below.
    m_bFilling = true;
    AddRow(dlg.GetTarget());
    // Each added row re-sorts the list, so the new row lands in Address order rather than at the
    // end.
    SortAndSize();
    m_bFilling = false;
    SetModified(true);
}

void CServicePageStoreForward::OnDelete()
{
    // With no selection there is nothing to delete, and no prompt is shown.
    if (!m_pList->HasSelection())
        return;
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Really delete the selected definitions ?"),
                                    QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The edit is recorded here, not by the check-state handler, which only watches check-state
    // changes.
    m_pList->DeleteSelectedItems();
    SetModified(true);
}

void CServicePageStoreForward::OnSave()
{
    // A refused write is reported by the store; the page stays modified so nothing is lost.
    if (m_targets.Save(m_pStore->isChecked(), m_pForward->isChecked(), GetTargets()))
        SetModified(false);
}

void CServicePageStoreForward::AddRow(const FORWARD_TARGET& target)
{
    // Appends at the end with empty column-0 text; callers sort afterwards.
    const int nItem = m_pList->InsertItem(m_pList->GetItemCount(), QString());
    m_pList->SetItemText(nItem, COLUMN_ADDRESS, target.strAddress);
    m_pList->SetItemText(nItem, COLUMN_PORT, target.strPort);
    m_pList->SetCheck(nItem, target.bEnabled);
}

void CServicePageStoreForward::SortAndSize()
{
    m_pList->SortByColumn(COLUMN_ADDRESS, true);
    m_pList->AutoSizeColumns();
}

// Every change of the flag refreshes the buttons, since Save's enabled state mirrors it.
void CServicePageStoreForward::SetModified(bool bModified)
{
    m_bModified = bModified;
    UpdateButtons();
}

// Runs on every selection change and after every SetModified, so the buttons match the current
// selection and flag.
void CServicePageStoreForward::UpdateButtons()
{
    m_pAdd->setEnabled(true);
    m_pDelete->setEnabled(m_pList->HasSelection());
    m_pSave->setEnabled(m_bModified);
}
