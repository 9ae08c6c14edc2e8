// The table builder of the database objects: the SQL type map of a connection, creating a table of
// a schema with its indexes when the data source lacks it, and running single statements. The log
// databases make their tables with it, and the alarms service its own.
#include "console/database/DatabaseBase.h"

#include "console/database/ConnectString.h"
#include "console/database/DSNParameters.h"
#include "console/database/SqlTypeMap.h"
#include "platform/odbc/OdbcCatalog.h"

#include <QList>
#include <QThread>

#include <mutex>
#include <utility>

namespace {

// Guards g_pause, which SetRetryPause may change on one thread while Pause reads it on another.
std::mutex g_pauseLock;
// An empty function means that Pause sleeps the thread.
CDatabaseBase::RetryPause g_pause;

} // namespace

void CDatabaseBase::Pause(int nSeconds)
{
    // The hook is copied under the lock and called after the lock is released. A long pause
    // therefore does not block SetRetryPause, and a hook that calls SetRetryPause does not
    // deadlock on the same mutex.
    RetryPause pause;
    {
        const std::lock_guard lock(g_pauseLock);
        pause = g_pause;
    }
    if (pause)
        pause(nSeconds);
    else
        QThread::sleep(static_cast<unsigned long>(nSeconds));
}

// Passing an empty function brings back the plain sleep.
void CDatabaseBase::SetRetryPause(RetryPause pause)
{
    const std::lock_guard lock(g_pauseLock);
    g_pause = std::move(pause);
}

// ---- SQL type map ---------------------------------------------------------------------------------

void CDatabaseBase::BuildTypeMap(CDatabase* pDatabase)
{
    // With no connection, the previous map is kept untouched.
    if (!pDatabase)
        return;
    // Cleared before reading, so a type list that cannot be opened leaves an empty map rather than
    // the last connection's.
    m_typeMap.clear();
    QList<SqlTypeMap::TYPE_ROW> rows;
    {
        CODBCTypeInfo typeInfo(pDatabase);
        typeInfo.m_nRequestedType = 0;
        if (typeInfo.Open(CRecordset::forwardOnly, {}, CRecordset::readOnly)) {
            typeInfo.ReadAll();
            const QStringList& astrNames = typeInfo.GetTypeNameList();
            const QList<int>& anTypes = typeInfo.GetDataTypeList();
            const QStringList& astrParams = typeInfo.GetCreateParamsList();
            // The three lists are read as parallel columns of one result: row i takes the i-th
            // name, code and parameters. The name and parameter lists must therefore be at least
            // as long as the code list.
            for (qsizetype i = 0; i < anTypes.size(); ++i)
                rows.append({astrNames[i], anTypes[i], astrParams[i]});
        }
        typeInfo.Close();
    }
    // The driver's file name picks the corrections; an empty row list yields an empty map.
    m_typeMap = SqlTypeMap::Build(GetInfoText(*pDatabase, SQL_DRIVER_NAME), rows);
}

void CDatabaseBase::AdjustTypeName(const QString& strDriver, short nSqlType, const QString& strCreateParams,
                                   QString& strTypeName)
{
    // The short code is widened to int; the result is SqlTypeMap's.
    SqlTypeMap::AdjustTypeName(strDriver, nSqlType, strCreateParams, strTypeName);
}

std::optional<QString> CDatabaseBase::OverrideTypeName(const QString& strDriver, short nSqlType)
{
    return SqlTypeMap::OverrideTypeName(strDriver, nSqlType);
}

// ---- Opening for the structure operations ------------------------------------------------------------

BOOL CDatabaseBase::OpenOnce(CDatabase& database, const QString& strConnect)
{
    // The timeouts are set before the open, so the login itself is bounded by them.
    const OPEN_SETTINGS settings = GetOpenSettings();
    database.SetLoginTimeout(settings.nLoginTimeout);
    database.SetQueryTimeout(settings.nQueryTimeout);
    // Succeeds only when the opener reports success and the connection then reports itself open;
    // noOdbcDialog keeps the driver from prompting for missing values.
    return OpenWithOpener(database, strConnect, CDatabase::noOdbcDialog) && database.IsOpen() ? TRUE : FALSE;
}

QString CDatabaseBase::StructureConnectString(const QString& strDsn)
{
    QString strParameters;
    // Stored parameters for the DSN are appended to the data-source prefix. Without any, the
    // connect string names only the quoted DSN.
    if (CDSNParameters::Get()->GetParameters(strDsn, strParameters) && !strParameters.isEmpty())
        return ConnectString::ForDataSource(strDsn) + strParameters;
    return QStringLiteral("DSN=") + ConnectString::QuoteValue(strDsn);
}

BOOL CDatabaseBase::ConnectionParametersReadable(const QString& strDsn)
{
    const QString strError = CDSNParameters::Get()->GetReadError();
    // An empty read error means the parameters were readable. Otherwise the DSN is logged as not
    // opened, with the reason.
    if (strError.isEmpty())
        return TRUE;
    LogError("ODBC DSN \"%s\" not opened: the connection parameters cannot be read - %s", strDsn, strError);
    return FALSE;
}

void CDatabaseBase::LogOpenFailure(const QString& strConnect, const CDBException& e)
{
    LogError("Error opening database");
    // Passwords are masked before the connect string reaches the log.
    LogError("Connect ..: %s", ConnectString::MaskPasswords(strConnect));
    LogError("Error ....: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
}

BOOL CDatabaseBase::CreateTable(CDatabase& database, QStringView strTable, std::span<const SchemaRow> schema,
                                const TABLE_RULES& rules)
{
    const QString strTableName = strTable.toString();
    const QString strDbms = GetInfoText(database, SQL_DBMS_NAME);
    {
        CODBCTableList tables(&database);
        tables.OpenTable(strTableName);
        // An existing table ends the call with TRUE and no log lines. The table list is closed at
        // the end of this scope, before any statement runs.
        if (tables.TableExists(strTableName))
            return TRUE;
    }
    if (rules.bProviderLine) {
        LogWarning("Table %s not defined -", strTableName);
        LogWarning("Database provider [%s].", strDbms);
    } else {
        LogWarning("Table %s not defined", strTableName);
    }

    // The DBMS name is passed in lower case.
    const QList<LogSchema::TABLE_STATEMENT> statements = LogSchema::CreateStatements(
        schema, strTable, strDbms.toLower(), m_typeMap, rules.bIndexNumberFromPosition);

    bool bAllDone = true;
    for (const LogSchema::TABLE_STATEMENT& statement : statements) {
        LogOK("%s", statement.strSQL);
        bool bDone = false;
        // Each statement gets up to rules.nTries attempts, with a pause only between them: with 3
        // tries there are at most two pauses of STATEMENT_RETRY_SECONDS. With nTries of 0 or less,
        // no attempt is made and the statement counts as failed.
        for (int nTry = 1; nTry <= rules.nTries && !bDone; ++nTry) {
            // Not quiet, so every failed attempt logs its own error.
            bDone = ExecuteSQL(database, statement.strSQL, statement.strAction, FALSE) != FALSE;
            if (!bDone && nTry < rules.nTries) {
                LogOK("Retry in %d seconds...", STATEMENT_RETRY_SECONDS);
                Pause(STATEMENT_RETRY_SECONDS);
            }
        }
        // A failed statement does not stop the later ones; the result is FALSE if any of them
        // failed.
        bAllDone = bAllDone && bDone;
    }
    return bAllDone ? TRUE : FALSE;
}

// ---- One statement
// -----------------------------------------------------------------------------------------

BOOL CDatabaseBase::ExecuteSQL(CDatabase& database, const QString& strSQL, const QString& strAction,
                               BOOL bQuiet)
{
    // A closed connection fails without any log line.
    if (!database.IsOpen())
        return FALSE;
    try {
        database.ExecuteSQL(strSQL);
        return TRUE;
    } catch (const CDBException& e) {
        if (!bQuiet) {
            LogError("Execute SQL Error");
            LogError("Action ..: %s", strAction);
            LogError("SQL .....: %s", strSQL);
            if (!e.m_strError.isEmpty())
                LogError("Error ...: %s", e.m_strError);
            if (!e.m_strStateNativeOrigin.isEmpty())
                LogError("Origin ..: %s", e.m_strStateNativeOrigin);
        }
        return FALSE;
    }
}
