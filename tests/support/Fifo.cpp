/*
 * Makes the FIFO readable and writable by its owner only, and runs a test's read on its own
 * thread, waiting up to 20 seconds for it to return before unblocking it.
 */
#include "tests/support/Fifo.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFifo::CFifo(const QString& strPath) : m_strPath(strPath)
{
    EXPECT_EQ(::mkfifo(QFile::encodeName(strPath).constData(), 0600), 0) << strPath.toStdString();
}

bool CFifo::ReturnsByItself(const std::function<void()>& read) const
{
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // A writer that comes and goes ends a waiting open, and the read then finds the end.
    const QByteArray path = QFile::encodeName(m_strPath);
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        // A non-blocking open for writing lets a waiting reader's open finish, and closing at once
        // gives it end of file; this repeats every 10 ms.
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    done.get();
    return false;
}
