#include "platform/Locations.h"

#include "platform/files/SharedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString PRODUCT_FOLDER = QStringLiteral("tarvex");

QString Variable(const char* pName)
{
    return qEnvironmentVariable(pName);
}

QString Home()
{
    const QString strHome = Variable("HOME");
    return strHome.isEmpty() ? QDir::homePath() : strHome;
}

// A system folder is used when it exists and is writable, or when its parent is writable
// (so that it can be created).
bool Writable(const QString& strPath)
{
    const QFileInfo info(strPath);
    if (info.exists())
        return info.isDir() && ::access(QFile::encodeName(strPath).constData(), W_OK | X_OK) == 0;
    return ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) == 0;
}

QString XdgFolder(const char* pVariable, const QString& strFallback)
{
    QString strBase = Variable(pVariable);
    if (strBase.isEmpty() || !QDir::isAbsolutePath(strBase))
        strBase = strFallback;
    return QDir::cleanPath(strBase + u'/' + PRODUCT_FOLDER);
}

// Whether the folder is a real folder (not a link) of this user that nobody else may enter; a
// folder of ours with looser rights is closed first. Works on the opened folder, so the checked
// folder is the one whose rights are changed.
bool MakePrivateFolder(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool bPrivate = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    if (bPrivate && (st.st_mode & 077) != 0)
        bPrivate = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return bPrivate;
}

} // namespace

namespace Locations {

QString MachineRoot()
{
    const QString strRoot = Variable("TARVEX_ROOT");
    if (!strRoot.isEmpty())
        return QDir::cleanPath(strRoot);
    const QString strSystem = QStringLiteral("/var/lib/tarvex");
    if (Writable(strSystem))
        return strSystem;
    return UserDataRoot();
}

QString RuntimeRoot()
{
    const QString strRoot = Variable("TARVEX_ROOT");
    if (!strRoot.isEmpty())
        return QDir::cleanPath(strRoot + QStringLiteral("/run"));
    const QString strSystem = QStringLiteral("/run/tarvex");
    if (Writable(strSystem))
        return strSystem;
    return XdgFolder("XDG_RUNTIME_DIR",
                     TempFolder() + QStringLiteral("/tarvex-run-") + QString::number(::getuid()));
}

QString UserConfigRoot()
{
    return XdgFolder("XDG_CONFIG_HOME", Home() + QStringLiteral("/.config"));
}

QString UserDataRoot()
{
    return XdgFolder("XDG_DATA_HOME", Home() + QStringLiteral("/.local/share"));
}

QString DocumentsFolder()
{
    const QString strDocuments = Home() + QStringLiteral("/Documents");
    return QFileInfo(strDocuments).isDir() ? strDocuments : Home();
}

QString TempFolder()
{
    const QString strTemp = Variable("TMPDIR");
    return strTemp.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(strTemp);
}

QString UserTempFolder()
{
    const QString strPath = TempFolder() + QStringLiteral("/tarvex-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(strPath);
    if ((::mkdir(path.constData(), 0700) == 0 || errno == EEXIST) && MakePrivateFolder(path))
        return strPath;
    QByteArray unique = path + "-XXXXXX";
    if (::mkdtemp(unique.data()) != nullptr)
        return QFile::decodeName(unique);
    return {};
}

QString ProgramPath()
{
    char buffer[PATH_MAX];
    const ssize_t nLength = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (nLength > 0 && static_cast<size_t>(nLength) < sizeof(buffer))
        return QFile::decodeName(QByteArray(buffer, nLength));
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString InstalledDataFolder()
{
    const QString strFolder = Variable("TARVEX_DATA_DIR");
    if (!strFolder.isEmpty())
        return QDir::cleanPath(strFolder);
    return QDir::cleanPath(QFileInfo(ProgramPath()).absolutePath() + QStringLiteral("/../share/") +
                           PRODUCT_FOLDER);
}

QString SpecialFolder(int nFolder)
{
    switch (nFolder) {
    case CSIDL_APPDATA:
        return UserDataRoot();
    case CSIDL_COMMON_APPDATA:
        return MachineRoot();
    case CSIDL_PERSONAL:
        return DocumentsFolder();
    default:
        return {};
    }
}

bool EnsureFolder(const QString& strPath)
{
    return QDir().mkpath(strPath);
}

void UseOdbcSystemFolder()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        if (Variable("TARVEX_ROOT").isEmpty() || qEnvironmentVariableIsSet("ODBCSYSINI"))
            return;
        // Absolute: the programs change their current directory.
        const QString strFolder = QFileInfo(MachineRoot() + QStringLiteral("/odbc")).absoluteFilePath();
        SharedFiles::EnsureFolder(strFolder, FileScope::Machine);
        // The driver manager looks for its drivers' file (ODBCINSTINI names it) in the same
        // folder; the machine's is in unixODBC's own system folder, /etc as Debian builds it.
        const QString strDriversName = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
        const QFileInfo drivers(strFolder + u'/' + strDriversName);
        if (!drivers.exists() && !drivers.isSymLink())
            QFile::link(QStringLiteral("/etc/") + strDriversName, drivers.filePath());
        // The driver manager loses the first data source written to a folder without odbc.ini.
        SharedFiles::CreateFile(strFolder + QStringLiteral("/odbc.ini"), FileScope::Machine);
        // Even when the folder could not be made: then adding a data source fails, and the
        // machine's list is still left alone.
        qputenv("ODBCSYSINI", QFile::encodeName(strFolder));
    });
}

} // namespace Locations
