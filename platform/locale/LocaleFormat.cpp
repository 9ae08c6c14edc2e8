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
    if (!bSeconds)
        return QLocale().timeFormat(QLocale::ShortFormat);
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

} // namespace LocaleFormat
