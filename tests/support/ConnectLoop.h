// Another account's program that connects to a loopback port and closes the connection again at
// once, over and over, from many threads: the load on a listener's accept queue that a careless or
// hostile local program makes. It is a child process, made by Prepare before the caller starts
// threads of its own (a process with threads should not fork), that waits for the port.
//
// Run as root, the child becomes the account it is given before it connects; otherwise it stays
// the caller's account. With bOwnSession it also leaves the caller's session, as a program that
// another user started from a log-in of their own: the scheduler then shares the processor between
// the two sessions, not between their threads.
#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

class CConnectLoop
{
public:
    CConnectLoop() = default;
    // Stops the child if it still runs.
    ~CConnectLoop();
    CConnectLoop(const CConnectLoop&) = delete;
    CConnectLoop& operator=(const CConnectLoop&) = delete;

    // Forks the child; false when it could not be made.
    bool Prepare(int nThreads, std::uint32_t nUid = 65534, bool bOwnSession = false);
    // Lets the child connect to the port; returns once every thread has made its first connection
    // (false when the child has gone instead).
    bool Start(std::uint16_t nPort);
    // Stops the child and waits for it: the connections it made, nothing when it failed.
    std::optional<std::uint64_t> Stop();
    // Whether the child became the account (only root can make it).
    static bool CanBecomeAnotherAccount();

private:
    pid_t m_child = -1;
    int m_nToChild = -1;
    int m_nFromChild = -1;
};
