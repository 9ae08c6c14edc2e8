/*
 * Tests COleDateTime and COleDateTimeSpan. A date is a day count in m_dt, with day 0 at 30
 * December 1899 and the fraction as the time of day, plus a valid, invalid or null status. The
 * tests split values into parts and check the range limits. They cover strftime-style Format,
 * locale Format and ParseDateTime under CLocaleScope, and format-then-parse round trips. They also
 * check span arithmetic that moves along the time line across negative day counts, and how null
 * and invalid operands carry into results.
 */
#include "platform/oledate/OleDateTime.h"

#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

// The fixed format gives locale-independent text for comparisons.
QString Sortable(const COleDateTime& dt)
{
    return dt.Format(QStringLiteral("%Y-%m-%d %H:%M:%S"));
}

} // namespace

TEST(OleDateTime, DayCountsSplitIntoTheirDatesAndTimes)
{
    struct Case
    {
        double dt;
        int nYear, nMonth, nDay, nHour, nMinute, nSecond, nDayOfWeek;
    };
    // Day 0 is a Saturday, day 7 when Sunday counts as 1.
    const Case cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0, 7},
        {1.5, 1899, 12, 31, 12, 0, 0, 1},
        {-1.25, 1899, 12, 29, 6, 0, 0, 6}, // before day 0 the fraction still counts forwards
        {-0.5, 1899, 12, 30, 12, 0, 0, 7},
        {45417.75, 2024, 5, 5, 18, 0, 0, 1},
        {45417.0 + 59.6 / 86400, 2024, 5, 5, 0, 1, 0, 1}, // rounded to the nearest second
        {2958465.0, 9999, 12, 31, 0, 0, 0, 6},
        {-657434.0, 100, 1, 1, 0, 0, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        const COleDateTime dt(c.dt);
        ASSERT_EQ(dt.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(dt.GetYear(), c.nYear);
        EXPECT_EQ(dt.GetMonth(), c.nMonth);
        EXPECT_EQ(dt.GetDay(), c.nDay);
        EXPECT_EQ(dt.GetHour(), c.nHour);
        EXPECT_EQ(dt.GetMinute(), c.nMinute);
        EXPECT_EQ(dt.GetSecond(), c.nSecond);
        EXPECT_EQ(dt.GetDayOfWeek(), c.nDayOfWeek);
        int anParts[6] = {};
        dt.GetParts(anParts[0], anParts[1], anParts[2], anParts[3], anParts[4], anParts[5]);
        EXPECT_EQ(std::vector<int>(std::begin(anParts), std::end(anParts)),
                  (std::vector<int>{c.nYear, c.nMonth, c.nDay, c.nHour, c.nMinute, c.nSecond}));
        // Only whole-second values are rebuilt from parts; the 59.6-second case would not match
        // exactly.
        if (c.dt * 86400 == std::round(c.dt * 86400)) {
            const COleDateTime built(c.nYear, c.nMonth, c.nDay, c.nHour, c.nMinute, c.nSecond);
            EXPECT_EQ(built <=> dt, std::partial_ordering::equivalent);
        }
    }
    // 2024 is a leap year, so 31 December is day 366.
    EXPECT_EQ(COleDateTime(2024, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
}

TEST(OleDateTime, ValuesOutsideTheCalendarAreInvalid)
{
    // One day past either end, and NaN, are invalid.
    for (double dt : {2958466.0, -657435.0, std::nan("")})
        EXPECT_EQ(COleDateTime(dt).GetStatus(), COleDateTime::invalid) << dt;

    COleDateTime dt(2024, 5, 5, 0, 0, 0);
    // 29 February 2023 does not exist: SetDateTime returns 1 and marks the date invalid.
    EXPECT_EQ(dt.SetDateTime(2023, 2, 29, 0, 0, 0), 1);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
    // An invalid date answers -1 for every part.
    EXPECT_EQ(dt.GetYear(), -1);
    EXPECT_EQ(dt.GetDayOfWeek(), -1);
    int anParts[6] = {};
    dt.GetParts(anParts[0], anParts[1], anParts[2], anParts[3], anParts[4], anParts[5]);
    EXPECT_EQ(std::vector<int>(std::begin(anParts), std::end(anParts)), std::vector<int>(6, -1));
    // Year 99 is below the range and hour 24 is refused; both return 1.
    EXPECT_EQ(dt.SetDateTime(99, 12, 31, 0, 0, 0), 1);
    EXPECT_EQ(dt.SetDateTime(2024, 1, 1, 24, 0, 0), 1);
    // SetDate gives midnight; SetTime then replaces the date with day 0.
    EXPECT_EQ(dt.SetDate(2024, 2, 29), 0);
    EXPECT_EQ(Sortable(dt), "2024-02-29 00:00:00");
    EXPECT_EQ(dt.SetTime(13, 14, 15), 0);
    EXPECT_EQ(Sortable(dt), "1899-12-30 13:14:15");

    EXPECT_EQ(COleDateTime(QDateTime()).GetStatus(), COleDateTime::invalid);
    const COleDateTime fromQt(QDateTime(QDate(2024, 5, 5), QTime(18, 7, 9, 999)));
    // The 999 milliseconds are dropped, not rounded up to 18:07:10.
    EXPECT_EQ(Sortable(fromQt), "2024-05-05 18:07:09"); // to the second
    EXPECT_EQ(fromQt.ToQDateTime(), QDateTime(QDate(2024, 5, 5), QTime(18, 7, 9)));
}

TEST(OleDateTime, FormatsStrftimeCodesInTheCLocale)
{
    // Under de_DE the % codes still give C-locale English names and formats.
    CLocaleScope locale(QStringLiteral("de_DE"));
    const COleDateTime dt(2024, 5, 5, 18, 7, 9);
    const std::pair<const char*, const char*> cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2024-05-05 18:07:09"},
        {"%d-%m-%Y %H:%M:%S", "05-05-2024 18:07:09"},
        {"%Y-%m-01 00:00:00", "2024-05-01 00:00:00"},
        {"%#d.%#m.%y", "5.5.24"},
        {"%a %A %b %B", "Sun Sunday May May"},
        {"%I:%M %p", "06:07 PM"},
        {"%j %w %U %W", "126 0 18 18"},
        {"%c|%x|%X", "05/05/24 18:07:09|05/05/24|18:07:09"},
        {"100%% %Q %", "100% %Q %"},
    };
    for (const auto& [pszFormat, pszExpected] : cases)
        EXPECT_EQ(dt.Format(QString::fromLatin1(pszFormat)), QString::fromLatin1(pszExpected)) << pszFormat;

    COleDateTime other;
    other.SetStatus(COleDateTime::invalid);
    // Invalid formats as "Invalid DateTime" and null as empty text, with or without a format
    // string.
    EXPECT_EQ(other.Format(QStringLiteral("%Y")), "Invalid DateTime");
    EXPECT_EQ(other.Format(), "Invalid DateTime");
    other.SetStatus(COleDateTime::null);
    EXPECT_EQ(other.Format(QStringLiteral("%Y")), "");
    EXPECT_EQ(other.Format(), "");
}

TEST(OleDateTime, FormatsInTheUsersLocaleLeavingOutAnEmptyDateOrTime)
{
    struct Case
    {
        const char* pszLocale;
        double dt;
        DWORD dwFlags;
        const char* pszExpected;
    };
    const double dtEvening = COleDateTime(2024, 5, 5, 18, 7, 9).m_dt;
    const double dtMidnight = COleDateTime(2024, 5, 5, 0, 0, 0).m_dt;
    const double dtTimeOnly = COleDateTime(1899, 12, 30, 18, 7, 9).m_dt;
    const Case cases[] = {
        {"en_US", dtEvening, 0, "5/5/2024 6:07:09 PM"},
        {"en_US", dtMidnight, 0, "5/5/2024"},
        {"en_US", dtTimeOnly, 0, "6:07:09 PM"},
        {"en_US", 0.0, 0, "12:00:00 AM"},
        {"en_US", dtEvening, VAR_DATEVALUEONLY, "5/5/2024"},
        {"en_US", dtEvening, VAR_TIMEVALUEONLY, "6:07:09 PM"},
        {"en_US", dtMidnight, VAR_TIMEVALUEONLY, "12:00:00 AM"},
        {"de_DE", dtEvening, 0, "05.05.2024 18:07:09"},
        {"de_DE", dtMidnight, 0, "05.05.2024"},
        {"de_DE", dtTimeOnly, 0, "18:07:09"},
        {"de_DE", dtTimeOnly, VAR_DATEVALUEONLY, "30.12.1899"},
    };
    for (const Case& c : cases) {
        CLocaleScope locale(QString::fromLatin1(c.pszLocale));
        EXPECT_EQ(COleDateTime(c.dt).Format(c.dwFlags), QString::fromUtf8(c.pszExpected))
            << c.pszLocale << " " << c.dt << " " << c.dwFlags;
    }
}

TEST(OleDateTime, ParsesDatesAndTimesLenientlyInTheUsersLocale)
{
    struct Case
    {
        const char* pszLocale;
        const char* pszText;
        DWORD dwFlags;
        const char* pszExpected; // null: the text does not parse
    };
    // 13/1 swaps day and month, two-digit years 29 and 30 fall in 2029 and 1930, a time alone
    // lands on day 0 and fractions of a second are dropped. Under de_DE, both German and English
    // month names parse.
    const Case cases[] = {
        {"en_US", "5/6/2024 2:03:09 PM", 0, "2024-05-06 14:03:09"},
        {"en_US", "5/6/2024 14:03", 0, "2024-05-06 14:03:00"},
        {"en_US", "13/1/2024", 0, "2024-01-13 00:00:00"}, // no month 13: day and month swap
        {"en_US", "2024-05-06 14:03:09", 0, "2024-05-06 14:03:09"},
        {"en_US", "Sunday, May 5, 2024 6:07:09 PM", 0, "2024-05-05 18:07:09"},
        {"en_US", "5 May 2024", 0, "2024-05-05 00:00:00"},
        {"en_US", "May 2024", 0, "2024-05-01 00:00:00"},
        {"en_US", "1/1/29", 0, "2029-01-01 00:00:00"},
        {"en_US", "1/1/30", 0, "1930-01-01 00:00:00"},
        {"en_US", "6:07 pm", 0, "1899-12-30 18:07:00"},
        {"en_US", "12:30 AM", 0, "1899-12-30 00:30:00"},
        {"en_US", "3 PM", 0, "1899-12-30 15:00:00"},
        {"en_US", "  14:03:09.250 ", 0, "1899-12-30 14:03:09"},
        {"en_US", "5/6/2024 2:03:09 PM", VAR_DATEVALUEONLY, "2024-05-06 00:00:00"},
        {"en_US", "5/6/2024 2:03:09 PM", VAR_TIMEVALUEONLY, "1899-12-30 14:03:09"},
        {"de_DE", "06.05.2024 14:03:09", 0, "2024-05-06 14:03:09"},
        {"de_DE", "6.5.24", 0, "2024-05-06 00:00:00"},
        {"de_DE", "Sonntag, 5. Mai 2024 18:07:09", 0, "2024-05-05 18:07:09"},
        {"de_DE", "5. März 2024", 0, "2024-03-05 00:00:00"},
        {"de_DE", "May 5, 2024", 0, "2024-05-05 00:00:00"},
        {"de_DE", "2024-05-06", 0, "2024-05-06 00:00:00"},
        {"en_US", "", 0, nullptr},
        {"en_US", "hello", 0, nullptr},
        {"en_US", "2/30/2024", 0, nullptr},
        {"en_US", "0/0/2024", 0, nullptr},
        {"en_US", "25:00", 0, nullptr},
        {"en_US", "13 PM", 0, nullptr},
        {"en_US", "1/2/3/4", 0, nullptr},
        {"en_US", "12:", 0, nullptr},
        {"en_US", "1:2:3:4", 0, nullptr},
        {"en_US", "5/6/2024 Foo", 0, nullptr},
        {"de_DE", "31.02.2024", 0, nullptr},
        {"de_DE", "12345", 0, nullptr},
    };
    for (const Case& c : cases) {
        CLocaleScope locale(QString::fromLatin1(c.pszLocale));
        SCOPED_TRACE(std::string(c.pszLocale) + " \"" + c.pszText + "\"");
        // The valid starting date shows that a failed parse sets invalid status and m_dt 0.0
        // instead of keeping the old value.
        COleDateTime dt(2000, 1, 1, 0, 0, 0);
        const bool bParsed = dt.ParseDateTime(QString::fromUtf8(c.pszText), c.dwFlags);
        if (c.pszExpected) {
            ASSERT_TRUE(bParsed);
            EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
            EXPECT_EQ(Sortable(dt), QString::fromLatin1(c.pszExpected));
        } else {
            EXPECT_FALSE(bParsed);
            EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
            EXPECT_EQ(dt.m_dt, 0.0);
        }
    }
}

TEST(OleDateTime, LocaleTextsReadBackToTheSameValue)
{
    // Includes day 0 itself and a date before it, so negative day counts must round-trip too.
    const double values[] = {
        COleDateTime(2024, 5, 5, 18, 7, 9).m_dt, COleDateTime(1999, 12, 31, 0, 0, 0).m_dt,
        COleDateTime(1899, 12, 30, 9, 5, 1).m_dt, 0.0, COleDateTime(1850, 7, 1, 23, 59, 59).m_dt};
    for (const char* pszLocale : {"en_US", "de_DE", "en_GB", "sv_SE"}) {
        CLocaleScope locale(QString::fromLatin1(pszLocale));
        for (double value : values) {
            const QString strText = COleDateTime(value).Format();
            COleDateTime parsed;
            EXPECT_TRUE(parsed.ParseDateTime(strText)) << pszLocale << " " << strText.toStdString();
            // Exact equality, so Format must keep the seconds and parsing must rebuild the same
            // double.
            EXPECT_EQ(parsed.m_dt, value) << pszLocale << " " << strText.toStdString();
        }
    }
}

TEST(OleDateTime, SpansMoveAlongTheTimeLineAcrossDayZero)
{
    const COleDateTime early(-1.25); // 29 December 1899 06:00
    // 29 December 06:00 plus one day is 30 December 06:00, which is 0.25, not the raw sum -0.25.
    EXPECT_EQ((early + COleDateTimeSpan(1, 0, 0, 0)).m_dt, 0.25);
    // 0.25 minus twelve hours is 29 December 18:00, encoded as day -1 with fraction 0.75, which is
    // -1.75.
    EXPECT_EQ((COleDateTime(0.25) - COleDateTimeSpan(0, 12, 0, 0)).m_dt, -1.75); // 29 December 18:00
    // Compares by position on the time line: raw -1.25 is greater than -1.5, yet 06:00 comes
    // first.
    EXPECT_LT(early, COleDateTime(-1.5)); // 06:00 comes before 12:00 of the same day
    EXPECT_GT(COleDateTime(0.25), COleDateTime(-1.75));
    // -0.75 and 0.75 are both day 0 at 18:00.
    EXPECT_EQ(COleDateTime(-0.75) <=> COleDateTime(0.75),
              std::partial_ordering::equivalent); // both 30 Dec 18:00

    const COleDateTime later(2024, 5, 5, 12, 0, 0);
    const COleDateTime sooner(2024, 5, 1, 0, 0, 0);
    const COleDateTimeSpan span = later - sooner;
    EXPECT_EQ(span.GetDays(), 4);
    EXPECT_EQ(span.GetHours(), 12);
    // Four days and twelve hours are 4×24+12 = 108 hours.
    EXPECT_EQ(span.GetTotalHours(), 108.0);
    const COleDateTimeSpan back = sooner - later;
    // A negative span gives negative days and hours.
    EXPECT_EQ(back.GetDays(), -4);
    EXPECT_EQ(back.GetHours(), -12);
    // 86400+3600+60+1 = 90061 seconds.
    EXPECT_EQ(COleDateTimeSpan(1, 1, 1, 1).GetTotalSeconds(), 90061.0);
    // 3661 seconds is 1 h 1 min 1 s, so the minute component is 1.
    EXPECT_EQ(COleDateTimeSpan(0, 0, 0, 3661).GetMinutes(), 1);

    // The Monday of the week of Sunday 5 May 2024, with Sunday counted as day 1.
    const COleDateTime sunday(2024, 5, 5, 15, 30, 0);
    // Sunday is 1, so (1+5)%7 = 6 days back reaches Monday 29 April; the 15:30 time remains but
    // the format prints literal zeros.
    const COleDateTime monday = sunday - COleDateTimeSpan((sunday.GetDayOfWeek() + 5) % 7, 0, 0, 0);
    EXPECT_EQ(monday.Format(QStringLiteral("%Y-%m-%d 00:00:00")), "2024-04-29 00:00:00");
    // Across a month end and a leap day, second by second.
    EXPECT_EQ(Sortable(COleDateTime(2024, 3, 1, 0, 0, 30) - COleDateTimeSpan(0, 0, 0, 31)),
              "2024-02-29 23:59:59");
}

TEST(OleDateTime, NullAndInvalidOperandsCarryIntoTheResult)
{
    COleDateTime nullDate;
    nullDate.SetStatus(COleDateTime::null);
    COleDateTime invalidDate;
    invalidDate.SetStatus(COleDateTime::invalid);
    COleDateTimeSpan invalidSpan(1.0);
    invalidSpan.SetStatus(COleDateTimeSpan::invalid);
    const COleDateTime good(2024, 5, 5, 0, 0, 0);

    // A null or invalid date, or an invalid span, gives its status to the sum; subtracting a null
    // or invalid date gives a span of that status.
    EXPECT_EQ((nullDate + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
    EXPECT_EQ((invalidDate + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((good + invalidSpan).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((good - nullDate).GetStatus(), COleDateTimeSpan::null);
    EXPECT_EQ((good - invalidDate).GetStatus(), COleDateTimeSpan::invalid);
    // Adding a day to 31 December 9999 leaves the range, so the result is invalid.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 12, 0, 0) + COleDateTimeSpan(1, 0, 0, 0)).GetStatus(),
              COleDateTime::invalid);
    EXPECT_NE(good, COleDateTime(good.m_dt + 1));
    EXPECT_EQ(good, COleDateTime(good.m_dt));
}
