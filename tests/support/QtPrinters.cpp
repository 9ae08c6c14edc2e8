/*
 * Formats Qt values, ODBC timestamps and dates as text for GoogleTest messages. The list printers
 * wrap their items in braces with ", " between them and reuse the single-value printers, so a
 * QStringList shows as {"a", "b"}.
 */
#include "tests/support/QtPrinters.h"

#include <cstdio>

#include <iomanip>

void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}

void PrintTo(const QStringList& astr, std::ostream* pOut)
{
    *pOut << '{';
    for (qsizetype i = 0; i < astr.size(); ++i) {
        if (i > 0)
            *pOut << ", ";
        PrintTo(astr[i], pOut);
    }
    *pOut << '}';
}

void PrintTo(const QByteArray& bytes, std::ostream* pOut)
{
    *pOut << '"';
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        // Only CR and LF get letter escapes, and a backslash is hex-escaped as well, so every
        // backslash in the output starts an escape: a byte 0x5C prints as \x5c and 0xFF as \xff.
        if (ch == '\r')
            *pOut << "\\r";
        else if (ch == '\n')
            *pOut << "\\n";
        else if (byte >= 0x20 && byte < 0x7F && ch != '\\')
            *pOut << ch;
        else
            *pOut << "\\x" << std::hex << std::setw(2) << std::setfill('0') << unsigned{byte} << std::dec;
    }
    *pOut << '"';
}

void PrintTo(const QRect& rc, std::ostream* pOut)
{
    *pOut << "QRect(" << rc.x() << ", " << rc.y() << ", " << rc.width() << " x " << rc.height() << ')';
}

void PrintTo(const QSize& size, std::ostream* pOut)
{
    *pOut << "QSize(" << size.width() << " x " << size.height() << ')';
}

void PrintTo(const QPoint& pt, std::ostream* pOut)
{
    *pOut << "QPoint(" << pt.x() << ", " << pt.y() << ')';
}

void PrintTo(const TIMESTAMP_STRUCT& ts, std::ostream* pOut)
{
    char szText[48];
    // The fraction is zero-padded to nine digits, so a fraction of 5 shows as .000000005.
    std::snprintf(szText, sizeof(szText), "%04d-%02u-%02u %02u:%02u:%02u.%09u", ts.year, ts.month, ts.day,
                  ts.hour, ts.minute, ts.second, ts.fraction);
    *pOut << szText;
}

void PrintTo(const QList<QByteArray>& aBytes, std::ostream* pOut)
{
    *pOut << '{';
    for (qsizetype i = 0; i < aBytes.size(); ++i) {
        *pOut << (i ? ", " : "");
        PrintTo(aBytes[i], pOut);
    }
    *pOut << '}';
}

void PrintTo(const COleDateTime& date, std::ostream* pOut)
{
    *pOut << date.Format(QStringLiteral("%Y-%m-%d %H:%M:%S")).toStdString();
    if (date.GetStatus() != COleDateTime::valid)
        *pOut << " (status " << int(date.GetStatus()) << ')';
}
