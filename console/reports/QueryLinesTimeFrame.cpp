#include "console/reports/QueryLinesTimeFrame.h"

#include "console/records/LogQueryDefs.h"
#include "console/reports/ReportPlatform.h"

namespace {

template <typename Defs> QString FirstTimeFrame(const QStringList& astrLines)
{
    Defs defs;
    defs.ReadLines(astrLines);
    return defs.GetCount() > 0 ? defs.GetAt(0)->GetTimeFrameText() : QString();
}

} // namespace

QString QueryLinesTimeFrame(int nPlatform, const QStringList& astrLines)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return FirstTimeFrame<CLogQueryDefsWindows>(astrLines);
    case PLATFORM_SYSLOG:
        return FirstTimeFrame<CLogQueryDefsSyslog>(astrLines);
    case PLATFORM_SNMP:
        return FirstTimeFrame<CLogQueryDefsSNMP>(astrLines);
    case PLATFORM_OPENVMS:
        return FirstTimeFrame<CLogQueryDefsOpenVMS>(astrLines);
    case PLATFORM_ALL:
        return FirstTimeFrame<CLogQueryDefsALL>(astrLines);
    default:
        return {};
    }
}
