/*
 * Implements the companion recordsets kept beside the log tables and the recordsets that read
 * database sizes. The log-table kinds pass their table and a field count to CLogTableRecordset and
 * bind their columns in DoFieldExchange. Each column expression is either a fixed bracketed name
 * or one built once in the constructor from the key or column given. The size recordsets derive
 * from CDatabaseFileRecordset, which keeps a fixed statement or table name as the default SQL and
 * opens as a snapshot. Each subclass only fixes that statement, its field count and its bindings.
 */
#include "console/database/CompanionRecordsets.h"

namespace {

// Wraps a column name in square brackets for the SQL text, so "FLD_NAME" becomes "[FLD_NAME]". The
// name is inserted as given.
QString Bracketed(QStringView strName)
{
    return u'[' + strName.toString() + u']';
}

} // namespace

// The 1 passed to the base is the number of columns DoFieldExchange binds. Every constructor here
// keeps that count equal to its bindings: 2 for CModifyRecordset, 5 for the audit summary.
CCountRecordset::CCountRecordset(CDatabase* pDatabase, QStringView strTable)
    : CLogTableRecordset(pDatabase, strTable, 1)
{
}

void CCountRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    // The aggregate is bound as a column expression rather than a plain column, and its result
    // lands in m_dValue as a double.
    RFX_Double(pFX, QStringLiteral("Count([FLD_PRIME_KEY])"), m_dValue);
}

// The bound expression is built once here and kept in m_strBound, because DoFieldExchange names it
// on every exchange. For example, key "KEY" gives "Max([KEY])".
CMaxRecordset::CMaxRecordset(CDatabase* pDatabase, QStringView strTable, QStringView strKey)
    : CLogTableRecordset(pDatabase, strTable, 1), m_strBound(QStringLiteral("Max(%1)").arg(Bracketed(strKey)))
{
}

void CMaxRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Double(pFX, m_strBound, m_dValue);
}

// Binds the bracketed key itself, read as a long into m_nPrimeKey, one value per row.
CPrimeRecordset::CPrimeRecordset(CDatabase* pDatabase, QStringView strTable, QStringView strKey)
    : CLogTableRecordset(pDatabase, strTable, 1), m_strBound(Bracketed(strKey))
{
}

void CPrimeRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, m_strBound, m_nPrimeKey);
}

CModifyRecordset::CModifyRecordset(CDatabase* pDatabase, QStringView strTable)
    : CLogTableRecordset(pDatabase, strTable, 2)
{
}

void CModifyRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    // These two calls fix the column order, key first and read mark second, which matches the
    // field count of 2.
    RFX_Long(pFX, QStringLiteral("[FLD_PRIME_KEY]"), m_nPrimeKey);
    RFX_Long(pFX, QStringLiteral("[FLD_READ]"), m_nRead);
}

// The bracketed column built here is the only binding. Its value is read as text into m_strValue.
CValueListRecordset::CValueListRecordset(CDatabase* pDatabase, QStringView strTable, QStringView strColumn)
    : CLogTableRecordset(pDatabase, strTable, 1), m_strBound(Bracketed(strColumn))
{
}

void CValueListRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(pFX, m_strBound, m_strValue, 255, SQL_VARCHAR, 0);
}

CODBCOmbrixRecordWindowsRecNum::CODBCOmbrixRecordWindowsRecNum(CDatabase* pDatabase)
    : CLogTableRecordset(pDatabase, TAB_WINDOWS_001, 1)
{
}

void CODBCOmbrixRecordWindowsRecNum::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, QStringLiteral("[FLD_RECORD_NUMBER]"), m_nRecordNumber);
}

CODBCOmbrixRecordSysAuditSummary::CODBCOmbrixRecordSysAuditSummary(CDatabase* pDatabase)
    : CLogTableRecordset(pDatabase, TAB_SYS_AUDIT_006, 5)
{
}

void CODBCOmbrixRecordSysAuditSummary::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    // The key is read as a long and the four text columns each with a 255-character buffer, in the
    // same order as the five columns of the opening statement.
    RFX_Long(pFX, QStringLiteral("[FLD_SYS_AUDIT_PRIME_KEY]"), m_FLD_SYS_AUDIT_PRIME_KEY);
    RFX_Text(pFX, QStringLiteral("[FLD_SYS_AUDIT_TITLE]"), m_FLD_SYS_AUDIT_TITLE, 255, SQL_VARCHAR, 0);
    RFX_Text(pFX, QStringLiteral("[FLD_SYS_AUDIT_CATEGORY]"), m_FLD_SYS_AUDIT_CATEGORY, 255, SQL_VARCHAR, 0);
    RFX_Text(pFX, QStringLiteral("[FLD_SYS_AUDIT_SYS_NAME]"), m_FLD_SYS_AUDIT_SYS_NAME, 255, SQL_VARCHAR, 0);
    RFX_Text(pFX, QStringLiteral("[FLD_SYS_AUDIT_SYS_PLATFORM]"), m_FLD_SYS_AUDIT_SYS_PLATFORM, 255,
             SQL_VARCHAR, 0);
}

// Copies the statement into m_strStatement, so the view passed in need not outlive the recordset.
// nFields goes straight to m_nFields and must equal the number of bindings in the subclass.
CDatabaseFileRecordset::CDatabaseFileRecordset(CDatabase* pDatabase, QStringView strStatement, int nFields)
    : CRecordset(pDatabase), m_strStatement(strStatement.toString())
{
    m_nFields = nFields;
    // Every recordset of this family opens as a snapshot by default.
    m_nDefaultType = snapshot;
}

QString CDatabaseFileRecordset::GetDefaultConnect()
{
    return QStringLiteral("!");
}

QString CDatabaseFileRecordset::GetDefaultSQL()
{
    // The default SQL is whatever the subclass passed: a table or view name such as
    // "[dbo].[sysfiles]", or for PostgreSQL a whole SELECT.
    return m_strStatement;
}

CODBCOmbrixFiles::CODBCOmbrixFiles(CDatabase* pDatabase)
    : CDatabaseFileRecordset(pDatabase, u"[dbo].[sysfiles]", 5)
{
}

void CODBCOmbrixFiles::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, QStringLiteral("[size]"), m_nSize);
    RFX_Long(pFX, QStringLiteral("[status]"), m_nStatus);
    RFX_Int(pFX, QStringLiteral("[fileid]"), m_nFileId);
    RFX_Text(pFX, QStringLiteral("[name]"), m_strName, 512, SQL_VARCHAR, 0);
    RFX_Text(pFX, QStringLiteral("[filename]"), m_strFilename, 512, SQL_VARCHAR, 0);
}

CODBCOmbrixSizes::CODBCOmbrixSizes(CDatabase* pDatabase)
    : CDatabaseFileRecordset(pDatabase, u"[master].[dbo].[spt_values]", 1)
{
}

void CODBCOmbrixSizes::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, QStringLiteral("[low]"), m_nLow);
}

CODBCOmbrixOracleDbaTables::CODBCOmbrixOracleDbaTables(CDatabase* pDatabase)
    : CDatabaseFileRecordset(pDatabase, u"sys.dba_tables", 2)
{
}

void CODBCOmbrixOracleDbaTables::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    // Oracle names are read with 1024-character buffers, and the SQL Server file names with 512.
    RFX_Text(pFX, QStringLiteral("[TABLE_NAME]"), m_strTableName, 1024, SQL_VARCHAR, 0);
    RFX_Text(pFX, QStringLiteral("[TABLESPACE_NAME]"), m_strTablespaceName, 1024, SQL_VARCHAR, 0);
}

CODBCOmbrixOracleDbaDataFiles::CODBCOmbrixOracleDbaDataFiles(CDatabase* pDatabase)
    : CDatabaseFileRecordset(pDatabase, u"sys.dba_data_files", 3)
{
}

void CODBCOmbrixOracleDbaDataFiles::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(pFX, QStringLiteral("[FILE_NAME]"), m_strFileName, 1024, SQL_VARCHAR, 0);
    RFX_Text(pFX, QStringLiteral("[TABLESPACE_NAME]"), m_strTablespaceName, 1024, SQL_VARCHAR, 0);
    RFX_Long(pFX, QStringLiteral("[BYTES]"), m_nBytes);
}

CODBCOmbrixOracleDatafiles::CODBCOmbrixOracleDatafiles(CDatabase* pDatabase)
    : CDatabaseFileRecordset(pDatabase, u"v$datafile", 4)
{
}

void CODBCOmbrixOracleDatafiles::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(pFX, QStringLiteral("[NAME]"), m_strName, 1024, SQL_VARCHAR, 0);
    RFX_Text(pFX, QStringLiteral("[STATUS]"), m_strStatus, 1024, SQL_VARCHAR, 0);
    RFX_Long(pFX, QStringLiteral("[BLOCKS]"), m_nBlocks);
    RFX_Long(pFX, QStringLiteral("[BLOCK_SIZE]"), m_nBlockSize);
}

// The two bound column names repeat the SELECT expressions word for word, so a change to the
// statement must change both bindings.
CODBCOmbrixPostgreSQLSize::CODBCOmbrixPostgreSQLSize(CDatabase* pDatabase)
    : CDatabaseFileRecordset(pDatabase, u"SELECT current_database(), pg_database_size(current_database())", 2)
{
}

void CODBCOmbrixPostgreSQLSize::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Text(pFX, QStringLiteral("current_database()"), m_strName, 1024, SQL_VARCHAR, 0);
    RFX_Double(pFX, QStringLiteral("pg_database_size(current_database())"), m_dBytes);
}

// Passes no field count and binds nothing; it only sets the snapshot type.
CSQLServerFileSize::CSQLServerFileSize(CDatabase* pDatabase) : CRecordset(pDatabase)
{
    m_nDefaultType = snapshot;
}

QString CSQLServerFileSize::GetDefaultConnect()
{
    // The default connect string is fixed to one named ODBC data source.
    return QStringLiteral("ODBC;DSN=VantrelSQLClientSecondary");
}

QString CSQLServerFileSize::GetDefaultSQL()
{
    // Returns an empty string, so this recordset has no default statement.
    return {};
}
