// The web pages that look up a Windows event by its id and source. Each site's base address is a
// per-user setting with a default; the page and its query keys are fixed. The source name comes
// from the logged record, so it and the id are percent-encoded: a source such as "a&b #c" stays
// one value and cannot add keys to the address or cut it short.
#pragma once

#include <QString>

#include <optional>

namespace EventLookup {

enum class Site
{
    // The event-id knowledge base: display.asp?eventid=...&source=...
    EventId,
    // The old TechNet event lookup: technet/support/ee/transform.aspx?ProdName=...
    TechNet,
};

// The per-user setting that holds the site's base address ("CReportView::EventIdLookupSite",
// "CReportView::TechNetLookupSite") and its default.
QString SettingName(Site site);
QString DefaultBase(Site site);
// The setting's value, or the default when it is unset or empty.
QString BaseAddress(Site site);

// The address of the site's page for an event: the base (a "/" added when it has none at its end),
// the page, "?" and the query with the low 16 bits of the id (the rest are severity and facility
// bits) and the source. Nothing, with the reason in strError, when the base is not an http or
// https address with a host and without a query or fragment.
std::optional<QString> Address(Site site, const QString& strBase, qint32 nEventId, const QString& strSource,
                               QString& strError);

} // namespace EventLookup
