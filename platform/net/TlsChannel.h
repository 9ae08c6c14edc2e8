// TLS on a connected TCP socket (OpenSSL), for protocols that switch to TLS in the middle of a
// plain dialogue (STARTTLS). The socket stays the caller's: the channel never closes it.
#pragma once

#include "platform/net/Socket.h"

#include <QString>

#include <memory>
#include <string>

class CTlsChannel
{
public:
    CTlsChannel();
    ~CTlsChannel();
    CTlsChannel(const CTlsChannel&) = delete;
    CTlsChannel& operator=(const CTlsChannel&) = delete;

    // Client handshake. The server's certificate must chain to one in strCaFile (a PEM file)
    // or, when that is empty, to the system's trusted certificates, and must name strHost (a
    // host name, or an IPv4 address in dotted form).
    bool Connect(SOCKET socket, const std::string& strHost, const std::string& strCaFile);
    // Server handshake with a PEM certificate (chain) and its private key.
    bool Accept(SOCKET socket, const std::string& strCertificateFile, const std::string& strKeyFile);

    // As SendSocket and ReceiveSocket: bytes or SOCKET_ERROR with a Winsock code in
    // WSAGetLastError (10060 when the socket's time-out ran out). A failure of TLS itself gives
    // the code 10053 (WSAECONNABORTED) and its reason in GetErrorText. A receive gives 0 when
    // the peer has closed the session.
    int Send(const void* pData, int nLength);
    int Receive(void* pBuffer, int nLength);
    // Sends the closing alert; the socket stays open.
    void Shutdown();

    bool IsOpen() const;
    // Why the last handshake, send or receive failed, when TLS gave a reason ("" otherwise).
    const QString& GetErrorText() const { return m_strError; }

private:
    struct Impl;
    bool Handshake(bool bServer);
    int Fail(int nResult);

    std::unique_ptr<Impl> m_pImpl;
    QString m_strError;
};
