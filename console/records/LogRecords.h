// The record classes: one row of a log table in memory, one class per table. The database layer
// clears a record and fills it from a row, or writes a row from it; the report windows keep
// records by prime key and show them.
//
// Each class is made from its member list below, X(kind, Name, column), in declaration order:
// every member with a column has the accessor Get<Name>, which returns a modifiable reference
// (and a const one on a const record). Kinds:
// - DATE: a date-time, now at construction and at Clear;
// - ZERO_DATE: a date-time, the zero date-time (day 0) at construction, now at Clear;
// - LONG: a 32-bit integer (the database's integer columns), 0 at construction and at Clear;
// - LONG_UNREAD: as LONG, but a full-row read leaves it alone (the reader fills it separately);
// - TEXT: a text, empty at construction and at Clear;
// - NAME: a text that no column holds (filled by the reader of the row), with its accessor;
// - RESERVED_BOOL / RESERVED: a BOOL / integer without accessor or column, carried by copies.
// "Now" is the installed clock's local time to the second.
//
// The members and their tables are header only, for the database layer that fills records when it
// reads rows; the column texts, the All Data conversion and the numbered-field text form are in
// LogRecords.cpp.
#pragma once

#include "console/records/ColumnCodes.h"

#include "Common/Clock.h"

#include "platform/oledate/OleDateTime.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <span>
#include <type_traits>

// clang-format off
#define TARVEX_RECORD_WINDOWS(X) \
    X(DATE,          Archived,          FLD_ARCHIVED) \
    X(DATE,          TimeGenerated,     FLD_TIME_GENERATED) \
    X(DATE,          TimeWritten,       FLD_TIME_WRITTEN) \
    X(RESERVED_BOOL, Reserved1,         -) \
    X(RESERVED_BOOL, Reserved2,         -) \
    X(RESERVED_BOOL, Reserved3,         -) \
    X(LONG,          Flags,             FLD_FLAGS) \
    X(LONG,          Read,              FLD_READ) \
    X(LONG,          RecordNumber,      FLD_RECORD_NUMBER) \
    X(LONG,          EventID,           FLD_EVENT_ID) \
    X(LONG,          EventType,         FLD_EVENT_TYPE) \
    X(LONG,          PrimeKey,          FLD_PRIME_KEY) \
    X(TEXT,          Logfile,           FLD_LOGFILE) \
    X(TEXT,          MachineName,       FLD_MACHINE_NAME) \
    X(TEXT,          EventCategory,     FLD_EVENT_CATEGORY) \
    X(TEXT,          SourceName,        FLD_SOURCE_NAME) \
    X(TEXT,          HostComputerName,  FLD_HOST_COMPUTER_NAME) \
    X(TEXT,          HostDescription,   FLD_HOST_DESCRIPTION) \
    X(TEXT,          Username,          FLD_USERNAME) \
    X(TEXT,          ReceivedAddress,   FLD_RECEIVED_ADDRESS) \
    X(TEXT,          ReceivedName,      FLD_RECEIVED_NAME) \
    X(TEXT,          Data,              FLD_DATA) \
    X(TEXT,          Text,              FLD_TEXT)

#define TARVEX_RECORD_SYSLOG(X) \
    X(DATE,          Timestamp,         FLD_TIMESTAMP) \
    X(DATE,          TimeWritten,       FLD_TIME_WRITTEN) \
    X(RESERVED_BOOL, Reserved1,         -) \
    X(RESERVED_BOOL, Reserved2,         -) \
    X(RESERVED_BOOL, Reserved3,         -) \
    X(LONG,          Flags,             FLD_FLAGS) \
    X(LONG,          Read,              FLD_READ) \
    X(LONG,          PrimeKey,          FLD_PRIME_KEY) \
    X(LONG,          Facility,          FLD_FACILITY) \
    X(LONG,          Severity,          FLD_SEVERITY) \
    X(NAME,          FacilityName,      -) \
    X(NAME,          SeverityName,      -) \
    X(TEXT,          Hostname,          FLD_HOSTNAME) \
    X(TEXT,          Process,           FLD_PROCESS) \
    X(TEXT,          Message,           FLD_MESSAGE) \
    X(TEXT,          Original,          FLD_ORIGINAL) \
    X(TEXT,          ReceivedAddress,   FLD_RECEIVED_ADDRESS) \
    X(TEXT,          ReceivedName,      FLD_RECEIVED_NAME)

#define TARVEX_RECORD_SNMP(X) \
    X(DATE,          TimeWritten,       FLD_TIME_WRITTEN) \
    X(LONG,          Flags,             FLD_FLAGS) \
    X(LONG,          Read,              FLD_READ) \
    X(LONG,          PrimeKey,          FLD_PRIME_KEY) \
    X(TEXT,          ReceivedAddress,   FLD_RECEIVED_ADDRESS) \
    X(TEXT,          ReceivedName,      FLD_RECEIVED_NAME) \
    X(TEXT,          Trap,              FLD_TRAP) \
    X(TEXT,          Community,         FLD_COMMUNITY) \
    X(TEXT,          Enterprise,        FLD_ENTERPRISE) \
    X(TEXT,          SenderName,        FLD_SENDER_NAME) \
    X(TEXT,          SenderDescription, FLD_SENDER_DESCRIPTION) \
    X(TEXT,          SenderContact,     FLD_SENDER_CONTACT) \
    X(TEXT,          SenderLocation,    FLD_SENDER_LOCATION) \
    X(TEXT,          AgentAddress,      FLD_AGENT_ADDRESS) \
    X(TEXT,          Timestamp,         FLD_TIMESTAMP) \
    X(TEXT,          VarOid,            FLD_VAR_OID) \
    X(TEXT,          VarString,         FLD_VAR_STRING) \
    X(TEXT,          VarValue,          FLD_VAR_VALUE)

#define TARVEX_RECORD_OPENVMS(X) \
    X(DATE,          Timestamp,         FLD_TIMESTAMP) \
    X(DATE,          TimeWritten,       FLD_TIMEWRITTEN) \
    X(LONG,          Flags,             FLD_FLAGS) \
    X(LONG,          Read,              FLD_READ) \
    X(LONG,          PrimeKey,          FLD_PRIME_KEY) \
    X(TEXT,          Event,             FLD_EVENT) \
    X(TEXT,          Information,       FLD_INFORMATION) \
    X(TEXT,          Message,           FLD_MESSAGE) \
    X(TEXT,          Nodename,          FLD_NODENAME) \
    X(TEXT,          Subtype,           FLD_SUBTYPE) \
    X(TEXT,          Type,              FLD_TYPE) \
    X(TEXT,          Username,          FLD_USERNAME) \
    X(TEXT,          ReceivedAddress,   FLD_RECEIVED_ADDR) \
    X(TEXT,          ReceivedName,      FLD_RECEIVED_NAME)

// Grouped by type, each group in the alphabetical order of its column names.
#define TARVEX_RECORD_OTHER(X) \
    X(ZERO_DATE,     Date001,           FLD_DATE_001) \
    X(ZERO_DATE,     Date002,           FLD_DATE_002) \
    X(ZERO_DATE,     Date003,           FLD_DATE_003) \
    X(ZERO_DATE,     Date004,           FLD_DATE_004) \
    X(DATE,          Timestamp,         FLD_TIMESTAMP) \
    X(TEXT,          Memo001,           FLD_MEMO_001) \
    X(TEXT,          Memo002,           FLD_MEMO_002) \
    X(TEXT,          Memo003,           FLD_MEMO_003) \
    X(TEXT,          Memo004,           FLD_MEMO_004) \
    X(TEXT,          ReceivedAddress,   FLD_RECEIVED_ADDRESS) \
    X(TEXT,          ReceivedName,      FLD_RECEIVED_NAME) \
    X(TEXT,          RecordText,        FLD_RECORD_TEXT) \
    X(TEXT,          RecordType,        FLD_RECORD_TYPE) \
    X(TEXT,          Severity,          FLD_SEVERITY) \
    X(TEXT,          String128001,      FLD_STRING_128_001) \
    X(TEXT,          String128002,      FLD_STRING_128_002) \
    X(TEXT,          String128003,      FLD_STRING_128_003) \
    X(TEXT,          String128004,      FLD_STRING_128_004) \
    X(TEXT,          String128005,      FLD_STRING_128_005) \
    X(TEXT,          String128006,      FLD_STRING_128_006) \
    X(TEXT,          String255001,      FLD_STRING_255_001) \
    X(TEXT,          String255002,      FLD_STRING_255_002) \
    X(TEXT,          String255003,      FLD_STRING_255_003) \
    X(TEXT,          String255004,      FLD_STRING_255_004) \
    X(TEXT,          String255005,      FLD_STRING_255_005) \
    X(TEXT,          String255006,      FLD_STRING_255_006) \
    X(TEXT,          String32001,       FLD_STRING_32_001) \
    X(TEXT,          String32002,       FLD_STRING_32_002) \
    X(TEXT,          String32003,       FLD_STRING_32_003) \
    X(TEXT,          String32004,       FLD_STRING_32_004) \
    X(TEXT,          String32005,       FLD_STRING_32_005) \
    X(TEXT,          String32006,       FLD_STRING_32_006) \
    X(TEXT,          String32007,       FLD_STRING_32_007) \
    X(TEXT,          String32008,       FLD_STRING_32_008) \
    X(TEXT,          String32009,       FLD_STRING_32_009) \
    X(TEXT,          String32010,       FLD_STRING_32_010) \
    X(TEXT,          String32011,       FLD_STRING_32_011) \
    X(TEXT,          String32012,       FLD_STRING_32_012) \
    X(TEXT,          String64001,       FLD_STRING_64_001) \
    X(TEXT,          String64002,       FLD_STRING_64_002) \
    X(TEXT,          String64003,       FLD_STRING_64_003) \
    X(TEXT,          String64004,       FLD_STRING_64_004) \
    X(TEXT,          String64005,       FLD_STRING_64_005) \
    X(TEXT,          String64006,       FLD_STRING_64_006) \
    X(TEXT,          String64007,       FLD_STRING_64_007) \
    X(TEXT,          String64008,       FLD_STRING_64_008) \
    X(TEXT,          String64009,       FLD_STRING_64_009) \
    X(TEXT,          String64010,       FLD_STRING_64_010) \
    X(TEXT,          String64011,       FLD_STRING_64_011) \
    X(TEXT,          String64012,       FLD_STRING_64_012) \
    X(LONG,          Flags,             FLD_FLAGS) \
    X(LONG,          Integer001,        FLD_INTEGER_001) \
    X(LONG,          Integer002,        FLD_INTEGER_002) \
    X(LONG,          Integer003,        FLD_INTEGER_003) \
    X(LONG,          Integer004,        FLD_INTEGER_004) \
    X(LONG,          Integer005,        FLD_INTEGER_005) \
    X(LONG,          Integer006,        FLD_INTEGER_006) \
    X(LONG,          PrimeKey,          FLD_PRIME_KEY) \
    X(LONG,          Read,              FLD_READ)

#define TARVEX_RECORD_ALL(X) \
    X(DATE,          Timestamp,         FLD_TIMESTAMP) \
    X(LONG,          Flags,             FLD_FLAGS) \
    X(LONG,          Read,              FLD_READ) \
    X(LONG,          PrimeKey,          FLD_PRIME_KEY) \
    X(TEXT,          ReceivedAddress,   FLD_RECEIVED_ADDRESS) \
    X(TEXT,          ReceivedName,      FLD_RECEIVED_NAME) \
    X(TEXT,          Severity,          FLD_SEVERITY) \
    X(TEXT,          RecordType,        FLD_RECORD_TYPE) \
    X(TEXT,          RecordLink,        FLD_RECORD_LINK) \
    X(TEXT,          RecordText,        FLD_RECORD_TEXT)

// The binary column FLD_SYS_AUDIT_BINARY is no member: the database layer reads it separately.
#define TARVEX_RECORD_SYS_AUDIT(X) \
    X(DATE,          TimestampStored,   FLD_SYS_AUDIT_TIMESTAMP_STORED) \
    X(DATE,          TimestampStart,    FLD_SYS_AUDIT_TIMESTAMP_START) \
    X(DATE,          TimestampEnd,      FLD_SYS_AUDIT_TIMESTAMP_END) \
    X(RESERVED,      Reserved1,         -) \
    X(RESERVED,      Reserved2,         -) \
    X(RESERVED,      Reserved3,         -) \
    X(LONG_UNREAD,     Zipped,            FLD_SYS_AUDIT_ZIPPED) \
    X(LONG,          PrimeKey,          FLD_SYS_AUDIT_PRIME_KEY) \
    X(LONG,          Detail,            FLD_SYS_AUDIT_DETAIL) \
    X(TEXT,          Title,             FLD_SYS_AUDIT_TITLE) \
    X(TEXT,          Category,          FLD_SYS_AUDIT_CATEGORY) \
    X(TEXT,          Remark,            FLD_SYS_AUDIT_REMARK) \
    X(TEXT,          SysAddress,        FLD_SYS_AUDIT_SYS_ADDRESS) \
    X(TEXT,          SysHostname,       FLD_SYS_AUDIT_SYS_HOSTNAME) \
    X(TEXT,          SysName,           FLD_SYS_AUDIT_SYS_NAME) \
    X(TEXT,          SysPlatform,       FLD_SYS_AUDIT_SYS_PLATFORM) \
    X(TEXT,          SysUsername,       FLD_SYS_AUDIT_SYS_USERNAME) \
    X(TEXT,          Data,              FLD_SYS_AUDIT_DATA) \
    X(TEXT,          Fields,            FLD_SYS_AUDIT_FIELDS) \
    X(TEXT,          Input,             FLD_SYS_AUDIT_INPUT)
// clang-format on

// The current local time to the second, as the records keep it.
inline COleDateTime LogRecordNow()
{
    return COleDateTime(CClock::Get().Now());
}

// ---- The field table of a record class ------------------------------------------------------------

// What a field of a record holds.
enum class RecordFieldType
{
    Date,
    Long,
    Text,
};

// One field of a record class with an accessor: its name (the accessor without "Get"), the column
// that holds it (empty for a field that no column holds), and the member. The database layer reads
// rows into records and writes records into rows by these tables; the report lists show records
// by them.
template <typename Record> struct RECORD_FIELD
{
    QStringView strName;
    QStringView strColumn;
    RecordFieldType type;
    // False for a field that reading a row leaves as it is (the system-audit compression flag).
    bool bReadFromRow = true;
    COleDateTime Record::*pDate = nullptr;
    int Record::*pLong = nullptr;
    QString Record::*pText = nullptr;
};

// What a member of the numbered-field text form holds.
enum class RecordMemberType
{
    Date,
    Long,
    Bool,
    Text,
};

// One member of a record class, reserved members included, for the numbered-field text form.
template <typename Record> struct RECORD_MEMBER
{
    RecordMemberType type;
    COleDateTime Record::*pDate = nullptr;
    int Record::*pLong = nullptr;
    QString Record::*pText = nullptr;
};

// The severity texts of All Data rows, as their summaries name them: the Windows event types give
// "Audit Success" and "Audit Failure". The side bar offers them in this order.
inline constexpr QStringView ALL_DATA_SEVERITIES[] = {
    u"Error", u"Warning", u"Success", u"Information", u"Audit Success", u"Audit Failure", u"Unknown"};

// The user's short date and time of a date-time, joined by a blank ("%s %s").
QString FormatRecordDateTime(const COleDateTime& dateTime);
// The text of an All Data or Other row on one line, folded by the record type of its detail row:
// "Windows" and "OpenVMS" texts are folded as their own lists fold them, any other type is kept.
QString FoldRecordText(QStringView strRecordType, const QString& strText);

// ---- What the member lists expand to ----------------------------------------------------------

#define TARVEX_RECORD_MEMBER_DATE(Name) COleDateTime m_dt##Name;
#define TARVEX_RECORD_MEMBER_ZERO_DATE(Name) COleDateTime m_dt##Name;
#define TARVEX_RECORD_MEMBER_LONG(Name) int m_n##Name = 0;
#define TARVEX_RECORD_MEMBER_LONG_UNREAD(Name) int m_n##Name = 0;
#define TARVEX_RECORD_MEMBER_TEXT(Name) QString m_str##Name;
#define TARVEX_RECORD_MEMBER_NAME(Name) QString m_str##Name;
#define TARVEX_RECORD_MEMBER_RESERVED_BOOL(Name) BOOL m_b##Name = FALSE;
#define TARVEX_RECORD_MEMBER_RESERVED(Name) int m_n##Name = 0;
#define TARVEX_RECORD_MEMBER(kind, Name, column) TARVEX_RECORD_MEMBER_##kind(Name)

#define TARVEX_RECORD_ACCESSORS_OF(Type, member, Name)                                                       \
    Type& Get##Name()                                                                                        \
    {                                                                                                        \
        return member;                                                                                       \
    }                                                                                                        \
    const Type& Get##Name() const                                                                            \
    {                                                                                                        \
        return member;                                                                                       \
    }
#define TARVEX_RECORD_ACCESSOR_DATE(Name) TARVEX_RECORD_ACCESSORS_OF(COleDateTime, m_dt##Name, Name)
#define TARVEX_RECORD_ACCESSOR_ZERO_DATE(Name) TARVEX_RECORD_ACCESSORS_OF(COleDateTime, m_dt##Name, Name)
#define TARVEX_RECORD_ACCESSOR_LONG(Name) TARVEX_RECORD_ACCESSORS_OF(int, m_n##Name, Name)
#define TARVEX_RECORD_ACCESSOR_LONG_UNREAD(Name) TARVEX_RECORD_ACCESSORS_OF(int, m_n##Name, Name)
#define TARVEX_RECORD_ACCESSOR_TEXT(Name) TARVEX_RECORD_ACCESSORS_OF(QString, m_str##Name, Name)
#define TARVEX_RECORD_ACCESSOR_NAME(Name) TARVEX_RECORD_ACCESSORS_OF(QString, m_str##Name, Name)
#define TARVEX_RECORD_ACCESSOR_RESERVED_BOOL(Name)
#define TARVEX_RECORD_ACCESSOR_RESERVED(Name)
#define TARVEX_RECORD_ACCESSOR(kind, Name, column) TARVEX_RECORD_ACCESSOR_##kind(Name)

// At construction; integers and texts have their initialisers already.
#define TARVEX_RECORD_INIT_DATE(Name) m_dt##Name = now;
#define TARVEX_RECORD_INIT_ZERO_DATE(Name)
#define TARVEX_RECORD_INIT_LONG(Name)
#define TARVEX_RECORD_INIT_LONG_UNREAD(Name)
#define TARVEX_RECORD_INIT_TEXT(Name)
#define TARVEX_RECORD_INIT_NAME(Name)
#define TARVEX_RECORD_INIT_RESERVED_BOOL(Name)
#define TARVEX_RECORD_INIT_RESERVED(Name)
#define TARVEX_RECORD_INIT(kind, Name, column) TARVEX_RECORD_INIT_##kind(Name)

#define TARVEX_RECORD_CLEAR_DATE(Name) m_dt##Name = now;
#define TARVEX_RECORD_CLEAR_ZERO_DATE(Name) m_dt##Name = now;
#define TARVEX_RECORD_CLEAR_LONG(Name) m_n##Name = 0;
#define TARVEX_RECORD_CLEAR_LONG_UNREAD(Name) m_n##Name = 0;
#define TARVEX_RECORD_CLEAR_TEXT(Name) m_str##Name.clear();
#define TARVEX_RECORD_CLEAR_NAME(Name) m_str##Name.clear();
#define TARVEX_RECORD_CLEAR_RESERVED_BOOL(Name) m_b##Name = FALSE;
#define TARVEX_RECORD_CLEAR_RESERVED(Name) m_n##Name = 0;
#define TARVEX_RECORD_CLEAR(kind, Name, column) TARVEX_RECORD_CLEAR_##kind(Name)

#define TARVEX_RECORD_FIELD_DATE(Name, column)                                                               \
    {u"" #Name, u"" #column, RecordFieldType::Date, true, &ThisRecord::m_dt##Name, nullptr, nullptr},
#define TARVEX_RECORD_FIELD_ZERO_DATE TARVEX_RECORD_FIELD_DATE
#define TARVEX_RECORD_FIELD_LONG(Name, column)                                                               \
    {u"" #Name, u"" #column, RecordFieldType::Long, true, nullptr, &ThisRecord::m_n##Name, nullptr},
#define TARVEX_RECORD_FIELD_LONG_UNREAD(Name, column)                                                        \
    {u"" #Name, u"" #column, RecordFieldType::Long, false, nullptr, &ThisRecord::m_n##Name, nullptr},
#define TARVEX_RECORD_FIELD_TEXT(Name, column)                                                               \
    {u"" #Name, u"" #column, RecordFieldType::Text, true, nullptr, nullptr, &ThisRecord::m_str##Name},
#define TARVEX_RECORD_FIELD_NAME(Name, column)                                                               \
    {u"" #Name, {}, RecordFieldType::Text, false, nullptr, nullptr, &ThisRecord::m_str##Name},
#define TARVEX_RECORD_FIELD_RESERVED_BOOL(Name, column)
#define TARVEX_RECORD_FIELD_RESERVED(Name, column)
#define TARVEX_RECORD_FIELD(kind, Name, column) TARVEX_RECORD_FIELD_##kind(Name, column)

#define TARVEX_RECORD_ENTRY_DATE(Name) {RecordMemberType::Date, &ThisRecord::m_dt##Name, nullptr, nullptr},
#define TARVEX_RECORD_ENTRY_ZERO_DATE TARVEX_RECORD_ENTRY_DATE
#define TARVEX_RECORD_ENTRY_LONG(Name) {RecordMemberType::Long, nullptr, &ThisRecord::m_n##Name, nullptr},
#define TARVEX_RECORD_ENTRY_LONG_UNREAD TARVEX_RECORD_ENTRY_LONG
#define TARVEX_RECORD_ENTRY_RESERVED TARVEX_RECORD_ENTRY_LONG
#define TARVEX_RECORD_ENTRY_RESERVED_BOOL(Name)                                                              \
    {RecordMemberType::Bool, nullptr, &ThisRecord::m_b##Name, nullptr},
#define TARVEX_RECORD_ENTRY_TEXT(Name) {RecordMemberType::Text, nullptr, nullptr, &ThisRecord::m_str##Name},
#define TARVEX_RECORD_ENTRY_NAME TARVEX_RECORD_ENTRY_TEXT
#define TARVEX_RECORD_ENTRY(kind, Name, column) TARVEX_RECORD_ENTRY_##kind(Name)

// The body of a record class: constructor, copies and moves, Clear (which runs the class's AfterClear, if
// any), the accessors and the members. VIRTUAL is "virtual" for the classes with a virtual
// destructor, empty for the plain structures.
#define TARVEX_LOG_RECORD_BODY(CLASS, FIELDS, VIRTUAL)                                                       \
public:                                                                                                      \
    using ThisRecord = CLASS;                                                                                \
    CLASS()                                                                                                  \
    {                                                                                                        \
        [[maybe_unused]] const COleDateTime now = LogRecordNow();                                            \
        FIELDS(TARVEX_RECORD_INIT)                                                                           \
    }                                                                                                        \
    CLASS(const CLASS&) = default;                                                                           \
    CLASS& operator=(const CLASS&) = default;                                                                \
    CLASS(CLASS&&) noexcept = default;                                                                       \
    CLASS& operator=(CLASS&&) noexcept = default;                                                            \
    VIRTUAL ~CLASS() = default;                                                                              \
    void Clear()                                                                                             \
    {                                                                                                        \
        Clear(LogRecordNow());                                                                               \
    }                                                                                                        \
    /* As Clear, with the time given as now: a reader that fills every date from a row needs */              \
    /* no clock reading per row. */                                                                          \
    void Clear(const COleDateTime& now)                                                                      \
    {                                                                                                        \
        FIELDS(TARVEX_RECORD_CLEAR)                                                                          \
        AfterClear();                                                                                        \
    }                                                                                                        \
    FIELDS(TARVEX_RECORD_ACCESSOR)                                                                           \
    /* Every field with an accessor, in declaration order. */                                                \
    static std::span<const RECORD_FIELD<CLASS>> Fields()                                                     \
    {                                                                                                        \
        static constexpr RECORD_FIELD<CLASS> FIELD_TABLE[] = {FIELDS(TARVEX_RECORD_FIELD)};                  \
        return FIELD_TABLE;                                                                                  \
    }                                                                                                        \
    /* Every member, reserved ones included, in declaration order. */                                        \
    static std::span<const RECORD_MEMBER<CLASS>> Members()                                                   \
    {                                                                                                        \
        static constexpr RECORD_MEMBER<CLASS> MEMBER_TABLE[] = {FIELDS(TARVEX_RECORD_ENTRY)};                \
        return MEMBER_TABLE;                                                                                 \
    }                                                                                                        \
    /* The user's short date and time (not bound to a record). */                                            \
    static QString FormatDateTime(const COleDateTime& dateTime)                                              \
    {                                                                                                        \
        return FormatRecordDateTime(dateTime);                                                               \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    FIELDS(TARVEX_RECORD_MEMBER)

// The column text of a code of the record's own kind: strText as the list shows it (bSortable: keys
// and date-times written so that they order as text), strFullText the unshortened text of a
// "Text" column and for every other column the same as strText. A code of another kind empties
// both.
#define TARVEX_RECORD_COLUMN_TEXT                                                                            \
    void GetColumnText(ColumnCode nCode, BOOL bSortable, QString& strText, QString& strFullText) const;

// The numbered-field text form: a "#" header line with the record type, then one line "%03d %s"
// per member in declaration order, reserved members included. ReadText clears the record first;
// lines of members that the text does not have leave them cleared.
#define TARVEX_RECORD_TEXT_FORM                                                                              \
    void WriteText(QStringList& astrLines) const;                                                            \
    void ReadText(const QStringList& astrLines);

// One Windows event-log entry (TAB_WINDOWS_001); a plain structure.
class CLogRecordWindows
{
    TARVEX_LOG_RECORD_BODY(CLogRecordWindows, TARVEX_RECORD_WINDOWS, )
    void AfterClear() {}

public:
    TARVEX_RECORD_COLUMN_TEXT
    TARVEX_RECORD_TEXT_FORM
    SeverityLevel GetSeverityLevel() const;
    // The text of the "Type" column.
    QString GetTypeName() const;
};

// One Syslog message (TAB_SYSLOG_001). The facility and severity names are filled by the
// database layer's Syslog read.
class CLogRecordSyslog
{
    TARVEX_LOG_RECORD_BODY(CLogRecordSyslog, TARVEX_RECORD_SYSLOG, virtual)
    // A cleared record is a user-level information message; a new one has 0 for both.
    void AfterClear()
    {
        m_nFacility = 1;
        m_nSeverity = 6;
    }

public:
    TARVEX_RECORD_COLUMN_TEXT
    TARVEX_RECORD_TEXT_FORM
    SeverityLevel GetSeverityLevel() const;
};

// One SNMP trap (TAB_SNMP_001).
class CLogRecordSNMP
{
    TARVEX_LOG_RECORD_BODY(CLogRecordSNMP, TARVEX_RECORD_SNMP, virtual)
    void AfterClear() {}

public:
    TARVEX_RECORD_COLUMN_TEXT
    TARVEX_RECORD_TEXT_FORM
    SeverityLevel GetSeverityLevel() const { return SEVERITY_TRAP; }
};

// One OpenVMS audit record (TAB_VMS_001).
class CLogRecordOpenVMS
{
    TARVEX_LOG_RECORD_BODY(CLogRecordOpenVMS, TARVEX_RECORD_OPENVMS, virtual)
    void AfterClear() {}

public:
    TARVEX_RECORD_COLUMN_TEXT
    TARVEX_RECORD_TEXT_FORM
    SeverityLevel GetSeverityLevel() const { return SEVERITY_INFORMATION; }
    QString GetTimestampText() const { return FormatDateTime(m_dtTimestamp); }
};

// One record of another source (TAB_OTHER_004). The report view makes its column texts itself.
class CLogRecordOther
{
    TARVEX_LOG_RECORD_BODY(CLogRecordOther, TARVEX_RECORD_OTHER, virtual)
    void AfterClear() {}

public:
    SeverityLevel GetSeverityLevel() const { return SEVERITY_INFORMATION; }
    // 1 "Error", 2 "Warning", 3 "Information", any other number "Unknown".
    static QString GetSeverityText(int nSeverity);
};

// One All Data summary row (TAB_ALL_999).
class CLogRecordALL
{
    TARVEX_LOG_RECORD_BODY(CLogRecordALL, TARVEX_RECORD_ALL, virtual)
    void AfterClear() {}

public:
    TARVEX_RECORD_COLUMN_TEXT
    // By the severity text, compared without regard to case; 0 for a text without a level.
    SeverityLevel GetSeverityLevel() const;
    QString GetTimestampText() const { return FormatDateTime(m_dtTimestamp); }

    // This record becomes the summary of the detail record: cleared, then its time, severity,
    // type, text and a link "<detail table>:<detail key>". Its own key stays 0 until it is added.
    void SetFromWindows(const CLogRecordWindows& record);
    void SetFromSyslog(const CLogRecordSyslog& record);
    void SetFromSNMP(const CLogRecordSNMP& record);
    void SetFromOpenVMS(const CLogRecordOpenVMS& record);

    // The severity texts of the summaries.
    static QString GetWindowsTypeName(int nEventType);
    static QString GetSyslogSeverityName(int nSeverity);
    static QString GetSNMPSeverityName();
};

// One stored system-audit result (TAB_SYS_AUDIT_006); a plain structure. Clear sets all six
// integers to 0, the compression flag included.
class CLogRecordSysAudit
{
    TARVEX_LOG_RECORD_BODY(CLogRecordSysAudit, TARVEX_RECORD_SYS_AUDIT, )
    void AfterClear() {}

public:
    TARVEX_RECORD_COLUMN_TEXT
};

// Only the Windows and the system-audit records are plain structures.
static_assert(!std::is_polymorphic_v<CLogRecordWindows> && !std::is_polymorphic_v<CLogRecordSysAudit>);
static_assert(std::has_virtual_destructor_v<CLogRecordSyslog> &&
              std::has_virtual_destructor_v<CLogRecordSNMP> &&
              std::has_virtual_destructor_v<CLogRecordOpenVMS> &&
              std::has_virtual_destructor_v<CLogRecordOther> && std::has_virtual_destructor_v<CLogRecordALL>);

// A record is its texts, numbers and dates, none of which points into the record itself: a hash
// or list of records moves them by copying their bytes when it grows, not member by member.
Q_DECLARE_TYPEINFO(CLogRecordWindows, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(CLogRecordSyslog, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(CLogRecordSNMP, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(CLogRecordOpenVMS, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(CLogRecordOther, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(CLogRecordALL, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(CLogRecordSysAudit, Q_RELOCATABLE_TYPE);
