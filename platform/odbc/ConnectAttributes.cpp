/*
 * Splits ODBC connect strings into keys and values with their spans, reads data source and driver
 * entries from the installer's ini files, and rebuilds a connect string when a data source's name
 * cannot be passed to a driver as written. Parse feeds both Value and Without. ForDriver strings
 * together Parse, Value, DataSourceValue, DataSourceKeys and Without. Every installer read first
 * calls Locations::UseOdbcSystemFolder.
 */
#include "platform/odbc/ConnectAttributes.h"

#include "platform/Locations.h"
#include "platform/odbc/OdbcApi.h"

// After OdbcApi.h, which gives the driver manager's timestamp type its own name.
#include <odbcinst.h>
#undef BOOL

#include <algorithm>
#include <cstring>
#include <vector>

namespace ConnectAttributes {

namespace {

// Reads one entry with an empty default, so a missing section or key gives an empty string, the
// same as an empty value.
QString Profile(const QString& strSection, QStringView strKey, const char* pFile)
{
    Locations::UseOdbcSystemFolder();
    char buffer[4096] = {};
    SQLGetPrivateProfileString(strSection.toUtf8().constData(), strKey.toUtf8().constData(), "", buffer,
                               sizeof(buffer), pFile);
    return QString::fromUtf8(buffer);
}

} // namespace

// Example "DSN={a;b}}c} ;UID=u" gives DSN "a;b}c" spanning 0 to 14, then UID "u" spanning 14 to
// 19; an empty string gives no attribute.
QList<ATTRIBUTE> Parse(const QString& strConnect)
{
    QList<ATTRIBUTE> attributes;
    qsizetype i = 0;
    const qsizetype n = strConnect.size();
    while (i < n) {
        const qsizetype nEquals = strConnect.indexOf(u'=', i);
        // Trailing text without "=" ends the parse and is dropped, so "DSN=x;junk" yields only
        // DSN.
        if (nEquals < 0)
            break;
        ATTRIBUTE attribute;
        attribute.nStart = i;
        attribute.strKey = strConnect.mid(i, nEquals - i).trimmed();
        i = nEquals + 1;
        // A braced value is not trimmed; an unclosed brace takes the rest of the string.
        if (i < n && strConnect[i] == u'{') {
            ++i;
            while (i < n) {
                if (strConnect[i] == u'}') {
                    if (i + 1 < n && strConnect[i + 1] == u'}') {
                        attribute.strValue += u'}';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                attribute.strValue += strConnect[i++];
            }
            // Anything between the closing brace and the next ";" is skipped.
            const qsizetype nEnd = strConnect.indexOf(u';', i);
            i = nEnd < 0 ? n : nEnd + 1;
        } else {
            const qsizetype nEnd = strConnect.indexOf(u';', i);
            attribute.strValue = strConnect.mid(i, (nEnd < 0 ? n : nEnd) - i).trimmed();
            i = nEnd < 0 ? n : nEnd + 1;
        }
        // One past the ";" (or the string's end), so Without can cut the attribute with its
        // separator.
        attribute.nEnd = i;
        attributes.append(attribute);
    }
    return attributes;
}

// A missing key and an empty value both give an empty string.
QString Value(const QList<ATTRIBUTE>& attributes, QStringView strKey)
{
    for (const ATTRIBUTE& attribute : attributes) {
        if (attribute.strKey.compare(strKey, Qt::CaseInsensitive) == 0)
            return attribute.strValue;
    }
    return {};
}

// Every matching attribute is cut, not only the first: "DSN=x;UID=u;" without DSN keeps "UID=u;".
QString Without(const QString& strConnect, QStringView strKey)
{
    QString strOut;
    qsizetype nKept = 0;
    for (const ATTRIBUTE& attribute : Parse(strConnect)) {
        if (attribute.strKey.compare(strKey, Qt::CaseInsensitive) != 0)
            continue;
        strOut += QStringView(strConnect).mid(nKept, attribute.nStart - nKept);
        nKept = attribute.nEnd;
    }
    // Each match ends past its "=", so nKept stays 0 only when nothing matched, and the string is
    // returned untouched.
    if (nKept == 0)
        return strConnect;
    strOut += QStringView(strConnect).mid(nKept);
    return strOut;
}

QString DataSourceValue(const QString& strDsn, QStringView strKey)
{
    return Profile(strDsn, strKey, "odbc.ini");
}

QStringList DataSourceKeys(const QString& strDsn)
{
    // Without a key the installer lists the section's keys, each ended by a zero.
    Locations::UseOdbcSystemFolder();
    std::vector<char> buffer(16384, '\0');
    const int nLength = SQLGetPrivateProfileString(strDsn.toUtf8().constData(), nullptr, "", buffer.data(),
                                                   int(buffer.size()), "odbc.ini");
    QStringList astrKeys;
    const char* p = buffer.data();
    // Clamped so that a failed call's negative count or a full buffer never reads past the last
    // zero.
    const char* pEnd = p + std::clamp<qsizetype>(nLength, 0, qsizetype(buffer.size()) - 1);
    // The list ends at the first empty key.
    while (p < pEnd && *p) {
        const QString strKey = QString::fromUtf8(p);
        astrKeys.append(strKey);
        p += std::strlen(p) + 1;
    }
    return astrKeys;
}

QString ForDriver(const QString& strConnect)
{
    const QList<ATTRIBUTE> attributes = Parse(strConnect);
    const QString strDsn = Value(attributes, u"DSN");
    // Only a name the driver reads the same up to the next ";" may stay; an empty DSN also leaves
    // the string alone.
    const bool bReadable = !strDsn.contains(u';') && !strDsn.contains(u'=') && !strDsn.contains(u'{') &&
                           !strDsn.contains(u'}') && strDsn.trimmed() == strDsn;
    if (strDsn.isEmpty() || bReadable)
        return strConnect;
    const QString strDriver = DataSourceValue(strDsn, u"Driver");
    // No such data source: the driver manager says so.
    if (strDriver.isEmpty())
        return strConnect;
    // Whether the connect string itself sets the key, letter case ignored; such keys are not taken
    // from odbc.ini.
    const auto setInString = [&](const QString& strKey) {
        return std::any_of(attributes.cbegin(), attributes.cend(), [&](const ATTRIBUTE& attribute) {
            return attribute.strKey.compare(strKey, Qt::CaseInsensitive) == 0;
        });
    };
    QString strOut;
    if (!setInString(QStringLiteral("DRIVER")))
        strOut = QStringLiteral("DRIVER={%1};").arg(strDriver);
    // Example "DSN={a;b};UID=u" with Driver X and Server s gives "DRIVER={X};Server=s;UID=u".
    for (const QString& strKey : DataSourceKeys(strDsn)) {
        if (strKey.compare(u"Driver", Qt::CaseInsensitive) != 0 && !setInString(strKey))
            strOut += strKey + u'=' + DataSourceValue(strDsn, strKey) + u';';
    }
    // DSN goes, since the driver would misread it; the string's own attributes follow the data
    // source's.
    return strOut + Without(strConnect, u"DSN");
}

// A name with "/" is already a path; otherwise its odbcinst.ini section's Driver entry, empty when
// missing.
QString DriverLibrary(const QString& strDriver)
{
    if (strDriver.contains(u'/'))
        return strDriver;
    return Profile(strDriver, u"Driver", "odbcinst.ini");
}

} // namespace ConnectAttributes
