// The data sources of the database object: whether one exists, creating one on the embedded
// SQLite driver with its database file, and the text answers of the driver.
#include "console/database/DatabaseBase.h"

#include "Common/AppPaths.h"
#include "Common/Clock.h"
#include "console/database/ConnectString.h"
#include "platform/files/SharedFiles.h"
#include "platform/odbc/OdbcInstaller.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The embedded driver, as odbcinst.ini names it ("SQLite3"; "SQLite" is the older library).
constexpr QStringView EMBEDDED_DRIVER = u"sqlite3";

QString FindEmbeddedDriver()
{
    const std::optional<QStringList> astrDrivers = OdbcInstaller::DriverNames();
    if (astrDrivers) {
        for (const QString& strDriver : *astrDrivers) {
            if (strDriver.toLower().contains(EMBEDDED_DRIVER))
                return strDriver;
        }
    }
    return {};
}

} // namespace

BOOL CDatabaseBase::DSNExists(const QString& strDsn)
{
    const std::optional<QStringList> astrNames = OdbcInstaller::DataSourceNames();
    return astrNames && astrNames->contains(strDsn, Qt::CaseSensitive) ? TRUE : FALSE;
}

QString CDatabaseBase::GetDatabaseFilePath(const QString& strDsn)
{
    // The name becomes a file name: only a valid one can neither leave the folder nor hide.
    if (!ConnectString::IsValidDataSourceName(strDsn))
        return {};
    CAppPaths& paths = CAppPaths::GetInstance();
    const QString strPath = paths.GetCommonDataFile(strDsn + QStringLiteral(".sqlite"));
    if (strPath.isEmpty() || QDir::cleanPath(QFileInfo(strPath).absolutePath()) !=
                                 QDir::cleanPath(QDir(paths.GetCommonDataFolder()).absolutePath()))
        return {};
    return strPath;
}

BOOL CDatabaseBase::CreateSystemDSN(const QString& strDsn, const QString& strDescription)
{
    LogOK("Creating ODBC System DSN \"%s\"...", strDsn);
    if (!ConnectString::IsValidDataSourceName(strDsn)) {
        LogError("Invalid ODBC DSN name \"%s\" - only letters, digits, blanks, \"_\", \"-\" and \".\", "
                 "at most %d characters, not starting with \".\".",
                 strDsn, static_cast<int>(ConnectString::MAX_DSN_LENGTH));
        return FALSE;
    }
    // The driver manager's ini files ignore case: a name that differs from an existing one only
    // in case would replace that data source's definition.
    if (const std::optional<QStringList> astrNames = OdbcInstaller::DataSourceNames()) {
        for (const QString& strName : *astrNames) {
            if (strName != strDsn && strName.compare(strDsn, Qt::CaseInsensitive) == 0) {
                LogError("ODBC DSN \"%s\" exists as \"%s\" and is not replaced.", strDsn, strName);
                return FALSE;
            }
        }
    }
    const QString strDriver = FindEmbeddedDriver();
    if (strDriver.isEmpty()) {
        LogError("SQLite3 ODBC Driver not found.");
        return FALSE;
    }

    QStringList astrNames{QStringLiteral("ODBC Driver")};
    QStringList astrValues{strDriver};

    const QString strPath = GetDatabaseFilePath(strDsn);
    if (strPath.isEmpty()) {
        // A data source without a file would open an empty database in memory and lose the logs.
        LogError("No data folder for the database file of \"%s\"", strDsn);
        return FALSE;
    }
    const QFileInfo file(strPath);
    if (file.isSymLink()) {
        // The database stays inside the data folder: a link planted at its name is not followed.
        LogError("Database file is a link ..: %s", strPath);
        return FALSE;
    }
    if (!file.exists()) {
        // An empty file is an empty SQLite database; the driver lays it out on first use.
        if (SharedFiles::CreateNewFile(strPath, FileScope::AdminReadWrite, {}) == ERROR_SUCCESS)
            LogOK("Database file created ..: %s", strPath);
        else
            LogOK("Database file not created ..: %s", strPath);
    }

    const QStringList astrAttributes{
        Format("DSN=%s", strDsn),
        Format("Description=%s (Automatically created %s)", strDescription,
               CClock::Get().Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        Format("Database=%s", strPath),
    };
    astrNames.append(QStringLiteral("Database file"));
    astrValues.append(strPath);
    for (const QString& strAttribute : astrAttributes) {
        astrNames.append(QStringLiteral("Attribute"));
        astrValues.append(strAttribute);
    }
    LogAttributes(astrNames, astrValues);

    const BOOL bAdded =
        OdbcInstaller::ConfigDataSource(OdbcInstaller::ODBC_ADD_SYS_DSN, strDriver, astrAttributes);
    if (bAdded) {
        LogOK("System DSN \"%s\" successfully added.", strDsn);
        return TRUE;
    }
    LogError("Error adding System DSN \"%s\" -", strDsn);
    for (WORD nError = 1; nError <= 8; ++nError) {
        DWORD nCode = 0;
        QString strMessage;
        if (OdbcInstaller::InstallerError(nError, nCode, strMessage) != 0)
            break;
        LogError("%s", strMessage);
    }
    return FALSE;
}

QString CDatabaseBase::GetInfoText(const CDatabase& database, unsigned short nInfoType)
{
    return database.GetInfoText(nInfoType);
}
