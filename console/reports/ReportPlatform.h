// The data kinds of the report windows. The numbers are stored in the exclusion-list file, the
// web-report definitions and the profile value of the default layout, so they never change.
#pragma once

#include <QString>

enum ReportPlatform : int
{
    PLATFORM_WINDOWS = 1,
    PLATFORM_SYSLOG = 2,
    PLATFORM_SNMP = 3,
    PLATFORM_OPENVMS = 4,
    PLATFORM_OTHER = 5,
    PLATFORM_ALL = 9,
    // Only the system-audit view answers with it; a report view never shows it.
    PLATFORM_SYSAUDIT = 10,
};

// The display name of a kind; empty for the system audit and for every number without a kind.
QString GetPlatformName(int nPlatform);
