// Time-outs and low-water marks of a connected or connecting socket.
#pragma once

#include "platform/net/Socket.h"

#include <QString>

class CSocketOptions
{
public:
    // The socket stays the caller's.
    explicit CSocketOptions(SOCKET socket) : m_socket(socket) {}

    // Receive and send time-outs of 10 s, then receive and send low-water marks of 16 bytes.
    void SetDefaults();
    // Seconds below 3 become 2, seconds of 300 and more become 300.
    void SetReceiveTimeout(unsigned nSeconds);
    void SetSendTimeout(unsigned nSeconds);
    // Sets the option and reads it back; the result is that of the read-back (0 or SOCKET_ERROR),
    // because some systems refuse to set an option they can still report.
    int SetOption(SocketOption option, int nValue);

    int GetReceiveBufferSize();
    int GetSendBufferSize();
    int GetSocketOption(SocketOption option, void* pValue, int* pLength);
    int SetSocketOption(SocketOption option, const void* pValue, int nLength);

    static unsigned ClampTimeout(unsigned nSeconds);

private:
    int GetIntOption(SocketOption option);

    SOCKET m_socket;
};

// Resolves strAddress (a dotted address or a host name), opens a TCP socket with the given
// receive and send time-outs and connects it within nConnectTimeoutSeconds. On failure the
// socket is closed and strError holds the line the console reports: "Error getting host info
// for %s - %s", "Error creating socket - %s" or "Error connecting to %s port %d - %s". A port
// outside 1 to 65535 is refused instead of being cut to 16 bits, which would reach another
// service.
// With nRepeatMs, a request that has had no answer for that long is repeated over a fresh socket
// (up to five on their way), and the first to be answered decides. A service whose accept queue is
// full drops a request unanswered, and the system repeats it only after a second: a program that
// floods the queue would hold each connection up for that long.
SOCKET ConnectTcpClient(const QString& strAddress, int nPort, unsigned nTransferTimeoutSeconds,
                        unsigned nConnectTimeoutSeconds, QString& strError, int nRepeatMs = 0);
