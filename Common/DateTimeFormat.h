// Dates and times as the user reads them: the user's short or long date and time, joined by one
// blank, plus one sortable form. "Now" is the installed clock's time, to the second.
#pragma once

#include "platform/locale/LocaleFormat.h"
#include "platform/oledate/OleDateTime.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>

#include <array>
#include <ctime>
#include <optional>

class CDateTimeFormat
{
public:
    CDateTimeFormat() = default;
    explicit CDateTimeFormat(std::time_t tTime) : m_tTime(tTime) {}
    virtual ~CDateTimeFormat() = default;

    // The stored time in local time: short date and time with seconds.
    QString GetText() const;

    // A point in time, turned into local time: short date and time.
    static QString FormatTime(const QDateTime& time);
    // A date-time as it stands (it has no time zone): short, or long date, and time. Empty
    // unless the value is valid.
    static QString FormatShort(const COleDateTime& dateTime);
    static QString FormatLong(const COleDateTime& dateTime);

    // The current local time: short date and time, with or without seconds; the time alone;
    // and "%Y-%m-%d %H:%M:%S", which is the same in every locale.
    static QString GetNow();
    static QString GetNowNoSeconds();
    static QString GetNowTime();
    static QString GetNowSortable();

private:
    std::time_t m_tTime = 0;
};

// The texts of CDateTimeFormat::FormatShort for many date-times in a row, such as the dates of
// every record that the console forwards: a day's date text is made once, and a time's text from
// its minute's (LocaleFormat::CTimeTexts). The texts kept belong to the locale they were made in.
class CShortDateTimeTexts
{
public:
    QString Format(const COleDateTime& dateTime);
    // The text of COleDateTime(nYear, ..., nSecond), without turning the parts into a day count
    // and back.
    QString Format(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

private:
    QHash<qint64, QString> m_dates; // by Julian day
    std::optional<QLocale> m_locale;
    LocaleFormat::CTimeTexts m_times;
    // The last date-time and its text: a row's dates often are one and the same.
    std::optional<std::array<int, 6>> m_last;
    QString m_strLast;
};
