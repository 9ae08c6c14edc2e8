#include "platform/odbc/Database.h"

#include "platform/odbc/OdbcApi.h"
#include "platform/odbc/Recordset.h"

#include <vector>

namespace {

SQLPOINTER AttrValue(SQLULEN nValue)
{
    return reinterpret_cast<SQLPOINTER>(nValue);
}

} // namespace

CDatabase::CDatabase() : m_pDialect(&CSqlDialect::Get(CSqlDialect::Dbms::SqlServer)) {}

CDatabase::~CDatabase()
{
    Close();
}

BOOL CDatabase::OpenEx(const QString& strConnect, DWORD /*dwOptions*/)
{
    Close();
    m_strConnect = strConnect;
    QString strText = strConnect;
    if (strText.startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive))
        strText.remove(0, 5);

    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_hEnv))) {
        m_hEnv = nullptr;
        throw CDBException(CDBException::DB_ERROR_NO_CONNECTION,
                           QStringLiteral("The ODBC driver manager could not be initialised"));
    }
    try {
        Odbc::Check(SQLSetEnvAttr(m_hEnv, SQL_ATTR_ODBC_VERSION, AttrValue(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV,
                    m_hEnv);
        Odbc::Check(SQLAllocHandle(SQL_HANDLE_DBC, m_hEnv, &m_hDbc), SQL_HANDLE_ENV, m_hEnv);
        SQLSetConnectAttrW(m_hDbc, SQL_ATTR_LOGIN_TIMEOUT, AttrValue(m_dwLoginTimeout), 0);
        // Never a dialog: there is no window to own it, and the programs run unattended.
        const SQLRETURN rc =
            SQLDriverConnectW(m_hDbc, nullptr, const_cast<SQLWCHAR*>(Odbc::Wide(strText)),
                              SQLSMALLINT(strText.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (rc == SQL_NO_DATA) {
            Close();
            return FALSE;
        }
        Odbc::Check(rc, SQL_HANDLE_DBC, m_hDbc);
    } catch (...) {
        Close();
        throw;
    }
    m_bConnected = true;
    m_pDialect = &CSqlDialect::ForDbmsName(GetInfoText(SQL_DBMS_NAME));
    return TRUE;
}

void CDatabase::Close()
{
    // Copy: closing a recordset takes it off the list.
    const std::vector<CRecordset*> apOpen = m_apRecordsets;
    for (CRecordset* pRecordset : apOpen)
        pRecordset->Close();
    m_apRecordsets.clear();
    if (m_hDbc) {
        if (m_bConnected) {
            if (m_bInTransaction)
                SQLEndTran(SQL_HANDLE_DBC, m_hDbc, SQL_ROLLBACK);
            SQLDisconnect(m_hDbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
        m_hDbc = nullptr;
    }
    if (m_hEnv) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
        m_hEnv = nullptr;
    }
    m_bConnected = false;
    m_bInTransaction = false;
    m_pDialect = &CSqlDialect::Get(CSqlDialect::Dbms::SqlServer);
}

BOOL CDatabase::IsOpen() const
{
    return m_bConnected;
}

bool CDatabase::IsConnectionDead() const
{
    if (!m_bConnected)
        return false;
    SQLUINTEGER nDead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttrW(m_hDbc, SQL_ATTR_CONNECTION_DEAD, &nDead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && nDead == SQL_CD_TRUE;
}

QString CDatabase::GetDatabaseName() const
{
    return GetInfoText(SQL_DATABASE_NAME);
}

BOOL CDatabase::SupportsFunction(unsigned short nFunctionId) const
{
    if (!m_bConnected)
        return FALSE;
    SQLUSMALLINT nSupported = SQL_FALSE;
    const SQLRETURN rc = SQLGetFunctions(m_hDbc, nFunctionId, &nSupported);
    return SQL_SUCCEEDED(rc) && nSupported == SQL_TRUE ? TRUE : FALSE;
}

QString CDatabase::GetInfoText(unsigned short nInfoType) const
{
    if (!m_bConnected)
        return {};
    std::vector<SQLWCHAR> buffer(1024, 0);
    SQLSMALLINT nBytes = 0;
    SQLRETURN rc =
        SQLGetInfoW(m_hDbc, nInfoType, buffer.data(), SQLSMALLINT(buffer.size() * sizeof(SQLWCHAR)), &nBytes);
    if (rc == SQL_SUCCESS_WITH_INFO && size_t(nBytes) >= buffer.size() * sizeof(SQLWCHAR)) {
        buffer.assign(size_t(nBytes) / sizeof(SQLWCHAR) + 1, 0);
        rc = SQLGetInfoW(m_hDbc, nInfoType, buffer.data(), SQLSMALLINT(buffer.size() * sizeof(SQLWCHAR)),
                         &nBytes);
    }
    if (!SQL_SUCCEEDED(rc))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()));
}

void CDatabase::ExecuteSQL(const QString& strSQL)
{
    COdbcStatement statement(*this);
    statement.ExecDirect(strSQL);
}

BOOL CDatabase::SetAutoCommit(bool bOn)
{
    if (!m_bConnected)
        return FALSE;
    const SQLRETURN rc = SQLSetConnectAttrW(m_hDbc, SQL_ATTR_AUTOCOMMIT,
                                            AttrValue(bOn ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    return SQL_SUCCEEDED(rc);
}

BOOL CDatabase::CanTransact() const
{
    if (!m_bConnected)
        return FALSE;
    SQLUSMALLINT nCapable = SQL_TC_NONE;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_hDbc, SQL_TXN_CAPABLE, &nCapable, sizeof(nCapable), nullptr)))
        return FALSE;
    return nCapable != SQL_TC_NONE;
}

BOOL CDatabase::BeginTrans()
{
    if (!m_bConnected)
        return FALSE;
    const SQLRETURN rc = SQLSetConnectAttrW(m_hDbc, SQL_ATTR_AUTOCOMMIT, AttrValue(SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(rc))
        return FALSE;
    m_bInTransaction = true;
    return TRUE;
}

BOOL CDatabase::CommitTrans()
{
    if (!m_bConnected)
        return FALSE;
    const bool bCommitted = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_hDbc, SQL_COMMIT));
    if (!bCommitted)
        SQLEndTran(SQL_HANDLE_DBC, m_hDbc, SQL_ROLLBACK);
    m_bInTransaction = false;
    const bool bAutoCommit =
        SQL_SUCCEEDED(SQLSetConnectAttrW(m_hDbc, SQL_ATTR_AUTOCOMMIT, AttrValue(SQL_AUTOCOMMIT_ON), 0));
    return bCommitted && bAutoCommit;
}

BOOL CDatabase::Rollback()
{
    if (!m_bConnected)
        return FALSE;
    const bool bRolledBack = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_hDbc, SQL_ROLLBACK));
    m_bInTransaction = false;
    const bool bAutoCommit =
        SQL_SUCCEEDED(SQLSetConnectAttrW(m_hDbc, SQL_ATTR_AUTOCOMMIT, AttrValue(SQL_AUTOCOMMIT_ON), 0));
    return bRolledBack && bAutoCommit;
}
