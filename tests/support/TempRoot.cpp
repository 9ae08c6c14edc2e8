/*
 * Makes a fresh temporary folder with seven subfolders and points TARVEX_ROOT, the XDG variables,
 * HOME and TMPDIR at them. SetVariable records each variable's earlier value the first time it
 * sets it. The destructor puts back those values, or unsets a variable that had none, and returns
 * to the earlier current directory.
 */
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <stdexcept>

CTempRoot::CTempRoot()
    : m_strPreviousDirectory(QDir::currentPath()),
      m_dir(QDir::tempPath() + QStringLiteral("/tarvex-test-XXXXXX"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary root");
    const QString strBase = m_dir.path();
    for (const char* pSub : {"root", "config", "data", "cache", "runtime", "home", "tmp"})
        QDir(strBase).mkpath(QString::fromLatin1(pSub));
    // Owner-only read, write and search (0700) on the runtime folder, as XDG_RUNTIME_DIR is
    // expected to have.
    QFile::setPermissions(strBase + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetVariable("TARVEX_ROOT", strBase + QStringLiteral("/root"));
    SetVariable("XDG_CONFIG_HOME", strBase + QStringLiteral("/config"));
    SetVariable("XDG_DATA_HOME", strBase + QStringLiteral("/data"));
    SetVariable("XDG_CACHE_HOME", strBase + QStringLiteral("/cache"));
    SetVariable("XDG_RUNTIME_DIR", strBase + QStringLiteral("/runtime"));
    SetVariable("HOME", strBase + QStringLiteral("/home"));
    SetVariable("TMPDIR", strBase + QStringLiteral("/tmp"));
}

CTempRoot::~CTempRoot()
{
    // This runs in the destructor body, before the members are destroyed, so the process has left
    // the folder before m_dir removes it.
    QDir::setCurrent(m_strPreviousDirectory);
    for (const auto& [strName, value] : m_previous) {
        if (value)
            ::setenv(strName.c_str(), value->c_str(), 1);
        else
            ::unsetenv(strName.c_str());
    }
}

QString CTempRoot::Path() const
{
    return m_dir.path() + QStringLiteral("/root");
}

QString CTempRoot::FilePath(const QString& strRelative) const
{
    return Path() + u'/' + strRelative;
}

void CTempRoot::SetVariable(const char* pName, const QString& strValue)
{
    // Only the first call for a name records it, so a variable set twice is restored to its value
    // from before the object, not to the first value this object gave it.
    if (!m_previous.count(pName)) {
        const char* pOld = std::getenv(pName);
        m_previous[pName] = pOld ? std::optional<std::string>(pOld) : std::nullopt;
    }
    ::setenv(pName, strValue.toLocal8Bit().constData(), 1);
}
