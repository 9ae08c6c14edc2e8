#include "platform/files/SharedFiles.h"

#include "platform/files/FileDescriptor.h"
#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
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

// Who besides the trusted accounts could add, replace or remove files in the folder, or nothing.
std::optional<QString> OthersMayWrite(const QString& strFolder, const struct stat& st,
                                      std::optional<gid_t> adminGroup)
{
    QStringList astrWho;
    if ((st.st_mode & S_IWOTH) != 0)
        astrWho.append(QStringLiteral("may be written by everybody"));
    else if ((st.st_mode & S_IWGRP) != 0 && !(adminGroup && st.st_gid == *adminGroup))
        astrWho.append(QStringLiteral("may be written by the group %1").arg(st.st_gid));
    if (st.st_uid != 0 && st.st_uid != OwnAccount() && st.st_uid != ::geteuid() &&
        !(adminGroup && IsAdminMember(st.st_uid, *adminGroup)))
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

std::optional<gid_t> AdminGroupId()
{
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
    // The root is the caller's choice: a link at its name is followed, as SecureFolder follows
    // one. Below it, each folder is entered from the handle of the one above, so that no name on
    // the way can be swapped under us.
    CFileDescriptor folder;
    folder.m_fd = ::open(QFile::encodeName(strRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.m_fd < 0) {
        chain.check.nError = Win32ErrorFromErrno(errno);
        chain.check.strProblem = QStringLiteral("%1 cannot be opened as a folder").arg(strRoot);
        return chain;
    }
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
