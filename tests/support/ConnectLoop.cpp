/*
 * Forks a child process that connects to a loopback port over and over from many threads, and
 * steers it over two pipes. Prepare makes the pipes and forks; Start writes the port and waits for
 * one ready byte, which the child sends once every thread has connected; Stop closes the parent's
 * write end, which the child takes as the signal to stop, then reads two 64-bit counts and reaps
 * the child. Calls go Prepare, Start, Stop, and the destructor calls Stop so the child is reaped.
 */
#include "tests/support/ConnectLoop.h"

#include "platform/net/Socket.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Retries writes cut short by a signal and continues after partial writes; 0 or any other error
// gives false.
bool WriteAll(int nFile, const void* pData, size_t nSize)
{
    const auto* pBytes = static_cast<const char*>(pData);
    while (nSize > 0) {
        const ssize_t nWritten = ::write(nFile, pBytes, nSize);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        pBytes += nWritten;
        nSize -= static_cast<size_t>(nWritten);
    }
    return true;
}

// A return of 0 means the writer closed the pipe, which gives false; the child's wait for its stop
// rests on that.
bool ReadAll(int nFile, void* pData, size_t nSize)
{
    auto* pBytes = static_cast<char*>(pData);
    while (nSize > 0) {
        const ssize_t nRead = ::read(nFile, pBytes, nSize);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return false;
        pBytes += nRead;
        nSize -= static_cast<size_t>(nRead);
    }
    return true;
}

// SendSocket may take only part of the bytes, so the loop moves on by what each call took.
bool SendAll(SOCKET socket, const char* pData, size_t nSize)
{
    while (nSize > 0) {
        const int nSent = SendSocket(socket, pData, static_cast<int>(nSize));
        if (nSent == SOCKET_ERROR)
            return false;
        pData += nSent;
        nSize -= static_cast<size_t>(nSent);
    }
    return true;
}

// What the connection carries before it is closed; true when it was all sent.
bool Feed(SOCKET socket, ConnectLoopKind kind, const std::string& strFrame, const std::atomic<bool>& bStop)
{
    // Sends according to the kind; with a 20-byte frame, Frame sends 20 bytes, HalfFrame 10 and
    // OneByte 1.
    switch (kind) {
    case ConnectLoopKind::Empty:
        return true;
    case ConnectLoopKind::Frame:
        return SendAll(socket, strFrame.data(), strFrame.size());
    case ConnectLoopKind::HalfFrame:
        return SendAll(socket, strFrame.data(), strFrame.size() / 2);
    case ConnectLoopKind::OneByte: {
        if (!SendAll(socket, strFrame.data(), 1))
            return false;
        // Silent until the listener closes the connection (or the loop stops).
        char byte = 0;
        // Waits in 100 ms steps so a stop is noticed; a read of 0, or an error the check does not
        // exempt, ends the wait, and any byte read is discarded.
        while (!bStop.load(std::memory_order_relaxed)) {
            if (WaitForSocket(socket, false, 100) != 0 && ReceiveSocketNow(socket, &byte, 1) <= 0 &&
                WSAGetLastError() != 10035)
                break;
        }
        return true;
    }
    }
    // Reached only for a kind outside the enumerators.
    return false;
}

// The child: waits for the port, connects, feeds and closes from every thread until its input
// closes, then reports the counts.
[[noreturn]] void RunChild(int nThreads, std::uint32_t nUid, bool bOwnSession, ConnectLoopKind kind,
                           const std::string& strFrame, int nInput, int nOutput)
{
    // Nothing else of the caller's stays open here: a pipe of another loop held open would keep
    // that loop from ever seeing its end.
    const int nLow = std::min(nInput, nOutput);
    // The three close_range calls close every descriptor from 3 upward except the two pipe ends:
    // with ends 5 and 8 they close 3 to 4, 6 to 7 and 9 onwards.
    const int nHigh = std::max(nInput, nOutput);
    ::close_range(3, static_cast<unsigned>(nLow) - 1, 0);
    ::close_range(static_cast<unsigned>(nLow) + 1, static_cast<unsigned>(nHigh) - 1, 0);
    ::close_range(static_cast<unsigned>(nHigh) + 1, ~0U, 0);
    // The new session comes before the account switch below.
    if (bOwnSession)
        ::setsid();
    // Only root can switch; the same number serves as group and user id, and the group is set
    // first because after setuid the process could no longer change it. Exit code 3 makes Stop
    // return nothing.
    if (::geteuid() == 0 && (::setgid(nUid) != 0 || ::setuid(nUid) != 0))
        ::_exit(3);
    std::uint16_t nPort = 0;
    // A parent that closes its end without sending a port ends the child quietly.
    if (!ReadAll(nInput, &nPort, sizeof(nPort)))
        ::_exit(0);
    std::atomic<bool> bStop{false};
    std::atomic<std::uint64_t> nConnections{0};
    std::atomic<std::uint64_t> nSent{0};
    std::atomic<int> nStarted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < nThreads; ++i) {
        threads.emplace_back([&] {
            // Kept per thread, so nStarted counts threads that have connected at least once, not
            // connections.
            bool bCounted = false;
            while (!bStop.load(std::memory_order_relaxed)) {
                const SOCKET socket = CreateTcpSocket();
                // A failed socket creation retries at once.
                if (socket == INVALID_SOCKET)
                    continue;
                if (ConnectSocket(socket, IPV4_LOOPBACK, nPort) == 0) {
                    // Counted as it is made: a silent connection may wait long for its end.
                    nConnections.fetch_add(1, std::memory_order_relaxed);
                    if (!std::exchange(bCounted, true))
                        ++nStarted;
                    if (Feed(socket, kind, strFrame, bStop))
                        nSent.fetch_add(1, std::memory_order_relaxed);
                } else {
                    // Out of ports for a moment: the system takes them back as the connections end.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                CloseSocket(socket);
            }
        });
    }
    // Only once every thread has connected does the child report ready, which is what Start waits
    // for.
    while (nStarted.load() < nThreads)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const char ready = 'r';
    WriteAll(nOutput, &ready, 1);
    char byte = 0;
    // Blocks until the parent closes its write end; any bytes that arrive are ignored.
    while (ReadAll(nInput, &byte, 1)) {
    }
    // Threads see the flag at their next turn; a OneByte connection within its 100 ms wait step.
    bStop = true;
    for (std::thread& thread : threads)
        thread.join();
    // Sent as raw integers in native byte order, which Stop reads back on the same machine.
    const std::uint64_t anCounts[2] = {nConnections.load(), nSent.load()};
    WriteAll(nOutput, anCounts, sizeof(anCounts));
    ::_exit(0);
}

} // namespace

CConnectLoop::~CConnectLoop()
{
    Stop();
}

bool CConnectLoop::CanBecomeAnotherAccount()
{
    return ::geteuid() == 0;
}

bool CConnectLoop::Prepare(int nThreads, std::uint32_t nUid, bool bOwnSession, ConnectLoopKind kind,
                           const std::string& strFrame)
{
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps the pipes out of any program the process later executes.
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    m_child = ::fork();
    // Each side closes the ends it does not use, so the other side sees end-of-file once its peer
    // closes its own end.
    if (m_child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        RunChild(nThreads, nUid, bOwnSession, kind, strFrame, toChild[0], fromChild[1]);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_nToChild = toChild[1];
    m_nFromChild = fromChild[0];
    // A failed fork leaves m_child at -1, so Start and Stop then do nothing.
    return m_child > 0;
}

bool CConnectLoop::Start(std::uint16_t nPort)
{
    char ready = 0;
    // Also false when the child exits before its ready byte, since ReadAll then sees end-of-file.
    return m_child > 0 && WriteAll(m_nToChild, &nPort, sizeof(nPort)) && ReadAll(m_nFromChild, &ready, 1);
}

std::optional<std::uint64_t> CConnectLoop::Stop()
{
    if (m_child <= 0)
        return std::nullopt;
    ::close(m_nToChild);
    // The close above makes the child stop its threads and write the counts read next.
    std::uint64_t anCounts[2] = {0, 0};
    const bool bCounted = ReadAll(m_nFromChild, anCounts, sizeof(anCounts));
    ::close(m_nFromChild);
    int nStatus = 0;
    ::waitpid(m_child, &nStatus, 0);
    // Reset so a second Stop, such as the destructor's, returns nothing at once.
    m_child = -1;
    // Counts count only on a clean exit with status 0; a failed account switch (exit 3) or a
    // killed child gives nothing.
    if (!bCounted || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return std::nullopt;
    // Updated only on success; otherwise GetSent keeps the previous value.
    m_nSent = anCounts[1];
    return anCounts[0];
}
