// The log database schema: every column of the eight log tables, in the order of the tables and,
// within a table, in the column order of the created table. The same rows say how the table
// recordsets bind each column (Recordsets.h), so the CREATE statements, the bind order and the
// member lists cannot drift apart.
//
// A row: X(condition, table, column, SQL type, length, key, index, index number, field, field length)
// - condition: "" for every database system, "oracle" for Oracle only, "!oracle" for all but Oracle;
// - length: characters of a text column, 0 for none;
// - key / index: 1 for the primary key / a column with an index "%s_IDX_%03d" (table, index number);
//   the two rows of a column with a variant per system share their index number;
// - field: how the table's recordset binds the column (LONG, TEXT, DATE, BINARY), NONE when it
//   does not bind that row; field length: the maximum a TEXT or BINARY field reads.
#pragma once

#include "platform/odbc/OdbcTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <iterator>
#include <span>

// clang-format off
#define TARVEX_TAB_ALL_999(X) \
    X("", TAB_ALL_999, FLD_PRIME_KEY,          SQL_INTEGER,     0,   1, 1,   0, LONG,     0) \
    X("", TAB_ALL_999, FLD_RECEIVED_ADDRESS,   SQL_VARCHAR,     255, 0, 0,   1, TEXT,   255) \
    X("", TAB_ALL_999, FLD_RECEIVED_NAME,      SQL_VARCHAR,     255, 0, 1,   2, TEXT,   255) \
    X("", TAB_ALL_999, FLD_FLAGS,              SQL_INTEGER,     0,   0, 0,   3, LONG,     0) \
    X("", TAB_ALL_999, FLD_READ,               SQL_INTEGER,     0,   0, 1,   4, LONG,     0) \
    X("", TAB_ALL_999, FLD_TIMESTAMP,          SQL_DATETIME,    0,   0, 1,   5, DATE,     0) \
    X("", TAB_ALL_999, FLD_SEVERITY,           SQL_VARCHAR,     32,  0, 1,   6, TEXT,   255) \
    X("", TAB_ALL_999, FLD_RECORD_TYPE,        SQL_VARCHAR,     32,  0, 1,   7, TEXT,   255) \
    X("", TAB_ALL_999, FLD_RECORD_LINK,        SQL_VARCHAR,     32,  0, 0,   8, TEXT,   255) \
    X("", TAB_ALL_999, FLD_RECORD_TEXT,        SQL_LONGVARCHAR, 0,   0, 0,   9, TEXT, 65536)

#define TARVEX_TAB_SNMP_001(X) \
    X("", TAB_SNMP_001, FLD_PRIME_KEY,          SQL_INTEGER,     0,   1, 1,  10, LONG,     0) \
    X("", TAB_SNMP_001, FLD_FLAGS,              SQL_INTEGER,     0,   0, 0,  11, LONG,     0) \
    X("", TAB_SNMP_001, FLD_READ,               SQL_INTEGER,     0,   0, 1,  12, LONG,     0) \
    X("", TAB_SNMP_001, FLD_RECEIVED_ADDRESS,   SQL_VARCHAR,     255, 0, 0,  13, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_RECEIVED_NAME,      SQL_VARCHAR,     255, 0, 0,  14, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_TIMESTAMP,          SQL_VARCHAR,     32,  0, 1,  15, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_TIME_WRITTEN,       SQL_DATETIME,    0,   0, 1,  16, DATE,     0) \
    X("", TAB_SNMP_001, FLD_TRAP,               SQL_VARCHAR,     255, 0, 0,  17, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_COMMUNITY,          SQL_VARCHAR,     255, 0, 0,  18, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_ENTERPRISE,         SQL_VARCHAR,     255, 0, 0,  19, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_AGENT_ADDRESS,      SQL_VARCHAR,     255, 0, 1,  20, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_SENDER_NAME,        SQL_VARCHAR,     255, 0, 0,  21, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_SENDER_DESCRIPTION, SQL_VARCHAR,     255, 0, 0,  22, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_SENDER_CONTACT,     SQL_VARCHAR,     255, 0, 1,  23, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_SENDER_LOCATION,    SQL_VARCHAR,     255, 0, 0,  24, TEXT,   255) \
    X("", TAB_SNMP_001, FLD_VAR_OID,            SQL_LONGVARCHAR, 0,   0, 0,  25, TEXT,  8192) \
    X("", TAB_SNMP_001, FLD_VAR_STRING,         SQL_LONGVARCHAR, 0,   0, 0,  26, TEXT,  8192) \
    X("", TAB_SNMP_001, FLD_VAR_VALUE,          SQL_LONGVARCHAR, 0,   0, 0,  27, TEXT,  8192)

#define TARVEX_TAB_SYSLOG_001(X) \
    X("",        TAB_SYSLOG_001, FLD_PRIME_KEY,        SQL_INTEGER,     0,    1, 1, 28, LONG,    0) \
    X("",        TAB_SYSLOG_001, FLD_FLAGS,            SQL_INTEGER,     0,    0, 0, 29, LONG,    0) \
    X("",        TAB_SYSLOG_001, FLD_READ,             SQL_INTEGER,     0,    0, 1, 30, LONG,    0) \
    X("",        TAB_SYSLOG_001, FLD_RECEIVED_ADDRESS, SQL_VARCHAR,     255,  0, 0, 31, TEXT,  255) \
    X("",        TAB_SYSLOG_001, FLD_RECEIVED_NAME,    SQL_VARCHAR,     255,  0, 1, 32, TEXT,  255) \
    X("",        TAB_SYSLOG_001, FLD_TIMESTAMP,        SQL_DATETIME,    0,    0, 1, 33, DATE,    0) \
    X("",        TAB_SYSLOG_001, FLD_TIME_WRITTEN,     SQL_DATETIME,    0,    0, 0, 34, DATE,    0) \
    X("",        TAB_SYSLOG_001, FLD_FACILITY,         SQL_INTEGER,     0,    0, 0, 35, LONG,    0) \
    X("",        TAB_SYSLOG_001, FLD_SEVERITY,         SQL_INTEGER,     0,    0, 0, 36, LONG,    0) \
    X("",        TAB_SYSLOG_001, FLD_HOSTNAME,         SQL_VARCHAR,     255,  0, 0, 37, TEXT,  255) \
    X("",        TAB_SYSLOG_001, FLD_PROCESS,          SQL_VARCHAR,     255,  0, 0, 38, TEXT,  255) \
    X("oracle",  TAB_SYSLOG_001, FLD_MESSAGE,          SQL_VARCHAR,     4000, 0, 0, 39, NONE,    0) \
    X("!oracle", TAB_SYSLOG_001, FLD_MESSAGE,          SQL_LONGVARCHAR, 0,    0, 0, 39, TEXT, 65536) \
    X("",        TAB_SYSLOG_001, FLD_ORIGINAL,         SQL_LONGVARCHAR, 0,    0, 0, 40, TEXT, 65536)

#define TARVEX_TAB_VMS_001(X) \
    X("", TAB_VMS_001, FLD_PRIME_KEY,     SQL_INTEGER,     0,   1, 1, 41, LONG,     0) \
    X("", TAB_VMS_001, FLD_FLAGS,         SQL_INTEGER,     0,   0, 0, 42, LONG,     0) \
    X("", TAB_VMS_001, FLD_READ,          SQL_INTEGER,     0,   0, 1, 43, LONG,     0) \
    X("", TAB_VMS_001, FLD_RECEIVED_ADDR, SQL_VARCHAR,     255, 0, 0, 44, TEXT,   255) \
    X("", TAB_VMS_001, FLD_RECEIVED_NAME, SQL_VARCHAR,     255, 0, 1, 45, TEXT,   255) \
    X("", TAB_VMS_001, FLD_TIMESTAMP,     SQL_DATETIME,    0,   0, 1, 46, DATE,     0) \
    X("", TAB_VMS_001, FLD_TIMEWRITTEN,   SQL_DATETIME,    0,   0, 0, 47, DATE,     0) \
    X("", TAB_VMS_001, FLD_NODENAME,      SQL_VARCHAR,     255, 0, 0, 48, TEXT,   255) \
    X("", TAB_VMS_001, FLD_TYPE,          SQL_VARCHAR,     255, 0, 0, 49, TEXT,   255) \
    X("", TAB_VMS_001, FLD_SUBTYPE,       SQL_VARCHAR,     255, 0, 0, 50, TEXT,   255) \
    X("", TAB_VMS_001, FLD_EVENT,         SQL_VARCHAR,     255, 0, 0, 51, TEXT,   255) \
    X("", TAB_VMS_001, FLD_INFORMATION,   SQL_VARCHAR,     255, 0, 0, 52, TEXT,   255) \
    X("", TAB_VMS_001, FLD_USERNAME,      SQL_VARCHAR,     255, 0, 0, 53, TEXT,   255) \
    X("", TAB_VMS_001, FLD_MESSAGE,       SQL_LONGVARCHAR, 0,   0, 0, 54, TEXT, 65536)

#define TARVEX_TAB_WINDOWS_001(X) \
    X("",        TAB_WINDOWS_001, FLD_PRIME_KEY,          SQL_INTEGER,     0,    1, 1, 55, LONG,     0) \
    X("",        TAB_WINDOWS_001, FLD_FLAGS,              SQL_INTEGER,     0,    0, 0, 56, LONG,     0) \
    X("",        TAB_WINDOWS_001, FLD_READ,               SQL_INTEGER,     0,    0, 1, 57, LONG,     0) \
    X("",        TAB_WINDOWS_001, FLD_RECEIVED_ADDRESS,   SQL_VARCHAR,     255,  0, 0, 58, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_RECEIVED_NAME,      SQL_VARCHAR,     255,  0, 0, 59, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_HOST_COMPUTER_NAME, SQL_VARCHAR,     255,  0, 1, 60, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_HOST_DESCRIPTION,   SQL_VARCHAR,     255,  0, 0, 61, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_LOGFILE,            SQL_VARCHAR,     255,  0, 0, 62, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_MACHINE_NAME,       SQL_VARCHAR,     255,  0, 0, 63, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_ARCHIVED,           SQL_DATETIME,    0,    0, 0, 64, DATE,     0) \
    X("",        TAB_WINDOWS_001, FLD_TIME_GENERATED,     SQL_DATETIME,    0,    0, 1, 65, DATE,     0) \
    X("",        TAB_WINDOWS_001, FLD_TIME_WRITTEN,       SQL_DATETIME,    0,    0, 0, 66, DATE,     0) \
    X("",        TAB_WINDOWS_001, FLD_RECORD_NUMBER,      SQL_INTEGER,     0,    0, 0, 67, LONG,     0) \
    X("",        TAB_WINDOWS_001, FLD_EVENT_ID,           SQL_INTEGER,     0,    0, 0, 68, LONG,     0) \
    X("",        TAB_WINDOWS_001, FLD_EVENT_TYPE,         SQL_INTEGER,     0,    0, 0, 69, LONG,     0) \
    X("",        TAB_WINDOWS_001, FLD_EVENT_CATEGORY,     SQL_VARCHAR,     255,  0, 0, 70, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_SOURCE_NAME,        SQL_VARCHAR,     255,  0, 1, 71, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_USERNAME,           SQL_VARCHAR,     255,  0, 1, 72, TEXT,   255) \
    X("",        TAB_WINDOWS_001, FLD_DATA,               SQL_LONGVARCHAR, 0,    0, 0, 73, TEXT, 65536) \
    X("oracle",  TAB_WINDOWS_001, FLD_TEXT,               SQL_VARCHAR,     4000, 0, 0, 74, NONE,     0) \
    X("!oracle", TAB_WINDOWS_001, FLD_TEXT,               SQL_LONGVARCHAR, 0,    0, 0, 74, TEXT, 65536)

// Created but never read or written, so bound by no recordset.
#define TARVEX_TAB_VERSION_001(X) \
    X("", TAB_VERSION_001, FLD_PRIME_KEY, SQL_INTEGER, 0,   1, 1, 75, NONE, 0) \
    X("", TAB_VERSION_001, FLD_TEXT,      SQL_VARCHAR, 255, 0, 0, 76, NONE, 0)

#define TARVEX_TAB_OTHER_004(X) \
    X("", TAB_OTHER_004, FLD_PRIME_KEY,        SQL_INTEGER,     0,   1, 1,  77, LONG,     0) \
    X("", TAB_OTHER_004, FLD_RECEIVED_ADDRESS, SQL_VARCHAR,     255, 0, 0,  78, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_RECEIVED_NAME,    SQL_VARCHAR,     255, 0, 1,  79, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_FLAGS,            SQL_INTEGER,     0,   0, 0,  80, LONG,     0) \
    X("", TAB_OTHER_004, FLD_READ,             SQL_INTEGER,     0,   0, 1,  81, LONG,     0) \
    X("", TAB_OTHER_004, FLD_TIMESTAMP,        SQL_DATETIME,    0,   0, 1,  82, DATE,     0) \
    X("", TAB_OTHER_004, FLD_SEVERITY,         SQL_VARCHAR,     32,  0, 1,  83, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_RECORD_TYPE,      SQL_VARCHAR,     64,  0, 1,  84, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_RECORD_TEXT,      SQL_LONGVARCHAR, 0,   0, 0,  85, TEXT, 65536) \
    X("", TAB_OTHER_004, FLD_STRING_32_001,    SQL_VARCHAR,     32,  0, 1,  86, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_002,    SQL_VARCHAR,     32,  0, 1,  87, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_003,    SQL_VARCHAR,     32,  0, 1,  88, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_004,    SQL_VARCHAR,     32,  0, 0,  89, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_005,    SQL_VARCHAR,     32,  0, 0,  90, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_006,    SQL_VARCHAR,     32,  0, 0,  91, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_007,    SQL_VARCHAR,     32,  0, 0,  92, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_008,    SQL_VARCHAR,     32,  0, 0,  93, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_009,    SQL_VARCHAR,     32,  0, 0,  94, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_010,    SQL_VARCHAR,     32,  0, 0,  95, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_011,    SQL_VARCHAR,     32,  0, 0,  96, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_32_012,    SQL_VARCHAR,     32,  0, 0,  97, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_001,    SQL_VARCHAR,     64,  0, 1,  98, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_002,    SQL_VARCHAR,     64,  0, 1,  99, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_003,    SQL_VARCHAR,     64,  0, 1, 100, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_004,    SQL_VARCHAR,     64,  0, 0, 101, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_005,    SQL_VARCHAR,     64,  0, 0, 102, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_006,    SQL_VARCHAR,     64,  0, 0, 103, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_007,    SQL_VARCHAR,     64,  0, 0, 104, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_008,    SQL_VARCHAR,     64,  0, 0, 105, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_009,    SQL_VARCHAR,     64,  0, 0, 106, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_010,    SQL_VARCHAR,     64,  0, 0, 107, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_011,    SQL_VARCHAR,     64,  0, 0, 108, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_64_012,    SQL_VARCHAR,     64,  0, 0, 109, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_128_001,   SQL_VARCHAR,     128, 0, 1, 110, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_128_002,   SQL_VARCHAR,     128, 0, 1, 111, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_128_003,   SQL_VARCHAR,     128, 0, 1, 112, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_128_004,   SQL_VARCHAR,     128, 0, 0, 113, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_128_005,   SQL_VARCHAR,     128, 0, 0, 114, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_128_006,   SQL_VARCHAR,     128, 0, 0, 115, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_255_001,   SQL_VARCHAR,     255, 0, 1, 116, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_255_002,   SQL_VARCHAR,     255, 0, 1, 117, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_255_003,   SQL_VARCHAR,     255, 0, 1, 118, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_255_004,   SQL_VARCHAR,     255, 0, 0, 119, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_255_005,   SQL_VARCHAR,     255, 0, 0, 120, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_STRING_255_006,   SQL_VARCHAR,     255, 0, 0, 121, TEXT,   255) \
    X("", TAB_OTHER_004, FLD_MEMO_001,         SQL_LONGVARCHAR, 0,   0, 0, 122, TEXT, 65536) \
    X("", TAB_OTHER_004, FLD_MEMO_002,         SQL_LONGVARCHAR, 0,   0, 0, 123, TEXT, 65536) \
    X("", TAB_OTHER_004, FLD_MEMO_003,         SQL_LONGVARCHAR, 0,   0, 0, 124, TEXT, 65536) \
    X("", TAB_OTHER_004, FLD_MEMO_004,         SQL_LONGVARCHAR, 0,   0, 0, 125, TEXT, 65536) \
    X("", TAB_OTHER_004, FLD_DATE_001,         SQL_DATETIME,    0,   0, 1, 126, DATE,     0) \
    X("", TAB_OTHER_004, FLD_DATE_002,         SQL_DATETIME,    0,   0, 1, 127, DATE,     0) \
    X("", TAB_OTHER_004, FLD_DATE_003,         SQL_DATETIME,    0,   0, 0, 128, DATE,     0) \
    X("", TAB_OTHER_004, FLD_DATE_004,         SQL_DATETIME,    0,   0, 0, 129, DATE,     0) \
    X("", TAB_OTHER_004, FLD_INTEGER_001,      SQL_INTEGER,     0,   0, 1, 130, LONG,     0) \
    X("", TAB_OTHER_004, FLD_INTEGER_002,      SQL_INTEGER,     0,   0, 1, 131, LONG,     0) \
    X("", TAB_OTHER_004, FLD_INTEGER_003,      SQL_INTEGER,     0,   0, 1, 132, LONG,     0) \
    X("", TAB_OTHER_004, FLD_INTEGER_004,      SQL_INTEGER,     0,   0, 0, 133, LONG,     0) \
    X("", TAB_OTHER_004, FLD_INTEGER_005,      SQL_INTEGER,     0,   0, 0, 134, LONG,     0) \
    X("", TAB_OTHER_004, FLD_INTEGER_006,      SQL_INTEGER,     0,   0, 0, 135, LONG,     0)

// FLD_SYS_AUDIT_REMARK is a long text, stored whole and read as the other long texts are.
#define TARVEX_TAB_SYS_AUDIT_006(X) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_PRIME_KEY,       SQL_INTEGER,       0,   1, 1, 136, LONG,           0) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_TITLE,           SQL_VARCHAR,       255, 0, 1, 137, TEXT,         255) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_CATEGORY,        SQL_VARCHAR,       255, 0, 1, 138, TEXT,         255) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_REMARK,          SQL_LONGVARCHAR,   0,   0, 0, 139, TEXT,       65536) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_TIMESTAMP_STORED, SQL_DATETIME,     0,   0, 1, 140, DATE,           0) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_TIMESTAMP_START, SQL_DATETIME,      0,   0, 1, 141, DATE,           0) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_TIMESTAMP_END,   SQL_DATETIME,      0,   0, 1, 142, DATE,           0) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_SYS_ADDRESS,     SQL_VARCHAR,       255, 0, 1, 143, TEXT,         255) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_SYS_HOSTNAME,    SQL_VARCHAR,       255, 0, 1, 144, TEXT,         255) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_SYS_NAME,        SQL_VARCHAR,       255, 0, 1, 145, TEXT,         255) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_SYS_PLATFORM,    SQL_VARCHAR,       255, 0, 1, 146, TEXT,         255) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_SYS_USERNAME,    SQL_VARCHAR,       255, 0, 1, 147, TEXT,         255) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_DATA,            SQL_LONGVARCHAR,   0,   0, 0, 148, TEXT,       65536) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_INPUT,           SQL_LONGVARCHAR,   0,   0, 0, 149, TEXT,       65536) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_FIELDS,          SQL_LONGVARCHAR,   0,   0, 0, 150, TEXT,       65536) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_ZIPPED,          SQL_INTEGER,       0,   0, 0, 151, LONG,           0) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_DETAIL,          SQL_INTEGER,       0,   0, 0, 152, LONG,           0) \
    X("", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_BINARY,          SQL_LONGVARBINARY, 0,   0, 0, 153, BINARY, 268435456)

// Every table in schema order.
#define TARVEX_LOG_SCHEMA(X) \
    TARVEX_TAB_ALL_999(X) \
    TARVEX_TAB_SNMP_001(X) \
    TARVEX_TAB_SYSLOG_001(X) \
    TARVEX_TAB_VMS_001(X) \
    TARVEX_TAB_WINDOWS_001(X) \
    TARVEX_TAB_VERSION_001(X) \
    TARVEX_TAB_OTHER_004(X) \
    TARVEX_TAB_SYS_AUDIT_006(X)
// clang-format on

inline constexpr QStringView TAB_ALL_999 = u"TAB_ALL_999";
inline constexpr QStringView TAB_SNMP_001 = u"TAB_SNMP_001";
inline constexpr QStringView TAB_SYSLOG_001 = u"TAB_SYSLOG_001";
inline constexpr QStringView TAB_VMS_001 = u"TAB_VMS_001";
inline constexpr QStringView TAB_WINDOWS_001 = u"TAB_WINDOWS_001";
inline constexpr QStringView TAB_VERSION_001 = u"TAB_VERSION_001";
inline constexpr QStringView TAB_OTHER_004 = u"TAB_OTHER_004";
inline constexpr QStringView TAB_SYS_AUDIT_006 = u"TAB_SYS_AUDIT_006";

// The columns that the companion recordsets name.
inline constexpr QStringView FLD_PRIME_KEY = u"FLD_PRIME_KEY";
inline constexpr QStringView FLD_READ = u"FLD_READ";
inline constexpr QStringView FLD_RECEIVED_NAME = u"FLD_RECEIVED_NAME";
inline constexpr QStringView FLD_RECORD_NUMBER = u"FLD_RECORD_NUMBER";
inline constexpr QStringView FLD_EVENT = u"FLD_EVENT";
inline constexpr QStringView FLD_NODENAME = u"FLD_NODENAME";
inline constexpr QStringView FLD_TYPE = u"FLD_TYPE";
inline constexpr QStringView FLD_AGENT_ADDRESS = u"FLD_AGENT_ADDRESS";
inline constexpr QStringView FLD_SENDER_CONTACT = u"FLD_SENDER_CONTACT";
inline constexpr QStringView FLD_EVENT_CATEGORY = u"FLD_EVENT_CATEGORY";
inline constexpr QStringView FLD_HOST_COMPUTER_NAME = u"FLD_HOST_COMPUTER_NAME";
inline constexpr QStringView FLD_TEXT = u"FLD_TEXT";
inline constexpr QStringView FLD_SOURCE_NAME = u"FLD_SOURCE_NAME";
inline constexpr QStringView FLD_USERNAME = u"FLD_USERNAME";
inline constexpr QStringView FLD_SYS_AUDIT_PRIME_KEY = u"FLD_SYS_AUDIT_PRIME_KEY";
inline constexpr QStringView FLD_SYS_AUDIT_TITLE = u"FLD_SYS_AUDIT_TITLE";
inline constexpr QStringView FLD_SYS_AUDIT_CATEGORY = u"FLD_SYS_AUDIT_CATEGORY";
inline constexpr QStringView FLD_SYS_AUDIT_SYS_NAME = u"FLD_SYS_AUDIT_SYS_NAME";
inline constexpr QStringView FLD_SYS_AUDIT_SYS_PLATFORM = u"FLD_SYS_AUDIT_SYS_PLATFORM";

// How a table recordset binds a column.
enum class FieldBinding
{
    NONE,
    LONG,
    TEXT,
    DATE,
    BINARY,
};

struct SchemaRow
{
    QStringView strCondition;
    QStringView strTable;
    QStringView strColumn;
    short nSqlType;
    unsigned nLength;
    bool bKey;
    bool bIndex;
    unsigned nIndexNumber;
    FieldBinding binding;
    unsigned nFieldLength;

    // Whether the row holds on a database system, by the DBMS name that the driver reports (read
    // as the connection reads it for its dialect: "Oracle 19" is Oracle).
    bool AppliesTo(QStringView strDbms) const;
};

#define TARVEX_SCHEMA_ROW(condition, table, column, type, length, key, index, number, field, fieldLength)    \
    SchemaRow{u"" condition, u"" #table, u"" #column,         type,       length, key != 0,                  \
              index != 0,    number,     FieldBinding::field, fieldLength},

inline constexpr SchemaRow LOG_SCHEMA[] = {TARVEX_LOG_SCHEMA(TARVEX_SCHEMA_ROW)};
inline constexpr std::size_t LOG_SCHEMA_ROWS = std::size(LOG_SCHEMA);

#undef TARVEX_SCHEMA_ROW

// Whether two schema names are equal, in a constant expression (QStringView's == is not one), so
// that tables kept beside the schema can be checked against it when they are compiled.
constexpr bool SameSchemaName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The tables in the order that the structure check creates them.
inline constexpr QStringView LOG_TABLES_CREATION_ORDER[] = {
    TAB_ALL_999,       TAB_OTHER_004,   TAB_SNMP_001, TAB_SYSLOG_001,
    TAB_SYS_AUDIT_006, TAB_VERSION_001, TAB_VMS_001,  TAB_WINDOWS_001,
};

// The statements of a schema. They hold nothing but schema names and numbers.
namespace LogSchema {

// "%s_IDX_%03d" with the table and the index number.
QString IndexName(QStringView strTable, unsigned nIndexNumber);
// "CREATE INDEX %s_IDX_%03d ON %s (%s)": the index of a column.
QString CreateIndexStatement(QStringView strTable, unsigned nIndexNumber, QStringView strColumn);
// One column of a CREATE TABLE statement: "%s %s(%u)" with column, type name and length, or
// "%s %s" for a column without a length; the key column ends in " PRIMARY KEY NOT NULL".
QString ColumnDefinition(const SchemaRow& row, const QString& strTypeName);
// "CREATE TABLE %s(%s)" with the column definitions joined by ",".
QString CreateTableStatement(QStringView strTable, const QStringList& astrColumns);
// The names of the tables, in schema order.
QStringList TableNames();

struct TABLE_STATEMENT
{
    QString strSQL;
    QString strAction; // "Create Table" or "Create Index"
};

// The statements that make a table of the schema on a database system (its DBMS name in lower
// case): "CREATE TABLE" with the rows of the table that hold for the system, in schema order, then
// one "CREATE INDEX" per indexed row. Type names come from the SQL type map (SqlTypeMap.h); the
// number in an index name is the row's index number, or its position in the schema.
QList<TABLE_STATEMENT> CreateStatements(std::span<const SchemaRow> schema, QStringView strTable,
                                        QStringView strDbms, const QHash<short, QString>& typeMap,
                                        bool bIndexNumberFromPosition);

} // namespace LogSchema
