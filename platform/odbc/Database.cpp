/*
 * Opens one connection on the first backend that fits the connect string: SQLite's own API, libpq,
 * or an ODBC driver. It then picks the matching dialect and runs its session setup. Every other
 * member forwards to m_pConnection, where null means closed. Close closes the registered
 * recordsets first, rolls back a flagged transaction and restores the default dialect. BeginTrans,
 * then CommitTrans or Rollback, switch autocommit off and back on.
 */
#include "platform/odbc/Database.h"

#include "platform/odbc/Backend.h"
#include "platform/odbc/OdbcApi.h"
#include "platform/odbc/PgNative.h"
#include "platform/odbc/Recordset.h"
#include "platform/odbc/SqliteNative.h"

#include <vector>

// GetDialect always has a dialect: SQL Server's until a connection picks another, and again after
// Close.
CDatabase::CDatabase() : m_pDialect(&CSqlDialect::Get(CSqlDialect::Dbms::SqlServer)) {}

CDatabase::~CDatabase()
{
    Close();
}

BOOL CDatabase::OpenEx(const QString& strConnect, DWORD /*dwOptions*/)
{
    // An earlier connection and its recordsets are closed first; m_strConnect keeps the string
    // with any "ODBC;".
    Close();
    m_strConnect = strConnect;
    QString strText = strConnect;
    if (strText.startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive))
        strText.remove(0, 5);

    // The SQLite choice passes on its strOdbcConnect to the PostgreSQL choice, whose own goes to
    // the driver; no session setup runs on the SQLite path.
    const SqliteNative::CHOICE choice = SqliteNative::Choose(strText);
    if (choice.target) {
        m_pConnection = CSqliteConnection::Open(*choice.target);
        m_pDialect = &CSqlDialect::Get(CSqlDialect::Dbms::Sqlite);
        return TRUE;
    }
    const PgNative::CHOICE pgChoice = PgNative::Choose(choice.strOdbcConnect);
    if (pgChoice.target) {
        m_pConnection = CPgConnection::Open(*pgChoice.target, m_dwLoginTimeout, *this);
        m_pDialect = &CSqlDialect::Get(CSqlDialect::Dbms::PostgreSql);
        SetUpSession();
        return TRUE;
    }
    std::unique_ptr<COdbcConnection> pConnection;
    const auto connect = [&] {
        pConnection = COdbcConnection::Connect(pgChoice.strOdbcConnect, m_dwLoginTimeout, *this);
        return pConnection ? ERROR_SUCCESS : ERROR_CANTOPEN;
    };
    // The hold is moved into the connection only when it opened, so it lasts as long as the
    // connection.
    if (choice.driverStore) {
        // The driver's database file is kept as every store is.
        SharedFiles::CStoreHold hold;
        SqliteNative::ConnectToDatabaseFile(*choice.driverStore, connect, hold);
        if (pConnection)
            pConnection->KeepStoreHold(std::move(hold));
    } else {
        connect();
    }
    // Connect gives null only when the driver answered SQL_NO_DATA; other failures throw.
    if (!pConnection)
        return FALSE;
    m_pConnection = std::move(pConnection);
    // Asked only after m_pConnection is set, since GetInfoText goes through it.
    m_pDialect = &CSqlDialect::ForDbmsName(GetInfoText(SQL_DBMS_NAME));
    SetUpSession();
    return TRUE;
}

// On failure the connection is closed before rethrowing, so OpenEx throws rather than leaving a
// half-set session.
void CDatabase::SetUpSession()
{
    const QString strSetup = m_pDialect->SessionSetupStatement();
    if (strSetup.isEmpty())
        return;
    // A session that was not set up would read statements otherwise than they are written.
    try {
        ExecuteSQL(strSetup);
    } catch (const CDBException&) {
        Close();
        throw;
    }
}

void CDatabase::Close()
{
    // Copy: closing a recordset takes it off the list.
    const std::vector<CRecordset*> apOpen = m_apRecordsets;
    for (CRecordset* pRecordset : apOpen)
        pRecordset->Close();
    m_apRecordsets.clear();
    // The rollback's result is ignored; the connection goes either way.
    if (m_pConnection && m_bInTransaction)
        m_pConnection->EndTransaction(false);
    m_pConnection.reset();
    m_bInTransaction = false;
    m_pDialect = &CSqlDialect::Get(CSqlDialect::Dbms::SqlServer);
}

BOOL CDatabase::IsOpen() const
{
    return m_pConnection != nullptr;
}

bool CDatabase::IsConnectionDead() const
{
    return m_pConnection && m_pConnection->IsConnectionDead();
}

bool CDatabase::IsNativeSqlite() const
{
    return dynamic_cast<const CSqliteConnection*>(m_pConnection.get()) != nullptr;
}

bool CDatabase::IsNativePostgres() const
{
    return dynamic_cast<const CPgConnection*>(m_pConnection.get()) != nullptr;
}

// Throws for a closed connection, so ExecuteSQL throws where the query members return empty or
// FALSE.
CBackendConnection& CDatabase::Backend() const
{
    if (!m_pConnection)
        throw CDBException(CDBException::DB_ERROR_NO_CONNECTION,
                           QStringLiteral("The connection is not open"));
    return *m_pConnection;
}

QString CDatabase::GetDatabaseName() const
{
    return GetInfoText(SQL_DATABASE_NAME);
}

BOOL CDatabase::SupportsFunction(unsigned short nFunctionId) const
{
    return m_pConnection && m_pConnection->SupportsFunction(nFunctionId) ? TRUE : FALSE;
}

QString CDatabase::GetInfoText(unsigned short nInfoType) const
{
    return m_pConnection ? m_pConnection->GetInfoText(nInfoType) : QString();
}

void CDatabase::ExecuteSQL(const QString& strSQL)
{
    Backend().NewStatement()->ExecDirect(strSQL);
}

// Parameters are bound before the statement runs, and the count is read from the same statement.
long long CDatabase::ExecuteSQL(const QString& strSQL, std::span<const Odbc::FieldValue> aParameters)
{
    const std::unique_ptr<CBackendStatement> pStatement = Backend().NewStatement();
    pStatement->BindParameters(aParameters);
    pStatement->ExecDirect(strSQL);
    return pStatement->RowCount();
}

BOOL CDatabase::SetAutoCommit(bool bOn)
{
    return m_pConnection && m_pConnection->SetAutoCommit(bOn);
}

BOOL CDatabase::CanTransact() const
{
    return m_pConnection && m_pConnection->CanTransact();
}

BOOL CDatabase::BeginTrans()
{
    // The transaction is flagged only when the driver accepted autocommit off.
    if (!m_pConnection || !m_pConnection->SetAutoCommit(false))
        return FALSE;
    m_bInTransaction = true;
    return TRUE;
}

BOOL CDatabase::CommitTrans()
{
    if (!m_pConnection)
        return FALSE;
    // A failed commit is rolled back explicitly; the flag clears and autocommit is restored either
    // way, and TRUE needs both steps.
    const bool bCommitted = m_pConnection->EndTransaction(true);
    if (!bCommitted)
        m_pConnection->EndTransaction(false);
    m_bInTransaction = false;
    const bool bAutoCommit = m_pConnection->SetAutoCommit(true);
    return bCommitted && bAutoCommit;
}

BOOL CDatabase::Rollback()
{
    if (!m_pConnection)
        return FALSE;
    const bool bRolledBack = m_pConnection->EndTransaction(false);
    m_bInTransaction = false;
    const bool bAutoCommit = m_pConnection->SetAutoCommit(true);
    return bRolledBack && bAutoCommit;
}
