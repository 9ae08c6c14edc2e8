#include "platform/Locations.h"

#include <QDir>
#include <QFileInfo>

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
    return XdgFolder("XDG_RUNTIME_DIR", TempFolder() + QStringLiteral("/tarvex-run-") + QString::number(::getuid()));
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

bool EnsureFolder(const QString& strPath)
{
    return QDir().mkpath(strPath);
}

} // namespace Locations
