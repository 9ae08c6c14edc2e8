// Record counts of the log tables, and the lookup of Windows record numbers.
#pragma once

#include "console/database/LogConnection.h"

#include <vector>

class CProgress;

class CLogCounts : public virtual CLogConnection
{
public:
    // The number of rows of a kind's table that the filter (a condition without WHERE; empty:
    // every row) selects, over the object's connection to the data source. 0 on failure (logged);
    // the error text of the driver goes to strError (empty when the connection failed).
    int GetRecordCountEx(DataKind kind, const QString& strDsn, const QString& strFilter, QString& strError);
    int GetRecordCount(DataKind kind, const QString& strDsn, const QString& strFilter)
    {
        QString strError;
        return GetRecordCountEx(kind, strDsn, strFilter, strError);
    }

    int GetRecordCountALL(const QString& strDsn, const QString& strFilter)
    {
        return GetRecordCount(DataKind::ALL, strDsn, strFilter);
    }
    int GetRecordCountOpenVMS(const QString& strDsn, const QString& strFilter)
    {
        return GetRecordCount(DataKind::OpenVMS, strDsn, strFilter);
    }
    int GetRecordCountSNMP(const QString& strDsn, const QString& strFilter)
    {
        return GetRecordCount(DataKind::SNMP, strDsn, strFilter);
    }
    int GetRecordCountSyslog(const QString& strDsn, const QString& strFilter)
    {
        return GetRecordCount(DataKind::Syslog, strDsn, strFilter);
    }
    int GetRecordCountWindows(const QString& strDsn, const QString& strFilter)
    {
        return GetRecordCount(DataKind::Windows, strDsn, strFilter);
    }
    int GetRecordCountOther(const QString& strDsn, const QString& strFilter)
    {
        return GetRecordCount(DataKind::Other, strDsn, strFilter);
    }
    int GetRecordCountALLEx(const QString& strDsn, const QString& strFilter, QString& strError)
    {
        return GetRecordCountEx(DataKind::ALL, strDsn, strFilter, strError);
    }
    int GetRecordCountOpenVMSEx(const QString& strDsn, const QString& strFilter, QString& strError)
    {
        return GetRecordCountEx(DataKind::OpenVMS, strDsn, strFilter, strError);
    }
    int GetRecordCountSNMPEx(const QString& strDsn, const QString& strFilter, QString& strError)
    {
        return GetRecordCountEx(DataKind::SNMP, strDsn, strFilter, strError);
    }
    int GetRecordCountSyslogEx(const QString& strDsn, const QString& strFilter, QString& strError)
    {
        return GetRecordCountEx(DataKind::Syslog, strDsn, strFilter, strError);
    }
    int GetRecordCountWindowsEx(const QString& strDsn, const QString& strFilter, QString& strError)
    {
        return GetRecordCountEx(DataKind::Windows, strDsn, strFilter, strError);
    }
    int GetRecordCountOtherEx(const QString& strDsn, const QString& strFilter, QString& strError)
    {
        return GetRecordCountEx(DataKind::Other, strDsn, strFilter, strError);
    }

    // The record numbers, ascending, of the Windows rows stored for one computer (received name)
    // and event log from the first number on, read over a connection of its own. The computer
    // and log names travel as statement parameters. The progress (may be null) moves on from its
    // position at the start by one per row, every 100 rows and at the end. FALSE on failure
    // (logged), with the numbers read until then.
    BOOL GetWindowsRecordNumbers(const QString& strDsn, const QString& strReceivedName,
                                 const QString& strLogfile, DWORD nFirst, std::vector<DWORD>& anNumbers,
                                 CProgress* pProgress);
};
