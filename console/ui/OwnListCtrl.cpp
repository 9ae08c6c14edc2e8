#include "console/ui/OwnListCtrl.h"

#include "console/ui/ListAccessible.h"
#include "console/ui/ListSort.h"

#include <QAbstractItemDelegate>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <array>
#include <numeric>

COwnListCtrl::COwnListCtrl(QWidget* pParent) : QTableView(pParent), m_pModel(new CListModel(this))
{
    InstallOwnListAccessible();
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
    nWidth = std::min(nWidth + 16, FitWidthLimit());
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

namespace {

// Below this many rows to measure, the delegate measures them all.
constexpr int FEW_ROWS = 64;
// Rows whose text comes this close to the widest by its characters' advances are measured by the
// delegate; kerning moves a text's width by far less.
constexpr qreal NEAR_WIDEST_PIXELS = 4;
constexpr qreal NEAR_WIDEST_SHARE = 0.03;
// At most this many of them, widest first: texts of equal width (dates, keys) need only a few.
constexpr size_t MEASURED_MAX = 32;

} // namespace

int COwnListCtrl::FitWidthLimit() const
{
    return screen()->availableGeometry().width();
}

int COwnListCtrl::sizeHintForColumn(int nColumn) const
{
    const std::optional<std::vector<int>> anWidths = ContentWidths({&nColumn, 1});
    return std::min(anWidths ? anWidths->front() : QTableView::sizeHintForColumn(nColumn), FitWidthLimit());
}

void COwnListCtrl::ResizeColumnsToContents(std::span<const int> anColumns)
{
    const std::optional<std::vector<int>> anWidths = ContentWidths(anColumns);
    if (!anWidths) {
        for (const int nColumn : anColumns)
            resizeColumnToContents(nColumn);
        return;
    }
    // As resizeColumnToContents does: the heading may be wider than the cells.
    QHeaderView* pHeader = horizontalHeader();
    for (size_t i = 0; i < anColumns.size(); ++i) {
        const int nHeading = pHeader->isHidden() ? 0 : pHeader->sectionSizeHint(anColumns[i]);
        pHeader->resizeSection(anColumns[i], std::max(std::min((*anWidths)[i], FitWidthLimit()), nHeading));
    }
}

std::optional<std::vector<int>> COwnListCtrl::ContentWidths(std::span<const int> anColumns) const
{
    const int nRowCount = m_pModel->rowCount();
    const int nPrecision = horizontalHeader()->resizeContentsPrecision();
    if (nRowCount <= FEW_ROWS || (nPrecision >= 0 && nPrecision <= FEW_ROWS))
        return std::nullopt;
    for (const int nColumn : anColumns) {
        if (nColumn < 0 || nColumn >= m_pModel->columnCount())
            return std::nullopt;
    }
    ensurePolished();

    // The rows in view first, then alternately the rows above and below them.
    std::vector<int> anRows;
    const int nLimit = nPrecision < 0 ? nRowCount : std::min(nPrecision, nRowCount);
    anRows.reserve(size_t(nLimit));
    const int nTop = std::max(0, rowAt(0));
    int nBottom = rowAt(viewport()->height());
    if (!isVisible() || nBottom < 0)
        nBottom = nRowCount - 1;
    for (int nRow = nTop; nRow <= nBottom && int(anRows.size()) < nLimit; ++nRow)
        anRows.push_back(nRow);
    for (int nAbove = nTop - 1, nBelow = nBottom + 1;
         int(anRows.size()) < nLimit && (nAbove >= 0 || nBelow < nRowCount);) {
        if (nAbove >= 0)
            anRows.push_back(nAbove--);
        if (nBelow < nRowCount && int(anRows.size()) < nLimit)
            anRows.push_back(nBelow++);
    }
    std::erase_if(anRows, [this](int nRow) { return isRowHidden(nRow); });

    // Laying out a cell's text, as the delegate does, costs many times what adding up its
    // characters' advances does: the delegate measures only the cells whose sum comes near the
    // widest, and those with characters beyond Latin-1, whose sum may be far off. The rows are
    // walked once for all columns, as an owner's texts are made a row at a time.
    const QFontMetricsF metrics(font());
    std::array<qreal, 256> adAdvance;
    adAdvance.fill(-1);
    struct CANDIDATE
    {
        qreal dEstimate;
        int nRow;
    };
    struct COLUMN_MEASURE
    {
        std::vector<CANDIDATE> candidates;
        std::vector<int> anMeasured;
        qreal dWidest = 0;
    };
    std::vector<COLUMN_MEASURE> measures(anColumns.size());
    for (COLUMN_MEASURE& measure : measures)
        measure.candidates.reserve(anRows.size());
    for (const int nRow : anRows) {
        for (size_t i = 0; i < anColumns.size(); ++i) {
            COLUMN_MEASURE& measure = measures[i];
            const QString strText = m_pModel->CellText(nRow, anColumns[i]);
            qreal dEstimate = 0;
            bool bLatin1 = true;
            for (const QChar ch : strText) {
                if (ch.unicode() > 0xFF) {
                    bLatin1 = false;
                    break;
                }
                qreal& dAdvance = adAdvance[ch.unicode()];
                if (dAdvance < 0)
                    dAdvance = metrics.horizontalAdvance(ch);
                dEstimate += dAdvance;
            }
            if (!bLatin1) {
                measure.anMeasured.push_back(nRow);
                continue;
            }
            measure.candidates.push_back({dEstimate, nRow});
            measure.dWidest = std::max(measure.dWidest, dEstimate);
        }
    }

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    std::vector<int> anWidths;
    anWidths.reserve(anColumns.size());
    for (size_t i = 0; i < anColumns.size(); ++i) {
        COLUMN_MEASURE& measure = measures[i];
        const qreal dThreshold =
            measure.dWidest - std::max(NEAR_WIDEST_PIXELS, measure.dWidest * NEAR_WIDEST_SHARE);
        std::erase_if(measure.candidates, [&](const CANDIDATE& c) { return c.dEstimate < dThreshold; });
        std::sort(measure.candidates.begin(), measure.candidates.end(),
                  [](const CANDIDATE& a, const CANDIDATE& b) { return a.dEstimate > b.dEstimate; });
        if (measure.candidates.size() > MEASURED_MAX)
            measure.candidates.resize(MEASURED_MAX);
        for (const CANDIDATE& candidate : measure.candidates)
            measure.anMeasured.push_back(candidate.nRow);
        int nHint = 0;
        for (const int nRow : measure.anMeasured) {
            const QModelIndex index = m_pModel->index(nRow, anColumns[i]);
            nHint = std::max(nHint, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        anWidths.push_back(showGrid() ? nHint + 1 : nHint);
    }
    return anWidths;
}

void COwnListCtrl::AutoSizeColumnsToHeader()
{
    std::vector<int> anColumns(static_cast<size_t>(GetColumnCount()));
    std::iota(anColumns.begin(), anColumns.end(), 0);
    ResizeColumnsToContents(anColumns);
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
        ToggleCheck(nItem);
        pEvent->accept();
        return;
    }
    QTableView::keyPressEvent(pEvent);
}

void COwnListCtrl::ToggleCheck(int nItem)
{
    if (!m_pModel->HasCheckBoxes() || !m_pModel->IsValidRow(nItem))
        return;
    m_pModel->setData(m_pModel->index(nItem, 0), GetCheck(nItem) ? Qt::Unchecked : Qt::Checked,
                      Qt::CheckStateRole);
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
