/*
 * Decides whether a configuration file can be changed only by trusted accounts. Check resolves the
 * path once with realpath, then walks from the file up to the root. At each step it stats the path
 * and asks Problem whether its owner and write bits let others change it. Problem relies on
 * IsTrustedOwner for the owner, and on IsPrivateGroupOf to accept group write by a user's own
 * single-member group. The first step that fails ends the walk and gives its reason.
 */
#include "platform/files/TrustedFile.h"

#include "platform/files/SharedFiles.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsTrustedOwner(uid_t nOwner, std::optional<gid_t> adminGroup)
{
    // Root, the effective account of this process, or a member of the admin group when the system
    // has one; without the group only the first two count.
    return nOwner == 0 || nOwner == ::geteuid() || (adminGroup && IsAdminMember(nOwner, *adminGroup));
}

// Debian gives every user a group of the same name with nobody else in it; files of a user with
// umask 002 are group-writable for that group alone.
bool IsPrivateGroupOf(gid_t nGroup, uid_t nOwner)
{
    const struct passwd* pUser = ::getpwuid(nOwner);
    const struct group* pGroup = ::getgrgid(nGroup);
    if (!pUser || !pGroup || pUser->pw_gid != nGroup || std::strcmp(pUser->pw_name, pGroup->gr_name) != 0)
        return false;
    // The group must be the user's primary group, carry the user's name and list no members; a
    // null and an empty member list both count as none.
    return !pGroup->gr_mem || !pGroup->gr_mem[0];
}

// Why others could change what is at the path, or nothing when they cannot.
std::optional<QString> Problem(const QString& strPath, const struct stat& st, std::optional<gid_t> adminGroup)
{
    if (!IsTrustedOwner(st.st_uid, adminGroup))
        return QStringLiteral("%1 belongs to user %2, who is neither root nor in the group %3")
            .arg(strPath)
            .arg(st.st_uid)
            .arg(QString::fromLatin1(TARVEX_ADMIN_GROUP));
    // The sticky bit counts only on a folder: a plain file writable by everybody is refused even
    // with it set.
    const bool bStickyFolder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
    if ((st.st_mode & S_IWOTH) != 0 && !bStickyFolder)
        return QStringLiteral("%1 may be written by everybody").arg(strPath);
    const bool bGroupTrusted =
        st.st_gid == 0 || (adminGroup && st.st_gid == *adminGroup) || IsPrivateGroupOf(st.st_gid, st.st_uid);
    if ((st.st_mode & S_IWGRP) != 0 && !bGroupTrusted && !bStickyFolder)
        return QStringLiteral("%1 may be written by the group %2").arg(strPath).arg(st.st_gid);
    return std::nullopt;
}

} // namespace

namespace TrustedFile {

DWORD Check(const QString& strPath, QString& strProblem)
{
    strProblem.clear();
    char resolved[PATH_MAX];
    // realpath resolves every link, so the walk below checks the folders the file really lies in,
    // not those its given name passes through.
    if (!::realpath(QFile::encodeName(strPath).constData(), resolved)) {
        const int nErrno = errno;
        // ENOTDIR means a step of the path is not a folder; it is reported as a missing file.
        if (nErrno == ENOENT || nErrno == ENOTDIR)
            return ERROR_FILE_NOT_FOUND;
        strProblem = QStringLiteral("%1 cannot be examined").arg(strPath);
        return ERROR_ACCESS_DENIED;
    }
    const std::optional<gid_t> adminGroup = AdminGroupId();
    QString strCurrent = QFile::decodeName(resolved);
    bool bFile = true;
    for (;;) {
        struct stat st = {};
        if (::stat(QFile::encodeName(strCurrent).constData(), &st) != 0) {
            strProblem = QStringLiteral("%1 cannot be examined").arg(strCurrent);
            return ERROR_ACCESS_DENIED;
        }
        // Only the first step is the file itself; every later step is a folder above it.
        if (bFile && !S_ISREG(st.st_mode)) {
            strProblem = QStringLiteral("%1 is not a plain file").arg(strCurrent);
            return ERROR_ACCESS_DENIED;
        }
        if (const std::optional<QString> problem = Problem(strCurrent, st, adminGroup)) {
            strProblem = *problem;
            return ERROR_ACCESS_DENIED;
        }
        // QFileInfo::path of "/" is "/" again, so the walk ends here once root is checked;
        // /etc/app/x.conf checks x.conf, /etc/app, /etc, then /.
        if (strCurrent == u"/")
            return ERROR_SUCCESS;
        strCurrent = QFileInfo(strCurrent).path();
        bFile = false;
    }
}

} // namespace TrustedFile
