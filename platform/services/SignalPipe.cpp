/*
 * Each caught signal's handler looks up that signal's pipe write end in a lock-free table and
 * writes the signal number as one byte; ordinary code reads the bytes off the read end, and Post
 * puts its own byte on the same pipe.
 */
#include "platform/services/SignalPipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end for each signal plus one (so that the zero of static storage means none); read
// by the handler, so lock-free.
std::atomic<int> g_anWriteFd[NSIG];

void OnSignal(int nSignal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int nSavedErrno = errno;
    const int fd = g_anWriteFd[nSignal].load(std::memory_order_relaxed) - 1;
    if (fd >= 0) {
        const unsigned char by = static_cast<unsigned char>(nSignal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &by, 1);
    }
    errno = nSavedErrno;
}

} // namespace

namespace SignalPipe {

int Catch(std::initializer_list<int> anSignals)
{
    int anFd[2];
    // O_CLOEXEC keeps both ends out of programs the process executes.
    if (::pipe2(anFd, O_CLOEXEC) != 0)
        return -1;
    for (const int nSignal : anSignals) {
        // Stored before the handler is installed, so a signal arriving at once finds the pipe.
        g_anWriteFd[nSignal].store(anFd[1] + 1);
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(nSignal, &action, nullptr);
    }
    return anFd[0];
}

int ReadNext(int fdRead)
{
    for (;;) {
        unsigned char by = 0;
        const ssize_t n = ::read(fdRead, &by, 1);
        if (n == 1)
            return by;
        if (n < 0 && errno == EINTR)
            continue;
        // End of file also gives -1.
        return -1;
    }
}

void Post(int nSignalOfPipe, unsigned char byValue)
{
    const int fd = g_anWriteFd[nSignalOfPipe].load() - 1;
    if (fd >= 0) [[maybe_unused]]
        const ssize_t n = ::write(fd, &byValue, 1);
}

void Release(int nSignal)
{
    ::signal(nSignal, SIG_DFL);
    g_anWriteFd[nSignal].store(0);
}

} // namespace SignalPipe
