// The ODBC values that callers of the database classes name: the timestamp structure, the SQL
// type codes of the log schema and the information types of CDatabase::GetInfoText. The codes are
// ODBC's own numbers; a file that also includes the driver manager's headers sees the same values
// under the same names.
#pragma once

#include <cstdint>

// Date and time as ODBC exchanges it (layout of SQL_TIMESTAMP_STRUCT). All zeros means "no date".
struct TIMESTAMP_STRUCT
{
    std::int16_t year;
    std::uint16_t month;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint32_t fraction; // billionths of a second
};

constexpr bool operator==(const TIMESTAMP_STRUCT& a, const TIMESTAMP_STRUCT& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.fraction == b.fraction;
}

// SQL type codes. 9 is the verbose date-time code; the log schema always means a timestamp by it.
#ifndef SQL_INTEGER
inline constexpr short SQL_INTEGER = 4;
#endif
#ifndef SQL_VARCHAR
inline constexpr short SQL_VARCHAR = 12;
#endif
#ifndef SQL_DATETIME
inline constexpr short SQL_DATETIME = 9;
#endif
#ifndef SQL_LONGVARCHAR
inline constexpr short SQL_LONGVARCHAR = -1;
#endif
#ifndef SQL_LONGVARBINARY
inline constexpr short SQL_LONGVARBINARY = -4;
#endif

// Information types of SQLGetInfo that the programs read.
#ifndef SQL_DRIVER_NAME
inline constexpr unsigned short SQL_DRIVER_NAME = 6;
#endif
#ifndef SQL_SERVER_NAME
inline constexpr unsigned short SQL_SERVER_NAME = 13;
#endif
#ifndef SQL_DATABASE_NAME
inline constexpr unsigned short SQL_DATABASE_NAME = 16;
#endif
#ifndef SQL_DBMS_NAME
inline constexpr unsigned short SQL_DBMS_NAME = 17;
#endif
#ifndef SQL_DBMS_VER
inline constexpr unsigned short SQL_DBMS_VER = 18;
#endif
#ifndef SQL_USER_NAME
inline constexpr unsigned short SQL_USER_NAME = 47;
#endif
