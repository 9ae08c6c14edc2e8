/*
 * Drives one blocking TCP socket against a listener on the loopback address: Connect makes and
 * sets up the socket; Send, SendInPieces and EndSending push bytes; ReadAck and WaitForClose read
 * back; Close or Reset release it. Every socket operation works on m_socket, which holds
 * INVALID_SOCKET whenever there is no connection, so Connect must come first, and Close may be
 * called any number of times. RecordFrame and RecordLines are static and build record bytes
 * without touching a socket.
 */
#include "tests/support/AlarmTestClient.h"

#include "Common/MessageFrame.h"
#include "Common/SocketOptions.h"

#include <QDateTime>

#include <algorithm>
#include <thread>

namespace {

// Serves as both the socket's receive and send time-out and as the limit EndSending waits for the
// peer's acknowledgement.
constexpr unsigned TIMEOUT_SECONDS = 30;

} // namespace

CAlarmTestClient::~CAlarmTestClient()
{
    Close();
}

bool CAlarmTestClient::Connect(std::uint16_t nPort, std::uint32_t nFromAddress)
{
    // Closing first lets one client connect again without keeping the earlier socket open.
    Close();
    m_socket = CreateTcpSocket();
    if (m_socket == INVALID_SOCKET)
        return false;
    CSocketOptions options(m_socket);
    options.SetReceiveTimeout(TIMEOUT_SECONDS);
    options.SetSendTimeout(TIMEOUT_SECONDS);
    // Zero, the default, leaves the system's own buffer size.
    if (m_nReceiveBuffer > 0)
        options.SetOption(SocketOption::ReceiveBuffer, m_nReceiveBuffer);
    // Binds only when a source other than the loopback default is asked for, with port 0 so the
    // system picks the port; the service then sees that source, e.g. 127.0.0.2.
    if (nFromAddress != IPV4_LOOPBACK && BindSocket(m_socket, nFromAddress, 0) == SOCKET_ERROR) {
        Close();
        return false;
    }
    if (ConnectSocket(m_socket, IPV4_LOOPBACK, nPort) == SOCKET_ERROR) {
        Close();
        return false;
    }
    return true;
}

void CAlarmTestClient::Close()
{
    if (m_socket != INVALID_SOCKET)
        CloseSocket(m_socket);
    // Reset even when nothing was open, so a second Close does nothing.
    m_socket = INVALID_SOCKET;
}

void CAlarmTestClient::Reset()
{
    // Marks the socket to reset instead of ending gracefully, then the ordinary Close releases it.
    if (m_socket != INVALID_SOCKET)
        SetResetOnClose(m_socket);
    Close();
}

bool CAlarmTestClient::Send(QByteArrayView bytes)
{
    qsizetype nSent = 0;
    // SendSocket may take only part of the rest, so the loop moves on by what each call took until
    // every byte is out.
    while (nSent < bytes.size()) {
        const int nDone = SendSocket(m_socket, bytes.data() + nSent, static_cast<int>(bytes.size() - nSent));
        if (nDone == SOCKET_ERROR)
            return false;
        nSent += nDone;
    }
    return true;
}

bool CAlarmTestClient::EndSending()
{
    if (ShutdownSocket(m_socket, SocketShutdown::Send) == SOCKET_ERROR)
        return false;
    // The end takes a place among the bytes on their way until the peer's system acknowledges it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TIMEOUT_SECONDS);
    // Polled every millisecond; false here means the peer had not acknowledged within 30 seconds,
    // not that the shutdown failed.
    while (GetUnacknowledgedBytes(m_socket) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool CAlarmTestClient::SendInPieces(QByteArrayView bytes, int nPiece, std::chrono::milliseconds pause)
{
    // The pause comes before every piece, the first included, and the last piece is shorter when
    // the size is no multiple: 10 bytes in pieces of 4 go as 4, 4 and 2.
    for (qsizetype nPos = 0; nPos < bytes.size(); nPos += nPiece) {
        std::this_thread::sleep_for(pause);
        if (!Send(bytes.sliced(nPos, std::min<qsizetype>(nPiece, bytes.size() - nPos))))
            return false;
    }
    return true;
}

bool CAlarmTestClient::ReadAck()
{
    char ack[MESSAGE_HEADER::SIZE];
    int nHave = 0;
    // Reads until all header bytes are in; a zero (peer closed) or error return gives false before
    // any comparison.
    while (nHave < static_cast<int>(sizeof(ack))) {
        const int nRead = ReceiveSocket(m_socket, ack + nHave, static_cast<int>(sizeof(ack)) - nHave);
        if (nRead <= 0)
            return false;
        nHave += nRead;
    }
    return QByteArrayView(ack, sizeof(ack)) == MessageFrame::BuildAck();
}

bool CAlarmTestClient::WaitForClose()
{
    char buffer[256];
    for (;;) {
        // Reads and discards whatever still arrives; a zero return means the peer ended the
        // connection.
        const int nRead = ReceiveSocket(m_socket, buffer, sizeof(buffer));
        if (nRead == 0)
            return true;
        if (nRead == SOCKET_ERROR)
            return WSAGetLastError() != 10060; // a reset closes too; a time-out does not
    }
}

QByteArray CAlarmTestClient::RecordFrame(const QStringList& astrLines)
{
    QString strText;
    for (const QString& strLine : astrLines)
        strText += strLine + QChar(u'\0');
    strText += QChar(u'\0');
    QByteArray payload = MessageFrame::ToUtf16LE(strText);
    payload.append("End Of Record");
    payload.append(19, '\0');
    return MessageFrame::BuildText(MSG_ALARM_RECORD, TEXT_FORM_UTF16, payload);
}

QStringList CAlarmTestClient::RecordLines(int nClass, const QString& strFrom, const QStringList& astrFields,
                                          const QStringList& astrValues)
{
    QStringList astrLines{QStringLiteral("#++"),
                          QStringLiteral("#   test record"),
                          QStringLiteral("#--"),
                          QStringLiteral("CLASS=%1").arg(nClass),
                          QStringLiteral("FROM=") + strFrom,
                          QStringLiteral("TIME=%1").arg(QDateTime::currentSecsSinceEpoch())};
    // A field without a matching value gets an empty VALUE line, since value(i) gives an empty
    // string past the end; values beyond the fields are ignored.
    for (qsizetype i = 0; i < astrFields.size(); ++i) {
        astrLines.append(QStringLiteral("FIELD=") + astrFields[i]);
        astrLines.append(QStringLiteral("VALUE=") + astrValues.value(i));
    }
    astrLines.append(QStringLiteral("EOR"));
    return astrLines;
}
