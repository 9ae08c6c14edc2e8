// The companion recordsets: small classes beside each table recordset that bind one value or a
// few. The kinds share one class each (count, largest key, key, read mark, value list), made with
// the table (and column) they work on; the named classes of the tables only fix those.
#pragma once

#include "console/database/Recordsets.h"

// "Count([FLD_PRIME_KEY])" over the rows that m_strFilter selects (every row when it is empty).
class CCountRecordset : public CLogTableRecordset
{
public:
    CCountRecordset(CDatabase* pDatabase, QStringView strTable);
    double m_dValue = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// "Max([key])": the largest key; null (IsFieldNull(&m_dValue)) for a table without rows.
class CMaxRecordset : public CLogTableRecordset
{
public:
    CMaxRecordset(CDatabase* pDatabase, QStringView strTable, QStringView strKey = FLD_PRIME_KEY);
    double m_dValue = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;

private:
    QString m_strBound;
};

// The key of each row, for deleting rows.
class CPrimeRecordset : public CLogTableRecordset
{
public:
    CPrimeRecordset(CDatabase* pDatabase, QStringView strTable, QStringView strKey = FLD_PRIME_KEY);
    int m_nPrimeKey = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;

private:
    QString m_strBound;
};

// The key and the read mark of a row, for marking it read or unread.
class CModifyRecordset : public CLogTableRecordset
{
public:
    CModifyRecordset(CDatabase* pDatabase, QStringView strTable);
    int m_nPrimeKey = 0;
    int m_nRead = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// The single column of the caller's "SELECT DISTINCT column FROM table", read with 255
// characters.
class CValueListRecordset : public CLogTableRecordset
{
public:
    CValueListRecordset(CDatabase* pDatabase, QStringView strTable, QStringView strColumn);
    QString m_strValue;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;

private:
    QString m_strBound;
};

#define TARVEX_COMPANION(CLASS, BASE, ...)                                                                   \
    class CLASS : public BASE                                                                                \
    {                                                                                                        \
    public:                                                                                                  \
        explicit CLASS(CDatabase* pDatabase) : BASE(pDatabase, __VA_ARGS__) {}                               \
    };

// clang-format off
TARVEX_COMPANION(CODBCOmbrixRecordALLCount,             CCountRecordset,     TAB_ALL_999)
TARVEX_COMPANION(CODBCOmbrixRecordALLMax,               CMaxRecordset,       TAB_ALL_999)
TARVEX_COMPANION(CODBCOmbrixRecordALLFrom,              CValueListRecordset, TAB_ALL_999, FLD_RECEIVED_NAME)
TARVEX_COMPANION(CODBCOmbrixRecordALLModify,            CModifyRecordset,    TAB_ALL_999)
TARVEX_COMPANION(CODBCOmbrixRecordALLPrime,             CPrimeRecordset,     TAB_ALL_999)
TARVEX_COMPANION(CODBCOmbrixRecordOpenVMSCount,         CCountRecordset,     TAB_VMS_001)
TARVEX_COMPANION(CODBCOmbrixRecordOpenVMSMax,           CMaxRecordset,       TAB_VMS_001)
TARVEX_COMPANION(CODBCOmbrixRecordOpenVMSEvents,        CValueListRecordset, TAB_VMS_001, FLD_EVENT)
TARVEX_COMPANION(CODBCOmbrixRecordOpenVMSModify,        CModifyRecordset,    TAB_VMS_001)
TARVEX_COMPANION(CODBCOmbrixRecordOpenVMSNodenames,     CValueListRecordset, TAB_VMS_001, FLD_NODENAME)
TARVEX_COMPANION(CODBCOmbrixRecordOpenVMSPrime,         CPrimeRecordset,     TAB_VMS_001)
TARVEX_COMPANION(CODBCOmbrixRecordOpenVMSTypes,         CValueListRecordset, TAB_VMS_001, FLD_TYPE)
TARVEX_COMPANION(CODBCOmbrixRecordOtherCount,           CCountRecordset,     TAB_OTHER_004)
TARVEX_COMPANION(CODBCOmbrixRecordOtherMax,             CMaxRecordset,       TAB_OTHER_004)
TARVEX_COMPANION(CODBCOmbrixRecordOtherFrom,            CValueListRecordset, TAB_OTHER_004, FLD_RECEIVED_NAME)
TARVEX_COMPANION(CODBCOmbrixRecordOtherModify,          CModifyRecordset,    TAB_OTHER_004)
TARVEX_COMPANION(CODBCOmbrixRecordOtherPrime,           CPrimeRecordset,     TAB_OTHER_004)
TARVEX_COMPANION(CODBCOmbrixRecordSNMPAgent,            CValueListRecordset, TAB_SNMP_001, FLD_AGENT_ADDRESS)
TARVEX_COMPANION(CODBCOmbrixRecordSNMPContact,          CValueListRecordset, TAB_SNMP_001, FLD_SENDER_CONTACT)
TARVEX_COMPANION(CODBCOmbrixRecordSNMPCount,            CCountRecordset,     TAB_SNMP_001)
TARVEX_COMPANION(CODBCOmbrixRecordSNMPMax,              CMaxRecordset,       TAB_SNMP_001)
TARVEX_COMPANION(CODBCOmbrixRecordSNMPModify,           CModifyRecordset,    TAB_SNMP_001)
TARVEX_COMPANION(CODBCOmbrixRecordSNMPPrime,            CPrimeRecordset,     TAB_SNMP_001)
TARVEX_COMPANION(CODBCOmbrixRecordSysAuditMax,          CMaxRecordset,       TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_PRIME_KEY)
TARVEX_COMPANION(CODBCOmbrixRecordSysAuditComputers,    CValueListRecordset, TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_SYS_NAME)
TARVEX_COMPANION(CODBCOmbrixRecordSysAuditCategories,   CValueListRecordset, TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_CATEGORY)
TARVEX_COMPANION(CODBCOmbrixRecordSysAuditPrime,        CPrimeRecordset,     TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_PRIME_KEY)
TARVEX_COMPANION(CODBCOmbrixRecordSyslogCount,          CCountRecordset,     TAB_SYSLOG_001)
TARVEX_COMPANION(CODBCOmbrixRecordSyslogMax,            CMaxRecordset,       TAB_SYSLOG_001)
TARVEX_COMPANION(CODBCOmbrixRecordSyslogFrom,           CValueListRecordset, TAB_SYSLOG_001, FLD_RECEIVED_NAME)
TARVEX_COMPANION(CODBCOmbrixRecordSyslogModify,         CModifyRecordset,    TAB_SYSLOG_001)
TARVEX_COMPANION(CODBCOmbrixRecordSyslogPrime,          CPrimeRecordset,     TAB_SYSLOG_001)
TARVEX_COMPANION(CODBCOmbrixRecordWindowsCategory,      CValueListRecordset, TAB_WINDOWS_001, FLD_EVENT_CATEGORY)
TARVEX_COMPANION(CODBCOmbrixRecordWindowsComputers,     CValueListRecordset, TAB_WINDOWS_001, FLD_HOST_COMPUTER_NAME)
TARVEX_COMPANION(CODBCOmbrixRecordWindowsCount,         CCountRecordset,     TAB_WINDOWS_001)
TARVEX_COMPANION(CODBCOmbrixRecordWindowsMax,           CMaxRecordset,       TAB_WINDOWS_001)
TARVEX_COMPANION(CODBCOmbrixRecordWindowsModify,        CModifyRecordset,    TAB_WINDOWS_001)
// Opened with "SELECT %s FROM %s" (no DISTINCT): the first 255 characters of every event text.
TARVEX_COMPANION(CODBCOmbrixRecordWindowsPrefix,        CValueListRecordset, TAB_WINDOWS_001, FLD_TEXT)
TARVEX_COMPANION(CODBCOmbrixRecordWindowsPrime,         CPrimeRecordset,     TAB_WINDOWS_001)
TARVEX_COMPANION(CODBCOmbrixRecordWindowsSource,        CValueListRecordset, TAB_WINDOWS_001, FLD_SOURCE_NAME)
TARVEX_COMPANION(CODBCOmbrixRecordWindowsUsers,         CValueListRecordset, TAB_WINDOWS_001, FLD_USERNAME)
// clang-format on

#undef TARVEX_COMPANION

// The record numbers of Windows rows.
class CODBCOmbrixRecordWindowsRecNum : public CLogTableRecordset
{
public:
    explicit CODBCOmbrixRecordWindowsRecNum(CDatabase* pDatabase);
    int m_nRecordNumber = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// The five columns of the system-audit summary, opened on
// "SELECT %s %s,%s,%s,%s,%s FROM [%s] ..." naming them in this order.
class CODBCOmbrixRecordSysAuditSummary : public CLogTableRecordset
{
public:
    explicit CODBCOmbrixRecordSysAuditSummary(CDatabase* pDatabase);
    int m_FLD_SYS_AUDIT_PRIME_KEY = 0;
    QString m_FLD_SYS_AUDIT_TITLE;
    QString m_FLD_SYS_AUDIT_CATEGORY;
    QString m_FLD_SYS_AUDIT_SYS_NAME;
    QString m_FLD_SYS_AUDIT_SYS_PLATFORM;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// The recordsets of the database sizes: a fixed statement of the database system instead of a
// log table.
class CDatabaseFileRecordset : public CRecordset
{
public:
    QString GetDefaultConnect() override;
    QString GetDefaultSQL() override;

protected:
    CDatabaseFileRecordset(CDatabase* pDatabase, QStringView strStatement, int nFields);

private:
    QString m_strStatement;
};

// SQL Server: the files of the database.
class CODBCOmbrixFiles : public CDatabaseFileRecordset
{
public:
    explicit CODBCOmbrixFiles(CDatabase* pDatabase);
    int m_nSize = 0;
    int m_nStatus = 0;
    int m_nFileId = 0;
    QString m_strName;
    QString m_strFilename;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// SQL Server: the page size.
class CODBCOmbrixSizes : public CDatabaseFileRecordset
{
public:
    explicit CODBCOmbrixSizes(CDatabase* pDatabase);
    int m_nLow = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// Oracle: the tablespace of a table.
class CODBCOmbrixOracleDbaTables : public CDatabaseFileRecordset
{
public:
    explicit CODBCOmbrixOracleDbaTables(CDatabase* pDatabase);
    QString m_strTableName;
    QString m_strTablespaceName;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// Oracle: the data files of a tablespace.
class CODBCOmbrixOracleDbaDataFiles : public CDatabaseFileRecordset
{
public:
    explicit CODBCOmbrixOracleDbaDataFiles(CDatabase* pDatabase);
    QString m_strFileName;
    QString m_strTablespaceName;
    int m_nBytes = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// Oracle: the data files of the instance.
class CODBCOmbrixOracleDatafiles : public CDatabaseFileRecordset
{
public:
    explicit CODBCOmbrixOracleDatafiles(CDatabase* pDatabase);
    QString m_strName;
    QString m_strStatus;
    int m_nBlocks = 0;
    int m_nBlockSize = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// PostgreSQL: the name of the connected database and its size in bytes (a double holds the
// server's 64-bit count exactly up to 8 PiB).
class CODBCOmbrixPostgreSQLSize : public CDatabaseFileRecordset
{
public:
    explicit CODBCOmbrixPostgreSQLSize(CDatabase* pDatabase);
    QString m_strName;
    double m_dBytes = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// A recordset without fields whose default connection is the Secondary SQL Server data source.
class CSQLServerFileSize : public CRecordset
{
public:
    explicit CSQLServerFileSize(CDatabase* pDatabase);
    QString GetDefaultConnect() override;
    QString GetDefaultSQL() override;
};
