#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>

namespace {

thread_local int t_nLastSocketError = 0;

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
    }
    return -1;
}

bool IsTimeout(SocketOption option)
{
    return option == SocketOption::ReceiveTimeout || option == SocketOption::SendTimeout;
}

int Fail()
{
    t_nLastSocketError = WsaErrorFromErrno(errno);
    return SOCKET_ERROR;
}

} // namespace

int GetSocketOption(SOCKET socket, SocketOption option, void* pValue, int* pLength)
{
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
        nValue = static_cast<std::int32_t>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
    } else {
        int nNative = 0;
        socklen_t nSize = sizeof(nNative);
        if (::getsockopt(socket, SOL_SOCKET, NativeOption(option), &nNative, &nSize) != 0)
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
        const std::uint32_t nMilliseconds = static_cast<std::uint32_t>(nValue);
        timeval tv{};
        tv.tv_sec = nMilliseconds / 1000;
        tv.tv_usec = static_cast<suseconds_t>((nMilliseconds % 1000) * 1000);
        if (::setsockopt(socket, SOL_SOCKET, NativeOption(option), &tv, sizeof(tv)) != 0)
            return Fail();
        return 0;
    }
    const int nNative = nValue;
    if (::setsockopt(socket, SOL_SOCKET, NativeOption(option), &nNative, sizeof(nNative)) != 0)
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

int WsaErrorFromErrno(int nErrno)
{
    switch (nErrno) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10038; // not a socket, as far as the caller is concerned
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: case EPIPE: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOMEM: return 8;
    case ECANCELED: return 995;
    default: return 10107;
    }
}

int WsaErrorFromResolver(int nResult)
{
    switch (nResult) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_NODATA: case EAI_ADDRFAMILY: return 11004;
    case EAI_MEMORY: return 8;
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_SYSTEM: return WsaErrorFromErrno(errno);
    default: return 10022;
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
    const bool bListening = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                            ::listen(listener, 1) == 0 &&
                            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &nSize) == 0;
    if (bListening) {
        a = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (a >= 0 && ::connect(a, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            b = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    const bool bOk = a >= 0 && b >= 0;
    if (!bOk) {
        Fail();
        if (a >= 0)
            ::close(a);
        a = INVALID_SOCKET;
    }
    ::close(listener);
    return bOk;
}

void CloseSocket(SOCKET socket)
{
    if (socket >= 0)
        ::close(socket);
}
