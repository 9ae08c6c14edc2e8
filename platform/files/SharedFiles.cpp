#include "platform/files/SharedFiles.h"

#include "platform/Locations.h"
#include "platform/registry/Hive.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace {

struct CreateMode
{
    mode_t nFile;
    mode_t nFolder;
    std::optional<gid_t> group;
};

CreateMode ModeFor(FileScope scope)
{
    if (scope == FileScope::User)
        return {0600, 0700, std::nullopt};
    if (const struct group* pGroup = ::getgrnam(TARVEX_ADMIN_GROUP))
        return {0664, 02775, pGroup->gr_gid};
    return {0644, 0755, std::nullopt};
}

bool InGroup(gid_t nGroup)
{
    if (::getegid() == nGroup)
        return true;
    const int nCount = ::getgroups(0, nullptr);
    if (nCount <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(nCount));
    const int nGot = ::getgroups(nCount, groups.data());
    for (int i = 0; i < nGot; ++i) {
        if (groups[static_cast<size_t>(i)] == nGroup)
            return true;
    }
    return false;
}

} // namespace

namespace SharedFiles {

DWORD EnsureFolder(const QString& strFolder, FileScope scope)
{
    const CreateMode mode = ModeFor(scope);
    const QByteArray folder = QFile::encodeName(strFolder);
    struct stat st;
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_DIRECTORY;
    Locations::EnsureFolder(QFileInfo(strFolder).absolutePath());
    if (::mkdir(folder.constData(), mode.nFolder) != 0)
        return errno == EEXIST ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    // mkdir's mode is filtered by the umask; set it exactly, and the group where there is one.
    if (mode.group && ::chown(folder.constData(), static_cast<uid_t>(-1), *mode.group) != 0)
        ::chmod(folder.constData(), 0755);
    else
        ::chmod(folder.constData(), mode.nFolder);
    return ERROR_SUCCESS;
}

DWORD CreateFile(const QString& strPath, FileScope scope, bool bMustBeNew)
{
    const CreateMode mode = ModeFor(scope);
    const QByteArray path = QFile::encodeName(strPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode.nFile);
    if (fd < 0)
        return errno != EEXIST ? Win32ErrorFromErrno(errno)
               : bMustBeNew    ? ERROR_ALREADY_EXISTS
                               : ERROR_SUCCESS;
    mode_t nMode = mode.nFile;
    if (mode.group && ::fchown(fd, static_cast<uid_t>(-1), *mode.group) != 0)
        nMode = 0644;
    ::fchmod(fd, nMode);
    ::close(fd);
    return ERROR_SUCCESS;
}

bool Grants(const struct stat& st, bool bWrite)
{
    const mode_t nUser = bWrite ? S_IWUSR : S_IRUSR;
    const mode_t nGroup = bWrite ? S_IWGRP : S_IRGRP;
    const mode_t nOther = bWrite ? S_IWOTH : S_IROTH;
    if (st.st_uid == ::geteuid())
        return (st.st_mode & nUser) != 0;
    if (InGroup(st.st_gid))
        return (st.st_mode & nGroup) != 0;
    return (st.st_mode & nOther) != 0;
}

} // namespace SharedFiles
