#include "tests/support/FakeAlarmListener.h"

#include "Common/MessageFrame.h"
#include "platform/net/Socket.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// Reads wait this long at a time, so that the listener notices when it is stopped.
constexpr int POLL_MS = 50;
constexpr int READ_CHUNK = 32768;

// Exactly nLength bytes; none when the peer has gone or the listener stops.
std::optional<QByteArray> ReadExactly(SOCKET socket, qsizetype nLength, const std::atomic<bool>& bStop)
{
    QByteArray data;
    data.reserve(nLength);
    char buffer[READ_CHUNK];
    while (data.size() < nLength) {
        if (bStop)
            return std::nullopt;
        const int nAsk = static_cast<int>(std::min<qsizetype>(nLength - data.size(), READ_CHUNK));
        const int nRead = ReceiveSocket(socket, buffer, nAsk);
        if (nRead == SOCKET_ERROR && WSAGetLastError() == 10060)
            continue;
        if (nRead <= 0)
            return std::nullopt;
        data.append(buffer, nRead);
    }
    return data;
}

bool WriteAll(SOCKET socket, QByteArrayView data)
{
    qsizetype nDone = 0;
    while (nDone < data.size()) {
        const int nSent = SendSocket(socket, data.data() + nDone, static_cast<int>(data.size() - nDone));
        if (nSent <= 0)
            return false;
        nDone += nSent;
    }
    return true;
}

} // namespace

CFakeAlarmListener::~CFakeAlarmListener()
{
    Stop();
}

bool CFakeAlarmListener::Start(std::uint16_t nPort)
{
    m_nListener = CreateTcpSocket();
    const int nReuse = 1;
    if (m_nListener == INVALID_SOCKET ||
        SetSocketOption(m_nListener, SocketOption::ReuseAddress, &nReuse, sizeof(nReuse)) != 0 ||
        (m_nReceiveBuffer > 0 && SetSocketOption(m_nListener, SocketOption::ReceiveBuffer, &m_nReceiveBuffer,
                                                 sizeof(m_nReceiveBuffer)) != 0) ||
        BindSocket(m_nListener, IPV4_LOOPBACK, nPort) != 0 || ListenSocket(m_nListener, 4) != 0)
        return false;
    m_nPort = GetLocalPort(m_nListener).value_or(0);
    m_thread = std::thread([this] { Run(); });
    return m_nPort != 0;
}

void CFakeAlarmListener::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    CloseSocket(m_nListener);
    m_nListener = -1;
}

void CFakeAlarmListener::Run()
{
    while (!m_bStop) {
        if (WaitForSocket(m_nListener, false, POLL_MS) != 1)
            continue;
        const SOCKET socket = AcceptSocket(m_nListener);
        if (socket == INVALID_SOCKET)
            continue;
        {
            std::lock_guard lock(m_mutex);
            ++m_nConnections;
        }
        Serve(socket);
        CloseSocket(socket);
    }
}

void CFakeAlarmListener::Serve(int nSocket)
{
    const int nTimeoutMs = POLL_MS;
    SetSocketOption(nSocket, SocketOption::ReceiveTimeout, &nTimeoutMs, sizeof(nTimeoutMs));
    while (!m_bStop) {
        if (WaitForSocket(nSocket, false, POLL_MS) != 1)
            continue;
        if (m_answer == Answer::ResetOnArrival)
            return; // closing with unread bytes resets the connection
        const std::optional<QByteArray> header = ReadExactly(nSocket, MESSAGE_HEADER::SIZE, m_bStop);
        if (!header)
            return;
        const std::uint32_t nLength = MessageFrame::ReadUInt32(*header, 8);
        if (!MessageFrame::IsAcceptableLength(nLength))
            return;
        const std::optional<QByteArray> rest = ReadExactly(nSocket, nLength - MESSAGE_HEADER::SIZE, m_bStop);
        if (!rest)
            return;
        {
            std::lock_guard lock(m_mutex);
            ++m_nFrames;
            if (m_bKeepFrames)
                m_frames.append(*header + *rest);
        }
        m_frameRead.notify_all();

        const QByteArray ack = MessageFrame::BuildAck();
        switch (m_answer.load()) {
        case Answer::Ack:
            if (!WriteAll(nSocket, ack))
                return;
            break;
        case Answer::SplitAck:
            if (!WriteAll(nSocket, ack.first(10)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!WriteAll(nSocket, ack.sliced(10)))
                return;
            break;
        case Answer::ShortAck:
            WriteAll(nSocket, ack.first(12));
            return;
        case Answer::Close:
        case Answer::ResetOnArrival:
            return;
        }
    }
}

QList<QByteArray> CFakeAlarmListener::Frames() const
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

QList<QStringList> CFakeAlarmListener::Records() const
{
    QList<QStringList> records;
    for (const QByteArray& frame : Frames())
        records.append(RecordLines(frame));
    return records;
}

int CFakeAlarmListener::FrameCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nFrames;
}

int CFakeAlarmListener::Connections() const
{
    std::lock_guard lock(m_mutex);
    return m_nConnections;
}

bool CFakeAlarmListener::WaitForFrames(int nCount)
{
    std::unique_lock lock(m_mutex);
    return m_frameRead.wait_for(lock, std::chrono::seconds(30), [&] { return m_frames.size() >= nCount; });
}

std::uint16_t CFakeAlarmListener::UnusedPort()
{
    const SOCKET socket = CreateTcpSocket();
    std::uint16_t nPort = 0;
    if (socket != INVALID_SOCKET && BindSocket(socket, IPV4_LOOPBACK, 0) == 0)
        nPort = GetLocalPort(socket).value_or(0);
    CloseSocket(socket);
    return nPort;
}

QStringList CFakeAlarmListener::RecordLines(const QByteArray& frame)
{
    QStringList astrLines;
    if (frame.size() <= static_cast<qsizetype>(MessageFrame::TEXT_OFFSET))
        return astrLines;
    const QString strText =
        MessageFrame::FromUtf16LE(QByteArrayView(frame).sliced(MessageFrame::TEXT_OFFSET));
    qsizetype nStart = 0;
    while (nStart < strText.size()) {
        const qsizetype nEnd = strText.indexOf(QChar(u'\0'), nStart);
        if (nEnd < 0 || nEnd == nStart)
            break;
        astrLines.append(strText.mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return astrLines;
}
