/*
 * Edits the column layout of a report list through a list of column headings, one row per column,
 * with a tick box on each. The constructor builds the controls and anchors them. OnInitDialog
 * fills the rows through OnReset. From then on, every change to the list's model or selection
 * calls UpdateButtons, which asks ColumnLayoutButtons what the current state allows. OK writes the
 * row order and the ticked headings back into the two lists that GetColumnOrder and
 * GetShownColumns return.
 */
#include "console/records/ui/ColumnLayoutDlg.h"

#include "Common/Prompter.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Pixel sizes for the fixed layout that CreateControls builds; the list keeps LIST_WIDTH by
// LIST_HEIGHT, and anchoring stretches it later.
constexpr int MARGIN = 9;
constexpr int GAP = 6;
constexpr int LIST_WIDTH = 240;
constexpr int LIST_HEIGHT = 280;

// Anchor modes of the dialogs: 0 none, 2 all.
const ANCHOR_ITEM ANCHORS[] = {
    {CColumnLayoutDlg::IDC_LIST, 2, 2, 0, 0},
    {IDOK, 0, 0, 0, 2},
    {IDCANCEL, 0, 0, 0, 2},
    {CColumnLayoutDlg::IDC_UP, 0, 0, 2, 0},
    {CColumnLayoutDlg::IDC_DOWN, 0, 0, 2, 0},
    {CColumnLayoutDlg::IDC_SHOW, 0, 0, 2, 0},
    {CColumnLayoutDlg::IDC_HIDE, 0, 0, 2, 0},
    {CColumnLayoutDlg::IDC_DEFAULT, 0, 0, 2, 0},
    {CColumnLayoutDlg::IDC_RESET, 0, 0, 2, 0},
};

} // namespace

// The pool starts as the default order, and a stored title is taken only while the pool still
// holds it. That drops unknown and repeated titles. Example: default {A,B,C,D} and stored
// {C,X,A,C} give rows [C,A]; the leftover pool [B,D] is appended, so the result is [C,A,B,D].
QStringList ColumnLayoutRows(const QStringList& astrDefaultOrder, const QStringList& astrOrder)
{
    QStringList astrPool = astrDefaultOrder;
    QStringList astrRows;
    for (const QString& strTitle : astrOrder) {
        if (astrPool.removeOne(strTitle))
            astrRows.append(strTitle);
    }
    return astrRows + astrPool;
}

COLUMN_LAYOUT_BUTTONS ColumnLayoutButtons(int nRows, int nSelected, bool bSelectedTicked, int nTicked)
{
    COLUMN_LAYOUT_BUTTONS buttons;
    // An out-of-range nSelected, including -1, turns off every row button but leaves bOK to the
    // tick count. Example: 3 rows with row 2 selected allow Up but not Down.
    const bool bOne = nSelected >= 0 && nSelected < nRows;
    buttons.bUp = bOne && nSelected > 0;
    buttons.bDown = bOne && nSelected < nRows - 1;
    buttons.bShow = bOne && !bSelectedTicked;
    buttons.bHide = bOne && bSelectedTicked;
    // A layout always shows at least one column.
    buttons.bOK = nTicked > 0;
    return buttons;
}

CColumnLayoutDlg::CColumnLayoutDlg(QWidget* pParent, int nPlatform, const QString& strTitle,
                                   const QStringList& astrDefaultOrder, const QStringList& astrDefaultOn,
                                   const QStringList& astrOrder, const QStringList& astrOn)
    : CBaseDialog(IDD, pParent), m_strTitle(strTitle), m_astrDefaultOn(astrDefaultOn),
      m_astrDefaultOrder(astrDefaultOrder), m_astrOrder(astrOrder), m_astrOn(astrOn)
{
    // SetAnchors is given control IDs, so it runs after CreateControls has created and numbered
    // the controls.
    SetGeometrySubId(nPlatform);
    CreateControls();
    SetAnchors(ANCHORS);
}

void CColumnLayoutDlg::CreateControls()
{
    setWindowTitle(QStringLiteral("Column Layout"));
    auto* pText =
        new QLabel(QStringLiteral("Check the columns to be shown in the display. Use the Up and Down "
                                  "buttons to reorder the columns."),
                   this);
    pText->setWordWrap(true);

    m_lstColumns = new COwnListCtrl(this);
    ControlId::Set(m_lstColumns, IDC_LIST);
    m_lstColumns->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstColumns->horizontalHeader()->setSectionsClickable(false);
    m_lstColumns->horizontalHeader()->setStretchLastSection(true);
    m_lstColumns->setAccessibleName(QStringLiteral("Columns"));
    const LIST_COLUMN column{QStringLiteral("Column"), LVCFMT_LEFT};
    m_lstColumns->InsertColumns(&column, 1);
    m_lstColumns->SetCheckBoxes();

    // The order of the table matters to the layout below. Entries 0 to 5 are the side buttons, 6
    // is OK and 7 is Cancel.
    struct BUTTON
    {
        qint32 nID;
        const char* pText;
        void (CColumnLayoutDlg::*pHandler)();
    };
    const BUTTON buttons[] = {
        {IDC_UP, "&Up", &CColumnLayoutDlg::OnUp},
        {IDC_DOWN, "&Down", &CColumnLayoutDlg::OnDown},
        {IDC_SHOW, "&Show", &CColumnLayoutDlg::OnShow},
        {IDC_HIDE, "&Hide", &CColumnLayoutDlg::OnHide},
        {IDC_DEFAULT, "D&efault", &CColumnLayoutDlg::OnDefault},
        {IDC_RESET, "&Reset", &CColumnLayoutDlg::OnReset},
        {IDOK, "OK", &CColumnLayoutDlg::accept},
        {IDCANCEL, "Cancel", &CColumnLayoutDlg::reject},
    };
    // Every button shares one width: at least 75, widened to the widest size hint.
    int nButtonWidth = 75;
    std::vector<QPushButton*> apButtons;
    for (const BUTTON& button : buttons) {
        auto* pButton = new QPushButton(QString::fromLatin1(button.pText), this);
        ControlId::Set(pButton, button.nID);
        // Only OK reacts to Enter.
        pButton->setAutoDefault(button.nID == IDOK);
        pButton->setDefault(button.nID == IDOK);
        connect(pButton, &QPushButton::clicked, this, button.pHandler);
        nButtonWidth = std::max(nButtonWidth, pButton->sizeHint().width());
        apButtons.push_back(pButton);
    }

    // The list on the left, the six buttons beside it, OK and Cancel at the foot on the right.
    const int nButtonHeight = apButtons[0]->sizeHint().height();
    const int nWidth = LIST_WIDTH + GAP + nButtonWidth;
    // The text spans the list and the button column, and word wrap decides its height for that
    // width.
    pText->setGeometry(MARGIN, MARGIN, nWidth, pText->heightForWidth(nWidth));
    const int yList = MARGIN + pText->height() + GAP;
    m_lstColumns->setGeometry(MARGIN, yList, LIST_WIDTH, LIST_HEIGHT);
    const int xButtons = MARGIN + LIST_WIDTH + GAP;
    // The first six buttons stack beside the list. Default and Reset (i >= 4) sit 2*GAP lower,
    // which separates them from the other four; for example, i = 4 lands at yList + 4*(h+GAP) +
    // 12.
    for (size_t i = 0; i < 6; ++i)
        apButtons[i]->setGeometry(xButtons, yList + int(i) * (nButtonHeight + GAP) + (i >= 4 ? GAP * 2 : 0),
                                  nButtonWidth, nButtonHeight);
    const int yFoot = yList + LIST_HEIGHT + GAP * 2;
    // Cancel is flush with the right edge, and OK sits one button width and a gap to its left.
    apButtons[7]->setGeometry(MARGIN + nWidth - nButtonWidth, yFoot, nButtonWidth, nButtonHeight);
    apButtons[6]->setGeometry(MARGIN + nWidth - 2 * nButtonWidth - GAP, yFoot, nButtonWidth, nButtonHeight);
    resize(MARGIN + nWidth + MARGIN, yFoot + nButtonHeight + MARGIN);

    // Any change to the rows, ticks or selection, whether from code or from the user, refreshes
    // the buttons.
    connect(m_lstColumns->Model(), &QAbstractItemModel::dataChanged, this, [this] { UpdateButtons(); });
    connect(m_lstColumns->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    connect(m_lstColumns->Model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateButtons(); });
    connect(m_lstColumns->Model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateButtons(); });
    connect(m_lstColumns->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    // A double-click flips the tick of the single selected row; with no selection, nothing
    // changes.
    connect(m_lstColumns, &QAbstractItemView::doubleClicked, this, [this] {
        const int nItem = m_lstColumns->GetSelectedItem();
        if (nItem >= 0)
            TickSelected(!m_lstColumns->GetCheck(nItem));
    });
}

QPushButton* CColumnLayoutDlg::Button(qint32 nID) const
{
    // Returns nullptr when no child carries the ID or the child is not a push button;
    // UpdateButtons dereferences the result unchecked.
    return qobject_cast<QPushButton*>(ControlId::Find(this, nID));
}

BOOL CColumnLayoutDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    setWindowTitle(QStringLiteral("%1: %2").arg(m_strTitle, QStringLiteral("Column Layout")));
    // Fills the list from the caller's stored layout, as the Reset button does.
    OnReset();
    return TRUE;
}

void CColumnLayoutDlg::FillRows(const QStringList& astrRows, const QStringList& astrTicked)
{
    // The list is cleared and refilled in row order; a row is ticked when its heading appears
    // anywhere in astrTicked.
    m_lstColumns->DeleteAllItems();
    for (const QString& strTitle : astrRows) {
        const int nItem = m_lstColumns->InsertItem(m_lstColumns->GetItemCount(), strTitle);
        m_lstColumns->SetCheck(nItem, astrTicked.contains(strTitle));
    }
    m_lstColumns->AutoSizeColumns();
    UpdateButtons();
}

void CColumnLayoutDlg::OnDefault()
{
    // Discards every edit and shows the default order and default ticks.
    FillRows(m_astrDefaultOrder, m_astrDefaultOn);
}

void CColumnLayoutDlg::OnReset()
{
    FillRows(ColumnLayoutRows(m_astrDefaultOrder, m_astrOrder), m_astrOn);
}

void CColumnLayoutDlg::MoveSelected(int nDelta)
{
    // Moves only when exactly one row is selected. Example: row 0 with nDelta -1 gives nOther -1,
    // so nothing happens.
    const int nItem = m_lstColumns->GetSelectedCount() == 1 ? m_lstColumns->GetSelectedItem() : -1;
    const int nOther = nItem + nDelta;
    if (nItem < 0 || nOther < 0 || nOther >= m_lstColumns->GetItemCount())
        return;
    m_lstColumns->SwapItems(nItem, nOther);
    UpdateButtons();
}

void CColumnLayoutDlg::OnUp()
{
    MoveSelected(-1);
}

void CColumnLayoutDlg::OnDown()
{
    MoveSelected(1);
}

void CColumnLayoutDlg::TickSelected(bool bTick)
{
    if (m_lstColumns->GetSelectedCount() != 1)
        return;
    m_lstColumns->SetCheck(m_lstColumns->GetSelectedItem(), bTick);
    UpdateButtons();
}

void CColumnLayoutDlg::OnShow()
{
    TickSelected(true);
}

void CColumnLayoutDlg::OnHide()
{
    TickSelected(false);
}

void CColumnLayoutDlg::UpdateButtons()
{
    // GetCheck is reached only when nSelected >= 0, because of the short-circuit.
    const int nSelected = m_lstColumns->GetSelectedCount() == 1 ? m_lstColumns->GetSelectedItem() : -1;
    const COLUMN_LAYOUT_BUTTONS buttons = ColumnLayoutButtons(
        m_lstColumns->GetItemCount(), nSelected, nSelected >= 0 && m_lstColumns->GetCheck(nSelected),
        m_lstColumns->GetCheckedCount());
    Button(IDC_UP)->setEnabled(buttons.bUp);
    Button(IDC_DOWN)->setEnabled(buttons.bDown);
    Button(IDC_SHOW)->setEnabled(buttons.bShow);
    Button(IDC_HIDE)->setEnabled(buttons.bHide);
    Button(IDOK)->setEnabled(buttons.bOK);
}

void CColumnLayoutDlg::accept()
{
    // Refuses to close with no ticked row, matching bOK.
    if (m_lstColumns->GetCheckedCount() == 0)
        return;
    // Both lists are rebuilt from the rows, so the caller gets exactly the list's headings in list
    // order, with the ticked ones in that same order.
    m_astrOrder.clear();
    m_astrOn.clear();
    for (int i = 0; i < m_lstColumns->GetItemCount(); ++i) {
        const QString strTitle = m_lstColumns->GetItemText(i, 0);
        m_astrOrder.append(strTitle);
        if (m_lstColumns->GetCheck(i))
            m_astrOn.append(strTitle);
    }
    CBaseDialog::accept();
}
