// Column codes: one character per column that a list of records can show, unique over all data
// kinds, so that the report view's cells and the web reports can name a column by one code. Each
// kind's table gives its columns in code order with the heading, the record member and the rule
// that turns the member into the column's text (the record classes' GetColumnText).
#pragma once

#include <QString>
#include <QStringView>

#include <span>

using ColumnCode = char16_t;

// The first and last code of each kind.
inline constexpr ColumnCode COLUMN_CODE_WINDOWS_FIRST = 0x00;
inline constexpr ColumnCode COLUMN_CODE_WINDOWS_LAST = 0x13;
inline constexpr ColumnCode COLUMN_CODE_SYSLOG_FIRST = 0x14;
inline constexpr ColumnCode COLUMN_CODE_SYSLOG_LAST = 0x20;
inline constexpr ColumnCode COLUMN_CODE_SNMP_FIRST = 0x21;
inline constexpr ColumnCode COLUMN_CODE_SNMP_LAST = 0x32;
inline constexpr ColumnCode COLUMN_CODE_ALL_FIRST = 0x33;
inline constexpr ColumnCode COLUMN_CODE_ALL_LAST = 0x3C;
inline constexpr ColumnCode COLUMN_CODE_OPENVMS_FIRST = 0x3D;
inline constexpr ColumnCode COLUMN_CODE_OPENVMS_LAST = 0x4A;
inline constexpr ColumnCode COLUMN_CODE_OTHER_FIRST = 0x4B;
inline constexpr ColumnCode COLUMN_CODE_OTHER_LAST = 0x85;
inline constexpr ColumnCode COLUMN_CODE_SYS_AUDIT_FIRST = 0x86;
inline constexpr ColumnCode COLUMN_CODE_SYS_AUDIT_LAST = 0x94;

// How a column's text is made from its member.
enum class ColumnTextRule
{
    // A key: "%u", or "%-10.10u" (ten digits) where the text must order as text.
    Key,
    // "%08X".
    Hex,
    // "Yes" when not 0, else "No".
    YesNo,
    AsStored,
    // The user's short date and time, or "%Y-%m-%d %H:%M:%S" where the text must order as text.
    Date,
    // Always the user's short date and time.
    LocaleDate,
    // The low 16 bits, "%u" (the Windows event identifier without facility and severity).
    LowWord,
    // The Windows event type's name, or the number for a type without one.
    EventType,
    // Tabs and line ends folded into one line; the full text is the member.
    WindowsText,
    // The All Data text, folded by the record type of its detail row; the full text is the member.
    RecordText,
    // Up to the first blank (OpenVMS user names come padded).
    FirstWord,
    // A code that no member fills.
    Empty,
};

struct COLUMN_DEF
{
    ColumnCode nCode;
    // The list heading; empty for the kinds whose columns have none (Other, system audit).
    QStringView strTitle;
    // The record member (its accessor without "Get"); empty for ColumnTextRule::Empty.
    QStringView strMember;
    ColumnTextRule rule;
};

// The kinds of list columns, in code order.
enum class ColumnKind
{
    Windows,
    Syslog,
    SNMP,
    ALL,
    OpenVMS,
    Other,
    SysAudit,
};

// A kind's columns in code order, without gaps.
std::span<const COLUMN_DEF> Columns(ColumnKind kind);

// The column of a code of any kind; null for a code above the last one.
const COLUMN_DEF* FindColumn(ColumnCode nCode);
// Its heading; empty for a code without one.
QString ColumnTitle(ColumnCode nCode);

// The level of a record that picks its image in the web reports.
enum SeverityLevel : int
{
    SEVERITY_INFORMATION = 0,
    SEVERITY_WARNING = 1,
    SEVERITY_ERROR = 2,
    SEVERITY_AUDIT_SUCCESS = 3,
    SEVERITY_AUDIT_FAILURE = 4,
    SEVERITY_TRAP = 5,
};
