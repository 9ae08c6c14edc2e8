#include "console/reports/ReportSort.h"

#include "tests/support/QtPrinters.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <utility>

namespace {

// Rows of cell texts with their keys and check boxes, as the view hands them to the sort.
struct TABLE
{
    std::vector<REPORT_SORT_ROW> rows;
    std::vector<QStringList> texts;

    void Add(const QStringList& astrTexts, std::optional<DWORD> dwKey, bool bChecked = false)
    {
        rows.push_back({bChecked, dwKey});
        texts.push_back(astrTexts);
    }
    REPORT_SORT_ORDER Sort(int nColumn, bool bCheckBoxes,
                           std::map<std::pair<int, int>, int>* pReads = nullptr) const
    {
        const int nColumns = texts.empty() ? 0 : int(texts.front().size());
        return SortReportRows(
            rows, nColumns,
            [&](int nRow, int nCol) {
                if (pReads)
                    ++(*pReads)[{nRow, nCol}];
                return texts[size_t(nRow)][nCol];
            },
            nColumn, bCheckBoxes);
    }
    // The rows in the order given by their former positions.
    TABLE Reordered(const std::vector<int>& anOldRows) const
    {
        TABLE table;
        for (const int nOld : anOldRows)
            table.Add(texts[size_t(nOld)], rows[size_t(nOld)].dwPrimeKey, rows[size_t(nOld)].bChecked);
        return table;
    }
    // A column's texts in the sorted order.
    QStringList Column(const REPORT_SORT_ORDER& order, int nColumn) const
    {
        QStringList astrTexts;
        for (const int nOld : order.anOldRows)
            astrTexts.append(texts[size_t(nOld)][nColumn]);
        return astrTexts;
    }
};

TEST(ReportSort, SortableTextsSortByTheirCodeUnits)
{
    const struct
    {
        const char* pszKind;
        QStringList astrTexts;
        QStringList astrAscending;
    } CASES[] = {
        // Keys while sorting ("%-10.10u"), also from 2^31 up: text order is their order.
        {"key",
         {"4294967295", "2147483653", "0000000007", "0000000100", "2147483647"},
         {"0000000007", "0000000100", "2147483647", "2147483653", "4294967295"}},
        // Flags ("%08X").
        {"hexadecimal", {"000000FF", "00000100", "0000001A"}, {"0000001A", "000000FF", "00000100"}},
        // Date-times in their sortable form; a row without a time has an empty text and comes first.
        {"sortable date",
         {"2026-12-14 10:00:00", "", "2026-01-02 23:59:59", "1899-12-29 18:00:00", "1899-12-29 06:00:00"},
         {"", "1899-12-29 06:00:00", "1899-12-29 18:00:00", "2026-01-02 23:59:59", "2026-12-14 10:00:00"}},
        // Numbers without a sortable form (event ids, "%u") are texts like any other.
        {"number", {"100", "20", "3", "-5"}, {"-5", "100", "20", "3"}},
        // Case-sensitive and without a locale: capitals first, no letter folded onto another.
        {"text",
         {"warning", "Error", "alert", "\u00e9t\u00e9", "zone"},
         {"Error", "alert", "warning", "zone", "\u00e9t\u00e9"}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszKind);
        TABLE table;
        for (int i = 0; i < c.astrTexts.size(); ++i)
            table.Add({c.astrTexts[i]}, DWORD(i + 1));
        const REPORT_SORT_ORDER ascending = table.Sort(0, false);
        EXPECT_FALSE(ascending.bDescending);
        EXPECT_EQ(table.Column(ascending, 0), c.astrAscending);

        // Sorting rows that are already in order turns them round.
        const TABLE sorted = table.Reordered(ascending.anOldRows);
        const REPORT_SORT_ORDER descending = sorted.Sort(0, false);
        EXPECT_TRUE(descending.bDescending);
        QStringList astrDescending = c.astrAscending;
        std::reverse(astrDescending.begin(), astrDescending.end());
        EXPECT_EQ(sorted.Column(descending, 0), astrDescending);
    }
}

// Host names, processes and messages are often words of hexadecimal digits or of decimal ones. Read
// as numbers where both are and as texts elsewhere they had no order ("abz" < "fff" as texts, "fff" <
// "1000" as numbers, "1000" < "abz" as texts), and the result depended on the order before the sort.
TEST(ReportSort, TextsOfDigitsAndLettersHaveOneOrderFromAnyStart)
{
    // In code-unit order; U+FF5E comes after the emoji, whose first code unit is a surrogate.
    const QStringList ASCENDING = {"",     "10",   "1000",  "42",  "ABZ",     "Cafe",       "abz",   "beta",
                                   "cafe", "dead", "emile", "fff", "host-01", "\U0001F600", "\uFF5E"};
    QStringList astrDescending = ASCENDING;
    std::reverse(astrDescending.begin(), astrDescending.end());
    std::vector<int> anStart(size_t(ASCENDING.size()));
    std::iota(anStart.begin(), anStart.end(), 0);
    std::mt19937 random(7);
    for (int nStart = 0; nStart < 200; ++nStart) {
        SCOPED_TRACE(nStart);
        // The first start is the sorted order itself, the second the reversed one.
        if (nStart == 1)
            std::reverse(anStart.begin(), anStart.end());
        else if (nStart > 1)
            std::shuffle(anStart.begin(), anStart.end(), random);
        TABLE table;
        for (const int nText : anStart)
            table.Add({QStringLiteral("x"), ASCENDING[nText]}, DWORD(nText + 1));
        const REPORT_SORT_ORDER first = table.Sort(1, false);
        EXPECT_EQ(first.bDescending, nStart == 0);
        EXPECT_EQ(table.Column(first, 1), nStart == 0 ? astrDescending : ASCENDING);
        // The second click on the column turns the order round.
        const TABLE once = table.Reordered(first.anOldRows);
        const REPORT_SORT_ORDER second = once.Sort(1, false);
        EXPECT_EQ(second.bDescending, nStart != 0);
        EXPECT_EQ(once.Column(second, 1), nStart == 0 ? ASCENDING : astrDescending);
    }
}

TEST(ReportSort, EqualTextsAreOrderedByTheOtherColumnsThenByKey)
{
    // Column 1 is the clicked one; its texts are equal in pairs.
    TABLE rows;
    rows.Add({"b", "x", "1"}, 7);
    rows.Add({"a", "x", "2"}, 9);
    rows.Add({"a", "x", "2"}, 8);
    rows.Add({"c", "w", "5"}, 1);
    rows.Add({"a", "x", "1"}, 6);
    const std::vector<int> EXPECTED = {3, 4, 2, 1, 0};
    // Whatever order the rows come in, the result is the same records in the same order.
    std::vector<int> anStart = {0, 1, 2, 3, 4};
    do {
        const TABLE shuffled = rows.Reordered(anStart);
        const REPORT_SORT_ORDER order = shuffled.Sort(1, false);
        std::vector<int> anRecords;
        for (const int nOld : order.anOldRows)
            anRecords.push_back(anStart[size_t(nOld)]);
        // A start already in that order sorts descending; compare against the reversed result then.
        if (order.bDescending)
            std::reverse(anRecords.begin(), anRecords.end());
        EXPECT_EQ(anRecords, EXPECTED);
    } while (std::next_permutation(anStart.begin(), anStart.end()));
}

// Every cell's text is read once at most: the clicked column's for each row, another column's only
// for rows that tie before it.
TEST(ReportSort, TextsAreReadOnceAndOnlyWhereTheyDecide)
{
    TABLE table;
    for (int i = 0; i < 200; ++i)
        table.Add(
            {QStringLiteral("host %1").arg(i % 7), QString::number((i * 37) % 200), QString::number(i / 2)},
            DWORD(i + 1));
    std::map<std::pair<int, int>, int> reads;
    const REPORT_SORT_ORDER byUniqueColumn = table.Sort(1, false, &reads);
    EXPECT_EQ(table.Column(byUniqueColumn, 1).first(3), QStringList({"0", "1", "10"}));
    EXPECT_EQ(reads.size(), 200u);
    for (const auto& [cell, nReads] : reads) {
        EXPECT_EQ(cell.second, 1);
        EXPECT_EQ(nReads, 1);
    }

    // Column 2 ties in pairs: column 0 decides within a pair, and is read for those rows alone.
    reads.clear();
    table.Sort(2, false, &reads);
    for (const auto& [cell, nReads] : reads)
        EXPECT_EQ(nReads, 1) << cell.first << "," << cell.second;
    const auto readsOfColumn = [&](int nColumn) {
        return std::count_if(reads.begin(), reads.end(),
                             [&](const auto& read) { return read.first.second == nColumn; });
    };
    EXPECT_EQ(readsOfColumn(2), 200);
    EXPECT_EQ(readsOfColumn(0), 200);
    EXPECT_EQ(readsOfColumn(1), 0);
}

// A sort reads a text of every row, and more where rows tie. Kept a small block each, they left a
// sort's heap in pieces that the allocator held after the sort had freed them: hundreds of MB at a
// million rows, taken anew by each first sort of a column.
TEST(ReportSort, TheHeapThatASortTookIsGivenBack)
{
    constexpr int ROWS = 300000;
    std::vector<REPORT_SORT_ROW> rows(ROWS);
    for (int i = 0; i < ROWS; ++i)
        rows[size_t(i)].dwPrimeKey = DWORD(i + 1);
    const SortCellText text = [](int nRow, int nColumn) {
        return nColumn == 0 ? QStringLiteral("host-%1").arg(nRow % 50)
                            : QStringLiteral("message %1 of the day").arg((nRow * 7919LL) % ROWS);
    };
    const auto heapFree = [] { return static_cast<long long>(mallinfo2().fordblks); };
    const long long nFreeBefore = heapFree();
    // By host (the messages decide between the rows of one host), then by message.
    for (const int nColumn : {0, 1})
        EXPECT_FALSE(SortReportRows(rows, 2, text, nColumn, false).bDescending);
    // A few MB may stay for the next use; the small pieces of one text each kept 86 MB here.
    EXPECT_LT(heapFree() - nFreeBefore, 32LL << 20);
}

TEST(ReportSort, TickedRowsComeFirstInTheFirstColumnOnly)
{
    TABLE rows;
    rows.Add({"a", "2"}, 1, false);
    rows.Add({"b", "1"}, 2, true);
    rows.Add({"c", "1"}, 3, false);
    EXPECT_EQ(rows.Sort(0, true).anOldRows, std::vector<int>({1, 0, 2}));
    // Elsewhere the check box plays no part, not even as a tie-break.
    EXPECT_EQ(rows.Sort(1, true).anOldRows, std::vector<int>({1, 2, 0}));
    // Without check-box mode the ticks are ignored.
    EXPECT_EQ(rows.Sort(0, false).anOldRows, std::vector<int>({2, 1, 0}));
}

TEST(ReportSort, FewerThanTwoRowsStayAsTheyAre)
{
    EXPECT_TRUE(TABLE().Sort(0, false).anOldRows.empty());
    TABLE one;
    one.Add({"x"}, 1);
    const REPORT_SORT_ORDER order = one.Sort(0, false);
    EXPECT_EQ(order.anOldRows, std::vector<int>({0}));
    EXPECT_FALSE(order.bDescending);
}

} // namespace
