#include "console/database/ConnectString.h"

namespace ConnectString {

namespace {

bool IsNameCharacter(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
           c == u'_' || c == u'-' || c == u'.';
}

bool IsPasswordKey(QStringView strKey)
{
    const QString strName = strKey.trimmed().toString();
    return strName.compare(u"PWD", Qt::CaseInsensitive) == 0 ||
           strName.contains(u"password", Qt::CaseInsensitive);
}

// Reads one value starting at nPos (just after "="): a braced value up to its closing brace
// ("}}" standing for "}"), or a plain one up to the next ";". nPos ends on the ";" or the end.
QString ReadValue(const QString& str, qsizetype& nPos)
{
    QString strValue;
    if (nPos < str.size() && str[nPos] == u'{') {
        for (++nPos; nPos < str.size(); ++nPos) {
            if (str[nPos] == u'}') {
                if (nPos + 1 < str.size() && str[nPos + 1] == u'}') {
                    strValue += u'}';
                    ++nPos;
                    continue;
                }
                ++nPos;
                break;
            }
            strValue += str[nPos];
        }
        // Anything between the closing brace and the ";" belongs to no value.
        while (nPos < str.size() && str[nPos] != u';')
            ++nPos;
        return strValue;
    }
    const qsizetype nEnd = str.indexOf(u';', nPos);
    const qsizetype nStop = nEnd < 0 ? str.size() : nEnd;
    strValue = str.mid(nPos, nStop - nPos);
    nPos = nStop;
    return strValue;
}

} // namespace

bool IsValidDataSourceName(const QString& strName)
{
    if (strName.isEmpty() || strName.size() > MAX_DSN_LENGTH || strName.startsWith(u'.'))
        return false;
    for (const QChar ch : strName) {
        if (!IsNameCharacter(ch))
            return false;
    }
    return true;
}

QString QuoteValue(const QString& strValue)
{
    const bool bPlain = !strValue.contains(u';') && !strValue.contains(u'{') && !strValue.contains(u'}') &&
                        strValue.trimmed() == strValue;
    if (bPlain)
        return strValue;
    QString strQuoted = strValue;
    strQuoted.replace(u'}', QStringLiteral("}}"));
    return u'{' + strQuoted + u'}';
}

QString ForDataSource(const QString& strDsn)
{
    return QStringLiteral("DSN=") + QuoteValue(strDsn) + u';';
}

QString DataSourceName(const QString& strText)
{
    const qsizetype nDsn = strText.indexOf(QStringLiteral("DSN="));
    if (nDsn < 0)
        return strText.left(strText.indexOf(u';') < 0 ? strText.size() : strText.indexOf(u';'));
    qsizetype nPos = nDsn + 4;
    return ReadValue(strText, nPos);
}

QString MaskPasswords(const QString& strConnect)
{
    QString strMasked;
    qsizetype nPos = 0;
    while (nPos < strConnect.size()) {
        const qsizetype nEquals = strConnect.indexOf(u'=', nPos);
        const qsizetype nSemicolon = strConnect.indexOf(u';', nPos);
        if (nEquals < 0 || (nSemicolon >= 0 && nSemicolon < nEquals)) {
            // A piece without a value: kept as it is, up to and with its ";".
            const qsizetype nEnd = nSemicolon < 0 ? strConnect.size() : nSemicolon + 1;
            strMasked += strConnect.mid(nPos, nEnd - nPos);
            nPos = nEnd;
            continue;
        }
        const QString strKey = strConnect.mid(nPos, nEquals - nPos);
        qsizetype nValue = nEquals + 1;
        const qsizetype nValueStart = nValue;
        ReadValue(strConnect, nValue);
        strMasked += strKey + u'=';
        strMasked +=
            IsPasswordKey(strKey) ? QStringLiteral("***") : strConnect.mid(nValueStart, nValue - nValueStart);
        if (nValue < strConnect.size()) {
            strMasked += u';';
            ++nValue;
        }
        nPos = nValue;
    }
    return strMasked;
}

} // namespace ConnectString
