// The report view's sort by a clicked column, without a widget. The clicked column's texts decide
// by their code units (case-sensitive, no locale): the view hands over sortable texts, keys with
// leading zeros and date-times as "YYYY-MM-DD hh:mm:ss", so that text order is their order. Rows
// equal there are ordered by the other columns from the left and last by the prime key, so the
// result never depends on the order before the sort. A click on a column whose rows are already
// in ascending order sorts them descending, so clicks on one column alternate.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One row as the sort sees it, besides its cell texts.
struct REPORT_SORT_ROW
{
    // The row's check box, in check-box mode: ticked rows come first in column 0.
    bool bChecked = false;
    // The record's prime key; none for a kind without one in its cache.
    std::optional<DWORD> dwPrimeKey;
};

// The text of a row's cell in its sortable form. The sort asks for every row's text of the clicked
// column once, and for another column's text only where rows tie before it, once per cell.
using SortCellText = std::function<QString(int nRow, int nColumn)>;

struct REPORT_SORT_ORDER
{
    // The row that goes to each position, as its position before the sort.
    std::vector<int> anOldRows;
    bool bDescending = false;
};

REPORT_SORT_ORDER SortReportRows(const std::vector<REPORT_SORT_ROW>& rows, int nColumns,
                                 const SortCellText& text, int nColumn, bool bCheckBoxes);
