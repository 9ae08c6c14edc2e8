/*
 * Maps Syslog facility and severity numbers, and Windows event types, to display names. Two fixed
 * tables indexed by number back the Find functions. The OrInvalid and OrNumber variants add the
 * two texts used when a number has no name, so each caller picks the form its output needs.
 */
#include "console/database/ValueNames.h"

#include "Common/Format.h"

#include <iterator>

namespace {

// Indexed by facility number, 0 to 23; any other number has no name.
const QString FACILITY_NAMES[] = {
    QStringLiteral("Kernel"),
    QStringLiteral("User-level"),
    QStringLiteral("Mail system"),
    QStringLiteral("System daemons"),
    QStringLiteral("Security/authorization"),
    QStringLiteral("Internal syslogd"),
    QStringLiteral("Line printer subsystem"),
    QStringLiteral("Network news subsystem"),
    QStringLiteral("UUCP subsystem"),
    QStringLiteral("Clock daemon"),
    QStringLiteral("Security/authorization"),
    QStringLiteral("FTP daemon"),
    QStringLiteral("NTP subsystem"),
    QStringLiteral("Log audit"),
    QStringLiteral("Log alert"),
    QStringLiteral("Clock daemon"),
    QStringLiteral("Local 0"),
    QStringLiteral("Local 1"),
    QStringLiteral("Local 2"),
    QStringLiteral("Local 3"),
    QStringLiteral("Local 4"),
    QStringLiteral("Local 5"),
    QStringLiteral("Local 6"),
    QStringLiteral("Local 7"),
};

// Indexed by severity number, 0 to 7.
const QString SEVERITY_NAMES[] = {
    QStringLiteral("Emergency"),   QStringLiteral("Alert"),   QStringLiteral("Critical"),
    QStringLiteral("Error"),       QStringLiteral("Warning"), QStringLiteral("Notice"),
    QStringLiteral("Information"), QStringLiteral("Debug"),
};

} // namespace

std::optional<QString> FindSyslogFacilityName(int nFacility)
{
    // The bounds check covers negative numbers too, so -1 gives nullopt instead of indexing before
    // the table.
    if (nFacility < 0 || nFacility >= int(std::size(FACILITY_NAMES)))
        return std::nullopt;
    return FACILITY_NAMES[nFacility];
}

std::optional<QString> FindSyslogSeverityName(int nSeverity)
{
    if (nSeverity < 0 || nSeverity >= int(std::size(SEVERITY_NAMES)))
        return std::nullopt;
    return SEVERITY_NAMES[nSeverity];
}

QString SyslogFacilityNameOrInvalid(int nFacility)
{
    return FindSyslogFacilityName(nFacility).value_or(QStringLiteral("Invalid"));
}

QString SyslogSeverityNameOrInvalid(int nSeverity)
{
    return FindSyslogSeverityName(nSeverity).value_or(QStringLiteral("Invalid"));
}

// The text for a number without a name is made only when needed: every forwarded Syslog row
// asks for both names.
QString SyslogFacilityNameOrNumber(int nFacility)
{
    if (std::optional<QString> strName = FindSyslogFacilityName(nFacility))
        return *std::move(strName);
    // The number is printed as unsigned, so with a 32-bit unsigned -1 shows as "Unknown
    // (4294967295)".
    return Format("Unknown (%u)", static_cast<unsigned>(nFacility));
}

QString SyslogSeverityNameOrNumber(int nSeverity)
{
    if (std::optional<QString> strName = FindSyslogSeverityName(nSeverity))
        return *std::move(strName);
    return Format("Unknown (%u)", static_cast<unsigned>(nSeverity));
}

QString WindowsEventTypeName(int nEventType)
{
    // Only these exact values have names. A value combining them, such as 3, falls to the default
    // and shows as "Unknown (3)".
    switch (nEventType) {
    case 0:
        return QStringLiteral("Success");
    case 1:
        return QStringLiteral("Error");
    case 2:
        return QStringLiteral("Warning");
    case 4:
        return QStringLiteral("Information");
    case 8:
        return QStringLiteral("Audit Success");
    case 16:
        return QStringLiteral("Audit Failure");
    default:
        return Format("Unknown (%u)", static_cast<unsigned>(nEventType));
    }
}
