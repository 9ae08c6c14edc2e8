// The names of the numbers of log rows: Syslog facilities and severities, Windows event types.
#pragma once

#include <QString>

#include <optional>

// The name of a Syslog facility or severity number, or nothing for a number without one.
std::optional<QString> FindSyslogFacilityName(int nFacility);
std::optional<QString> FindSyslogSeverityName(int nSeverity);
// The name, or "Invalid" for a number without one: what the report shows of a row read.
QString SyslogFacilityNameOrInvalid(int nFacility);
QString SyslogSeverityNameOrInvalid(int nSeverity);
// The name, or "Unknown (n)" for a number without one: what an alarm record carries.
QString SyslogFacilityNameOrNumber(int nFacility);
QString SyslogSeverityNameOrNumber(int nSeverity);
// The name of a Windows event type ("Error", "Audit Success" ...), or "Unknown (n)".
QString WindowsEventTypeName(int nEventType);
