// The class number of an alarm record: which data kind the record comes from. The console's
// alarm sender writes it into the record ("CLASS=%d") and the alarms service matches its
// definitions by it, so both programs number the classes alike.
#pragma once

enum AlarmClass : int
{
    ALARM_CLASS_WINDOWS = 0,
    ALARM_CLASS_SYSLOG = 1,
    ALARM_CLASS_SNMP = 2,
    ALARM_CLASS_ALL = 3,
    ALARM_CLASS_OPENVMS = 4,
};
