#include "Common/SocketOptions.h"

#include "Common/AnsiCodePage.h"
#include "Common/Format.h"
#include "Common/SocketError.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

namespace {

// The Windows Sockets code of an address that cannot be reached from here.
constexpr int WSAEADDRNOTAVAIL_CODE = 10049;

} // namespace

void CSocketOptions::SetDefaults()
{
    SetReceiveTimeout(10);
    SetSendTimeout(10);
    SetOption(SocketOption::ReceiveLowWater, 16);
    SetOption(SocketOption::SendLowWater, 16); // refused on Linux; the read-back still works
}

unsigned CSocketOptions::ClampTimeout(unsigned nSeconds)
{
    if (nSeconds < 3)
        return 2;
    if (nSeconds >= 300)
        return 300;
    return nSeconds;
}

void CSocketOptions::SetReceiveTimeout(unsigned nSeconds)
{
    SetOption(SocketOption::ReceiveTimeout, static_cast<int>(ClampTimeout(nSeconds) * 1000));
}

void CSocketOptions::SetSendTimeout(unsigned nSeconds)
{
    SetOption(SocketOption::SendTimeout, static_cast<int>(ClampTimeout(nSeconds) * 1000));
}

int CSocketOptions::SetOption(SocketOption option, int nValue)
{
    SetSocketOption(option, &nValue, sizeof(nValue));
    int nReadBack = 0;
    int nLength = sizeof(nReadBack);
    return GetSocketOption(option, &nReadBack, &nLength);
}

int CSocketOptions::GetIntOption(SocketOption option)
{
    int nValue = 0;
    int nLength = sizeof(nValue);
    return GetSocketOption(option, &nValue, &nLength) == 0 ? nValue : 0;
}

int CSocketOptions::GetReceiveBufferSize()
{
    return GetIntOption(SocketOption::ReceiveBuffer);
}

int CSocketOptions::GetSendBufferSize()
{
    return GetIntOption(SocketOption::SendBuffer);
}

int CSocketOptions::GetSocketOption(SocketOption option, void* pValue, int* pLength)
{
    return ::GetSocketOption(m_socket, option, pValue, pLength);
}

int CSocketOptions::SetSocketOption(SocketOption option, const void* pValue, int nLength)
{
    return ::SetSocketOption(m_socket, option, pValue, nLength);
}

SOCKET ConnectTcpClient(const QString& strAddress, int nPort, unsigned nTransferTimeoutSeconds,
                        unsigned nConnectTimeoutSeconds, QString& strError)
{
    strError.clear();
    const std::optional<std::uint32_t> address = ResolveIPv4(ToAnsi(strAddress).toStdString());
    if (!address) {
        strError = Format("Error getting host info for %s - %s", strAddress,
                          CSocketError(WSAGetLastError()).GetText());
        return INVALID_SOCKET;
    }

    const SOCKET socket = CreateTcpSocket();
    if (socket == INVALID_SOCKET) {
        strError = Format("Error creating socket - %s", CSocketError(WSAGetLastError()).GetText());
        return INVALID_SOCKET;
    }
    CSocketOptions options(socket);
    options.SetReceiveTimeout(nTransferTimeoutSeconds);
    options.SetSendTimeout(nTransferTimeoutSeconds);

    int nResult = SOCKET_ERROR;
    if (nPort < 1 || nPort > 65535)
        WSASetLastError(WSAEADDRNOTAVAIL_CODE);
    else
        nResult =
            ConnectSocket(socket, *address, static_cast<std::uint16_t>(nPort),
                          static_cast<int>(std::min<long long>(nConnectTimeoutSeconds * 1000LL, INT_MAX)));
    if (nResult == SOCKET_ERROR) {
        const int nCode = WSAGetLastError();
        CloseSocket(socket);
        strError =
            Format("Error connecting to %s port %d - %s", strAddress, nPort, CSocketError(nCode).GetText());
        return INVALID_SOCKET;
    }
    return socket;
}
