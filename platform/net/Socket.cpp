/*
 * Maps a Winsock-style socket API onto POSIX sockets: a SOCKET is a file descriptor, and each call
 * turns its errno or resolver result into a Winsock code kept per thread in t_nLastSocketError,
 * which WSAGetLastError reads and WSASetLastError writes. Option calls translate SocketOption
 * values to native levels and names and convert time-outs between milliseconds and timeval. A
 * connection is made either blocking or in two steps, StartConnect and then FinishConnect once the
 * socket is writable. Transfers retry calls cut short by signals, and the waiting and state checks
 * use poll, a peeking recv and ioctl without consuming data.
 */
#include "platform/net/Socket.h"
#include "platform/net/SocketHooks.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Per thread, as Winsock keeps its last error, so one thread's failure never overwrites what
// another is about to read.
thread_local int t_nLastSocketError = 0;
// Empty unless a test sets a hook; FinishConnect calls it on the same thread.
thread_local std::function<void(SOCKET)> t_connectAnswered;

// Every enumerator has a case; the -1 below is reached only by a value outside the enumeration.
int NativeOption(SocketOption option)
{
    switch (option) {
    case SocketOption::ReceiveTimeout:
        return SO_RCVTIMEO;
    case SocketOption::SendTimeout:
        return SO_SNDTIMEO;
    case SocketOption::ReceiveLowWater:
        return SO_RCVLOWAT;
    case SocketOption::SendLowWater:
        return SO_SNDLOWAT;
    case SocketOption::ReceiveBuffer:
        return SO_RCVBUF;
    case SocketOption::SendBuffer:
        return SO_SNDBUF;
    case SocketOption::KeepAlive:
        return SO_KEEPALIVE;
    case SocketOption::ReuseAddress:
        return SO_REUSEADDR;
    case SocketOption::Error:
        return SO_ERROR;
    case SocketOption::NoDelay:
        return TCP_NODELAY;
    case SocketOption::QuickAck:
        return TCP_QUICKACK;
    }
    return -1;
}

int NativeLevel(SocketOption option)
{
    // NoDelay and QuickAck are TCP-level options and need IPPROTO_TCP; every other option is at
    // SOL_SOCKET.
    return option == SocketOption::NoDelay || option == SocketOption::QuickAck ? IPPROTO_TCP : SOL_SOCKET;
}

bool IsTimeout(SocketOption option)
{
    // These two take a timeval natively but milliseconds in this API, so the get and set calls
    // convert them.
    return option == SocketOption::ReceiveTimeout || option == SocketOption::SendTimeout;
}

int Fail()
{
    // Reads errno at once, so it must be called right after the failing system call, before
    // anything else can change errno.
    t_nLastSocketError = WsaErrorFromErrno(errno);
    return SOCKET_ERROR;
}

// A blocking socket whose time-out ran out reports EAGAIN; Windows reports WSAETIMEDOUT.
int FailTransfer(SOCKET socket)
{
    // errno is saved first because the fcntl below may overwrite it.
    const int nErrno = errno;
    if (nErrno == EAGAIN || nErrno == EWOULDBLOCK) {
        const int nFlags = ::fcntl(socket, F_GETFL);
        // Only a blocking socket turns EAGAIN into 10060; a non-blocking one, or a failed fcntl,
        // keeps the mapping of WsaErrorFromErrno.
        if (nFlags >= 0 && (nFlags & O_NONBLOCK) == 0) {
            t_nLastSocketError = 10060;
            return SOCKET_ERROR;
        }
    }
    t_nLastSocketError = WsaErrorFromErrno(nErrno);
    return SOCKET_ERROR;
}

sockaddr_in MakeAddress(std::uint32_t nAddress, std::uint16_t nPort)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Host-order address and port become network order here, so callers pass 0x7F000001 and a port
    // as plain numbers.
    address.sin_addr.s_addr = htonl(nAddress);
    address.sin_port = htons(nPort);
    return address;
}

} // namespace

int GetSocketOption(SOCKET socket, SocketOption option, void* pValue, int* pLength)
{
    // The value is always written as a 4-byte integer, so a null pointer or a buffer shorter than
    // 4 bytes fails before any system call.
    if (pValue == nullptr || pLength == nullptr || *pLength < static_cast<int>(sizeof(std::int32_t))) {
        t_nLastSocketError = 10014; // bad address, as Winsock reports a short buffer
        return SOCKET_ERROR;
    }
    std::int32_t nValue = 0;
    if (IsTimeout(option)) {
        timeval tv{};
        socklen_t nSize = sizeof(tv);
        if (::getsockopt(socket, SOL_SOCKET, NativeOption(option), &tv, &nSize) != 0)
            return Fail();
        // A timeval of 2 s and 500000 µs gives 2500 ms; parts below a millisecond are dropped.
        nValue = static_cast<std::int32_t>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
    } else {
        int nNative = 0;
        socklen_t nSize = sizeof(nNative);
        if (::getsockopt(socket, NativeLevel(option), NativeOption(option), &nNative, &nSize) != 0)
            return Fail();
        nValue = nNative;
    }
    *static_cast<std::int32_t*>(pValue) = nValue;
    *pLength = sizeof(nValue);
    return 0;
}

int SetSocketOption(SOCKET socket, SocketOption option, const void* pValue, int nLength)
{
    if (pValue == nullptr || nLength < static_cast<int>(sizeof(std::int32_t))) {
        t_nLastSocketError = 10014;
        return SOCKET_ERROR;
    }
    const std::int32_t nValue = *static_cast<const std::int32_t*>(pValue);
    if (IsTimeout(option)) {
        // The value is read as unsigned, so a negative 4-byte value becomes a large time-out; 2500
        // gives tv_sec 2 and tv_usec 500000, and 0 gives a zero timeval, which means no time-out.
        const std::uint32_t nMilliseconds = static_cast<std::uint32_t>(nValue);
        timeval tv{};
        tv.tv_sec = nMilliseconds / 1000;
        tv.tv_usec = static_cast<suseconds_t>((nMilliseconds % 1000) * 1000);
        if (::setsockopt(socket, SOL_SOCKET, NativeOption(option), &tv, sizeof(tv)) != 0)
            return Fail();
        return 0;
    }
    const int nNative = nValue;
    if (::setsockopt(socket, NativeLevel(option), NativeOption(option), &nNative, sizeof(nNative)) != 0)
        return Fail();
    return 0;
}

int WSAGetLastError()
{
    return t_nLastSocketError;
}

void WSASetLastError(int nError)
{
    t_nLastSocketError = nError;
}

// Several errno values share a code: EACCES and EPERM give 10013, EMFILE and ENFILE give 10024,
// ESHUTDOWN and EPIPE give 10058, and EBADF gives the same code as ENOTSOCK.
int WsaErrorFromErrno(int nErrno)
{
    switch (nErrno) {
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10038; // not a socket, as far as the caller is concerned
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
    case EPIPE:
        return 10058;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOMEM:
        return 8;
    case ECANCELED:
        return 995;
    default:
        return 10107;
    }
}

// EAI_NODATA and EAI_ADDRFAMILY share 11004, the code also set when a name has no IPv4 address;
// EAI_SYSTEM defers to errno, and any other result gives 10022.
int WsaErrorFromResolver(int nResult)
{
    switch (nResult) {
    case 0:
        return 0;
    case EAI_NONAME:
        return 11001;
    case EAI_AGAIN:
        return 11002;
    case EAI_FAIL:
        return 11003;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return 11004;
    case EAI_MEMORY:
        return 8;
    case EAI_FAMILY:
        return 10047;
    case EAI_SOCKTYPE:
        return 10044;
    case EAI_SYSTEM:
        return WsaErrorFromErrno(errno);
    default:
        return 10022;
    }
}

bool CreateLoopbackPair(SOCKET& a, SOCKET& b)
{
    a = b = INVALID_SOCKET;
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        Fail();
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t nSize = sizeof(address);
    // Each step runs only if the one before succeeded, so errno after a failure belongs to the
    // step that failed.
    const bool bListening = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                            ::listen(listener, 1) == 0 &&
                            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &nSize) == 0;
    if (bListening) {
        a = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // On loopback the blocking connect completes once the listener's backlog takes it, so
        // accept4 then finds the other end already queued.
        if (a >= 0 && ::connect(a, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            b = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    const bool bOk = a >= 0 && b >= 0;
    // b can be valid only when a is, so on failure only a needs closing; both outputs end as
    // INVALID_SOCKET.
    if (!bOk) {
        Fail();
        if (a >= 0)
            ::close(a);
        a = INVALID_SOCKET;
    }
    ::close(listener);
    return bOk;
}

int CloseSocket(SOCKET socket)
{
    // A negative handle is reported as EBADF without calling close, which maps to the not-a-socket
    // code.
    if (socket < 0 || ::close(socket) != 0) {
        WSASetLastError(WsaErrorFromErrno(socket < 0 ? EBADF : errno));
        return SOCKET_ERROR;
    }
    return 0;
}

int SetResetOnClose(SOCKET socket, bool bReset)
{
    // l_onoff 1 with l_linger 0 is the zero linger that makes close reset the connection; l_onoff
    // 0 restores the orderly close.
    const linger abortive{bReset ? 1 : 0, 0};
    if (::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive)) != 0)
        return Fail();
    return 0;
}

std::optional<std::uint32_t> ResolveIPv4(const std::string& strHost)
{
    in_addr dotted{};
    if (::inet_pton(AF_INET, strHost.c_str(), &dotted) == 1)
        return ntohl(dotted.s_addr);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pResult = nullptr;
    const int nResult = ::getaddrinfo(strHost.c_str(), nullptr, &hints, &pResult);
    if (nResult != 0) {
        t_nLastSocketError = WsaErrorFromResolver(nResult);
        return std::nullopt;
    }
    std::optional<std::uint32_t> address;
    for (const addrinfo* p = pResult; p != nullptr && !address; p = p->ai_next) {
        if (p->ai_family == AF_INET)
            address = ntohl(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
    }
    ::freeaddrinfo(pResult);
    if (!address)
        t_nLastSocketError = 11004; // the name exists, but has no IPv4 address
    return address;
}

std::string IPv4ToText(std::uint32_t nAddress)
{
    in_addr address{};
    address.s_addr = htonl(nAddress);
    // INET_ADDRSTRLEN fits the longest dotted form and its terminator.
    char szText[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, szText, sizeof(szText));
    return szText;
}

std::optional<std::uint16_t> GetServicePort(const std::string& strService)
{
    servent entry{};
    servent* pEntry = nullptr;
    char buffer[1024];
    // getservbyname_r is the re-entrant form, writing into the local buffer; a failure here leaves
    // the thread's socket error untouched.
    if (::getservbyname_r(strService.c_str(), "tcp", &entry, buffer, sizeof(buffer), &pEntry) != 0 ||
        pEntry == nullptr)
        return std::nullopt;
    // The database holds the port in network order, so it is swapped back to host order.
    return ntohs(static_cast<std::uint16_t>(pEntry->s_port));
}

SOCKET CreateTcpSocket()
{
    // SOCK_CLOEXEC keeps the descriptor out of processes started with exec.
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0) {
        Fail();
        return INVALID_SOCKET;
    }
    return socket;
}

int SetSocketNonBlocking(SOCKET socket, bool bNonBlocking)
{
    // The current flags are read first so that only O_NONBLOCK changes.
    const int nFlags = ::fcntl(socket, F_GETFL);
    if (nFlags < 0 ||
        ::fcntl(socket, F_SETFL, bNonBlocking ? nFlags | O_NONBLOCK : nFlags & ~O_NONBLOCK) != 0)
        return Fail();
    return 0;
}

SOCKET CreateUdpSocket()
{
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket < 0) {
        Fail();
        return INVALID_SOCKET;
    }
    return socket;
}

int ConnectSocket(SOCKET socket, std::uint32_t nAddress, std::uint16_t nPort)
{
    const sockaddr_in address = MakeAddress(nAddress, nPort);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return Fail();
    return 0;
}

int StartConnect(SOCKET socket, std::uint32_t nAddress, std::uint16_t nPort)
{
    // The socket is made non-blocking so that connect returns at once instead of waiting for the
    // answer.
    const int nFlags = ::fcntl(socket, F_GETFL);
    if (nFlags < 0 || ::fcntl(socket, F_SETFL, nFlags | O_NONBLOCK) != 0)
        return Fail();
    const sockaddr_in address = MakeAddress(nAddress, nPort);
    // An immediate success still goes through FinishConnect, which checks SO_ERROR and makes the
    // socket blocking again.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return FinishConnect(socket);
    // On EINPROGRESS the socket stays non-blocking; the caller waits for it to become writable and
    // then calls FinishConnect.
    if (errno == EINPROGRESS)
        return 1;
    // errno is saved before fcntl restores the original flags, since fcntl may change it.
    const int nError = errno;
    ::fcntl(socket, F_SETFL, nFlags);
    t_nLastSocketError = WsaErrorFromErrno(nError);
    return SOCKET_ERROR;
}

int FinishConnect(SOCKET socket)
{
    // The test hook runs before SO_ERROR is read, so a test can act at the moment the answer is
    // collected.
    if (t_connectAnswered)
        t_connectAnswered(socket);
    int nError = 0;
    socklen_t nSize = sizeof(nError);
    // SO_ERROR holds the outcome of the pending connect; if getsockopt itself fails, its errno is
    // reported instead.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &nError, &nSize) != 0)
        nError = errno;
    const int nFlags = ::fcntl(socket, F_GETFL);
    // O_NONBLOCK is cleared whether the connect succeeded or failed, and even when the socket had
    // it before StartConnect.
    if (nFlags >= 0)
        ::fcntl(socket, F_SETFL, nFlags & ~O_NONBLOCK);
    if (nError != 0) {
        t_nLastSocketError = WsaErrorFromErrno(nError);
        return SOCKET_ERROR;
    }
    return 0;
}

void SetConnectAnsweredHookForTests(std::function<void(SOCKET)> hook)
{
    t_connectAnswered = std::move(hook);
}

int BindSocket(SOCKET socket, std::uint32_t nAddress, std::uint16_t nPort)
{
    const sockaddr_in address = MakeAddress(nAddress, nPort);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return Fail();
    return 0;
}

int ListenSocket(SOCKET socket, int nBacklog)
{
    if (::listen(socket, nBacklog) != 0)
        return Fail();
    return 0;
}

SOCKET AcceptSocket(SOCKET socket, std::uint32_t* pnAddress, std::uint16_t* pnPort)
{
    sockaddr_in address{};
    socklen_t nSize = sizeof(address);
    // accept4 with SOCK_CLOEXEC sets close-on-exec on the new socket in the same call; O_NONBLOCK
    // is not taken over from the listener.
    const SOCKET accepted = ::accept4(socket, reinterpret_cast<sockaddr*>(&address), &nSize, SOCK_CLOEXEC);
    if (accepted < 0) {
        // FailTransfer maps EAGAIN on a blocking listener to 10060 and on a non-blocking one to
        // 10035.
        FailTransfer(socket);
        return INVALID_SOCKET;
    }
    if (pnAddress)
        *pnAddress = ntohl(address.sin_addr.s_addr);
    if (pnPort)
        *pnPort = ntohs(address.sin_port);
    return accepted;
}

std::optional<std::uint16_t> GetLocalPort(SOCKET socket)
{
    sockaddr_in address{};
    socklen_t nSize = sizeof(address);
    // For a socket bound to port 0 this gives the port that the system chose.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &nSize) != 0) {
        Fail();
        return std::nullopt;
    }
    return ntohs(address.sin_port);
}

int SendSocket(SOCKET socket, const void* pData, int nLength)
{
    // A negative length would become a huge size_t, so it is refused with 10022 before the call.
    if (nLength < 0) {
        t_nLastSocketError = 10022;
        return SOCKET_ERROR;
    }
    ssize_t nSent;
    do {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE; a
        // call cut short by a signal is retried.
        nSent = ::send(socket, pData, static_cast<size_t>(nLength), MSG_NOSIGNAL);
    } while (nSent < 0 && errno == EINTR);
    if (nSent < 0)
        return FailTransfer(socket);
    // A send may take fewer bytes than asked; the caller sends the rest.
    return static_cast<int>(nSent);
}

int ReceiveSocket(SOCKET socket, void* pBuffer, int nLength)
{
    if (nLength < 0) {
        t_nLastSocketError = 10022;
        return SOCKET_ERROR;
    }
    ssize_t nReceived;
    do {
        nReceived = ::recv(socket, pBuffer, static_cast<size_t>(nLength), 0);
    } while (nReceived < 0 && errno == EINTR);
    if (nReceived < 0)
        return FailTransfer(socket);
    // 0 means that the peer has ended its side; a negative result has already gone through
    // FailTransfer.
    return static_cast<int>(nReceived);
}

namespace {

// One recv or send that never waits (call gets the length): retried when a signal cuts it short;
// nothing there, or no room, is 10035 (not the time-out of a blocking socket).
template <typename Call> int CallNow(int nLength, Call call)
{
    if (nLength < 0) {
        t_nLastSocketError = 10022;
        return SOCKET_ERROR;
    }
    ssize_t nDone;
    do {
        nDone = call(static_cast<size_t>(nLength));
    } while (nDone < 0 && errno == EINTR);
    if (nDone < 0) {
        // EAGAIN always gives 10035 here, whatever the socket's mode, because the call itself was
        // made not to wait.
        t_nLastSocketError = errno == EAGAIN || errno == EWOULDBLOCK ? 10035 : WsaErrorFromErrno(errno);
        return SOCKET_ERROR;
    }
    return static_cast<int>(nDone);
}

} // namespace

int ReceiveSocketNow(SOCKET socket, void* pBuffer, int nLength)
{
    // MSG_DONTWAIT makes only this call non-blocking, without touching the socket's flags.
    return CallNow(nLength, [&](size_t nSize) { return ::recv(socket, pBuffer, nSize, MSG_DONTWAIT); });
}

int ShutdownSocket(SOCKET socket, SocketShutdown how)
{
    // Receive maps to SHUT_RD, Send to SHUT_WR, and Both to SHUT_RDWR.
    const int nHow = how == SocketShutdown::Receive ? SHUT_RD
                     : how == SocketShutdown::Send  ? SHUT_WR
                                                    : SHUT_RDWR;
    if (::shutdown(socket, nHow) != 0)
        return Fail();
    return 0;
}

int WaitForSocket(SOCKET socket, bool bWrite, int nTimeoutMs)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = bWrite ? POLLOUT : POLLIN;
    int nResult;
    do {
        // Any negative time-out becomes poll's -1, a wait without limit; after EINTR the wait
        // starts again with the full time-out.
        nResult = ::poll(&entry, 1, nTimeoutMs < 0 ? -1 : nTimeoutMs);
    } while (nResult < 0 && errno == EINTR);
    if (nResult < 0)
        return Fail();
    // poll reports a descriptor that is not open through POLLNVAL instead of failing, so it
    // becomes the not-a-socket code here.
    if (nResult > 0 && (entry.revents & POLLNVAL)) {
        t_nLastSocketError = 10038;
        return SOCKET_ERROR;
    }
    // POLLERR or POLLHUP also make nResult positive, so an error or hang-up counts as ready too.
    return nResult > 0 ? 1 : 0;
}

bool IsSocketReset(SOCKET socket)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = POLLIN;
    int nResult;
    do {
        // A zero time-out makes poll only report the current state.
        nResult = ::poll(&entry, 1, 0);
    } while (nResult < 0 && errno == EINTR);
    // A connection that this side has not shut down hangs up only when it is reset.
    return nResult > 0 && (entry.revents & (POLLERR | POLLHUP)) != 0;
}

int GetUnacknowledgedBytes(SOCKET socket)
{
    int nBytes = 0;
    // SIOCOUTQ counts the whole send queue: bytes not yet sent and bytes sent but not
    // acknowledged.
    if (::ioctl(socket, SIOCOUTQ, &nBytes) != 0)
        return Fail();
    return nBytes;
}

SocketPeek PeekSocket(SOCKET socket)
{
    // One byte is enough to tell data from none; MSG_PEEK leaves it queued and MSG_DONTWAIT keeps
    // a blocking socket from waiting.
    char byte = 0;
    ssize_t nPeeked;
    do {
        nPeeked = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (nPeeked < 0 && errno == EINTR);
    if (nPeeked > 0)
        return SocketPeek::Bytes;
    // recv gives 0 only after the peer's orderly end with nothing left, so Bytes wins over Closed
    // while data remain.
    if (nPeeked == 0)
        return SocketPeek::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return SocketPeek::Empty;
    // Only Reset and Failed set the error; WsaErrorFromErrno only reads errno, so the ECONNRESET
    // test after it still sees the recv's value.
    t_nLastSocketError = WsaErrorFromErrno(errno);
    return errno == ECONNRESET ? SocketPeek::Reset : SocketPeek::Failed;
}

int PeekSocketBytes(SOCKET socket, void* pBuffer, int nLength)
{
    // As ReceiveSocketNow, but MSG_PEEK leaves the bytes to be read later.
    return CallNow(nLength,
                   [&](size_t nSize) { return ::recv(socket, pBuffer, nSize, MSG_PEEK | MSG_DONTWAIT); });
}

int SendSocketNow(SOCKET socket, const void* pData, int nLength)
{
    // MSG_DONTWAIT for this call only, with MSG_NOSIGNAL as in SendSocket.
    return CallNow(nLength,
                   [&](size_t nSize) { return ::send(socket, pData, nSize, MSG_DONTWAIT | MSG_NOSIGNAL); });
}

bool HasPeerEndedSending(SOCKET socket)
{
    // The system marks a connection whose peer has sent its end (or reset it) with POLLRDHUP (with
    // POLLHUP or POLLERR for a reset), however much of what came before is still unread.
    pollfd entry{socket, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int nResult;
    do {
        nResult = ::poll(&entry, 1, 0);
    } while (nResult < 0 && errno == EINTR);
    // POLLIN gives poll a read interest, but only the hang-up and error bits decide, so data alone
    // gives false.
    return nResult > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int WaitForSockets(SOCKET_WAIT* pSockets, int nCount, int nTimeoutMs)
{
    // The caller's array is small (a listener and the connections it watches); a vector per call
    // would cost more than the poll.
    constexpr int ON_STACK = 256;
    // Up to 256 entries live on the stack; a larger count uses a vector of that size.
    pollfd stackEntries[ON_STACK];
    std::vector<pollfd> heapEntries;
    pollfd* pEntries = stackEntries;
    if (nCount > ON_STACK) {
        heapEntries.resize(static_cast<size_t>(nCount));
        pEntries = heapEntries.data();
    }
    for (int i = 0; i < nCount; ++i) {
        pEntries[i] =
            pollfd{pSockets[i].socket, static_cast<short>(pSockets[i].bWrite ? POLLOUT : POLLIN), 0};
        // Every bReady is cleared first, so after a failure or a time-out none stays marked from
        // an earlier call.
        pSockets[i].bReady = false;
    }
    int nResult;
    do {
        // After EINTR poll starts again with the whole time-out, so an interrupted wait can last
        // longer than asked.
        nResult = ::poll(pEntries, static_cast<nfds_t>(nCount), nTimeoutMs < 0 ? -1 : nTimeoutMs);
    } while (nResult < 0 && errno == EINTR);
    if (nResult < 0)
        return Fail();
    for (int i = 0; i < nCount; ++i)
        pSockets[i].bReady = pEntries[i].revents != 0;
    return nResult;
}
