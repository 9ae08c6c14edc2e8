/*
 * Holds one table of column definitions per record kind, each row giving a numeric column code, a
 * display title, the record member it reads and the rule for turning that member into text. The
 * codes of all seven tables form one unbroken run from 0x00 to 0x94, each table taking the next
 * block. The compile-time checks below tie every table to its first and last code constants.
 * Columns hands out a whole table by kind, FindColumn turns a single code into its row by offset
 * arithmetic, and ColumnTitle builds on FindColumn.
 */
#include "console/records/ColumnCodes.h"

#include <array>

namespace {

using R = ColumnTextRule;

// clang-format off
constexpr COLUMN_DEF COLUMNS_WINDOWS[] = {
    {0x00, u"Prime Key",         u"PrimeKey",         R::Key},
    {0x01, u"Internal Flags",    u"Flags",            R::Hex},
    {0x02, u"Read",              u"Read",             R::YesNo},
    {0x03, u"From (Address)",    u"ReceivedAddress",  R::AsStored},
    {0x04, u"From",              u"ReceivedName",     R::AsStored},
    {0x05, u"Agent Name",        u"HostComputerName", R::AsStored},
    {0x06, u"Agent Description", u"HostDescription",  R::AsStored},
    {0x07, u"Computer",          u"MachineName",      R::AsStored},
    {0x08, u"Logfile",           u"Logfile",          R::AsStored},
    {0x09, u"Archived",          u"Archived",         R::Date},
    {0x0A, u"Generated",         u"TimeGenerated",    R::Date},
    {0x0B, u"Written",           u"TimeWritten",      R::Date},
    {0x0C, u"Record",            u"RecordNumber",     R::Key},
    {0x0D, u"Source",            u"SourceName",       R::AsStored},
    {0x0E, u"Category",          u"EventCategory",    R::AsStored},
    {0x0F, u"ID",                u"EventID",          R::LowWord},
    {0x10, u"Type",              u"EventType",        R::EventType},
    {0x11, u"User",              u"Username",         R::AsStored},
    {0x12, u"Text",              u"Text",             R::WindowsText},
    {0x13, u"Data",              u"Data",             R::AsStored},
};

// Syslog block, codes 0x14 to 0x20, starting right after the Windows block's 0x13; the column
// titled "Archived" reads the TimeWritten member, as the Windows "Written" column does.
constexpr COLUMN_DEF COLUMNS_SYSLOG[] = {
    {0x14, u"Prime Key",      u"PrimeKey",        R::Key},
    {0x15, u"Internal Flags", u"Flags",           R::Hex},
    {0x16, u"Read",           u"Read",            R::YesNo},
    {0x17, u"From (Address)", u"ReceivedAddress", R::AsStored},
    {0x18, u"From",           u"ReceivedName",    R::AsStored},
    {0x19, u"Timestamp",      u"Timestamp",       R::Date},
    {0x1A, u"Archived",       u"TimeWritten",     R::Date},
    {0x1B, u"Hostname",       u"Hostname",        R::AsStored},
    {0x1C, u"Facility",       u"FacilityName",    R::AsStored},
    {0x1D, u"Severity",       u"SeverityName",    R::AsStored},
    {0x1E, u"Process",        u"Process",         R::AsStored},
    {0x1F, u"Message",        u"Message",         R::AsStored},
    {0x20, u"Original",       u"Original",        R::AsStored},
};

// SNMP block, codes 0x21 to 0x32; unlike the other kinds, its Timestamp column uses AsStored, not
// a date rule.
constexpr COLUMN_DEF COLUMNS_SNMP[] = {
    {0x21, u"Prime Key",      u"PrimeKey",          R::Key},
    {0x22, u"Internal Flags", u"Flags",             R::Hex},
    {0x23, u"Read",           u"Read",              R::YesNo},
    {0x24, u"From (Address)", u"ReceivedAddress",   R::AsStored},
    {0x25, u"From",           u"ReceivedName",      R::AsStored},
    // The trap's own time stamp, a text.
    {0x26, u"Timestamp",      u"Timestamp",         R::AsStored},
    {0x27, u"Archived",       u"TimeWritten",       R::Date},
    {0x28, u"Trap",           u"Trap",              R::AsStored},
    {0x29, u"Community",      u"Community",         R::AsStored},
    {0x2A, u"Agent",          u"AgentAddress",      R::AsStored},
    {0x2B, u"Sender",         u"SenderName",        R::AsStored},
    {0x2C, u"Contact",        u"SenderContact",     R::AsStored},
    {0x2D, u"Location",       u"SenderLocation",    R::AsStored},
    {0x2E, u"Description",    u"SenderDescription", R::AsStored},
    {0x2F, u"Enterprise",     u"Enterprise",        R::AsStored},
    {0x30, u"Data: OID",      u"VarOid",            R::AsStored},
    {0x31, u"Data: String",   u"VarString",         R::AsStored},
    {0x32, u"Data: Value",    u"VarValue",          R::AsStored},
};

// Block for the combined record view, codes 0x33 to 0x3C; it is the only table whose Timestamp
// column uses LocaleDate instead of Date.
constexpr COLUMN_DEF COLUMNS_ALL[] = {
    {0x33, u"Prime Key",      u"PrimeKey",        R::Key},
    {0x34, u"Internal Flags", u"Flags",           R::Hex},
    {0x35, u"Read",           u"Read",            R::YesNo},
    {0x36, u"From (Address)", u"ReceivedAddress", R::AsStored},
    {0x37, u"From",           u"ReceivedName",    R::AsStored},
    {0x38, u"Timestamp",      u"Timestamp",       R::LocaleDate},
    {0x39, u"Record Type",    u"RecordType",      R::AsStored},
    {0x3A, u"Severity",       u"Severity",        R::AsStored},
    {0x3B, u"Database Link",  u"RecordLink",      R::AsStored},
    {0x3C, u"Text",           u"RecordText",      R::RecordText},
};

// OpenVMS block, codes 0x3D to 0x4A; its flag column is titled "Flags" rather than "Internal
// Flags", and Username uses the FirstWord rule.
constexpr COLUMN_DEF COLUMNS_OPENVMS[] = {
    {0x3D, u"Prime Key",      u"PrimeKey",        R::Key},
    {0x3E, u"Flags",          u"Flags",           R::Hex},
    {0x3F, u"Read",           u"Read",            R::YesNo},
    {0x40, u"From (Address)", u"ReceivedAddress", R::AsStored},
    {0x41, u"From",           u"ReceivedName",    R::AsStored},
    {0x42, u"Timestamp",      u"Timestamp",       R::Date},
    {0x43, u"Archived",       u"TimeWritten",     R::Date},
    {0x44, u"Nodename",       u"Nodename",        R::AsStored},
    {0x45, u"Type",           u"Type",            R::AsStored},
    {0x46, u"Subtype",        u"Subtype",         R::AsStored},
    {0x47, u"Event",          u"Event",           R::AsStored},
    {0x48, u"Username",       u"Username",        R::FirstWord},
    {0x49, u"Information",    u"Information",     R::AsStored},
    {0x4A, u"Message",        u"Message",         R::AsStored},
};

// The report view builds the texts of these columns itself; the rules say what the members hold.
constexpr COLUMN_DEF COLUMNS_OTHER[] = {
    {0x4B, {}, u"PrimeKey", R::Key},         {0x4C, {}, u"Flags", R::Hex},
    {0x4D, {}, u"Read", R::YesNo},           {0x4E, {}, u"ReceivedAddress", R::AsStored},
    {0x4F, {}, u"ReceivedName", R::AsStored}, {0x50, {}, u"Timestamp", R::Date},
    {0x51, {}, u"Severity", R::AsStored},    {0x52, {}, u"RecordType", R::AsStored},
    {0x53, {}, u"RecordText", R::AsStored},
    {0x54, {}, u"String32001", R::AsStored}, {0x55, {}, u"String32002", R::AsStored},
    {0x56, {}, u"String32003", R::AsStored}, {0x57, {}, u"String32004", R::AsStored},
    {0x58, {}, u"String32005", R::AsStored}, {0x59, {}, u"String32006", R::AsStored},
    {0x5A, {}, u"String32007", R::AsStored}, {0x5B, {}, u"String32008", R::AsStored},
    {0x5C, {}, u"String32009", R::AsStored}, {0x5D, {}, u"String32010", R::AsStored},
    {0x5E, {}, u"String32011", R::AsStored}, {0x5F, {}, u"String32012", R::AsStored},
    {0x60, {}, u"String64001", R::AsStored}, {0x61, {}, u"String64002", R::AsStored},
    {0x62, {}, u"String64003", R::AsStored}, {0x63, {}, u"String64004", R::AsStored},
    {0x64, {}, u"String64005", R::AsStored}, {0x65, {}, u"String64006", R::AsStored},
    {0x66, {}, u"String64007", R::AsStored}, {0x67, {}, u"String64008", R::AsStored},
    {0x68, {}, u"String64009", R::AsStored}, {0x69, {}, u"String64010", R::AsStored},
    {0x6A, {}, u"String64011", R::AsStored}, {0x6B, {}, u"String64012", R::AsStored},
    {0x6C, {}, u"String128001", R::AsStored}, {0x6D, {}, u"String128002", R::AsStored},
    {0x6E, {}, u"String128003", R::AsStored}, {0x6F, {}, u"String128004", R::AsStored},
    {0x70, {}, u"String128005", R::AsStored}, {0x71, {}, u"String128006", R::AsStored},
    {0x72, {}, u"String255001", R::AsStored}, {0x73, {}, u"String255002", R::AsStored},
    {0x74, {}, u"String255003", R::AsStored}, {0x75, {}, u"String255004", R::AsStored},
    {0x76, {}, u"String255005", R::AsStored}, {0x77, {}, u"String255006", R::AsStored},
    {0x78, {}, u"Memo001", R::AsStored},     {0x79, {}, u"Memo002", R::AsStored},
    {0x7A, {}, u"Memo003", R::AsStored},     {0x7B, {}, u"Memo004", R::AsStored},
    {0x7C, {}, u"Date001", R::Date},         {0x7D, {}, u"Date002", R::Date},
    {0x7E, {}, u"Date003", R::Date},         {0x7F, {}, u"Date004", R::Date},
    {0x80, {}, u"Integer001", R::AsStored},  {0x81, {}, u"Integer002", R::AsStored},
    {0x82, {}, u"Integer003", R::AsStored},  {0x83, {}, u"Integer004", R::AsStored},
    {0x84, {}, u"Integer005", R::AsStored},  {0x85, {}, u"Integer006", R::AsStored},
};

// 0x87 names no member; 0x8D and 0x8E repeat the remark.
constexpr COLUMN_DEF COLUMNS_SYS_AUDIT[] = {
    {0x86, {}, u"PrimeKey",       R::Key},
    {0x87, {}, {},                R::Empty},
    {0x88, {}, u"TimestampStart", R::Date},
    {0x89, {}, u"TimestampEnd",   R::Date},
    {0x8A, {}, u"Category",       R::AsStored},
    {0x8B, {}, u"Title",          R::AsStored},
    {0x8C, {}, u"Remark",         R::AsStored},
    {0x8D, {}, u"Remark",         R::AsStored},
    {0x8E, {}, u"Remark",         R::AsStored},
    {0x8F, {}, u"SysName",        R::AsStored},
    {0x90, {}, u"SysPlatform",    R::AsStored},
    {0x91, {}, u"SysUsername",    R::AsStored},
    {0x92, {}, u"Data",           R::AsStored},
    {0x93, {}, u"Fields",         R::AsStored},
    {0x94, {}, u"Input",          R::AsStored},
};
// clang-format on

constexpr bool Contiguous(std::span<const COLUMN_DEF> columns, ColumnCode nFirst, ColumnCode nLast)
{
    // A table must hold exactly one row per code in its range; for Windows that is 0x13 - 0x00 + 1
    // = 20 rows.
    if (columns.size() != size_t(nLast - nFirst + 1))
        return false;
    // Row i must carry code nFirst + i, so codes rise by one with no gap, repeat or swap; that is
    // what lets FindColumn index a row by its offset from the first code.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].nCode != nFirst + i)
            return false;
    }
    // Size and every code matched, so the table covers the range exactly.
    return true;
}

// Each check fails the build if a table and its header constants drift apart, for example when a
// row is added without moving the kind's last code. They do not check that one kind's block starts
// right after the previous one ends; FindColumn relies on that as well.
static_assert(Contiguous(COLUMNS_WINDOWS, COLUMN_CODE_WINDOWS_FIRST, COLUMN_CODE_WINDOWS_LAST));
static_assert(Contiguous(COLUMNS_SYSLOG, COLUMN_CODE_SYSLOG_FIRST, COLUMN_CODE_SYSLOG_LAST));
static_assert(Contiguous(COLUMNS_SNMP, COLUMN_CODE_SNMP_FIRST, COLUMN_CODE_SNMP_LAST));
static_assert(Contiguous(COLUMNS_ALL, COLUMN_CODE_ALL_FIRST, COLUMN_CODE_ALL_LAST));
static_assert(Contiguous(COLUMNS_OPENVMS, COLUMN_CODE_OPENVMS_FIRST, COLUMN_CODE_OPENVMS_LAST));
static_assert(Contiguous(COLUMNS_OTHER, COLUMN_CODE_OTHER_FIRST, COLUMN_CODE_OTHER_LAST));
// The system-audit block, 0x86 to 0x94, is the last one, so any code above 0x94 belongs to no
// table.
static_assert(Contiguous(COLUMNS_SYS_AUDIT, COLUMN_CODE_SYS_AUDIT_FIRST, COLUMN_CODE_SYS_AUDIT_LAST));

// In the order of ColumnKind.
const std::array<std::span<const COLUMN_DEF>, 7> ALL_KINDS = {
    COLUMNS_WINDOWS, COLUMNS_SYSLOG, COLUMNS_SNMP,      COLUMNS_ALL,
    COLUMNS_OPENVMS, COLUMNS_OTHER,  COLUMNS_SYS_AUDIT,
};

} // namespace

// Returns the whole table of one kind, in code order, for callers that walk all columns of a
// record type.
std::span<const COLUMN_DEF> Columns(ColumnKind kind)
{
    // The position in ALL_KINDS is the kind's numeric value, so a new kind must be added to
    // ColumnKind and to ALL_KINDS at the same position.
    return ALL_KINDS[size_t(kind)];
}

// Maps any column code to its row without a search inside the table: it finds the first kind whose
// last code is not below nCode, then indexes by the offset from that kind's first code.
const COLUMN_DEF* FindColumn(ColumnCode nCode)
{
    // The kinds follow each other without gaps from code 0.
    for (const std::span<const COLUMN_DEF> columns : ALL_KINDS) {
        // Kinds are visited in rising code order, so the first block whose last code reaches nCode
        // is the one holding it. Example: 0x16 is above Windows' last code 0x13 but not above
        // Syslog's 0x20, giving index 0x16 - 0x14 = 2, the Syslog "Read" row.
        if (nCode <= columns.back().nCode)
            return &columns[nCode - columns.front().nCode];
    }
    // Reached only when nCode is past the last block's final code 0x94; callers must handle the
    // null pointer.
    return nullptr;
}

// Gives the display title for a column code, as used where only the code is stored.
QString ColumnTitle(ColumnCode nCode)
{
    // A code past the last block yields no row, and no title follows from it.
    const COLUMN_DEF* pColumn = FindColumn(nCode);
    // An unknown code returns a default-constructed QString; rows in the tables with no title give
    // whatever empty text their title converts to.
    return pColumn ? pColumn->strTitle.toString() : QString();
}
