/*
 * A report-style list on COwnListCtrl and its model m_pModel. It holds columns with alignment and
 * headings, rows with their own texts or texts from the owner, per-cell text and background
 * colours, check boxes with a single-check mode, state flags for selection, check and focus,
 * sorting by header click, and editing of one cell in a QLineEdit. Nearly every change first ends
 * a running cell edit, and most changes drop the sort state because the row order or the texts no
 * longer match it. Model structure signals mark the layout dirty. InsertItems and doItemsLayout
 * work together so that rows appended below the visible area are laid out without repainting the
 * visible rows. Check clicks go through CheckClickRule, whose action decides what to put back,
 * uncheck or announce.
 */
#include "console/ui/ReportListCtrl.h"

#include "console/ui/ListSort.h"
#include "platform/oledate/OleDateTime.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

CReportListCtrl::CReportListCtrl(QWidget* pParent) : COwnListCtrl(pParent)
{
    // With both scroll bars always shown, the viewport's size stays the same as rows come and go.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Any structural change makes the next layout a full one. The below-sight shortcut survives
    // only when InsertItems sets it after its own insert.
    const auto layoutChanges = [this] {
        m_bLayoutDirty = true;
        m_bOnlyRowsBelowSight = false;
    };
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                              &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(m_pModel, signal, this, layoutChanges);
    // These signals have other signatures than the four above, so they cannot share that list of
    // member pointers and are connected one by one.
    connect(m_pModel, &QAbstractItemModel::rowsMoved, this, layoutChanges);
    connect(m_pModel, &QAbstractItemModel::columnsMoved, this, layoutChanges);
    connect(m_pModel, &QAbstractItemModel::modelReset, this, layoutChanges);
    connect(m_pModel, &QAbstractItemModel::layoutChanged, this, layoutChanges);
}

void CReportListCtrl::doItemsLayout()
{
    // The view's own layout for the new rows, taken below.
    if (m_bTakingPostedLayout)
        return;
    // The flag is consumed, so the shortcut serves one layout only.
    const bool bOnlyRowsBelowSight = std::exchange(m_bOnlyRowsBelowSight, false);
    m_bLayoutDirty = false;
    if (!bOnlyRowsBelowSight) {
        COwnListCtrl::doItemsLayout();
        return;
    }
    // What the base does, without painting the rows in sight again: a large fill that adds its
    // rows in blocks would otherwise paint the whole list for each block. The view has posted a
    // layout of its own for the new rows, which would paint them at the next turn of the event
    // loop: it is taken now.
    m_bTakingPostedLayout = true;
    // executeDelayedItemsLayout runs the view's pending layout now by calling doItemsLayout again,
    // which returns at once because of the flag. No posted layout is left to repaint the visible
    // rows later.
    executeDelayedItemsLayout();
    m_bTakingPostedLayout = false;
    // Scroll bars and header are adjusted to the new row count.
    updateGeometries();
}

CReportListCtrl::~CReportListCtrl() = default;

void CReportListCtrl::FitToParent()
{
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
        update();
    }
}

bool CReportListCtrl::HasColumnHeader() const
{
    return !horizontalHeader()->isHidden();
}

bool CReportListCtrl::HasHeaderButtons() const
{
    return HasColumnHeader() && horizontalHeader()->sectionsClickable();
}

bool CReportListCtrl::SetHeaderButtons(bool bOn)
{
    if (!HasColumnHeader())
        return false;
    // Turning the buttons off also drops the sort indicator, since no column can then be clicked.
    if (!bOn)
        ClearSortState();
    horizontalHeader()->setSectionsClickable(bOn);
    horizontalHeader()->viewport()->update();
    return true;
}

COLORREF CReportListCtrl::SystemColour(bool bText) const
{
    // The colour comes from the application palette: Text for text, Base for the background.
    return ColorrefFromColor(QApplication::palette().color(bText ? QPalette::Text : QPalette::Base));
}

void CReportListCtrl::ClearSortState()
{
    // -1 means unsorted, so the next header click sorts that column ascending.
    m_nSortColumn = -1;
    m_bSortAscending = true;
    horizontalHeader()->setSortIndicatorShown(false);
}

int CReportListCtrl::InsertColumn(int nCol, const QString& strHeading, int nFormat, int nWidth,
                                  int /*nSubItem*/)
{
    // A running edit is committed before the columns shift, while its indices still name its cell.
    FinishCellEdit(true);
    const int nIndex =
        m_pModel->InsertColumn(nCol, strHeading, nFormat, SystemColour(true), SystemColour(false));
    // A negative width keeps the view's default width.
    if (nIndex >= 0 && nWidth >= 0)
        setColumnWidth(nIndex, nWidth);
    return nIndex;
}

bool CReportListCtrl::DeleteColumn(int nCol)
{
    FinishCellEdit(true);
    return m_pModel->DeleteColumn(nCol);
}

bool CReportListCtrl::DeleteAllColumns()
{
    while (GetColumnCount() > 0)
        DeleteColumn(0);
    return true;
}

bool CReportListCtrl::SetColumns(const QString& strSpec)
{
    // Rows and columns are all removed before the spec is read.
    DeleteItems(ITEM_STATE_ANY);
    DeleteAllColumns();
    FinishCellEdit(true);
    bool bAny = false;
    for (const COLUMN_SPEC& column : ParseColumnSpec(strSpec)) {
        // Alignment 1 is centre, 2 is right, and anything else is left. A negative width becomes
        // 0.
        const int nFormat = column.nAlignment == 1   ? LVCFMT_CENTER
                            : column.nAlignment == 2 ? LVCFMT_RIGHT
                                                     : LVCFMT_LEFT;
        // The call comes before "|| bAny", so every column is inserted even after a success. The
        // result is true if at least one went in.
        bAny = InsertColumn(GetColumnCount(), column.strHeading, nFormat, std::max(column.nWidth, 0)) >= 0 ||
               bAny;
    }
    return bAny;
}

QString CReportListCtrl::GetColumnHeading(int nCol) const
{
    // The heading is cut to 255 characters, and it is empty when the header is hidden.
    return HasColumnHeader() ? m_pModel->Heading(nCol).left(255) : QString();
}

bool CReportListCtrl::SetColumnHeading(int nCol, const QString& strText)
{
    if (!HasColumnHeader() || nCol < 0 || nCol >= GetColumnCount())
        return false;
    m_pModel->SetHeading(nCol, strText);
    return true;
}

REPORT_ROW_RECORD CReportListCtrl::SystemColoursRecord() const
{
    const qsizetype nColumns = GetColumnCount();
    // Each row gets a record of its own, with every column in the system colours. Item data and
    // colours are only kept on rows that have a record.
    REPORT_ROW_RECORD record(new REPORT_ROW_DATA);
    record->arrTextColours.resize(nColumns);
    std::fill(record->arrTextColours.begin(), record->arrTextColours.end(), SystemColour(true));
    record->arrBkColours.resize(nColumns);
    std::fill(record->arrBkColours.begin(), record->arrBkColours.end(), SystemColour(false));
    return record;
}

int CReportListCtrl::InsertWithRecord(int nItem, LIST_ROW row)
{
    FinishCellEdit(true);
    ClearSortState();
    // Any record the row brought with it is replaced.
    row.record = SystemColoursRecord();
    return m_pModel->InsertRow(nItem, std::move(row));
}

int CReportListCtrl::InsertItems(int nItem, std::span<const OWNER_ITEM> items)
{
    FinishCellEdit(true);
    ClearSortState();
    // The list is full to its bottom and the rows go in after its last one.
    const bool bBelowSight = !items.empty() && nItem >= GetItemCount() &&
                             rowAt(viewport()->height() - 1) >= 0 &&
                             (!m_bLayoutDirty || m_bOnlyRowsBelowSight);
    LIST_ROW prototype;
    prototype.bOwnerTexts = true;
    prototype.record = SystemColoursRecord();
    const int nFirst =
        m_pModel->InsertRowCopies(nItem, prototype, items.size(), [&](LIST_ROW& row, size_t i) {
            row.nData = items[i].dwData;
            row.nImage = items[i].nImage;
        });
    // The flag is set after the insert, because the insert's model signals reset it through the
    // handler connected in the constructor.
    m_bOnlyRowsBelowSight = bBelowSight;
    return nFirst;
}

void CReportListCtrl::SetItems(int nItem, std::span<const OWNER_ITEM> items)
{
    // The range is clipped to existing rows. With nItem 8, five items and ten rows, rows 8 and 9
    // take the first two items.
    const int nLast = std::min(nItem + int(items.size()), GetItemCount()) - 1;
    if (nItem < 0 || nItem > nLast)
        return;
    for (int i = nItem; i <= nLast; ++i) {
        LIST_ROW& row = m_pModel->Row(i);
        const OWNER_ITEM& item = items[size_t(i - nItem)];
        // Only rows with a record take data, as in SetItemData.
        if (row.record)
            row.nData = item.dwData;
        // A row without cells keeps its image on the row itself; otherwise the image goes on the
        // first cell.
        if (row.cells.empty())
            row.nImage = item.nImage;
        else
            row.cells[0].nImage = item.nImage;
    }
    // The texts are the owner's, asked by the rows' new data.
    m_pModel->RowsChanged(nItem, nLast, 0, GetColumnCount() - 1, {Qt::DisplayRole, Qt::DecorationRole});
}

void CReportListCtrl::TruncateItems(int nItems)
{
    // The edit is committed only if its row survives: editing row 7 and truncating to 5 rows drops
    // the edit.
    FinishCellEdit(m_nEditRow < nItems);
    m_pModel->RemoveRowsFrom(nItems);
}

int CReportListCtrl::InsertItem(int nItem, const QString& strText)
{
    // Image -1 means no image.
    return InsertItem(nItem, strText, -1);
}

// The row has no cells, and its texts come from the owner.
int CReportListCtrl::InsertItem(int nItem, TEXT_CALLBACK)
{
    LIST_ROW row;
    row.bOwnerTexts = true;
    return InsertWithRecord(nItem, std::move(row));
}

int CReportListCtrl::InsertItem(int nItem, const QString& strText, int nImage)
{
    // With no columns a row cannot hold text, so -1 is returned.
    if (GetColumnCount() == 0)
        return -1;
    LIST_ROW row;
    row.cells.resize(static_cast<size_t>(GetColumnCount()));
    row.cells[0].strText = strText;
    row.cells[0].nImage = nImage;
    return InsertWithRecord(nItem, std::move(row));
}

int CReportListCtrl::InsertRow(int nItem, const QString& strText, const QStringList& astrMore)
{
    if (GetColumnCount() == 0)
        return -1;
    LIST_ROW row;
    row.cells.resize(static_cast<size_t>(GetColumnCount()));
    row.cells[0].strText = strText;
    // The extra texts fill columns 1 onward. Texts beyond the last column are dropped.
    for (qsizetype i = 0; i < astrMore.size() && i + 1 < GetColumnCount(); ++i)
        row.cells[static_cast<size_t>(i + 1)].strText = astrMore[i];
    return InsertWithRecord(nItem, std::move(row));
}

bool CReportListCtrl::DeleteItem(int nItem, bool bSelectNext)
{
    // The edit is committed unless its own row is the one being deleted.
    FinishCellEdit(nItem != m_nEditRow);
    // The next row is selected before the removal, after which it takes index nItem.
    if (bSelectNext && IsValidItem(nItem + 1))
        SelectItem(nItem + 1, true);
    return m_pModel->RemoveRow(nItem);
}

int CReportListCtrl::DeleteItems(DWORD dwStates)
{
    FinishCellEdit(false);
    // ITEM_STATE_ANY removes every row at once and returns the earlier count.
    if (dwStates & ITEM_STATE_ANY) {
        const int nCount = GetItemCount();
        m_pModel->RemoveAllRows();
        return nCount;
    }
    // Repaints are off while rows are removed one by one. The loop runs from the bottom, so rows
    // still to be checked keep their indices.
    setUpdatesEnabled(false);
    int nDeleted = 0;
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        if (ItemInStates(i, dwStates) && m_pModel->RemoveRow(i))
            ++nDeleted;
    }
    setUpdatesEnabled(true);
    return nDeleted;
}

int CReportListCtrl::MoveItem(int nItem, int nNewIndex)
{
    if (!IsValidItem(nItem))
        return -1;
    FinishCellEdit(true);
    // The target is clamped: MoveItem(2, 99) in ten rows moves row 2 to row 9.
    const int nTarget = std::clamp(nNewIndex, 0, GetItemCount() - 1);
    if (nTarget == nItem)
        return nTarget;
    ClearSortState();
    const int nFirst = std::min(nItem, nTarget);
    const int nLast = std::max(nItem, nTarget);
    // The vector lists, position by position from nFirst, the old row that lands there. Moving 5
    // to 2 rotates [2,3,4,5] right to [5,2,3,4]; moving 2 to 5 rotates it left to [3,4,5,2].
    std::vector<int> aOldRows;
    for (int i = nFirst; i <= nLast; ++i)
        aOldRows.push_back(i);
    if (nTarget < nItem)
        std::rotate(aOldRows.begin(), aOldRows.end() - 1, aOldRows.end());
    else
        std::rotate(aOldRows.begin(), aOldRows.begin() + 1, aOldRows.end());
    m_pModel->PermuteRows(nFirst, aOldRows);
    return nTarget;
}

bool CReportListCtrl::ExchangeRows(int nItem1, int nItem2)
{
    FinishCellEdit(true);
    // The edit is committed even when false is returned for an invalid index.
    if (!IsValidItem(nItem1) || !IsValidItem(nItem2))
        return false;
    // Exchanging a row with itself succeeds and keeps the sort state.
    if (nItem1 == nItem2)
        return true;
    ClearSortState();
    ExchangeRowContents(nItem1, nItem2);
    return true;
}

bool CReportListCtrl::SetItemData(int nItem, DWORD dwData)
{
    // Only rows with a record hold data.
    if (!IsValidItem(nItem) || !m_pModel->Row(nItem).record)
        return false;
    m_pModel->Row(nItem).nData = dwData;
    return true;
}

DWORD CReportListCtrl::GetItemData(int nItem) const
{
    if (!IsValidItem(nItem) || !m_pModel->Row(nItem).record)
        return 0;
    // The row's data is narrowed to DWORD, and 0 comes back for invalid rows.
    return static_cast<DWORD>(m_pModel->Row(nItem).nData);
}

bool CReportListCtrl::SetItemText(int nItem, int nSubItem, const QString& strText)
{
    FinishCellEdit(true);
    ClearSortState();
    // Committing first keeps a running edit from overwriting this text afterwards.
    return m_pModel->SetCellText(nItem, nSubItem, strText);
}

bool CReportListCtrl::SetItemText(int nItem, int nSubItem, int nValue)
{
    return SetItemText(nItem, nSubItem, QString::number(nValue));
}

bool CReportListCtrl::SetItemText(int nItem, int nSubItem, unsigned nValue)
{
    return SetItemText(nItem, nSubItem, QString::number(nValue));
}

bool CReportListCtrl::SetItemText(int nItem, int nSubItem, double dValue, int nPrecision)
{
    if (nPrecision >= 0)
        return SetItemText(nItem, nSubItem, QString::number(dValue, 'f', nPrecision));
    // Without a precision the value gets six decimals, then loses its trailing zeros and the
    // point: 2.5 gives "2.500000" and then "2.5", and 3.0 gives "3".
    QString strText = QString::number(dValue, 'f', 6);
    while (strText.endsWith(u'0'))
        strText.chop(1);
    while (strText.endsWith(u'.'))
        strText.chop(1);
    return SetItemText(nItem, nSubItem, strText);
}

bool CReportListCtrl::SetItemText(int nItem, int nSubItem, const COleDateTime& dt, DWORD dwFlags)
{
    // An invalid date writes an empty text.
    return SetItemText(nItem, nSubItem,
                       dt.GetStatus() == COleDateTime::valid ? dt.Format(dwFlags) : QString());
}

void CReportListCtrl::SetColours(int nItem, int nSubItem, COLORREF cr, bool bText, bool bRedraw)
{
    // CLR_SYSTEM is resolved to the palette colour now, so the stored colour does not follow later
    // palette changes.
    if (cr == CLR_SYSTEM)
        cr = SystemColour(bText);
    const int nRows = GetItemCount();
    const int nCols = GetColumnCount();
    // An index out of range widens to all. nItem -1 with nSubItem 2 colours column 2 in every row,
    // and both -1 colour every cell.
    const bool bRow = nItem >= 0 && nItem < nRows;
    const bool bCol = nSubItem >= 0 && nSubItem < nCols;
    const int nFirstRow = bRow ? nItem : 0;
    const int nLastRow = bRow ? nItem : nRows - 1;
    const int nFirstCol = bCol ? nSubItem : 0;
    const int nLastCol = bCol ? nSubItem : nCols - 1;
    m_pModel->ChangeColours(nFirstRow, nLastRow, [&](REPORT_ROW_DATA& record) {
        QVarLengthArray<COLORREF, 8>& arrColours = bText ? record.arrTextColours : record.arrBkColours;
        // Records made when there were fewer columns are only filled as far as they reach.
        for (int c = nFirstCol; c <= nLastCol && c < arrColours.size(); ++c)
            arrColours[c] = cr;
    });
    // Only the colour role changes; without a redraw the view picks it up at its next paint.
    const QSignalBlocker blocker(bRedraw ? nullptr : m_pModel);
    m_pModel->RowsChanged(nFirstRow, nLastRow, nFirstCol, nLastCol,
                          {bText ? Qt::ForegroundRole : Qt::BackgroundRole});
    // The repaint is immediate rather than queued.
    if (bRedraw)
        viewport()->repaint();
}

void CReportListCtrl::SetItemTextColour(int nItem, int nSubItem, COLORREF cr, bool bRedraw)
{
    SetColours(nItem, nSubItem, cr, true, bRedraw);
}

void CReportListCtrl::SetItemBkColour(int nItem, int nSubItem, COLORREF cr, bool bRedraw)
{
    SetColours(nItem, nSubItem, cr, false, bRedraw);
}

COLORREF CReportListCtrl::GetItemTextColour(int nItem, int nSubItem) const
{
    // CLR_SYSTEM is returned for any index out of range and for a row without a record.
    if (!IsValidItem(nItem) || nSubItem < 0 || nSubItem >= GetColumnCount() || !m_pModel->Row(nItem).record)
        return CLR_SYSTEM;
    return m_pModel->Row(nItem).record->arrTextColours[nSubItem];
}

COLORREF CReportListCtrl::GetItemBkColour(int nItem, int nSubItem) const
{
    if (!IsValidItem(nItem) || nSubItem < 0 || nSubItem >= GetColumnCount() || !m_pModel->Row(nItem).record)
        return CLR_SYSTEM;
    return m_pModel->Row(nItem).record->arrBkColours[nSubItem];
}

DWORD CReportListCtrl::GetItemStateFlags(int nItem) const
{
    // Each of the three states adds either its set or its unset flag, so SELECTED|UNCHECKED can
    // match.
    return (IsItemSelected(nItem) ? ITEM_STATE_SELECTED : ITEM_STATE_UNSELECTED) |
           (GetCheck(nItem) ? ITEM_STATE_CHECKED : ITEM_STATE_UNCHECKED) |
           (IsItemFocused(nItem) ? ITEM_STATE_FOCUSED : ITEM_STATE_UNFOCUSED);
}

bool CReportListCtrl::ItemInStates(int nItem, DWORD dwStates) const
{
    // 0 matches nothing and ANY matches everything. Otherwise every requested flag must be
    // present, so SELECTED|UNSELECTED never matches.
    if (dwStates == 0)
        return false;
    if (dwStates & ITEM_STATE_ANY)
        return true;
    return (GetItemStateFlags(nItem) & dwStates) == dwStates;
}

int CReportListCtrl::GetItemCountInState(DWORD dwStates) const
{
    if (dwStates & ITEM_STATE_ANY)
        return GetItemCount();
    int nCount = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        nCount += ItemInStates(i, dwStates) ? 1 : 0;
    return nCount;
}

int CReportListCtrl::FindFirstItemInState(DWORD dwStates, int nStartAfter) const
{
    // The search starts after nStartAfter, and any negative value starts it at row 0.
    for (int i = std::max(nStartAfter, -1) + 1; i < GetItemCount(); ++i) {
        if (ItemInStates(i, dwStates))
            return i;
    }
    return -1;
}

int CReportListCtrl::FindLastItemInState(DWORD dwStates, int nStartBefore) const
{
    // An nStartBefore outside 0 to the row count searches from the last row: -1 with ten rows
    // starts at row 9.
    const int nStart = (nStartBefore < 0 || nStartBefore > GetItemCount()) ? GetItemCount() : nStartBefore;
    for (int i = nStart - 1; i >= 0; --i) {
        if (ItemInStates(i, dwStates))
            return i;
    }
    return -1;
}

bool CReportListCtrl::SetItemStateFlags(int nItem, DWORD dwRequest)
{
    if (dwRequest == 0)
        return false;
    if (!IsValidItem(nItem))
        return false;
    // The flags are applied in this order, so when both of a pair are given the unset flag wins.
    if (dwRequest & ITEM_STATE_SELECTED)
        SelectItem(nItem, true);
    if (dwRequest & ITEM_STATE_UNSELECTED)
        SelectItem(nItem, false);
    if (dwRequest & ITEM_STATE_CHECKED)
        COwnListCtrl::SetCheck(nItem, true);
    if (dwRequest & ITEM_STATE_UNCHECKED)
        COwnListCtrl::SetCheck(nItem, false);
    if (dwRequest & ITEM_STATE_FOCUSED)
        SetItemFocus(nItem, true);
    if (dwRequest & ITEM_STATE_UNFOCUSED)
        SetItemFocus(nItem, false);
    // The single-check pass runs last, once the other flags are applied.
    if (dwRequest & ITEM_STATE_CHECKED)
        KeepSingleCheck(nItem);
    return true;
}

int CReportListCtrl::SetStateFlagsOfItems(DWORD dwSelect, DWORD dwRequest)
{
    if (dwSelect == 0 || dwRequest == 0)
        return 0;
    int nTouched = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (ItemInStates(i, dwSelect)) {
            // Each row's own single-check pass would undo the rows before it; one pass follows.
            SetItemStateFlags(i, dwRequest & ~DWORD(ITEM_STATE_CHECKED));
            if (dwRequest & ITEM_STATE_CHECKED)
                COwnListCtrl::SetCheck(i, true);
            ++nTouched;
        }
    }
    // One pass keeps the first checked row and unchecks every row after it.
    if (dwRequest & ITEM_STATE_CHECKED)
        KeepSingleCheck(-1);
    return nTouched;
}

void CReportListCtrl::InvertItemStates(int nWhat)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        // nWhat 0 inverts the selection, 1 inverts the checks, and any other value changes
        // nothing.
        if (nWhat == 0)
            SelectItem(i, !IsItemSelected(i));
        else if (nWhat == 1)
            COwnListCtrl::SetCheck(i, !GetCheck(i));
    }
}

bool CReportListCtrl::SetCheck(int nItem, bool bCheck)
{
    // A failure of the base is passed on without the single-check pass.
    if (!COwnListCtrl::SetCheck(nItem, bCheck))
        return false;
    if (bCheck)
        KeepSingleCheck(nItem);
    return true;
}

void CReportListCtrl::KeepSingleCheck(int nItem)
{
    if (m_nCheckMode != CHECK_MODE_SINGLE)
        return;
    if (nItem < 0) {
        // With -1, the first checked row is the one kept.
        nItem = FindFirstItemInState(ITEM_STATE_CHECKED, -1);
        if (nItem < 0)
            return;
    }
    // Every row after nItem is unchecked.
    for (int i = nItem + 1; i < GetItemCount(); ++i)
        COwnListCtrl::SetCheck(i, false);
}

void CReportListCtrl::SetCheckMode(int nMode)
{
    FinishCellEdit(true);
    m_nCheckMode = nMode;
    // KeepSingleCheck returns at once unless the mode is single.
    if (nMode != CHECK_MODE_NONE)
        KeepSingleCheck(-1);
    // Every mode other than none shows the check boxes.
    m_pModel->SetCheckBoxes(nMode != CHECK_MODE_NONE);
}

bool CReportListCtrl::SetHeaderImage(int nCol, int nImage, bool /*bLeftSide*/)
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return false;
    // On first use, the header takes the rows' image list.
    if (m_pModel->HeaderImages().isEmpty())
        m_pModel->SetHeaderImages(m_pModel->Images());
    m_pModel->SetHeaderImage(nCol, nImage);
    return true;
}

void CReportListCtrl::SortOnColumnClick(int nColumn)
{
    // The same column sorted ascending turns descending; anything else sorts ascending. Clicking
    // column 2 three times gives ascending, descending, ascending.
    SortRows(nColumn, !(nColumn == m_nSortColumn && m_bSortAscending));
}

void CReportListCtrl::SortRows(int nColumn, bool bAscending)
{
    FinishCellEdit(true);
    // Without header buttons nothing is sorted, and the sort state is left as it was.
    if (nColumn < 0 || nColumn >= GetColumnCount() || !HasHeaderButtons())
        return;
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    int nFirst = 0;
    // Rows whose text in the sort column equals the separator stay in place and split the list
    // into groups that are sorted separately. Separators at rows 4 and 9 of 12 give ranges 0–3,
    // 5–8 and 10–11.
    if (m_strGroupSeparator) {
        for (int i = 0; i < GetItemCount(); ++i) {
            if (GetItemText(i, nColumn) == *m_strGroupSeparator) {
                SortRowRange(nFirst, i - 1);
                nFirst = i + 1;
            }
        }
    }
    SortRowRange(nFirst, GetItemCount() - 1);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(nColumn, bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    emit Sorted(m_nSortColumn, m_bSortAscending);
}

bool CReportListCtrl::SortRowRange(int nFirst, int nLast)
{
    // A range of fewer than two rows is left as it is.
    if (nFirst >= nLast || !IsValidItem(nFirst) || !IsValidItem(nLast))
        return false;
    // Each row's text in the sort column is read once, and parsed once, whatever the comparisons.
    std::vector<CCellSortKey> texts;
    texts.reserve(static_cast<size_t>(nLast - nFirst + 1));
    for (int i = nFirst; i <= nLast; ++i)
        texts.emplace_back(GetItemText(i, m_nSortColumn));
    const CColumnSortKeys keys(std::move(texts));
    std::vector<int> positions;
    positions.reserve(static_cast<size_t>(nLast - nFirst + 1));
    for (int i = nFirst; i <= nLast; ++i)
        positions.push_back(i);
    // positions starts as the row numbers. QuickSortRows reorders it by comparing keys through
    // each row's offset from nFirst, so it ends as the old rows in their new order.
    QuickSortRows(positions, 0, nLast - nFirst, m_bSortAscending,
                  [&](int a, int b) { return keys.Compare(a - nFirst, b - nFirst); });
    m_pModel->PermuteRows(nFirst, positions);
    return true;
}

void CReportListCtrl::EnableCellEditing(bool bEnable)
{
    // Turning editing off commits a running edit.
    if (!bEnable)
        FinishCellEdit(true);
    m_bCellEditing = bEnable;
}

bool CReportListCtrl::IsEditActive() const
{
    // The edit counts as idle once its row or column has fallen out of range, for example after
    // rows were removed.
    return m_bCellEditing && IsValidItem(m_nEditRow) && m_nEditColumn >= 0 &&
           m_nEditColumn < GetColumnCount();
}

bool CReportListCtrl::BeginCellEdit(int nItem, int nSubItem)
{
    if (!m_bCellEditing || !IsValidItem(nItem) || nSubItem < 0 || nSubItem >= GetColumnCount())
        return false;
    // Asking again for the cell being edited keeps the editor as it is.
    if (IsEditActive() && m_nEditRow == nItem && m_nEditColumn == nSubItem)
        return true;
    FinishCellEdit(true);
    m_nEditRow = nItem;
    m_nEditColumn = nSubItem;
    // The edited row becomes the only selected row, and the focused one.
    SelectNone();
    SelectItem(nItem, true);
    SetItemFocus(nItem, true);
    // The editor is made once, as a child of the viewport. The event filter sends its keys through
    // EditKey.
    if (!m_pEditor) {
        m_pEditor = new QLineEdit(viewport());
        m_pEditor->setObjectName(QStringLiteral("cellEditor"));
        m_pEditor->setFrame(true);
        m_pEditor->hide();
        m_pEditor->installEventFilter(this);
    }
    const int nFormat = HasColumnHeader() ? m_pModel->Format(nSubItem) : LVCFMT_LEFT;
    m_pEditor->setAlignment(nFormat == LVCFMT_CENTER  ? Qt::AlignHCenter | Qt::AlignVCenter
                            : nFormat == LVCFMT_RIGHT ? Qt::AlignRight | Qt::AlignVCenter
                                                      : Qt::AlignLeft | Qt::AlignVCenter);
    m_pEditor->setFont(font());
    const QModelIndex index = m_pModel->index(nItem, nSubItem);
    // Scrolling comes first so that visualRect gives the cell where it is now shown.
    scrollTo(index);
    QRect rect = visualRect(index);
    // In a column after the first with an image, the editor starts 16 pixels to the right so the
    // icon stays visible.
    if (nSubItem != 0 && !m_pModel->Images().isEmpty() && GetItemImage(nItem, nSubItem) >= 0)
        rect.setLeft(rect.left() + 16);
    m_pEditor->setGeometry(rect);
    m_pEditor->setText(GetItemText(nItem, nSubItem));
    m_pEditor->show();
    // All the text is selected so that typing replaces it.
    m_pEditor->selectAll();
    m_pEditor->setFocus();
    return true;
}

bool CReportListCtrl::FinishCellEdit(bool bCommit)
{
    if (!IsEditActive())
        return false;
    const int nRow = m_nEditRow;
    const int nColumn = m_nEditColumn;
    // The state is idle before anything is told, so that the owner's handler may change the list.
    m_nEditRow = -1;
    m_nEditColumn = -1;
    // Focus is read before the editor is hidden, since hiding it moves the focus away.
    const bool bFocus = m_pEditor && m_pEditor->hasFocus();
    bool bChanged = false;
    if (bCommit && m_pEditor) {
        const QString strText = m_pEditor->text();
        // Unchanged text writes nothing, keeps the sort state and emits no signal, so false is
        // returned.
        if (strText != GetItemText(nRow, nColumn)) {
            m_pModel->SetCellText(nRow, nColumn, strText);
            ClearSortState();
            bChanged = true;
        }
    }
    if (m_pEditor)
        m_pEditor->hide();
    if (bFocus)
        setFocus();
    // The signal comes last, when the state is idle and the editor hidden.
    if (bChanged)
        emit CellEdited(nRow, nColumn);
    return bChanged;
}

bool CReportListCtrl::CheckClick(int nItem, bool bBefore, bool bAfter, Qt::MouseButton button,
                                 bool bDoubleClick)
{
    // CheckClickRule turns the row's validity, the check mode and the check state before and after
    // into the action taken below.
    const CHECK_CLICK_ACTION action = CheckClickRule(IsValidItem(nItem), m_nCheckMode, bBefore, bAfter);
    if (action.bUncheckOthers) {
        // Every check is cleared, then the clicked row is checked again.
        SetStateFlagsOfItems(ITEM_STATE_CHECKED, ITEM_STATE_UNCHECKED);
        COwnListCtrl::SetCheck(nItem, true);
    }
    if (action.bPutBack)
        COwnListCtrl::SetCheck(nItem, bBefore);
    if (action.bSelectAndNotify) {
        SelectNone();
        SelectItem(nItem, true);
        SetItemFocus(nItem, true);
        emit CheckClicked(nItem, button, bDoubleClick);
    }
    return action.bHandled;
}

void CReportListCtrl::ToggleCheck(int nItem)
{
    if (!m_pModel->HasCheckBoxes() || !IsValidItem(nItem))
        return;
    FinishCellEdit(true);
    // The toggle goes through the same rule as a single left click of the mouse.
    const bool bCheckedBefore = GetCheck(nItem);
    COwnListCtrl::SetCheck(nItem, !bCheckedBefore);
    CheckClick(nItem, bCheckedBefore, GetCheck(nItem), Qt::LeftButton, false);
}

void CReportListCtrl::OnClick(QMouseEvent* pEvent, bool bDoubleClick, bool bMayEdit)
{
    const QPoint point = pEvent->position().toPoint();
    const QModelIndex index = indexAt(point);
    const int nRow = index.isValid() ? index.row() : -1;
    const int nColumn = index.isValid() ? index.column() : -1;
    // The check state is read before the view's handling, which may change it.
    const bool bCheckedBefore = GetCheck(nRow);
    const bool bEditWasActive = IsEditActive();
    FinishCellEdit(true);
    // Editing opens only on a left click on a row that was already selected and focused, when the
    // click was not taken by the check rule and no edit was running.
    const bool bWasSelectedAndFocused =
        bMayEdit && nRow >= 0 && ItemInStates(nRow, ITEM_STATE_SELECTED | ITEM_STATE_FOCUSED);
    // The view's standard handling (selection and focus), then the toggle of a check box under the
    // left button, on the press as the click rules below expect.
    if (bDoubleClick)
        QTableView::mouseDoubleClickEvent(pEvent);
    else
        QTableView::mousePressEvent(pEvent);
    // The check box is toggled only when the press is inside that row's check box.
    if (pEvent->button() == Qt::LeftButton && nRow >= 0 && CheckBoxRect(nRow).contains(point))
        COwnListCtrl::SetCheck(nRow, !bCheckedBefore);
    const bool bHandled = CheckClick(nRow, bCheckedBefore, GetCheck(nRow), pEvent->button(), bDoubleClick);
    if (bMayEdit && m_bCellEditing && !bHandled && !bEditWasActive && bWasSelectedAndFocused)
        BeginCellEdit(nRow, nColumn);
}

void CReportListCtrl::mousePressEvent(QMouseEvent* pEvent)
{
    // Only the left button may start an edit.
    OnClick(pEvent, false, pEvent->button() == Qt::LeftButton);
}

void CReportListCtrl::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    OnClick(pEvent, true, pEvent->button() == Qt::LeftButton);
}

bool CReportListCtrl::EditKey(int nKey)
{
    if (!IsEditActive())
        return false;
    const int nRow = m_nEditRow;
    const int nColumn = m_nEditColumn;
    switch (nKey) {
    case Qt::Key_Tab:
        FinishCellEdit(true);
        // Tab moves to the next column and wraps to column 0 in the same row.
        BeginCellEdit(nRow, nColumn + 1 < GetColumnCount() ? nColumn + 1 : 0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FinishCellEdit(true);
        return true;
    case Qt::Key_Escape:
        FinishCellEdit(false);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int nTarget = nKey == Qt::Key_Up ? nRow - 1 : nRow + 1;
        // Past the first or last row the key is not taken and goes on to the normal handling.
        if (!IsValidItem(nTarget))
            return false;
        FinishCellEdit(true);
        BeginCellEdit(nTarget, nColumn);
        scrollTo(m_pModel->index(nTarget, nColumn));
        return true;
    }
    default:
        return false;
    }
}

bool CReportListCtrl::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The editor's key-downs reach the list first, as they did through the message pump.
    if (pWatched == m_pEditor && pEvent->type() == QEvent::KeyPress &&
        EditKey(static_cast<QKeyEvent*>(pEvent)->key()))
        return true;
    return COwnListCtrl::eventFilter(pWatched, pEvent);
}

bool CReportListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* pEvent)
{
    // With check boxes, edits started by an event are refused; calls without an event still reach
    // the base.
    if (pEvent && m_pModel->HasCheckBoxes())
        return false;
    return COwnListCtrl::edit(index, trigger, pEvent);
}

void CReportListCtrl::keyPressEvent(QKeyEvent* pEvent)
{
    // The edit keys are handled before anything else.
    if (EditKey(pEvent->key()))
        return;
    // The space bar neither toggles check boxes nor changes the selection.
    if (pEvent->key() == Qt::Key_Space && !IsEditActive()) {
        pEvent->accept();
        return;
    }
    COwnListCtrl::keyPressEvent(pEvent);
}
