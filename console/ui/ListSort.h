// How the list controls order their rows, without a widget: the typed comparison of two cell texts
// (hexadecimal, then decimal, then date and time, then text), the quick sort that the report list
// runs with it, and the text order of the own list's column sort.
//
// The typed comparison is not a strict weak order (a pair of different kinds falls through to the
// next test both pass, so "1A" < "20", "20" < "1.5E3"... need not be transitive); std::sort may read
// out of range with such a comparison, so the rows are sorted with our own quick sort, whose result
// for a given input is fixed.
#pragma once

#include "platform/oledate/OleDateTime.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// What the tests read from one text, each at most once, so that a sort of many rows parses each
// text once however many comparisons it makes.
class CCellSortKey
{
public:
    explicit CCellSortKey(QString strText);

    const QString& Text() const { return m_strText; }

    // The tests in their order; each value is set when the text passes that test.
    // A signed run of decimal digits, its magnitude read in 64 bits: (negative, magnitude).
    std::optional<std::pair<bool, std::uint64_t>> m_signed;
    // wcstoul's reading with base 16 up to the text's end, widened to 64 bits; a minus sign keeps
    // the value negative instead of wrapping it.
    std::optional<std::pair<bool, std::uint64_t>> m_hex; // (negative, magnitude)
    // Read when the key is made for a text that fails the hexadecimal test, and on first use for
    // one that passes it (which then needs it only against a decimal text).
    const std::optional<double>& Decimal() const;
    // Parsed only when a comparison gets that far: the date test is the dear one.
    const std::optional<COleDateTime>& Date() const;

private:
    QString m_strText;
    mutable bool m_bDecimalRead = false;
    mutable std::optional<double> m_dDecimal;
    mutable bool m_bDateRead = false;
    mutable std::optional<COleDateTime> m_date;
};

// Negative, 0 or positive, as the first test that both texts pass decides.
int CompareSortKeys(const CCellSortKey& key1, const CCellSortKey& key2);
int CompareCellTexts(const QString& str1, const QString& str2);

// The keys of one column's rows, made once for a sort, and the comparison of two rows by them: that
// of CompareSortKeys. When every text passes the same first test (every one a signed digit run, or
// every one a date-time and nothing before), that test alone decides, on values kept side by side:
// a large sort spends its time fetching the values it compares.
class CColumnSortKeys
{
public:
    explicit CColumnSortKeys(std::vector<CCellSortKey> keys);

    int Compare(int nRow1, int nRow2) const;
    const CCellSortKey& Key(int nRow) const { return m_keys[static_cast<size_t>(nRow)]; }

private:
    std::vector<CCellSortKey> m_keys;
    std::vector<std::pair<bool, std::uint64_t>> m_signed;
    std::vector<COleDateTime> m_dates;
};

// Sorts the row indexes in positions[nLow..nHigh] with the comparison of two rows: the pivot is the
// middle one, equal rows keep no particular order. compare(a, b) is negative, 0 or positive.
template <class TCompare>
void QuickSortRows(std::vector<int>& positions, int nLow, int nHigh, bool bAscending, TCompare&& compare)
{
    const int nSign = bAscending ? 1 : -1;
    // The larger part is looped over instead of recursed into, so the depth stays logarithmic; the
    // parts are disjoint, so the order in which they are sorted changes nothing.
    while (nLow < nHigh) {
        const int nPivot = positions[static_cast<size_t>((nLow + nHigh) / 2)];
        int i = nLow;
        int j = nHigh;
        while (i <= j) {
            while (i < nHigh && nSign * compare(positions[static_cast<size_t>(i)], nPivot) < 0)
                ++i;
            while (j > nLow && nSign * compare(positions[static_cast<size_t>(j)], nPivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(positions[static_cast<size_t>(i)], positions[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        }
        if (j - nLow < nHigh - i) {
            if (nLow < j)
                QuickSortRows(positions, nLow, j, bAscending, compare);
            nLow = i;
        } else {
            if (i < nHigh)
                QuickSortRows(positions, i, nHigh, bAscending, compare);
            nHigh = j;
        }
    }
}

// The own list's column sort: each row holds the column texts, then an empty entry, then the former
// position, item data, selection bits and image index as "%u" texts. With check boxes, entry 0 is
// "A" (checked) or "Z" followed by the text. Returns the rows' former positions in ascending order.
std::vector<int> SortOwnListRows(const std::vector<QStringList>& rows, int nColumn, bool bCheckBoxes);
