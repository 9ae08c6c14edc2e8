/*
 * A fixed table describes every report column of the Windows, Syslog, SNMP, All Data and OpenVMS
 * kinds, and GetReportColumns hands it out as a span over static storage that stays valid for the
 * whole run. GetColumnPlatform finds a code's kind from code ranges alone, without the table, and
 * GetReportColumnTitle takes the title from the code, so the table holds no text.
 */
#include "console/reports/ReportColumns.h"

namespace {

// The table below must keep code order with no gap, from 0x00 to 0x4A, because GetReportColumns
// promises that the row at position n has code n; a new column goes in at its code's place. Only
// codes 0x0C and 0x0F use R.
constexpr int L = REPORT_COLUMN_LEFT;
constexpr int R = REPORT_COLUMN_RIGHT;

// code, format, shown by default, copied
constexpr REPORT_COLUMN REPORT_COLUMNS[] = {
    // Windows
    {0x00, L, false, false},
    {0x01, L, false, false},
    {0x02, L, false, false},
    {0x03, L, false, true},
    {0x04, L, true, true},
    {0x05, L, false, true},
    {0x06, L, false, true},
    {0x07, L, true, true},
    {0x08, L, true, true},
    {0x09, L, false, false},
    {0x0A, L, true, false},
    {0x0B, L, false, true},
    {0x0C, R, false, false},
    {0x0D, L, true, true},
    {0x0E, L, true, true},
    {0x0F, R, true, true},
    {0x10, L, false, true},
    {0x11, L, false, true},
    {0x12, L, true, true},
    {0x13, L, false, false},
    // Syslog
    {0x14, L, false, false},
    {0x15, L, false, false},
    {0x16, L, false, false},
    {0x17, L, false, true},
    {0x18, L, true, true},
    {0x19, L, true, false},
    {0x1A, L, false, true},
    {0x1B, L, true, true},
    {0x1C, L, true, true},
    {0x1D, L, true, true},
    {0x1E, L, true, true},
    {0x1F, L, true, true},
    {0x20, L, false, false},
    // SNMP
    {0x21, L, false, false},
    {0x22, L, false, false},
    {0x23, L, false, false},
    {0x24, L, false, true},
    {0x25, L, true, true},
    {0x26, L, false, false},
    {0x27, L, true, true},
    {0x28, L, true, true},
    {0x29, L, false, true},
    {0x2A, L, true, true},
    {0x2B, L, true, true},
    {0x2C, L, true, true},
    {0x2D, L, false, true},
    {0x2E, L, false, true},
    {0x2F, L, false, true},
    {0x30, L, false, false},
    {0x31, L, false, true},
    {0x32, L, true, false},
    // All Data
    {0x33, L, false, false},
    {0x34, L, false, false},
    {0x35, L, false, false},
    {0x36, L, false, true},
    {0x37, L, true, true},
    {0x38, L, true, true},
    {0x39, L, true, true},
    {0x3A, L, true, true},
    {0x3B, L, false, false},
    {0x3C, L, true, true},
    // OpenVMS
    {0x3D, L, false, false},
    {0x3E, L, false, false},
    {0x3F, L, false, false},
    {0x40, L, false, true},
    {0x41, L, true, true},
    {0x42, L, true, false},
    {0x43, L, false, true},
    {0x44, L, true, true},
    {0x45, L, true, true},
    {0x46, L, false, true},
    {0x47, L, true, true},
    {0x48, L, true, true},
    {0x49, L, true, true},
    {0x4A, L, true, true},
};

} // namespace

std::span<const REPORT_COLUMN> GetReportColumns()
{
    return REPORT_COLUMNS;
}

// Each test checks only an upper bound, so the tests must stay in rising order of the kinds' code
// ranges; a code above every listed last code falls through to PLATFORM_SYSAUDIT.
ReportPlatform GetColumnPlatform(ColumnCode nCode)
{
    if (nCode <= COLUMN_CODE_WINDOWS_LAST)
        return PLATFORM_WINDOWS;
    if (nCode <= COLUMN_CODE_SYSLOG_LAST)
        return PLATFORM_SYSLOG;
    if (nCode <= COLUMN_CODE_SNMP_LAST)
        return PLATFORM_SNMP;
    if (nCode <= COLUMN_CODE_ALL_LAST)
        return PLATFORM_ALL;
    if (nCode <= COLUMN_CODE_OPENVMS_LAST)
        return PLATFORM_OPENVMS;
    if (nCode <= COLUMN_CODE_OTHER_LAST)
        return PLATFORM_OTHER;
    return PLATFORM_SYSAUDIT;
}

QString GetReportColumnTitle(const REPORT_COLUMN& column)
{
    return ColumnTitle(column.nCode);
}
