/*
 * Reads and writes ODBC connect strings without losing their exact text. SplitAttributes cuts a
 * string into pieces of key, raw value and separator, using ReadValue to handle braced values.
 * JoinAttributes puts the pieces back, so an unchanged list reproduces the input character for
 * character. Masking and unmasking work on that list and touch only the raw values of password
 * keys. QuoteValue and ForDataSource build new values, and DataSourceName reads one.
 */
#include "console/database/ConnectString.h"

#include <QList>
#include <QMultiHash>

namespace ConnectString {

namespace {

bool IsNameCharacter(QChar ch)
{
    // Only ASCII letters and digits, blank, underscore, hyphen and dot pass; every other
    // character, non-ASCII letters included, fails.
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
           c == u'_' || c == u'-' || c == u'.';
}

bool IsPasswordKey(QStringView strKey)
{
    // Keys are compared after trimming, so " PWD " counts. "pwd" in any case matches exactly, and
    // any key containing "password", such as "DbPassword", matches too.
    const QString strName = strKey.trimmed().toString();
    return strName.compare(u"PWD", Qt::CaseInsensitive) == 0 ||
           strName.contains(u"password", Qt::CaseInsensitive);
}

// Reads one value starting at nPos (just after "="): a braced value up to its closing brace
// ("}}" standing for "}"), or a plain one up to the next ";". nPos ends on the ";" or the end.
QString ReadValue(const QString& str, qsizetype& nPos)
{
    // For "{a}}b};X" read from 0: the brace opens the value and "a" is copied. "}}" adds one "}",
    // then "b" is copied. The single "}" ends the value, and nPos stops on the ";" with the value
    // "a}b".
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
    // An unbraced value keeps its inner blanks and braces as written; with no ";" left, it runs to
    // the end.
    const qsizetype nEnd = str.indexOf(u';', nPos);
    const qsizetype nStop = nEnd < 0 ? str.size() : nEnd;
    strValue = str.mid(nPos, nStop - nPos);
    nPos = nStop;
    return strValue;
}

constexpr QStringView MASK = u"***";

// One piece of a connect string: "key=value" with the value as written (braces included), or a
// piece without "=", kept whole in strKey.
struct ATTRIBUTE
{
    QString strKey;
    QString strRawValue;
    // bHasValue tells "KEY=" with an empty value from a bare "KEY". bSemicolon records whether a
    // ";" followed, so a string without a trailing ";" comes back without one.
    bool bHasValue = false;
    bool bSemicolon = false;
};

QList<ATTRIBUTE> SplitAttributes(const QString& str)
{
    QList<ATTRIBUTE> attributes;
    qsizetype nPos = 0;
    while (nPos < str.size()) {
        ATTRIBUTE attribute;
        const qsizetype nEquals = str.indexOf(u'=', nPos);
        const qsizetype nSemicolon = str.indexOf(u';', nPos);
        // A ";" before the first "=", or no "=" at all, makes the piece a bare key. For example,
        // "A;B=1" gives "A", then "B" with value "1".
        if (nEquals < 0 || (nSemicolon >= 0 && nSemicolon < nEquals)) {
            const qsizetype nEnd = nSemicolon < 0 ? str.size() : nSemicolon;
            attribute.strKey = str.mid(nPos, nEnd - nPos);
            attribute.bSemicolon = nSemicolon >= 0;
            nPos = nSemicolon < 0 ? str.size() : nSemicolon + 1;
        } else {
            attribute.strKey = str.mid(nPos, nEquals - nPos);
            attribute.bHasValue = true;
            qsizetype nValue = nEquals + 1;
            // ReadValue runs only to find where the value ends. The raw slice keeps the braces and
            // any text after the closing brace, so joining restores them.
            ReadValue(str, nValue);
            attribute.strRawValue = str.mid(nEquals + 1, nValue - nEquals - 1);
            // nValue below the size means ReadValue stopped on a ";", which is consumed here.
            attribute.bSemicolon = nValue < str.size();
            nPos = attribute.bSemicolon ? nValue + 1 : nValue;
        }
        attributes.append(attribute);
    }
    return attributes;
}

QString JoinAttributes(const QList<ATTRIBUTE>& attributes)
{
    QString str;
    for (const ATTRIBUTE& attribute : attributes) {
        str += attribute.strKey;
        if (attribute.bHasValue)
            str += u'=' + attribute.strRawValue;
        if (attribute.bSemicolon)
            str += u';';
    }
    return str;
}

} // namespace

bool IsValidDataSourceName(const QString& strName)
{
    // Empty names, names longer than MAX_DSN_LENGTH and names with a leading dot are rejected
    // before the characters are checked.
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
    // Plain means no ";", no brace and no blanks at either end. For " a}", the result is "{ a}}}".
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
    // The search is case-sensitive and takes the first occurrence.
    const qsizetype nDsn = strText.indexOf(QStringLiteral("DSN="));
    if (nDsn < 0)
        return strText.left(strText.indexOf(u';') < 0 ? strText.size() : strText.indexOf(u';'));
    qsizetype nPos = nDsn + 4;
    return ReadValue(strText, nPos);
}

QString MaskPasswords(const QString& strConnect)
{
    QList<ATTRIBUTE> attributes = SplitAttributes(strConnect);
    for (ATTRIBUTE& attribute : attributes) {
        // Bare pieces and keys that are not passwords pass through untouched, so everything except
        // the password values keeps its written form.
        if (attribute.bHasValue && IsPasswordKey(attribute.strKey))
            attribute.strRawValue = MASK.toString();
    }
    return JoinAttributes(attributes);
}

QString UnmaskPasswords(const QString& strEdited, const QString& strStored)
{
    // The stored passwords by key, in their order.
    QMultiHash<QString, QString> stored;
    const QList<ATTRIBUTE> storedAttributes = SplitAttributes(strStored);
    // Stored passwords are inserted from last to first. QMultiHash::find returns the most recently
    // inserted value for a key, so it yields the first stored password first. For example, stored
    // "PWD=a;PWD=b" and edited "PWD=***;PWD=***" give a, then b.
    for (auto it = storedAttributes.crbegin(); it != storedAttributes.crend(); ++it) {
        if (it->bHasValue && IsPasswordKey(it->strKey))
            stored.insert(it->strKey.trimmed().toLower(), it->strRawValue);
    }
    QList<ATTRIBUTE> attributes = SplitAttributes(strEdited);
    for (ATTRIBUTE& attribute : attributes) {
        if (!attribute.bHasValue || !IsPasswordKey(attribute.strKey))
            continue;
        // Keys are matched trimmed and lower-cased, the same form used when storing them.
        const QString strKey = attribute.strKey.trimmed().toLower();
        const auto it = stored.find(strKey);
        if (it == stored.end())
            continue;
        // Each stored password answers one mask, in order, whether this one was masked or not.
        if (attribute.strRawValue == MASK)
            attribute.strRawValue = *it;
        stored.erase(it);
    }
    return JoinAttributes(attributes);
}

} // namespace ConnectString
