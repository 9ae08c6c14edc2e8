// Which account of this computer holds the other end of a TCP connection. A server that takes
// connections from local programs shares its places out by account with it: the address alone
// says nothing, since any local user may bind to any loopback address.
//
// The kernel is asked through sock_diag (inet_diag, the exact four addresses and ports), over one
// netlink socket per thread that stays open; where that is not available, /proc/net/tcp is read
// (only until sock_diag has found a socket once: that file lists every socket of the system). Only an end
// that a process still holds has an owner: a socket its program has closed (an orphan in FIN_WAIT, or
// TIME_WAIT) is reported with no account by the kernel, and is treated as unknown here, never as root's.
#pragma once

#include "platform/net/Socket.h"

#include <cstdint>
#include <optional>
#include <string>

// The two ends of a TCP connection (IPv4, host byte order), seen from one side.
struct TCP_CONNECTION_ENDS
{
    std::uint32_t nLocalAddress = 0;
    std::uint16_t nLocalPort = 0;
    std::uint32_t nRemoteAddress = 0;
    std::uint16_t nRemotePort = 0;
};

// The ends of a connected socket; nothing when the socket has none (closed, not connected).
std::optional<TCP_CONNECTION_ENDS> GetConnectionEnds(SOCKET socket);

// The uid of the account owning the socket of this computer at (nAddress, nPort) that is connected
// to (nPeerAddress, nPeerPort); nothing when there is no such socket or it is no process's any more.
std::optional<std::uint32_t> GetLocalSocketOwner(std::uint32_t nAddress, std::uint16_t nPort,
                                                 std::uint32_t nPeerAddress, std::uint16_t nPeerPort);

// The owner of the other end of an accepted connection, when that end is on this computer.
inline std::optional<std::uint32_t> GetPeerSocketOwner(const TCP_CONNECTION_ENDS& ends)
{
    return GetLocalSocketOwner(ends.nRemoteAddress, ends.nRemotePort, ends.nLocalAddress, ends.nLocalPort);
}

// The account's name, or its number as text when it has none.
std::string AccountName(std::uint32_t nUid);
