#include "platform/registry/HiveFiles.h"

#include <QByteArrayView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// The byte of a -shm that every SQLite connection of the unix VFS holds a read lock on while it
// uses the file (its "DMS" lock, after the eight WAL locks from byte 120).
constexpr off_t SHM_IN_USE_BYTE = 128;

bool MayChange(const struct stat& st)
{
    const uid_t nSelf = ::geteuid();
    return nSelf == 0 || st.st_uid == nSelf;
}

// Removes a -shm that no SQLite connection uses: nobody holds its in-use byte, and while this
// process holds it for writing, a connection that opens the file now is told to try again (and
// then opens the new one). SQLite makes the new -shm with the hive's mode.
void RemoveUnusedShm(const QByteArray& file)
{
    const int fd = ::open(file.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = SHM_IN_USE_BYTE;
    lock.l_len = 1;
    if (::fcntl(fd, F_SETLK, &lock) == 0)
        ::unlink(file.constData());
    ::close(fd);
}

} // namespace

namespace HiveFiles {

FileScope ScopeOf(RegHive hive)
{
    return hive == RegHive::User ? FileScope::User : FileScope::AdminReadWrite;
}

bool Grants(const struct stat& st, bool bWrite)
{
    if (::geteuid() == 0)
        return (st.st_mode & (bWrite ? S_IWUSR : S_IRUSR)) != 0;
    return SharedFiles::Grants(st, bWrite);
}

bool Narrow(RegHive hive, const QByteArray& path, bool bReplaceOpenShm)
{
    std::optional<gid_t> adminGroup;
    if (hive != RegHive::User)
        adminGroup = AdminGroupId();
    bool bChanged = false;
    for (const char* pSuffix : {"", "-wal", "-shm"}) {
        const QByteArray file = path + pSuffix;
        struct stat st;
        if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !MayChange(st))
            continue;
        mode_t nMode = st.st_mode & 07777;
        gid_t nGroup = st.st_gid;
        if (adminGroup && nGroup != *adminGroup &&
            ::lchown(file.constData(), static_cast<uid_t>(-1), *adminGroup) == 0) {
            nGroup = *adminGroup;
            nMode = (nMode & ~S_IRWXG) | ((nMode & S_IRWXU) >> 3);
            bChanged = true;
        }
        // Who could open the file until now: others, or a group other than the admin group.
        const bool bOthersCouldOpen =
            (st.st_mode & S_IRWXO) != 0 ||
            ((st.st_mode & S_IRWXG) != 0 && (!adminGroup || st.st_gid != *adminGroup));
        nMode &= ~S_IRWXO;
        if (!adminGroup || nGroup != *adminGroup)
            nMode &= ~S_IRWXG;
        if (nMode != (st.st_mode & 07777)) {
            // Never through a link put at the name since it was looked at: a link fails here
            // (EOPNOTSUPP) and stays as it is. Not through a handle of our own either, whose close
            // would drop the locks that this process's SQLite connections hold on the file.
            ::fchmodat(AT_FDCWD, file.constData(), nMode, AT_SYMLINK_NOFOLLOW);
            bChanged = true;
        }
        if (bOthersCouldOpen && bReplaceOpenShm && QByteArrayView(pSuffix) == "-shm")
            RemoveUnusedShm(file);
    }
    return bChanged;
}

} // namespace HiveFiles
