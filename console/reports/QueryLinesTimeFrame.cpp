/*
 * Maps a report kind number to its query-definitions list class, then uses that list to turn lines
 * into queries and queries into lines. WithDefsOf picks the list class for the kind and calls a
 * templated lambda with it. Each public function reads or builds a local list of that class, so
 * nothing is kept between calls. Kinds with no list class, Other among them, get the empty value
 * of the result type.
 */
#include "console/reports/QueryLinesTimeFrame.h"

#include "console/records/LogQueryDefs.h"
#include "console/reports/ReportPlatform.h"

#include <type_traits>
#include <utility>

namespace {

template <typename Defs> QString FirstTimeFrame(const QStringList& astrLines)
{
    Defs defs;
    defs.ReadLines(astrLines);
    return defs.GetCount() > 0 ? defs.GetAt(0)->GetTimeFrameText() : QString();
}

template <typename Defs> std::unique_ptr<CLogQueryCore> FirstQuery(const QStringList& astrLines)
{
    using Query = std::remove_pointer_t<decltype(std::declval<Defs>().GetAt(0))>;
    Defs defs;
    defs.ReadLines(astrLines);
    if (defs.GetCount() == 0)
        return {};
    // Copies the first query into a new object of the list's own query type, so the result
    // outlives the local list that read it.
    return std::make_unique<Query>(*defs.GetAt(0));
}

template <typename Defs> QStringList OneQueryLines(const CLogQueryCore& query)
{
    using Query = std::remove_pointer_t<decltype(std::declval<Defs>().GetAt(0))>;
    // The caller must pass a query of the kind's own query type, because the static cast does no
    // check.
    const Defs defs(static_cast<const Query&>(query));
    QStringList astrLines;
    defs.ToLines(astrLines);
    return astrLines;
}

// Calls fn.template operator()<Defs>() with the list class of the kind; a default result for Other.
template <typename Result, typename Fn> Result WithDefsOf(int nPlatform, Fn fn)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return fn.template operator()<CLogQueryDefsWindows>();
    case PLATFORM_SYSLOG:
        return fn.template operator()<CLogQueryDefsSyslog>();
    case PLATFORM_SNMP:
        return fn.template operator()<CLogQueryDefsSNMP>();
    case PLATFORM_OPENVMS:
        return fn.template operator()<CLogQueryDefsOpenVMS>();
    case PLATFORM_ALL:
        return fn.template operator()<CLogQueryDefsALL>();
    default:
        // Other and any unknown number end here and give an empty string, an empty list or a null
        // pointer.
        return Result();
    }
}

} // namespace

QString QueryLinesTimeFrame(int nPlatform, const QStringList& astrLines)
{
    return WithDefsOf<QString>(nPlatform, [&]<typename Defs>() { return FirstTimeFrame<Defs>(astrLines); });
}

std::unique_ptr<CLogQueryCore> QueryLinesFirstQuery(int nPlatform, const QStringList& astrLines)
{
    return WithDefsOf<std::unique_ptr<CLogQueryCore>>(
        nPlatform, [&]<typename Defs>() { return FirstQuery<Defs>(astrLines); });
}

QStringList QueryToLines(int nPlatform, const CLogQueryCore& query)
{
    return WithDefsOf<QStringList>(nPlatform, [&]<typename Defs>() { return OneQueryLines<Defs>(query); });
}

QString QueryDescription(int nPlatform, const CLogQueryCore& query)
{
    return WithDefsOf<QString>(nPlatform, [&]<typename Defs>() {
        using Query = std::remove_pointer_t<decltype(std::declval<Defs>().GetAt(0))>;
        return static_cast<const Query&>(query).GetDescription();
    });
}
