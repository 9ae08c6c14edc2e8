/*
 * Loads HTML page templates from the resource tree and fills them. Load gives the lines;
 * ReplaceFooterTokens and callers build a CHtmlTemplateFill of tokens, inserts and removals; Apply
 * then makes one pass over the template lines, matching tokens and markers only against the
 * template's own text. Escape prepares data texts before they are handed to Replace or
 * InsertAfter.
 */
#include "Common/HtmlTemplate.h"

#include "Common/AnsiCodePage.h"
#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/VersionInfo.h"

#include <QFile>

#include <algorithm>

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
    // An empty text stays an empty list, where splitting it would give one empty line.
    if (!strText.isEmpty())
        astrLines = strText.split(u'\n');
    return astrLines;
}

void ReplaceFooterTokens(QStringList& astrLines)
{
    const CVersionInfo version;
    const QString strProduct = Format("%s %s", version.GetProductName(), version.GetVersionText()).trimmed();
    CHtmlTemplateFill fill;
    // A build without a version block (the tests) names no product.
    if (strProduct.isEmpty())
        fill.Replace(QStringLiteral("by ###PRODUCT### "), QString());
    fill.Replace(QStringLiteral("###DATE###"), CDateTimeFormat::GetNowNoSeconds())
        .Replace(QStringLiteral("###YEAR###"), QString::number(CClock::Get().Now().date().year()))
        .Replace(QStringLiteral("###PRODUCT###"), Escape(strProduct))
        .Replace(QStringLiteral("###COPYRIGHT###"), Escape(version.GetLegalCopyright()));
    astrLines = fill.Apply(astrLines);
}

QString MarkerLine(const char* pszName)
{
    return Format("<!--webbot bot=\"PurpleText\" PREVIEW=\"%s\" -->", QString::fromLatin1(pszName));
}

QString ContentsMarkerLine()
{
    return QStringLiteral("<!-- InsertContentsHere --> ");
}

QString Escape(const QString& str)
{
    QString strOut = str;
    // A browser drops NUL and keeps the other control characters unseen: show that one was there.
    for (QChar& ch : strOut) {
        const char16_t c = ch.unicode();
        // C0 controls other than TAB, LF and CR, plus DEL and the C1 range, become U+FFFD; this
        // runs before LF turns into "<br />".
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7f && c <= 0x9f))
            ch = QChar(QChar::ReplacementCharacter);
    }
    // The ampersand goes first, or the "&" of each "&lt;" made here would be escaped again: "a<b"
    // becomes "a&lt;b", not "a&amp;lt;b".
    strOut.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'\n', QStringLiteral("<br />"));
    // Without two blanks in a row the text is returned as it stands, TABs included.
    if (!strOut.contains(QStringLiteral("  ")))
        return strOut;
    // Browsers fold runs of blanks; keep the columns of aligned text.
    QString strKept;
    QChar chPrevious;
    for (const QChar ch : strOut) {
        // A TAB becomes one blank and seven "&nbsp;", eight columns; a blank after a blank or TAB
        // becomes "&nbsp;", so "a  b" gives "a &nbsp;b".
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

CHtmlTemplateFill& CHtmlTemplateFill::Replace(const QString& strToken, const QString& strText)
{
    // An empty token is dropped: indexOf would find it at nFrom itself, and ReplaceTokens,
    // advancing by a length of zero, would never leave its loop.
    if (!strToken.isEmpty())
        m_aTokens.push_back({strToken, strText});
    return *this;
}

CHtmlTemplateFill& CHtmlTemplateFill::InsertAfter(const QString& strMarker, const QStringList& astrLines,
                                                  Qt::CaseSensitivity cs)
{
    m_aInserts.push_back({strMarker, astrLines, cs});
    return *this;
}

CHtmlTemplateFill& CHtmlTemplateFill::RemoveLinesWith(const QString& strToken)
{
    m_astrRemoved.append(strToken);
    return *this;
}

QStringList CHtmlTemplateFill::Apply(const QStringList& astrTemplate) const
{
    QStringList astrOut;
    // Each insert goes in once, after the first line holding its marker, even when later lines
    // hold it too.
    std::vector<bool> abInserted(m_aInserts.size(), false);
    for (const QString& strLine : astrTemplate) {
        // A removed line is dropped before anything else, so a marker on it triggers no insert.
        if (std::any_of(m_astrRemoved.begin(), m_astrRemoved.end(),
                        [&strLine](const QString& strToken) { return strLine.contains(strToken); }))
            continue;
        astrOut.append(ReplaceTokens(strLine));
        for (std::size_t i = 0; i < m_aInserts.size(); ++i) {
            // The marker is sought in the template line, not the replaced one, so a replacement
            // text holding a marker word inserts nothing; several inserts at one line follow in
            // the order given.
            if (!abInserted[i] && strLine.contains(m_aInserts[i].strMarker, m_aInserts[i].cs)) {
                astrOut << m_aInserts[i].astrLines;
                abInserted[i] = true;
            }
        }
    }
    return astrOut;
}

QString CHtmlTemplateFill::ReplaceTokens(const QString& strLine) const
{
    QString strOut;
    qsizetype nFrom = 0;
    // Each round copies the text before the earliest token from nFrom on, then its replacement:
    // with "#A" to "x", "1#A2#A" gives "1x2x". The search resumes in the template line, so
    // replacement text is never searched.
    for (;;) {
        // The token that starts first; of two at one place, the one given first.
        const TOKEN* pNext = nullptr;
        qsizetype nAt = -1;
        for (const TOKEN& token : m_aTokens) {
            const qsizetype n = strLine.indexOf(token.strToken, nFrom);
            if (n >= 0 && (nAt < 0 || n < nAt)) {
                nAt = n;
                pNext = &token;
            }
        }
        if (!pNext)
            break;
        strOut += QStringView(strLine).mid(nFrom, nAt - nFrom);
        strOut += pNext->strText;
        nFrom = nAt + pNext->strToken.size();
    }
    // No token was found, as every kept token is non-empty and moves nFrom past zero; the line is
    // returned without a copy.
    if (nFrom == 0)
        return strLine;
    strOut += QStringView(strLine).mid(nFrom);
    return strOut;
}
