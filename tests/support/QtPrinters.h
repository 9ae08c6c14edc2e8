// Readable GoogleTest output for Qt's text types: a failed comparison shows the text itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

inline void PrintTo(const QByteArray& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

inline void PrintTo(const QStringList& astrList, std::ostream* pOut)
{
    *pOut << "{\n";
    for (const QString& strText : astrList)
        *pOut << "  \"" << strText.toStdString() << "\"\n";
    *pOut << '}';
}

inline void PrintTo(const QList<QByteArray>& astrList, std::ostream* pOut)
{
    *pOut << "{\n";
    for (const QByteArray& strText : astrList)
        *pOut << "  \"" << strText.toStdString() << "\"\n";
    *pOut << '}';
}
