#include "platform/files/AtomicFile.h"

#include "platform/win32/LastError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor that is closed on every path out.
class CFileDescriptor
{
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now, so that a failing close (delayed write errors) can be seen.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Creates ".<name>.<random>" beside the target with O_EXCL, so no existing file or link is
// ever opened. The mode 0666 leaves the rest to the umask, as for any new file.
int CreateUniqueFile(const QString& strFolder, const QString& strName, QByteArray& pathOut)
{
    for (int nAttempt = 0; nAttempt < 100; ++nAttempt) {
        const QString strSuffix = QString::number(QRandomGenerator::system()->generate64(), 36);
        pathOut = QFile::encodeName(strFolder + QStringLiteral("/.") + strName + u'.' + strSuffix);
        const int fd =
            ::open(pathOut.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype nLeft = bytes.size();
    while (nLeft > 0) {
        const ssize_t nWritten = ::write(fd, p, static_cast<size_t>(nLeft));
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += nWritten;
        nLeft -= nWritten;
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced is no failure of the write.
void SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

DWORD AtomicWriteFile(const QString& strPath, QByteArrayView bytes)
{
    const QFileInfo info(strPath);
    const QString strFolder = info.absolutePath();
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    QByteArray temporary;
    CFileDescriptor file(CreateUniqueFile(strFolder, info.fileName(), temporary));
    if (file.Get() < 0)
        return Win32ErrorFromErrno(errno);

    // The first failure's errno is the one reported; the file is closed in any case.
    int nErrno = 0;
    const auto fail = [&nErrno] {
        if (nErrno == 0)
            nErrno = errno != 0 ? errno : EIO;
    };
    struct stat old = {};
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(file.Get(), old.st_mode & 07777) != 0)
        fail();
    if (nErrno == 0 && !WriteAll(file.Get(), bytes))
        fail();
    if (nErrno == 0 && ::fsync(file.Get()) != 0)
        fail();
    if (!file.Close())
        fail();
    if (nErrno == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        fail();
    if (nErrno != 0) {
        ::unlink(temporary.constData());
        return Win32ErrorFromErrno(nErrno);
    }
    SyncFolder(QFile::encodeName(strFolder));
    return ERROR_SUCCESS;
}
