/*
 * Keeps the database object's one connection and its table recordsets, opens connections in
 * retrying passes with process-wide settings, reopens a dropped connection, and keeps the capped
 * message log. Connect either reuses an open connection to the same data source or closes every
 * recordset and the connection before opening a new one through OpenDatabase. OpenDatabase reads
 * the settings and the installed opener under one mutex, so other threads can change them between
 * opens. Rows that wait in a transaction are stored (FlushPendingRows) before the connection is
 * reused or any recordset closes, and the destructor discards them first so nothing is stored
 * during destruction.
 */
#include "console/database/LogDatabase.h"

#include "Common/AnsiCodePage.h"
#include "console/database/ConnectString.h"
#include "console/database/DSNParameters.h"

#include <QThread>

#include <algorithm>
#include <mutex>

namespace {

// Guards both the open settings and the opener; every read copies the value under the lock.
std::mutex g_settingsLock;
CLogDatabase::OPEN_SETTINGS g_openSettings;
CDatabaseOpener* g_pOpener = nullptr;

// The longest text that the hooks store in a long-text column.
constexpr qsizetype MAX_STORED_TEXT = 3999;

// Only a missing recordset is made, on the connection passed at that moment; an existing one, open
// or not, is kept. Connect closes every recordset before it replaces m_pDatabase, so none is left
// on an earlier connection.
template <typename Recordset> void MakeRecordset(std::unique_ptr<Recordset>& pRecordset, CDatabase* pDatabase)
{
    if (!pRecordset)
        pRecordset = std::make_unique<Recordset>(pDatabase);
}

// A null pointer is left alone; afterwards the pointer is always null, so the next MakeRecordset
// makes a fresh recordset.
template <typename Recordset> void CloseRecordset(std::unique_ptr<Recordset>& pRecordset)
{
    if (!pRecordset)
        return;
    if (pRecordset->IsOpen())
        pRecordset->Close();
    pRecordset.reset();
}

} // namespace

CLogDatabase::CLogDatabase() = default;

// Discarding first matters: CloseRecordsets below flushes the waiting rows, and without the
// discard it would store them during destruction.
CLogDatabase::~CLogDatabase()
{
    // Rows still waiting belong to a transaction that is never committed.
    DiscardPendingRows();
    // The cached recordset is closed before the embedded connection it reads from.
    if (m_pSysAuditCache) {
        CloseRecordset(m_pSysAuditCache);
        m_embeddedDatabase.Close();
    }
    CloseRecordsets();
    CloseDatabase();
    m_typeMap.clear();
}

void CLogDatabase::SetOpenSettings(const OPEN_SETTINGS& settings)
{
    const std::lock_guard lock(g_settingsLock);
    g_openSettings = settings;
}

CLogDatabase::OPEN_SETTINGS CLogDatabase::GetOpenSettings()
{
    const std::lock_guard lock(g_settingsLock);
    return g_openSettings;
}

void CLogDatabase::SetOpener(CDatabaseOpener* pOpener)
{
    const std::lock_guard lock(g_settingsLock);
    g_pOpener = pOpener;
}

BOOL CLogDatabase::OpenWithOpener(CDatabase& database, const QString& strConnect, DWORD dwOptions)
{
    // The opener pointer is copied under the lock and called outside it, so a slow open does not
    // block SetOpenSettings or GetOpenSettings on other threads.
    CDatabaseOpener* pOpener = nullptr;
    {
        const std::lock_guard lock(g_settingsLock);
        pOpener = g_pOpener;
    }
    return pOpener ? pOpener->Open(database, strConnect, dwOptions) : database.OpenEx(strConnect, dwOptions);
}

// ---- Connection and lifetime ------------------------------------------------------------------

void CLogDatabase::MakeTableRecordsets(bool bOpenVMSBeforeWindows)
{
    CDatabase* pDatabase = m_pDatabase.get();
    MakeRecordset(m_pRecordsetALL, pDatabase);
    MakeRecordset(m_pRecordsetOther, pDatabase);
    MakeRecordset(m_pRecordsetSNMP, pDatabase);
    MakeRecordset(m_pRecordsetSyslog, pDatabase);
    // With true, OpenVMS is made before Windows and the last line finds it already made; with
    // false, Windows comes first.
    if (bOpenVMSBeforeWindows)
        MakeRecordset(m_pRecordsetOpenVMS, pDatabase);
    MakeRecordset(m_pRecordsetWindows, pDatabase);
    MakeRecordset(m_pRecordsetOpenVMS, pDatabase);
}

BOOL CLogDatabase::Connect(const QString& strDsn, BOOL bCursorLib)
{
    // Whatever comes next on the connection sees the rows added before it.
    FlushPendingRows();
    // Reuse needs all three: a current name, the same name and an open connection; only recordsets
    // that are missing are then made.
    if (!m_strDataSource.isEmpty() && strDsn == m_strDataSource && m_pDatabase && m_pDatabase->IsOpen()) {
        MakeTableRecordsets(false);
        return TRUE;
    }
    CloseRecordsets();
    CloseDatabase();
    // Until the new connection is open, the object is attached to nothing: a failed connect must
    // not leave the name of an earlier data source over a connection that is not open to it.
    m_strDataSource.clear();
    // Kept before the open so that ReopenAfterDrop reconnects with the same cursor-library choice.
    m_bCursorLib = bCursorLib;
    m_pDatabase = std::make_unique<CDatabase>();
    // On failure m_pDatabase holds an unopened CDatabase and the name stays empty, so the next
    // Connect's reuse test fails and it opens anew.
    if (!OpenDatabase(*m_pDatabase, strDsn, bCursorLib))
        return FALSE;
    MakeTableRecordsets(true);
    m_strDataSource = strDsn;
    return TRUE;
}

BOOL CLogDatabase::OpenDatabase(CDatabase& database, const QString& strDsn, BOOL bCursorLib)
{
    const bool bConnectString = strDsn.contains(QStringLiteral("DSN="));
    const QString strName = ConnectString::DataSourceName(strDsn);
    // One copy for every pass: a SetOpenSettings during the passes does not change their timeouts
    // or pause.
    const OPEN_SETTINGS settings = GetOpenSettings();

    // Reset so that the result and the error text describe this call only.
    m_bOpenResult = FALSE;
    m_strLastError.clear();

    if (!DSNExists(strName))
        CreateSystemDSN(strName, QString::fromUtf16(DSN_DESCRIPTION));

    const DWORD dwOptions =
        (bCursorLib ? DWORD(CDatabase::useCursorLib) : DWORD(0)) | CDatabase::noOdbcDialog;
    // The connect string is rebuilt on each pass, so the data source's parameters are read again
    // each time. With five passes and nPauseMs 200 there are at most four pauses, 800 ms, since
    // none follows the last pass.
    for (int nPass = 0; nPass < OPEN_PASSES; ++nPass) {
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
            database.SetLoginTimeout(settings.nLoginTimeout);
            database.SetQueryTimeout(settings.nQueryTimeout);
            m_bOpenResult = OpenWithOpener(database, m_strConnect, dwOptions);
            // A pass that returns FALSE without an exception logs nothing and goes on to the
            // pause.
            if (m_bOpenResult && database.IsOpen()) {
                m_strDBMSName = GetInfoText(database, SQL_DBMS_NAME);
                m_strDriverName = GetInfoText(database, SQL_DRIVER_NAME);
                m_strUserName = GetInfoText(database, SQL_USER_NAME);
                // nPass counts the failed passes before this one: success on index 2 logs "after 2
                // retries".
                if (nPass > 0)
                    LogOK("Error resolved after %d retries", nPass);
                return m_bOpenResult;
            }
        } catch (const CDBException& e) {
            LogError("Exception opening database -");
            LogError("Connect string ..: %s", ConnectString::MaskPasswords(m_strConnect));
            LogError("Exception .......: %s", e.m_strError);
            // A negative return code shows as its 32 bits, for example -1 as FFFFFFFF.
            LogError("Ret code (hex) ..: %08X", static_cast<DWORD>(static_cast<int>(e.m_nRetCode)));
            LogError("Login timeout ...: %u seconds", settings.nLoginTimeout);
            LogError("Query timeout ...: %u seconds", settings.nQueryTimeout);
            // The pass index is zero-based, so the first failure logs "0 of 5".
            LogError("Pass ............: %d of %d", nPass, OPEN_PASSES);
            m_strLastError = e.m_strError;
        }
        if (settings.nPauseMs > 0 && nPass + 1 < OPEN_PASSES)
            QThread::msleep(settings.nPauseMs);
    }
    return m_bOpenResult;
}

BOOL CLogDatabase::CloseRecordsets()
{
    // The waiting rows are stored while the recordsets and connection still exist.
    FlushPendingRows();
    CloseRecordset(m_pRecordsetALL);
    CloseRecordset(m_pModifyALL);
    CloseRecordset(m_pRecordsetOther);
    CloseRecordset(m_pModifyOther);
    CloseRecordset(m_pRecordsetSNMP);
    CloseRecordset(m_pModifySNMP);
    CloseRecordset(m_pRecordsetSyslog);
    CloseRecordset(m_pModifySyslog);
    CloseRecordset(m_pRecordsetOpenVMS);
    CloseRecordset(m_pModifyOpenVMS);
    CloseRecordset(m_pRecordsetWindows);
    CloseRecordset(m_pModifyWindows);
    return TRUE;
}

void CLogDatabase::CloseDatabase()
{
    if (!m_pDatabase)
        return;
    if (m_pDatabase->IsOpen())
        m_pDatabase->Close();
    m_pDatabase.reset();
}

// The database file name is quoted into the connect string so that a ";" in the path does not end
// the value. An open that returns FALSE without an exception is not logged.
BOOL CLogDatabase::OpenDao(CDatabase& database, BOOL bReadOnly)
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

bool CLogDatabase::IsConnectionLost(const CDBException& e) const
{
    // For example "08S01" counts by its class; "57P03" counts only when the driver reports the
    // connection dead.
    const QString& strState = e.GetSqlState();
    // Class 08 is a connection failure; PostgreSQL reports a session that the server ended
    // (shut down, or restarted after a crash) as 57P01 and 57P02 before its driver notices.
    return strState.startsWith(QStringLiteral("08")) || strState == u"57P01" || strState == u"57P02" ||
           (m_pDatabase && m_pDatabase->IsConnectionDead());
}

BOOL CLogDatabase::ReopenAfterDrop(const CDBException& e)
{
    // After a failed Connect the name is empty, so no reopen is tried on a connection that never
    // opened.
    if (m_strDataSource.isEmpty() || !IsConnectionLost(e))
        return FALSE;
    // A copy, since m_strDataSource is cleared next and Connect takes its argument by reference.
    const QString strDsn = m_strDataSource;
    LogWarning("Connection to ODBC DSN \"%s\" lost (%s) - reopening", strDsn, e.GetSqlState());
    CloseRecordsets();
    CloseDatabase();
    m_strDataSource.clear();
    return Connect(strDsn, m_bCursorLib);
}

// ---- Message log --------------------------------------------------------------------------------

void CLogDatabase::AddLogLine(LogType nType, const char16_t* pszPrefix, const QString& strText)
{
    // The message log line carries the prefix, and the activity log gets the text alone. One line
    // is added per call, so removing one oldest line keeps the log at MAX_MESSAGE_LOG_LINES.
    m_astrMessageLog.append(QString::fromUtf16(pszPrefix) + strText);
    if (m_astrMessageLog.size() > MAX_MESSAGE_LOG_LINES)
        m_astrMessageLog.removeFirst();
    CActivityLog::AddLine(nType, strText);
}

void CLogDatabase::LogException(const QString& strAction, const QString& strDsn, const QString& strTable,
                                const CDBException* pException)
{
    const OPEN_SETTINGS settings = GetOpenSettings();
    if (!strAction.isEmpty())
        LogError("Action .........: %s", strAction);
    if (!strDsn.isEmpty())
        LogError("DSN ............: %s", ConnectString::MaskPasswords(strDsn));
    if (!strTable.isEmpty())
        LogError("Table ..........: %s", strTable);
    // The timeouts are logged even without an exception.
    LogError("Login timeout ..: %d seconds", static_cast<int>(settings.nLoginTimeout));
    LogError("Query timeout ..: %d seconds", static_cast<int>(settings.nQueryTimeout));
    if (!pException)
        return;
    QString strMessage = pException->GetErrorMessage(MAX_ERROR_MESSAGE);
    for (QChar& ch : strMessage) {
        if (ch.unicode() < 32)
            ch = u'?';
    }
    LogError("Error ..........: %08X", static_cast<DWORD>(static_cast<int>(pException->m_nRetCode)));
    LogError("Error ..........: %s", strMessage);
    // The raw error text is added only when cleaning changed the message or it differs from it.
    if (pException->m_strError != strMessage)
        LogError("Error ..........: %s", pException->m_strError);
    if (!pException->m_strStateNativeOrigin.isEmpty())
        LogError("Error ..........: %s", pException->m_strStateNativeOrigin);
}

void CLogDatabase::LogAttributes(const QStringList& astrNames, const QStringList& astrValues)
{
    // Example: names "DSN" and "Driver" give width 7, so the lines read "DSN .....: x" and "Driver
    // ..: y", with their colons aligned. A missing value logs as empty.
    qsizetype nWidth = 0;
    for (const QString& strName : astrNames)
        nWidth = std::max(nWidth, strName.size());
    ++nWidth;
    for (qsizetype i = 0; i < astrNames.size(); ++i) {
        QString strLine = astrNames[i] + u' ';
        while (strLine.size() < nWidth)
            strLine += u'.';
        LogOK("%s..: %s", strLine, astrValues.value(i));
    }
}

QString CLogDatabase::FitColumn(const QString& strText, qsizetype nLength)
{
    if (strText.size() <= nLength)
        return strText;
    qsizetype nKeep = nLength;
    // Example: length 5 with a high surrogate at index 4 keeps 4 characters, so the pair is
    // dropped whole; length 0 gives an empty text.
    if (nKeep > 0 && strText[nKeep - 1].isHighSurrogate())
        --nKeep;
    return strText.left(nKeep);
}

// ---- Hooks of the add operations ------------------------------------------------------------------

void CLogDatabase::BeforeUpdateALL(CODBCOmbrixRecordALL* /*pRecordset*/) {}

void CLogDatabase::BeforeUpdateSNMP(CODBCOmbrixRecordSNMP* /*pRecordset*/) {}

void CLogDatabase::BeforeUpdateSyslog(CODBCOmbrixRecordSyslog* pRecordset)
{
    // Only a longer message is cut; a shorter one stays as it is.
    pRecordset->m_FLD_MESSAGE.truncate(MAX_STORED_TEXT);
}

void CLogDatabase::BeforeUpdateOpenVMS(CODBCOmbrixRecordOpenVMS* /*pRecordset*/) {}

void CLogDatabase::BeforeUpdateWindows(CODBCOmbrixRecordWindows* pRecordset)
{
    pRecordset->m_FLD_TEXT.truncate(MAX_STORED_TEXT);
}

// ---- Field conversions ------------------------------------------------------------------------------

TIMESTAMP_STRUCT& CLogDatabase::ToTimestamp(TIMESTAMP_STRUCT& timestamp, const COleDateTime& date)
{
    timestamp.year = static_cast<std::int16_t>(date.GetYear());
    timestamp.month = static_cast<std::uint16_t>(date.GetMonth());
    timestamp.day = static_cast<std::uint16_t>(date.GetDay());
    timestamp.hour = static_cast<std::uint16_t>(date.GetHour());
    timestamp.minute = static_cast<std::uint16_t>(date.GetMinute());
    timestamp.second = static_cast<std::uint16_t>(date.GetSecond());
    // The fraction is always 0, so anything below a second is dropped.
    timestamp.fraction = 0;
    return timestamp;
}

void CLogDatabase::CopyTextToBytes(QByteArray& bytes, int& nCount, int nMaxBytes, const QString& strText)
{
    const QByteArray ansi = ToAnsi(strText);
    // n is the ANSI length capped by nMaxBytes, and never below 0. Example: the array held 10
    // bytes and the text gives 4 with a maximum of 8, so 4 bytes are copied, bytes 4 to 9 are
    // zeroed, and the size stays 10.
    const qsizetype n = std::max<qsizetype>(0, std::min<qsizetype>(ansi.size(), nMaxBytes));
    nCount = static_cast<int>(n);
    const qsizetype nFormer = bytes.size();
    // The array grows when needed but never shrinks; a negative nMaxBytes copies nothing and
    // zeroes everything the array held.
    if (nFormer < n)
        bytes.resize(n);
    std::copy_n(ansi.constData(), n, bytes.data());
    if (nFormer > n)
        std::fill(bytes.begin() + n, bytes.begin() + nFormer, '\0');
}
