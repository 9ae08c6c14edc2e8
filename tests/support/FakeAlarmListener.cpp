/*
 * Runs the alarm-listener fake. A thread accepts loopback connections one after the other and
 * reads each in chunks. It cuts whole frames off by the length in their header, numbers them
 * across connections, and answers each by its per-frame answer or the default. Acknowledgements of
 * frames met in one read are gathered and written in one send, and held ones are released by a
 * later Ack. Counters, kept frames and per-frame answers are shared with the test thread under one
 * mutex; the settings the thread reads are atomics. Queue-full and reset settings act on accept
 * and on the arrival of a frame, before anything is parsed.
 */
#include "tests/support/FakeAlarmListener.h"

#include "Common/MessageFrame.h"
#include "platform/net/Socket.h"

#include <QFile>

#include <chrono>

namespace {

// Reads wait this long at a time, so that the listener notices when it is stopped.
constexpr int POLL_MS = 50;
// The most one read takes, so a large frame arrives over several reads.
constexpr int READ_CHUNK = 32768;

// Loops because a send may take only part of the data; false on the first failing or zero send.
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
    // Stopping joins the thread, so Run never outlives the object.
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
        BindSocket(m_nListener, IPV4_LOOPBACK, nPort) != 0 ||
        ListenSocket(m_nListener, m_bQueueFull ? 0 : 4) != 0)
        return false;
    m_nPort = GetLocalPort(m_nListener).value_or(0);
    // The filler connects but is never accepted: m_bRoom false keeps Run from taking it, so later
    // connection requests find the queue full.
    if (m_bQueueFull) {
        m_bRoom = false;
        m_nFiller = CreateTcpSocket();
        if (m_nFiller == INVALID_SOCKET || ConnectSocket(m_nFiller, IPV4_LOOPBACK, m_nPort) != 0)
            return false;
    }
    m_thread = std::thread([this] { Run(); });
    return m_nPort != 0;
}

void CFakeAlarmListener::Stop()
{
    // Run and Serve check this within a poll, so the join returns after about POLL_MS plus any
    // answer or reset delay under way.
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    // After Gone the listener is already closed and -1.
    CloseSocket(m_nListener);
    m_nListener = -1;
    CloseSocket(m_nFiller);
    m_nFiller = -1;
}

void CFakeAlarmListener::MakeRoom()
{
    // The filler is the oldest connection of the queue: no other could get in behind it.
    CloseSocket(AcceptSocket(m_nListener));
    CloseSocket(m_nFiller);
    m_nFiller = -1;
    // Set last, so Run accepts again only once the filler's connection is gone.
    m_bRoom = true;
}

void CFakeAlarmListener::Run()
{
    while (!m_bStop) {
        // Until MakeRoom nothing is taken from the queue.
        if (!m_bRoom) {
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
            continue;
        }
        if (WaitForSocket(m_nListener, false, POLL_MS) != 1)
            continue;
        const SOCKET socket = AcceptSocket(m_nListener);
        if (socket == INVALID_SOCKET)
            continue;
        {
            std::lock_guard lock(m_mutex);
            ++m_nConnections;
        }
        bool bGoOn = true;
        // Each such connection uses up one reset; reset-on-close makes the close below send a
        // reset instead of an orderly end.
        if (m_nAcceptResets.load() > 0) {
            --m_nAcceptResets;
            SetResetOnClose(socket);
        } else {
            bGoOn = Serve(socket);
        }
        CloseSocket(socket);
        {
            std::lock_guard lock(m_mutex);
            // Counted after the close, so ClosedConnections never runs ahead of the socket.
            ++m_nClosed;
        }
        // Gone has closed the listener already, so the thread ends.
        if (!bGoOn)
            return;
    }
}

bool CFakeAlarmListener::Serve(int nSocket)
{
    const int nTimeoutMs = POLL_MS;
    // Reads time out after POLL_MS, so a blocked read returns and m_bStop is checked.
    SetSocketOption(nSocket, SocketOption::ReceiveTimeout, &nTimeoutMs, sizeof(nTimeoutMs));
    // Acknowledgements go out at once, so that none is still held back when the connection is
    // closed with records unread (the system then drops what it holds).
    const int nNoDelay = 1;
    SetSocketOption(nSocket, SocketOption::NoDelay, &nNoDelay, sizeof(nNoDelay));
    const QByteArray ack = MessageFrame::BuildAck();
    // Bytes read that do not make a whole frame yet, acknowledgements ready to go and
    // acknowledgements held back.
    QByteArray pending;
    QByteArray acks;
    int nHeld = 0;
    char buffer[READ_CHUNK];
    while (!m_bStop) {
        qsizetype nStart = 0;
        // Takes every whole frame the pending bytes hold. An unacceptable length ends the
        // connection, and a partial frame waits for more bytes.
        while (pending.size() - nStart >= qsizetype(MESSAGE_HEADER::SIZE)) {
            const std::uint32_t nLength = MessageFrame::ReadUInt32(QByteArrayView(pending).sliced(nStart), 8);
            if (!MessageFrame::IsAcceptableLength(nLength))
                return true;
            if (pending.size() - nStart < qsizetype(nLength))
                break;
            int nFrame = 0;
            {
                std::lock_guard lock(m_mutex);
                // Numbered under the mutex across all connections, matching FrameCount and the
                // keys of SetAnswerFor; WaitForFrames waiters are woken after.
                nFrame = ++m_nFrames;
                if (m_bKeepFrames)
                    m_frames.append(pending.sliced(nStart, nLength));
            }
            m_frameRead.notify_all();
            nStart += nLength;

            const Answer answer = AnswerFor(nFrame);
            // Hold frames are not delayed, since their acknowledgement waits for a later Ack.
            if (answer != Answer::Hold)
                std::this_thread::sleep_for(m_answerDelay.load());
            if (answer == Answer::Hold) {
                ++nHeld;
                continue;
            }
            // Ack only queues. With frames 1 and 2 Hold and frame 3 Ack read together, acks gets
            // three copies, written in one send after the loop. Held frames with no later Ack on
            // the same connection are never acknowledged.
            if (answer == Answer::Ack) {
                for (; nHeld > 0; --nHeld)
                    acks += ack;
                acks += ack;
                continue;
            }
            // The frames before have their acknowledgements first.
            if (!WriteAll(nSocket, acks))
                return true;
            acks.clear();
            switch (answer) {
            case Answer::SplitAck:
                // The first and last 10 bytes of the 20-byte acknowledgement, 20 ms apart, so the
                // peer must join two reads.
                if (!WriteAll(nSocket, ack.first(10)))
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!WriteAll(nSocket, ack.sliced(10)))
                    return true;
                break;
            case Answer::ShortAck:
                // The write result does not matter: the connection closes either way.
                WriteAll(nSocket, ack.first(12));
                return true;
            case Answer::AckThenReset:
                // Set before the acknowledgement is written, so the close that follows it resets.
                SetResetOnClose(nSocket);
                [[fallthrough]];
            case Answer::AckThenClose:
                WriteAll(nSocket, ack);
                return true;
            case Answer::Gone:
                // Listening ends first, so that the sender finds nobody when it notices the
                // connection's end.
                CloseSocket(m_nListener);
                m_nListener = -1;
                return false;
            // Ack and Hold never get here, having continued above; Close, and ResetOnArrival for a
            // frame already read, end the connection.
            case Answer::Ack:
            case Answer::Hold:
            case Answer::Close:
            case Answer::ResetOnArrival:
                return true;
            }
        }
        // What remains is the start of a frame still arriving.
        pending.remove(0, nStart);
        if (!acks.isEmpty()) {
            if (!WriteAll(nSocket, acks))
                return true;
            acks.clear();
        }

        if (WaitForSocket(nSocket, false, POLL_MS) != 1)
            continue;
        // Checked only when no partial frame is held, so the reset lands between frames; the
        // answer looked up is the one for the frame about to arrive.
        if (pending.isEmpty() && AnswerFor(FrameCount() + 1) == Answer::ResetOnArrival)
            return true; // closing with unread bytes resets the connection
        // Each such connection uses up one reset; the sleep makes the peer wait before it sees the
        // reset.
        if (pending.isEmpty() && m_nResets.load() > 0) {
            --m_nResets;
            std::this_thread::sleep_for(m_resetAfter.load());
            return true;
        }
        const int nRead = ReceiveSocket(nSocket, buffer, READ_CHUNK);
        if (nRead == SOCKET_ERROR && WSAGetLastError() == 10060)
            continue;
        // Zero or any other failure: the peer closed or the connection failed.
        if (nRead <= 0)
            return true;
        pending.append(buffer, nRead);
    }
    return true;
}

void CFakeAlarmListener::SetAnswerFor(int nFrame, Answer answer)
{
    std::lock_guard lock(m_mutex);
    // A later call for the same number replaces the earlier answer.
    m_answersFor.insert(nFrame, answer);
}

CFakeAlarmListener::Answer CFakeAlarmListener::AnswerFor(int nFrame) const
{
    std::lock_guard lock(m_mutex);
    // A per-frame answer wins; otherwise the default in force when the frame is answered, not when
    // it arrived.
    return m_answersFor.value(nFrame, m_answer.load());
}

QList<QByteArray> CFakeAlarmListener::Frames() const
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

QList<QStringList> CFakeAlarmListener::Records() const
{
    QList<QStringList> records;
    // Frames() copies under the mutex, so the parsing runs without holding it.
    for (const QByteArray& frame : Frames())
        records.append(RecordLines(frame));
    return records;
}

int CFakeAlarmListener::ClosedConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_nClosed;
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
    // Counts kept frames, so it can only succeed while frames are kept; false after 30 seconds.
    return m_frameRead.wait_for(lock, std::chrono::seconds(30), [&] { return m_frames.size() >= nCount; });
}

std::uint16_t CFakeAlarmListener::UnusedPort()
{
    const SOCKET socket = CreateTcpSocket();
    std::uint16_t nPort = 0;
    // The port is free only at the moment of the check; another program may take it before the
    // test uses it.
    if (socket != INVALID_SOCKET && BindSocket(socket, IPV4_LOOPBACK, 0) == 0)
        nPort = GetLocalPort(socket).value_or(0);
    CloseSocket(socket);
    return nPort;
}

int CFakeAlarmListener::UnansweredRequests(std::uint16_t nPort)
{
    // Reads the Linux table /proc/net/tcp; -1 when it cannot be opened.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    // The remote end as the table has it (127.0.0.1 in memory order, the port in hex), then the
    // state SYN_SENT.
    const QByteArray remote =
        QStringLiteral("0100007F:%1 02 ").arg(nPort, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    int nUnanswered = 0;
    for (const QByteArray& line : table.readAll().split('\n'))
        nUnanswered += line.contains(remote) ? 1 : 0;
    return nUnanswered;
}

QStringList CFakeAlarmListener::RecordLines(const QByteArray& frame)
{
    QStringList astrLines;
    // Frames no longer than the text offset give no lines.
    if (frame.size() <= static_cast<qsizetype>(MessageFrame::TEXT_OFFSET))
        return astrLines;
    const QString strText =
        MessageFrame::FromUtf16LE(QByteArrayView(frame).sliced(MessageFrame::TEXT_OFFSET));
    qsizetype nStart = 0;
    while (nStart < strText.size()) {
        const qsizetype nEnd = strText.indexOf(QChar(u'\0'), nStart);
        // Stops at the empty string, or at a last piece with no NUL, which is dropped: "a\0bc\0\0"
        // gives a and bc.
        if (nEnd < 0 || nEnd == nStart)
            break;
        astrLines.append(strText.mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return astrLines;
}
