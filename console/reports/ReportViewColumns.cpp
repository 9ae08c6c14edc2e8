// The report view's column commands: the column-layout dialog, fitted widths, grid lines and the
// sort by a clicked column.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "console/reports/ReportSort.h"
#include "console/ui/CommandTable.h"
#include "console/ui/ReportListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>

namespace {

// Function-local static that holds the runner installed by SetColumnLayoutRunner; it stays empty
// until then, and OnColumnLayout falls back to RunColumnLayoutDlg while it is empty.
CReportView::ColumnLayoutRunner& ColumnLayoutSlot()
{
    static CReportView::ColumnLayoutRunner s_runner;
    return s_runner;
}

} // namespace

void CReportView::SetColumnLayoutRunner(ColumnLayoutRunner runner)
{
    ColumnLayoutSlot() = std::move(runner);
}

// Keeps the shown titles in their current order and each column's width, keyed by title, in the
// kind's state, then removes every column; BuildColumns rebuilds the list from this same state.
void CReportView::SaveColumnLayout()
{
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    state.astrOn.clear();
    // No column is left after the deletion below, so every cached entry goes back to -1, the value
    // BuildColumns gives each fresh column.
    std::fill(state.anCodeCache.begin(), state.anCodeCache.end(), -1);
    for (int nColumn = 0; nColumn < m_lstRecords->GetColumnCount(); ++nColumn) {
        const QString strTitle = m_lstRecords->GetColumnHeading(nColumn);
        state.astrOn.append(strTitle);
        state.mapWidth.insert(strTitle, m_lstRecords->GetColumnWidth(nColumn));
    }
    m_lstRecords->DeleteAllColumns();
}

// Inserts one column per title in astrOn and returns the indexes of the columns that had no stored
// width, so the caller can size them; e.g. astrOn {"Time","Source"} with only "Time" in mapWidth
// gives columns 0 and 1 and returns {1}.
QList<int> CReportView::BuildColumns()
{
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    // A stored title that the kind no longer has would make a column without a code.
    state.astrOn.removeIf(
        [&](const QString& strTitle) { return !state.astrDefaultOrder.contains(strTitle); });
    // No stored titles, or none that survived the filter above, gives the kind's default columns.
    if (state.astrOn.isEmpty())
        state.astrOn = state.astrDefaultOn;
    QList<int> anUnsized;
    for (int i = 0; i < state.astrOn.size(); ++i) {
        const QString& strTitle = state.astrOn[i];
        // -1 when the title has no stored width; it is passed to InsertColumn as it is and marks
        // the column as unsized.
        const int nWidth = state.mapWidth.value(strTitle, -1);
        m_lstRecords->InsertColumn(i, strTitle, state.mapFormat.value(strTitle, LVCFMT_LEFT), nWidth);
        if (nWidth < 0)
            anUnsized.append(i);
    }
    // One cache entry per column just built.
    state.anCodeCache.assign(size_t(m_lstRecords->GetColumnCount()), -1);
    return anUnsized;
}

// Runs the test runner or the dialog on copies of the order and shown lists, saves the result to
// the settings and the kind's state, rebuilds the columns on an emptied list and queues a reload.
void CReportView::OnColumnLayout()
{
    const ColumnLayoutRunner runLayout =
        ColumnLayoutSlot() ? ColumnLayoutSlot() : ColumnLayoutRunner(RunColumnLayoutDlg);
    REPORT_KIND_STATE& state = KindState(m_nPlatform);
    // The dialog starts from the columns the list shows now.
    state.astrOn = GetColumnTitles();
    QStringList astrOrder = state.astrOrder;
    QStringList astrOn = state.astrOn;
    // False when the dialog is not accepted; the settings and the stored order stay as they were.
    if (!runLayout(*this, m_nPlatform, astrOrder, astrOn))
        return;

    CClientSettings* pSettings = CClientSettings::GetInstance();
    pSettings->SetStringArray(OnListName(m_nPlatform), astrOn);
    pSettings->SetStringArray(OrderListName(m_nPlatform), astrOrder);
    state.astrOn = astrOn;
    state.astrOrder = astrOrder;

    // Keeps the list from repainting while its rows and columns are removed and rebuilt.
    m_lstRecords->setUpdatesEnabled(false);
    m_lstRecords->DeleteAllItems();
    // Widths of the current columns are kept, so a column that stays keeps its width; only new
    // columns come back from BuildColumns as unsized.
    for (int nColumn = 0; nColumn < m_lstRecords->GetColumnCount(); ++nColumn)
        state.mapWidth.insert(m_lstRecords->GetColumnHeading(nColumn), m_lstRecords->GetColumnWidth(nColumn));
    m_lstRecords->DeleteAllColumns();
    // The list is empty, so a new column gets the width of its heading, and keeps it after the
    // reload.
    for (const int nColumn : BuildColumns())
        m_lstRecords->resizeColumnToContents(nColumn);
    m_lstRecords->setUpdatesEnabled(true);
    // The reload waits until the dialog has gone and the empty list has been drawn.
    QMetaObject::invokeMethod(this, &CReportView::OnRefresh, Qt::QueuedConnection);
}

void CReportView::OnFitColumnWidths()
{
    // The override cursor is stacked, so each set needs the matching restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AutoSizeColumns();
    QApplication::restoreOverrideCursor();
}

void CReportView::OnGridLines()
{
    // Flips the BOOL, applies it to the list and stores it under the key the view reads.
    m_bGridLines = m_bGridLines ? FALSE : TRUE;
    m_lstRecords->SetGridLines(m_bGridLines);
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bGridLines"), m_bGridLines);
}

void CReportView::OnUpdateGridLines(CCmdUI& cmdUI) const
{
    cmdUI.SetCheck(m_bGridLines ? 1 : 0);
}

void CReportView::OnColumnClick(int nColumn)
{
    // Half a result would be sorted, and the rows still coming would not follow the sort.
    if (IsLoading())
        return;
    // m_bSortFormat is TRUE only while SortByColumn runs and is cleared again before the repaint.
    m_bSortFormat = TRUE;
    SortByColumn(nColumn);
    m_bSortFormat = FALSE;
    m_lstRecords->viewport()->update();
}

// Collects each row's check state, key, image, selection and focus, lets SortReportRows compute
// the new order, then writes the rows back in that order; fewer than two rows or a column out of
// range leaves the list unchanged.
void CReportView::SortByColumn(int nColumn)
{
    const int nRows = m_lstRecords->GetItemCount();
    const int nColumns = m_lstRecords->GetColumnCount();
    if (nRows < 2 || nColumn < 0 || nColumn >= nColumns)
        return;
    const bool bCheckBoxes = m_lstRecords->Model()->HasCheckBoxes();

    // What moves with a record; the row colours stay with the positions until the next colouring.
    std::vector<REPORT_SORT_ROW> rows(static_cast<size_t>(nRows));
    std::vector<OWNER_ITEM> items(static_cast<size_t>(nRows));
    std::vector<bool> abSelected(static_cast<size_t>(nRows));
    // Selection is recorded by old row index, so it can follow each record to its new position.
    for (const QModelIndex& index : m_lstRecords->selectionModel()->selectedRows())
        abSelected[size_t(index.row())] = true;
    const int nFocused = m_lstRecords->currentIndex().isValid() ? m_lstRecords->currentIndex().row() : -1;
    for (int nRow = 0; nRow < nRows; ++nRow) {
        REPORT_SORT_ROW& row = rows[size_t(nRow)];
        // Check states are read only when the list has check boxes.
        row.bChecked = bCheckBoxes && m_lstRecords->GetCheck(nRow);
        const DWORD dwData = m_lstRecords->GetItemData(nRow);
        // The Other kind keeps no keys to sort by.
        if (m_nPlatform != PLATFORM_OTHER)
            row.dwPrimeKey = dwData;
        items[size_t(nRow)] = {dwData, m_lstRecords->GetItemImage(nRow, 0)};
    }

    const REPORT_SORT_ORDER order = SortReportRows(
        rows, nColumns, [this](int nRow, int nCol) { return m_lstRecords->GetItemText(nRow, nCol); }, nColumn,
        bCheckBoxes);

    QItemSelection selection;
    int nNewFocus = -1;
    CListModel* pModel = m_lstRecords->Model();
    std::vector<OWNER_ITEM> sorted(static_cast<size_t>(nRows));
    for (int nRow = 0; nRow < nRows; ++nRow) {
        // anOldRows maps each new position to the row that lands there; e.g. {2,0,1} puts the old
        // row 2 first and the old row 0 second.
        const int nOld = order.anOldRows[size_t(nRow)];
        sorted[size_t(nRow)] = items[size_t(nOld)];
        if (bCheckBoxes)
            m_lstRecords->SetCheck(nRow, rows[size_t(nOld)].bChecked);
        if (abSelected[size_t(nOld)])
            selection.select(pModel->index(nRow, 0), pModel->index(nRow, nColumns - 1));
        if (nOld == nFocused)
            nNewFocus = nRow;
    }
    // The texts come from the records the rows now name.
    m_lstRecords->SetItems(0, sorted);
    QItemSelectionModel* pSelection = m_lstRecords->selectionModel();
    // ClearAndSelect drops the old selection, which still named the old positions.
    pSelection->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The focus follows its record to its new row and keeps its column; NoUpdate leaves the
    // selection set above as it is.
    if (nNewFocus >= 0)
        pSelection->setCurrentIndex(pModel->index(nNewFocus, m_lstRecords->currentIndex().column()),
                                    QItemSelectionModel::NoUpdate);
    QHeaderView* pHeader = m_lstRecords->horizontalHeader();
    pHeader->setSortIndicatorShown(true);
    pHeader->setSortIndicator(nColumn, order.bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}
