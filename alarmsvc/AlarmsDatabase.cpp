/*
 * Turns alarms into rows of the alarms table over ODBC and makes sure that the data source and the
 * table exist at start-up. AddAlarm and AddAlarmRecord build an ALARM_ROW from the definition and
 * the record. Outside a batch each row goes through StoreRow on its own. Inside a batch, rows go
 * through InsertRow in one transaction opened by BeginTransaction and wait in m_uncommitted until
 * CommitBatch. A failed write or commit goes through StoreAgain, which rolls back and stores each
 * waiting row alone, keeping the titles of those it cannot store. The kept connection, the adding
 * recordset and the next key belong together: Disconnect drops all three, so a new connection
 * always reads the key again.
 */
#include "alarmsvc/AlarmsDatabase.h"

#include "Common/AppPaths.h"
#include "Common/Clock.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/ServiceFolders.h"
#include "alarmsvc/ServiceLog.h"
#include "console/database/ConnectString.h"
#include "console/database/DSNParameters.h"
#include "platform/odbc/Database.h"
#include "platform/oledate/OleDateTime.h"

#include <QDir>
#include <QThread>

#include <memory>
#include <optional>
#include <utility>

namespace {

// The length of the alarms table's short text columns.
constexpr qsizetype TEXT_COLUMN_LENGTH = 255;

// Quotes a table name for SQL, e.g. TBL_ALARMS_005 becomes [TBL_ALARMS_005].
QString Bracketed(QStringView strName)
{
    return u'[' + strName.toString() + u']';
}

// The header's names are char16_t constants; this makes them QStrings for the registry and the
// data-source calls.
QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

} // namespace

QString GetAlarmDatabaseDsn()
{
    return CRegistry::GetInstance()->GetString(Name(ALARM_DATABASE_DSN_VALUE),
                                               Name(DEFAULT_ALARM_DATABASE_DSN));
}

// ---- Recordsets -----------------------------------------------------------------------------------

CAlarmsRecordset::CAlarmsRecordset(CDatabase* pDatabase) : CRecordset(pDatabase)
{
    // Must equal the number of RFX_ calls in DoFieldExchange (sixteen).
    m_nFields = 16;
    m_nDefaultType = dynaset;
}

QString CAlarmsRecordset::GetDefaultSQL()
{
    return Bracketed(TBL_ALARMS_005);
}

void CAlarmsRecordset::DoFieldExchange(CFieldExchange* pFX)
{
    // The key column comes first, since writes find their row by the first bound field; the four
    // long text columns are bound as SQL_LONGVARCHAR with room for 65536 characters.
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, QStringLiteral("[FLD_PRIME_KEY]"), m_FLD_PRIME_KEY);
    RFX_Date(pFX, QStringLiteral("[FLD_TIMESTAMP]"), m_FLD_TIMESTAMP);
    RFX_Long(pFX, QStringLiteral("[FLD_CLASS]"), m_FLD_CLASS);
    RFX_Long(pFX, QStringLiteral("[FLD_INDEX]"), m_FLD_INDEX);
    RFX_Text(pFX, QStringLiteral("[FLD_FROM]"), m_FLD_FROM, 255);
    RFX_Text(pFX, QStringLiteral("[FLD_TITLE]"), m_FLD_TITLE, 255);
    RFX_Text(pFX, QStringLiteral("[FLD_DESCRIPTION]"), m_FLD_DESCRIPTION, 255);
    RFX_Date(pFX, QStringLiteral("[FLD_PROCESSED]"), m_FLD_PROCESSED);
    RFX_Long(pFX, QStringLiteral("[FLD_OUTSTANDING]"), m_FLD_OUTSTANDING);
    RFX_Text(pFX, QStringLiteral("[FLD_STATUS]"), m_FLD_STATUS, 255);
    RFX_Text(pFX, QStringLiteral("[FLD_ASSIGNED_TO]"), m_FLD_ASSIGNED_TO, 255);
    RFX_Text(pFX, QStringLiteral("[FLD_PRIORITY]"), m_FLD_PRIORITY, 255);
    RFX_Text(pFX, QStringLiteral("[FLD_ALARM_DEFN]"), m_FLD_ALARM_DEFN, 65536, SQL_LONGVARCHAR);
    RFX_Text(pFX, QStringLiteral("[FLD_LOG]"), m_FLD_LOG, 65536, SQL_LONGVARCHAR);
    RFX_Text(pFX, QStringLiteral("[FLD_MATCH_TEXT]"), m_FLD_MATCH_TEXT, 65536, SQL_LONGVARCHAR);
    RFX_Text(pFX, QStringLiteral("[FLD_RESOLUTION]"), m_FLD_RESOLUTION, 65536, SQL_LONGVARCHAR);
}

CAlarmsRecordsetPrimeKeyMax::CAlarmsRecordsetPrimeKeyMax(CDatabase* pDatabase) : CRecordset(pDatabase)
{
    m_nFields = 1;
    m_nDefaultType = dynaset;
}

QString CAlarmsRecordsetPrimeKeyMax::GetDefaultSQL()
{
    return Bracketed(TBL_ALARMS_005);
}

void CAlarmsRecordsetPrimeKeyMax::DoFieldExchange(CFieldExchange* pFX)
{
    pFX->SetFieldType(CFieldExchange::outputColumn);
    // The aggregate is bound as a double; ReadLargestPrimeKey treats a null as an empty table and
    // casts the value to int.
    RFX_Double(pFX, QStringLiteral("Max([FLD_PRIME_KEY])"), m_dMax);
}

// ---- The database object --------------------------------------------------------------------------

void CAlarmsDatabase::AddLogLine(LogType nType, const char16_t* pszPrefix, const QString& strText)
{
    // The base class logs the line first; every type other than LOG_INFO, warnings included, goes
    // to the service log as "Error:".
    CDatabaseBase::AddLogLine(nType, pszPrefix, strText);
    if (nType == LOG_INFO)
        CServiceLog::GetInstance().Log("Info:  %s", strText);
    else
        CServiceLog::GetInstance().Log("Error: %s", strText);
}

void CAlarmsDatabase::Pause()
{
    QThread::sleep(1);
}

BOOL CAlarmsDatabase::LoadDSNParameters()
{
    // The console keeps them in its own product key, beside the service's alarms key.
    CRegistry registry;
    // The parameters live under the console's product key, not the service's alarms key.
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QString());
    CDSNParameters parameters(&registry);
    const BOOL bLoaded = parameters.Load();
    // The outcome is taken over whole, at the start and again when the settings become readable:
    // a read error with it, so that the alarms database is not opened without its parameters.
    CDSNParameters::Get()->CopyFrom(parameters);
    // A read error is logged even when Load reports success.
    if (!parameters.GetReadError().isEmpty())
        CServiceLog::GetInstance().Log("Error: the connection parameters cannot be read - %s",
                                       parameters.GetReadError());
    return bLoaded;
}

BOOL CAlarmsDatabase::Open(CDatabase& database)
{
    const QString strDsn = GetAlarmDatabaseDsn();
    // Without readable connection parameters no connection is attempted, so the database is never
    // opened with an incomplete connect string.
    if (!ConnectionParametersReadable(strDsn))
        return FALSE;
    QString strConnect = ConnectString::ForDataSource(strDsn);
    QString strParameters;
    // The parameters are appended only when the store has a non-empty entry for this data source.
    if (CDSNParameters::Get()->GetParameters(strDsn, strParameters) && !strParameters.isEmpty())
        strConnect += strParameters;
    try {
        database.SetLoginTimeout(TIMEOUT_SECONDS);
        database.SetQueryTimeout(TIMEOUT_SECONDS);
        // Both the opener's result and IsOpen must agree; on failure the connect string is logged
        // with its passwords masked.
        if (OpenWithOpener(database, strConnect, CDatabase::noOdbcDialog) && database.IsOpen())
            return TRUE;
        LogError("Error opening database: %s", ConnectString::MaskPasswords(strConnect));
    } catch (const CDBException& e) {
        LogError("Error opening database: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
    }
    return FALSE;
}

BOOL CAlarmsDatabase::CheckStructure(const QString& strDsn)
{
    // The data source is created only when it does not exist yet; an existing one is used as it
    // is.
    if (!DSNExists(strDsn)) {
        // The embedded database and its journals go into the common data folder: never into one
        // where others could plant a link for the driver to follow.
        CAppPaths& paths = CAppPaths::GetInstance();
        if (paths.GetCommonDataFolder().isEmpty())
            paths.CreateCommonDataFolder();
        const QString strFolder = QDir::cleanPath(paths.GetCommonDataFolder());
        const std::optional<QString> problem =
            strFolder.isEmpty() ? std::nullopt : ServiceFolders::CheckFolder(strFolder);
        if (problem)
            LogError("ODBC DSN \"%s\" not created: %s", strDsn, *problem);
        else
            CreateSystemDSN(strDsn, Name(ALARM_DATABASE_DESCRIPTION));
    }
    LogOK("Checking ODBC DSN \"%s\" database structure...", strDsn);

    const QString strConnect = StructureConnectString(strDsn);
    bool bOpened = false;
    bool bTable = false;
    const bool bParameters = ConnectionParametersReadable(strDsn) != FALSE;
    // At most CHECK_ATTEMPTS tries, ending at the first open; with unreadable parameters the loop
    // never runs and the result is FALSE.
    for (int nAttempt = 0; bParameters && nAttempt < CHECK_ATTEMPTS && !bOpened; ++nAttempt) {
        CDatabase database;
        try {
            database.SetLoginTimeout(TIMEOUT_SECONDS);
            database.SetQueryTimeout(TIMEOUT_SECONDS);
            if (OpenWithOpener(database, strConnect, CDatabase::noOdbcDialog) && database.IsOpen()) {
                bOpened = true;
                // nAttempt counts the failed attempts before this one: opening on the third
                // attempt logs "after 2 retries".
                if (nAttempt > 0)
                    LogOK("Error resolved after %d retries", nAttempt);
                BuildTypeMap(&database);
                bTable = CreateTable(database, TBL_ALARMS_005, ALARMS_SCHEMA, ALARMS_TABLE_RULES) != FALSE;
                database.Close();
                break;
            }
        } catch (const CDBException& e) {
            // bOpened tells a failure on an open connection (type map, table creation) from a
            // failed open; the former ends the attempts, and with bTable still false the check
            // fails.
            if (bOpened) {
                // The catalog or the type information failed on an open connection.
                LogError("Error checking %s: %s", TBL_ALARMS_005, e.GetErrorMessage(MAX_ERROR_MESSAGE));
                break;
            }
            LogOpenFailure(strConnect, e);
        }
        // One second passes between attempts, but not after the last.
        if (nAttempt + 1 < CHECK_ATTEMPTS)
            Pause();
    }
    // A data source that never opened returns without the structure lines.
    if (!bOpened)
        return FALSE;
    // A table that could not be made is no correct structure, whatever opened.
    if (bTable)
        LogOK("Database structure is correct");
    else
        LogError("Database structure is not correct");
    LogOK("---");
    return bTable ? TRUE : FALSE;
}

BOOL CAlarmsDatabase::AddAlarm(const CAlarmDefinition& definition, const QStringList& astrFields,
                               const QStringList& astrValues, const QStringList& astrLog,
                               const QString& strStatus)
{
    return AddAlarmRecord(definition, astrFields, astrValues, astrLog.join(u'\n'), strStatus);
}

QString CAlarmsDatabase::BuildMatchText(int nClass, const QStringList& astrFields,
                                        const QStringList& astrValues)
{
    // Fields without a display name in the class are left out; a missing value becomes "".
    QStringList astrLines;
    for (qsizetype i = 0; i < astrFields.size(); ++i) {
        const QString strDisplay = GetFieldDisplayNameByColumn(nClass, astrFields[i]);
        if (strDisplay.isEmpty())
            continue;
        QString strValue = astrValues.value(i);
        // A CRLF pair becomes CR CR and then one CR: "a\r\nb" ends as "a\rb".
        strValue.replace(u'\n', u'\r');
        strValue.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
        astrLines.append(strDisplay + QStringLiteral(" = ") + strValue);
    }
    return astrLines.join(u'\n');
}

QString CAlarmsDatabase::FindFrom(int nClass, const QStringList& astrFields, const QStringList& astrValues)
{
    QString strFrom;
    for (qsizetype i = 0; i < astrFields.size(); ++i) {
        // The loop does not stop at a match, so the last field displayed as "From" wins.
        if (GetFieldDisplayNameByColumn(nClass, astrFields[i]).compare(u"From", Qt::CaseInsensitive) == 0)
            strFrom = astrValues.value(i);
    }
    return strFrom;
}

std::optional<int> CAlarmsDatabase::ReadLargestPrimeKey(CDatabase& database)
{
    try {
        CAlarmsRecordsetPrimeKeyMax recordset(&database);
        recordset.Open(CRecordset::dynaset);
        int nLargest = 0;
        // An empty table gives a null maximum, read as 0, so the first key is 1.
        if (!recordset.IsBOF() && !recordset.IsEOF() && !recordset.IsFieldNull(&recordset.m_dMax))
            nLargest = static_cast<int>(recordset.m_dMax);
        recordset.Close();
        return nLargest;
    } catch (const CDBException& e) {
        LogError("Error reading %s: %s", TBL_ALARMS_005, e.GetErrorMessage(MAX_ERROR_MESSAGE));
        // Callers treat nullopt as a broken connection and disconnect.
        return std::nullopt;
    }
}

BOOL CAlarmsDatabase::AddAlarmRecord(const CAlarmDefinition& definition, const QStringList& astrFields,
                                     const QStringList& astrValues, const QString& strLog,
                                     const QString& strStatus)
{
    ALARM_ROW row;
    // The definition as it stood when it raised the alarm, in the definitions file's form.
    {
        CAlarmDefinitions definitions;
        auto pCopy = std::make_unique<CAlarmDefinition>();
        pCopy->Copy(definition);
        definitions.Add(std::move(pCopy));
        QStringList astrLines;
        definitions.Format(astrLines);
        row.strDefinition = astrLines.join(u'\n');
    }
    // The same moment is written as both FLD_TIMESTAMP and FLD_PROCESSED.
    ToTimestamp(row.added, COleDateTime(CClock::Get().Now()));
    row.nClass = definition.m_nClass;
    row.strMatchText = BuildMatchText(definition.m_nClass, astrFields, astrValues);
    row.strLog = strLog;
    // Texts longer than their column are cut, so that no database refuses the alarm.
    row.strDescription = FitColumn(definition.m_strDescription, TEXT_COLUMN_LENGTH);
    row.strFrom = FitColumn(FindFrom(definition.m_nClass, astrFields, astrValues), TEXT_COLUMN_LENGTH);
    row.strTitle = FitColumn(definition.m_strTitle, TEXT_COLUMN_LENGTH);
    row.strStatus = FitColumn(strStatus, TEXT_COLUMN_LENGTH);
    row.strAssignedTo = FitColumn(definition.m_strAssignee, TEXT_COLUMN_LENGTH);
    row.strPriority = FitColumn(definition.m_strPriority, TEXT_COLUMN_LENGTH);

    if (!m_bBatch)
        return StoreRow(row) ? TRUE : FALSE;
    // Only the first row of a batch opens the connection and the transaction; later rows reuse
    // both.
    if (m_uncommitted.empty()) {
        // The data source may have been changed, or the last write failed, since the last batch.
        if (!Connect())
            return FALSE;
        // Without a transaction (the driver has none, the connection was lost) the row is stored
        // on its own.
        if (!BeginTransaction())
            return StoreRow(row) ? TRUE : FALSE;
    }
    try {
        InsertRow(row);
        // A row is kept only after its insert succeeded, with the key that InsertRow gave it.
        m_uncommitted.push_back(std::move(row));
        return TRUE;
    } catch (const CDBException& e) {
        // PostgreSQL gives up the whole transaction after a failed statement: its rows are
        // stored again, and this one with them, each in a transaction of its own.
        LogWarning("Error adding record to %s in a batch of %d: %s - storing the batch's records one by one",
                   TBL_ALARMS_005, static_cast<int>(m_uncommitted.size() + 1),
                   e.GetErrorMessage(MAX_ERROR_MESSAGE));
        // The failing row is passed as pLast, so the result says whether this alarm was stored;
        // earlier rows that fail again are only recorded in m_astrLost.
        return StoreAgain(&row);
    }
}

CAlarmsDatabase::CAlarmsDatabase() = default;

CAlarmsDatabase::~CAlarmsDatabase()
{
    // The open batch is committed before its connection is closed.
    EndBatch();
    Disconnect();
}

bool CAlarmsDatabase::Connect()
{
    const QString strDsn = GetAlarmDatabaseDsn();
    // The connection is reused only while it is open and the configured data source is still the
    // one it was opened for.
    if (m_pConnection && m_pConnection->IsOpen() && strDsn == m_strConnectedDsn)
        return true;
    Disconnect();
    auto pConnection = std::make_unique<CDatabase>();
    if (!Open(*pConnection))
        return false;
    // The connection is kept only once open; after a failure m_pConnection stays null from
    // Disconnect.
    m_pConnection = std::move(pConnection);
    m_strConnectedDsn = strDsn;
    return true;
}

void CAlarmsDatabase::Disconnect()
{
    // The adding recordset is bound to the connection, so it goes first.
    m_pAdding.reset();
    if (m_pConnection)
        m_pConnection->Close();
    m_pConnection.reset();
    // The next key is forgotten so that the next connection reads it from the table again.
    m_nNextKey.reset();
}

void CAlarmsDatabase::InsertRow(ALARM_ROW& row)
{
    // Needs an open m_pConnection and a known m_nNextKey; the recordset is made once per
    // connection.
    if (!m_pAdding) {
        auto pAdding = std::make_unique<CAlarmsRecordset>(m_pConnection.get());
        // Nothing is read: the recordset is open only to add rows.
        pAdding->m_strFilter = QStringLiteral("1=2");
        pAdding->Open(CRecordset::dynaset);
        m_pAdding = std::move(pAdding);
    }
    CAlarmsRecordset& recordset = *m_pAdding;
    recordset.AddNew();
    recordset.m_FLD_PRIME_KEY = *m_nNextKey;
    recordset.m_FLD_TIMESTAMP = row.added;
    recordset.m_FLD_PROCESSED = row.added;
    recordset.m_FLD_CLASS = row.nClass;
    // Every new alarm is outstanding, with no index and no resolution.
    recordset.m_FLD_OUTSTANDING = 1;
    recordset.m_FLD_ALARM_DEFN = row.strDefinition;
    recordset.m_FLD_MATCH_TEXT = row.strMatchText;
    recordset.m_FLD_LOG = row.strLog;
    recordset.m_FLD_DESCRIPTION = row.strDescription;
    recordset.m_FLD_FROM = row.strFrom;
    recordset.m_FLD_TITLE = row.strTitle;
    recordset.m_FLD_STATUS = row.strStatus;
    recordset.m_FLD_ASSIGNED_TO = row.strAssignedTo;
    recordset.m_FLD_PRIORITY = row.strPriority;
    recordset.SetFieldNull(&recordset.m_FLD_INDEX);
    recordset.SetFieldNull(&recordset.m_FLD_RESOLUTION);
    recordset.Update();
    // The key moves on only after Update succeeded; a throw leaves it unchanged for StoreRow to
    // compare.
    row.nKey = (*m_nNextKey)++;
}

bool CAlarmsDatabase::BeginTransaction()
{
    // The key is read only when unknown; ReadNextKey closes the connection when it fails.
    if (!m_nNextKey && !ReadNextKey())
        return false;
    if (!m_pConnection->CanTransact() || !m_pConnection->BeginTrans())
        return false;
    // The batch's age, which IsBatchDue checks, counts from here.
    m_firstUncommitted = std::chrono::steady_clock::now();
    return true;
}

bool CAlarmsDatabase::ReadNextKey()
{
    const std::optional<int> nLargest = ReadLargestPrimeKey(*m_pConnection);
    if (!nLargest) {
        Disconnect();
        return false;
    }
    // A largest key of 41 gives 42.
    m_nNextKey = *nLargest + 1;
    return true;
}

bool CAlarmsDatabase::StoreRow(ALARM_ROW& row)
{
    // A kept connection may have been lost since its last use (a server restarted): a row that
    // fails on it is tried once more on a new one.
    bool bMayReconnect = m_pConnection != nullptr;
    for (int nTry = 0; nTry < ADD_TRIES; ++nTry) {
        if (!Connect())
            return false;
        // A failed key read has closed the connection; one new connection is allowed before giving
        // up.
        if (!m_nNextKey && !ReadNextKey()) {
            if (!std::exchange(bMayReconnect, false))
                return false;
            continue;
        }
        // Kept to compare with the table's largest key after a failure.
        const int nKey = *m_nNextKey;
        try {
            InsertRow(row);
            WriteLastPrimeKey(row.nKey);
            return true;
        } catch (const CDBException& e) {
            // A dead connection is replaced once; the retry uses up one of the ADD_TRIES.
            if (bMayReconnect && m_pConnection->IsConnectionDead()) {
                bMayReconnect = false;
                Disconnect();
                continue;
            }
            // Another writer (a second service, the alarm-editing program) may have taken the key
            // since it was read: then the next free key is tried.
            const std::optional<int> nNow = ReadLargestPrimeKey(*m_pConnection);
            // Key 42 failed while the table's largest is now 42 or more: try 43. A largest key
            // below 42 means another error, which is logged.
            if (nNow && *nNow >= nKey && nTry + 1 < ADD_TRIES) {
                LogWarning("Prime key %d of %s was taken meanwhile - trying the next one", nKey,
                           TBL_ALARMS_005);
                m_nNextKey = *nNow + 1;
                continue;
            }
            LogException(QStringLiteral("Error adding record"), m_strConnectedDsn, TBL_ALARMS_005.toString(),
                         &e);
            // Whatever failed, the next row starts on a new connection.
            Disconnect();
            return false;
        }
    }
    return false;
}

bool CAlarmsDatabase::StoreAgain(ALARM_ROW* pLast)
{
    std::vector<ALARM_ROW> rows = std::move(m_uncommitted);
    // A moved-from vector is only valid in an unspecified state; clearing makes it surely empty.
    m_uncommitted.clear();
    // The commit may already have ended the transaction, so rollback happens only while one is
    // open.
    if (m_pConnection && m_pConnection->IsInTransaction())
        m_pConnection->Rollback();
    Disconnect();
    bool bReachable = true;
    for (ALARM_ROW& row : rows) {
        // A data source that cannot be opened is not tried again for every row.
        bReachable = bReachable && Connect();
        if (!bReachable || !StoreRow(row))
            m_astrLost.append(row.strTitle);
    }
    // pLast is not added to m_astrLost; its failure shows in the result.
    return pLast && bReachable && StoreRow(*pLast);
}

void CAlarmsDatabase::WriteLastPrimeKey(int nKey)
{
    CRegistry::GetInstance()->SetDWORD(Name(ALARM_LAST_PRIME_KEY_VALUE), static_cast<DWORD>(nKey), TRUE);
}

void CAlarmsDatabase::BeginBatch()
{
    // Only sets the flag; the transaction begins with the batch's first row.
    m_bBatch = true;
}

void CAlarmsDatabase::CommitBatch()
{
    // With nothing added the call does nothing, and no connection is needed.
    if (m_uncommitted.empty())
        return;
    // On success the registry gets the batch's last key, the largest in it.
    if (m_pConnection->CommitTrans()) {
        WriteLastPrimeKey(m_uncommitted.back().nKey);
        m_uncommitted.clear();
        return;
    }
    LogError("Error committing %d records to %s - storing them one by one",
             static_cast<int>(m_uncommitted.size()), TBL_ALARMS_005);
    StoreAgain(nullptr);
}

void CAlarmsDatabase::EndBatch()
{
    CommitBatch();
    // The rows are committed before batch mode ends.
    m_bBatch = false;
}

bool CAlarmsDatabase::IsBatchDue() const
{
    // Due at 256 waiting rows or 250 ms after the transaction began, whichever comes first; never
    // with no rows.
    return !m_uncommitted.empty() && (m_uncommitted.size() >= MAX_BATCH_ROWS ||
                                      std::chrono::steady_clock::now() - m_firstUncommitted >= MAX_BATCH_AGE);
}

QStringList CAlarmsDatabase::TakeLostAlarms()
{
    // Hands over the titles and leaves the list empty for the next call.
    return std::exchange(m_astrLost, {});
}
