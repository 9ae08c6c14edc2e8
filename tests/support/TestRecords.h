// Records for tests and benchmarks of adding rows: plain structures with the accessors of the
// record model's classes (CLogRecordALL ...), which the add operations of CLogDatabase read. Each
// member m_<Name> has its accessor Get<Name>, returning a reference.
#pragma once

#include "platform/oledate/OleDateTime.h"

#include <QString>

// Declares a value-initialised member m_<name> and a non-const Get<name> that returns a reference
// to it, so a caller can both read and assign through the accessor. For example,
// TARVEX_TEST_RECORD_FIELD(long, Flags) gives "long m_Flags{};" and "long& GetFlags()". A long
// starts at zero, a QString empty, and a COleDateTime as its default constructor leaves it. The
// macro is undefined at the end of the header, so including files do not see the name.
#define TARVEX_TEST_RECORD_FIELD(type, name)                                                                 \
    type m_##name{};                                                                                         \
    type& Get##name()                                                                                        \
    {                                                                                                        \
        return m_##name;                                                                                     \
    }

// Fields for a general log row: one COleDateTime, three longs and six QStrings.
struct CTestRecordALL
{
    // All five records here declare Flags, Read and PrimeKey as long and ReceivedAddress and
    // ReceivedName as QString. Because every member is value-initialised, a test sets only the
    // fields it needs.
    TARVEX_TEST_RECORD_FIELD(COleDateTime, Timestamp)
    TARVEX_TEST_RECORD_FIELD(long, Flags)
    TARVEX_TEST_RECORD_FIELD(long, Read)
    TARVEX_TEST_RECORD_FIELD(long, PrimeKey)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedAddress)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedName)
    TARVEX_TEST_RECORD_FIELD(QString, Severity)
    TARVEX_TEST_RECORD_FIELD(QString, RecordType)
    TARVEX_TEST_RECORD_FIELD(QString, RecordLink)
    TARVEX_TEST_RECORD_FIELD(QString, RecordText)
};

// Fields for an SNMP row: TimeWritten is its only COleDateTime, three longs, and fourteen QStrings
// that cover the trap, its sender and one variable.
struct CTestRecordSNMP
{
    // Unlike the other records, where Timestamp is a COleDateTime, Timestamp in this record is one
    // of the QStrings.
    TARVEX_TEST_RECORD_FIELD(COleDateTime, TimeWritten)
    TARVEX_TEST_RECORD_FIELD(long, Flags)
    TARVEX_TEST_RECORD_FIELD(long, Read)
    TARVEX_TEST_RECORD_FIELD(long, PrimeKey)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedAddress)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedName)
    TARVEX_TEST_RECORD_FIELD(QString, Trap)
    TARVEX_TEST_RECORD_FIELD(QString, Community)
    TARVEX_TEST_RECORD_FIELD(QString, Enterprise)
    TARVEX_TEST_RECORD_FIELD(QString, SenderName)
    TARVEX_TEST_RECORD_FIELD(QString, SenderDescription)
    TARVEX_TEST_RECORD_FIELD(QString, SenderContact)
    TARVEX_TEST_RECORD_FIELD(QString, SenderLocation)
    TARVEX_TEST_RECORD_FIELD(QString, AgentAddress)
    TARVEX_TEST_RECORD_FIELD(QString, Timestamp)
    TARVEX_TEST_RECORD_FIELD(QString, VarOid)
    TARVEX_TEST_RECORD_FIELD(QString, VarString)
    TARVEX_TEST_RECORD_FIELD(QString, VarValue)
};

// Fields for a syslog row: two COleDateTimes, five longs and six QStrings.
struct CTestRecordSyslog
{
    // Severity is a long here but a QString in CTestRecordALL, so a test fills it with the type
    // its record declares.
    TARVEX_TEST_RECORD_FIELD(COleDateTime, Timestamp)
    TARVEX_TEST_RECORD_FIELD(COleDateTime, TimeWritten)
    TARVEX_TEST_RECORD_FIELD(long, Flags)
    TARVEX_TEST_RECORD_FIELD(long, Read)
    TARVEX_TEST_RECORD_FIELD(long, PrimeKey)
    TARVEX_TEST_RECORD_FIELD(long, Facility)
    TARVEX_TEST_RECORD_FIELD(long, Severity)
    TARVEX_TEST_RECORD_FIELD(QString, Hostname)
    TARVEX_TEST_RECORD_FIELD(QString, Process)
    TARVEX_TEST_RECORD_FIELD(QString, Message)
    TARVEX_TEST_RECORD_FIELD(QString, Original)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedAddress)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedName)
};

// Fields for a Windows event row: three COleDateTimes, six longs and eleven QStrings.
struct CTestRecordWindows
{
    // EventCategory is a QString, while EventID and EventType are longs.
    TARVEX_TEST_RECORD_FIELD(COleDateTime, Archived)
    TARVEX_TEST_RECORD_FIELD(COleDateTime, TimeGenerated)
    TARVEX_TEST_RECORD_FIELD(COleDateTime, TimeWritten)
    TARVEX_TEST_RECORD_FIELD(long, Flags)
    TARVEX_TEST_RECORD_FIELD(long, Read)
    TARVEX_TEST_RECORD_FIELD(long, RecordNumber)
    TARVEX_TEST_RECORD_FIELD(long, EventID)
    TARVEX_TEST_RECORD_FIELD(long, EventType)
    TARVEX_TEST_RECORD_FIELD(long, PrimeKey)
    TARVEX_TEST_RECORD_FIELD(QString, Logfile)
    TARVEX_TEST_RECORD_FIELD(QString, MachineName)
    TARVEX_TEST_RECORD_FIELD(QString, EventCategory)
    TARVEX_TEST_RECORD_FIELD(QString, SourceName)
    TARVEX_TEST_RECORD_FIELD(QString, HostComputerName)
    TARVEX_TEST_RECORD_FIELD(QString, HostDescription)
    TARVEX_TEST_RECORD_FIELD(QString, Username)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedAddress)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedName)
    TARVEX_TEST_RECORD_FIELD(QString, Data)
    TARVEX_TEST_RECORD_FIELD(QString, Text)
};

// Fields for an OpenVMS row: two COleDateTimes, three longs and nine QStrings.
struct CTestRecordOpenVMS
{
    // Type and Subtype are QStrings here, not numbers.
    TARVEX_TEST_RECORD_FIELD(COleDateTime, Timestamp)
    TARVEX_TEST_RECORD_FIELD(COleDateTime, TimeWritten)
    TARVEX_TEST_RECORD_FIELD(long, Flags)
    TARVEX_TEST_RECORD_FIELD(long, Read)
    TARVEX_TEST_RECORD_FIELD(long, PrimeKey)
    TARVEX_TEST_RECORD_FIELD(QString, Event)
    TARVEX_TEST_RECORD_FIELD(QString, Information)
    TARVEX_TEST_RECORD_FIELD(QString, Message)
    TARVEX_TEST_RECORD_FIELD(QString, Nodename)
    TARVEX_TEST_RECORD_FIELD(QString, Subtype)
    TARVEX_TEST_RECORD_FIELD(QString, Type)
    TARVEX_TEST_RECORD_FIELD(QString, Username)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedAddress)
    TARVEX_TEST_RECORD_FIELD(QString, ReceivedName)
};

#undef TARVEX_TEST_RECORD_FIELD
