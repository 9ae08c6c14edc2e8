/*
 * Turns time values into the user's locale text. Each public formatter picks a source and passes
 * it through DateAndTime, which asks LocaleFormat for the date and time texts and joins them with
 * one blank. The sources are stored epoch seconds, a QDateTime turned into local time, a
 * COleDateTime's own fields, or the clock's local time cut to the second. CShortDateTimeTexts
 * builds the short text for long runs of date-times. It keeps date texts by Julian day and
 * remembers its last result, and it drops both whenever the current QLocale differs from the one
 * they were made under.
 */
#include "Common/DateTimeFormat.h"

#include "Common/Clock.h"
#include "platform/locale/LocaleFormat.h"

#include <utility>

namespace {

// Every joined form in this file passes through here, so date and time are always separated by
// exactly one blank.
QString JoinDateAndTime(const QString& strDate, const QString& strTime)
{
    return strDate + QChar(u' ') + strTime;
}

QString DateAndTime(const QDate& date, const QTime& time, DWORD dwDateFlags, DWORD dwTimeFlags)
{
    // Time flags of 0 give the time with seconds; GetNowNoSeconds passes TIME_NOSECONDS to drop
    // them.
    return JoinDateAndTime(LocaleFormat::FormatDate(date, dwDateFlags),
                           LocaleFormat::FormatTime(time, dwTimeFlags));
}

// The date and the time of a valid date-time, split once.
std::pair<QDate, QTime> Parts(const COleDateTime& dateTime)
{
    // The fields build QDate and QTime directly, with no time-zone step; callers check validity
    // first, because an invalid value's fields mean nothing.
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
    dateTime.GetParts(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    return {QDate(nYear, nMonth, nDay), QTime(nHour, nMinute, nSecond)};
}

QString DateAndTime(const QDateTime& local, DWORD dwDateFlags, DWORD dwTimeFlags)
{
    return DateAndTime(local.date(), local.time(), dwDateFlags, dwTimeFlags);
}

// A date-time's own fields, so that no time zone can move a wall-clock time that the local
// zone skips.
QString DateAndTime(const COleDateTime& dateTime, DWORD dwDateFlags)
{
    // An invalid or null value yields an empty string before its parts are read.
    if (dateTime.GetStatus() != COleDateTime::valid)
        return {};
    const auto [date, time] = Parts(dateTime);
    return DateAndTime(date, time, dwDateFlags, 0);
}

// The clock's local time without its milliseconds.
QDateTime Now()
{
    // Subtracting the milliseconds truncates rather than rounds, e.g. 12:00:05.730 becomes
    // 12:00:05.000.
    const QDateTime now = CClock::Get().Now().toLocalTime();
    return now.addMSecs(-now.time().msec());
}

} // namespace

QString CDateTimeFormat::GetText() const
{
    // m_tTime is read as seconds since the epoch in local time, so the default 0 gives the epoch's
    // local date and time.
    return DateAndTime(QDateTime::fromSecsSinceEpoch(m_tTime, Qt::LocalTime), DATE_SHORTDATE, 0);
}

QString CDateTimeFormat::FormatTime(const QDateTime& time)
{
    return DateAndTime(time.toLocalTime(), DATE_SHORTDATE, 0);
}

QString CDateTimeFormat::FormatShort(const COleDateTime& dateTime)
{
    return DateAndTime(dateTime, DATE_SHORTDATE);
}

QString CDateTimeFormat::FormatLong(const COleDateTime& dateTime)
{
    return DateAndTime(dateTime, DATE_LONGDATE);
}

QString CDateTimeFormat::GetNow()
{
    return DateAndTime(Now(), DATE_SHORTDATE, 0);
}

QString CDateTimeFormat::GetNowNoSeconds()
{
    return DateAndTime(Now(), DATE_SHORTDATE, TIME_NOSECONDS);
}

QString CDateTimeFormat::GetNowTime()
{
    // Only the time with seconds, no date.
    return LocaleFormat::FormatTime(Now().time(), 0);
}

QString CDateTimeFormat::GetNowSortable()
{
    // The fixed pattern gives the same text in every locale, so such texts sort by time as
    // strings.
    return COleDateTime(Now()).Format(QStringLiteral("%Y-%m-%d %H:%M:%S"));
}

QString CShortDateTimeTexts::Format(const COleDateTime& dateTime)
{
    if (dateTime.GetStatus() != COleDateTime::valid)
        return {};
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
    dateTime.GetParts(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    return Format(nYear, nMonth, nDay, nHour, nMinute, nSecond);
}

QString CShortDateTimeTexts::Format(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    // The current default QLocale is compared on every call; on first use or after a change, the
    // cached dates and the last result are dropped.
    if (const QLocale locale; !m_locale || *m_locale != locale) {
        m_locale = locale;
        m_dates.clear();
        m_last.reset();
    }
    const std::array<int, 6> parts{nYear, nMonth, nDay, nHour, nMinute, nSecond};
    // An exact repeat of all six parts returns the remembered text without checking or formatting
    // again.
    if (m_last == parts)
        return m_strLast;
    // Parts are validated through COleDateTime, so for example a month of 13 yields an empty
    // string, as Format(COleDateTime) does for an invalid value; such parts are never remembered.
    if (COleDateTime(nYear, nMonth, nDay, nHour, nMinute, nSecond).GetStatus() != COleDateTime::valid)
        return {};
    const QDate date(nYear, nMonth, nDay);
    auto it = m_dates.constFind(date.toJulianDay());
    if (it == m_dates.constEnd()) {
        // Bounded: a long run of dates of their own keeps only the latest.
        constexpr qsizetype MAX_DATES = 1024;
        // Reaching 1024 dates clears the whole map before the new date is inserted, so it then
        // holds one entry.
        if (m_dates.size() >= MAX_DATES)
            m_dates.clear();
        it = m_dates.insert(date.toJulianDay(), LocaleFormat::FormatDate(date, DATE_SHORTDATE));
    }
    // The date, a blank and the time, as FormatShort joins them, in one piece of memory.
    m_strLast.clear();
    // The 32 extra characters cover the blank and the time text, so the appends usually need no
    // further allocation.
    m_strLast.reserve(it->size() + 32);
    m_strLast.append(*it).append(QChar(u' '));
    m_times.AppendTo(m_strLast, QTime(nHour, nMinute, nSecond));
    m_last = parts;
    return m_strLast;
}
