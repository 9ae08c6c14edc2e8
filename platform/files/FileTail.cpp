/*
 * Reads the last bytes of a regular file for display, refusing any other kind of file and any file
 * whose permission bits deny reading. Check looks at the name before anything is opened. Read runs
 * the same check, opens without blocking, and checks again on the open descriptor, since the name
 * may lead elsewhere by then. It then reads the tail with pread.
 */
#include "platform/files/FileTail.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/SharedFiles.h"
#include "platform/win32/LastError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DWORD CheckStat(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return ERROR_NOT_SUPPORTED;
    // Only the permission bits decide, with no exception for root.
    return SharedFiles::Grants(st, false) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

} // namespace

namespace FileTail {

DWORD Check(const QString& strPath)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(strPath).constData(), &st) != 0)
        return Win32ErrorFromErrno(errno);
    return CheckStat(st);
}

DWORD Read(const QString& strPath, qint64 nMaxBytes, FILE_TAIL& tail)
{
    tail = {};
    if (const DWORD nError = Check(strPath))
        return nError;
    // Non-blocking, in case the name was given to a FIFO since the check; the descriptor's own
    // status decides.
    CFileDescriptor file;
    file.m_fd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.m_fd < 0)
        return Win32ErrorFromErrno(errno);
    struct stat st = {};
    if (::fstat(file.m_fd, &st) != 0)
        return Win32ErrorFromErrno(errno);
    // The descriptor's status decides from here on, whatever the name now leads to.
    if (const DWORD nError = CheckStat(st))
        return nError;

    tail.nFileSize = st.st_size;
    // A negative limit reads nothing; a limit of 100 on a 40-byte file reads all 40 from offset 0.
    const qint64 nWanted = std::min<qint64>(std::max<qint64>(nMaxBytes, 0), st.st_size);
    off_t nOffset = static_cast<off_t>(st.st_size - nWanted);
    tail.bytes.resize(nWanted);
    qint64 nRead = 0;
    while (nRead < nWanted) {
        const ssize_t n = ::pread(file.m_fd, tail.bytes.data() + nRead, size_t(nWanted - nRead), nOffset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Win32ErrorFromErrno(errno);
        // Cut short under the reader: what was there is shown.
        if (n == 0)
            break;
        nRead += n;
        nOffset += n;
    }
    // A file that shrank while being read yields fewer bytes than nWanted.
    tail.bytes.truncate(nRead);
    return ERROR_SUCCESS;
}

} // namespace FileTail
