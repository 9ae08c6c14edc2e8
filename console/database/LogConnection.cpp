#include "console/database/LogConnection.h"

#include "console/database/ConnectString.h"
#include "console/database/DSNParameters.h"

#include "Common/Clock.h"

#include <QThread>

namespace {

template <typename Recordset> void CloseRecordset(std::unique_ptr<Recordset>& pRecordset)
{
    if (!pRecordset)
        return;
    if (pRecordset->IsOpen())
        pRecordset->Close();
    pRecordset.reset();
}

} // namespace

CLogConnection::CLogConnection() = default;

CLogConnection::~CLogConnection()
{
    CloseRecordsets();
    CloseDatabase();
    m_typeMap.clear();
}

// ---- Connection and lifetime ------------------------------------------------------------------

void CLogConnection::MakeTableRecordsets()
{
    CDatabase* pDatabase = m_pDatabase.get();
    for (const DATA_KIND& kind : DATA_KINDS) {
        VisitDataKind(kind.kind, [&]<DataKind K>() {
            std::unique_ptr<CLogTableRecordset>& pTable = m_apTables[static_cast<int>(K)];
            if (!pTable)
                pTable = std::make_unique<typename DataKindTypes<K>::Recordset>(pDatabase);
        });
    }
}

BOOL CLogConnection::Connect(const QString& strDsn, BOOL bCursorLib)
{
    // Whatever comes next on the connection sees the rows added before it.
    FlushPendingWork();
    if (!m_strDataSource.isEmpty() && strDsn == m_strDataSource && m_pDatabase && m_pDatabase->IsOpen()) {
        MakeTableRecordsets();
        return TRUE;
    }
    CloseRecordsets();
    CloseDatabase();
    // Until the new connection is open, the object is attached to nothing: a failed connect must
    // not leave the name of an earlier data source over a connection that is not open to it.
    m_strDataSource.clear();
    m_bCursorLib = bCursorLib;
    m_pDatabase = std::make_unique<CDatabase>();
    if (!OpenDatabase(*m_pDatabase, strDsn, bCursorLib))
        return FALSE;
    MakeTableRecordsets();
    m_strDataSource = strDsn;
    return TRUE;
}

BOOL CLogConnection::OpenDatabase(CDatabase& database, const QString& strDsn, BOOL bCursorLib)
{
    // A name from the driver manager's list is a name whatever it holds ("Logs DSN=x;" too).
    const bool bConnectString = strDsn.contains(QStringLiteral("DSN=")) && !DSNExists(strDsn);
    const QString strName = bConnectString ? ConnectString::DataSourceName(strDsn) : strDsn;
    const OPEN_SETTINGS settings = GetOpenSettings();

    m_bOpenResult = FALSE;
    m_strLastError.clear();
    // A connect string of the caller's carries its own parameters.
    if (!bConnectString && !ConnectionParametersReadable(strDsn)) {
        m_strLastError = CDSNParameters::Get()->GetReadError();
        return FALSE;
    }

    if (!DSNExists(strName))
        CreateSystemDSN(strName, QString::fromUtf16(DSN_DESCRIPTION));

    const DWORD dwOptions =
        (bCursorLib ? DWORD(CDatabase::useCursorLib) : DWORD(0)) | CDatabase::noOdbcDialog;
    // The login timeout bounds the whole open, its passes together: a server that accepts and
    // never answers uses it up in one pass, and the caller falls back at once; a quick refusal
    // leaves time for the next pass, which needs a second at the least.
    const std::uint64_t nStart = CClock::Get().TickCount();
    const std::uint64_t nBudgetMs = static_cast<std::uint64_t>(settings.nLoginTimeout) * 1000;
    for (int nPass = 0; nPass < OPEN_PASSES; ++nPass) {
        const std::uint64_t nUsedMs = CClock::Get().TickCount() - nStart;
        if (nBudgetMs > 0 && nPass > 0 && nUsedMs + 1000 > nBudgetMs) {
            LogError("Login timeout of %u seconds used up after %d of %d passes", settings.nLoginTimeout,
                     nPass, OPEN_PASSES);
            break;
        }
        try {
            if (bConnectString) {
                m_strConnect = strDsn;
            } else {
                QString strParameters;
                if (CDSNParameters::Get()->GetParameters(strDsn, strParameters) && !strParameters.isEmpty())
                    m_strConnect = ConnectString::ForDataSource(strDsn) + strParameters;
                else
                    m_strConnect = ConnectString::ForDataSource(strDsn);
            }
            // What is left of the login timeout, in whole seconds (0 is no limit at all).
            database.SetLoginTimeout(nBudgetMs > 0 ? static_cast<DWORD>((nBudgetMs - nUsedMs + 999) / 1000)
                                                   : DWORD(0));
            database.SetQueryTimeout(settings.nQueryTimeout);
            m_bOpenResult = OpenWithOpener(database, m_strConnect, dwOptions);
            if (m_bOpenResult && database.IsOpen()) {
                m_strDBMSName = GetInfoText(database, SQL_DBMS_NAME);
                m_strDriverName = GetInfoText(database, SQL_DRIVER_NAME);
                m_strUserName = GetInfoText(database, SQL_USER_NAME);
                if (nPass > 0)
                    LogOK("Error resolved after %d retries", nPass);
                return m_bOpenResult;
            }
        } catch (const CDBException& e) {
            LogError("Exception opening database -");
            LogError("Connect string ..: %s", ConnectString::MaskPasswords(m_strConnect));
            LogError("Exception .......: %s", e.m_strError);
            LogError("Ret code (hex) ..: %08X", static_cast<DWORD>(static_cast<int>(e.m_nRetCode)));
            LogError("Login timeout ...: %u seconds", settings.nLoginTimeout);
            LogError("Query timeout ...: %u seconds", settings.nQueryTimeout);
            LogError("Pass ............: %d of %d", nPass, OPEN_PASSES);
            m_strLastError = e.m_strError;
        }
        if (settings.nPauseMs > 0 && nPass + 1 < OPEN_PASSES)
            QThread::msleep(settings.nPauseMs);
    }
    return m_bOpenResult;
}

BOOL CLogConnection::CloseRecordsets()
{
    FlushPendingWork();
    for (int i = 0; i < DATA_KIND_COUNT; ++i) {
        CloseRecordset(m_apTables[i]);
        CloseRecordset(m_apReadMarks[i]);
    }
    return TRUE;
}

void CLogConnection::CloseDatabase()
{
    if (!m_pDatabase)
        return;
    if (m_pDatabase->IsOpen())
        m_pDatabase->Close();
    m_pDatabase.reset();
}

BOOL CLogConnection::OpenDao(CDatabase& database, BOOL bReadOnly)
{
    try {
        // A missing file must not be made up as a new, empty database.
        const QString strConnect = QStringLiteral("Driver=SQLite3;Database=") +
                                   ConnectString::QuoteValue(m_strDaoDatabaseName) +
                                   QStringLiteral(";NoCreat=1;");
        const DWORD dwOptions =
            CDatabase::noOdbcDialog | (bReadOnly ? DWORD(CDatabase::openReadOnly) : DWORD(0));
        return database.OpenEx(strConnect, dwOptions) && database.IsOpen();
    } catch (const CDBException& e) {
        LogError("Error opening database: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

// ---- A dropped connection -----------------------------------------------------------------------

bool CLogConnection::IsConnectionLost(const CDBException& e) const
{
    const QString& strState = e.GetSqlState();
    // Class 08 is a connection failure; PostgreSQL reports a session that the server ended
    // (shut down, or restarted after a crash) as 57P01 and 57P02 before its driver notices.
    return strState.startsWith(QStringLiteral("08")) || strState == u"57P01" || strState == u"57P02" ||
           (m_pDatabase && m_pDatabase->IsConnectionDead());
}

BOOL CLogConnection::ReopenAfterDrop(const CDBException& e)
{
    if (m_strDataSource.isEmpty() || !IsConnectionLost(e))
        return FALSE;
    const QString strDsn = m_strDataSource;
    LogWarning("Connection to ODBC DSN \"%s\" lost (%s) - reopening", strDsn, e.GetSqlState());
    CloseRecordsets();
    CloseDatabase();
    m_strDataSource.clear();
    return Connect(strDsn, m_bCursorLib);
}

QString CLogConnection::GetInfoString(unsigned short nInfoType) const
{
    return m_pDatabase && m_pDatabase->IsOpen() ? GetInfoText(*m_pDatabase, nInfoType) : QString();
}

// ---- Transactions -------------------------------------------------------------------------------------

void CLogConnection::BeginTransaction()
{
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return;
    m_pDatabase->SetAutoCommit(false);
    m_pDatabase->BeginTrans();
}

BOOL CLogConnection::CommitTransaction()
{
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return FALSE;
    FlushPendingWork();
    return m_pDatabase->CommitTrans();
}

BOOL CLogConnection::RollbackTransaction()
{
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return FALSE;
    return m_pDatabase->Rollback();
}
