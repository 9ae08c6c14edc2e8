/*
 * Builds each table recordset's constructor, field exchange and column table from one schema macro
 * per table (TARVEX_<TABLE>), which is expanded once per purpose. Each schema row's field binding
 * (LONG, TEXT, DATE, BINARY or NONE) is pasted into a macro name to pick the per-binding form, so
 * NONE rows add nothing anywhere. The header expands the same macro for the members, so the
 * members, the RFX calls, the column count and the column entries all come from the same rows.
 */
#include "console/database/Recordsets.h"

// One field-exchange call per bound column, in schema order.
#define TARVEX_RFX_LONG(column, fieldLength) RFX_Long(pFX, QStringLiteral("[" #column "]"), m_##column);
// Text columns bind as SQL_VARCHAR, with the schema row's field length as the buffer size.
#define TARVEX_RFX_TEXT(column, fieldLength)                                                                 \
    RFX_Text(pFX, QStringLiteral("[" #column "]"), m_##column, fieldLength, SQL_VARCHAR, 0);
#define TARVEX_RFX_DATE(column, fieldLength) RFX_Date(pFX, QStringLiteral("[" #column "]"), m_##column);
// m_nBinaryMaxLength is declared only by CODBCOmbrixRecordSysAudit, so a BINARY row compiles only
// in that class's table.
#define TARVEX_RFX_BINARY(column, fieldLength)                                                               \
    RFX_Binary(pFX, QStringLiteral("[" #column "]"), m_##column, m_nBinaryMaxLength);
#define TARVEX_RFX_NONE(column, fieldLength)
#define TARVEX_COLUMN_RFX(condition, table, column, type, length, key, index, number, field, fieldLength)    \
    TARVEX_RFX_##field(column, fieldLength)

// The number of bound columns.
#define TARVEX_COUNT_LONG 1
#define TARVEX_COUNT_TEXT 1
#define TARVEX_COUNT_DATE 1
#define TARVEX_COUNT_BINARY 1
#define TARVEX_COUNT_NONE 0
// Each row adds "+1" or "+0" after the leading 0. For example, rows LONG, TEXT, NONE, DATE expand
// to 0 +1 +1 +0 +1 = 3.
#define TARVEX_COLUMN_COUNT(condition, table, column, type, length, key, index, number, field, fieldLength)  \
    +TARVEX_COUNT_##field

// One entry of the column table per bound column.
#define TARVEX_FIELD_LONG(column) {u"" #column, FieldBinding::LONG, &Self::m_##column, nullptr, nullptr},
#define TARVEX_FIELD_TEXT(column) {u"" #column, FieldBinding::TEXT, nullptr, &Self::m_##column, nullptr},
#define TARVEX_FIELD_DATE(column) {u"" #column, FieldBinding::DATE, nullptr, nullptr, &Self::m_##column},
// The binary entry has no member pointer, so CRecordColumns::SameType never matches it and it is
// never copied to or from a record.
#define TARVEX_FIELD_BINARY(column) {u"" #column, FieldBinding::BINARY, nullptr, nullptr, nullptr},
#define TARVEX_FIELD_NONE(column)
#define TARVEX_COLUMN_FIELD(condition, table, column, type, length, key, index, number, field, fieldLength)  \
    TARVEX_FIELD_##field(column)

// Self lets the field macros write &Self::m_column inside the constexpr array. SetFieldType comes
// first so that every following RFX call binds an output column.
#define TARVEX_TABLE_RECORDSET(CLASS, TABLE)                                                                 \
    CLASS::CLASS(CDatabase* pDatabase)                                                                       \
        : CLogTableRecordset(pDatabase, TABLE, 0 TARVEX_##TABLE(TARVEX_COLUMN_COUNT))                        \
    {                                                                                                        \
    }                                                                                                        \
    void CLASS::DoFieldExchange(CFieldExchange* pFX)                                                         \
    {                                                                                                        \
        pFX->SetFieldType(CFieldExchange::outputColumn);                                                     \
        TARVEX_##TABLE(TARVEX_COLUMN_RFX)                                                                    \
    }                                                                                                        \
    std::span<const COLUMN_FIELD<CLASS>> CLASS::Columns()                                                    \
    {                                                                                                        \
        using Self = CLASS;                                                                                  \
        static constexpr COLUMN_FIELD<CLASS> COLUMNS[] = {TARVEX_##TABLE(TARVEX_COLUMN_FIELD)};              \
        return COLUMNS;                                                                                      \
    }

namespace {

// The binary column reads up to m_nBinaryMaxLength, not its row's field length; the two start
// equal, so that the schema rows tell the truth about what is read.
constexpr bool BinaryFieldLengthsAre(unsigned nLength)
{
    // Runs at compile time over every schema row.
    for (const SchemaRow& row : LOG_SCHEMA) {
        if (row.binding == FieldBinding::BINARY && row.nFieldLength != nLength)
            return false;
    }
    return true;
}
// Compilation fails if any binary row's field length differs from the length that the recordset's
// m_nBinaryMaxLength starts with.
static_assert(BinaryFieldLengthsAre(CODBCOmbrixRecordSysAudit::BINARY_MAX_LENGTH));

} // namespace

CLogTableRecordset::CLogTableRecordset(CDatabase* pDatabase, QStringView strTable, int nFields)
    : CRecordset(pDatabase), m_strTable(u'[' + strTable.toString() + u']')
{
    // m_nFields must equal the number of RFX calls in DoFieldExchange. Both come from the same
    // rows, so they agree.
    m_nFields = nFields;
    m_nDefaultType = snapshot;
}

QString CLogTableRecordset::GetDefaultConnect()
{
    return QStringLiteral("!");
}

QString CLogTableRecordset::GetDefaultSQL()
{
    return m_strTable;
}

// One definition per log table. Each class name must match the one declared in Recordsets.h for
// the same table.
TARVEX_TABLE_RECORDSET(CODBCOmbrixRecordALL, TAB_ALL_999)
TARVEX_TABLE_RECORDSET(CODBCOmbrixRecordOpenVMS, TAB_VMS_001)
TARVEX_TABLE_RECORDSET(CODBCOmbrixRecordOther, TAB_OTHER_004)
TARVEX_TABLE_RECORDSET(CODBCOmbrixRecordSNMP, TAB_SNMP_001)
TARVEX_TABLE_RECORDSET(CODBCOmbrixRecordSysAudit, TAB_SYS_AUDIT_006)
TARVEX_TABLE_RECORDSET(CODBCOmbrixRecordSyslog, TAB_SYSLOG_001)
TARVEX_TABLE_RECORDSET(CODBCOmbrixRecordWindows, TAB_WINDOWS_001)
