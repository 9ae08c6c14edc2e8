/*
 * Maps a data-kind number to the name the report windows show for it; any number not listed here,
 * the system audit's among them, gets an empty string.
 */
#include "console/reports/ReportPlatform.h"

QString GetPlatformName(int nPlatform)
{
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return QStringLiteral("Windows");
    case PLATFORM_SYSLOG:
        return QStringLiteral("Syslog");
    case PLATFORM_SNMP:
        return QStringLiteral("SNMP Traps");
    case PLATFORM_OPENVMS:
        return QStringLiteral("OpenVMS");
    case PLATFORM_OTHER:
        return QStringLiteral("Other");
    case PLATFORM_ALL:
        return QStringLiteral("All Data");
    default:
        return {};
    }
}
