// Another account's program that connects to a loopback port and closes the connection again,
// over and over, from many threads: the load on a listener's accept queue that a careless or
// hostile local program makes. What each connection carries before it is closed is the loop's
// kind: nothing, a whole frame (its answer never read), half of it, or one byte, after which the
// connection stays silent until the listener closes it. It is a child process, made by Prepare before the
// caller starts threads of its own (a process with threads should not fork), that waits for the port.
//
// Run as root, the child becomes the account it is given before it connects; otherwise it stays
// the caller's account. With bOwnSession it also leaves the caller's session, as a program that
// another user started from a log-in of their own: the scheduler then shares the processor between
// the two sessions, not between their threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

enum class ConnectLoopKind
{
    Empty,     // connect and close at once
    Frame,     // send the whole frame, then close without reading the answer
    HalfFrame, // send the first half of the frame, then close
    OneByte,   // send one byte, then wait silently until the listener closes the connection
};

class CConnectLoop
{
public:
    CConnectLoop() = default;
    // Stops the child if it still runs.
    ~CConnectLoop();
    CConnectLoop(const CConnectLoop&) = delete;
    CConnectLoop& operator=(const CConnectLoop&) = delete;

    // Forks the child; false when it could not be made. strFrame is what the Frame and HalfFrame
    // kinds send.
    bool Prepare(int nThreads, std::uint32_t nUid = 65534, bool bOwnSession = false,
                 ConnectLoopKind kind = ConnectLoopKind::Empty, const std::string& strFrame = {});
    // Lets the child connect to the port; returns once every thread has made its first connection
    // (false when the child has gone instead).
    bool Start(std::uint16_t nPort);
    // Stops the child and waits for it: the connections it made, nothing when it failed.
    std::optional<std::uint64_t> Stop();
    // Of the connections counted by Stop, those whose frame (Frame) or piece of it (HalfFrame, OneByte)
    // was sent whole.
    std::uint64_t GetSent() const { return m_nSent; }
    // Whether the child became the account (only root can make it).
    static bool CanBecomeAnotherAccount();

private:
    pid_t m_child = -1;
    int m_nToChild = -1;
    int m_nFromChild = -1;
    std::uint64_t m_nSent = 0;
};
