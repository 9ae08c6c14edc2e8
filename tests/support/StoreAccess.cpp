/*
 * Helpers for tests of store permissions. CLockHolder forks a child that opens a file and
 * read-locks one byte, reports through one pipe and waits on another until the destructor releases
 * it. OpenTheWayToTheRoot opens the temporary folders to other accounts, and AdminStoreMode
 * predicts a store's mode from group membership.
 */
#include "tests/support/StoreAccess.h"

#include "platform/files/SharedFiles.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

CLockHolder::CLockHolder(const QString& strFile, off_t nByte, std::optional<uid_t> nUid)
{
    const QByteArray file = QFile::encodeName(strFile);
    // If a pipe or the fork fails, m_child is negative and Result keeps its initial -1.
    if (::pipe(m_report) != 0 || ::pipe(m_release) != 0)
        return;
    m_child = ::fork();
    if (m_child == 0) {
        if (nUid && (::setgroups(0, nullptr) != 0 || ::setgid(*nUid) != 0 || ::setuid(*nUid) != 0))
            ::_exit(3);
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        int nResult = fd < 0 ? errno : 0;
        if (fd >= 0) {
            struct flock lock = {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = nByte;
            lock.l_len = 1;
            if (::fcntl(fd, F_SETLK, &lock) != 0)
                nResult = -errno;
        }
        (void)!::write(m_report[1], &nResult, sizeof nResult);
        char byte = 0;
        (void)!::read(m_release[0], &byte, 1);
        ::_exit(0);
    }
    if (m_child > 0 && ::read(m_report[0], &m_nResult, sizeof m_nResult) != sizeof m_nResult)
        m_nResult = -1;
}

CLockHolder::~CLockHolder()
{
    if (m_child > 0) {
        (void)!::write(m_release[1], "x", 1);
        ::waitpid(m_child, nullptr, 0);
    }
    for (const int fd : {m_report[0], m_report[1], m_release[0], m_release[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void OpenTheWayToTheRoot(const QString& strRoot)
{
    // Walks up from the root while the path contains "/tarvex-test-", adding read and search for
    // group and others: /tmp/tarvex-test-x/root changes root and tarvex-test-x but not /tmp.
    for (QString strFolder = strRoot; strFolder.contains(u"/tarvex-test-");
         strFolder = QFileInfo(strFolder).absolutePath()) {
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(strFolder).constData(), &st), 0) << strFolder.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(strFolder).constData(), (st.st_mode & 07777) | 0055), 0);
    }
}

mode_t AdminStoreMode()
{
    const std::optional<gid_t> group = AdminGroupId();
    if (!group)
        return 0600;
    // getgroups(0) gives the count to allocate; the second call fills the list, and its result,
    // kept at 0 or more, trims it.
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(
        static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    const bool bMember =
        ::getegid() == *group || std::find(groups.begin(), groups.end(), *group) != groups.end();
    return ::geteuid() == 0 || bMember ? 0660 : 0600;
}
