/*
 * Implements the table model that backs the own list and the report list, keeping columns and rows
 * in two vectors. A row's cells are made only when one of them gets its own text or image; until
 * then the row answers from its column-0 image and its bOwnerTexts flag. data() reads through
 * CellText and CellImage, asking the owner for a text only for cells whose text is the owner's.
 * Colours come from the colour callback first, then from the row's shared record, which changes
 * only through ChangeColours. Column and row inserts and removals are wrapped in Qt's begin/end
 * calls, and each cell change emits dataChanged for just the roles it touched.
 */
#include "console/ui/ListModel.h"

#include <QColor>
#include <QHash>

#include <utility>

QColor ColorFromColorref(COLORREF cr)
{
    // COLORREF keeps red in the low byte, then green, then blue: 0x00336699 gives red 0x99, green
    // 0x66, blue 0x33.
    return QColor(int(cr & 0xFF), int((cr >> 8) & 0xFF), int((cr >> 16) & 0xFF));
}

COLORREF ColorrefFromColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

namespace {

// Any format other than right or centre, including unknown values, aligns left; every cell is
// centred vertically.
Qt::Alignment AlignmentOf(int nFormat)
{
    switch (nFormat) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

CListModel::CListModel(QObject* pParent) : QAbstractTableModel(pParent) {}

CListModel::~CListModel() = default;

int CListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CListModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || !IsValidRow(index.row()) || index.column() >= columnCount())
        return {};
    const LIST_ROW& row = Row(index.row());
    const auto nCol = static_cast<size_t>(index.column());
    // The colour callback is asked before the row's record, once per colour role, so a cell
    // painted with both colours asks it twice; when it returns false, the switch below falls back
    // to the record.
    if ((nRole == Qt::ForegroundRole || nRole == Qt::BackgroundRole) && m_getColours) {
        COLORREF crText = 0;
        COLORREF crBk = 0;
        if (m_getColours(index.row(), crText, crBk))
            return ColorFromColorref(nRole == Qt::ForegroundRole ? crText : crBk);
    }
    switch (nRole) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return CellText(index.row(), index.column());
    case Qt::DecorationRole: {
        const int nImage = CellImage(index.row(), index.column());
        if (nImage >= 0 && nImage < m_images.size())
            return m_images[nImage];
        return {};
    }
    case Qt::CheckStateRole:
        // Only column 0 reports a check state, and only while check boxes are on; an empty variant
        // makes the view draw no box.
        if (m_bCheckBoxes && nCol == 0)
            return row.bChecked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(m_columns[nCol].nFormat));
    case Qt::ForegroundRole:
        // A row without a record, or whose colour arrays are shorter than this column, gives no
        // colour, so the view's palette applies.
        if (row.record && nCol < size_t(row.record->arrTextColours.size()))
            return ColorFromColorref(row.record->arrTextColours[qsizetype(nCol)]);
        return {};
    case Qt::BackgroundRole:
        if (row.record && nCol < size_t(row.record->arrBkColours.size()))
            return ColorFromColorref(row.record->arrBkColours[qsizetype(nCol)]);
        return {};
    default:
        return {};
    }
}

void CListModel::ColoursChanged()
{
    // With no rows or no columns, index(0, 0) would be invalid, so nothing is emitted.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

QVariant CListModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    // Vertical headers and sections outside the columns take the base class's defaults.
    if (orientation != Qt::Horizontal || nSection < 0 || nSection >= columnCount())
        return QAbstractTableModel::headerData(nSection, orientation, nRole);
    const COLUMN& column = m_columns[static_cast<size_t>(nSection)];
    switch (nRole) {
    case Qt::DisplayRole:
        return column.strHeading;
    case Qt::DecorationRole:
        if (column.nImage >= 0 && column.nImage < m_headerImages.size())
            return m_headerImages[column.nImage];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(column.nFormat));
    default:
        return {};
    }
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The box in front of the first column; screen readers see it as a check box too.
    if (m_bCheckBoxes && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CListModel::setData(const QModelIndex& index, const QVariant& value, int nRole)
{
    // Only check-state edits on a checkable cell are accepted; SetChecked emits the change itself,
    // and true is returned even when the check was already that value.
    if (nRole != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable) || !IsValidRow(index.row()))
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

int CListModel::InsertColumn(int nCol, const QString& strHeading, int nFormat, COLORREF crText, COLORREF crBk)
{
    if (nCol < 0)
        return -1;
    // A position past the end appends: with 3 columns, nCol 7 becomes 3, and that is the index
    // returned.
    nCol = std::min(nCol, columnCount());
    beginInsertColumns({}, nCol, nCol);
    m_columns.insert(m_columns.begin() + nCol, COLUMN{strHeading, nFormat, -1});
    for (LIST_ROW& row : m_rows) {
        // The image moves with its column: the row takes cells of its own first.
        if (nCol == 0 && row.cells.empty() && row.nImage >= 0) {
            row.cells.resize(m_columns.size() - 1, LIST_CELL{QString(), -1, row.bOwnerTexts});
            row.cells[0].nImage = std::exchange(row.nImage, -1);
        }
        if (!row.cells.empty() && row.cells.size() >= static_cast<size_t>(nCol))
            row.cells.insert(row.cells.begin() + nCol, LIST_CELL{QString(), -1, row.bOwnerTexts});
    }
    // Each record gains an entry at nCol; a record shared by several rows is copied once, and
    // those rows then share the copy.
    ChangeColours(0, rowCount() - 1, [&](REPORT_ROW_DATA& record) {
        record.arrTextColours.insert(record.arrTextColours.begin() + nCol, crText);
        record.arrBkColours.insert(record.arrBkColours.begin() + nCol, crBk);
    });
    endInsertColumns();
    return nCol;
}

bool CListModel::DeleteColumn(int nCol)
{
    if (nCol < 0 || nCol >= columnCount())
        return false;
    beginRemoveColumns({}, nCol, nCol);
    m_columns.erase(m_columns.begin() + nCol);
    for (LIST_ROW& row : m_rows) {
        // The row-level image belongs to column 0, so deleting that column drops it.
        if (nCol == 0)
            row.nImage = -1;
        if (row.cells.size() > static_cast<size_t>(nCol))
            row.cells.erase(row.cells.begin() + nCol);
    }
    ChangeColours(0, rowCount() - 1, [&](REPORT_ROW_DATA& record) {
        // Records whose colour arrays do not reach nCol are left as they are.
        if (nCol < record.arrTextColours.size()) {
            record.arrTextColours.erase(record.arrTextColours.begin() + nCol);
            record.arrBkColours.erase(record.arrBkColours.begin() + nCol);
        }
    });
    endRemoveColumns();
    return true;
}

void CListModel::ChangeColours(int nFirst, int nLast, const std::function<void(REPORT_ROW_DATA&)>& change)
{
    // Each record shared by rows in the range is changed once, as a copy that those rows then
    // share; the old one stays alive here while the loop runs, so its address names it alone.
    QHash<const REPORT_ROW_DATA*, std::pair<REPORT_ROW_RECORD, REPORT_ROW_RECORD>> mapChanged;
    // The range is clamped: a negative nFirst starts at 0, and an nLast beyond the rows stops at
    // the last row.
    for (int r = std::max(nFirst, 0); r <= nLast && r < rowCount(); ++r) {
        REPORT_ROW_RECORD& record = m_rows[static_cast<size_t>(r)].record;
        if (!record)
            continue;
        // A record held by this row alone is changed in place. Example: rows 0..2 share R (count
        // 3). Row 0 copies R to C, the map holds R (count 4) and row 0 takes C (R back to 3); rows
        // 1 and 2 find C in the map and take it. R is freed when the map goes, unless rows outside
        // the range still hold it.
        if (record->ref.loadRelaxed() == 1) {
            change(*record);
            continue;
        }
        auto& [old, changed] = mapChanged[record.constData()];
        if (!changed) {
            old = record;
            changed = new REPORT_ROW_DATA(*record);
            change(*changed);
        }
        record = changed;
    }
}

QString CListModel::Heading(int nCol) const
{
    return nCol >= 0 && nCol < columnCount() ? m_columns[static_cast<size_t>(nCol)].strHeading : QString();
}

void CListModel::SetHeading(int nCol, const QString& strHeading)
{
    if (nCol < 0 || nCol >= columnCount())
        return;
    m_columns[static_cast<size_t>(nCol)].strHeading = strHeading;
    emit headerDataChanged(Qt::Horizontal, nCol, nCol);
}

int CListModel::Format(int nCol) const
{
    return nCol >= 0 && nCol < columnCount() ? m_columns[static_cast<size_t>(nCol)].nFormat : LVCFMT_LEFT;
}

int CListModel::HeaderImage(int nCol) const
{
    return nCol >= 0 && nCol < columnCount() ? m_columns[static_cast<size_t>(nCol)].nImage : -1;
}

void CListModel::SetHeaderImage(int nCol, int nImage)
{
    if (nCol < 0 || nCol >= columnCount())
        return;
    m_columns[static_cast<size_t>(nCol)].nImage = nImage;
    emit headerDataChanged(Qt::Horizontal, nCol, nCol);
}

int CListModel::InsertRow(int nRow, LIST_ROW row)
{
    if (nRow < 0)
        return -1;
    // A row that brings cells is padded or cut to the current column count; a row without cells
    // keeps none.
    nRow = std::min(nRow, rowCount());
    if (!row.cells.empty())
        row.cells.resize(m_columns.size(), LIST_CELL{QString(), -1, row.bOwnerTexts});
    beginInsertRows({}, nRow, nRow);
    m_rows.insert(m_rows.begin() + nRow, std::move(row));
    endInsertRows();
    return nRow;
}

void CListModel::Reserve(int nRows)
{
    m_rows.reserve(static_cast<size_t>(std::max(nRows, 0)));
}

bool CListModel::RemoveRow(int nRow)
{
    if (!IsValidRow(nRow))
        return false;
    beginRemoveRows({}, nRow, nRow);
    m_rows.erase(m_rows.begin() + nRow);
    endRemoveRows();
    return true;
}

void CListModel::RemoveRowsFrom(int nRow)
{
    nRow = std::max(nRow, 0);
    if (nRow >= rowCount())
        return;
    // The whole tail goes in one removal, so a view gets one signal, not one per row.
    beginRemoveRows({}, nRow, rowCount() - 1);
    m_rows.erase(m_rows.begin() + nRow, m_rows.end());
    endRemoveRows();
}

void CListModel::RemoveAllRows()
{
    // A reset, not a removal, so views drop their selection and persistent indexes at once.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void CListModel::PermuteRows(int nFirst, const std::vector<int>& aOldRows)
{
    const int n = static_cast<int>(aOldRows.size());
    if (n == 0)
        return;
    // Announced before any row moves, so views can store their persistent indexes first.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> aNewRowOf(aOldRows.size());
    std::vector<LIST_ROW> moved;
    moved.reserve(aOldRows.size());
    for (int i = 0; i < n; ++i) {
        // aNewRowOf maps an old position, counted from nFirst, to its new row. Example: nFirst 2,
        // aOldRows {4,2,3} gives aNewRowOf {3,4,2}, so an index on old row 2 moves to 3. Every row
        // is moved out before any is written back, so no row is overwritten before it is read.
        aNewRowOf[static_cast<size_t>(aOldRows[static_cast<size_t>(i)] - nFirst)] = nFirst + i;
        moved.push_back(std::move(m_rows[static_cast<size_t>(aOldRows[static_cast<size_t>(i)])]));
    }
    for (int i = 0; i < n; ++i)
        m_rows[static_cast<size_t>(nFirst + i)] = std::move(moved[static_cast<size_t>(i)]);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList changedTo;
    changedTo.reserve(persistent.size());
    for (const QModelIndex& index : persistent) {
        const int nRow = index.row();
        if (nRow >= nFirst && nRow < nFirst + n)
            changedTo.append(this->index(aNewRowOf[static_cast<size_t>(nRow - nFirst)], index.column()));
        else
            changedTo.append(index);
    }
    changePersistentIndexList(persistent, changedTo);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString CListModel::CellText(int nRow, int nCol) const
{
    if (!IsValidRow(nRow) || nCol < 0 || nCol >= columnCount())
        return {};
    const LIST_ROW& row = Row(nRow);
    // A stored cell returns its text unless it is marked as a callback; a row without cells is
    // empty unless its texts are the owner's.
    if (!row.cells.empty()) {
        const LIST_CELL& cell = row.cells[static_cast<size_t>(nCol)];
        if (!cell.bCallback)
            return cell.strText;
    } else if (!row.bOwnerTexts) {
        return {};
    }
    // The count grows for every text that goes to the owner, even when no callback is set.
    ++m_nCallbacks;
    return m_getText ? m_getText(nRow, nCol) : QString();
}

bool CListModel::SetCellText(int nRow, int nCol, const QString& strText, bool bCallback)
{
    if (!IsValidRow(nRow) || nCol < 0 || nCol >= columnCount())
        return false;
    LIST_CELL& cell = MutableCell(nRow, nCol);
    // A callback cell keeps no text of its own.
    cell.strText = bCallback ? QString() : strText;
    cell.bCallback = bCallback;
    const QModelIndex at = index(nRow, nCol);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::AccessibleTextRole});
    return true;
}

LIST_CELL& CListModel::MutableCell(int nRow, int nCol)
{
    LIST_ROW& row = Row(nRow);
    // Callers have checked nRow and nCol, so there is at least one column and cells[0] exists. The
    // row's image moves into that cell.
    if (row.cells.empty()) {
        row.cells.resize(m_columns.size(), LIST_CELL{QString(), -1, row.bOwnerTexts});
        row.cells[0].nImage = std::exchange(row.nImage, -1);
    }
    return row.cells[static_cast<size_t>(nCol)];
}

int CListModel::CellImage(int nRow, int nCol) const
{
    if (!IsValidRow(nRow) || nCol < 0 || nCol >= columnCount())
        return -1;
    const LIST_ROW& row = Row(nRow);
    if (row.cells.empty())
        return nCol == 0 ? row.nImage : -1;
    return row.cells[static_cast<size_t>(nCol)].nImage;
}

bool CListModel::SetCellImage(int nRow, int nCol, int nImage)
{
    if (!IsValidRow(nRow) || nCol < 0 || nCol >= columnCount())
        return false;
    // Setting column 0's image on a row without cells keeps it in row.nImage, so owner-text rows
    // stay without cells.
    if (LIST_ROW& row = Row(nRow); nCol == 0 && row.cells.empty())
        row.nImage = nImage;
    else
        MutableCell(nRow, nCol).nImage = nImage;
    const QModelIndex at = index(nRow, nCol);
    emit dataChanged(at, at, {Qt::DecorationRole});
    return true;
}

void CListModel::SetChecked(int nRow, bool bChecked)
{
    // An unchanged check emits nothing.
    if (!IsValidRow(nRow) || Row(nRow).bChecked == bChecked)
        return;
    Row(nRow).bChecked = bChecked;
    // The check is kept even while boxes are hidden, but it is announced only when they are shown.
    if (m_bCheckBoxes && columnCount() > 0) {
        const QModelIndex at = index(nRow, 0);
        emit dataChanged(at, at, {Qt::CheckStateRole});
    }
}

void CListModel::RowsChanged(int nFirst, int nLast, int nFirstCol, int nLastCol, const QList<int>& roles)
{
    // Callers pass rowCount() - 1 as nLast: on an empty model that is -1, below nFirst 0, so
    // nothing is emitted.
    if (nFirst > nLast || nFirstCol > nLastCol || rowCount() == 0 || columnCount() == 0)
        return;
    emit dataChanged(index(nFirst, nFirstCol), index(nLast, nLastCol), roles);
}

void CListModel::SetCheckBoxes(bool bOn)
{
    if (m_bCheckBoxes == bOn)
        return;
    m_bCheckBoxes = bOn;
    // Only column 0 shows the box, so only its check role is announced, for every row.
    RowsChanged(0, rowCount() - 1, 0, 0, {Qt::CheckStateRole});
}

void CListModel::SetImages(QList<QIcon> images)
{
    m_images = std::move(images);
    // With no columns, nLastCol is -1 and RowsChanged emits nothing.
    RowsChanged(0, rowCount() - 1, 0, columnCount() - 1, {Qt::DecorationRole});
}

void CListModel::SetHeaderImages(QList<QIcon> images)
{
    m_headerImages = std::move(images);
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}
