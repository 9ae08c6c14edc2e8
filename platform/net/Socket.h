// Sockets as the programs use them: a handle, Winsock error codes, and socket-level options
// with Winsock's units (time-outs in milliseconds as a 4-byte value).
//
// The TCP calls below are the small set that the clients (mailer, alarm sender, agents) and the
// servers (alarms listener, test peers) need. Each returns SOCKET_ERROR (or INVALID_SOCKET, or
// false) on failure and leaves a Winsock code in WSAGetLastError, so callers report failures
// with CSocketError as on Windows. Sockets are blocking and close-on-exec; nothing here raises
// SIGPIPE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// Socket-level options (and one of the TCP level). Our own names: the C library defines the SO_
// names as macros.
enum class SocketOption
{
    ReceiveTimeout,
    SendTimeout,
    ReceiveLowWater,
    SendLowWater,
    ReceiveBuffer,
    SendBuffer,
    KeepAlive,
    ReuseAddress,
    Error,
    // TCP_NODELAY, at the TCP level: small writes go out at once instead of waiting for the
    // peer's acknowledgement of what went before.
    NoDelay,
    // TCP_QUICKACK, at the TCP level: what arrives next is acknowledged at once rather than after
    // the delay that waits for an answer to carry the acknowledgement. The system drops back to
    // delaying on its own, so it is set again before each wait that depends on it.
    QuickAck,
};

// getsockopt and setsockopt at the socket level. Time-outs are milliseconds in a 4-byte value,
// as Winsock has them. Return 0 or SOCKET_ERROR; the failure is then in WSAGetLastError.
int GetSocketOption(SOCKET socket, SocketOption option, void* pValue, int* pLength);
int SetSocketOption(SOCKET socket, SocketOption option, const void* pValue, int nLength);

// The calling thread's last socket error as a Winsock code.
int WSAGetLastError();
void WSASetLastError(int nError);

// The Winsock code for a POSIX errno value; an errno without a counterpart gives 10107
// ("System call failure.").
int WsaErrorFromErrno(int nErrno);
// The Winsock code for a getaddrinfo result (EAI_...).
int WsaErrorFromResolver(int nResult);

// A connected pair of TCP sockets on the loopback address.
bool CreateLoopbackPair(SOCKET& a, SOCKET& b);
// As closesocket: 0, or SOCKET_ERROR with the error for WSAGetLastError (a socket that is not
// open gives WSAENOTSOCK).
int CloseSocket(SOCKET socket);
// Makes the socket's close reset the connection (a zero linger) instead of ending it in order, so
// that the peer learns that nothing it sent since was read, however its bytes and the close cross;
// with bReset false, its close ends the connection in order again. Set on a listening socket, it
// holds for every connection accepted on it.
int SetResetOnClose(SOCKET socket, bool bReset = true);

// IPv4 addresses in host byte order (127.0.0.1 is 0x7F000001).
inline constexpr std::uint32_t IPV4_ANY = 0;
inline constexpr std::uint32_t IPV4_LOOPBACK = 0x7F000001u;

// A dotted IPv4 address as it stands, else the first IPv4 address of a host look-up.
std::optional<std::uint32_t> ResolveIPv4(const std::string& strHost);
// The dotted form of an address.
std::string IPv4ToText(std::uint32_t nAddress);
// The TCP port of a service in the system's services database ("mail" is 25), if listed.
std::optional<std::uint16_t> GetServicePort(const std::string& strService);

// A new blocking IPv4 TCP socket.
SOCKET CreateTcpSocket();
// Makes the socket's calls return at once instead of waiting (or wait again): a call that would
// wait fails with 10035 (WSAEWOULDBLOCK). Accepted sockets do not inherit it.
int SetSocketNonBlocking(SOCKET socket, bool bNonBlocking);
// A new blocking IPv4 UDP socket. ConnectSocket on it fixes the peer that SendSocket sends each
// datagram to; BindSocket and ReceiveSocket read datagrams (one per call).
SOCKET CreateUdpSocket();
int ConnectSocket(SOCKET socket, std::uint32_t nAddress, std::uint16_t nPort);
// A connection asked for without waiting: StartConnect gives 0 when it is made at once, 1 when the
// request is on its way (the socket becomes writable once it is answered: then FinishConnect), or
// SOCKET_ERROR. FinishConnect gives the answer, 0 or SOCKET_ERROR. Either leaves a socket whose
// connection is made or failed blocking again.
int StartConnect(SOCKET socket, std::uint32_t nAddress, std::uint16_t nPort);
int FinishConnect(SOCKET socket);
int BindSocket(SOCKET socket, std::uint32_t nAddress, std::uint16_t nPort);
int ListenSocket(SOCKET socket, int nBacklog);
// The peer's address and port go to the pointers that are given.
SOCKET AcceptSocket(SOCKET socket, std::uint32_t* pnAddress = nullptr, std::uint16_t* pnPort = nullptr);
// The local port of a bound socket (the one the system chose for port 0).
std::optional<std::uint16_t> GetLocalPort(SOCKET socket);

// The bytes sent or received, or SOCKET_ERROR. A receive gives 0 when the peer has closed its
// side. When the socket's time-out runs out the code is 10060 (WSAETIMEDOUT), as on Windows;
// a non-blocking socket without data gives 10035 (WSAEWOULDBLOCK).
int SendSocket(SOCKET socket, const void* pData, int nLength);
int ReceiveSocket(SOCKET socket, void* pBuffer, int nLength);
// The bytes that have arrived already, without waiting for more, on a blocking socket too: with
// none there yet, SOCKET_ERROR and 10035 (WSAEWOULDBLOCK).
int ReceiveSocketNow(SOCKET socket, void* pBuffer, int nLength);

// The bytes that have come, copied without reading them and without waiting: their count, 0 when
// the peer has ended the connection and nothing is left, or SOCKET_ERROR (10035 when nothing has
// come yet, 10054 when the peer has reset the connection and nothing is left).
int PeekSocketBytes(SOCKET socket, void* pBuffer, int nLength);
// As SendSocket, but never waits: what the connection takes now, or SOCKET_ERROR (10035 when it
// takes nothing now).
int SendSocketNow(SOCKET socket, const void* pData, int nLength);
// Whether the peer has ended its side of the connection, in order or by a reset: whatever it sent
// has come already, without waiting and without reading anything of it.
bool HasPeerEndedSending(SOCKET socket);

enum class SocketShutdown
{
    Receive,
    Send,
    Both,
};
int ShutdownSocket(SOCKET socket, SocketShutdown how);

// Waits until the socket can be read (or accepted on), or written: 1 when it can, 0 when the
// time ran out, SOCKET_ERROR on failure. A negative time waits without limit.
int WaitForSocket(SOCKET socket, bool bWrite, int nTimeoutMs);
// Whether the connection has been reset (by its peer, or as a failed connection), without waiting
// and without reading anything of it.
bool IsSocketReset(SOCKET socket);
// The bytes written to the connection that the peer's system has not acknowledged yet, or
// SOCKET_ERROR. While they fall the connection moves, however long a send or an answer takes.
int GetUnacknowledgedBytes(SOCKET socket);

// What a connection holds for its reader now, found without waiting and without reading anything
// of it (one system call).
enum class SocketPeek
{
    Empty,  // open, and nothing has come
    Bytes,  // bytes wait to be read (the peer may have closed its side after them)
    Closed, // the peer has ended the connection in order, and nothing is left to read
    Reset,  // the peer has reset the connection
    Failed, // any other error; WSAGetLastError has the code
};
SocketPeek PeekSocket(SOCKET socket);

// One socket of WaitForSockets: what it waits for, and whether it was found ready.
struct SOCKET_WAIT
{
    SOCKET socket = INVALID_SOCKET;
    bool bWrite = false;
    bool bReady = false;
};
// Waits until one of the sockets can be read (or accepted on; a closed or reset connection can be
// read) or written, as each asks, and marks every one that can: the number marked, 0 when the time
// ran out, SOCKET_ERROR on failure. A negative time waits without limit.
int WaitForSockets(SOCKET_WAIT* pSockets, int nCount, int nTimeoutMs);
