#include "Common/DateTimeFormat.h"

#include "Common/Clock.h"
#include "Common/Format.h"
#include "platform/locale/LocaleFormat.h"

namespace {

QString DateAndTime(const QDate& date, const QTime& time, DWORD dwDateFlags, DWORD dwTimeFlags)
{
    return Format("%s %s", LocaleFormat::FormatDate(date, dwDateFlags),
                  LocaleFormat::FormatTime(time, dwTimeFlags));
}

QString DateAndTime(const QDateTime& local, DWORD dwDateFlags, DWORD dwTimeFlags)
{
    return DateAndTime(local.date(), local.time(), dwDateFlags, dwTimeFlags);
}

// A date-time's own fields, so that no time zone can move a wall-clock time that the local
// zone skips.
QString DateAndTime(const COleDateTime& dateTime, DWORD dwDateFlags)
{
    if (dateTime.GetStatus() != COleDateTime::valid)
        return {};
    return DateAndTime(QDate(dateTime.GetYear(), dateTime.GetMonth(), dateTime.GetDay()),
                       QTime(dateTime.GetHour(), dateTime.GetMinute(), dateTime.GetSecond()), dwDateFlags, 0);
}

// The clock's local time without its milliseconds.
QDateTime Now()
{
    const QDateTime now = CClock::Get().Now().toLocalTime();
    return now.addMSecs(-now.time().msec());
}

} // namespace

QString CDateTimeFormat::GetText() const
{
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
    return LocaleFormat::FormatTime(Now().time(), 0);
}

QString CDateTimeFormat::GetNowSortable()
{
    return COleDateTime(Now()).Format(QStringLiteral("%Y-%m-%d %H:%M:%S"));
}
