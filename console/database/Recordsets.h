// The table recordsets: one class per log table, binding every column of its table in the
// table's column order, with one member per column named after it (m_FLD_PRIME_KEY ...). The
// columns, their order and their field lengths come from the schema rows (LogSchema.h).
//
// Queries open them on "SELECT ... * FROM [table] ...", which binds the columns by position;
// adding opens them with the filter "1=2" on their default statement, which selects the bound
// names from the table named by GetDefaultSQL, and writes with AddNew and Update.
#pragma once

#include "console/database/LogSchema.h"

#include "platform/odbc/Recordset.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <span>

// One member per bound column.
#define TARVEX_MEMBER_LONG(column) int m_##column = 0;
#define TARVEX_MEMBER_TEXT(column) QString m_##column;
#define TARVEX_MEMBER_DATE(column) TIMESTAMP_STRUCT m_##column{};
#define TARVEX_MEMBER_BINARY(column) QByteArray m_##column;
#define TARVEX_MEMBER_NONE(column)
#define TARVEX_COLUMN_MEMBER(condition, table, column, type, length, key, index, number, field, fieldLength) \
    TARVEX_MEMBER_##field(column)

// One bound column of a table recordset and its member, for copying between rows and records by
// column name (a binary column has no member here).
template <typename Recordset> struct COLUMN_FIELD
{
    QStringView strColumn;
    FieldBinding binding;
    int Recordset::*pLong = nullptr;
    QString Recordset::*pText = nullptr;
    TIMESTAMP_STRUCT Recordset::*pDate = nullptr;
};

// The base of the table classes (and of the companions of a log table): the bracketed table name
// in m_strTable, which is also the default statement, and a connect string that is never used,
// because every recordset is made on an open connection.
class CLogTableRecordset : public CRecordset
{
public:
    QString GetDefaultConnect() override;
    QString GetDefaultSQL() override;

    QString m_strTable;

protected:
    CLogTableRecordset(CDatabase* pDatabase, QStringView strTable, int nFields);
};

class CODBCOmbrixRecordALL : public CLogTableRecordset
{
public:
    explicit CODBCOmbrixRecordALL(CDatabase* pDatabase);
    // Every bound column, in schema order.
    static std::span<const COLUMN_FIELD<CODBCOmbrixRecordALL>> Columns();
    TARVEX_TAB_ALL_999(TARVEX_COLUMN_MEMBER)

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

class CODBCOmbrixRecordOpenVMS : public CLogTableRecordset
{
public:
    explicit CODBCOmbrixRecordOpenVMS(CDatabase* pDatabase);
    // Every bound column, in schema order.
    static std::span<const COLUMN_FIELD<CODBCOmbrixRecordOpenVMS>> Columns();
    TARVEX_TAB_VMS_001(TARVEX_COLUMN_MEMBER)

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

class CODBCOmbrixRecordOther : public CLogTableRecordset
{
public:
    explicit CODBCOmbrixRecordOther(CDatabase* pDatabase);
    // Every bound column, in schema order.
    static std::span<const COLUMN_FIELD<CODBCOmbrixRecordOther>> Columns();
    TARVEX_TAB_OTHER_004(TARVEX_COLUMN_MEMBER)

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

class CODBCOmbrixRecordSNMP : public CLogTableRecordset
{
public:
    explicit CODBCOmbrixRecordSNMP(CDatabase* pDatabase);
    // Every bound column, in schema order.
    static std::span<const COLUMN_FIELD<CODBCOmbrixRecordSNMP>> Columns();
    TARVEX_TAB_SNMP_001(TARVEX_COLUMN_MEMBER)

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

class CODBCOmbrixRecordSysAudit : public CLogTableRecordset
{
public:
    static constexpr int BINARY_MAX_LENGTH = 0x10000000; // 256 MiB

    explicit CODBCOmbrixRecordSysAudit(CDatabase* pDatabase);
    // Every bound column, in schema order.
    static std::span<const COLUMN_FIELD<CODBCOmbrixRecordSysAudit>> Columns();
    TARVEX_TAB_SYS_AUDIT_006(TARVEX_COLUMN_MEMBER)
    // The most bytes that FLD_SYS_AUDIT_BINARY reads; taken at every Open and Requery.
    int m_nBinaryMaxLength = BINARY_MAX_LENGTH;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

class CODBCOmbrixRecordSyslog : public CLogTableRecordset
{
public:
    explicit CODBCOmbrixRecordSyslog(CDatabase* pDatabase);
    // Every bound column, in schema order.
    static std::span<const COLUMN_FIELD<CODBCOmbrixRecordSyslog>> Columns();
    TARVEX_TAB_SYSLOG_001(TARVEX_COLUMN_MEMBER)

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

class CODBCOmbrixRecordWindows : public CLogTableRecordset
{
public:
    explicit CODBCOmbrixRecordWindows(CDatabase* pDatabase);
    // Every bound column, in schema order.
    static std::span<const COLUMN_FIELD<CODBCOmbrixRecordWindows>> Columns();
    TARVEX_TAB_WINDOWS_001(TARVEX_COLUMN_MEMBER)

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};
