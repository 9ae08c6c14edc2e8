#include "platform/files/SharedFiles.h"

#include "platform/files/FileDescriptor.h"
#include "platform/win32/LastError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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

// Gives the open folder to the scope's group and sets its mode exactly; true when both held.
bool SetFolderMode(int fd, const CreateMode& mode)
{
    const bool bGroup = mode.group && ::fchown(fd, static_cast<uid_t>(-1), *mode.group) == 0;
    return ::fchmod(fd, bGroup || !mode.group ? mode.nFolder : mode.nFolderWithoutGroup) == 0;
}

// A uid_t cannot be -1 for an account: the value stands for "no stand-in".
std::atomic<uid_t> g_nOwnAccountForTests{static_cast<uid_t>(-1)};

uid_t OwnAccount()
{
    const uid_t nStandIn = g_nOwnAccountForTests.load();
    return nStandIn != static_cast<uid_t>(-1) ? nStandIn : ::geteuid();
}

// Root, this process's own account and the admin group's members: what they own may lead the
// program's files anywhere.
bool TrustedAccount(uid_t nUser, std::optional<gid_t> adminGroup)
{
    return nUser == 0 || nUser == OwnAccount() || nUser == ::geteuid() ||
           (adminGroup && IsAdminMember(nUser, *adminGroup));
}

// Who besides the trusted accounts could add, replace or remove files in the folder, or nothing.
std::optional<QString> OthersMayWrite(const QString& strFolder, const struct stat& st,
                                      std::optional<gid_t> adminGroup)
{
    QStringList astrWho;
    if ((st.st_mode & S_IWOTH) != 0)
        astrWho.append(QStringLiteral("may be written by everybody"));
    else if ((st.st_mode & S_IWGRP) != 0 && !(adminGroup && st.st_gid == *adminGroup))
        astrWho.append(QStringLiteral("may be written by the group %1").arg(st.st_gid));
    if (!TrustedAccount(st.st_uid, adminGroup))
        astrWho.append(QStringLiteral("belongs to user %1, who is neither root nor in the group %2")
                           .arg(st.st_uid)
                           .arg(QString::fromLatin1(TARVEX_ADMIN_GROUP)));
    if (astrWho.isEmpty())
        return std::nullopt;
    return strFolder + u' ' + astrWho.join(QStringLiteral(" and "));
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

QString CannotOpen(const QString& strPath, int nErrno)
{
    return QStringLiteral("%1 cannot be opened: %2")
        .arg(strPath, QString::fromLocal8Bit(std::strerror(nErrno)));
}

// Examines an open file into st and refuses anything but a plain file: a pipe or a device would
// hold up whoever reads or writes it, or never end.
DWORD CheckPlainFile(int fd, const QString& strPath, struct stat& st, QString& strProblem)
{
    if (::fstat(fd, &st) != 0) {
        const int nErrno = errno;
        strProblem = QStringLiteral("%1 cannot be examined").arg(strPath);
        return Win32ErrorFromErrno(nErrno);
    }
    if (!S_ISREG(st.st_mode)) {
        strProblem = QStringLiteral("%1 is not a plain file").arg(strPath);
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// Opens a plain file with one name for writing, never through a link; see OpenForAppend.
DWORD OpenPlainFile(const QString& strPath, FileScope scope, bool bAppend, QFile& file, QString& strProblem)
{
    strProblem.clear();
    const CreateMode mode = ModeFor(scope);
    const QByteArray path = QFile::encodeName(strPath);
    // O_NONBLOCK: a planted pipe must not hold the open up; it makes no difference to plain files.
    const int OPEN_FLAGS =
        O_WRONLY | (bAppend ? O_APPEND : 0) | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    CFileDescriptor opened;
    opened.m_fd = ::open(path.constData(), OPEN_FLAGS | O_CREAT | O_EXCL, 0600);
    const bool bCreated = opened.m_fd >= 0;
    if (!bCreated && errno == EEXIST)
        opened.m_fd = ::open(path.constData(), OPEN_FLAGS);
    if (opened.m_fd < 0) {
        const int nErrno = errno;
        strProblem =
            nErrno == ELOOP ? QStringLiteral("%1 is a link").arg(strPath) : CannotOpen(strPath, nErrno);
        return nErrno == ELOOP ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(nErrno);
    }
    struct stat st = {};
    if (const DWORD nError = CheckPlainFile(opened.m_fd, strPath, st, strProblem))
        return nError;
    // Another name of the same file could be anywhere, for instance a file of the system.
    if (st.st_nlink != 1) {
        strProblem = QStringLiteral("%1 has other names (hard links)").arg(strPath);
        return ERROR_ACCESS_DENIED;
    }
    // What is written anew must not land in a file that its owner leaves open to others.
    if (!bAppend && st.st_uid != ::geteuid()) {
        strProblem = QStringLiteral("%1 belongs to user %2").arg(strPath).arg(st.st_uid);
        return ERROR_ACCESS_DENIED;
    }
    // A new file, or one left by an earlier version with looser modes.
    if (bCreated || (st.st_uid == ::geteuid() && (st.st_mode & 07777) != mode.nFile))
        SetFileMode(opened.m_fd, mode);
    // Emptied only now: the checks above hold for what was there before.
    if (!bAppend && !bCreated && ::ftruncate(opened.m_fd, 0) != 0) {
        strProblem = QStringLiteral("%1 cannot be emptied").arg(strPath);
        return Win32ErrorFromErrno(errno);
    }
    const QIODevice::OpenMode openMode =
        bAppend ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::OpenMode(QIODevice::WriteOnly);
    if (!file.open(opened.m_fd, openMode, QFileDevice::AutoCloseHandle)) {
        strProblem = QStringLiteral("%1 cannot be opened: %2").arg(strPath, file.errorString());
        return ERROR_INVALID_HANDLE;
    }
    opened.m_fd = -1; // the file closes it now
    return ERROR_SUCCESS;
}

} // namespace

namespace {

// What stands in for the admin group in tests: NO_STAND_IN, NO_GROUP or a group id.
constexpr long long NO_STAND_IN = -2;
constexpr long long NO_GROUP = -1;
std::atomic<long long> g_nAdminGroupForTests{NO_STAND_IN};

} // namespace

std::optional<gid_t> AdminGroupId()
{
    if (const long long nStandIn = g_nAdminGroupForTests.load(); nStandIn != NO_STAND_IN)
        return nStandIn == NO_GROUP ? std::nullopt : std::optional<gid_t>(static_cast<gid_t>(nStandIn));
    if (const struct group* pGroup = ::getgrnam(TARVEX_ADMIN_GROUP))
        return pGroup->gr_gid;
    return std::nullopt;
}

bool IsAdminMember(uid_t nUser, gid_t nAdminGroup)
{
    const struct passwd* pUser = ::getpwuid(nUser);
    if (!pUser)
        return false;
    if (pUser->pw_gid == nAdminGroup)
        return true;
    const std::string strName = pUser->pw_name;
    const struct group* pGroup = ::getgrgid(nAdminGroup);
    for (char** ppMember = pGroup ? pGroup->gr_mem : nullptr; ppMember && *ppMember; ++ppMember) {
        if (strName == *ppMember)
            return true;
    }
    return false;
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

namespace {

// SecureFolder's checks of an open folder, made through its handle alone. With bKeepShared, a
// folder with the sticky bit is refused rather than put right: it is a folder that the machine
// shares on purpose, such as /tmp, and closing it would break everybody else's work.
FolderCheck CheckOpenFolder(int fd, const QString& strFolder, FileScope scope, bool bKeepShared = false)
{
    FolderCheck check;
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        check.nError = Win32ErrorFromErrno(errno);
        check.strProblem = QStringLiteral("%1 cannot be opened as a folder").arg(strFolder);
        return check;
    }
    const std::optional<gid_t> adminGroup = AdminGroupId();
    const std::optional<QString> problem = OthersMayWrite(strFolder, st, adminGroup);
    if (!problem)
        return check;
    check.strProblem = *problem;
    if (st.st_uid != OwnAccount() || (bKeepShared && (st.st_mode & S_ISVTX) != 0)) {
        check.nError = ERROR_ACCESS_DENIED;
        return check;
    }
    if (!SetFolderMode(fd, ModeFor(scope))) {
        check.nError = Win32ErrorFromErrno(errno);
        return check;
    }
    check.bPutRight = true;
    return check;
}

// Opens the folder strName of the open folder nParent into folder, making it with the scope's
// folder mode when it is missing, and checks it; a link at the name is refused, never followed.
FolderCheck OpenFolderBelow(int nParent, const QString& strName, const QString& strFolder, FileScope scope,
                            CFileDescriptor& folder)
{
    FolderCheck check;
    const QByteArray name = QFile::encodeName(strName);
    constexpr int OPEN_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const CreateMode mode = ModeFor(scope);
    bool bMade = false;
    folder.m_fd = ::openat(nParent, name.constData(), OPEN_FLAGS);
    if (folder.m_fd < 0 && errno == ENOENT) {
        bMade = ::mkdirat(nParent, name.constData(), mode.nFolder) == 0;
        if (!bMade && errno != EEXIST) {
            const int nErrno = errno;
            check.nError = Win32ErrorFromErrno(nErrno);
            check.strProblem = QStringLiteral("%1 cannot be made: %2")
                                   .arg(strFolder, QString::fromLocal8Bit(std::strerror(nErrno)));
            return check;
        }
        folder.m_fd = ::openat(nParent, name.constData(), OPEN_FLAGS);
    }
    if (folder.m_fd < 0) {
        const int nErrno = errno;
        // The open fails with ENOTDIR or ELOOP on a link, depending on the kernel: look at the name.
        struct stat st = {};
        if (::fstatat(nParent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            check.nError = ERROR_ACCESS_DENIED;
            check.strProblem = QStringLiteral("%1 is a link").arg(strFolder);
            return check;
        }
        check.nError = Win32ErrorFromErrno(nErrno);
        check.strProblem = QStringLiteral("%1 cannot be opened as a folder: %2")
                               .arg(strFolder, QString::fromLocal8Bit(std::strerror(nErrno)));
        return check;
    }
    // mkdirat's mode is filtered by the umask; set it exactly, and the group where there is one.
    if (bMade && !SetFolderMode(folder.m_fd, mode)) {
        check.nError = Win32ErrorFromErrno(errno);
        check.strProblem = QStringLiteral("%1 cannot be given its mode").arg(strFolder);
        return check;
    }
    return CheckOpenFolder(folder.m_fd, strFolder, scope);
}

QString WithErrno(const QString& strWhat, int nErrno)
{
    return QStringLiteral("%1: %2").arg(strWhat, QString::fromLocal8Bit(std::strerror(nErrno)));
}

// Opens a folder that the user chose into folder, making it with the scope's folder mode when it
// is missing and a scope is given. A link at its own name is followed, as the user may have made
// it to put the tree elsewhere, but not one of another account: in a folder that others may
// write, that account can plant it where the user's folder is yet to be made, and lead the
// program's files into any folder the program may write.
FolderCheck OpenChosenFolder(const QString& strFolder, std::optional<FileScope> make, CFileDescriptor& folder)
{
    FolderCheck check;
    const auto fail = [&check](DWORD nError, const QString& strProblem) {
        check.nError = nError;
        check.strProblem = strProblem;
        return check;
    };
    const QFileInfo info(QDir::cleanPath(strFolder));
    const QString strName = info.fileName();
    constexpr int OPEN_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // "/", "." and "..": no link can stand at such a name.
    if (strName.isEmpty() || strName == u"." || strName == u"..") {
        folder.m_fd = ::open(QFile::encodeName(strFolder).constData(), OPEN_FLAGS);
        if (folder.m_fd < 0)
            return fail(Win32ErrorFromErrno(errno),
                        WithErrno(QStringLiteral("%1 cannot be opened as a folder").arg(strFolder), errno));
        return check;
    }
    CFileDescriptor parent;
    parent.m_fd = ::open(QFile::encodeName(info.path()).constData(), OPEN_FLAGS);
    if (parent.m_fd < 0)
        return fail(Win32ErrorFromErrno(errno),
                    WithErrno(QStringLiteral("%1 cannot be opened as a folder").arg(strFolder), errno));
    const QByteArray name = QFile::encodeName(strName);
    folder.m_fd = ::openat(parent.m_fd, name.constData(), OPEN_FLAGS | O_NOFOLLOW);
    if (folder.m_fd >= 0)
        return check;
    if (errno == ENOENT && make) {
        const CreateMode mode = ModeFor(*make);
        if (::mkdirat(parent.m_fd, name.constData(), mode.nFolder) != 0 && errno != EEXIST)
            return fail(Win32ErrorFromErrno(errno),
                        WithErrno(QStringLiteral("%1 cannot be made").arg(strFolder), errno));
        folder.m_fd = ::openat(parent.m_fd, name.constData(), OPEN_FLAGS | O_NOFOLLOW);
        struct stat st = {};
        // mkdirat's mode is filtered by the umask; a folder of our own gets the scope's exactly.
        if (folder.m_fd >= 0 && ::fstat(folder.m_fd, &st) == 0 && st.st_uid == ::geteuid())
            SetFolderMode(folder.m_fd, mode);
        if (folder.m_fd >= 0)
            return check;
    }
    const int nErrno = errno;
    struct stat stLink = {};
    if (::fstatat(parent.m_fd, name.constData(), &stLink, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(stLink.st_mode))
        return fail(Win32ErrorFromErrno(nErrno),
                    WithErrno(QStringLiteral("%1 cannot be opened as a folder").arg(strFolder), nErrno));
    if (!TrustedAccount(stLink.st_uid, AdminGroupId()))
        return fail(ERROR_ACCESS_DENIED, QStringLiteral("%1 is a link of user %2, who is neither root nor in "
                                                        "the group %3")
                                             .arg(strFolder)
                                             .arg(stLink.st_uid)
                                             .arg(QString::fromLatin1(TARVEX_ADMIN_GROUP)));
    folder.m_fd = ::openat(parent.m_fd, name.constData(), OPEN_FLAGS);
    if (folder.m_fd < 0)
        return fail(Win32ErrorFromErrno(errno),
                    WithErrno(QStringLiteral("%1 cannot be opened as a folder").arg(strFolder), errno));
    // The link that was followed must be the one looked at: in a folder that others may write, it
    // could have been swapped in between.
    struct stat stAfter = {};
    if (::fstatat(parent.m_fd, name.constData(), &stAfter, AT_SYMLINK_NOFOLLOW) != 0 ||
        stAfter.st_ino != stLink.st_ino || stAfter.st_dev != stLink.st_dev ||
        stAfter.st_uid != stLink.st_uid) {
        folder.Close();
        return fail(ERROR_ACCESS_DENIED,
                    QStringLiteral("%1 is a link that changed while it was followed").arg(strFolder));
    }
    return check;
}

} // namespace

FolderCheck SecureFolder(const QString& strFolder, FileScope scope)
{
    // A link at the folder's own name is followed: it is what the folder is, and what it leads to
    // is checked. Only the handle is used from here on, so the folder cannot change under us.
    CFileDescriptor folder;
    folder.m_fd = ::open(QFile::encodeName(strFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.m_fd < 0) {
        FolderCheck check;
        check.nError = Win32ErrorFromErrno(errno);
        check.strProblem = QStringLiteral("%1 cannot be opened as a folder").arg(strFolder);
        return check;
    }
    return CheckOpenFolder(folder.m_fd, strFolder, scope);
}

FolderChainCheck SecureFolderChain(const QString& strRoot, const QStringList& astrNames, FileScope scope)
{
    FolderChainCheck chain;
    chain.strFolder = strRoot;
    // The root is the caller's choice, made here when missing; a link at its name is followed
    // unless another account owns it. Below it, each folder is entered from the handle of the one
    // above, so that no name on the way can be swapped under us.
    CFileDescriptor folder;
    chain.check = OpenChosenFolder(strRoot, scope, folder);
    if (chain.check.nError != ERROR_SUCCESS)
        return chain;
    chain.check = CheckOpenFolder(folder.m_fd, strRoot, scope, true);
    for (const QString& strName : astrNames) {
        if (chain.check.bPutRight)
            chain.astrPutRight.append(chain.check.strProblem);
        if (chain.check.nError != ERROR_SUCCESS)
            return chain;
        chain.strFolder += chain.strFolder.endsWith(u'/') ? strName : u'/' + strName;
        // One name, one step: a name with a slash or a dot-dot would walk around the checks.
        if (strName.isEmpty() || strName.contains(u'/') || strName == u"." || strName == u"..") {
            chain.check =
                FolderCheck{ERROR_INVALID_NAME, QStringLiteral("%1 is no folder name").arg(strName)};
            return chain;
        }
        CFileDescriptor below;
        chain.check = OpenFolderBelow(folder.m_fd, strName, chain.strFolder, scope, below);
        std::swap(folder.m_fd, below.m_fd);
    }
    if (chain.check.bPutRight)
        chain.astrPutRight.append(chain.check.strProblem);
    return chain;
}

DWORD OpenForAppend(const QString& strPath, FileScope scope, QFile& file, QString& strProblem)
{
    return OpenPlainFile(strPath, scope, true, file, strProblem);
}

DWORD OpenForRewrite(const QString& strPath, FileScope scope, QFile& file, QString& strProblem)
{
    return OpenPlainFile(strPath, scope, false, file, strProblem);
}

namespace {

// One name, one step: a name with a slash or a dot-dot would lead out of the folder.
bool IsSingleName(const QString& strName)
{
    return !strName.isEmpty() && !strName.contains(u'/') && strName != u"." && strName != u"..";
}

// Why the name in the open folder could not be made: what is there already.
CNewFolder::PASSED_OVER Taken(int nParent, const QByteArray& name, const QString& strPath)
{
    struct stat st = {};
    if (::fstatat(nParent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {QStringLiteral("%1 was taken").arg(strPath), true};
    const bool bOwn = st.st_uid == ::geteuid();
    const QString strOwner = bOwn ? QString() : QStringLiteral(" of user %1").arg(st.st_uid);
    if (S_ISLNK(st.st_mode))
        return {QStringLiteral("%1 is a link%2").arg(strPath, strOwner), true};
    if (!S_ISDIR(st.st_mode))
        return {QStringLiteral("%1 is not a folder%2").arg(strPath, strOwner), !bOwn};
    return {QStringLiteral("%1 was not made by this run%2")
                .arg(strPath, bOwn ? QString() : QStringLiteral(" but by user %1").arg(st.st_uid)),
            !bOwn};
}

// Why accounts other than the trusted ones could rename or remove what this process makes in the
// open folder, in SecureFolder's words, or nothing. The sticky bit keeps others to their own
// entries, so a shared folder such as /tmp is no danger as long as its owner is trusted (the owner
// may rename anything in it).
std::optional<QString> OthersMayMoveEntries(int fd, const QString& strFolder)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return WithErrno(QStringLiteral("%1 cannot be examined").arg(strFolder), errno);
    const std::optional<gid_t> adminGroup = AdminGroupId();
    if ((st.st_mode & S_ISVTX) != 0 && TrustedAccount(st.st_uid, adminGroup))
        return std::nullopt;
    return OthersMayWrite(strFolder, st, adminGroup);
}

// Eight letters or digits from the system's random source: 36^8 names nobody can guess.
QString RandomEnding()
{
    static constexpr char16_t CHARS[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
    QString str;
    for (int i = 0; i < 8; ++i)
        str += QChar(CHARS[QRandomGenerator::system()->bounded(36)]);
    return str;
}

// Opens the last name of the path, never following a link there, with the steps above it
// resolved as any program resolves them, or (bNoLinks) from the root one step at a time with no
// link at any of them. A path the system gives for an open handle has no link in it.
bool OpenPathStep(const QByteArray& path, bool bNoLinks, CFileDescriptor& last)
{
    const qsizetype nSlash = path.lastIndexOf('/');
    if (nSlash + 1 >= path.size() || (bNoLinks && !path.startsWith('/')))
        return false;
    CFileDescriptor at;
    const QByteArray above = nSlash < 0 ? QByteArray(".") : nSlash == 0 ? QByteArray("/") : path.left(nSlash);
    at.m_fd = ::open(bNoLinks ? "/" : above.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QList<QByteArray> aSteps = bNoLinks ? path.split('/') : QList<QByteArray>{path.mid(nSlash + 1)};
    aSteps.removeAll(QByteArray());
    for (qsizetype i = 0; at.m_fd >= 0 && i < aSteps.size(); ++i) {
        if (aSteps[i] == "." || aSteps[i] == "..")
            return false;
        CFileDescriptor next;
        // O_PATH with O_NOFOLLOW opens a link itself, which fstat then shows as a link.
        next.m_fd = ::openat(at.m_fd, aSteps[i].constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st = {};
        if (next.m_fd < 0 || ::fstat(next.m_fd, &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        std::swap(at.m_fd, next.m_fd);
    }
    std::swap(last.m_fd, at.m_fd);
    return last.m_fd >= 0;
}

// Whether the path leads to the folder whose status is held (see OpenPathStep). A name that does
// not come back as the same bytes cannot be handed on as a path.
bool LeadsTo(const QString& strPath, bool bNoLinks, const struct stat& held)
{
    const QByteArray path = QFile::encodeName(strPath);
    if (QFile::decodeName(path) != strPath)
        return false;
    CFileDescriptor folder;
    struct stat st = {};
    return OpenPathStep(path, bNoLinks, folder) && ::fstat(folder.m_fd, &st) == 0 &&
           st.st_dev == held.st_dev && st.st_ino == held.st_ino;
}

} // namespace

CNewFolder::~CNewFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CNewFolder::CNewFolder(CNewFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_nError(other.m_nError),
      m_strProblem(std::move(other.m_strProblem)), m_strPath(std::move(other.m_strPath)),
      m_aPassedOver(std::move(other.m_aPassedOver))
{
}

CNewFolder& CNewFolder::operator=(CNewFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_nError = other.m_nError;
        m_strProblem = std::move(other.m_strProblem);
        m_strPath = std::move(other.m_strPath);
        m_aPassedOver = std::move(other.m_aPassedOver);
    }
    return *this;
}

CNewFolder CNewFolder::Make(const QString& strParent, const QString& strName, FileScope scope)
{
    // The numbered names serve an honest second run within the same minute; the random ones
    // outlast any number of names that another account makes in advance, so the run neither
    // fails for good nor loops without end.
    constexpr int NUMBERED_NAMES = 9;
    constexpr int RANDOM_NAMES = 32;
    CNewFolder made;
    const auto fail = [&made](DWORD nError, const QString& strProblem) {
        made.m_nError = nError;
        made.m_strProblem = strProblem;
        return std::move(made);
    };
    if (!IsSingleName(strName))
        return fail(ERROR_INVALID_NAME, QStringLiteral("%1 is no folder name").arg(strName));
    if (strParent.isEmpty())
        return fail(ERROR_PATH_NOT_FOUND, QStringLiteral("no folder is given to make %1 in").arg(strName));
    CFileDescriptor parent;
    const FolderCheck opened = OpenChosenFolder(strParent, std::nullopt, parent);
    if (opened.nError != ERROR_SUCCESS)
        return fail(opened.nError, opened.strProblem);
    if (const std::optional<QString> problem = OthersMayMoveEntries(parent.m_fd, strParent))
        return fail(ERROR_ACCESS_DENIED, *problem);
    const CreateMode mode = ModeFor(scope);
    for (int nTry = 1; nTry <= NUMBERED_NAMES + RANDOM_NAMES; ++nTry) {
        const QString strTry = nTry == 1                ? strName
                               : nTry <= NUMBERED_NAMES ? QStringLiteral("%1 (%2)").arg(strName).arg(nTry)
                                                        : strName + u' ' + RandomEnding();
        const QString strPath = QDir::cleanPath(strParent + u'/' + strTry);
        const QByteArray name = QFile::encodeName(strTry);
        if (::mkdirat(parent.m_fd, name.constData(), mode.nFolder) != 0) {
            if (errno != EEXIST)
                return fail(Win32ErrorFromErrno(errno),
                            WithErrno(QStringLiteral("%1 cannot be made").arg(strPath), errno));
            made.m_aPassedOver.push_back(Taken(parent.m_fd, name, strPath));
            continue;
        }
        CFileDescriptor folder;
        folder.m_fd =
            ::openat(parent.m_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st = {};
        // Between the two calls another account that may write in the parent could have moved
        // the new folder away and put its own, or a link, in its place.
        if (folder.m_fd < 0 || ::fstat(folder.m_fd, &st) != 0 || st.st_uid != ::geteuid()) {
            made.m_aPassedOver.push_back(
                {QStringLiteral("%1 was replaced while it was made").arg(strPath), true});
            continue;
        }
        // mkdirat's mode is filtered by the umask; set it exactly, and the group where there is one.
        if (!SetFolderMode(folder.m_fd, mode))
            return fail(Win32ErrorFromErrno(errno),
                        QStringLiteral("%1 cannot be given its mode").arg(strPath));
        made.m_fd = std::exchange(folder.m_fd, -1);
        made.m_nError = ERROR_SUCCESS;
        made.m_strPath = strPath;
        return made;
    }
    return fail(ERROR_ALREADY_EXISTS,
                QStringLiteral("no free name for a folder %1 was found in %2").arg(strName, strParent));
}

DWORD CNewFolder::NewFile(const QString& strName, FileScope scope, QFile& file, QString& strProblem) const
{
    const QString strPath = m_strPath + u'/' + strName;
    if (m_fd < 0) {
        strProblem = QStringLiteral("%1 cannot be made: its folder was not made").arg(strPath);
        return ERROR_INVALID_HANDLE;
    }
    if (!IsSingleName(strName)) {
        strProblem = QStringLiteral("%1 is no file name").arg(strName);
        return ERROR_INVALID_NAME;
    }
    strProblem.clear();
    CFileDescriptor opened;
    // O_EXCL: nothing at the name is opened, and a link there is not followed.
    opened.m_fd = ::openat(m_fd, QFile::encodeName(strName).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (opened.m_fd < 0) {
        const int nErrno = errno;
        strProblem = nErrno == EEXIST ? QStringLiteral("%1 is there already").arg(strPath)
                                      : WithErrno(QStringLiteral("%1 cannot be made").arg(strPath), nErrno);
        return nErrno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(nErrno);
    }
    SetFileMode(opened.m_fd, ModeFor(scope));
    if (!file.open(opened.m_fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        strProblem = QStringLiteral("%1 cannot be opened: %2").arg(strPath, file.errorString());
        return ERROR_INVALID_HANDLE;
    }
    opened.m_fd = -1; // the file closes it now
    return ERROR_SUCCESS;
}

CNewFolder::LOCATION CNewFolder::Locate() const
{
    LOCATION where;
    const auto fail = [&where](DWORD nError, const QString& strProblem) {
        where.nError = nError;
        where.strProblem = strProblem;
        return where;
    };
    struct stat held = {};
    if (m_fd < 0 || ::fstat(m_fd, &held) != 0)
        return fail(ERROR_INVALID_HANDLE, QStringLiteral("the folder was not made"));
    if (LeadsTo(m_strPath, false, held)) {
        where.strPath = m_strPath;
        return where;
    }
    where.bMoved = true;
    if (held.st_nlink == 0)
        return fail(ERROR_PATH_NOT_FOUND, QStringLiteral("%1 has been removed").arg(m_strPath));
    // The kernel's path of the handle, which leads to the folder unless it changes again.
    char szPath[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_fd);
    const ssize_t nLength = ::readlink(link.constData(), szPath, sizeof szPath);
    const QString strNow = nLength > 0 && nLength < qsizetype(sizeof szPath)
                               ? QFile::decodeName(QByteArray(szPath, nLength))
                               : QString();
    if (strNow.isEmpty() || !LeadsTo(strNow, true, held))
        return fail(ERROR_PATH_NOT_FOUND,
                    QStringLiteral("%1 no longer leads to the folder, and no path that does could be found")
                        .arg(m_strPath));
    where.strPath = strNow;
    return where;
}

void SetAdminGroupForTests(std::optional<ADMIN_GROUP_STAND_IN> standIn)
{
    g_nAdminGroupForTests = !standIn         ? NO_STAND_IN
                            : standIn->group ? static_cast<long long>(*standIn->group)
                                             : NO_GROUP;
}

void SetOwnAccountForTests(std::optional<uid_t> account)
{
    g_nOwnAccountForTests = account.value_or(static_cast<uid_t>(-1));
}

DWORD OpenForReading(const QString& strPath, QFile& file, QString* pstrProblem)
{
    QString strIgnored;
    QString& strProblem = pstrProblem ? *pstrProblem : strIgnored;
    strProblem.clear();
    // O_NONBLOCK: opening a pipe that has no writer would wait for one.
    CFileDescriptor opened;
    opened.m_fd =
        ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened.m_fd < 0) {
        const int nErrno = errno;
        strProblem = CannotOpen(strPath, nErrno);
        return Win32ErrorFromErrno(nErrno);
    }
    struct stat st = {};
    if (const DWORD nError = CheckPlainFile(opened.m_fd, strPath, st, strProblem))
        return nError;
    // A plain file ignores the flag; it is cleared so that the descriptor reads as any other.
    const int nFlags = ::fcntl(opened.m_fd, F_GETFL);
    if (nFlags < 0 || ::fcntl(opened.m_fd, F_SETFL, nFlags & ~O_NONBLOCK) != 0) {
        const int nErrno = errno;
        strProblem = CannotOpen(strPath, nErrno);
        return Win32ErrorFromErrno(nErrno);
    }
    if (!file.open(opened.m_fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        strProblem = QStringLiteral("%1 cannot be opened: %2").arg(strPath, file.errorString());
        return ERROR_INVALID_HANDLE;
    }
    opened.m_fd = -1; // the file closes it now
    return ERROR_SUCCESS;
}

std::optional<QByteArray> ReadAtMost(QIODevice& file, qint64 nMaxBytes)
{
    // The room to read into starts at the size the file gives and at most doubles per step: a
    // bound of 64 MB must not cost 64 MB for a file of a few bytes. The size only tells where to
    // start: a file may grow while it is read, and a pipe or a file under /proc gives 0, so the
    // reading goes on to the end or to one byte past the bound.
    constexpr qint64 FIRST_STEP_BYTES = 4096;
    if (nMaxBytes < 0)
        return std::nullopt;
    const qint64 nLimit = nMaxBytes < std::numeric_limits<qint64>::max() ? nMaxBytes + 1 : nMaxBytes;
    const qint64 nAhead = file.isSequential() ? file.bytesAvailable() : file.size() - file.pos();
    // A file that is already larger than the bound is refused without reading it: a sparse file
    // of gigabytes would otherwise cost the time and memory of the bound before it is refused.
    if (!file.isSequential() && nAhead > nMaxBytes)
        return std::nullopt;
    qint64 nRoom = std::min(nAhead > 0 ? nAhead + 1 : FIRST_STEP_BYTES, nLimit);
    QByteArray bytes;
    qint64 nRead = 0;
    for (;;) {
        bytes.reserve(nRoom); // exactly this much: resize alone would round up
        bytes.resize(nRoom);
        // 0 is the end; a read error ends the reading too, keeping what was read until then.
        const qint64 nGot = file.read(bytes.data() + nRead, nRoom - nRead);
        if (nGot <= 0)
            break;
        nRead += nGot;
        if (nRead >= nLimit)
            break;
        if (nRead == nRoom)
            nRoom = std::min(nLimit, std::max(nRoom, FIRST_STEP_BYTES) * 2);
    }
    if (nRead > nMaxBytes)
        return std::nullopt;
    bytes.resize(nRead);
    return bytes;
}

} // namespace SharedFiles

// ---- SQLite stores --------------------------------------------------------------------------------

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
// then opens the new one). SQLite makes the new -shm with the store's mode.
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

// How an account is let in to a store that the file (st, when it could be looked at) keeps from it.
QString HowToBeLetIn(FileScope scope, const QString& strPath, const struct stat* pStat, bool bWrite)
{
    const char* const pGroup = TARVEX_ADMIN_GROUP;
    std::optional<gid_t> adminGroup;
    if (scope != FileScope::User)
        adminGroup = AdminGroupId();
    // Root has the owner's rights: a file that refuses its owner refuses everybody.
    if (pStat && (pStat->st_mode & (bWrite ? S_IWUSR : S_IRUSR)) == 0)
        return QStringLiteral(
                   "its permission bits refuse that to everybody, root too (an administrator allows it "
                   "with chmod %1 '%2'*)")
            .arg(QLatin1String(adminGroup ? "ug+rw" : "u+rw"), strPath);
    if (scope == FileScope::User)
        return QStringLiteral("the file belongs to another account");
    if (!adminGroup)
        return QStringLiteral(
                   "ask an administrator to create the group %1 and add your account to it (or run as root)")
            .arg(QLatin1String(pGroup));
    const mode_t nGroupRights = bWrite ? S_IRGRP | S_IWGRP : S_IRGRP;
    if (pStat && (pStat->st_gid != *adminGroup || (pStat->st_mode & nGroupRights) != nGroupRights))
        return QStringLiteral(
                   "ask an administrator to give the files to the group %1 (chgrp %1 '%2'* && chmod g+rw "
                   "'%2'*) and add your account to it (or run as root)")
            .arg(QLatin1String(pGroup), strPath);
    return QStringLiteral(
               "ask an administrator to add your account to the group %1 and log in again (or run as root)")
        .arg(QLatin1String(pGroup));
}

} // namespace

namespace SharedFiles {

bool StoreGrants(const struct stat& st, bool bWrite)
{
    if (::geteuid() == 0)
        return (st.st_mode & (bWrite ? S_IWUSR : S_IRUSR)) != 0;
    return Grants(st, bWrite);
}

bool NarrowStore(const QByteArray& path, FileScope scope, bool bReplaceOpenShm)
{
    const std::optional<gid_t> adminGroup = scope == FileScope::User ? std::nullopt : AdminGroupId();
    bool bChanged = false;
    for (const char* pSuffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray file = path + pSuffix;
        struct stat st;
        if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !MayChange(st))
            continue;
        gid_t nGroup = st.st_gid;
        if (adminGroup && nGroup != *adminGroup &&
            ::lchown(file.constData(), static_cast<uid_t>(-1), *adminGroup) == 0) {
            nGroup = *adminGroup;
            bChanged = true;
        }
        // The admin group has the owner's rights, whatever the group had before: a file that
        // came to the group with 0644 (an older build, a folder that passes its group on) would
        // otherwise keep its members from writing, and from reading through its -shm.
        mode_t nMode = st.st_mode & 07777 & ~(S_IRWXG | S_IRWXO);
        if (adminGroup && nGroup == *adminGroup)
            nMode |= (nMode & S_IRWXU) >> 3;
        // Who could open the file until now: others, or a group other than the admin group.
        const bool bOthersCouldOpen =
            (st.st_mode & S_IRWXO) != 0 ||
            ((st.st_mode & S_IRWXG) != 0 && (!adminGroup || st.st_gid != *adminGroup));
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

QString StoreRefusal(const QString& strWhat, const QString& strPath, FileScope scope, bool bWrite)
{
    struct stat st;
    const bool bFound = ::stat(QFile::encodeName(strPath).constData(), &st) == 0;
    // A folder on the way that may not be entered keeps the account out as well.
    if (!bFound && errno != EACCES)
        return {};
    if (!bFound || !StoreGrants(st, false))
        return QStringLiteral("You may not read %1 in %2: %3.")
            .arg(strWhat, strPath, HowToBeLetIn(scope, strPath, bFound ? &st : nullptr, false));
    if (bWrite && !StoreGrants(st, true))
        return QStringLiteral("You may not change %1 in %2: %3.")
            .arg(strWhat, strPath, HowToBeLetIn(scope, strPath, &st, true));
    return {};
}

struct CStoreHold::STORE
{
    // Held while a connection of this process to the store is made.
    std::mutex opening;
    // The connections of this process to the store that are open.
    int nConnections = 0;
};

CStoreHold::~CStoreHold()
{
    if (m_pStore) {
        const std::lock_guard lock(m_pStore->opening);
        --m_pStore->nConnections;
    }
}

CStoreHold& CStoreHold::operator=(CStoreHold&& other) noexcept
{
    if (this != &other) {
        CStoreHold released(std::move(*this));
        m_pStore = std::move(other.m_pStore);
    }
    return *this;
}

DWORD CStoreHold::Connect(const QString& strPath, FileScope scope, const std::function<DWORD()>& connect,
                          CStoreHold& hold)
{
    hold = CStoreHold();
    std::shared_ptr<STORE> pStore;
    {
        static std::mutex s_mutex;
        static std::unordered_map<QString, std::weak_ptr<STORE>> s_stores;
        const std::lock_guard lock(s_mutex);
        // The stores that no connection holds any more are forgotten now and then.
        if (s_stores.size() > 256)
            std::erase_if(s_stores, [](const auto& entry) { return entry.second.expired(); });
        std::weak_ptr<STORE>& pKnown = s_stores[strPath];
        pStore = pKnown.lock();
        if (!pStore) {
            pStore = std::make_shared<STORE>();
            pKnown = pStore;
        }
    }
    const std::lock_guard opening(pStore->opening);
    NarrowStore(QFile::encodeName(strPath), scope, pStore->nConnections == 0);
    if (const DWORD nError = connect())
        return nError;
    ++pStore->nConnections;
    hold.m_pStore = std::move(pStore);
    return ERROR_SUCCESS;
}

} // namespace SharedFiles
