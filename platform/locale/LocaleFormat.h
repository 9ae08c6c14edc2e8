// Dates and times in the user's locale, as the Windows date and time formatting functions give
// them with the user-default locale and no picture. The user's locale is QLocale's default (the
// system locale unless the program sets another).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

// Date formatting flags.
enum : DWORD
{
    DATE_SHORTDATE = 0x1,
    DATE_LONGDATE = 0x2,
};

// Time formatting flags.
enum : DWORD
{
    TIME_NOSECONDS = 0x2,
};

namespace LocaleFormat {

// The short date picture, always with a four-digit year ("M/d/yyyy", "dd.MM.yyyy").
QString ShortDatePattern();
// The long date picture ("dddd, MMMM d, yyyy").
QString LongDatePattern();
// The time picture, with or without seconds and never with a time zone ("h:mm:ss AP", "HH:mm").
QString TimePattern(bool bSeconds);

// The date with DATE_SHORTDATE (the default) or DATE_LONGDATE; empty for an invalid date.
QString FormatDate(const QDate& date, DWORD dwFlags);
// The time with seconds, or without them with TIME_NOSECONDS; empty for an invalid time.
QString FormatTime(const QTime& time, DWORD dwFlags);

// The texts of FormatTime(time, 0) for many times in a row, in the user's locale: each minute of
// the day is formatted once, and the seconds are put in from the locale's own texts of 0 to 59.
// A picture whose seconds cannot be told apart is formatted whole every time. The texts kept
// belong to the locale they were made in; another locale starts them anew.
class CTimeTexts
{
public:
    QString Format(const QTime& time);
    // Appends the text; nothing for an invalid time.
    void AppendTo(QString& strText, const QTime& time);

private:
    void Prepare(const QLocale& locale);

    std::optional<QLocale> m_locale;
    // The picture with its seconds field replaced by a quoted marker; empty when it has none
    // that could be replaced.
    QString m_strMarkedPattern;
    QString m_astrSeconds[60];
    QHash<int, QString> m_minutes;
};

} // namespace LocaleFormat
