#include "console/reports/ReportSort.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

TEST(ReportSort, EachColumnKindSortsByItsValue)
{
    const struct
    {
        const char* pszKind;
        QStringList astrTexts;
        QStringList astrAscending;
    } CASES[] = {
        // Event ids and counts ("%u"): by value, not by their first digit.
        {"number", {"100", "20", "3"}, {"3", "20", "100"}},
        {"signed number", {"-5", "12", "0"}, {"-5", "0", "12"}},
        // Keys while sorting ("%-10.10u").
        {"key", {"0000000100", "0000000020", "0000000003"}, {"0000000003", "0000000020", "0000000100"}},
        // Keys of 2^31 and more, which the 32-bit reading took for negative numbers.
        {"key over 2^31",
         {"4294967295", "2147483653", "0000000007", "2147483647"},
         {"0000000007", "2147483647", "2147483653", "4294967295"}},
        // Flags ("%08X"): by their hexadecimal value.
        {"hexadecimal", {"000000FF", "00000100", "0000001A"}, {"0000001A", "000000FF", "00000100"}},
        // Date-times in their sortable form.
        {"sortable date",
         {"2026-12-14 10:00:00", "2026-01-02 23:59:59", "2025-12-31 00:00:00"},
         {"2025-12-31 00:00:00", "2026-01-02 23:59:59", "2026-12-14 10:00:00"}},
        // Before day 0 the time of day still counts forwards; a date that could not be read and an
        // empty one are texts, and an empty text comes first.
        {"date before 1900, empty and invalid",
         {"Invalid DateTime", "1899-12-29 18:00:00", "", "2026-01-02 23:59:59", "1899-12-29 06:00:00",
          "1899-12-30 00:00:00"},
         {"", "1899-12-29 06:00:00", "1899-12-29 18:00:00", "1899-12-30 00:00:00", "2026-01-02 23:59:59",
          "Invalid DateTime"}},
        {"text", {"warning", "Error", "alert"}, {"Error", "alert", "warning"}},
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
    EXPECT_EQ(table.Column(byUniqueColumn, 1).first(3), QStringList({"0", "1", "2"}));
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
