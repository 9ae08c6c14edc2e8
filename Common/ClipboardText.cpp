/*
 * Builds the clipboard's texts as plain strings: the record block, the one-line form of its
 * fields, and a pasted text split into lines.
 */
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
        // The names drive the loop: a name without a value gets an empty one, and values beyond
        // the last name are dropped.
        const QString strValue = i < astrValues.size() ? astrValues[i] : QString();
        astrLines.append(Format("Vantrel:%s=%s", EscapeLineBreaks(astrNames[i]), EscapeLineBreaks(strValue)));
    }
    return astrLines.join(QStringLiteral("\r\n"));
}

QString EscapeLineBreaks(const QString& strText)
{
    QString strLine;
    strLine.reserve(strText.size());
    for (QChar ch : strText) {
        if (ch == u'\r')
            strLine += QStringLiteral("\\r");
        else if (ch == u'\n')
            strLine += QStringLiteral("\\n");
        else
            strLine += ch;
    }
    return strLine;
}

QStringList Lines(const QString& strText)
{
    QStringList astrLines;
    // CRLF is folded first, so a Windows line end does not leave a CR at the end of each line.
    CStringEx(QString(strText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))).Split(u'\n', astrLines);
    return astrLines;
}

} // namespace ClipboardText
