#include "console/reports/ReportSort.h"

#include <algorithm>
#include <numeric>

int CompareSortRows(const REPORT_SORT_ROW& row1, const REPORT_SORT_ROW& row2, int nColumn, bool bCheckBoxes)
{
    const size_t nColumns = std::min(row1.keys.size(), row2.keys.size());
    if (bCheckBoxes && nColumn == 0 && row1.bChecked != row2.bChecked)
        return row1.bChecked ? -1 : 1;
    if (nColumn >= 0 && size_t(nColumn) < nColumns) {
        if (const int c = CompareSortKeys(row1.keys[size_t(nColumn)], row2.keys[size_t(nColumn)]); c != 0)
            return c;
    }
    for (size_t n = 0; n < nColumns; ++n) {
        if (int(n) == nColumn)
            continue;
        if (const int c = CompareSortKeys(row1.keys[n], row2.keys[n]); c != 0)
            return c;
    }
    const DWORD dwKey1 = row1.dwPrimeKey.value_or(0);
    const DWORD dwKey2 = row2.dwPrimeKey.value_or(0);
    return dwKey1 < dwKey2 ? -1 : (dwKey2 < dwKey1 ? 1 : 0);
}

REPORT_SORT_ORDER SortReportRows(const std::vector<REPORT_SORT_ROW>& rows, int nColumn, bool bCheckBoxes)
{
    REPORT_SORT_ORDER order;
    order.anOldRows.resize(rows.size());
    std::iota(order.anOldRows.begin(), order.anOldRows.end(), 0);
    if (rows.size() < 2)
        return order;
    QuickSortRows(order.anOldRows, 0, int(rows.size()) - 1, true, [&](int a, int b) {
        if (const int c = CompareSortRows(rows[size_t(a)], rows[size_t(b)], nColumn, bCheckBoxes); c != 0)
            return c;
        // Rows equal in every column and key (a kind without keys) keep their order, so that the
        // direction test below sees them unmoved.
        return a < b ? -1 : (b < a ? 1 : 0);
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
