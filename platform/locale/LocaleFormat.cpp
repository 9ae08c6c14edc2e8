#include "platform/locale/LocaleFormat.h"

#include <QLocale>

namespace {

// Splits a Qt date-time picture into its fields and quoted or literal runs, calls the visitor
// with each field (a run of one letter) and copies the rest.
template <typename Visitor> QString RewritePattern(const QString& strPattern, Visitor visit)
{
    QString strOut;
    qsizetype i = 0;
    while (i < strPattern.size()) {
        const QChar ch = strPattern[i];
        if (ch == u'\'') {
            const qsizetype nEnd = strPattern.indexOf(u'\'', i + 1);
            const qsizetype nStop = nEnd < 0 ? strPattern.size() : nEnd + 1;
            strOut += strPattern.mid(i, nStop - i);
            i = nStop;
        } else if (ch.isLetter()) {
            qsizetype j = i;
            while (j < strPattern.size() && strPattern[j] == ch)
                ++j;
            visit(strOut, strPattern.mid(i, j - i));
            i = j;
        } else {
            strOut += ch;
            ++i;
        }
    }
    return strOut.trimmed();
}

} // namespace

namespace LocaleFormat {

QString ShortDatePattern()
{
    // Qt's short pictures often have two-digit years; the user's short date on Windows has four,
    // and dates must read back without a guessed century.
    return RewritePattern(QLocale().dateFormat(QLocale::ShortFormat),
                          [](QString& strOut, const QString& strField) {
                              strOut += strField == u"yy" ? QStringLiteral("yyyy") : strField;
                          });
}

QString LongDatePattern()
{
    return QLocale().dateFormat(QLocale::LongFormat);
}

QString TimePattern(bool bSeconds)
{
    if (!bSeconds) {
        // Some short pictures (the C locale's "HH:mm:ss") have seconds: they go, with the
        // separator before them.
        qsizetype nFieldEnd = 0;
        return RewritePattern(QLocale().timeFormat(QLocale::ShortFormat),
                              [&](QString& strOut, const QString& strField) {
                                  if (strField.front() == u's')
                                      strOut.truncate(nFieldEnd);
                                  else
                                      strOut += strField;
                                  nFieldEnd = strOut.size();
                              });
    }
    // The long picture is the one with seconds; its time zone is no part of the user's time.
    return RewritePattern(QLocale().timeFormat(QLocale::LongFormat),
                          [](QString& strOut, const QString& strField) {
                              if (strField.front() == u't') {
                                  while (strOut.endsWith(u' '))
                                      strOut.chop(1);
                              } else {
                                  strOut += strField;
                              }
                          });
}

QString FormatDate(const QDate& date, DWORD dwFlags)
{
    if (!date.isValid())
        return {};
    return QLocale().toString(date, (dwFlags & DATE_LONGDATE) ? LongDatePattern() : ShortDatePattern());
}

QString FormatTime(const QTime& time, DWORD dwFlags)
{
    if (!time.isValid())
        return {};
    return QLocale().toString(time, TimePattern((dwFlags & TIME_NOSECONDS) == 0));
}

// Stands for the seconds in the texts of a minute: a noncharacter, which no locale's text holds.
constexpr char16_t SECONDS_MARKER = u'\xFFFF';

void CTimeTexts::Prepare(const QLocale& locale)
{
    m_locale = locale;
    m_minutes.clear();
    QString strSecondsField;
    bool bReplaceable = true;
    const QString strPattern =
        RewritePattern(TimePattern(true), [&](QString& strOut, const QString& strField) {
            // "s" and "ss" are the seconds; more letters would be read as several fields.
            if (strField.front() != u's') {
                strOut += strField;
            } else if (strSecondsField.isEmpty() && strField.size() <= 2) {
                strSecondsField = strField;
                strOut += u'\'';
                strOut += QChar(SECONDS_MARKER);
                strOut += u'\'';
            } else {
                bReplaceable = false;
            }
        });
    m_strMarkedPattern.clear();
    if (!bReplaceable || strSecondsField.isEmpty())
        return;
    m_strMarkedPattern = strPattern;
    for (int nSecond = 0; nSecond < 60; ++nSecond)
        m_astrSeconds[nSecond] = locale.toString(QTime(0, 0, nSecond), strSecondsField);
}

QString CTimeTexts::Format(const QTime& time)
{
    QString strText;
    AppendTo(strText, time);
    return strText;
}

void CTimeTexts::AppendTo(QString& strText, const QTime& time)
{
    if (!time.isValid())
        return;
    const QLocale locale;
    if (!m_locale || *m_locale != locale)
        Prepare(locale);
    if (m_strMarkedPattern.isEmpty() || time.msec() != 0) {
        strText += FormatTime(time, 0);
        return;
    }
    const int nMinute = time.hour() * 60 + time.minute();
    auto it = m_minutes.constFind(nMinute);
    if (it == m_minutes.constEnd())
        it =
            m_minutes.insert(nMinute, locale.toString(QTime(time.hour(), time.minute()), m_strMarkedPattern));
    const QStringView strMinute(*it);
    const qsizetype nMarker = strMinute.indexOf(QChar(SECONDS_MARKER));
    if (nMarker < 0) {
        strText += FormatTime(time, 0);
        return;
    }
    const QString& strSeconds = m_astrSeconds[time.second()];
    strText.reserve(strText.size() + strMinute.size() - 1 + strSeconds.size());
    strText.append(strMinute.first(nMarker)).append(strSeconds).append(strMinute.sliced(nMarker + 1));
}

} // namespace LocaleFormat
