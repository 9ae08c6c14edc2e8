// Sockets as the programs use them: a handle, Winsock error codes, and socket-level options
// with Winsock's units (time-outs in milliseconds as a 4-byte value).
#pragma once

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// Socket-level options. Our own names: the C library defines the SO_ names as macros.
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
void CloseSocket(SOCKET socket);
