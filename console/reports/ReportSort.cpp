#include "console/reports/ReportSort.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

// Each cell's text read and parsed at most once: the clicked column's for every row at the start,
// another column's when a comparison first gets to it. Ties are few, so those are kept by cell.
class CSortKeys
{
public:
    CSortKeys(int nRows, int nColumns, int nSortColumn, const SortCellText& text)
        : m_nColumns(nColumns), m_nSortColumn(nSortColumn), m_text(text)
    {
        if (nSortColumn < 0 || nSortColumn >= nColumns)
            return;
        std::vector<CCellSortKey> keys;
        keys.reserve(size_t(nRows));
        for (int nRow = 0; nRow < nRows; ++nRow)
            keys.emplace_back(text(nRow, nSortColumn));
        m_sortKeys.emplace(std::move(keys));
    }

    int Columns() const { return m_nColumns; }
    // The rows by the clicked column.
    int CompareBySortColumn(int nRow1, int nRow2) const { return m_sortKeys->Compare(nRow1, nRow2); }

    const CCellSortKey& Key(int nRow, int nColumn)
    {
        if (nColumn == m_nSortColumn)
            return m_sortKeys->Key(nRow);
        const size_t nCell = size_t(nRow) * size_t(m_nColumns) + size_t(nColumn);
        auto it = m_otherKeys.find(nCell);
        if (it == m_otherKeys.end())
            it = m_otherKeys.emplace(nCell, CCellSortKey(m_text(nRow, nColumn))).first;
        return it->second;
    }

private:
    int m_nColumns;
    int m_nSortColumn;
    const SortCellText& m_text;
    std::optional<CColumnSortKeys> m_sortKeys;
    std::unordered_map<size_t, CCellSortKey> m_otherKeys;
};

// Negative, 0 or positive.
int CompareSortRows(CSortKeys& keys, const std::vector<REPORT_SORT_ROW>& rows, int a, int b, int nColumn,
                    bool bCheckBoxes)
{
    const REPORT_SORT_ROW& row1 = rows[size_t(a)];
    const REPORT_SORT_ROW& row2 = rows[size_t(b)];
    if (bCheckBoxes && nColumn == 0 && row1.bChecked != row2.bChecked)
        return row1.bChecked ? -1 : 1;
    if (nColumn >= 0 && nColumn < keys.Columns()) {
        if (const int c = keys.CompareBySortColumn(a, b); c != 0)
            return c;
    }
    for (int n = 0; n < keys.Columns(); ++n) {
        if (n == nColumn)
            continue;
        if (const int c = CompareSortKeys(keys.Key(a, n), keys.Key(b, n)); c != 0)
            return c;
    }
    const DWORD dwKey1 = row1.dwPrimeKey.value_or(0);
    const DWORD dwKey2 = row2.dwPrimeKey.value_or(0);
    return dwKey1 < dwKey2 ? -1 : (dwKey2 < dwKey1 ? 1 : 0);
}

} // namespace

REPORT_SORT_ORDER SortReportRows(const std::vector<REPORT_SORT_ROW>& rows, int nColumns,
                                 const SortCellText& text, int nColumn, bool bCheckBoxes)
{
    REPORT_SORT_ORDER order;
    order.anOldRows.resize(rows.size());
    std::iota(order.anOldRows.begin(), order.anOldRows.end(), 0);
    if (rows.size() < 2)
        return order;
    CSortKeys keys(int(rows.size()), nColumns, nColumn, text);
    QuickSortRows(order.anOldRows, 0, int(rows.size()) - 1, true, [&](int a, int b) {
        // The pivot meets itself in every pass: nothing to read for that.
        if (a == b)
            return 0;
        if (const int c = CompareSortRows(keys, rows, a, b, nColumn, bCheckBoxes); c != 0)
            return c;
        // Rows equal in every column and key (a kind without keys) keep their order, so that the
        // direction test below sees them unmoved.
        return a < b ? -1 : 1;
    });
    bool bMoved = false;
    for (size_t i = 0; i < order.anOldRows.size() && !bMoved; ++i)
        bMoved = order.anOldRows[i] != int(i);
    if (!bMoved) {
        std::reverse(order.anOldRows.begin(), order.anOldRows.end());
        order.bDescending = true;
    }
    return order;
}
