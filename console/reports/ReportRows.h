// What a row of a report list takes from its record, per data kind: the kind's numbers, the time
// that highlighting compares and the text that the exclusion list matches. A load and a live
// fetch read these same members, so a row keeps its time and its exclusion whichever brought it.
#pragma once

#include "console/database/DataKinds.h"
#include "console/records/LogRecords.h"
#include "console/reports/ReportPlatform.h"

#include <QString>

template <typename Record> struct REPORT_ROW;

template <> struct REPORT_ROW<CLogRecordWindows>
{
    static constexpr ReportPlatform nPlatform = PLATFORM_WINDOWS;
    static constexpr DataKind kind = DataKind::Windows;
    static const COleDateTime& Time(const CLogRecordWindows& record) { return record.GetTimeWritten(); }
    static const QString& ExclusionText(const CLogRecordWindows& record) { return record.GetText(); }
};

template <> struct REPORT_ROW<CLogRecordSyslog>
{
    static constexpr ReportPlatform nPlatform = PLATFORM_SYSLOG;
    static constexpr DataKind kind = DataKind::Syslog;
    static const COleDateTime& Time(const CLogRecordSyslog& record) { return record.GetTimestamp(); }
    static const QString& ExclusionText(const CLogRecordSyslog& record) { return record.GetMessage(); }
};

template <> struct REPORT_ROW<CLogRecordSNMP>
{
    static constexpr ReportPlatform nPlatform = PLATFORM_SNMP;
    static constexpr DataKind kind = DataKind::SNMP;
    static const COleDateTime& Time(const CLogRecordSNMP& record) { return record.GetTimeWritten(); }
    static const QString& ExclusionText(const CLogRecordSNMP& record) { return record.GetVarValue(); }
};

// The time written, on a load and on a fetch alike.
template <> struct REPORT_ROW<CLogRecordOpenVMS>
{
    static constexpr ReportPlatform nPlatform = PLATFORM_OPENVMS;
    static constexpr DataKind kind = DataKind::OpenVMS;
    static const COleDateTime& Time(const CLogRecordOpenVMS& record) { return record.GetTimeWritten(); }
    static const QString& ExclusionText(const CLogRecordOpenVMS& record) { return record.GetMessage(); }
};

template <> struct REPORT_ROW<CLogRecordOther>
{
    static constexpr ReportPlatform nPlatform = PLATFORM_OTHER;
    static constexpr DataKind kind = DataKind::Other;
    static const COleDateTime& Time(const CLogRecordOther& record) { return record.GetTimestamp(); }
    static const QString& ExclusionText(const CLogRecordOther& record) { return record.GetRecordText(); }
};

template <> struct REPORT_ROW<CLogRecordALL>
{
    static constexpr ReportPlatform nPlatform = PLATFORM_ALL;
    static constexpr DataKind kind = DataKind::ALL;
    static const COleDateTime& Time(const CLogRecordALL& record) { return record.GetTimestamp(); }
    static const QString& ExclusionText(const CLogRecordALL& record) { return record.GetRecordText(); }
};
