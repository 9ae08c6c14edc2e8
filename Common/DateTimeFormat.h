// Dates and times as the user reads them: the user's short or long date and time, joined by one
// blank, plus one sortable form. "Now" is the installed clock's time, to the second.
#pragma once

#include "platform/oledate/OleDateTime.h"

#include <QDateTime>
#include <QString>

#include <ctime>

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
