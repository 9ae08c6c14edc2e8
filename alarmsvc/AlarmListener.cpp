#include "alarmsvc/AlarmListener.h"

#include "Common/AnsiCodePage.h"
#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/HostNames.h"
#include "Common/MessageFrame.h"
#include "Common/SocketError.h"
#include "Common/SocketOptions.h"
#include "Common/StringEx.h"
#include "alarmsvc/ConfigFile.h"
#include "alarmsvc/GlobalLocks.h"
#include "alarmsvc/ServiceLog.h"
#include "platform/process/Thread.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <climits>
#include <limits>
#include <system_error>
#include <vector>

namespace {

// Winsock codes the links and the listener tell apart.
constexpr int WSAEINVAL_CODE = 10022;
constexpr int WSAEWOULDBLOCK_CODE = 10035;
constexpr int WSAENOTSOCK_CODE = 10038;
constexpr int WSAECONNRESET_CODE = 10054;
constexpr int WSAETIMEDOUT_CODE = 10060;

// Reading a message's header: this many failed receive calls end the link.
constexpr int HEADER_ATTEMPTS = 5;
// The largest piece read at once.
constexpr int READ_CHUNK = 32768;
// Sending the acknowledgement: at most this many calls.
constexpr int ACK_SEND_CALLS = 5;

// The shortest frame of a type: an alarm record carries at least its text-form and result words.
// With MessageFrame::MAX_FRAME_LENGTH, which keeps a peer from making the service allocate without
// limit, the bounds of a frame's length.
std::uint32_t MinimumFrameLength(std::uint32_t nType)
{
    return nType == MSG_ALARM_RECORD ? static_cast<std::uint32_t>(MessageFrame::TEXT_OFFSET)
                                     : static_cast<std::uint32_t>(MESSAGE_HEADER::SIZE);
}

// How long an acknowledgement waits for room in the connection. A sender that reads its
// acknowledgements never leaves more than a few of them unread, far below what the connection
// holds; one whose acknowledgements cannot go has stopped reading them, and its link ends.
constexpr int ACK_ROOM_WAIT_MS = 1000;
// The send buffer of a link (the system doubles it).
constexpr int ACK_SEND_BUFFER = 8192;
// While connections wait for a place: how often the listener looks whether one has freed.
constexpr int ROOM_POLL_MS = 50;
// After an accept that failed for want of resources: the pause before the next one, so that the
// listener does not spin while the system is short of them.
constexpr auto ACCEPT_RETRY_PAUSE = std::chrono::milliseconds(100);
// The connections accepted at one wake-up at most, before the listener looks after the waiting
// ones and the links without a thread again: enough to empty the accept queue of a connection
// loop in a few rounds, few enough that nobody waits on a long burst.
constexpr int ACCEPT_BURST = 256;

CServiceLog& Log()
{
    return CServiceLog::GetInstance();
}

// Whether the connection's peer has closed or reset it already.
bool HasPeerGone(SocketPeek peek)
{
    return peek == SocketPeek::Closed || peek == SocketPeek::Reset;
}

QString AddressText(std::uint32_t nAddress)
{
    return QString::fromStdString(IPv4ToText(nAddress));
}

// The computer an address belongs to, for the lines that are logged once a minute per computer.
// Every loopback address is this computer. The lines are about the log's size, not about places.
std::uint32_t ComputerOf(std::uint32_t nAddress)
{
    return (nAddress >> 24) == 127 ? IPV4_LOOPBACK : nAddress;
}

QString ComputerText(std::uint32_t nComputer)
{
    return nComputer == IPV4_LOOPBACK ? QStringLiteral("this computer") : AddressText(nComputer);
}

// The keys of the peers of this computer: an account's, above every address, and the one of the
// local connections whose account is not known.
constexpr LinkPeer ACCOUNT_PEER = LinkPeer{1} << 32;
constexpr LinkPeer UNKNOWN_LOCAL_PEER = LinkPeer{2} << 32;

} // namespace

// ---- Peers ------------------------------------------------------------------------------------------

LinkPeer PeerOf(std::uint32_t nAddress, std::optional<std::uint32_t> nOwner)
{
    if (nOwner)
        return ACCOUNT_PEER | *nOwner;
    // Every loopback address is this computer, and a local user may bind to any of them. (The
    // listener takes IPv4 only: ::1 and the IPv4-mapped forms cannot reach it.) A program that
    // reaches the listener by another address of this computer, and has closed its socket before
    // it was asked for, counts as that address: its link is ending already.
    return (nAddress >> 24) == 127 ? UNKNOWN_LOCAL_PEER : nAddress;
}

bool IsLocalPeer(LinkPeer nPeer)
{
    return nPeer >= ACCOUNT_PEER;
}

LinkPeer PeerOfConnection(const TCP_CONNECTION_ENDS& ends)
{
    return PeerOf(ends.nRemoteAddress, GetPeerSocketOwner(ends));
}

QString PeerText(LinkPeer nPeer)
{
    if (nPeer == UNKNOWN_LOCAL_PEER)
        return QStringLiteral("this computer (account unknown)");
    if (IsLocalPeer(nPeer))
        return Format("this computer (%s)",
                      QString::fromStdString(AccountName(static_cast<std::uint32_t>(nPeer & 0xFFFFFFFFu))));
    return AddressText(static_cast<std::uint32_t>(nPeer));
}

// ---- Settings ---------------------------------------------------------------------------------------

bool IPV4_RANGE::Contains(std::uint32_t nPeer) const
{
    const std::uint32_t nMask = nBits <= 0 ? 0 : (0xFFFFFFFFu << (32 - nBits));
    return (nPeer & nMask) == (nAddress & nMask);
}

std::optional<IPV4_RANGE> IPV4_RANGE::Parse(const QString& strText)
{
    const qsizetype nSlash = strText.indexOf(u'/');
    const std::optional<std::uint32_t> nAddress =
        ParseDottedAddress(nSlash < 0 ? strText : strText.left(nSlash));
    if (!nAddress)
        return std::nullopt;
    IPV4_RANGE range;
    range.nAddress = *nAddress;
    if (nSlash >= 0) {
        const QString strBits = strText.mid(nSlash + 1);
        bool bOk = false;
        const int nBits = strBits.toInt(&bOk);
        if (!bOk || strBits.isEmpty() || !strBits.front().isDigit() || nBits < 0 || nBits > 32)
            return std::nullopt;
        range.nBits = nBits;
    }
    return range;
}

std::uint16_t LISTENER_SETTINGS::Port() const
{
    // A text that is no number gives 0, and so does a number that is no port: the system then
    // chooses the port, and the log names it.
    const qint32 nPort = CStringEx::ToInt32(strPort);
    return nPort >= 0 && nPort <= 65535 ? static_cast<std::uint16_t>(nPort) : 0;
}

LISTENER_SETTINGS LISTENER_SETTINGS::FromConfig(const CConfigFile& config)
{
    LISTENER_SETTINGS settings;
    settings.strPort = config.GetValue(CONFIG_MESSAGE_PORT);
    settings.strBindAddress = config.GetValue(CONFIG_LISTEN_ADDRESS).trimmed();
    static const QRegularExpression SEPARATORS(QStringLiteral("[\\s,;]+"));
    for (const QString& strEntry :
         config.GetValue(CONFIG_ALLOWED_PEERS).split(SEPARATORS, Qt::SkipEmptyParts)) {
        if (const std::optional<IPV4_RANGE> range = IPV4_RANGE::Parse(strEntry))
            settings.allowedPeers.append(*range);
        else
            settings.astrInvalidPeers.append(strEntry);
    }
    settings.nMaxLinks = static_cast<int>(std::min(config.GetNumber(CONFIG_MAX_LINKS, 1), 100000U));
    settings.nMaxLinksPerPeer =
        static_cast<int>(std::min(config.GetNumber(CONFIG_MAX_LINKS_PER_PEER, 1), 100000U));
    settings.nLocalReserve = settings.nMaxLinks / 4;
    return settings;
}

QString FormatNow()
{
    return QLocale::c().toString(CClock::Get().Now(), QStringLiteral("ddd MMM dd hh:mm:ss yyyy"));
}

// Ends the per-peer counting intervals that have run their time (all of them with bAll): each is
// handed to endInterval, which logs its count, and forgotten, so that the peer's next event is
// logged in full again. beganAt tells when an interval began; the result is when the next of
// those kept ends.
template <class COUNTS, class BEGAN_AT, class END_INTERVAL>
std::uint64_t EndDueIntervals(COUNTS& counts, bool bAll, BEGAN_AT beganAt, END_INTERVAL endInterval)
{
    const std::uint64_t nNow = CClock::Get().TickCount();
    std::uint64_t nNextEnd = std::numeric_limits<std::uint64_t>::max();
    for (auto it = counts.begin(); it != counts.end();) {
        const std::uint64_t nBegan = beganAt(it->second);
        if (!bAll && nNow - nBegan < CAlarmListener::REFUSAL_LOG_INTERVAL_MS) {
            nNextEnd = std::min(nNextEnd, nBegan + CAlarmListener::REFUSAL_LOG_INTERVAL_MS);
            ++it;
            continue;
        }
        endInterval(it->first, it->second);
        it = counts.erase(it);
    }
    return nNextEnd;
}

// ---- A link -----------------------------------------------------------------------------------------

CAlarmLink::CAlarmLink(CAlarmListener& listener) : m_listener(listener) {}

CAlarmLink::~CAlarmLink()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_bStarted.load())
        Shutdown();
    else
        Refuse();
}

CAlarmLink::Accepted CAlarmLink::Accept(SOCKET listening)
{
    std::uint16_t nPort = 0;
    const SOCKET socket = AcceptSocket(listening, &m_nAddress, &nPort);
    if (socket == INVALID_SOCKET)
        return Accepted::Failed;
    {
        std::lock_guard lock(m_socketMutex);
        m_socket = socket;
    }
    if (!m_listener.IsAllowedPeer(m_nAddress)) {
        m_strAddress = AddressText(m_nAddress);
        // Everything the listener makes of the refusal is done before the peer sees the close.
        m_listener.LogRefusal(m_nAddress, m_strAddress,
                              QStringLiteral("not an allowed peer (ALLOWED_PEERS)"));
        Refuse();
        return Accepted::Refused;
    }
    // A program that connects and closes again in a loop must not keep a console out of the
    // accept queue: a connection whose peer has gone already costs the listener one look and a
    // reset, no account, no line and no thread.
    const SocketPeek peek = PeekSocket(socket);
    if (HasPeerGone(peek)) {
        Refuse();
        return Accepted::Gone;
    }
    m_strAddress = AddressText(m_nAddress);
    if (peek == SocketPeek::Bytes && HasPeerEndedSending(socket)) {
        // Nor one that sent something and went (or ended its side): all it sent is here, and its
        // whole records are taken now. The kernel names no owner for an end that its program has
        // closed, so it is not asked; what is left of a frame can never arrive, and goes with the
        // connection.
        m_nPeer = PeerOf(m_nAddress, std::nullopt);
        const TAKEN taken = TakeFramesOfEndedPeer();
        if (!taken.LeavesWorkForAThread()) {
            Refuse();
            return Accepted::Gone;
        }
        // What is left is read by a link as from any connection whose account is not known.
        return Accepted::Taken;
    }
    // Asked at once, while the peer's program still holds its end; an end that cannot be looked
    // up has no account (PeerOf).
    const std::optional<TCP_CONNECTION_ENDS> ends = GetConnectionEnds(socket);
    m_nPeer = ends ? m_listener.GetSettings().peerOf(*ends) : PeerOf(m_nAddress, std::nullopt);
    return Accepted::Taken;
}

void CAlarmLink::Refuse()
{
    std::lock_guard lock(m_socketMutex);
    if (m_socket == INVALID_SOCKET)
        return;
    // A connection that is not served has the listening socket's reset on close already.
    if (!m_listener.m_bAcceptedReset)
        SetResetOnClose(m_socket);
    ::CloseSocket(m_socket);
    m_socket = INVALID_SOCKET;
}

void CAlarmLink::Admit(const QString& strClosed)
{
    const LISTENER_SETTINGS& settings = m_listener.GetSettings();
    // A served link ends in order, unless it is closed for room.
    SetResetOnClose(m_socket, false);
    CSocketOptions options(m_socket);
    options.SetReceiveTimeout(settings.nTimeoutSeconds);
    options.SetSendTimeout(settings.nTimeoutSeconds);
    // The connection carries only 20-byte acknowledgements this way: a small buffer is plenty for
    // a sender that reads them, and a sender that does not is found after a few thousand, instead
    // of pinning megabytes of the system's memory and its place first.
    options.SetOption(SocketOption::SendBuffer, ACK_SEND_BUFFER);

    m_nIdleSince.store(m_listener.NextIdleSince());
    m_nIdleSinceTick.store(CClock::Get().TickCount());
    m_bQuiet = !m_listener.TakeConnectionLines(m_nPeer, !strClosed.isEmpty());
    if (!m_bQuiet) {
        if (!strClosed.isEmpty())
            Log().Log("%s", strClosed);
        Log().Log("Connection");
        Log().Log("----------");
        Log().Log("Address ..: %s", m_strAddress);
        Log().Log("Time .....: %s", FormatNow());
        Log().Log("");
        // The link is served from now on; its thread starts when its first bytes come.
        Log().Log("Link starting");
        Log().Log("");
    }
    m_bStarted.store(true);
}

BOOL CAlarmLink::StartThread()
{
    // Not waited for: the listener goes on accepting while the thread starts.
    try {
        m_thread = std::thread(&CAlarmLink::LinkThreadProc, this);
    } catch (const std::system_error& e) {
        Log().Log("Error starting the link thread for %s - %s", m_strAddress,
                  QString::fromLocal8Bit(e.what()));
        return FALSE;
    }
    return TRUE;
}

SocketPeek CAlarmLink::Peek()
{
    std::lock_guard lock(m_socketMutex);
    return m_socket == INVALID_SOCKET ? SocketPeek::Closed : PeekSocket(m_socket);
}

SOCKET CAlarmLink::GetSocket()
{
    std::lock_guard lock(m_socketMutex);
    return m_socket;
}

bool CAlarmLink::HasPeerEnded()
{
    std::lock_guard lock(m_socketMutex);
    return m_socket != INVALID_SOCKET && HasPeerEndedSending(m_socket);
}

CAlarmLink::TAKEN CAlarmLink::TakeWholeFrames(bool bServed)
{
    TAKEN taken;
    m_bTakenInline = true;
    QByteArray& buffer = m_listener.m_inlineBuffer;
    std::lock_guard lock(m_socketMutex);
    if (m_socket == INVALID_SOCKET)
        return taken;
    const int nPeeked = PeekSocketBytes(m_socket, buffer.data(), CAlarmListener::INLINE_BYTES);
    if (nPeeked <= 0)
        return taken;
    // A full buffer may have left more unlooked at.
    const bool bFull = nPeeked == CAlarmListener::INLINE_BYTES;
    const QByteArrayView bytes(buffer.constData(), nPeeked);
    const qsizetype nHeaderSize = static_cast<qsizetype>(MESSAGE_HEADER::SIZE);
    qsizetype nPos = 0;
    for (;;) {
        const qsizetype nLeft = bytes.size() - nPos;
        if (nLeft == 0) {
            taken.rest = bFull ? Rest::More : Rest::None;
            break;
        }
        if (taken.nFrames == CAlarmListener::INLINE_FRAMES) {
            taken.rest = Rest::More;
            break;
        }
        if (nLeft < nHeaderSize) {
            taken.rest = bFull ? Rest::More : Rest::Part;
            taken.bInHeader = true;
            break;
        }
        const QByteArrayView header = bytes.sliced(nPos, nHeaderSize);
        const std::uint32_t nLength = MessageFrame::ReadUInt32(header, 8);
        const std::uint32_t nType = MessageFrame::ReadUInt32(header, 16);
        // A link's thread says why it refuses the frame, where that is logged.
        const std::uint32_t nMinimum = MinimumFrameLength(nType);
        if (nLength < nMinimum || nLength > MessageFrame::MAX_FRAME_LENGTH) {
            taken.rest = Rest::Invalid;
            break;
        }
        if (nLength > nLeft) {
            taken.rest = bFull || nLength > CAlarmListener::INLINE_BYTES ? Rest::More : Rest::Part;
            break;
        }
        if (nType == MSG_ALARM_RECORD) {
            // Never waits: with the queue full the rest is left to a thread, which waits for room.
            const CAlarmQueue::Result result =
                m_listener.GetQueue().QueueMessageNow(MessageFrame::FromUtf16LE(
                    bytes.sliced(nPos + MessageFrame::TEXT_OFFSET, nLength - MessageFrame::TEXT_OFFSET)));
            if (result != CAlarmQueue::Result::Queued) {
                taken.rest = Rest::NoRoom;
                break;
            }
        }
        nPos += nLength;
        ++taken.nFrames;
    }
    if (taken.nFrames == 0)
        return taken;
    // The frames taken leave the connection, so that whoever reads it next begins after them.
    const bool bRemove = bServed || taken.LeavesWorkForAThread();
    if (bRemove && ReceiveSocketNow(m_socket, buffer.data(), static_cast<int>(nPos)) != nPos) {
        taken.bAcked = false;
        return taken;
    }
    taken.bRemoved = bRemove;
    // All in one call: a fresh connection has room for them.
    static const QByteArray ACK = MessageFrame::BuildAck();
    const QByteArray acks = ACK.repeated(taken.nFrames);
    const int nSent = SendSocketNow(m_socket, acks.constData(), static_cast<int>(acks.size()));
    taken.bAcked = nSent == acks.size();
    taken.bAckHadNoRoom = !taken.bAcked && (nSent >= 0 || WSAGetLastError() == WSAEWOULDBLOCK_CODE);
    return taken;
}

CAlarmLink::TAKEN CAlarmLink::TakeFramesOfEndedPeer()
{
    TAKEN all;
    for (;;) {
        const TAKEN taken = TakeWholeFrames(false);
        all.nFrames += taken.nFrames;
        all.rest = taken.rest;
        all.bInHeader = taken.bInHeader;
        all.bAcked = all.bAcked && taken.bAcked;
        // More that this turn took none of is a frame larger than the buffer, and a peer that takes
        // its answers slowly has them sent as it reads them: a thread does either.
        if (taken.rest != Rest::More || !taken.bRemoved || taken.nFrames == 0 || taken.bAckHadNoRoom)
            return all;
    }
}

void CAlarmLink::BecomeIdleUnread()
{
    m_nIdleSince.store(m_listener.NextIdleSince());
    m_nIdleSinceTick.store(CClock::Get().TickCount());
}

void CAlarmLink::EndCutOff(const TAKEN& taken)
{
    // As the link's thread would find it: the header or the body cut off by the peer's end.
    if (!m_bQuiet && taken.bInHeader)
        Log().Log("Error peaking incoming message - Connection closed");
    else if (!m_bQuiet)
        Log().Log("Error reading incoming message");
    EndUnread(SocketPeek::Bytes);
}

void CAlarmLink::EndUnread(SocketPeek peek)
{
    if (!m_bQuiet) {
        // As ReadHeader has it: a reset ends the link without a line of its own.
        if (peek == SocketPeek::Closed)
            Log().Log("Error peaking incoming message - Connection closed");
        Log().Log("Process connection finished");
        Log().Log("");
    }
    Shutdown();
}

void CAlarmLink::LinkThreadProc(CAlarmLink* pLink)
{
    pLink->ReadMessages();
    if (!pLink->m_bQuiet) {
        Log().Log("Process connection finished");
        Log().Log("");
    }
    pLink->Shutdown();
    pLink->m_listener.MoveToFinished(pLink);
    // The last use of the link on this thread: the listener deletes it from now on, and its join
    // waits for no more than the thread's return.
    pLink->m_bThreadEnded.store(true);
}

void CAlarmLink::Shutdown()
{
    std::lock_guard lock(m_socketMutex);
    if (!m_bQuiet)
        Log().Log("Link shutdown, socket = %d", m_socket);
    if (m_socket == INVALID_SOCKET)
        return;
    if (!m_bQuiet) {
        Log().Log("Disconnection");
        Log().Log("-------------");
        Log().Log("Address ..: %s", m_strAddress);
        Log().Log("Time .....: %s", FormatNow());
        Log().Log("");
    }
    if (::CloseSocket(m_socket) == SOCKET_ERROR)
        Log().LogWsaError("Error closing socket.");
    m_socket = INVALID_SOCKET;
}

void CAlarmLink::Interrupt()
{
    std::lock_guard lock(m_socketMutex);
    if (m_socket != INVALID_SOCKET)
        ShutdownSocket(m_socket, SocketShutdown::Both);
}

bool CAlarmLink::IsIdle()
{
    if (m_state.load() != LinkState::Idle)
        return false;
    std::lock_guard lock(m_socketMutex);
    // Bytes that have come but are not read yet are the start of a message (or the peer's close,
    // which ends the link by itself).
    return m_socket != INVALID_SOCKET && WaitForSocket(m_socket, false, 0) == 0;
}

bool CAlarmLink::CannotArriveInTime(std::uint64_t nNow) const
{
    const std::uint32_t nLength = m_nMessageLength.load();
    const std::uint64_t nBytes = m_nMessageBytes.load();
    if (!IsReading() || nLength == 0 || nBytes >= nLength)
        return false;
    const LISTENER_SETTINGS& settings = m_listener.GetSettings();
    const std::uint64_t nStart = m_nMessageStartTick.load();
    const std::uint64_t nElapsed = nNow > nStart ? nNow - nStart : 0;
    const std::uint64_t nTimeMs = settings.nTimeoutSeconds * 1000ULL;
    if (nElapsed >= nTimeMs)
        return true;
    if (nElapsed == 0)
        return false;
    // A frame that would miss its time even so ends then anyway: its sender loses nothing when
    // it gives way now. The margin keeps a sender whose bytes come in bursts.
    const double dRate = std::max(static_cast<double>(settings.nMinBytesPerSecond),
                                  4.0 * double(nBytes) * 1000.0 / double(nElapsed));
    return double(nLength - nBytes) > dRate * double(nTimeMs - nElapsed) / 1000.0;
}

bool CAlarmLink::CloseForNewConnection(CloseWhen when)
{
    if (when == CloseWhen::Idle && !IsIdle())
        return false;
    if (when == CloseWhen::AckStalled && !IsAckStalled())
        return false;
    LinkState expected = when == CloseWhen::Reading ? LinkState::Reading
                         : when == CloseWhen::Idle  ? LinkState::Idle
                                                    : LinkState::Answering;
    if (!m_state.compare_exchange_strong(expected, LinkState::Closed))
        return false;
    if (!HasThread()) {
        // No thread reads it to find the close: it ends now, with the reset and the lines its
        // thread would have given it.
        {
            std::lock_guard lock(m_socketMutex);
            if (m_socket != INVALID_SOCKET)
                SetResetOnClose(m_socket);
        }
        EndUnread(SocketPeek::Reset);
        return true;
    }
    std::lock_guard lock(m_socketMutex);
    if (m_socket != INVALID_SOCKET && when == CloseWhen::AckStalled) {
        // Its thread waits to send: the record is queued, only its acknowledgement is lost, and the
        // peer that does not read them learns of the reset when it does.
        SetResetOnClose(m_socket);
        ShutdownSocket(m_socket, SocketShutdown::Both);
    } else if (m_socket != INVALID_SOCKET) {
        // The link's thread wakes to the end of reading and closes the connection with a reset:
        // its peer then knows that what it sent since its last acknowledgement was not read.
        // Ending the connection in order instead would look to the peer like a service that read
        // its record and went.
        SetResetOnClose(m_socket);
        ShutdownSocket(m_socket, SocketShutdown::Receive);
    }
    return true;
}

int CAlarmLink::ReceiveMessageBytes(char* pBuffer, int nLength)
{
    // The socket's time-out counts from each receive call, so a peer could keep a link reading a
    // message, and out of reach of new connections, by sending a byte now and then.
    const auto nLeftMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             m_messageDeadline - std::chrono::steady_clock::now())
                             .count();
    // Bytes that are there already are read even when the time is up.
    if (WaitForSocket(m_socket, false, static_cast<int>(std::clamp<long long>(nLeftMs, 0, INT_MAX))) == 0) {
        WSASetLastError(WSAETIMEDOUT_CODE);
        return SOCKET_ERROR;
    }
    return ReceiveSocket(m_socket, pBuffer, nLength);
}

void CAlarmLink::KeepPace(int nBytes)
{
    // Each byte buys the link 1/nMinBytesPerSecond of a second, and it cannot bank more than the
    // window: a link that sent much at first and then stalls falls behind as well.
    const LISTENER_SETTINGS& settings = m_listener.GetSettings();
    const std::uint64_t nNow = CClock::Get().TickCount();
    const std::uint64_t nEarned =
        static_cast<std::uint64_t>(nBytes) * 1000 / std::max(settings.nMinBytesPerSecond, 1U);
    m_nPaceDue.store(
        std::min<std::uint64_t>(m_nPaceDue.load() + nEarned, nNow + settings.nPaceWindowSeconds * 1000ULL));
    m_nMessageBytes.fetch_add(static_cast<std::uint64_t>(nBytes));
}

bool CAlarmLink::BecomeIdle()
{
    m_nIdleSince.store(m_listener.NextIdleSince());
    m_nIdleSinceTick.store(CClock::Get().TickCount());
    // Not when the listener has closed the link meanwhile.
    LinkState expected = LinkState::Answering;
    return m_state.compare_exchange_strong(expected, LinkState::Idle);
}

bool CAlarmLink::ReadHeader(char* pBuffer)
{
    const int nSize = static_cast<int>(MESSAGE_HEADER::SIZE);
    int nHave = 0;
    int nFailures = 0;
    while (nHave < nSize) {
        if (nHave == 0 && m_state.load() == LinkState::Idle) {
            // The first bytes of a message (or the peer's close) stay in the socket until the
            // link has left the idle state: the listener, which counts bytes waiting as a begun
            // message, then never takes this link for idle while its message is being read. From
            // now on it leaves the link alone, unless it has just closed it, and then the message
            // is not taken.
            if (WaitForSocket(m_socket, false, -1) == SOCKET_ERROR)
                return false;
            // Set before the state changes, so that the listener never sees a message without them.
            const std::uint64_t nNow = CClock::Get().TickCount();
            m_nMessageLength.store(0);
            m_nMessageBytes.store(0);
            m_nMessageStartTick.store(nNow);
            m_nPaceDue.store(nNow + m_listener.GetSettings().nPaceWindowSeconds * 1000ULL);
            LinkState expected = LinkState::Idle;
            if (!m_state.compare_exchange_strong(expected, LinkState::Reading))
                return false;
            m_messageDeadline = std::chrono::steady_clock::now() +
                                std::chrono::seconds(m_listener.GetSettings().nTimeoutSeconds);
        }
        const int nRead = nHave == 0 ? ReceiveSocket(m_socket, pBuffer, nSize)
                                     : ReceiveMessageBytes(pBuffer + nHave, nSize - nHave);
        if (nRead > 0) {
            nHave += nRead;
            KeepPace(nRead);
            continue;
        }
        if (nRead == 0) {
            if (m_state.load() == LinkState::Closed)
                return false;
            // "peaking" here and in the function's other two lines is the log's exact text,
            // spelled so on purpose: do not correct it. A peer that closes between two messages
            // ends its connection as usual: one of its routine lines.
            if (!m_bQuiet)
                Log().Log("Error peaking incoming message - Connection closed");
            return false;
        }
        const int nError = WSAGetLastError();
        if (nError == WSAECONNRESET_CODE)
            return false;
        // A connection without traffic waits for its next message however long it takes; a
        // header that stops arriving halfway ends the link.
        if (nError == WSAETIMEDOUT_CODE && nHave == 0)
            continue;
        Log().Log("Error peaking incoming message - %s (%d)", CSocketError(nError).GetText(), nError);
        if (nError == WSAETIMEDOUT_CODE)
            return false;
        if (++nFailures >= HEADER_ATTEMPTS) {
            Log().Log("Error peaking incoming message - giving up after %d attempts", HEADER_ATTEMPTS);
            Log().Log("");
            return false;
        }
    }
    return true;
}

bool CAlarmLink::HasRoom(CAlarmQueue::Result result, qsizetype nLength)
{
    // Not read and not acknowledged: the sender learns that the message was not taken.
    if (result == CAlarmQueue::Result::Full)
        Log().Log("Alarm queue full - the message of %u bytes from %s is not read",
                  static_cast<unsigned>(nLength), m_strAddress);
    return result == CAlarmQueue::Result::Reserved;
}

bool CAlarmLink::ReadBody(QByteArray& frame, qsizetype nLength, CAlarmQueue::CReservation& reservation)
{
    while (frame.size() < nLength) {
        if (frame.size() >= reservation.GetBytes()) {
            // Doubling: the frame is copied a few times as it grows, and holds at most twice what
            // has arrived.
            const qsizetype nMore = std::min(nLength, 2 * reservation.GetBytes()) - reservation.GetBytes();
            if (!HasRoom(m_listener.GetQueue().Grow(reservation, nMore), nLength))
                return false;
            frame.reserve(reservation.GetBytes());
        }
        const qsizetype nHave = frame.size();
        const int nWant = static_cast<int>(std::min<qsizetype>(reservation.GetBytes() - nHave, READ_CHUNK));
        frame.resize(nHave + nWant);
        const int nRead = ReceiveMessageBytes(frame.data() + nHave, nWant);
        frame.resize(nHave + std::max(nRead, 0));
        if (nRead > 0) {
            KeepPace(nRead);
            continue;
        }
        // A link closed for a new connection ends without blaming its peer.
        if (m_state.load() != LinkState::Closed && !m_bQuiet)
            Log().Log("Error reading incoming message");
        return false;
    }
    return true;
}

bool CAlarmLink::SendAck()
{
    const QByteArray ack = MessageFrame::BuildAck();
    const int nSize = static_cast<int>(ack.size());
    int nSent = 0;
    for (int nCall = 0; nCall < ACK_SEND_CALLS && nSent < nSize; ++nCall) {
        int nDone = SOCKET_ERROR;
        // No room at once: the peer has left many acknowledgements unread, and while it does the
        // link may be closed for a new connection.
        bool bRoom = WaitForSocket(m_socket, true, 0) != 0;
        if (!bRoom) {
            m_bAckStalled.store(true);
            bRoom = WaitForSocket(m_socket, true, ACK_ROOM_WAIT_MS) != 0;
            m_bAckStalled.store(false);
        }
        if (!bRoom || m_state.load() == LinkState::Closed)
            WSASetLastError(WSAETIMEDOUT_CODE);
        else
            nDone = SendSocket(m_socket, ack.constData() + nSent, nSize - nSent);
        if (nDone == SOCKET_ERROR) {
            // The record is queued all the same. A peer that has gone, or that does not read its
            // acknowledgements, gets no more of them: the link ends, and its lines are counted per
            // peer like those of the connections, so that a peer cannot fill the log with them.
            const int nError = WSAGetLastError();
            if (m_listener.TakeAckFailureLine(m_nAddress)) {
                Log().Log("Error sending ACK (%u of %u) (%u bytes) to socket %u - %s",
                          static_cast<unsigned>(nCall), static_cast<unsigned>(ACK_SEND_CALLS),
                          static_cast<unsigned>(nSize - nSent), static_cast<unsigned>(m_socket),
                          CSocketError(nError).GetText());
                Log().Log("");
            }
            return false;
        }
        nSent += nDone;
    }
    if (nSent < nSize) {
        Log().Log("Failed to send %u bytes to socket %u, giving up", static_cast<unsigned>(nSize),
                  static_cast<unsigned>(m_socket));
        return false;
    }
    return true;
}

void CAlarmLink::ReadMessages()
{
    for (;;) {
        char header[MESSAGE_HEADER::SIZE];
        if (!ReadHeader(header))
            return;
        const QByteArrayView headerBytes(header, sizeof(header));
        const std::uint32_t nLength = MessageFrame::ReadUInt32(headerBytes, 8);
        const std::uint32_t nType = MessageFrame::ReadUInt32(headerBytes, 16);
        const std::uint32_t nMinimum = MinimumFrameLength(nType);
        if (nLength < nMinimum || nLength > MessageFrame::MAX_FRAME_LENGTH) {
            // A peer can have this, and a cut-off frame, for the asking on every connection: they
            // are left to the connections whose lines are written.
            if (!m_bQuiet)
                Log().Log("Refusing message of %u bytes (type %u) from %s - it must have %u to %u bytes",
                          nLength, nType, m_strAddress, nMinimum, MessageFrame::MAX_FRAME_LENGTH);
            return;
        }
        // The frame's bytes count against the queue's budget before they are allocated, so that
        // links reading large frames at once stay within it between them; what a frame holds grows
        // with what has arrived of it, not with what its header claims.
        m_nMessageLength.store(nLength);
        CAlarmQueue::CReservation reservation;
        const qsizetype nFirst = std::min<qsizetype>(nLength, READ_CHUNK);
        if (!HasRoom(m_listener.GetQueue().Reserve(nFirst, reservation, m_nPeer), nLength))
            return;
        QByteArray frame;
        frame.reserve(nFirst);
        frame.append(header, sizeof(header));
        if (!ReadBody(frame, nLength, reservation))
            return;
        // Arrived whole: from now on the link answers before a new connection may close it.
        LinkState expected = LinkState::Reading;
        if (!m_state.compare_exchange_strong(expected, LinkState::Answering))
            return;

        if (nType == MSG_ALARM_RECORD) {
            // The queue takes the lines up to the empty one, never beyond the end of the frame.
            QString strText =
                MessageFrame::FromUtf16LE(QByteArrayView(frame).sliced(MessageFrame::TEXT_OFFSET));
            // Freed at once: a frame is held twice at most, and only for the moment of the copy.
            frame.clear();
            const CAlarmQueue::Result result =
                m_listener.GetQueue().QueueMessage(std::move(strText), std::move(reservation));
            if (result == CAlarmQueue::Result::Full) {
                // Not acknowledged: the sender learns that the record was not taken.
                Log().Log("Alarm queue full - the record from %s is not taken", m_strAddress);
                return;
            }
            if (result == CAlarmQueue::Result::Closed)
                return;
        }
        if (!SendAck())
            return;
        if (!BecomeIdle())
            return;
    }
}

// ---- The listener -------------------------------------------------------------------------------------

CAlarmListener::CAlarmListener(CAlarmQueue& queue, const LISTENER_SETTINGS& settings)
    : m_queue(queue), m_settings(settings)
{
    m_listenerEvent.Create();
    m_inlineBuffer.resize(INLINE_BYTES);
}

CAlarmListener::~CAlarmListener()
{
    Close();
}

bool CAlarmListener::IsAllowedPeer(std::uint32_t nAddress) const
{
    return std::any_of(m_settings.allowedPeers.cbegin(), m_settings.allowedPeers.cend(),
                       [nAddress](const IPV4_RANGE& range) { return range.Contains(nAddress); });
}

std::uint64_t CAlarmListener::GetLinkThreadsStarted(LinkPeer nPeer) const
{
    std::lock_guard lock(GetGlobalLocks().LinkLock());
    const auto it = m_linkThreadsOfPeer.find(nPeer);
    return it == m_linkThreadsOfPeer.end() ? 0 : it->second;
}

int CAlarmListener::GetActiveLinks() const
{
    std::lock_guard lock(GetGlobalLocks().LinkLock());
    return static_cast<int>(m_activeLinks.size());
}

int CAlarmListener::GetIdleLinks() const
{
    std::lock_guard lock(GetGlobalLocks().LinkLock());
    return static_cast<int>(
        std::count_if(m_activeLinks.cbegin(), m_activeLinks.cend(),
                      [](const std::unique_ptr<CAlarmLink>& pLink) { return pLink->IsIdle(); }));
}

int CAlarmListener::GetReadingLinks() const
{
    std::lock_guard lock(GetGlobalLocks().LinkLock());
    return static_cast<int>(
        std::count_if(m_activeLinks.cbegin(), m_activeLinks.cend(),
                      [](const std::unique_ptr<CAlarmLink>& pLink) { return pLink->IsReading(); }));
}

BOOL CAlarmListener::Bind()
{
    const std::uint16_t nPort = m_settings.Port();
    Log().Log("Initialising listener on port %d", static_cast<int>(nPort));
    for (const QString& strEntry : m_settings.astrInvalidPeers)
        Log().Log("Ignoring ALLOWED_PEERS entry '%s' - no IPv4 address or range", strEntry);

    const std::optional<std::uint32_t> nAddress =
        ResolveIPv4(ToAnsi(m_settings.strBindAddress).toStdString());
    if (!nAddress) {
        Log().Log("No IPv4 address for LISTEN_ADDRESS '%s' - %s", m_settings.strBindAddress,
                  CSocketError(WSAGetLastError()).GetText());
        return FALSE;
    }

    m_socket = CreateTcpSocket();
    Log().Trace(4, "Socket %d created", m_socket);
    if (m_socket == INVALID_SOCKET)
        return FALSE;
    CSocketOptions options(m_socket);
    options.SetReceiveTimeout(m_settings.nTimeoutSeconds);
    options.SetSendTimeout(m_settings.nTimeoutSeconds);
    // A restarted service binds its port at once, although connections of the last run may still
    // linger in TIME_WAIT; unlike Windows, Linux lets no second listener onto the port for it.
    const int nReuse = 1;
    SetSocketOption(m_socket, SocketOption::ReuseAddress, &nReuse, sizeof(nReuse));
    // Every connection is accepted with a reset on close, until it is served: the many that are
    // closed again at once (gone, refused) cost no call more.
    m_bAcceptedReset = SetResetOnClose(m_socket) == 0;

    if (BindSocket(m_socket, *nAddress, nPort) == SOCKET_ERROR) {
        Log().LogWsaError("Socket Bind failure.");
        ::CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
        return FALSE;
    }
    Log().Trace(4, "Socket %d bound to port %d", m_socket, static_cast<int>(nPort));
    const std::optional<std::uint16_t> nBound = GetLocalPort(m_socket);
    Log().Trace(4, "Get local socket name status %d", nBound ? 0 : SOCKET_ERROR);
    if (!nBound) {
        Log().LogWsaError("Failed to get Socket name.");
        ::CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
        return FALSE;
    }
    m_nBoundPort = *nBound;
    Log().Log("Bound to %s port %d", AddressText(*nAddress), static_cast<int>(m_nBoundPort));
    return TRUE;
}

BOOL CAlarmListener::Start()
{
    m_bListening.store(false);
    m_bClosing.store(false);
    if (!Bind())
        return FALSE;
    try {
        m_thread = std::thread(&CAlarmListener::ListenerThreadProc, this);
    } catch (const std::system_error& e) {
        Log().Log("Error starting the listener thread - %s", QString::fromLocal8Bit(e.what()));
        ::CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
        return FALSE;
    }
    m_listenerEvent.Wait(INFINITE);
    return IsListening();
}

void CAlarmListener::ListenerThreadProc(CAlarmListener* pListener)
{
    pListener->m_nThreadId.store(GetCurrentThreadId());
    SetCurrentThreadName(QStringLiteral("Alarms Listener"));
    pListener->ListenLoop();
    pListener->m_nThreadId.store(0);
    pListener->m_listenerEvent.Set();
}

void CAlarmListener::ListenLoop()
{
    const int nStatus = ListenSocket(m_socket, INT_MAX);
    Log().Trace(4, "Listening on Socket %d : Status %d", m_socket, nStatus);
    Log().Trace(4, "");
    if (nStatus == SOCKET_ERROR) {
        Log().LogWsaError("::listen() failure");
        return;
    }
    // Accepts return at once when the queue is empty: each wake-up takes every connection that
    // waits, and only the wait for traffic blocks.
    const bool bBursts = SetSocketNonBlocking(m_socket, true) == 0;
    m_bListening.store(true);
    m_listenerEvent.Set();
    Log().Log("Listening...");

    while (m_bListening.load() && !m_bClosing.load()) {
        // A place may free while nobody connects: with connections waiting for one, the listener
        // looks again now and then. Otherwise the time-out only brings the counts of the log up
        // to date.
        WaitForTraffic(!m_waiting.empty()
                           ? ROOM_POLL_MS
                           : static_cast<int>(std::min(m_settings.nTimeoutSeconds, 3600U)) * 1000);
        if (m_bClosing.load())
            break;
        // A listening socket that stays blocking takes one connection a wake-up, when one waits.
        const bool bRefused = bBursts                                  ? AcceptConnections(ACCEPT_BURST)
                              : WaitForSocket(m_socket, false, 0) == 1 ? AcceptConnections(1)
                                                                       : false;
        DeleteFinishedLinks();
        ServeWaiting();
        // A refusal had its counts logged before its connection was closed; logged here, they
        // would depend on whether the peer had moved on (and its clock with it) meanwhile.
        if (!bRefused)
            LogRefusalCounts(false);
        LogConnectionCounts(false);
        LogGoneCounts(false);
        LogAckFailureCounts(false);
    }
    m_bListening.store(false);
    // The connections still waiting are reset unread.
    m_waiting.clear();
    LogRefusalCounts(true);
    LogConnectionCounts(true);
    LogGoneCounts(true);
    DeleteAllLinks();
    LogAckFailureCounts(true);
}

void CAlarmListener::WaitForTraffic(int nTimeoutMs)
{
    // The served links without a thread: only this thread starts threads and moves such links out
    // of the active list, so they stay until it has looked at them.
    m_unreadLinks.clear();
    {
        std::lock_guard lock(GetGlobalLocks().LinkLock());
        for (const std::unique_ptr<CAlarmLink>& pLink : m_activeLinks) {
            if (!pLink->HasThread())
                m_unreadLinks.push_back(pLink.get());
        }
    }
    m_watched.assign(1, SOCKET_WAIT{m_socket});
    for (CAlarmLink* pLink : m_unreadLinks)
        m_watched.push_back(SOCKET_WAIT{pLink->GetSocket()});
    if (WaitForSockets(m_watched.data(), static_cast<int>(m_watched.size()), nTimeoutMs) == SOCKET_ERROR) {
        Log().LogWsaError("Error waiting for connections");
        std::this_thread::sleep_for(ACCEPT_RETRY_PAUSE);
        return;
    }
    for (size_t i = 0; i < m_unreadLinks.size(); ++i) {
        if (m_watched[i + 1].bReady)
            StartOrEndUnreadLink(m_unreadLinks[i]);
    }
}

bool CAlarmListener::AcceptConnections(int nMost)
{
    bool bRefused = false;
    for (int i = 0; i < nMost && !m_bClosing.load(); ++i) {
        auto pLink = std::make_unique<CAlarmLink>(*this);
        const CAlarmLink::Accepted accepted = pLink->Accept(m_socket);
        if (accepted != CAlarmLink::Accepted::Failed)
            m_nAccepted.fetch_add(1);
        switch (accepted) {
        case CAlarmLink::Accepted::Taken:
            // Every new connection goes through the room, behind those that wait already.
            m_waiting.push_back(WAITING_LINK{std::move(pLink), CClock::Get().TickCount()});
            break;
        case CAlarmLink::Accepted::Refused:
            bRefused = true;
            break;
        case CAlarmLink::Accepted::Gone:
            CountGone(pLink->GetAddress());
            break;
        case CAlarmLink::Accepted::Failed: {
            const int nError = WSAGetLastError();
            // The queue is empty (or a blocking socket's time-out ran out), or the listener closes.
            if (m_bClosing.load() || nError == WSAEWOULDBLOCK_CODE || nError == WSAETIMEDOUT_CODE)
                return bRefused;
            if (nError == WSAEINVAL_CODE || nError == WSAENOTSOCK_CODE) {
                Log().LogWsaError("::accept() failure");
                m_bListening.store(false);
                return bRefused;
            }
            // Short of descriptors or memory, or a connection that was reset before it was taken:
            // the listener keeps going.
            Log().LogWsaError("::accept() failure - still listening");
            std::this_thread::sleep_for(ACCEPT_RETRY_PAUSE);
            return bRefused;
        }
        }
    }
    return bRefused;
}

void CAlarmListener::Serve(std::unique_ptr<CAlarmLink> pLink)
{
    CAlarmLink* pServed = pLink.get();
    {
        std::lock_guard lock(GetGlobalLocks().LinkLock());
        m_activeLinks.push_back(std::move(pLink));
    }
    // A sender writes as soon as it has connected: its thread starts at once. A link that has
    // brought nothing yet waits for its first bytes without one (WaitForTraffic).
    StartOrEndUnreadLink(pServed);
}

void CAlarmListener::StartOrEndUnreadLink(CAlarmLink* pLink)
{
    const SocketPeek peek = pLink->Peek();
    if (HasPeerGone(peek))
        EndUnreadLink(pLink, peek);
    else if (peek != SocketPeek::Empty && !pLink->HasTakenInline())
        TakeInlineOrStartThread(pLink);
    else if (peek != SocketPeek::Empty)
        StartLinkThread(pLink);
}

void CAlarmListener::TakeInlineOrStartThread(CAlarmLink* pLink)
{
    // A sender writes its record whole right after it has connected, and one that goes without
    // waiting for the answer would otherwise cost a thread for one record: it is taken here.
    const CAlarmLink::TAKEN taken = pLink->TakeWholeFrames(true);
    if (!taken.bAcked) {
        // The records are queued all the same; a peer that has gone, or takes no answer, ends.
        if (TakeAckFailureLine(pLink->GetAddress()))
            Log().Log("Error sending ACK (0 of %u) (%u bytes) to socket %u - %s",
                      static_cast<unsigned>(ACK_SEND_CALLS),
                      static_cast<unsigned>(taken.nFrames * MESSAGE_HEADER::SIZE),
                      static_cast<unsigned>(pLink->GetSocket()), CSocketError(WSAGetLastError()).GetText());
        EndUnreadLink(pLink, SocketPeek::Reset);
        return;
    }
    switch (taken.rest) {
    case CAlarmLink::Rest::None: {
        // It has delivered: it keeps its place as a link that has, and waits for more or its end.
        pLink->BecomeIdleUnread();
        const SocketPeek peek = pLink->Peek();
        if (HasPeerGone(peek))
            EndUnreadLink(pLink, peek);
        else if (peek == SocketPeek::Bytes)
            StartLinkThread(pLink);
        return;
    }
    case CAlarmLink::Rest::Part:
        if (pLink->HasPeerEnded()) {
            EndCutOffLink(pLink, taken);
            return;
        }
        break;
    default:
        break;
    }
    StartLinkThread(pLink);
}

void CAlarmListener::StartLinkThread(CAlarmLink* pLink)
{
    if (pLink->StartThread()) {
        m_nLinkThreads.fetch_add(1);
        std::lock_guard lock(GetGlobalLocks().LinkLock());
        ++m_linkThreadsOfPeer[pLink->GetPeer()];
        return;
    }
    std::unique_ptr<CAlarmLink> pFailed;
    {
        std::lock_guard lock(GetGlobalLocks().LinkLock());
        for (auto it = m_activeLinks.begin(); it != m_activeLinks.end(); ++it) {
            if (it->get() == pLink) {
                pFailed = std::move(*it);
                m_activeLinks.erase(it);
                break;
            }
        }
    }
    if (pFailed)
        pFailed->Shutdown();
}

void CAlarmListener::EndUnreadLink(CAlarmLink* pLink, SocketPeek peek)
{
    if (!pLink->HasTakenInline())
        m_nGone.fetch_add(1);
    pLink->EndUnread(peek);
    MoveToFinished(pLink);
}

void CAlarmListener::EndCutOffLink(CAlarmLink* pLink, const CAlarmLink::TAKEN& taken)
{
    pLink->EndCutOff(taken);
    MoveToFinished(pLink);
}

std::optional<QString> CAlarmListener::MakeRoomFor(const CAlarmLink& newcomer, QString& strClosed)
{
    std::lock_guard lock(GetGlobalLocks().LinkLock());
    const LinkPeer nPeer = newcomer.GetPeer();
    const bool bLocal = IsLocalPeer(nPeer);
    const auto isFromPeer = [nPeer](const std::unique_ptr<CAlarmLink>& pLink) {
        return pLink->GetPeer() == nPeer;
    };
    const auto isRemote = [](const std::unique_ptr<CAlarmLink>& pLink) {
        return !IsLocalPeer(pLink->GetPeer());
    };
    // Only this thread adds links, so the counts cannot grow before the new link is served.
    const int nFromPeer =
        static_cast<int>(std::count_if(m_activeLinks.cbegin(), m_activeLinks.cend(), isFromPeer));
    const int nRemote =
        static_cast<int>(std::count_if(m_activeLinks.cbegin(), m_activeLinks.cend(), isRemote));
    const int nAll = static_cast<int>(m_activeLinks.size());
    const int nReserve = std::clamp(m_settings.nLocalReserve, 0, m_settings.nMaxLinks);
    const bool bPeerFull = nFromPeer >= m_settings.nMaxLinksPerPeer;
    const bool bRemoteFull = !bLocal && nRemote >= m_settings.nMaxLinks - nReserve;
    if (!bPeerFull && !bRemoteFull && nAll < m_settings.nMaxLinks)
        return std::nullopt;
    // The narrowest full scope gives the link to close: the peer's own links first (closing one
    // of them makes room in all as well), then, for another computer, the links of other
    // computers, so that it never takes a place kept for this computer.
    const QString strScope =
        bPeerFull ? Format("%d connections from %s are open (MAX_LINKS_PER_PEER)",
                           m_settings.nMaxLinksPerPeer, PeerText(nPeer))
        : bRemoteFull
            ? Format("%d connections from other computers are open (MAX_LINKS, less %d kept for this "
                     "computer)",
                     m_settings.nMaxLinks - nReserve, nReserve)
            : Format("%d connections are open (MAX_LINKS)", m_settings.nMaxLinks);
    const auto isInScope = [&](const std::unique_ptr<CAlarmLink>& pLink) {
        return bPeerFull ? isFromPeer(pLink) : bRemoteFull ? isRemote(pLink) : true;
    };
    // Closes the first link of the scope, in the order of key, that passes isCandidate and may be
    // closed. Each key is taken once, before ordering: the links' own threads change them all the
    // time, and a sort whose comparisons change their answers reads outside its range. A link that
    // has changed its state since it was looked at stays; the next one goes.
    using LinkIterator = std::list<std::unique_ptr<CAlarmLink>>::iterator;
    const auto closeFirst = [&](auto isCandidate, auto key, CAlarmLink::CloseWhen when,
                                const QString& strWhy) {
        std::vector<std::pair<std::uint64_t, LinkIterator>> candidates;
        for (auto it = m_activeLinks.begin(); it != m_activeLinks.end(); ++it) {
            if (isInScope(*it) && isCandidate(**it))
                candidates.emplace_back(key(**it), it);
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [nKey, it] : candidates) {
            if (!(*it)->CloseForNewConnection(when))
                continue;
            strClosed = Format("Closing link from %s for a connection from %s - %s", (*it)->GetAddressText(),
                               newcomer.GetAddressText(), strWhy);
            // Out of the count at once; its thread ends on the closed connection, and the link is
            // deleted with the finished ones.
            m_finishedLinks.splice(m_finishedLinks.end(), m_activeLinks, it);
            return true;
        }
        return false;
    };
    // Slow links first: their messages hold a place without coming, or cannot arrive in their
    // time; then the link idle longest, then one whose peer leaves its acknowledgements unread (a
    // sender that reads them never keeps the connection from taking one). A link keeps its place
    // against its own peer while it has waited less than nKeepIdleSeconds since it delivered a
    // message or was taken in (a sender writes its first message right after it has connected:
    // the next connection of its account must not take the place from under it), and a message
    // that keeps pace is never cut: the new connection waits for a place instead.
    const std::uint64_t nNow = CClock::Get().TickCount();
    const std::uint64_t nKeepMs = m_settings.nKeepIdleSeconds * 1000ULL;
    const auto paceDue = [](const CAlarmLink& link) { return link.GetPaceDue(); };
    if (closeFirst([nNow](const CAlarmLink& link) { return link.IsBehindPace(nNow); }, paceDue,
                   CAlarmLink::CloseWhen::Reading,
                   Format("it brings less than %u bytes a second and %s", m_settings.nMinBytesPerSecond,
                          strScope)) ||
        closeFirst([nNow](const CAlarmLink& link) { return link.CannotArriveInTime(nNow); }, paceDue,
                   CAlarmLink::CloseWhen::Reading,
                   Format("its message cannot arrive within %u seconds at the rate it comes and %s",
                          m_settings.nTimeoutSeconds, strScope)) ||
        closeFirst(
            [&](const CAlarmLink& link) {
                return link.GetPeer() != nPeer || nNow - link.GetIdleSinceTick() >= nKeepMs;
            },
            [](const CAlarmLink& link) { return link.GetIdleSince(); }, CAlarmLink::CloseWhen::Idle,
            Format("it has waited longest for a message and %s", strScope)) ||
        closeFirst([](const CAlarmLink& link) { return link.IsAckStalled(); },
                   [](const CAlarmLink& link) { return link.GetIdleSince(); },
                   CAlarmLink::CloseWhen::AckStalled,
                   Format("it does not read its acknowledgements and %s", strScope)))
        return std::nullopt;
    return strScope;
}

void CAlarmListener::ServeWaiting()
{
    const std::uint64_t nNow = CClock::Get().TickCount();
    // The connections ahead that go on waiting, of each peer and in all: the room holds as many
    // as the places.
    std::unordered_map<LinkPeer, int> waitingOfPeer;
    int nWaiting = 0;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        CAlarmLink& link = *it->pLink;
        // A connection that its peer has closed or reset before it was served has been given up:
        // it is closed unread and counted, so that a peer that connects and goes again costs the
        // connections behind it neither room nor time.
        const SocketPeek peek = link.Peek();
        if (HasPeerGone(peek)) {
            CountGone(link.GetAddress());
            it = m_waiting.erase(it);
            continue;
        }
        // So is one whose peer sent something and went meanwhile: what came whole is taken first.
        if (peek == SocketPeek::Bytes && !link.HasTakenInline() && link.HasPeerEnded()) {
            const CAlarmLink::TAKEN taken = link.TakeFramesOfEndedPeer();
            if (!taken.LeavesWorkForAThread()) {
                CountGone(link.GetAddress());
                it = m_waiting.erase(it);
                continue;
            }
        }
        QString strClosed;
        const std::optional<QString> strFull = MakeRoomFor(link, strClosed);
        if (!strFull) {
            std::unique_ptr<CAlarmLink> pLink = std::move(it->pLink);
            it = m_waiting.erase(it);
            pLink->Admit(strClosed);
            Serve(std::move(pLink));
            continue;
        }
        int& nOfPeer = waitingOfPeer[link.GetPeer()];
        const bool bRoomFull = nOfPeer >= m_settings.nMaxLinksPerPeer || nWaiting >= m_settings.nMaxLinks;
        if (bRoomFull || nNow - it->nSince >= m_settings.nRoomWaitMs) {
            // Everything the listener makes of the refusal is done before the peer sees the reset.
            LogRefusal(link.GetAddress(), link.GetAddressText(), *strFull);
            link.Refuse();
            it = m_waiting.erase(it);
            continue;
        }
        ++nOfPeer;
        ++nWaiting;
        ++it;
    }
}

bool CAlarmListener::TakeAckFailureLine(std::uint32_t nAddress)
{
    const std::uint32_t nPeer = ComputerOf(nAddress);
    const std::uint64_t nNow = CClock::Get().TickCount();
    std::lock_guard lock(m_ackFailuresMutex);
    const auto it = m_ackFailures.find(nPeer);
    if (it != m_ackFailures.end() && nNow - it->second.nLoggedAt < REFUSAL_LOG_INTERVAL_MS) {
        ++it->second.nSince;
        return false;
    }
    if (it != m_ackFailures.end())
        LogAckFailuresNotLogged(nPeer, it->second);
    m_ackFailures[nPeer] = PEER_ACK_FAILURES{nNow, FormatNow(), 0};
    return true;
}

void CAlarmListener::LogAckFailuresNotLogged(std::uint32_t nPeer, const PEER_ACK_FAILURES& failures)
{
    if (failures.nSince > 0)
        Log().Log("Acknowledgements to %s failed %u more times since %s - not logged one by one",
                  ComputerText(nPeer), failures.nSince, failures.strLoggedAt);
}

void CAlarmListener::LogAckFailureCounts(bool bAll)
{
    std::lock_guard lock(m_ackFailuresMutex);
    EndDueIntervals(
        m_ackFailures, bAll, [](const PEER_ACK_FAILURES& failures) { return failures.nLoggedAt; },
        [this](std::uint32_t nPeer, const PEER_ACK_FAILURES& failures) {
            LogAckFailuresNotLogged(nPeer, failures);
        });
}

bool CAlarmListener::TakeConnectionLines(LinkPeer nPeer, bool bClosedOther)
{
    const std::uint64_t nNow = CClock::Get().TickCount();
    const auto it = m_connections.find(nPeer);
    if (it != m_connections.end() && nNow - it->second.nLoggedAt < REFUSAL_LOG_INTERVAL_MS) {
        ++it->second.nSince;
        if (bClosedOther)
            ++it->second.nClosedOthers;
        return false;
    }
    if (it != m_connections.end() && it->second.nSince > 0)
        LogConnectionCount(nPeer, it->second);
    m_connections[nPeer] = PEER_CONNECTIONS{nNow, FormatNow(), 0, 0};
    m_nNextConnectionCheck = std::min(m_nNextConnectionCheck, nNow + REFUSAL_LOG_INTERVAL_MS);
    return true;
}

void CAlarmListener::LogConnectionCounts(bool bAll)
{
    const std::uint64_t nNow = CClock::Get().TickCount();
    if (m_connections.empty() || (!bAll && nNow < m_nNextConnectionCheck))
        return;
    m_nNextConnectionCheck = EndDueIntervals(
        m_connections, bAll, [](const PEER_CONNECTIONS& connections) { return connections.nLoggedAt; },
        [this](LinkPeer nPeer, const PEER_CONNECTIONS& connections) {
            if (connections.nSince > 0)
                LogConnectionCount(nPeer, connections);
        });
}

void CAlarmListener::LogConnectionCount(LinkPeer nPeer, const PEER_CONNECTIONS& connections)
{
    if (connections.nClosedOthers > 0)
        Log().Log("Connections from %s accepted %u more times since %s, closing another link %u times - not "
                  "logged one by one",
                  PeerText(nPeer), connections.nSince, connections.strLoggedAt, connections.nClosedOthers);
    else
        Log().Log("Connections from %s accepted %u more times since %s - not logged one by one",
                  PeerText(nPeer), connections.nSince, connections.strLoggedAt);
}

void CAlarmListener::CountGone(std::uint32_t nAddress)
{
    m_nGone.fetch_add(1);
    const std::uint32_t nComputer = ComputerOf(nAddress);
    const auto it = m_gone.find(nComputer);
    if (it != m_gone.end()) {
        ++it->second.nCount;
        return;
    }
    // The first of an interval: its time is taken once for the line that counts them all.
    const std::uint64_t nNow = CClock::Get().TickCount();
    m_gone.emplace(nComputer, PEER_GONE{nNow, FormatNow(), 1});
    m_nNextGoneCheck = std::min(m_nNextGoneCheck, nNow + REFUSAL_LOG_INTERVAL_MS);
}

void CAlarmListener::LogGoneCounts(bool bAll)
{
    if (m_gone.empty())
        return;
    const std::uint64_t nNow = CClock::Get().TickCount();
    if (!bAll && nNow < m_nNextGoneCheck)
        return;
    m_nNextGoneCheck = EndDueIntervals(
        m_gone, bAll, [](const PEER_GONE& gone) { return gone.nSince; },
        [](std::uint32_t nComputer, const PEER_GONE& gone) {
            // Their account cannot be told: the kernel names no owner for an end that its program
            // has closed.
            Log().Log("Connections from %s closed by their peer before they were served %u times since %s - "
                      "not logged one by one",
                      ComputerText(nComputer), gone.nCount, gone.strSince);
        });
}

void CAlarmListener::LogRefusal(std::uint32_t nAddress, const QString& strAddress, const QString& strReason)
{
    const std::uint64_t nNow = CClock::Get().TickCount();
    const auto it = m_refusals.find(nAddress);
    if (it != m_refusals.end() && nNow - it->second.nLoggedAt < REFUSAL_LOG_INTERVAL_MS) {
        ++it->second.nSince;
        it->second.strReason = strReason;
    } else {
        const unsigned nRefusals = (it == m_refusals.end() ? 0 : it->second.nSince) + 1;
        if (!TakeRefusalLine(nNow)) {
            // Counted in the interval's line; the peer is not remembered, so that the addresses
            // of a flood take no memory either.
            m_refusalMinute.nUnlogged += nRefusals;
            if (it != m_refusals.end())
                m_refusals.erase(it);
            m_nNextRefusalCheck =
                std::min(m_nNextRefusalCheck, m_refusalMinute.nStart + REFUSAL_LOG_INTERVAL_MS);
        } else {
            if (nRefusals == 1)
                Log().Log("Connection from %s refused - %s", strAddress, strReason);
            else
                Log().Log("Connection from %s refused %u times since %s - %s", strAddress, nRefusals,
                          it->second.strLoggedAt, strReason);
            m_refusals[nAddress] = PEER_REFUSALS{nNow, FormatNow(), 0, strReason};
            m_nNextRefusalCheck = std::min(m_nNextRefusalCheck, nNow + REFUSAL_LOG_INTERVAL_MS);
        }
    }
    LogRefusalCounts(false);
}

void CAlarmListener::LogRefusalCounts(bool bAll)
{
    if (m_refusals.empty() && m_refusalMinute.nUnlogged == 0)
        return;
    const std::uint64_t nNow = CClock::Get().TickCount();
    if (!bAll && nNow < m_nNextRefusalCheck)
        return;
    m_nNextRefusalCheck = std::numeric_limits<std::uint64_t>::max();
    for (auto it = m_refusals.begin(); it != m_refusals.end();) {
        PEER_REFUSALS& refusals = it->second;
        const bool bDue = nNow - refusals.nLoggedAt >= REFUSAL_LOG_INTERVAL_MS;
        if (refusals.nSince > 0 && (bDue || bAll)) {
            if (!TakeRefusalLine(nNow)) {
                m_refusalMinute.nUnlogged += refusals.nSince;
                it = m_refusals.erase(it);
                continue;
            }
            Log().Log("Connection from %s refused %u times since %s - %s", AddressText(it->first),
                      refusals.nSince, refusals.strLoggedAt, refusals.strReason);
            refusals = PEER_REFUSALS{nNow, FormatNow(), 0, refusals.strReason};
        } else if (bDue) {
            // Quiet for a whole interval: its next refusal is logged as a first one.
            it = m_refusals.erase(it);
            continue;
        }
        m_nNextRefusalCheck = std::min(m_nNextRefusalCheck, refusals.nLoggedAt + REFUSAL_LOG_INTERVAL_MS);
        ++it;
    }
    if (m_refusalMinute.nUnlogged > 0) {
        if (bAll || nNow - m_refusalMinute.nStart >= REFUSAL_LOG_INTERVAL_MS)
            EndRefusalMinute(nNow);
        else
            m_nNextRefusalCheck =
                std::min(m_nNextRefusalCheck, m_refusalMinute.nStart + REFUSAL_LOG_INTERVAL_MS);
    }
}

bool CAlarmListener::TakeRefusalLine(std::uint64_t nNow)
{
    if (m_refusalMinute.nLines == 0 || nNow - m_refusalMinute.nStart >= REFUSAL_LOG_INTERVAL_MS)
        EndRefusalMinute(nNow);
    if (m_refusalMinute.nLines >= REFUSAL_LINES_PER_MINUTE)
        return false;
    ++m_refusalMinute.nLines;
    return true;
}

void CAlarmListener::EndRefusalMinute(std::uint64_t nNow)
{
    if (m_refusalMinute.nUnlogged > 0)
        Log().Log(
            "Connections refused %u more times since %s - more than %d refusal lines a minute are not logged",
            m_refusalMinute.nUnlogged, m_refusalMinute.strStart, REFUSAL_LINES_PER_MINUTE);
    m_refusalMinute = REFUSAL_MINUTE{nNow, FormatNow(), 0, 0};
}

void CAlarmListener::MoveToFinished(CAlarmLink* pLink)
{
    std::lock_guard lock(GetGlobalLocks().LinkLock());
    for (auto it = m_activeLinks.begin(); it != m_activeLinks.end(); ++it) {
        if (it->get() == pLink) {
            m_finishedLinks.splice(m_finishedLinks.end(), m_activeLinks, it);
            return;
        }
    }
}

void CAlarmListener::DeleteFinishedLinks()
{
    std::list<std::unique_ptr<CAlarmLink>> finished;
    {
        std::lock_guard lock(GetGlobalLocks().LinkLock());
        // A link closed for room may have a thread that has not seen the close yet (or not even
        // begun to run): it stays for a later round, so that the listener never waits for it.
        for (auto it = m_finishedLinks.begin(); it != m_finishedLinks.end();) {
            const auto next = std::next(it);
            if (!(*it)->HasThread() || (*it)->HasThreadEnded())
                finished.splice(finished.end(), m_finishedLinks, it);
            it = next;
        }
    }
    // Deleting joins their threads outside the lock.
    finished.clear();
}

void CAlarmListener::DeleteAllLinks()
{
    std::list<std::unique_ptr<CAlarmLink>> links;
    {
        std::lock_guard lock(GetGlobalLocks().LinkLock());
        links.splice(links.end(), m_activeLinks);
        links.splice(links.end(), m_finishedLinks);
        // A link object is never freed while its thread still uses it: the threads are made to
        // end first, and deleting waits for them.
        for (const std::unique_ptr<CAlarmLink>& pLink : links)
            pLink->Interrupt();
    }
    links.clear();
}

void CAlarmListener::CloseSocket()
{
    m_bClosing.store(true);
    m_bListening.store(false);
    // Shutting the listening socket down makes the pending accept fail; it is closed once the
    // listener thread has ended, so its number cannot be taken by another socket meanwhile.
    if (m_socket != INVALID_SOCKET)
        ShutdownSocket(m_socket, SocketShutdown::Both);
}

void CAlarmListener::Close()
{
    CloseSocket();
    if (m_thread.joinable())
        m_thread.join();
    DeleteAllLinks();
    if (m_socket != INVALID_SOCKET) {
        ::CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
}
