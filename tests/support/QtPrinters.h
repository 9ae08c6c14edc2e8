// How GoogleTest prints the values of our types in failure messages (as text, not as bytes).
#pragma once

#include "platform/odbc/OdbcTypes.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <ostream>

inline void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}

inline void PrintTo(const QStringList& astr, std::ostream* pOut)
{
    *pOut << '{';
    for (qsizetype i = 0; i < astr.size(); ++i) {
        *pOut << (i ? ", " : "");
        PrintTo(astr[i], pOut);
    }
    *pOut << '}';
}

inline void PrintTo(const TIMESTAMP_STRUCT& ts, std::ostream* pOut)
{
    char szText[48];
    std::snprintf(szText, sizeof(szText), "%04d-%02u-%02u %02u:%02u:%02u.%09u", ts.year, ts.month, ts.day,
                  ts.hour, ts.minute, ts.second, ts.fraction);
    *pOut << szText;
}
