// The date-time and time-span values that the record classes, the queries and the database layer
// keep: a day count with fraction plus a status, as the Windows automation date (OLE DATE).
//
// Day 0 is 30 December 1899 00:00:00; the fraction is the time of day. Before day 0 the day
// counts down while the fraction still counts the time forwards, so -1.25 is 29 December 1899
// 06:00. Valid dates run from 1 January 100 to 31 December 9999. The value knows no time zone:
// it is a wall-clock date and time.
//
// The current time comes from the clock of the common library: COleDateTime(CClock::Get().Now()).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QDateTime>
#include <QString>

#include <compare>

using DATE = double;

// ParseDateTime and Format(DWORD) flags.
enum : DWORD
{
    VAR_TIMEVALUEONLY = 0x1,
    VAR_DATEVALUEONLY = 0x2,
};

class COleDateTimeSpan;

class COleDateTime
{
public:
    enum DateTimeStatus
    {
        error = -1,
        valid = 0,
        invalid = 1, // a value that is no date, or the result of a failed operation
        null = 2,    // no value at all
    };

    // Day 0, valid.
    COleDateTime() = default;
    // The day count; invalid outside the valid range.
    COleDateTime(DATE dtSrc);
    // The date and time; invalid when they name no valid date or time.
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    // The wall-clock date and time of a QDateTime, to the second; invalid when it is invalid.
    explicit COleDateTime(const QDateTime& dateTime);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    // Each -1 unless the value is valid. Day of week: 1 Sunday to 7 Saturday; day of year from 1.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;
    int GetDayOfYear() const;
    // Year to second at once, as the getters give them; each getter splits the day count anew.
    void GetParts(int& nYear, int& nMonth, int& nDay, int& nHour, int& nMinute, int& nSecond) const;

    // Each returns 0 and makes the value valid, or returns 1 and makes it invalid. SetDate gives
    // midnight of the day, SetTime the time on day 0.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    int SetDate(int nYear, int nMonth, int nDay);
    int SetTime(int nHour, int nMin, int nSec);

    // The value as a local QDateTime; an invalid QDateTime unless the value is valid.
    QDateTime ToQDateTime() const;

    // The value with strftime codes (%Y %m %d %H %M %S %y %j %a %A %b %B %p %I %U %W %w %c %x %X
    // %%, "#" after "%" drops leading zeros); names are English and numbers plain digits, so the
    // text does not depend on the user's locale. Empty for a null value, "Invalid DateTime" for
    // an invalid one.
    QString Format(const QString& strFormat) const;
    // The value in the user's locale: short date and time with seconds; only the time on day 0,
    // only the date at midnight; VAR_DATEVALUEONLY or VAR_TIMEVALUEONLY keep one of them.
    QString Format(DWORD dwFlags = 0) const;

    // Reads a date and/or time in the user's locale, leniently: the short and long date forms,
    // month names (the locale's or English), ISO dates, a time with or without seconds and an
    // AM/PM mark; a weekday name is passed over. A time alone gives day 0, a date alone midnight;
    // a date without a year is in the current year; two-digit years 00 to 29 are 2000 to 2029.
    // With VAR_DATEVALUEONLY the time, with VAR_TIMEVALUEONLY the date is dropped. False, and an
    // invalid value, when the text is no date or time.
    bool ParseDateTime(const QString& strDate, DWORD dwFlags = 0);

    // Arithmetic with spans. A null operand gives a null result, an invalid one an invalid
    // result, as does a result outside the valid range.
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span);
    COleDateTime& operator-=(const COleDateTimeSpan& span);
    COleDateTimeSpan operator-(const COleDateTime& other) const;

    // Equal status and day count.
    bool operator==(const COleDateTime& other) const;
    // Order in time (which for days before day 0 is not the order of the day counts).
    std::partial_ordering operator<=>(const COleDateTime& other) const;

    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;
};

class COleDateTimeSpan
{
public:
    enum DateTimeSpanStatus
    {
        valid = 0,
        invalid = 1,
        null = 2,
    };

    COleDateTimeSpan() = default;
    // A span of days with fraction.
    COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc) {}
    COleDateTimeSpan(long lDays, int nHours, int nMins, int nSecs);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    void SetDateTimeSpan(long lDays, int nHours, int nMins, int nSecs);

    // Parts of the span rounded to the second; each part takes the span's sign.
    long GetDays() const;
    long GetHours() const;
    long GetMinutes() const;
    long GetSeconds() const;
    // Whole days, hours, minutes or seconds in the span, rounded to the second.
    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other);
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other);

    bool operator==(const COleDateTimeSpan& other) const;
    std::partial_ordering operator<=>(const COleDateTimeSpan& other) const;

    double m_span = 0.0;
    DateTimeSpanStatus m_status = valid;

private:
    long long TotalSeconds() const;
};
