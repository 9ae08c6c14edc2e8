#include "console/ui/ListSort.h"
#include "console/ui/ReportListRules.h"

#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

int Sign(int n)
{
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

TEST(CompareCellTexts, FirstTestBothTextsPassDecides)
{
    CLocaleScope locale(QStringLiteral("en_US"));
    struct CASE
    {
        const char* p1;
        const char* p2;
        int nExpected; // sign
    };
    const CASE cases[] = {
        // hexadecimal
        {"9", "10", -1},
        {"1A", "20", -1}, // 26 and 32, not text
        {"ff", "100", -1},
        {"0x10", "F", 1},
        {"00012", "12", 0},
        {"  7", "7", 0},
        // signed digit runs compare by value
        {"-5", "3", -1},
        {"-10", "-9", -1},
        {"-5", "1A", -1},
        {"+4", "4", 0},
        // more than 8 digits: by value in 64 bits, not all as 0xFFFFFFFF
        {"4294967296", "4294967295", 1},
        {"9999999999", "10000000000", -1},
        {"1234567890123", "1234567890124", -1},
        {"9223372036854775807", "18446744073709551615", -1},
        {"FFFFFFFFFF", "FFFFFFFFF", 1},
        // decimal
        {"1.5", "10", -1},
        {"7%", "50%", -1},
        {"2.5", "2.25", 1},
        {"-1.5", "1", -1},
        {"1e3", "999.5", 1},
        {"50%%", "7%", -1}, // two percent signs fail the decimal test: text
        // date and time
        {"2023-12-31", "2024-01-01", -1},
        {"2024-03-01 10:00", "2024-03-01 9:00", 1},
        // text, ordinal and case-sensitive
        {"", "x", -1},
        {"H", "g", -1},
        {"g", "h", -1},
        {"h", "h", 0},
        {"1A", "1.5", 1}, // hexadecimal and decimal: neither passes both, so text
        // letters A to F are hexadecimal digits
        {"a", "B", -1},
        {"b", "B", 0},
        {"x1", "x10", -1},
    };
    for (const CASE& c : cases) {
        const QString str1 = QString::fromUtf8(c.p1);
        const QString str2 = QString::fromUtf8(c.p2);
        SCOPED_TRACE(std::string(c.p1) + " vs " + c.p2);
        EXPECT_EQ(Sign(CompareCellTexts(str1, str2)), c.nExpected);
        EXPECT_EQ(Sign(CompareCellTexts(str2, str1)), -c.nExpected);
    }
}

// A date that the sort reads by its own fast way must be the date that the general parser gives,
// and a text that way refuses must still get the general parser's answer.
TEST(CCellSortKey, DatesAreThoseOfTheGeneralParser)
{
    CLocaleScope locale(QStringLiteral("en_US"));
    const char16_t* const TEXTS[] = {
        // the sortable form, before and after day 0 and at the ends of the valid range
        u"2026-01-15 12:00:00", u"1899-12-30 00:00:00", u"1899-12-29 06:00:00", u"0100-01-01 00:00:00",
        u"9999-12-31 23:59:59",
        // the same shape with a day, a month, an hour or a year that does not exist
        u"2024-02-30 10:00:00", u"2024-13-01 10:00:00", u"2024-03-01 24:00:00", u"0099-12-31 00:00:00",
        // other shapes, which only the general parser reads
        u"2024-03-01", u"2024-03-01 9:00", u"3/1/2024 10:00:00 AM", u"2024-03-01  10:00:00",
        u"\u0662\u0660\u0662\u0664-03-01 10:00:00", u"Invalid DateTime", u"", u"host-12"};
    for (const char16_t* pszText : TEXTS) {
        const QString strText = QString::fromUtf16(pszText);
        SCOPED_TRACE(strText.toStdString());
        COleDateTime expected;
        const bool bParsed = !strText.isEmpty() && expected.ParseDateTime(strText);
        const CCellSortKey key(strText);
        const std::optional<COleDateTime>& date = key.Date();
        ASSERT_EQ(date.has_value(), bParsed);
        if (bParsed) {
            EXPECT_EQ(date->m_dt, expected.m_dt);
            EXPECT_EQ(date->GetStatus(), COleDateTime::valid);
        }
    }
}

// A column whose texts all pass the same first test is compared by that test's values alone; the
// result must be the typed comparison's for every pair, in such columns and in mixed ones.
TEST(CColumnSortKeys, ComparesAsTheTypedComparisonDoes)
{
    CLocaleScope locale(QStringLiteral("en_US"));
    const QStringList COLUMNS[] = {
        {"12", "-5", "0000000007", "4294967295", "2147483653", "+3", "12"},
        {"2026-01-15 12:00:00", "1899-12-29 18:00:00", "1899-12-29 06:00:00", "2024-03-01 10:00:00",
         "3/1/2024 10:00:00 AM", "2026-01-15 12:00:00"},
        // one text short of a date column or a number column: the comparison walks every test
        {"2026-01-15 12:00:00", "", "2024-03-01 10:00:00", "Invalid DateTime"},
        {"12", "1A", "-5", "1.5", "7%"},
        {"host-1", "host-10", "Host-2", "2026-01-15 12:00:00", "10"},
    };
    for (const QStringList& astrTexts : COLUMNS) {
        SCOPED_TRACE(astrTexts.join(u'|').toStdString());
        std::vector<CCellSortKey> keys;
        for (const QString& str : astrTexts)
            keys.emplace_back(str);
        const CColumnSortKeys column(keys);
        for (int a = 0; a < astrTexts.size(); ++a) {
            for (int b = 0; b < astrTexts.size(); ++b)
                EXPECT_EQ(Sign(column.Compare(a, b)), Sign(CompareSortKeys(keys[size_t(a)], keys[size_t(b)])))
                    << a << " " << b;
        }
    }
}

std::vector<QString> QuickSorted(const QStringList& astrTexts, bool bAscending)
{
    std::vector<CCellSortKey> keys;
    for (const QString& str : astrTexts)
        keys.emplace_back(str);
    std::vector<int> positions(static_cast<size_t>(astrTexts.size()));
    std::iota(positions.begin(), positions.end(), 0);
    QuickSortRows(positions, 0, static_cast<int>(positions.size()) - 1, bAscending, [&](int a, int b) {
        return CompareSortKeys(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
    });
    std::vector<QString> sorted;
    for (int n : positions)
        sorted.push_back(astrTexts[n]);
    return sorted;
}

TEST(QuickSortRows, SortsMixedKindsBothWays)
{
    const QStringList astrTexts = {QStringLiteral("h"), QStringLiteral("H"), QStringLiteral("g")};
    EXPECT_EQ(QuickSorted(astrTexts, true),
              (std::vector<QString>{QStringLiteral("H"), QStringLiteral("g"), QStringLiteral("h")}));
    EXPECT_EQ(QuickSorted(astrTexts, false),
              (std::vector<QString>{QStringLiteral("h"), QStringLiteral("g"), QStringLiteral("H")}));

    const QStringList astrNumbers = {QStringLiteral("10"), QStringLiteral("-5"), QStringLiteral("3"),
                                     QStringLiteral("12345678901"), QStringLiteral("9")};
    EXPECT_EQ(QuickSorted(astrNumbers, true),
              (std::vector<QString>{QStringLiteral("-5"), QStringLiteral("3"), QStringLiteral("9"),
                                    QStringLiteral("10"), QStringLiteral("12345678901")}));
}

TEST(QuickSortRows, StaysInRangeWhateverTheComparisonSays)
{
    // A comparison that is no order at all must still give a permutation.
    std::vector<int> positions(257);
    std::iota(positions.begin(), positions.end(), 0);
    unsigned nState = 12345;
    QuickSortRows(positions, 0, 256, true, [&](int, int) {
        nState = nState * 1103515245 + 12345;
        return static_cast<int>((nState >> 16) % 3) - 1;
    });
    std::vector<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected(257);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(sorted, expected);
}

TEST(SortOwnListRows, EqualRowsByFormerPositionAsText)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back({QStringLiteral("same"), QString(), QString::number(i), QStringLiteral("0"),
                        QStringLiteral("0"), QStringLiteral("4294967295")});
    EXPECT_EQ(SortOwnListRows(rows, 0, false), (std::vector<int>{0, 1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(SortOwnListRows, CheckedRowsFirstWhenSortingByTheCheckColumn)
{
    const auto row = [](const char* pCol0, const char* pCol1, int nPos) {
        return QStringList{QString::fromUtf8(pCol0), QString::fromUtf8(pCol1), QString(),
                           QString::number(nPos)};
    };
    // "A" marks checked rows, "Z" unchecked ones.
    const std::vector<QStringList> rows = {row("Zapple", "2", 0), row("Acherry", "1", 1),
                                           row("Zbanana", "3", 2), row("Aapple", "4", 3)};
    EXPECT_EQ(SortOwnListRows(rows, 0, true), (std::vector<int>{3, 1, 0, 2}));
    // By another column the marker is no part of the order.
    EXPECT_EQ(SortOwnListRows(rows, 1, true), (std::vector<int>{1, 0, 2, 3}));
}

TEST(CheckClickRule, FollowsTheModes)
{
    struct CASE
    {
        bool bValidRow;
        int nMode;
        bool bBefore;
        bool bAfter;
        CHECK_CLICK_ACTION expected; // handled, uncheck others, put back, select and notify
    };
    const CASE cases[] = {
        {false, CHECK_MODE_MULTIPLE, false, true, {false, false, false, false}},
        {true, CHECK_MODE_NONE, false, true, {false, false, false, false}},
        {true, CHECK_MODE_MULTIPLE, true, true, {false, false, false, false}},
        {true, CHECK_MODE_MULTIPLE, false, true, {true, false, false, true}},
        {true, CHECK_MODE_MULTIPLE, true, false, {true, false, false, true}},
        {true, CHECK_MODE_SINGLE, false, true, {true, true, false, true}},
        {true, CHECK_MODE_SINGLE, true, false, {true, false, false, true}},
        {true, CHECK_MODE_LOCKED, false, true, {true, false, true, false}},
        {true, CHECK_MODE_LOCKED, true, false, {true, false, true, false}},
        {true, CHECK_MODE_LOCKED, true, true, {false, false, false, false}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "row " << c.bValidRow << " mode " << c.nMode << " " << c.bBefore << "->" << c.bAfter);
        const CHECK_CLICK_ACTION action = CheckClickRule(c.bValidRow, c.nMode, c.bBefore, c.bAfter);
        EXPECT_EQ(action.bHandled, c.expected.bHandled);
        EXPECT_EQ(action.bUncheckOthers, c.expected.bUncheckOthers);
        EXPECT_EQ(action.bPutBack, c.expected.bPutBack);
        EXPECT_EQ(action.bSelectAndNotify, c.expected.bSelectAndNotify);
    }
}

TEST(ParseColumnSpec, DropsEmptyPiecesBeforeCountingFields)
{
    struct CASE
    {
        const char* pSpec;
        std::vector<COLUMN_SPEC> expected;
    };
    const CASE cases[] = {
        {"Name,120,0;Size,80,2;Date", {{"Name", 120, 0}, {"Size", 80, 2}, {"Date", 100, 0}}},
        {"Name,,2", {{"Name", 2, 0}}},
        {";;,,;", {}},
        {" Host , 50x,1", {{" Host ", 50, 1}}},
        {"A,-3,7;;B", {{"A", -3, 7}, {"B", 100, 0}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pSpec);
        const std::vector<COLUMN_SPEC> columns = ParseColumnSpec(QString::fromUtf8(c.pSpec));
        ASSERT_EQ(columns.size(), c.expected.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].strHeading, c.expected[i].strHeading);
            EXPECT_EQ(columns[i].nWidth, c.expected[i].nWidth);
            EXPECT_EQ(columns[i].nAlignment, c.expected[i].nAlignment);
        }
    }
}

} // namespace
