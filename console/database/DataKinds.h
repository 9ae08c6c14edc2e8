// The six data kinds of the log databases and what the database layer knows of each: one row per
// kind in DATA_KINDS, and the record and table-recordset classes of a kind in DataKindTypes. Every
// per-kind operation (queries, counts, adding, read marks, purging) reads them, so a fact of a
// kind is written once.
#pragma once

#include "Common/AlarmClass.h"
#include "console/database/LogSchema.h"
#include "console/database/Recordsets.h"
#include "console/records/LogRecords.h"

#include <QStringView>

#include <cstddef>
#include <span>

enum class DataKind
{
    ALL,
    SNMP,
    Syslog,
    Windows,
    OpenVMS,
    Other,
};
inline constexpr int DATA_KIND_COUNT = 6;

// How a column's value is sent in an alarm record: as the row holds it, or a number as its name.
enum class AlarmText
{
    Value,
    FacilityName,
    SeverityName,
    EventTypeName,
};

struct ALARM_FIELD
{
    QStringView strColumn;
    AlarmText text = AlarmText::Value;
};

// The FIELD names of each alarm class in the order the records carry them. The alarms service's
// definitions match on these names, so the lists are fixed; each name is checked against the
// schema below.
// clang-format off
inline constexpr ALARM_FIELD ALARM_FIELDS_ALL[] = {
    {u"FLD_PRIME_KEY"}, {u"FLD_RECEIVED_ADDRESS"}, {u"FLD_RECEIVED_NAME"}, {u"FLD_FLAGS"}, {u"FLD_READ"},
    {u"FLD_SEVERITY"}, {u"FLD_RECORD_TYPE"}, {u"FLD_RECORD_LINK"}, {u"FLD_TIMESTAMP"}, {u"FLD_RECORD_TEXT"},
};

inline constexpr ALARM_FIELD ALARM_FIELDS_SNMP[] = {
    {u"FLD_PRIME_KEY"}, {u"FLD_RECEIVED_ADDRESS"}, {u"FLD_RECEIVED_NAME"}, {u"FLD_FLAGS"}, {u"FLD_READ"},
    {u"FLD_TIMESTAMP"}, {u"FLD_TIME_WRITTEN"}, {u"FLD_TRAP"}, {u"FLD_COMMUNITY"}, {u"FLD_ENTERPRISE"},
    {u"FLD_AGENT_ADDRESS"}, {u"FLD_SENDER_NAME"}, {u"FLD_SENDER_DESCRIPTION"}, {u"FLD_SENDER_CONTACT"},
    {u"FLD_SENDER_LOCATION"}, {u"FLD_VAR_OID"}, {u"FLD_VAR_STRING"}, {u"FLD_VAR_VALUE"},
};

// No FLD_HOSTNAME pair, although the table has the column.
inline constexpr ALARM_FIELD ALARM_FIELDS_SYSLOG[] = {
    {u"FLD_PRIME_KEY"}, {u"FLD_RECEIVED_ADDRESS"}, {u"FLD_RECEIVED_NAME"}, {u"FLD_FLAGS"}, {u"FLD_READ"},
    {u"FLD_TIMESTAMP"}, {u"FLD_TIME_WRITTEN"}, {u"FLD_FACILITY", AlarmText::FacilityName},
    {u"FLD_SEVERITY", AlarmText::SeverityName}, {u"FLD_PROCESS"}, {u"FLD_MESSAGE"}, {u"FLD_ORIGINAL"},
};

inline constexpr ALARM_FIELD ALARM_FIELDS_WINDOWS[] = {
    {u"FLD_PRIME_KEY"}, {u"FLD_RECEIVED_ADDRESS"}, {u"FLD_RECEIVED_NAME"}, {u"FLD_FLAGS"}, {u"FLD_READ"},
    {u"FLD_HOST_COMPUTER_NAME"}, {u"FLD_HOST_DESCRIPTION"}, {u"FLD_LOGFILE"}, {u"FLD_MACHINE_NAME"},
    {u"FLD_ARCHIVED"}, {u"FLD_TIME_GENERATED"}, {u"FLD_TIME_WRITTEN"}, {u"FLD_RECORD_NUMBER"},
    {u"FLD_EVENT_ID"}, {u"FLD_EVENT_TYPE", AlarmText::EventTypeName}, {u"FLD_EVENT_CATEGORY"},
    {u"FLD_SOURCE_NAME"}, {u"FLD_USERNAME"}, {u"FLD_DATA"}, {u"FLD_TEXT"},
};

// No pairs of the two date columns.
inline constexpr ALARM_FIELD ALARM_FIELDS_OPENVMS[] = {
    {u"FLD_PRIME_KEY"}, {u"FLD_RECEIVED_ADDR"}, {u"FLD_RECEIVED_NAME"}, {u"FLD_FLAGS"}, {u"FLD_READ"},
    {u"FLD_NODENAME"}, {u"FLD_TYPE"}, {u"FLD_SUBTYPE"}, {u"FLD_EVENT"}, {u"FLD_INFORMATION"},
    {u"FLD_USERNAME"}, {u"FLD_MESSAGE"},
};
// clang-format on

// What the database layer knows of one data kind.
struct DATA_KIND
{
    DataKind kind;
    // The kind's name in the operations (QuerySyslog, GetRecordCountSyslog ...).
    QStringView strName;
    QStringView strTable;
    // What a purge compares with the cut-off time.
    QStringView strTimeColumn;
    // The end of the registry value "<data source>::<kind>::PrimeKey" that holds the last key
    // added; empty for a kind that the console does not add rows to.
    QStringView strLastKeySuffix;
    // The class of the alarm records of added rows, and their FIELD names; -1 and none for a kind
    // that the console does not add rows to.
    int nAlarmClass;
    std::span<const ALARM_FIELD> alarmFields;
};

// clang-format off
inline constexpr DATA_KIND DATA_KINDS[DATA_KIND_COUNT] = {
    {DataKind::ALL,     u"ALL",     TAB_ALL_999,     u"FLD_TIMESTAMP",      u"::ALL::PrimeKey",
     ALARM_CLASS_ALL,     ALARM_FIELDS_ALL},
    {DataKind::SNMP,    u"SNMP",    TAB_SNMP_001,    u"FLD_TIME_WRITTEN",   u"::SNMP::PrimeKey",
     ALARM_CLASS_SNMP,    ALARM_FIELDS_SNMP},
    {DataKind::Syslog,  u"Syslog",  TAB_SYSLOG_001,  u"FLD_TIMESTAMP",      u"::Syslog::PrimeKey",
     ALARM_CLASS_SYSLOG,  ALARM_FIELDS_SYSLOG},
    {DataKind::Windows, u"Windows", TAB_WINDOWS_001, u"FLD_TIME_GENERATED", u"::Windows::PrimeKey",
     ALARM_CLASS_WINDOWS, ALARM_FIELDS_WINDOWS},
    {DataKind::OpenVMS, u"OpenVMS", TAB_VMS_001,     u"FLD_TIMESTAMP",      u"::VMS::PrimeKey",
     ALARM_CLASS_OPENVMS, ALARM_FIELDS_OPENVMS},
    {DataKind::Other,   u"Other",   TAB_OTHER_004,   u"FLD_TIMESTAMP",      {},
     -1,                  {}},
};
// clang-format on

constexpr const DATA_KIND& KindInfo(DataKind kind)
{
    return DATA_KINDS[static_cast<int>(kind)];
}

// The classes of a kind: its record and its table recordset.
template <DataKind K> struct DataKindTypes;
template <> struct DataKindTypes<DataKind::ALL>
{
    using Record = CLogRecordALL;
    using Recordset = CODBCOmbrixRecordALL;
};
template <> struct DataKindTypes<DataKind::SNMP>
{
    using Record = CLogRecordSNMP;
    using Recordset = CODBCOmbrixRecordSNMP;
};
template <> struct DataKindTypes<DataKind::Syslog>
{
    using Record = CLogRecordSyslog;
    using Recordset = CODBCOmbrixRecordSyslog;
};
template <> struct DataKindTypes<DataKind::Windows>
{
    using Record = CLogRecordWindows;
    using Recordset = CODBCOmbrixRecordWindows;
};
template <> struct DataKindTypes<DataKind::OpenVMS>
{
    using Record = CLogRecordOpenVMS;
    using Recordset = CODBCOmbrixRecordOpenVMS;
};
template <> struct DataKindTypes<DataKind::Other>
{
    using Record = CLogRecordOther;
    using Recordset = CODBCOmbrixRecordOther;
};

// Calls visit.template operator()<K>() with the kind as a compile-time value.
template <typename Visit> decltype(auto) VisitDataKind(DataKind kind, Visit&& visit)
{
    switch (kind) {
    case DataKind::ALL:
        return visit.template operator()<DataKind::ALL>();
    case DataKind::SNMP:
        return visit.template operator()<DataKind::SNMP>();
    case DataKind::Syslog:
        return visit.template operator()<DataKind::Syslog>();
    case DataKind::Windows:
        return visit.template operator()<DataKind::Windows>();
    case DataKind::OpenVMS:
        return visit.template operator()<DataKind::OpenVMS>();
    case DataKind::Other:
        break;
    }
    return visit.template operator()<DataKind::Other>();
}
