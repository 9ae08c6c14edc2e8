#include "console/ui/OwnListCtrl.h"

#include "console/ui/ListSort.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

COwnListCtrl::COwnListCtrl(QWidget* pParent) : QTableView(pParent), m_pModel(new CListModel(this))
{
    setModel(m_pModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A report list has no row header; rows are one line high, which also keeps the view from
    // measuring rows.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    // Column widths are the owners' to set, down to a few pixels.
    horizontalHeader()->setMinimumSectionSize(0);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &COwnListCtrl::ColumnClicked);
}

COwnListCtrl::~COwnListCtrl() = default;

void COwnListCtrl::InsertColumns(const LIST_COLUMN* pColumns, int nCount)
{
    while (m_pModel->columnCount() > 0)
        m_pModel->DeleteColumn(0);
    const QPalette& pal = palette();
    for (int i = 0; i < nCount; ++i)
        m_pModel->InsertColumn(i, pColumns[i].strHeading, pColumns[i].nFormat,
                               ColorrefFromColor(pal.color(QPalette::Text)),
                               ColorrefFromColor(pal.color(QPalette::Base)));
}

int COwnListCtrl::LeadingImageWidth() const
{
    int nWidth = 0;
    if (m_pModel->HasCheckBoxes())
        nWidth += style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 4;
    if (!m_pModel->Images().isEmpty())
        nWidth += iconSize().isValid() ? iconSize().width() + 4 : 20;
    return nWidth;
}

bool COwnListCtrl::AutoSizeColumn(int nCol, bool bOnlyGrow, int nMaxWidth, int nMaxRows)
{
    if (nCol < 0 || nCol >= GetColumnCount())
        return false;
    const int nRows = nMaxRows < 0 ? GetItemCount() : std::min(GetItemCount(), nMaxRows);
    const int nImageWidth = nCol == 0 ? LeadingImageWidth() : 0;
    const QFontMetrics metrics = fontMetrics();
    int nWidth = metrics.horizontalAdvance(m_pModel->Heading(nCol));
    for (int i = 0; i < nRows; ++i)
        nWidth = std::max(nWidth, metrics.horizontalAdvance(GetItemText(i, nCol)) + nImageWidth);
    if (nMaxWidth >= 0)
        nWidth = std::min(nWidth, nMaxWidth);
    nWidth += 16;
    const int nPresent = columnWidth(nCol);
    if ((bOnlyGrow && nPresent >= nWidth) || nPresent == nWidth)
        return true;
    setColumnWidth(nCol, nWidth);
    return true;
}

void COwnListCtrl::AutoSizeColumns(bool bOnlyGrow, int nMaxRows)
{
    for (int nCol = 0; AutoSizeColumn(nCol, bOnlyGrow, -1, nMaxRows); ++nCol) {
    }
}

void COwnListCtrl::AutoSizeColumnsToPercent(int nPercent)
{
    const int nMax = nPercent * viewport()->width() / 100;
    for (int nCol = 0; AutoSizeColumn(nCol, false, nMax, -1); ++nCol) {
    }
}

void COwnListCtrl::AutoSizeColumnsToHeader()
{
    for (int nCol = 0; nCol < GetColumnCount(); ++nCol)
        resizeColumnToContents(nCol);
}

int COwnListCtrl::InsertItem(int nItem, const QString& strText)
{
    LIST_ROW row;
    row.cells.resize(static_cast<size_t>(GetColumnCount()));
    if (!row.cells.empty())
        row.cells[0].strText = strText;
    return m_pModel->InsertRow(nItem, std::move(row));
}

int COwnListCtrl::InsertItem(int nItem, TEXT_CALLBACK)
{
    LIST_ROW row;
    row.bOwnerTexts = true;
    return m_pModel->InsertRow(nItem, std::move(row));
}

bool COwnListCtrl::DeleteItem(int nItem)
{
    return m_pModel->RemoveRow(nItem);
}

bool COwnListCtrl::DeleteAllItems()
{
    m_pModel->RemoveAllRows();
    return true;
}

bool COwnListCtrl::SetItemText(int nItem, int nSubItem, const QString& strText)
{
    return m_pModel->SetCellText(nItem, nSubItem, strText);
}

quintptr COwnListCtrl::GetItemData(int nItem) const
{
    return m_pModel->IsValidRow(nItem) ? m_pModel->Row(nItem).nData : 0;
}

bool COwnListCtrl::SetItemData(int nItem, quintptr nData)
{
    if (!m_pModel->IsValidRow(nItem))
        return false;
    m_pModel->Row(nItem).nData = nData;
    return true;
}

bool COwnListCtrl::SetItemImage(int nItem, int nImage, bool /*bUpdate*/)
{
    // The model announces the change; the view repaints the cell on its own.
    return m_pModel->SetCellImage(nItem, 0, nImage);
}

bool COwnListCtrl::SetCheck(int nItem, bool bCheck)
{
    if (!m_pModel->IsValidRow(nItem))
        return false;
    m_pModel->SetChecked(nItem, bCheck);
    return true;
}

bool COwnListCtrl::GetCheck(int nItem) const
{
    return m_pModel->IsValidRow(nItem) && m_pModel->Row(nItem).bChecked;
}

void COwnListCtrl::SetAllChecks(bool bCheck)
{
    for (int i = 0; i < GetItemCount(); ++i)
        SetCheck(i, bCheck);
}

int COwnListCtrl::GetCheckedCount() const
{
    int nCount = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        nCount += GetCheck(i) ? 1 : 0;
    return nCount;
}

void COwnListCtrl::CheckItemsByText(const QStringList& astrTexts, int nCol)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (astrTexts.contains(GetItemText(i, nCol), Qt::CaseSensitive))
            SetCheck(i, true);
    }
}

QRect COwnListCtrl::CheckBoxRect(int nItem) const
{
    if (!m_pModel->HasCheckBoxes() || !m_pModel->IsValidRow(nItem) || GetColumnCount() == 0)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = m_pModel->index(nItem, 0);
    option.rect = visualRect(index);
    option.index = index;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = GetCheck(nItem) ? Qt::Checked : Qt::Unchecked;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void COwnListCtrl::keyPressEvent(QKeyEvent* pEvent)
{
    // The space bar toggles the current row's box, whichever of its cells is current; a click on
    // the box is the item delegate's.
    const int nItem = currentIndex().isValid() ? currentIndex().row() : -1;
    if (pEvent->key() == Qt::Key_Space && pEvent->modifiers() == Qt::NoModifier &&
        m_pModel->HasCheckBoxes() && nItem >= 0) {
        m_pModel->setData(m_pModel->index(nItem, 0), GetCheck(nItem) ? Qt::Unchecked : Qt::Checked,
                          Qt::CheckStateRole);
        pEvent->accept();
        return;
    }
    QTableView::keyPressEvent(pEvent);
}

void COwnListCtrl::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // A quick second click on a check box is one more click on it (the release that follows
    // toggles it), not a double click on the row.
    const QPoint point = pEvent->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (pEvent->button() == Qt::LeftButton && index.isValid() && CheckBoxRect(index.row()).contains(point)) {
        pEvent->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(pEvent);
}

void COwnListCtrl::GetCheckedTexts(QStringList& astrTexts, int nCol) const
{
    astrTexts.clear();
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetCheck(i))
            astrTexts.append(GetItemText(i, nCol));
    }
}

int COwnListCtrl::GetSelectedItem() const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (IsItemSelected(i))
            return i;
    }
    return -1;
}

bool COwnListCtrl::IsItemSelected(int nItem) const
{
    return m_pModel->IsValidRow(nItem) && GetColumnCount() > 0 &&
           selectionModel()->isSelected(m_pModel->index(nItem, 0));
}

void COwnListCtrl::SelectItem(int nItem, bool bSelect)
{
    if (!m_pModel->IsValidRow(nItem) || GetColumnCount() == 0)
        return;
    selectionModel()->select(m_pModel->index(nItem, 0),
                             (bSelect ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

void COwnListCtrl::SetItemFocus(int nItem, bool bFocus)
{
    if (bFocus && m_pModel->IsValidRow(nItem) && GetColumnCount() > 0)
        selectionModel()->setCurrentIndex(m_pModel->index(nItem, 0), QItemSelectionModel::NoUpdate);
    else if (!bFocus && IsItemFocused(nItem))
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

void COwnListCtrl::SelectAll()
{
    selectAll();
}

void COwnListCtrl::SelectNone()
{
    selectionModel()->clearSelection();
}

void COwnListCtrl::SelectByText(const QString& strText, int nCol)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetItemText(i, nCol) == strText) {
            SelectItem(i, true);
            scrollTo(m_pModel->index(i, 0));
            return;
        }
    }
}

void COwnListCtrl::SelectItemsByText(const QStringList& astrTexts, int nCol)
{
    for (int i = 0; i < GetItemCount(); ++i)
        SelectItem(i, astrTexts.contains(GetItemText(i, nCol), Qt::CaseSensitive));
}

int COwnListCtrl::GetSelectedCount() const
{
    return static_cast<int>(selectionModel()->selectedRows().size());
}

bool COwnListCtrl::CanMoveSelectionUp() const
{
    return IsSingleSelection() && GetSelectedItem() > 0;
}

bool COwnListCtrl::CanMoveSelectionDown() const
{
    return IsSingleSelection() && GetItemCount() > 1 && GetSelectedItem() < GetItemCount() - 1;
}

void COwnListCtrl::DeleteSelectedItems()
{
    setUpdatesEnabled(false);
    for (int i = GetSelectedItem(); i >= 0; i = GetSelectedItem())
        DeleteItem(i);
    setUpdatesEnabled(true);
    viewport()->update();
}

void COwnListCtrl::GetSelectedTexts(QStringList& astrTexts, int nCol) const
{
    astrTexts.clear();
    for (int i = 0; i < GetItemCount(); ++i) {
        if (IsItemSelected(i))
            astrTexts.append(GetItemText(i, nCol));
    }
}

void COwnListCtrl::GetSelectedItemText(QString& strText, int nCol) const
{
    const int nItem = GetSelectedItem();
    strText = nItem >= 0 ? GetItemText(nItem, nCol) : QString();
}

quintptr COwnListCtrl::GetSelectedItemData() const
{
    const int nItem = GetSelectedItem();
    return nItem >= 0 ? GetItemData(nItem) : 0;
}

void COwnListCtrl::GetSelectedItemsData(std::vector<quintptr>& anData) const
{
    anData.clear();
    for (int i = 0; i < GetItemCount(); ++i) {
        if (IsItemSelected(i))
            anData.push_back(GetItemData(i));
    }
}

int COwnListCtrl::GetSelectedItemImage() const
{
    const int nItem = GetSelectedItem();
    return nItem >= 0 ? GetItemImage(nItem) : -1;
}

void COwnListCtrl::GetColumnTexts(QStringList& astrTexts, int nCol) const
{
    astrTexts.clear();
    for (int i = 0; i < GetItemCount(); ++i)
        astrTexts.append(GetItemText(i, nCol));
}

void COwnListCtrl::SetColumnTexts(const QStringList& astrTexts, int nCol)
{
    setUpdatesEnabled(false);
    DeleteAllItems();
    for (const QString& strText : astrTexts) {
        const int nItem = InsertItem(GetItemCount(), QString());
        SetItemText(nItem, nCol, strText);
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

void COwnListCtrl::GetAllItemsData(std::vector<quintptr>& anData) const
{
    anData.clear();
    for (int i = 0; i < GetItemCount(); ++i)
        anData.push_back(GetItemData(i));
}

void COwnListCtrl::ExchangeRowContents(int nItemA, int nItemB)
{
    // Moving the rows themselves takes check, data, images, texts and the record along; the
    // persistent indexes take selection and focus.
    const int nFirst = std::min(nItemA, nItemB);
    const int nLast = std::max(nItemA, nItemB);
    std::vector<int> aOldRows;
    for (int i = nFirst; i <= nLast; ++i)
        aOldRows.push_back(i);
    std::swap(aOldRows.front(), aOldRows.back());
    m_pModel->PermuteRows(nFirst, aOldRows);
}

bool COwnListCtrl::SwapItems(int nItemA, int nItemB)
{
    if (!m_pModel->IsValidRow(nItemA) || !m_pModel->IsValidRow(nItemB))
        return false;
    if (nItemA == nItemB)
        return true;
    const bool bSelectedA = IsItemSelected(nItemA);
    const bool bSelectedB = IsItemSelected(nItemB);
    ExchangeRowContents(nItemA, nItemB);
    if (bSelectedA)
        scrollTo(m_pModel->index(nItemB, 0));
    else if (bSelectedB)
        scrollTo(m_pModel->index(nItemA, 0));
    return true;
}

void COwnListCtrl::SortByColumn(int nCol, bool bAscendingOnly)
{
    const int n = GetItemCount();
    const int m = GetColumnCount();
    if (n < 2)
        return;
    const bool bCheckBoxes = m_pModel->HasCheckBoxes();
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        QStringList row;
        row.reserve(m + 5);
        for (int c = 0; c < m; ++c)
            row.append(GetItemText(i, c));
        if (bCheckBoxes && m > 0)
            row[0].prepend(GetCheck(i) ? u'A' : u'Z');
        row.append(QString());
        row.append(QString::number(i));
        row.append(QString::number(GetItemData(i)));
        row.append(QString::number(IsItemSelected(i) ? 2 : 0));
        row.append(QString::number(static_cast<unsigned>(GetItemImage(i))));
        rows.push_back(std::move(row));
    }
    std::vector<int> order = SortOwnListRows(rows, nCol, bCheckBoxes);
    bool bUnchanged = true;
    for (int i = 0; i < n && bUnchanged; ++i)
        bUnchanged = order[static_cast<size_t>(i)] == i;
    const bool bDescending = !bAscendingOnly && bUnchanged;
    if (bDescending)
        std::reverse(order.begin(), order.end());
    m_nSortColumn = nCol;
    m_bSortedDescending = bDescending;
    m_pModel->PermuteRows(0, order);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(nCol, bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}
