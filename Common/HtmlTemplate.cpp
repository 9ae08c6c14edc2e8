#include "Common/HtmlTemplate.h"

#include "Common/AnsiCodePage.h"
#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/VersionInfo.h"

#include <QFile>

namespace HtmlTemplate {

QStringList Load(unsigned nResource)
{
    QStringList astrLines;
    QFile resource(Format(":/html/%u", nResource));
    if (!resource.open(QIODevice::ReadOnly))
        return astrLines;
    QString strText = FromAnsi(resource.readAll());
    const qsizetype nEnd = strText.indexOf(QStringLiteral("##-EOF-##"));
    if (nEnd > 0)
        strText.truncate(nEnd);
    // The text up to the marker ends with the line feed of the last line.
    if (strText.endsWith(u'\n'))
        strText.chop(1);
    if (!strText.isEmpty())
        astrLines = strText.split(u'\n');
    return astrLines;
}

void ReplaceFooterTokens(QStringList& astrLines)
{
    const CVersionInfo version;
    const QString strProduct = Format("%s %s", version.GetProductName(), version.GetVersionText()).trimmed();
    const QString strYear = QString::number(CClock::Get().Now().date().year());
    for (QString& strLine : astrLines) {
        // A build without a version block (the tests) names no product.
        if (strProduct.isEmpty())
            strLine.replace(QStringLiteral("by ###PRODUCT### "), QString());
        strLine.replace(QStringLiteral("###DATE###"), CDateTimeFormat::GetNowNoSeconds())
            .replace(QStringLiteral("###YEAR###"), strYear)
            .replace(QStringLiteral("###PRODUCT###"), Escape(strProduct))
            .replace(QStringLiteral("###COPYRIGHT###"), Escape(version.GetLegalCopyright()));
    }
}

void InsertAfter(QStringList& astrLines, const QString& strMarker, const QStringList& astrInsert,
                 Qt::CaseSensitivity cs)
{
    for (qsizetype i = 0; i < astrLines.size(); ++i) {
        if (astrLines[i].contains(strMarker, cs)) {
            for (qsizetype j = 0; j < astrInsert.size(); ++j)
                astrLines.insert(i + 1 + j, astrInsert[j]);
            return;
        }
    }
}

QString Escape(const QString& str)
{
    QString strOut = str;
    strOut.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'\n', QStringLiteral("<br />"));
    if (!strOut.contains(QStringLiteral("  ")))
        return strOut;
    // Browsers fold runs of blanks; keep the columns of aligned text.
    QString strKept;
    QChar chPrevious;
    for (const QChar ch : strOut) {
        if (ch == u'\t')
            strKept += QStringLiteral(" &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
        else if (ch == u' ' && (chPrevious == u' ' || chPrevious == u'\t'))
            strKept += QStringLiteral("&nbsp;");
        else
            strKept += ch;
        chPrevious = ch;
    }
    return strKept;
}

} // namespace HtmlTemplate
