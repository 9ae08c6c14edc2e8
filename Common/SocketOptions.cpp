#include "Common/SocketOptions.h"

#include "Common/AnsiCodePage.h"
#include "Common/Format.h"
#include "Common/SocketError.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// The Windows Sockets code of an address that cannot be reached from here.
constexpr int WSAEADDRNOTAVAIL_CODE = 10049;
constexpr int WSAETIMEDOUT_CODE = 10060;
// The connection requests on their way at once at most, when unanswered ones are repeated.
constexpr size_t MAX_CONNECT_REQUESTS = 5;

// A connection made: it gets the caller's time-outs for what it carries.
SOCKET Connected(SOCKET socket, unsigned nTransferTimeoutSeconds)
{
    CSocketOptions options(socket);
    options.SetReceiveTimeout(nTransferTimeoutSeconds);
    options.SetSendTimeout(nTransferTimeoutSeconds);
    return socket;
}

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
                        unsigned nConnectTimeoutSeconds, QString& strError, int nRepeatMs)
{
    strError.clear();
    const std::optional<std::uint32_t> address = ResolveIPv4(ToAnsi(strAddress).toStdString());
    if (!address) {
        strError = Format("Error getting host info for %s - %s", strAddress,
                          CSocketError(WSAGetLastError()).GetText());
        return INVALID_SOCKET;
    }
    const auto connectFailed = [&](int nCode) {
        strError =
            Format("Error connecting to %s port %d - %s", strAddress, nPort, CSocketError(nCode).GetText());
        WSASetLastError(nCode);
        return INVALID_SOCKET;
    };
    // A port outside 1 to 65535 would be cut to 16 bits and reach another service.
    const bool bPortValid = nPort >= 1 && nPort <= 65535;

    // The requests on their way, oldest first; every one that does not become the connection is
    // closed with a reset, so that a service which has taken it meanwhile sees it gone at once.
    std::vector<SOCKET> requests;
    const auto closeRequests = [&](SOCKET keep) {
        for (SOCKET request : requests) {
            if (request != keep) {
                SetResetOnClose(request);
                CloseSocket(request);
            }
        }
        requests.clear();
    };
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(std::min<long long>(nConnectTimeoutSeconds * 1000LL, INT_MAX));
    auto nextRequest = std::chrono::steady_clock::now();
    std::vector<SOCKET_WAIT> waits;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const bool bFirst = requests.empty();
        if (bFirst || (nRepeatMs > 0 && now >= nextRequest && requests.size() < MAX_CONNECT_REQUESTS)) {
            const SOCKET socket = CreateTcpSocket();
            if (socket == INVALID_SOCKET && bFirst) {
                strError = Format("Error creating socket - %s", CSocketError(WSAGetLastError()).GetText());
                return INVALID_SOCKET;
            }
            if (socket != INVALID_SOCKET) {
                requests.push_back(socket);
                const int nStarted = bPortValid
                                         ? StartConnect(socket, *address, static_cast<std::uint16_t>(nPort))
                                         : (WSASetLastError(WSAEADDRNOTAVAIL_CODE), SOCKET_ERROR);
                if (nStarted == SOCKET_ERROR) {
                    const int nCode = WSAGetLastError();
                    closeRequests(INVALID_SOCKET);
                    return connectFailed(nCode);
                }
                if (nStarted == 0) {
                    closeRequests(socket);
                    return Connected(socket, nTransferTimeoutSeconds);
                }
            }
            nextRequest = now + std::chrono::milliseconds(nRepeatMs);
        }
        // Until the time runs out, or the next request is due.
        auto waitUntil = deadline;
        if (nRepeatMs > 0 && requests.size() < MAX_CONNECT_REQUESTS)
            waitUntil = std::min(waitUntil, nextRequest);
        const auto nWaitMs =
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(waitUntil - now).count());
        waits.clear();
        for (SOCKET request : requests)
            waits.push_back(SOCKET_WAIT{request, true});
        if (WaitForSockets(waits.data(), static_cast<int>(waits.size()), static_cast<int>(nWaitMs)) ==
            SOCKET_ERROR) {
            const int nCode = WSAGetLastError();
            closeRequests(INVALID_SOCKET);
            return connectFailed(nCode);
        }
        // The first answer decides: a connection, or the service's refusal or reset, which a
        // repeated request would only meet again.
        for (const SOCKET_WAIT& wait : waits) {
            if (!wait.bReady)
                continue;
            if (FinishConnect(wait.socket) == SOCKET_ERROR) {
                const int nCode = WSAGetLastError();
                closeRequests(INVALID_SOCKET);
                return connectFailed(nCode);
            }
            closeRequests(wait.socket);
            return Connected(wait.socket, nTransferTimeoutSeconds);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            closeRequests(INVALID_SOCKET);
            return connectFailed(WSAETIMEDOUT_CODE);
        }
    }
}
