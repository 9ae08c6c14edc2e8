#include "platform/files/SharedFiles.h"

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
    // The modes when the file cannot be given to the group.
    mode_t nFileWithoutGroup;
    mode_t nFolderWithoutGroup;
};

CreateMode ModeFor(FileScope scope)
{
    const std::optional<gid_t> group = scope == FileScope::User ? std::nullopt : AdminGroupId();
    switch (scope) {
    case FileScope::User:
        break;
    case FileScope::Machine:
        if (group)
            return {0664, 02775, group, 0644, 0755};
        return {0644, 0755, std::nullopt, 0644, 0755};
    case FileScope::AdminRead:
        if (group)
            return {0640, 02750, group, 0600, 0700};
        break;
    case FileScope::AdminReadWrite:
        if (group)
            return {0660, 02770, group, 0600, 0700};
        break;
    }
    return {0600, 0700, std::nullopt, 0600, 0700};
}

// Gives the open file to the scope's group and sets its mode exactly (the umask filters open's).
void SetFileMode(int fd, const CreateMode& mode)
{
    const bool bGroup = mode.group && ::fchown(fd, static_cast<uid_t>(-1), *mode.group) == 0;
    ::fchmod(fd, bGroup || !mode.group ? mode.nFile : mode.nFileWithoutGroup);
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

std::optional<gid_t> AdminGroupId()
{
    if (const struct group* pGroup = ::getgrnam(TARVEX_ADMIN_GROUP))
        return pGroup->gr_gid;
    return std::nullopt;
}

namespace SharedFiles {

DWORD EnsureFolder(const QString& strFolder, FileScope scope)
{
    const CreateMode mode = ModeFor(scope);
    const QByteArray folder = QFile::encodeName(strFolder);
    struct stat st;
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_DIRECTORY;
    // Missing parents get exact modes too (not the umask's): the user's alone for a user folder,
    // else readable by everybody, so that no folder on the way lets others replace what is below.
    const QString strParent = QFileInfo(strFolder).path();
    if (strParent != strFolder) {
        if (const DWORD nError =
                EnsureFolder(strParent, scope == FileScope::User ? FileScope::User : FileScope::Machine))
            return nError;
    }
    if (::mkdir(folder.constData(), mode.nFolder) != 0)
        return errno == EEXIST ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    // mkdir's mode is filtered by the umask; set it exactly, and the group where there is one.
    const bool bGroup = mode.group && ::chown(folder.constData(), static_cast<uid_t>(-1), *mode.group) == 0;
    ::chmod(folder.constData(), bGroup || !mode.group ? mode.nFolder : mode.nFolderWithoutGroup);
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
    SetFileMode(fd, mode);
    ::close(fd);
    return ERROR_SUCCESS;
}

DWORD CreateNewFile(const QString& strPath, FileScope scope, QByteArrayView bytes)
{
    const CreateMode mode = ModeFor(scope);
    const QByteArray path = QFile::encodeName(strPath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno);
    SetFileMode(fd, mode);
    DWORD nError = ERROR_SUCCESS;
    for (qsizetype nDone = 0; nError == ERROR_SUCCESS && nDone < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + nDone, static_cast<size_t>(bytes.size() - nDone));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            nError = n < 0 ? Win32ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
        else
            nDone += n;
    }
    if (nError == ERROR_SUCCESS && ::fsync(fd) != 0)
        nError = Win32ErrorFromErrno(errno);
    ::close(fd);
    if (nError != ERROR_SUCCESS)
        ::unlink(path.constData());
    return nError;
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
