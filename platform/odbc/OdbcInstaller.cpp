#include "platform/odbc/OdbcInstaller.h"

#include "platform/Locations.h"
#include "platform/odbc/OdbcApi.h"

#include <odbcinst.h>
#undef BOOL

#include <QFileInfo>

#include <dlfcn.h>

#include <vector>

namespace OdbcInstaller {

namespace {

// An environment handle for one listing.
class CEnvironment
{
public:
    CEnvironment()
    {
        Locations::UseOdbcSystemFolder();
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_hEnv)))
            m_hEnv = SQL_NULL_HENV;
        else
            SQLSetEnvAttr(m_hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~CEnvironment()
    {
        if (m_hEnv != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
    }
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

    SQLHENV Handle() const { return m_hEnv; }

private:
    SQLHENV m_hEnv = SQL_NULL_HENV;
};

// The installer's messages of the last ConfigDataSource, taken at once: the next installer call,
// even setting the configuration mode back, empties the installer's own list.
struct InstallerMessage
{
    DWORD nCode;
    QString strMessage;
};
thread_local QList<InstallerMessage> t_messages;

void TakeInstallerMessages()
{
    t_messages.clear();
    for (WORD iError = 1; iError <= 8; ++iError) {
        DWORD nCode = 0;
        char buffer[1024] = {};
        WORD nLength = 0;
        const SQLRETURN rc = SQLInstallerError(iError, &nCode, buffer, sizeof(buffer), &nLength);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        t_messages.append({nCode, QString::fromUtf8(buffer)});
    }
}

QString FromWide(const std::vector<SQLWCHAR>& buffer)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()));
}

QString ProfileString(const QByteArray& section, const char* pKey, const char* pFile)
{
    Locations::UseOdbcSystemFolder();
    char buffer[4096] = {};
    SQLGetPrivateProfileString(section.constData(), pKey, "", buffer, sizeof(buffer), pFile);
    return QString::fromUtf8(buffer);
}

// Whether the driver has a setup library with the ConfigDSN routine that SQLConfigDataSource
// calls. A bare library name is looked for where the dynamic loader looks, then in the driver's
// own folder, as the driver manager does.
bool HasSetupRoutine(const QString& strDriver)
{
    const QByteArray section = strDriver.toUtf8();
    const QString strSetup = ProfileString(section, "Setup", "odbcinst.ini");
    if (strSetup.isEmpty())
        return false;
    void* hLibrary = ::dlopen(strSetup.toUtf8().constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!hLibrary && !strSetup.contains(u'/')) {
        const QString strDriverFile = ProfileString(section, "Driver", "odbcinst.ini");
        if (strDriverFile.contains(u'/')) {
            const QString strBeside = QFileInfo(strDriverFile).absolutePath() + u'/' + strSetup;
            hLibrary = ::dlopen(strBeside.toUtf8().constData(), RTLD_LAZY | RTLD_LOCAL);
        }
    }
    if (!hLibrary)
        return false;
    const bool bHasRoutine = ::dlsym(hLibrary, "ConfigDSN") != nullptr;
    ::dlclose(hLibrary);
    return bHasRoutine;
}

// What the driver's setup routine would do with the attributes: the section of the data source
// with the driver's name, then each attribute but the name as a key.
BOOL WriteDataSource(WORD nRequest, const QString& strDriver, const QStringList& astrAttributes)
{
    QByteArray dsn;
    QList<std::pair<QByteArray, QByteArray>> values;
    for (const QString& strAttribute : astrAttributes) {
        const qsizetype nEquals = strAttribute.indexOf(u'=');
        if (nEquals <= 0)
            continue;
        const QByteArray key = strAttribute.left(nEquals).trimmed().toUtf8();
        const QByteArray value = strAttribute.mid(nEquals + 1).toUtf8();
        if (key.compare("DSN", Qt::CaseInsensitive) == 0)
            dsn = value;
        else
            values.append({key, value});
    }
    if (dsn.isEmpty())
        return FALSE;
    SQLSetConfigMode(nRequest == ODBC_ADD_SYS_DSN ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
    BOOL bDone = SQLWriteDSNToIni(dsn.constData(), strDriver.toUtf8().constData());
    for (const auto& [key, value] : values) {
        if (bDone)
            bDone =
                SQLWritePrivateProfileString(dsn.constData(), key.constData(), value.constData(), "odbc.ini");
    }
    if (!bDone)
        TakeInstallerMessages();
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return bDone;
}

} // namespace

std::optional<QStringList> DataSourceNames()
{
    const CEnvironment env;
    if (env.Handle() == SQL_NULL_HENV)
        return std::nullopt;
    QStringList astrNames;
    std::vector<SQLWCHAR> name(256), description(512);
    SQLSMALLINT nName = 0, nDescription = 0;
    while (SQL_SUCCEEDED(SQLDataSourcesW(env.Handle(), SQL_FETCH_NEXT, name.data(), SQLSMALLINT(name.size()),
                                         &nName, description.data(), SQLSMALLINT(description.size()),
                                         &nDescription)))
        astrNames.append(FromWide(name));
    return astrNames;
}

std::optional<QStringList> DriverNames()
{
    const CEnvironment env;
    if (env.Handle() == SQL_NULL_HENV)
        return std::nullopt;
    QStringList astrNames;
    std::vector<SQLWCHAR> name(1024), attributes(2048);
    SQLSMALLINT nName = 0, nAttributes = 0;
    while (
        SQL_SUCCEEDED(SQLDriversW(env.Handle(), SQL_FETCH_NEXT, name.data(), SQLSMALLINT(name.size()), &nName,
                                  attributes.data(), SQLSMALLINT(attributes.size()), &nAttributes)))
        astrNames.append(FromWide(name));
    return astrNames;
}

BOOL ConfigDataSource(WORD nRequest, const QString& strDriver, const QStringList& astrAttributes)
{
    // The attribute block: each attribute and a NUL, then one more NUL.
    QByteArray block;
    for (const QString& strAttribute : astrAttributes) {
        block += strAttribute.toUtf8();
        block += '\0';
    }
    block += '\0';
    const QByteArray driver = strDriver.toUtf8();
    t_messages.clear();
    Locations::UseOdbcSystemFolder();
    if (SQLConfigDataSource(nullptr, nRequest, driver.constData(), block.constData()))
        return TRUE;
    TakeInstallerMessages();
    if ((nRequest != ODBC_ADD_SYS_DSN && nRequest != ODBC_ADD_DSN) || HasSetupRoutine(strDriver))
        return FALSE;
    t_messages.clear();
    return WriteDataSource(nRequest, strDriver, astrAttributes);
}

void ForgetReadValues()
{
    // Deleting a section that no data source can be named is a write that changes nothing.
    Locations::UseOdbcSystemFolder();
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    SQLWritePrivateProfileString("[none]", nullptr, nullptr, "odbc.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
}

short InstallerError(WORD iError, DWORD& nErrorCode, QString& strMessage)
{
    if (iError < 1 || iError > t_messages.size())
        return SQL_NO_DATA;
    nErrorCode = t_messages[iError - 1].nCode;
    strMessage = t_messages[iError - 1].strMessage;
    return SQL_SUCCESS;
}

} // namespace OdbcInstaller
