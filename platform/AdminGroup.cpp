/*
 * Creates folders and new files that the owner shares with the admin group when that group exists
 * and can be assigned, and keeps them owner-only otherwise. Each creator makes the item closed
 * first (0700 or 0600), then tries to give it the group, and only on success widens its mode to
 * the group bits from FolderMode or FileMode.
 */
#include "platform/AdminGroup.h"

#include "platform/Locations.h"
#include "platform/registry/Hive.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// Looked up by name on every call, so a group added while the process runs is found by the next
// call.
std::optional<gid_t> AdminGroupId()
{
    if (const struct group* pGroup = ::getgrnam(TARVEX_ADMIN_GROUP))
        return pGroup->gr_gid;
    return std::nullopt;
}

namespace AdminGroup {

namespace {

// Without the group, 0700 whatever the access; with it, 02770 for ReadWrite and 02750 for Read.
mode_t FolderMode(Access access, bool bGroup)
{
    if (!bGroup)
        return 0700;
    // setgid: files made inside belong to the group too.
    return access == Access::ReadWrite ? 02770 : 02750;
}

mode_t FileMode(Access access, bool bGroup)
{
    if (!bGroup)
        return 0600;
    return access == Access::ReadWrite ? 0660 : 0640;
}

} // namespace

DWORD EnsureFolder(const QString& strPath, Access access)
{
    const QByteArray path = QFile::encodeName(strPath);
    struct stat st;
    // An existing non-folder at the path gives ERROR_DIRECTORY.
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_DIRECTORY;
    Locations::EnsureFolder(QFileInfo(strPath).absolutePath());
    const std::optional<gid_t> group = AdminGroupId();
    if (::mkdir(path.constData(), 0700) != 0)
        return errno == EEXIST ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    // Made closed, opened up only as far as the group could be given.
    const bool bGroup = group && ::chown(path.constData(), static_cast<uid_t>(-1), *group) == 0;
    ::chmod(path.constData(), FolderMode(access, bGroup));
    return ERROR_SUCCESS;
}

DWORD CreateNewFile(const QString& strPath, Access access, QByteArrayView bytes)
{
    const QByteArray path = QFile::encodeName(strPath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno);
    const std::optional<gid_t> group = AdminGroupId();
    const bool bGroup = group && ::fchown(fd, static_cast<uid_t>(-1), *group) == 0;
    DWORD nError = ::fchmod(fd, FileMode(access, bGroup)) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    // Short writes resume from nDone and EINTR retries the same write; a zero-byte write ends the
    // loop with ERROR_WRITE_FAULT.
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
    // Every failure after the open removes the file, so it exists only when complete and synced.
    if (nError != ERROR_SUCCESS)
        ::unlink(path.constData());
    return nError;
}

} // namespace AdminGroup
