#include "console/reports/ReportSort.h"

#include "console/ui/ListSort.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string_view>

namespace {

// One cell's text inside the sort's text blocks; a length below 0 means not read yet.
struct SORT_CELL
{
    const char16_t* pText = nullptr;
    qsizetype nLength = -1;

    std::u16string_view View() const { return {pText, size_t(nLength)}; }
};

// The texts of one sort, back to back in a few large blocks. With a heap block for each text, a
// sort of a million rows left millions of small free pieces that the allocator kept after the sort
// (some 450 MB); large blocks go back to the system when the sort ends.
class CSortTexts
{
public:
    SORT_CELL Add(const QString& strText)
    {
        const size_t nLength = size_t(strText.size());
        if (nLength == 0)
            return {nullptr, 0};
        if (nLength > m_nFree) {
            const size_t nSize = std::max(BLOCK_UNITS, nLength);
            m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(nSize));
            m_pNext = m_blocks.back().get();
            m_nFree = nSize;
        }
        SORT_CELL cell{m_pNext, qsizetype(nLength)};
        std::copy_n(reinterpret_cast<const char16_t*>(strText.constData()), nLength, m_pNext);
        m_pNext += nLength;
        m_nFree -= nLength;
        return cell;
    }

private:
    // 2 MB: few blocks even for a million long texts, each large enough to be handed back whole.
    static constexpr size_t BLOCK_UNITS = size_t(1) << 20;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_pNext = nullptr;
    size_t m_nFree = 0;
};

// Each cell's text read at most once: the clicked column's for every row at the start, another
// column's when a comparison first gets to it (that column's cells are then kept for every row).
class CSortKeys
{
public:
    CSortKeys(int nRows, int nColumns, int nSortColumn, const SortCellText& text)
        : m_nRows(nRows), m_nColumns(nColumns), m_text(text), m_columns(size_t(nColumns))
    {
        if (nSortColumn >= 0 && nSortColumn < nColumns) {
            std::vector<SORT_CELL>& cells = Column(nSortColumn);
            for (int nRow = 0; nRow < nRows; ++nRow)
                cells[size_t(nRow)] = m_texts.Add(text(nRow, nSortColumn));
        }
    }

    int Columns() const { return m_nColumns; }

    std::u16string_view Text(int nRow, int nColumn)
    {
        SORT_CELL& cell = Column(nColumn)[size_t(nRow)];
        if (cell.nLength < 0)
            cell = m_texts.Add(m_text(nRow, nColumn));
        return cell.View();
    }

private:
    std::vector<SORT_CELL>& Column(int nColumn)
    {
        std::vector<SORT_CELL>& cells = m_columns[size_t(nColumn)];
        if (cells.empty())
            cells.resize(size_t(m_nRows));
        return cells;
    }

    int m_nRows;
    int m_nColumns;
    const SortCellText& m_text;
    CSortTexts m_texts;
    std::vector<std::vector<SORT_CELL>> m_columns;
};

// Negative, 0 or positive. Texts compare by their UTF-16 code units, as wcscmp does.
int CompareTexts(std::u16string_view str1, std::u16string_view str2)
{
    const int c = str1.compare(str2);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareSortRows(CSortKeys& keys, const std::vector<REPORT_SORT_ROW>& rows, int a, int b, int nColumn,
                    bool bCheckBoxes)
{
    const REPORT_SORT_ROW& row1 = rows[size_t(a)];
    const REPORT_SORT_ROW& row2 = rows[size_t(b)];
    if (bCheckBoxes && nColumn == 0 && row1.bChecked != row2.bChecked)
        return row1.bChecked ? -1 : 1;
    if (nColumn >= 0 && nColumn < keys.Columns()) {
        if (const int c = CompareTexts(keys.Text(a, nColumn), keys.Text(b, nColumn)); c != 0)
            return c;
    }
    for (int n = 0; n < keys.Columns(); ++n) {
        if (n == nColumn)
            continue;
        if (const int c = CompareTexts(keys.Text(a, n), keys.Text(b, n)); c != 0)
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
    {
        CSortKeys keys(int(rows.size()), nColumns, nColumn, text);
        QuickSortRows(order.anOldRows, 0, int(rows.size()) - 1, true, [&](int a, int b) {
            // The pivot meets itself in every pass: nothing to read for that.
            if (a == b)
                return 0;
            if (const int c = CompareSortRows(keys, rows, a, b, nColumn, bCheckBoxes); c != 0)
                return c;
            // Rows equal in every column and key (a kind without keys) keep their order, so that
            // the direction test below sees them unmoved.
            return a < b ? -1 : 1;
        });
    }
    bool bMoved = false;
    for (size_t i = 0; i < order.anOldRows.size() && !bMoved; ++i)
        bMoved = order.anOldRows[i] != int(i);
    if (!bMoved) {
        std::reverse(order.anOldRows.begin(), order.anOldRows.end());
        order.bDescending = true;
    }
    return order;
}
