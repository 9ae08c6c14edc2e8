#include "Common/ClipboardText.h"

#include "Common/Format.h"
#include "Common/StringEx.h"

namespace ClipboardText {

QString RecordBlock(const QString& strProductName, const QStringList& astrNames,
                    const QStringList& astrValues, unsigned nClass)
{
    QStringList astrLines{QStringLiteral("#"), Format("#   %s", strProductName), QStringLiteral("#"),
                          Format("VantrelClass=%u", nClass), QStringLiteral("#")};
    for (qsizetype i = 0; i < astrNames.size(); ++i) {
        const QString strValue = i < astrValues.size() ? astrValues[i] : QString();
        astrLines.append(Format("Vantrel:%s=%s", EscapeValue(astrNames[i]), EscapeValue(strValue)));
    }
    return astrLines.join(QStringLiteral("\r\n"));
}

QString EscapeValue(const QString& strValue)
{
    QString strText;
    strText.reserve(strValue.size());
    for (QChar ch : strValue) {
        switch (ch.unicode()) {
        case u'\\':
            strText += QStringLiteral("\\\\");
            break;
        case u'\r':
            strText += QStringLiteral("\\r");
            break;
        case u'\n':
            strText += QStringLiteral("\\n");
            break;
        default:
            strText += ch;
        }
    }
    return strText;
}

QString UnescapeValue(const QString& strText)
{
    QString strValue;
    strValue.reserve(strText.size());
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar ch = strText[i];
        if (ch != u'\\' || i + 1 == strText.size()) {
            strValue += ch;
            continue;
        }
        const QChar chNext = strText[++i];
        if (chNext == u'r')
            strValue += u'\r';
        else if (chNext == u'n')
            strValue += u'\n';
        else if (chNext == u'\\')
            strValue += u'\\';
        else {
            strValue += ch;
            strValue += chNext;
        }
    }
    return strValue;
}

QStringList Lines(const QString& strText)
{
    QStringList astrLines;
    CStringEx(QString(strText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))).Split(u'\n', astrLines);
    return astrLines;
}

} // namespace ClipboardText
