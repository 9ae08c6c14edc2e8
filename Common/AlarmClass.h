// The class number of an alarm record: which data kind the record comes from. The console's
// alarm sender writes it into the record ("CLASS=%d") and the alarms service matches its
// definitions by it, so both programs number the classes alike.
#pragma once

#include <QStringView>

enum AlarmClass : int
{
    ALARM_CLASS_WINDOWS = 0,
    ALARM_CLASS_SYSLOG = 1,
    ALARM_CLASS_SNMP = 2,
    ALARM_CLASS_ALL = 3,
    ALARM_CLASS_OPENVMS = 4,
};

// The classes' names: the comment block of the console's alarm records and the alarms service's
// log and definitions show them.
inline constexpr QStringView ALARM_CLASS_NAME_WINDOWS = u"Corvane: Windows";
inline constexpr QStringView ALARM_CLASS_NAME_SYSLOG = u"Corvane: Syslog";
inline constexpr QStringView ALARM_CLASS_NAME_SNMP = u"Corvane: SNMP";
inline constexpr QStringView ALARM_CLASS_NAME_ALL = u"Corvane: ALL Data";
inline constexpr QStringView ALARM_CLASS_NAME_OPENVMS = u"Corvane: OpenVMS";
