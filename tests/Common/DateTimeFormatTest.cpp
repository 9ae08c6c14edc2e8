#include "Common/DateTimeFormat.h"

#include "platform/locale/LocaleFormat.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(DateTimeFormat, TextsInTheUsersLocale)
{
    CTimeZoneScope zone("Europe/Berlin");
    CFakeClock clock(QDateTime(QDate(2024, 5, 5), QTime(18, 7, 9, 640)));
    const std::time_t tStored = 1714925229; // 2024-05-05 16:07:09 UTC, 18:07:09 in Berlin
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(tStored, Qt::UTC);
    const COleDateTime newYearsEve(1999, 12, 31, 23, 59, 59);
    const COleDateTime skipped(2024, 3, 31, 2, 30, 0); // a wall-clock time that Berlin skips

    struct Case
    {
        const char* pszLocale;
        const char* pszNow;
        const char* pszNowNoSeconds;
        const char* pszNowTime;
        const char* pszShort;
        const char* pszLong;
        const char* pszSkipped;
    };
    const Case cases[] = {
        {"en_US", "5/5/2024 6:07:09 PM", "5/5/2024 6:07 PM", "6:07:09 PM", "12/31/1999 11:59:59 PM",
         "Friday, December 31, 1999 11:59:59 PM", "3/31/2024 2:30:00 AM"},
        {"de_DE", "05.05.2024 18:07:09", "05.05.2024 18:07", "18:07:09", "31.12.1999 23:59:59",
         "Freitag, 31. Dezember 1999 23:59:59", "31.03.2024 02:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLocale);
        CLocaleScope locale(QString::fromLatin1(c.pszLocale));
        EXPECT_EQ(CDateTimeFormat::GetNow(), QString::fromUtf8(c.pszNow));
        EXPECT_EQ(CDateTimeFormat::GetNowNoSeconds(), QString::fromUtf8(c.pszNowNoSeconds));
        EXPECT_EQ(CDateTimeFormat::GetNowTime(), QString::fromUtf8(c.pszNowTime));
        EXPECT_EQ(CDateTimeFormat::GetNowSortable(), "2024-05-05 18:07:09");
        // A stored time and a point in time are written in local time, not UTC.
        EXPECT_EQ(CDateTimeFormat(tStored).GetText(), QString::fromUtf8(c.pszNow));
        EXPECT_EQ(CDateTimeFormat::FormatTime(utc), QString::fromUtf8(c.pszNow));
        // A date-time is written as it stands.
        EXPECT_EQ(CDateTimeFormat::FormatShort(newYearsEve), QString::fromUtf8(c.pszShort));
        EXPECT_EQ(CDateTimeFormat::FormatLong(newYearsEve), QString::fromUtf8(c.pszLong));
        EXPECT_EQ(CDateTimeFormat::FormatShort(skipped), QString::fromUtf8(c.pszSkipped));
    }
}

// The C locale's short time picture has seconds; the times without seconds (side and welcome
// pages, footers) must not show them there either.
TEST(DateTimeFormat, TimesWithoutSecondsHaveNoSecondsInAnyLocale)
{
    CFakeClock clock(QDateTime(QDate(2024, 5, 5), QTime(18, 7, 9)));
    const struct
    {
        QLocale locale;
        const char* pszTime;
    } cases[] = {
        {QLocale::c(), "18:07"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "6:07 PM"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "18.07"},
        {QLocale(QLocale::Chinese, QLocale::China), "18:07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const CLocaleScope scope(c.locale);
        EXPECT_EQ(LocaleFormat::FormatTime(QTime(18, 7, 9), TIME_NOSECONDS), QString::fromUtf8(c.pszTime));
        EXPECT_TRUE(CDateTimeFormat::GetNowNoSeconds().endsWith(QString::fromUtf8(c.pszTime)))
            << CDateTimeFormat::GetNowNoSeconds().toStdString();
        // The times with seconds keep them.
        EXPECT_TRUE(CDateTimeFormat::GetNowTime().contains(u'9'))
            << CDateTimeFormat::GetNowTime().toStdString();
    }
}

TEST(DateTimeFormat, AnInvalidDateTimeGivesNoText)
{
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(CDateTimeFormat::FormatShort(invalid), "");
    EXPECT_EQ(CDateTimeFormat::FormatLong(invalid), "");
}

TEST(DateTimeFormat, ShortTextsOfManyDateTimesAreThoseOfFormatShortInEveryLocale)
{
    // Times of one minute and of one day follow each other, as the rows of a batch do, between
    // the ends of the day and of the hours; then a day and a minute that were seen before.
    const COleDateTime dateTimes[] = {
        {2024, 5, 5, 18, 7, 9},   {2024, 5, 5, 18, 7, 10},  {2024, 5, 5, 18, 8, 0},
        {2024, 5, 5, 0, 0, 0},    {2024, 5, 5, 0, 0, 59},   {2024, 5, 5, 12, 0, 1},
        {2024, 5, 5, 12, 59, 30}, {2024, 5, 5, 23, 59, 59}, {1999, 12, 31, 23, 59, 58},
        {2000, 2, 29, 9, 5, 7},   {2024, 5, 5, 18, 7, 11},
    };
    CShortDateTimeTexts texts;
    int nLocales = 0;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const CLocaleScope scope(locale);
        ++nLocales;
        for (const COleDateTime& dateTime : dateTimes) {
            const QString strExpected = CDateTimeFormat::FormatShort(dateTime);
            const std::string strWhere = locale.bcp47Name().toStdString() + " " +
                                         dateTime.Format(QStringLiteral("%Y-%m-%d %H:%M:%S")).toStdString();
            ASSERT_EQ(texts.Format(dateTime), strExpected) << strWhere;
            int nYear, nMonth, nDay, nHour, nMinute, nSecond;
            dateTime.GetParts(nYear, nMonth, nDay, nHour, nMinute, nSecond);
            ASSERT_EQ(texts.Format(nYear, nMonth, nDay, nHour, nMinute, nSecond), strExpected) << strWhere;
        }
    }
    EXPECT_GT(nLocales, 100);

    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(texts.Format(invalid), "");
    // A column without a date (all parts 0), a year the date-times do not reach, no such day.
    EXPECT_EQ(texts.Format(0, 0, 0, 0, 0, 0), "");
    EXPECT_EQ(texts.Format(99, 12, 31, 0, 0, 0), "");
    EXPECT_EQ(texts.Format(2023, 2, 29, 0, 0, 0), "");
}
