/*
 * Builds the address of a web page that describes a Windows event: BaseAddress reads the per-user
 * base for the chosen site from the client settings and falls back to DefaultBase, and Address
 * checks that base and appends the site's fixed page and query. SettingName is the one place that
 * names each site's setting, used both for reading it and in the error text.
 */
#include "console/reports/EventLookup.h"

#include "Common/ClientSettings.h"
#include "Common/Format.h"

#include <QUrl>

namespace EventLookup {

namespace {

QString Encoded(const QString& strValue)
{
    // Every character outside the unreserved set becomes %XX of its UTF-8 bytes, so the result is
    // plain ASCII and the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(strValue));
}

} // namespace

QString SettingName(Site site)
{
    return site == Site::EventId ? QStringLiteral("CReportView::EventIdLookupSite")
                                 : QStringLiteral("CReportView::TechNetLookupSite");
}

QString DefaultBase(Site site)
{
    // The hosts the two pages have always lived on; a mirror or an intranet copy is set per user.
    return site == Site::EventId ? QStringLiteral("https://www.eventid.net/")
                                 : QStringLiteral("https://www.microsoft.com/");
}

QString BaseAddress(Site site)
{
    const QString strBase = CClientSettings::GetInstance()->GetString(SettingName(site)).trimmed();
    // The value is trimmed first, so whitespace alone counts as unset.
    return strBase.isEmpty() ? DefaultBase(site) : strBase;
}

std::optional<QString> Address(Site site, const QString& strBase, qint32 nEventId, const QString& strSource,
                               QString& strError)
{
    // StrictMode makes a malformed base invalid rather than corrected.
    const QUrl base(strBase, QUrl::StrictMode);
    const QString strScheme = base.scheme().toLower();
    if (!base.isValid() || (strScheme != u"http" && strScheme != u"https") || base.host().isEmpty() ||
        base.hasQuery() || base.hasFragment()) {
        strError = Format("The lookup address \"%s\" (setting %s) is not an http or https address.", strBase,
                          SettingName(site));
        return std::nullopt;
    }
    QString strAddress = base.toString(QUrl::FullyEncoded);
    if (!strAddress.endsWith(u'/'))
        strAddress += u'/';
    // The id is cast to unsigned before the mask so that a negative id masks the same way:
    // 0x40001234 gives 0x1234, which is 4660.
    const unsigned nId = static_cast<quint32>(nEventId) & 0xFFFFu;
    if (site == Site::EventId)
        return strAddress + Format("display.asp?eventid=%u&source=%s", nId, Encoded(strSource));
    return strAddress + Format("technet/support/ee/transform.aspx?ProdName=Windows%%20Operating%%20System&"
                               "ProdVer=5.2&EvtID=%u&EvtSrc=%s&LCID=1033",
                               nId, Encoded(strSource));
}

} // namespace EventLookup
