/*
 * Builds the rows of the active-databases pane and carries out the collector check and the
 * compaction. ReadRows opens the Primary, Secondary and Complete data sources in turn, each with a
 * new CLogDatabase. It fills the columns shared by that database's rows, then adds one row per
 * file that GetDatabaseFiles reports. IsCollectorStopped asks the service table about the
 * collector service. Compact opens an SQLite data source with a short lock time-out, creates the
 * saved copy itself, fills it with VACUUM INTO and then vacuums the database in place.
 */
#include "console/admin/databases/ActiveDatabases.h"

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "console/admin/service/CollectorService.h"
#include "console/database/ConnectString.h"
#include "console/database/DataKinds.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "platform/odbc/Database.h"
#include "platform/odbc/OdbcTypes.h"

#include <QFile>
#include <QFileInfo>

namespace {

// How long the compaction waits for another connection's lock on the database, in milliseconds.
constexpr int COMPACT_LOCK_TIMEOUT_MS = 3000;

// The counted tables, in column order.
constexpr DataKind COUNTED_KINDS[] = {DataKind::ALL, DataKind::OpenVMS, DataKind::SNMP, DataKind::Syslog,
                                      DataKind::Windows};

// Prints the number unsigned and groups its digits with CStringEx::FormatNumber. It is used for
// both the table counts and the size in MB.
QString Grouped(quint32 nValue)
{
    CStringEx strText = Format("%u", nValue);
    strText.FormatNumber();
    return strText;
}

// Writes the line as an information line only when the caller asked for tracing.
void Trace(bool bTrace, const QString& strLine)
{
    if (bTrace)
        CActivityLog::AddLine(LOG_INFO, strLine);
}

} // namespace

// clang-format off
const CActiveDatabases::COLUMN CActiveDatabases::COLUMNS[COL_COUNT] = {
    {u"Active Database DSNs", false}, {u"Period", true}, {u"ALL", true}, {u"OpenVMS", true},
    {u"SNMP", true}, {u"Syslog", true}, {u"Windows", true}, {u"Size", true}, {u"Database File", false},
    {u"DBMS", false}, {u"Version", false}, {u"Server Name", false}, {u"User Name", false},
};
// clang-format on

std::vector<CActiveDatabases::ROW> CActiveDatabases::ReadRows(bool bTrace)
{
    // The three arrays are indexed alike: 0 is Primary, 1 is Secondary and 2 is Complete. Complete
    // has the fixed period text "Full" and always counts as updated.
    CDatabaseSettings& settings = *CDatabaseSettings::Get();
    const QString astrDsns[] = {settings.GetPrimaryDsn(), settings.GetSecondaryDsn(),
                                settings.GetCompleteDsn()};
    const QString astrPeriods[] = {settings.GetPeriodText(CDatabaseSettings::PRIMARY),
                                   settings.GetPeriodText(CDatabaseSettings::SECONDARY),
                                   QStringLiteral("Full")};
    const bool abUpdated[] = {settings.GetPrimaryUpdate() != FALSE, settings.GetSecondaryUpdate() != FALSE,
                              true};

    std::vector<ROW> rows;
    for (int nIndex = 0; nIndex < 3; ++nIndex) {
        const QString& strDsn = astrDsns[nIndex];
        // A new database object for each data source, so nothing of one connection carries over to
        // the next.
        CLogDatabase db;
        Trace(bTrace, Format("DSN=%s", strDsn));
        QStringList astrFiles;
        CUIntArray anSizes;
        const bool bOpened = db.GetDatabaseFiles(strDsn, astrFiles, anSizes) != FALSE;
        Trace(bTrace, Format("DSN=%s, sizes", strDsn));

        // Filled once per database and copied into each of its file rows; only the size and file
        // columns differ between those rows.
        QStringList astrCommon(COL_COUNT);
        astrCommon[COL_DSN] = strDsn;
        astrCommon[COL_PERIOD] = astrPeriods[nIndex];
        if (bOpened) {
            astrCommon[COL_DBMS] = db.GetDBMSName();
            astrCommon[COL_VERSION] = db.GetInfoString(SQL_DBMS_VER);
            astrCommon[COL_SERVER] = db.GetInfoString(SQL_SERVER_NAME);
            astrCommon[COL_USER] = db.GetInfoString(SQL_USER_NAME);
            // COUNTED_KINDS is in column order, so nCol steps from COL_ALL through COL_WINDOWS as
            // the kinds are counted.
            int nCol = COL_ALL;
            for (const DataKind kind : COUNTED_KINDS) {
                const QString strTable = KindInfo(kind).strTable.toString();
                QString strError;
                const int nCount = db.GetRecordCountEx(kind, strDsn, QString(), strError);
                // A count of 0 is also what a failure returns: the error or a lost connection
                // tells them apart.
                const bool bFailed = !strError.isEmpty() || db.GetDataSource() != strDsn;
                astrCommon[nCol++] = bFailed ? QStringLiteral("?") : Grouped(quint32(nCount));
                Trace(bTrace, bFailed
                                  ? Format("DSN=%s, table=%s count=?", strDsn, strTable)
                                  : Format("DSN=%s, table=%s count=%u", strDsn, strTable, quint32(nCount)));
            }
        } else {
            // A data source that could not be opened shows 0 for every count and "?" for what the
            // connection would report. It gets one row with an empty file name and a size of 0 MB.
            for (int nCol = COL_ALL; nCol <= COL_WINDOWS; ++nCol)
                astrCommon[nCol] = QStringLiteral("0");
            for (int nCol = COL_DBMS; nCol <= COL_USER; ++nCol)
                astrCommon[nCol] = QStringLiteral("?");
            astrFiles = QStringList{QString()};
            anSizes = {0};
        }
        // A database with three files gives three rows with the same counts. anSizes.value gives 0
        // for a file that has no size entry.
        for (qsizetype nFile = 0; nFile < astrFiles.size(); ++nFile) {
            ROW row{astrCommon, abUpdated[nIndex]};
            row.astrTexts[COL_SIZE] = Grouped(anSizes.value(nFile)) + QStringLiteral(" MB");
            row.astrTexts[COL_FILE] = astrFiles[nFile];
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

bool CActiveDatabases::IsCompactable(const QString& strDbms)
{
    // Case is ignored, so "SQLite" and "sqlite3" both qualify; an empty name does not.
    return strDbms.toLower().startsWith(QStringLiteral("sqlite"));
}

bool CActiveDatabases::IsCollectorStopped(const ServiceTableReader& open)
{
    std::unique_ptr<CServiceManager> pManager;
    // The reader handed in is used when it is set; otherwise CServiceManager::OpenLocal opens the
    // table. A table that cannot be opened reads as not stopped.
    const DWORD nOpened = open ? open(pManager) : CServiceManager::OpenLocal(false, pManager);
    if (nOpened != ERROR_SUCCESS || !pManager)
        return false;
    const QString strName = QString::fromUtf16(COLLECTOR_SERVICE_NAME);
    SERVICE_CONFIG config;
    const DWORD nConfig = pManager->QueryServiceConfig(strName, config);
    // No collector is installed on this computer: nothing writes into the files.
    if (nConfig == ERROR_SERVICE_DOES_NOT_EXIST)
        return true;
    // Both queries must succeed and the state must be SERVICE_STOPPED. Running, pending, paused or
    // a failed status query all give false.
    SERVICE_STATUS status;
    return nConfig == ERROR_SUCCESS && pManager->QueryServiceStatus(strName, status) == ERROR_SUCCESS &&
           status.dwCurrentState == SERVICE_STOPPED;
}

QString CActiveDatabases::SavedCopyName(const QString& strFile, const QDateTime& when)
{
    // QFileInfo::suffix is the part after the last dot. "archive.tar.gz" becomes "archive.tar
    // <stamp>.gz", "archive" becomes "archive <stamp>", and ".db" becomes ".db <stamp>".
    const QFileInfo info(strFile);
    const QString strSuffix = info.suffix();
    // A name that is all extension (".db") has none to keep apart.
    const bool bHasExtension = !strSuffix.isEmpty() && info.fileName().size() > strSuffix.size() + 1;
    const QString strExtension = bHasExtension ? u'.' + strSuffix : QString();
    // strBase is the full path minus the extension, so the time stamp lands between the name and
    // the extension.
    const QString strBase = strFile.left(strFile.size() - strExtension.size());
    return strBase + when.toString(QStringLiteral(" yyyy-MM-dd HH-mm-ss")) + strExtension;
}

CActiveDatabases::COMPACTION CActiveDatabases::Compact(const QString& strDsn, const QDateTime& when)
{
    COMPACTION result;
    CLogDatabase db;
    // The driver's own lock time-out (100 s unless the data source says otherwise) would freeze
    // the console while another program holds the database: a database in use fails soon.
    const QString strConnect =
        ConnectString::ForDataSource(strDsn) + QStringLiteral("Timeout=%1;").arg(COMPACT_LOCK_TIMEOUT_MS);
    // A failed connection ends here, before any file is created.
    if (!db.Connect(strConnect)) {
        result.strError = Format("The data source %s cannot be opened.", strDsn);
        return result;
    }
    CDatabase& database = *db.GetDatabase();
    if (database.GetDialect().GetDbms() != CSqlDialect::Dbms::Sqlite) {
        result.strError = QStringLiteral("Only Archive databases can be compacted.");
        return result;
    }
    // The path comes from the driver. A relative name, or one that is not an existing file, stops
    // here before anything is created.
    const QString strFile = db.GetInfoString(SQL_DATABASE_NAME);
    const QFileInfo file(strFile);
    if (!file.isAbsolute() || !file.isFile()) {
        result.strError = Format("The database file \"%s\" cannot be found.", strFile);
        return result;
    }

    // Made here, new, so that nothing already at the name (a file or a link) is written through;
    // SQLite fills an empty file and keeps its mode, which is the database's, not the umask's.
    result.strSavedCopy = SavedCopyName(strFile, when);
    QFile copy(result.strSavedCopy);
    // NewOnly fails when anything already exists at that name. The stamp has one-second
    // resolution, so a second compaction within the same second fails here instead of overwriting
    // the first copy.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        result.strError = Format("Unable to create \"%s\" - %s", result.strSavedCopy, copy.errorString());
        return result;
    }
    // The permissions are copied from the database file. If they cannot be set, the empty copy is
    // removed.
    const bool bMode = copy.setPermissions(file.permissions());
    copy.close();
    if (!bMode) {
        result.strError =
            Format("Unable to set the permissions of \"%s\" - %s", result.strSavedCopy, copy.errorString());
        QFile::remove(result.strSavedCopy);
        return result;
    }
    // If either statement fails, the copy is removed, even when VACUUM INTO has already filled it.
    // result.strSavedCopy still holds the name, with bDone false.
    try {
        database.ExecuteSQL(QStringLiteral("VACUUM INTO ") +
                            database.GetDialect().StringLiteral(result.strSavedCopy));
        database.ExecuteSQL(QStringLiteral("VACUUM"));
    } catch (const CDBException& e) {
        result.strError = e.m_strError;
        QFile::remove(result.strSavedCopy);
        return result;
    }
    result.bDone = true;
    return result;
}
