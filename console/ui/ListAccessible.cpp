#include "console/ui/ListAccessible.h"

#include "console/ui/OwnListCtrl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <memory>
#include <utility>

namespace {

// The box of a row: column 0's check, which every cell of the row carries.
struct ROW_BOX
{
    bool bCheckable = false;
    bool bChecked = false;
};

ROW_BOX RowBox(const QAbstractItemModel* pModel, int nRow)
{
    const QModelIndex box = pModel->index(nRow, 0);
    const QVariant check = box.data(Qt::CheckStateRole);
    return {(box.flags() & Qt::ItemIsUserCheckable) && check.isValid(), check.toInt() == Qt::Checked};
}

QString CellText(const QModelIndex& index)
{
    const QString strText = index.data(Qt::AccessibleTextRole).toString();
    return strText.isEmpty() ? index.data(Qt::DisplayRole).toString() : strText;
}

// A table view has a heading row and a heading column (the own list hides the second), a list view
// neither; the children are numbered accordingly, as Qt numbers them.
const QTableView* Table(const QAbstractItemView* pView)
{
    return qobject_cast<const QTableView*>(pView);
}

// The user's toggle of a row's box: the own list's, which its owner may have made its own, or the
// check flipped in the model, as the item delegate does on Space.
void ToggleRowBox(QAbstractItemView* pView, int nRow)
{
    if (auto* pList = qobject_cast<COwnListCtrl*>(pView)) {
        pList->ToggleCheck(nRow);
        return;
    }
    const QModelIndex box = pView->model()->index(nRow, 0);
    pView->model()->setData(box, RowBox(box.model(), nRow).bChecked ? Qt::Unchecked : Qt::Checked,
                            Qt::CheckStateRole);
}

// The part of rc (in the widget's coordinates) that shows in the widget, on the screen; empty for a
// cell or heading scrolled out of view, which a screen reader marks as not showing, so that a tool
// that clicks by place never aims at a point thousands of rows above the list.
QRect ShownRect(const QWidget* pWidget, const QRect& rc)
{
    const QRect rcShown = rc & pWidget->rect();
    if (!pWidget->isVisible() || rcShown.isEmpty())
        return {};
    return rcShown.translated(pWidget->mapToGlobal(QPoint(0, 0)));
}

// What a cell and a heading have alike: no children of their own, the list above them.
//
// The AT-SPI bridge of this Qt gives a place (its Component interface) only to an object whose place
// is not empty, to a widget, and to a cell, list item, tree item or row, whatever their place. A
// heading or a check box scrolled out of view has an empty place, so a screen reader met it without
// one and its query of the place failed. Such a child stands on a widget of its own, never shown,
// which the bridge counts: it keeps its place, empty, wherever the list is scrolled.
class CListChild : public QAccessibleInterface
{
public:
    CListChild(QAbstractItemView* pView, bool bPlaceHolder)
        : m_pView(pView), m_pPlaceHolder(bPlaceHolder ? std::make_unique<QWidget>() : nullptr)
    {
    }

    QObject* object() const override { return m_pPlaceHolder.get(); }
    QWindow* window() const override { return m_pView ? m_pView->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_pView); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    QPointer<QAbstractItemView> m_pView;

private:
    std::unique_ptr<QWidget> m_pPlaceHolder;
};

// One cell of a row.
class CListCell : public CListChild, public QAccessibleTableCellInterface, public QAccessibleActionInterface
{
public:
    CListCell(QAbstractItemView* pView, const QModelIndex& index)
        : CListChild(pView, IsBox(index)), m_index(index)
    {
    }

    const QPersistentModelIndex& Index() const { return m_index; }

    bool isValid() const override { return m_pView && m_index.isValid(); }
    // The cell that holds the box is a check box: the AT-SPI bridge of this Qt passes on a cell's
    // "checked" but not its "checkable".
    QAccessible::Role role() const override
    {
        if (isValid() && IsBox(m_index))
            return QAccessible::CheckBox;
        return Table(m_pView) ? QAccessible::Cell : QAccessible::ListItem;
    }

    QString text(QAccessible::Text nText) const override
    {
        if (!isValid())
            return {};
        if (nText == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        if (nText != QAccessible::Name)
            return {};
        QString strName = CellText(m_index);
        // A box without a text of its own is named after its row.
        for (int nColumn = 1;
             strName.isEmpty() && role() == QAccessible::CheckBox && nColumn < m_index.model()->columnCount();
             ++nColumn)
            strName = CellText(m_index.sibling(m_index.row(), nColumn));
        return strName;
    }

    QRect rect() const override
    {
        return isValid() ? ShownRect(m_pView->viewport(), m_pView->visualRect(m_index)) : QRect();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        if (rect().isEmpty()) {
            state.invisible = true;
            state.offscreen = true;
        }
        const QItemSelectionModel* pSelection = m_pView->selectionModel();
        state.selected = pSelection->isSelected(m_index);
        state.focused = pSelection->currentIndex() == m_index;
        if (m_index.flags() & Qt::ItemIsSelectable) {
            state.selectable = true;
            state.focusable = true;
            state.multiSelectable = m_pView->selectionMode() == QAbstractItemView::MultiSelection;
            state.extSelectable = m_pView->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        const ROW_BOX box = RowBox(m_index.model(), m_index.row());
        state.checkable = box.bCheckable;
        state.checked = box.bChecked;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType nType) override
    {
        if (nType == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (nType == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // The table cell.
    bool isSelected() const override { return isValid() && m_pView->selectionModel()->isSelected(m_index); }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return m_index.column(); }
    int rowIndex() const override { return m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // The one action.
    QStringList actionNames() const override { return {toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& strAction) override
    {
        if (!isValid() || strAction != toggleAction())
            return;
        const int nRow = m_index.row();
        if (RowBox(m_index.model(), nRow).bCheckable) {
            ToggleRowBox(m_pView, nRow);
            return;
        }
        QAccessibleTableInterface* pTable = table() ? table()->tableInterface() : nullptr;
        if (!pTable)
            return;
        const bool bSelected = isSelected();
        switch (m_pView->selectionBehavior()) {
        case QAbstractItemView::SelectRows:
            bSelected ? pTable->unselectRow(nRow) : pTable->selectRow(nRow);
            break;
        case QAbstractItemView::SelectColumns:
            bSelected ? pTable->unselectColumn(m_index.column()) : pTable->selectColumn(m_index.column());
            break;
        case QAbstractItemView::SelectItems:
            if (m_pView->selectionMode() == QAbstractItemView::NoSelection)
                break;
            if (!bSelected && m_pView->selectionMode() == QAbstractItemView::SingleSelection)
                m_pView->clearSelection();
            m_pView->selectionModel()->select(m_index, bSelected ? QItemSelectionModel::Deselect
                                                                 : QItemSelectionModel::Select);
            break;
        }
    }

private:
    static bool IsBox(const QModelIndex& index)
    {
        return index.column() == 0 && RowBox(index.model(), index.row()).bCheckable;
    }

    QPersistentModelIndex m_index;
};

// A column heading, a row heading (the list hides them) or, with nIndex -1, the corner between both.
class CListHeaderCell : public CListChild
{
public:
    CListHeaderCell(QTableView* pView, int nIndex, Qt::Orientation orientation)
        : CListChild(pView, true), m_nIndex(nIndex), m_orientation(orientation)
    {
    }

    int Index() const { return m_nIndex; }
    Qt::Orientation Orientation() const { return m_orientation; }

    bool isValid() const override
    {
        if (!m_pView)
            return false;
        if (m_nIndex < 0)
            return true;
        const int nCount =
            m_orientation == Qt::Horizontal ? m_pView->model()->columnCount() : m_pView->model()->rowCount();
        return m_nIndex < nCount;
    }
    QAccessible::Role role() const override
    {
        if (m_nIndex < 0)
            return QAccessible::Pane;
        return m_orientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }

    QString text(QAccessible::Text nText) const override
    {
        if (!isValid() || m_nIndex < 0)
            return {};
        const QAbstractItemModel* pModel = m_pView->model();
        if (nText == QAccessible::Description)
            return pModel->headerData(m_nIndex, m_orientation, Qt::AccessibleDescriptionRole).toString();
        if (nText != QAccessible::Name)
            return {};
        const QString strName =
            pModel->headerData(m_nIndex, m_orientation, Qt::AccessibleTextRole).toString();
        return strName.isEmpty() ? pModel->headerData(m_nIndex, m_orientation, Qt::DisplayRole).toString()
                                 : strName;
    }

    // Scrolled out of view, a heading's place is empty, where the heading would be.
    QRect rect() const override
    {
        const QHeaderView* pHeader = Header();
        if (!pHeader || m_nIndex < 0)
            return {};
        const QWidget* pPort = pHeader->viewport();
        const int nPos = pHeader->sectionViewportPosition(m_nIndex);
        const int nSize = pHeader->sectionSize(m_nIndex);
        const QRect rcWhole = m_orientation == Qt::Horizontal ? QRect(nPos, 0, nSize, pPort->height())
                                                              : QRect(0, nPos, pPort->width(), nSize);
        const QRect rcShown = ShownRect(pPort, rcWhole);
        if (!rcShown.isEmpty() || !pPort->isVisible())
            return rcShown;
        return QRect(pPort->mapToGlobal(rcWhole.topLeft()), QSize(0, 0));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QHeaderView* pHeader = Header();
        state.invisible = !pHeader || !pHeader->isVisible() ||
                          (m_nIndex < 0 && !(View()->horizontalHeader()->isVisible() &&
                                             View()->verticalHeader()->isVisible()));
        // A heading scrolled out of view, or one of a hidden header, is not on the screen.
        state.invisible = state.invisible || (m_nIndex >= 0 && rect().isEmpty());
        state.offscreen = state.invisible;
        state.disabled = pHeader && !pHeader->isEnabled();
        return state;
    }

private:
    // Headings are made for table views only.
    const QTableView* View() const { return static_cast<const QTableView*>(m_pView.data()); }
    const QHeaderView* Header() const
    {
        if (!m_pView)
            return nullptr;
        return m_orientation == Qt::Horizontal ? View()->horizontalHeader() : View()->verticalHeader();
    }

    int m_nIndex;
    Qt::Orientation m_orientation;
};

// The list. A table view's children are the corner, the column headings and then each row, its
// heading first: child n is row n / (columns + 1) - 1, column n % (columns + 1) - 1. A list view's
// are its rows' cells: child n is row n / columns, column n % columns.
class CListAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit CListAccessible(QAbstractItemView* pView)
        : QAccessibleWidget(pView, Table(pView) ? QAccessible::Table : QAccessible::List),
          m_pWatch(new QObject)
    {
        const QAbstractItemModel* pModel = pView->model();
        // Rows that move keep their cells; cells of rows that are gone are given up.
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                                  &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
            QObject::connect(pModel, signal, m_pWatch.get(), [this] { RenumberChildren(); });
        QObject::connect(pModel, &QAbstractItemModel::rowsMoved, m_pWatch.get(),
                         [this] { RenumberChildren(); });
        QObject::connect(pModel, &QAbstractItemModel::layoutChanged, m_pWatch.get(),
                         [this] { RenumberChildren(); });
        QObject::connect(pModel, &QAbstractItemModel::modelReset, m_pWatch.get(),
                         [this] { RenumberChildren(); });
        QObject::connect(pModel, &QAbstractItemModel::dataChanged, m_pWatch.get(),
                         [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                             if (roles.contains(Qt::CheckStateRole))
                                 AnnounceChecks(first.row(), last.row());
                         });
    }

    ~CListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const int nHeadings = Table(View()) ? 1 : 0;
        return (Model()->rowCount() + nHeadings) * (Model()->columnCount() + nHeadings);
    }

    QAccessibleInterface* child(int nIndex) const override
    {
        if (nIndex < 0 || nIndex >= childCount())
            return nullptr;
        if (const auto it = m_children.constFind(nIndex); it != m_children.constEnd()) {
            QAccessibleInterface* pKept = QAccessible::accessibleInterface(*it);
            if (pKept && NumberOf(pKept) == nIndex)
                return pKept;
            if (pKept)
                QAccessible::deleteAccessibleInterface(*it);
            m_children.erase(it);
        }
        const int nHeadings = Table(View()) ? 1 : 0;
        const int nColumns = Model()->columnCount() + nHeadings;
        const int nRow = nIndex / nColumns - nHeadings;
        const int nColumn = nIndex % nColumns - nHeadings;
        auto* pTable = const_cast<QTableView*>(Table(View()));
        QAccessibleInterface* pChild = nullptr;
        if (nRow < 0)
            pChild = new CListHeaderCell(pTable, nColumn, Qt::Horizontal);
        else if (nColumn < 0)
            pChild = new CListHeaderCell(pTable, nRow, Qt::Vertical);
        else
            pChild = new CListCell(View(), Model()->index(nRow, nColumn));
        m_children.insert(nIndex, QAccessible::registerAccessibleInterface(pChild));
        return pChild;
    }

    int indexOfChild(const QAccessibleInterface* pChild) const override { return NumberOf(pChild); }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(NumberOf(index)) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = View()->currentIndex();
        return current.isValid() ? child(NumberOf(current)) : nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType nType) override
    {
        if (nType == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(nType);
    }

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int nRow, int nColumn) const override
    {
        const QModelIndex index = Model()->index(nRow, nColumn);
        return index.isValid() ? child(NumberOf(index)) : nullptr;
    }
    int selectedCellCount() const override { return int(Selection()->selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> apCells;
        for (const QModelIndex& index : Selection()->selectedIndexes())
            apCells.append(child(NumberOf(index)));
        return apCells;
    }
    QString columnDescription(int nColumn) const override
    {
        return Model()->headerData(nColumn, Qt::Horizontal).toString();
    }
    QString rowDescription(int nRow) const override
    {
        return Model()->headerData(nRow, Qt::Vertical).toString();
    }
    int selectedColumnCount() const override { return int(Selection()->selectedColumns().size()); }
    int selectedRowCount() const override { return int(Selection()->selectedRows().size()); }
    int columnCount() const override { return Model()->columnCount(); }
    int rowCount() const override { return Model()->rowCount(); }
    QList<int> selectedColumns() const override
    {
        QList<int> anColumns;
        for (const QModelIndex& index : Selection()->selectedColumns())
            anColumns.append(index.column());
        return anColumns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> anRows;
        for (const QModelIndex& index : Selection()->selectedRows())
            anRows.append(index.row());
        return anRows;
    }
    bool isColumnSelected(int nColumn) const override { return Selection()->isColumnSelected(nColumn); }
    bool isRowSelected(int nRow) const override { return Selection()->isRowSelected(nRow); }
    bool selectRow(int nRow) override
    {
        return SelectLine(Model()->index(nRow, 0), QItemSelectionModel::Rows);
    }
    bool selectColumn(int nColumn) override
    {
        return SelectLine(Model()->index(0, nColumn), QItemSelectionModel::Columns);
    }
    bool unselectRow(int nRow) override
    {
        return UnselectLine(Model()->index(nRow, 0), QItemSelectionModel::Rows, selectedRowCount());
    }
    bool unselectColumn(int nColumn) override
    {
        return UnselectLine(Model()->index(0, nColumn), QItemSelectionModel::Columns, selectedColumnCount());
    }
    // The model's own signals keep the children in step, also while no screen reader listens.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    QAbstractItemView* View() const { return static_cast<QAbstractItemView*>(widget()); }
    const QAbstractItemModel* Model() const { return View()->model(); }
    QItemSelectionModel* Selection() const { return View()->selectionModel(); }

    int NumberOf(const QModelIndex& index) const
    {
        const int nHeadings = Table(View()) ? 1 : 0;
        return (index.row() + nHeadings) * (Model()->columnCount() + nHeadings) + index.column() + nHeadings;
    }

    // The child's number where it is now; -1 for one that is gone or none of this list's.
    int NumberOf(const QAccessibleInterface* pChild) const
    {
        if (!pChild || !pChild->isValid())
            return -1;
        if (const auto* pCell = dynamic_cast<const CListCell*>(pChild))
            return pCell->parent() == this ? NumberOf(pCell->Index()) : -1;
        if (const auto* pHeader = dynamic_cast<const CListHeaderCell*>(pChild)) {
            if (pHeader->parent() != this)
                return -1;
            if (pHeader->Orientation() == Qt::Horizontal)
                return pHeader->Index() + 1;
            return (pHeader->Index() + 1) * (Model()->columnCount() + 1);
        }
        return -1;
    }

    // After rows or columns came, went or moved: each cell is filed under its new number, and the
    // cells of rows that are gone are given up, as are headings whose row or column is gone.
    void RenumberChildren()
    {
        QHash<int, QAccessible::Id> children;
        for (const QAccessible::Id id : std::as_const(m_children)) {
            const int nNumber = NumberOf(QAccessible::accessibleInterface(id));
            if (nNumber >= 0 && !children.contains(nNumber))
                children.insert(nNumber, id);
            else
                QAccessible::deleteAccessibleInterface(id);
        }
        m_children = std::move(children);
    }

    void AnnounceChecks(int nFirst, int nLast)
    {
        if (!Model()->hasIndex(nFirst, 0) || !(Model()->index(nFirst, 0).flags() & Qt::ItemIsUserCheckable))
            return;
        QAccessible::State changed;
        changed.checked = true;
        for (const QAccessible::Id id : std::as_const(m_children)) {
            auto* pCell = dynamic_cast<CListCell*>(QAccessible::accessibleInterface(id));
            if (pCell && pCell->isValid() && pCell->Index().row() >= nFirst &&
                pCell->Index().row() <= nLast) {
                QAccessibleStateChangeEvent event(pCell, changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }

    bool SelectLine(const QModelIndex& index, QItemSelectionModel::SelectionFlag line)
    {
        const bool bRows = line == QItemSelectionModel::Rows;
        const QAbstractItemView::SelectionBehavior refused =
            bRows ? QAbstractItemView::SelectColumns : QAbstractItemView::SelectRows;
        if (!index.isValid() || View()->selectionBehavior() == refused ||
            View()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        if (View()->selectionMode() != QAbstractItemView::MultiSelection &&
            View()->selectionMode() != QAbstractItemView::ExtendedSelection)
            View()->clearSelection();
        Selection()->select(index, QItemSelectionModel::Select | line);
        return true;
    }

    bool UnselectLine(const QModelIndex& index, QItemSelectionModel::SelectionFlag line, int nSelected)
    {
        if (!index.isValid())
            return false;
        // In single and contiguous selection the user cannot unselect the last line either.
        const QAbstractItemView::SelectionMode mode = View()->selectionMode();
        if ((mode == QAbstractItemView::SingleSelection || mode == QAbstractItemView::ContiguousSelection) &&
            nSelected == 1)
            return false;
        Selection()->select(index, QItemSelectionModel::Deselect | line);
        return true;
    }

    mutable QHash<int, QAccessible::Id> m_children;
    // The context of the model connections: they end with the interface.
    std::unique_ptr<QObject> m_pWatch;
};

QList<QAccessibleInterface*> CListCell::columnHeaderCells() const
{
    QAccessibleInterface* pTable = table();
    if (!isValid() || !pTable || !Table(m_pView))
        return {};
    return {pTable->child(m_index.column() + 1)};
}

QList<QAccessibleInterface*> CListCell::rowHeaderCells() const
{
    QAccessibleInterface* pTable = table();
    if (!isValid() || !pTable || !Table(m_pView) || Table(m_pView)->verticalHeader()->isHidden())
        return {};
    return {pTable->child((m_index.row() + 1) * (m_index.model()->columnCount() + 1))};
}

QAccessibleInterface* OwnListFactory(const QString& strClass, QObject* pObject)
{
    if (strClass == QLatin1String(COwnListCtrl::staticMetaObject.className()) ||
        strClass == QLatin1String("QListWidget"))
        return new CListAccessible(static_cast<QAbstractItemView*>(pObject));
    return nullptr;
}

} // namespace

void InstallOwnListAccessible()
{
    static const bool s_bInstalled = [] {
        QAccessible::installFactory(&OwnListFactory);
        return true;
    }();
    Q_UNUSED(s_bInstalled);
}
