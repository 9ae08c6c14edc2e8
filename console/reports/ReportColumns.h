// The report list's columns: for every column of the kinds Windows, Syslog, SNMP, All Data and
// OpenVMS its kind, alignment, whether a new view shows it and whether it is part of a record
// copied to the clipboard. Titles come from the column codes; within a kind each title is unique,
// so layouts are stored as lists of titles. The Other kind has no columns.
#pragma once

#include "console/records/ColumnCodes.h"
#include "console/reports/ReportPlatform.h"

#include <QString>
#include <QStringList>

#include <span>

// The list's column formats (LVCFMT_LEFT, LVCFMT_RIGHT), without the list.
inline constexpr int REPORT_COLUMN_LEFT = 0;
inline constexpr int REPORT_COLUMN_RIGHT = 1;

struct REPORT_COLUMN
{
    ColumnCode nCode;
    int nFormat;
    bool bShownByDefault;
    bool bCopied;
};

// Every row, in code order: each row's code is its position.
std::span<const REPORT_COLUMN> GetReportColumns();

// The kind a column belongs to.
ReportPlatform GetColumnPlatform(ColumnCode nCode);
QString GetReportColumnTitle(const REPORT_COLUMN& column);
