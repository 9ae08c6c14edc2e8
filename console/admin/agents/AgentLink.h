// The console's connection to an agent: one TCP connection per exchange (connect, send one
// request, read one reply, close), and the three exchanges built on it, which the agents window
// runs on the GUI thread. Failures come back as the texts that the window shows; the link itself
// logs nothing, and no text it gives holds a secret.
//
// A reply is read with bounds (the time is CClock's): the read ends when the reply time-out passes
// without data, and the whole reply must arrive within an overall bound that grows with its
// declared length (MIN_REPLY_BYTES_PER_SECOND), so that an agent that sends steadily is read
// however long its reply and one that trickles is cut. The length is checked against the bounds
// of AgentProtocol::IsAcceptableReplyHeader before anything is allocated. A set-targets
// request whose values would split a piece or start another is refused before it is sent.
#pragma once

#include "console/admin/agents/AgentProtocol.h"
#include "platform/net/Socket.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class CAgentLink
{
public:
    static constexpr int TIMEOUT_SECONDS = 10;
    static constexpr int MAX_SEND_CALLS = 10;
    static constexpr int MAX_READ_CHUNK = 0x8000;
    static constexpr int MAX_FRUITLESS_READS = 10;
    // The slowest steady reply that is read whole: the overall bound of a reply is the reply
    // time-out and a tenth of a second for each byte it declares.
    static constexpr int MIN_REPLY_BYTES_PER_SECOND = 10;

    CAgentLink() = default;

    // How long the console waits for more of a reply while none comes; TIMEOUT_SECONDS unless set.
    void SetReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }

    // The decimal value of a port text (its leading digits); 0 when it has none.
    static int PortNumber(const QString& strPort);

    // TRUE with the socket open (the caller's to close); FALSE with the error text and the socket
    // INVALID_SOCKET.
    BOOL Connect(const QString& strAddress, const QString& strPort, SOCKET& socket, QString& strError) const;
    // Sends the whole message in at most MAX_SEND_CALLS calls. TRUE with the progress text "Sent
    // %d bytes to %s:%d" in strError. When the calls run out the socket is closed and set to
    // INVALID_SOCKET.
    BOOL SendBuffer(SOCKET& socket, const QString& strAddress, int nPort, QString& strError,
                    QByteArrayView message) const;
    // One whole message, header included; nothing with the error text.
    std::optional<QByteArray> ReceiveMessage(SOCKET socket, QString& strError) const;

    // Blowfish-CBC in place with the key of the message type and this machine's secrets; FALSE,
    // and nothing changed, for a length that is not a whole number of blocks or secrets that
    // cannot be read.
    BOOL EncryptBody(std::uint32_t nType, void* pData, std::size_t nLength) const;
    BOOL DecryptBody(std::uint32_t nType, void* pData, std::size_t nLength) const;

    // The status query. TRUE when a status reply was read; strStatus then holds the agent's
    // status, or the progress text of the send when the reply has none. FALSE with the error
    // text in strStatus.
    BOOL QueryAgentStatus(const QString& strAddress, const QString& strPort, QString& strTargets,
                          QString& strMessages, QString& strLastMessage, QString& strStarted,
                          QString& strStatus) const;
    // The set-targets request: the agent's result, with its text in strResult; FALSE with the
    // error text when the exchange failed or the targets cannot be sent (RefusedTargets).
    BOOL SendSetTargets(const QString& strAddress, const QString& strPort, const AGENT_TARGETS& targets,
                        QString& strResult) const;
    // The show-logfile request: the agent's result, with the text of its log file (or, for a
    // result of 0, the agent's reason) and the error text empty; FALSE with the error text when
    // the exchange failed.
    BOOL ShowLogfile(const QString& strAddress, const QString& strPort, QString& strLogText,
                     QString& strError) const;

    static constexpr const char16_t* INVALID_REPLY = u"Invalid reply";

private:
    // One request of type nType and its reply, read and checked.
    std::optional<AGENT_REPLY> Exchange(const QString& strAddress, const QString& strPort,
                                        std::uint32_t nType, const QByteArray& request,
                                        const AGENT_SECRETS& secrets, QString& strError) const;
    // Waits for data for the reply time-out but not past the deadline (a tick count of CClock),
    // then reads: the bytes read, 0 when the peer has closed, -1 with the error text.
    int ReadSome(SOCKET socket, char* pBuffer, int nLength, std::uint64_t nDeadline, QString& strError) const;
    // The reply time-out in milliseconds.
    std::uint64_t IdleMs() const;
    // The tick count by which a reply of nLength bytes must be whole, the read having started at
    // nStart.
    std::uint64_t ReplyDeadline(std::uint64_t nStart, std::uint64_t nLength) const;

    std::chrono::milliseconds m_replyTimeout{std::chrono::seconds(TIMEOUT_SECONDS)};
};
