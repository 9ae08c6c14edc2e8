// The record side of adding rows (included by LogDatabase.h): each kind's record is copied column
// by column into the new row of the kind's table recordset. A record is anything with the
// accessors of the record model's classes (CLogRecordALL ...): dates as COleDateTime, numbers and
// texts, each accessor named after its column. Everything else of adding is in LogDatabaseAdd.cpp.
#pragma once

#include "console/database/LogDatabase.h"

#include <cstdint>

namespace AddColumns {

// Every column but the key, which the add sets itself.

template <typename Record> void Copy(CODBCOmbrixRecordALL& row, Record& record)
{
    // The row type picks the overload, and any record type that lacks an accessor named here fails
    // to compile. Flags and the read state are cast to int for their integer columns. The date
    // goes through CLogDatabase::ToTimestamp into the row's timestamp field.
    row.m_FLD_RECEIVED_ADDRESS = record.GetReceivedAddress();
    row.m_FLD_RECEIVED_NAME = record.GetReceivedName();
    row.m_FLD_FLAGS = static_cast<int>(record.GetFlags());
    row.m_FLD_READ = static_cast<int>(record.GetRead());
    CLogDatabase::ToTimestamp(row.m_FLD_TIMESTAMP, record.GetTimestamp());
    row.m_FLD_SEVERITY = record.GetSeverity();
    row.m_FLD_RECORD_TYPE = record.GetRecordType();
    row.m_FLD_RECORD_LINK = record.GetRecordLink();
    row.m_FLD_RECORD_TEXT = record.GetRecordText();
}

// SNMP rows hold two times: the trap's own, copied as the record holds it, and the time written,
// which is converted from a date.
template <typename Record> void Copy(CODBCOmbrixRecordSNMP& row, Record& record)
{
    row.m_FLD_FLAGS = static_cast<int>(record.GetFlags());
    row.m_FLD_READ = static_cast<int>(record.GetRead());
    row.m_FLD_RECEIVED_ADDRESS = record.GetReceivedAddress();
    row.m_FLD_RECEIVED_NAME = record.GetReceivedName();
    // The trap's own time stamp is a text column here.
    row.m_FLD_TIMESTAMP = record.GetTimestamp();
    CLogDatabase::ToTimestamp(row.m_FLD_TIME_WRITTEN, record.GetTimeWritten());
    row.m_FLD_TRAP = record.GetTrap();
    row.m_FLD_COMMUNITY = record.GetCommunity();
    row.m_FLD_ENTERPRISE = record.GetEnterprise();
    row.m_FLD_AGENT_ADDRESS = record.GetAgentAddress();
    row.m_FLD_SENDER_NAME = record.GetSenderName();
    row.m_FLD_SENDER_DESCRIPTION = record.GetSenderDescription();
    row.m_FLD_SENDER_CONTACT = record.GetSenderContact();
    row.m_FLD_SENDER_LOCATION = record.GetSenderLocation();
    row.m_FLD_VAR_OID = record.GetVarOid();
    row.m_FLD_VAR_STRING = record.GetVarString();
    row.m_FLD_VAR_VALUE = record.GetVarValue();
}

// Syslog rows convert both dates, and facility and severity are cast to int whatever type the
// record holds them in.
template <typename Record> void Copy(CODBCOmbrixRecordSyslog& row, Record& record)
{
    row.m_FLD_FLAGS = static_cast<int>(record.GetFlags());
    row.m_FLD_READ = static_cast<int>(record.GetRead());
    row.m_FLD_RECEIVED_ADDRESS = record.GetReceivedAddress();
    row.m_FLD_RECEIVED_NAME = record.GetReceivedName();
    CLogDatabase::ToTimestamp(row.m_FLD_TIMESTAMP, record.GetTimestamp());
    CLogDatabase::ToTimestamp(row.m_FLD_TIME_WRITTEN, record.GetTimeWritten());
    row.m_FLD_FACILITY = static_cast<int>(record.GetFacility());
    row.m_FLD_SEVERITY = static_cast<int>(record.GetSeverity());
    row.m_FLD_HOSTNAME = record.GetHostname();
    row.m_FLD_PROCESS = record.GetProcess();
    row.m_FLD_MESSAGE = record.GetMessage();
    row.m_FLD_ORIGINAL = record.GetOriginal();
}

// Windows rows take three dates (archived, generated and written), each converted by ToTimestamp;
// the other columns are numbers cast to int or texts copied as they are.
template <typename Record> void Copy(CODBCOmbrixRecordWindows& row, Record& record)
{
    row.m_FLD_FLAGS = static_cast<int>(record.GetFlags());
    row.m_FLD_READ = static_cast<int>(record.GetRead());
    row.m_FLD_RECEIVED_ADDRESS = record.GetReceivedAddress();
    row.m_FLD_RECEIVED_NAME = record.GetReceivedName();
    row.m_FLD_HOST_COMPUTER_NAME = record.GetHostComputerName();
    row.m_FLD_HOST_DESCRIPTION = record.GetHostDescription();
    row.m_FLD_LOGFILE = record.GetLogfile();
    row.m_FLD_MACHINE_NAME = record.GetMachineName();
    CLogDatabase::ToTimestamp(row.m_FLD_ARCHIVED, record.GetArchived());
    CLogDatabase::ToTimestamp(row.m_FLD_TIME_GENERATED, record.GetTimeGenerated());
    CLogDatabase::ToTimestamp(row.m_FLD_TIME_WRITTEN, record.GetTimeWritten());
    // The record number is cast to fit the table's int column.
    row.m_FLD_RECORD_NUMBER = static_cast<int>(record.GetRecordNumber());
    // The table keeps the event's code, the low 16 bits of the event identifier.
    row.m_FLD_EVENT_ID = static_cast<int>(static_cast<std::uint32_t>(record.GetEventID()) & 0xFFFFu);
    row.m_FLD_EVENT_TYPE = static_cast<int>(record.GetEventType());
    row.m_FLD_EVENT_CATEGORY = record.GetEventCategory();
    row.m_FLD_SOURCE_NAME = record.GetSourceName();
    row.m_FLD_USERNAME = record.GetUsername();
    row.m_FLD_DATA = record.GetData();
    row.m_FLD_TEXT = record.GetText();
}

template <typename Record> void Copy(CODBCOmbrixRecordOpenVMS& row, Record& record)
{
    row.m_FLD_FLAGS = static_cast<int>(record.GetFlags());
    row.m_FLD_READ = static_cast<int>(record.GetRead());
    // This table's address column is m_FLD_RECEIVED_ADDR, not the m_FLD_RECEIVED_ADDRESS of the
    // other tables.
    row.m_FLD_RECEIVED_ADDR = record.GetReceivedAddress();
    row.m_FLD_RECEIVED_NAME = record.GetReceivedName();
    CLogDatabase::ToTimestamp(row.m_FLD_TIMESTAMP, record.GetTimestamp());
    CLogDatabase::ToTimestamp(row.m_FLD_TIMEWRITTEN, record.GetTimeWritten());
    row.m_FLD_NODENAME = record.GetNodename();
    row.m_FLD_TYPE = record.GetType();
    row.m_FLD_SUBTYPE = record.GetSubtype();
    row.m_FLD_EVENT = record.GetEvent();
    row.m_FLD_INFORMATION = record.GetInformation();
    row.m_FLD_USERNAME = record.GetUsername();
    row.m_FLD_MESSAGE = record.GetMessage();
}

} // namespace AddColumns

// Each expansion defines two members for one kind. AddKIND passes AddRowKIND the key and a lambda
// that copies the record into the row it is handed; the lambda holds the record by reference, so
// it only stays good during that call. AddRecordKIND wraps one add in BeginAdd and EndAdd, in that
// order, using a key one above what BeginAdd returns. If BeginAdd returns 41, the row is added
// with key 42, and 42 is returned unless the add returns a nonzero number, which is returned
// instead.
#define TARVEX_ADD_OPERATIONS(KIND)                                                                          \
    template <typename Record> int CLogDatabase::Add##KIND(Record& record, int nKey)                         \
    {                                                                                                        \
        return AddRow##KIND(nKey,                                                                            \
                            [&record](CODBCOmbrixRecord##KIND& row) { AddColumns::Copy(row, record); });     \
    }                                                                                                        \
    template <typename Record> int CLogDatabase::AddRecord##KIND(const QString& strDsn, Record& record)      \
    {                                                                                                        \
        const int nKey = BeginAdd##KIND(strDsn, 0) + 1;                                                      \
        const int nStored = Add##KIND(record, nKey);                                                         \
        EndAdd##KIND();                                                                                      \
        return nStored != 0 ? nStored : nKey;                                                                \
    }

// Only these five kinds get add members. Each needs AddRow, BeginAdd and EndAdd members of its
// name, a CODBCOmbrixRecord class of its name and a Copy overload above for that class.
TARVEX_ADD_OPERATIONS(ALL)
TARVEX_ADD_OPERATIONS(SNMP)
TARVEX_ADD_OPERATIONS(Syslog)
TARVEX_ADD_OPERATIONS(Windows)
TARVEX_ADD_OPERATIONS(OpenVMS)

#undef TARVEX_ADD_OPERATIONS
