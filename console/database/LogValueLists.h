// Value lists: the distinct non-empty values of one column, over a connection of their own, in the
// order the server gives them (the quick filters of the report side bar). The list is emptied
// first. FALSE when the data source does not open, or when reading fails (logged; the values read
// until then stay).
#pragma once

#include "console/database/LogConnection.h"

class CLogValueLists : public virtual CLogConnection
{
public:
    // The distinct values of a column of a table of the schema.
    BOOL GetDistinctValues(const QString& strDsn, QStringView strTable, QStringView strColumn,
                           QStringList& astrValues);

    BOOL GetDistinctALLReceivedName(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_ALL_999, FLD_RECEIVED_NAME, astrValues);
    }
    BOOL GetDistinctSNMPAgentAddress(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_SNMP_001, FLD_AGENT_ADDRESS, astrValues);
    }
    BOOL GetDistinctSNMPSenderContact(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_SNMP_001, FLD_SENDER_CONTACT, astrValues);
    }
    BOOL GetDistinctSyslogReceivedName(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_SYSLOG_001, FLD_RECEIVED_NAME, astrValues);
    }
    BOOL GetDistinctWindowsHostComputerName(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_WINDOWS_001, FLD_HOST_COMPUTER_NAME, astrValues);
    }
    BOOL GetDistinctWindowsSourceName(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_WINDOWS_001, FLD_SOURCE_NAME, astrValues);
    }
    BOOL GetDistinctWindowsEventCategory(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_WINDOWS_001, FLD_EVENT_CATEGORY, astrValues);
    }
    BOOL GetDistinctWindowsUsername(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_WINDOWS_001, FLD_USERNAME, astrValues);
    }
    BOOL GetDistinctOpenVMSEvent(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_VMS_001, FLD_EVENT, astrValues);
    }
    BOOL GetDistinctOpenVMSType(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_VMS_001, FLD_TYPE, astrValues);
    }
    BOOL GetDistinctOpenVMSNodename(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_VMS_001, FLD_NODENAME, astrValues);
    }
    BOOL GetDistinctSysAuditSysName(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_SYS_NAME, astrValues);
    }
    BOOL GetDistinctSysAuditCategory(const QString& strDsn, QStringList& astrValues)
    {
        return GetDistinctValues(strDsn, TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_CATEGORY, astrValues);
    }
    // The distinct texts before the first ":" of the Windows event texts (texts without one, or
    // beginning with it, give none), in no fixed order. A failure while reading is logged and the
    // prefixes gathered so far are returned with TRUE.
    BOOL GetDistinctWindowsTextPrefixes(const QString& strDsn, QStringList& astrPrefixes);
};
