#include "console/reports/ReportSort.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

REPORT_SORT_ROW Row(const QStringList& astrTexts, std::optional<DWORD> dwKey, bool bChecked = false)
{
    REPORT_SORT_ROW row;
    for (const QString& strText : astrTexts)
        row.keys.emplace_back(strText);
    row.dwPrimeKey = dwKey;
    row.bChecked = bChecked;
    return row;
}

// The first column's texts in the sorted order.
QStringList Column(const std::vector<REPORT_SORT_ROW>& rows, const REPORT_SORT_ORDER& order, int nColumn)
{
    QStringList astrTexts;
    for (const int nOld : order.anOldRows)
        astrTexts.append(rows[size_t(nOld)].keys[size_t(nColumn)].Text());
    return astrTexts;
}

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
        // Flags ("%08X"): by their hexadecimal value.
        {"hexadecimal", {"000000FF", "00000100", "0000001A"}, {"0000001A", "000000FF", "00000100"}},
        // Keys of 2^31 and more, which the 32-bit reading took for negative numbers.
        {"key over 2^31",
         {"4294967295", "2147483653", "0000000007", "2147483647"},
         {"0000000007", "2147483647", "2147483653", "4294967295"}},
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
        std::vector<REPORT_SORT_ROW> rows;
        for (int i = 0; i < c.astrTexts.size(); ++i)
            rows.push_back(Row({c.astrTexts[i]}, DWORD(i + 1)));
        const REPORT_SORT_ORDER ascending = SortReportRows(rows, 0, false);
        EXPECT_FALSE(ascending.bDescending);
        EXPECT_EQ(Column(rows, ascending, 0), c.astrAscending);

        // Sorting rows that are already in order turns them round.
        std::vector<REPORT_SORT_ROW> sorted;
        for (const int nOld : ascending.anOldRows)
            sorted.push_back(rows[size_t(nOld)]);
        const REPORT_SORT_ORDER descending = SortReportRows(sorted, 0, false);
        EXPECT_TRUE(descending.bDescending);
        QStringList astrDescending = c.astrAscending;
        std::reverse(astrDescending.begin(), astrDescending.end());
        EXPECT_EQ(Column(sorted, descending, 0), astrDescending);
    }
}

TEST(ReportSort, EqualTextsAreOrderedByTheOtherColumnsThenByKey)
{
    // Column 1 is the clicked one; its texts are equal in pairs.
    const std::vector<REPORT_SORT_ROW> rows = {
        Row({"b", "x", "1"}, 7), Row({"a", "x", "2"}, 9), Row({"a", "x", "2"}, 8),
        Row({"c", "w", "5"}, 1), Row({"a", "x", "1"}, 6),
    };
    const std::vector<int> EXPECTED = {3, 4, 2, 1, 0};
    // Whatever order the rows come in, the result is the same records in the same order.
    std::vector<int> anStart = {0, 1, 2, 3, 4};
    do {
        std::vector<REPORT_SORT_ROW> shuffled;
        for (const int n : anStart)
            shuffled.push_back(rows[size_t(n)]);
        const REPORT_SORT_ORDER order = SortReportRows(shuffled, 1, false);
        std::vector<int> anRecords;
        for (const int nOld : order.anOldRows)
            anRecords.push_back(anStart[size_t(nOld)]);
        // A start already in that order sorts descending; compare against the reversed result then.
        if (order.bDescending)
            std::reverse(anRecords.begin(), anRecords.end());
        EXPECT_EQ(anRecords, EXPECTED);
    } while (std::next_permutation(anStart.begin(), anStart.end()));
}

TEST(ReportSort, TickedRowsComeFirstInTheFirstColumnOnly)
{
    const std::vector<REPORT_SORT_ROW> rows = {
        Row({"a", "2"}, 1, false),
        Row({"b", "1"}, 2, true),
        Row({"c", "1"}, 3, false),
    };
    EXPECT_EQ(SortReportRows(rows, 0, true).anOldRows, std::vector<int>({1, 0, 2}));
    // Elsewhere the check box plays no part, not even as a tie-break.
    EXPECT_EQ(SortReportRows(rows, 1, true).anOldRows, std::vector<int>({1, 2, 0}));
    // Without check-box mode the ticks are ignored.
    EXPECT_EQ(SortReportRows(rows, 0, false).anOldRows, std::vector<int>({2, 1, 0}));
}

TEST(ReportSort, FewerThanTwoRowsStayAsTheyAre)
{
    EXPECT_TRUE(SortReportRows({}, 0, false).anOldRows.empty());
    const REPORT_SORT_ORDER one = SortReportRows({Row({"x"}, 1)}, 0, false);
    EXPECT_EQ(one.anOldRows, std::vector<int>({0}));
    EXPECT_FALSE(one.bDescending);
}

} // namespace
