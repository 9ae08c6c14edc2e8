// The alarm listener: the alarms service's TCP server. It listens on MESSAGE_PORT of the
// configuration file, accepts each connection of a console's alarm sender and serves it on a link
// with a thread of its own from its first bytes on. A link reads framed messages one after the
// other, hands the text of every alarm record to the alarm queue and answers each message with the
// 20-byte acknowledgement.
//
// What the listener takes: connections from the peers of ALLOWED_PEERS only (this computer by
// default), at most MAX_LINKS at once and MAX_LINKS_PER_PEER from one peer, and frames of at
// least the header (an alarm record at least the header and its text-form and result words) and
// at most MessageFrame::MAX_FRAME_LENGTH bytes. A frame outside that closes its link and nothing
// else. A link reads until its whole frame has arrived, however the network splits it; a
// connection without traffic stays open, but a frame that has not arrived whole within the
// receive time-out (60 seconds) from its first byte ends its link.
//
// Places are shared out by who asks. A connection from this computer counts against the account
// that owns its socket, which the kernel tells (platform/net/SocketOwner.h): a local user who binds
// to many loopback addresses gets no more links than one who binds to one, and cannot take the
// places of another account. Other computers count by address, and they cannot take the last
// nLocalReserve places: those are kept for this computer. When the links are full, in all, for
// other computers or for the peer, a new connection closes a link of the full scope, so that
// nobody can hold every place by sending slowly or by connecting and staying: first a link whose
// message falls behind (it brings less than nMinBytesPerSecond, or could not arrive whole within
// its time even at four times the rate it has shown), then the one that has waited longest for its
// next message. A link that has delivered a message, or has just been taken in, is kept for its
// own peer while it has waited less than nKeepIdleSeconds, and a message that keeps pace is never
// cut: a console that sends now and then over its kept connection keeps it beside any number of
// other local senders, and the next connection of its account cannot take its new connection from
// under it before it has written its record. A connection that finds no link to close waits for
// a place, first come first served, up to nRoomWaitMs, and only then is refused. Links closed for
// room and refused connections are reset rather than ended in order, so that their peer knows that
// the service read nothing of what it sent since its last acknowledgement; the console's sender
// then sends it again. Refusals are logged once per peer and then as a count at most once a
// minute, and in all at most REFUSAL_LINES_PER_MINUTE lines a minute and one line counting the
// rest, so that a flood of them from any number of addresses cannot fill the disk. Accepted
// connections are logged in full once a minute per peer (an account of this computer, or another
// computer), the others counted in one line that names the peer, and acknowledgements that could
// not be sent once a minute per computer, so that a connection loop cannot fill it either. A link
// whose acknowledgement cannot be sent ends.
//
// The accept queue is the kernel's, and one for all: a connection that finds it full waits a
// second or more before the system tries again, so a program that connects and closes in a loop
// would keep a console out if the listener took connections slower than it makes them. The
// listener therefore takes every connection that waits at each wake-up (a non-blocking listening
// socket), and a connection whose peer has closed or reset it already costs it no more than the
// accept, one look and the close: no account is looked up, no line is written (such connections
// are counted per computer, once a minute) and no thread is started. The same holds for one whose
// peer has sent something and then ended its side (a sender that went without reading its
// acknowledgement): the whole frames it sent are queued and answered there and then, as its link
// would have done, and whatever is left of a frame can never come. Accepted connections come with a
// reset on close (set on the listening socket) until they are served. A served link takes the
// whole frames that have come when it is first looked at in the same way, and gets its thread only
// when more comes, a frame comes in pieces or the queue has no room; it ends without one when its
// peer goes first. The listener watches such links with the listening socket, never waits for a
// thread to start or to end, and takes at most INLINE_FRAMES frames of INLINE_BYTES from a served
// connection at once, so that no connection holds the others up; of one whose peer has gone it takes
// all, a look at a time, since no more can come and no thread need wait for it. The owner of a
// connection is asked over one netlink socket that stays open.
//
// Threads: the listener thread accepts and watches the links that have brought nothing yet; each
// link thread reads its connection. The lists of links are guarded by the link lock of
// CGlobalLocks. Closing shuts the listening socket and every connection down, so that every thread
// ends, and waits for them.
#pragma once

#include "Common/ProductKeys.h"
#include "alarmsvc/AlarmQueue.h"
#include "alarmsvc/Win32Event.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketOwner.h"
#include "platform/win32/Win32Types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

class CAlarmListener;
class CConfigFile;

// An IPv4 address range: the addresses that agree with the address in its first nBits bits.
struct IPV4_RANGE
{
    std::uint32_t nAddress = 0;
    int nBits = 32;

    bool Contains(std::uint32_t nPeer) const;
    // "a.b.c.d" or "a.b.c.d/bits" (0 to 32); nothing for any other text.
    static std::optional<IPV4_RANGE> Parse(const QString& strText);
};

// Whom a link counts against for MAX_LINKS_PER_PEER and for its share of the queue's budget: an
// account of this computer, or another computer by its address.
using LinkPeer = std::uint64_t;
// The peer of a connection from the address whose socket the account owns (nothing when that is not
// known). A local connection whose owner cannot be learned (its program has closed it already, or
// the kernel cannot say) shares one set of places with every other such connection: it gains no
// places of its own, and takes none of an account's.
LinkPeer PeerOf(std::uint32_t nAddress, std::optional<std::uint32_t> nOwner);
bool IsLocalPeer(LinkPeer nPeer);
// "192.168.1.5", "this computer (root)" or "this computer (account unknown)".
QString PeerText(LinkPeer nPeer);
// PeerOf the connection's address and the owner of its other end.
LinkPeer PeerOfConnection(const TCP_CONNECTION_ENDS& ends);

struct LISTENER_SETTINGS
{
    // The port text of the configuration file; its decimal value is the port (0 for a text that
    // is no number: the system chooses).
    QString strPort = QString::fromUtf16(DEFAULT_ALARM_PORT);
    QString strBindAddress = QStringLiteral("0.0.0.0");
    QList<IPV4_RANGE> allowedPeers;
    // Entries of ALLOWED_PEERS that are no address or range; logged and left out.
    QStringList astrInvalidPeers;
    int nMaxLinks = 64;
    int nMaxLinksPerPeer = 8;
    // Of MAX_LINKS, the places that only connections from this computer may take.
    int nLocalReserve = 16;
    // Receive and send time-out of every connection.
    unsigned nTimeoutSeconds = 60;
    // A link in the middle of a message that has brought less than this many bytes a second, over
    // the last nPaceWindowSeconds, gives way to a new connection when its scope is full.
    unsigned nMinBytesPerSecond = 1024;
    unsigned nPaceWindowSeconds = 10;
    // A link keeps its place against a new connection of its own peer while it has waited less than
    // this since it delivered a message or was taken in.
    unsigned nKeepIdleSeconds = 1;
    // How long a new connection waits for a place when no link may be closed for it, before it is
    // refused with a reset; short, because the console's window waits for its record meanwhile
    // (the sender sends a refused record again at once and keeps no record waiting more than 2
    // seconds for a place), and longer than nKeepIdleSeconds, so that a place held by idle links
    // frees in time.
    unsigned nRoomWaitMs = 1500;
    // Whom an accepted connection counts against: PeerOf its address and the account that owns its
    // other end (GetPeerSocketOwner). Tests put in their own, for accounts and computers that they
    // cannot be.
    std::function<LinkPeer(const TCP_CONNECTION_ENDS&)> peerOf = PeerOfConnection;

    std::uint16_t Port() const;
    static LISTENER_SETTINGS FromConfig(const CConfigFile& config);
};

// The current local time as "Fri Jul 03 12:05:29 2009".
QString FormatNow();

class CAlarmLink
{
public:
    enum class Accepted
    {
        Taken,   // the connection of an allowed peer: Admit serves it
        Refused, // a peer not allowed: closed again
        Gone,    // its peer has closed or reset it already (what it sent whole is taken): closed again
        Failed,  // accept failed; WSAGetLastError has the code
    };
    // What is left on the connection once the whole frames that had come are taken (TakeWholeFrames).
    enum class Rest
    {
        None,    // nothing
        Part,    // the start of a frame, all that had come
        More,    // more than is taken at once: a frame beyond INLINE_BYTES, or frames beyond the count
        Invalid, // a frame whose length is out of bounds
        NoRoom,  // a record that the queue had no room for now, or the queue is closed
    };
    struct TAKEN
    {
        int nFrames = 0;
        Rest rest = Rest::None;
        // Part: the header itself was cut.
        bool bInHeader = false;
        // The acknowledgements of the frames taken were sent whole.
        bool bAcked = true;
        // The frames taken have left the connection.
        bool bRemoved = false;
        // Not acknowledged whole because the connection had no room for the answers: the peer is
        // still there and reads them slowly.
        bool bAckHadNoRoom = false;

        // Whether what is left needs a link's thread, which reads and waits for room.
        bool LeavesWorkForAThread() const { return rest == Rest::More || rest == Rest::NoRoom; }
    };

    explicit CAlarmLink(CAlarmListener& listener);
    // Waits for the link's thread to end, then shuts the link down; a connection that was never
    // served is reset.
    ~CAlarmLink();
    CAlarmLink(const CAlarmLink&) = delete;
    CAlarmLink& operator=(const CAlarmLink&) = delete;

    Accepted Accept(SOCKET listening);
    // Takes the accepted connection into service; strClosed is the line of the link that was
    // closed to make room for it, if any. Its thread starts once something has come (StartThread).
    void Admit(const QString& strClosed);
    // Closes a connection that is not served, with a reset.
    void Refuse();
    // Starts the link thread, without waiting for it; FALSE (logged) when it cannot be started.
    BOOL StartThread();
    bool HasThread() const { return m_thread.joinable(); }
    // Whether its thread is through with it.
    bool HasThreadEnded() const { return m_bThreadEnded.load(); }
    // What the connection holds now (PeekSocket); Closed when the link has closed it.
    SocketPeek Peek();
    // The connection, for the listener to watch while it has no thread; INVALID_SOCKET once closed.
    SOCKET GetSocket();
    // Whether the peer has ended its side of the connection: all it sent has come.
    bool HasPeerEnded();
    // Queues and answers the whole frames that have come, without waiting for anything (the
    // listener's thread), as ReadMessages would: at most INLINE_FRAMES of them and INLINE_BYTES in
    // all. The frames taken leave the connection when it is bServed, or when what is left goes to a
    // thread (More, NoRoom); otherwise the connection is about to be closed. Once per link, but for
    // TakeFramesOfEndedPeer.
    TAKEN TakeWholeFrames(bool bServed);
    // As TakeWholeFrames, for a connection whose peer has ended its side: all it sent is here and no
    // more can come, so its whole frames are taken a buffer at a time until none is left that fits
    // one (the kernel holds a bounded amount for it), and no thread has to read them.
    TAKEN TakeFramesOfEndedPeer();
    // Whether the listener has taken frames of it already (or tried).
    bool HasTakenInline() const { return m_bTakenInline; }
    // Ends a served link without a thread whose peer went in the middle of a frame (taken tells
    // where), with the lines its thread would have written.
    void EndCutOff(const TAKEN& taken);
    // The link has delivered without a thread: it waits for its next message from now on.
    void BecomeIdleUnread();
    // Ends a served link without a thread, whose peer has gone before sending anything, with the
    // lines its thread would have written.
    void EndUnread(SocketPeek peek);
    // The message loop of the connection (the link thread).
    void ReadMessages();
    // Logs "Link shutdown, socket = %d" and closes the connection if it is still open.
    void Shutdown();
    // Ends the connection's traffic, so that a thread blocked reading it goes on; the socket
    // stays the link's until Shutdown.
    void Interrupt();

    const QString& GetAddressText() const { return m_strAddress; }
    std::uint32_t GetAddress() const { return m_nAddress; }
    LinkPeer GetPeer() const { return m_nPeer; }
    // Waiting for its next message, with nothing of it come yet.
    bool IsIdle();
    // When the link last became idle, as a number that grows with every link that does: the
    // smallest has waited longest.
    std::uint64_t GetIdleSince() const { return m_nIdleSince.load(); }
    // In the middle of a message: from its first byte until it has arrived whole.
    bool IsReading() const { return m_state.load() == LinkState::Reading; }
    // Reading a message slower than the minimum rate, by the tick count nNow.
    bool IsBehindPace(std::uint64_t nNow) const { return IsReading() && nNow > m_nPaceDue.load(); }
    // Reading a message that could not arrive whole within its time, by the tick count nNow, even
    // at four times the rate it has brought so far (and never below the minimum rate).
    bool CannotArriveInTime(std::uint64_t nNow) const;
    std::uint64_t GetPaceDue() const { return m_nPaceDue.load(); }
    // The tick count when the link last became idle.
    std::uint64_t GetIdleSinceTick() const { return m_nIdleSinceTick.load(); }
    // When a link may be closed for a new connection.
    enum class CloseWhen
    {
        Idle,       // waiting for its next message
        Reading,    // in the middle of a message
        AckStalled, // its acknowledgement finds no room: the peer does not read them
    };
    // Closes the link to make room for a new connection when it is in that state; false (and the
    // link goes on) otherwise, and always once its message has arrived whole and is answered. The
    // peer sees a reset.
    bool CloseForNewConnection(CloseWhen when = CloseWhen::Idle);
    // Waiting for room to send an acknowledgement: its peer leaves them unread.
    bool IsAckStalled() const { return m_bAckStalled.load(); }
    // Whether the link's routine lines (connection, start, end) are written; the listener counts
    // the others.
    void SetQuiet(bool bQuiet) { m_bQuiet = bQuiet; }

private:
    enum class LinkState
    {
        Idle,      // waiting for a message, nothing of it read
        Reading,   // from the first byte of a message until it has arrived whole
        Answering, // queueing the message and sending its acknowledgement
        Closed,    // closed by the listener for a new connection
    };

    static void LinkThreadProc(CAlarmLink* pLink);
    // The link waits for its next message from now on; false when it has been closed.
    bool BecomeIdle();
    // As ReceiveSocket, but fails with WSAETIMEDOUT once the message's time is up.
    int ReceiveMessageBytes(char* pBuffer, int nLength);
    // Reads exactly the size of the buffer; FALSE (the reason logged where the rules want it) when
    // the link must end.
    bool ReadHeader(char* pBuffer);
    // Reads the rest of the frame, growing it and its reservation in the queue's budget as its
    // bytes arrive.
    bool ReadBody(QByteArray& frame, qsizetype nLength, CAlarmQueue::CReservation& reservation);
    // Counts bytes of the message towards the minimum rate.
    void KeepPace(int nBytes);
    // Whether the queue gave room for the frame; logs when it is full.
    bool HasRoom(CAlarmQueue::Result result, qsizetype nLength);
    // FALSE when the acknowledgement could not be sent whole: the link ends.
    bool SendAck();

    CAlarmListener& m_listener;
    std::mutex m_socketMutex;
    SOCKET m_socket = INVALID_SOCKET;
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bThreadEnded{false};
    // The link thread and the listener may change it at the same moment; whoever changes it from
    // Idle wins.
    std::atomic<LinkState> m_state{LinkState::Idle};
    std::atomic<std::uint64_t> m_nIdleSince{0};
    std::atomic<std::uint64_t> m_nIdleSinceTick{0};
    std::atomic<bool> m_bAckStalled{false};
    // The message being read: the tick count of its first byte, its length once its header has
    // come (0 before), and the bytes that have come of it.
    std::atomic<std::uint64_t> m_nMessageStartTick{0};
    std::atomic<std::uint32_t> m_nMessageLength{0};
    std::atomic<std::uint64_t> m_nMessageBytes{0};
    // The tick count by which the message must have brought more bytes to keep the minimum rate.
    std::atomic<std::uint64_t> m_nPaceDue{0};
    bool m_bQuiet = false;
    // TakeWholeFrames has run (listener thread only).
    bool m_bTakenInline = false;
    // When the message being read must have arrived whole (link thread only).
    std::chrono::steady_clock::time_point m_messageDeadline;
    std::uint32_t m_nAddress = 0;
    LinkPeer m_nPeer = 0;
    QString m_strAddress;
    std::thread m_thread;
};

class CAlarmListener
{
public:
    CAlarmListener(CAlarmQueue& queue, const LISTENER_SETTINGS& settings);
    ~CAlarmListener();
    CAlarmListener(const CAlarmListener&) = delete;
    CAlarmListener& operator=(const CAlarmListener&) = delete;

    // Binds, starts the listener thread and waits until it listens; TRUE when it does.
    BOOL Start();
    // Stops listening: the pending accept fails and the listener thread ends.
    void CloseSocket();
    // Stops listening, ends every link and waits for all threads.
    void Close();

    BOOL IsListening() const { return m_bListening.load() ? TRUE : FALSE; }
    // The port listened on (the one the system chose for port 0); 0 before binding.
    std::uint16_t GetPort() const { return m_nBoundPort; }
    // The kernel's id of the listener thread; 0 when it does not run.
    DWORD GetThreadId() const { return m_nThreadId.load(); }
    const LISTENER_SETTINGS& GetSettings() const { return m_settings; }
    CAlarmQueue& GetQueue() { return m_queue; }
    // The connections accepted so far, served, refused or gone.
    std::uint64_t GetAcceptedConnections() const { return m_nAccepted.load(); }
    // Of them, those closed without a thread because their peer had closed or reset them before
    // anything came.
    std::uint64_t GetGoneConnections() const { return m_nGone.load(); }
    // The link threads started so far: one for each served connection that brought more than the
    // whole frames taken when it was first looked at.
    std::uint64_t GetLinkThreadsStarted() const { return m_nLinkThreads.load(); }
    // Of them, those of the peer's connections.
    std::uint64_t GetLinkThreadsStarted(LinkPeer nPeer) const;
    // The links being served now.
    int GetActiveLinks() const;
    // The links among them that wait for their next message.
    int GetIdleLinks() const;
    // The links among them in the middle of a message.
    int GetReadingLinks() const;

    bool IsAllowedPeer(std::uint32_t nAddress) const;

    // How often refusals of one peer, and its accepted connections, are logged at most.
    static constexpr std::uint64_t REFUSAL_LOG_INTERVAL_MS = 60000;
    // Refusal lines of all peers together in one such interval; the refusals beyond them are
    // counted in one line when it ends.
    static constexpr int REFUSAL_LINES_PER_MINUTE = 20;
    // What the listener's thread takes of one connection at once (TakeWholeFrames): enough for
    // the records a sender has on its way, little enough that the connections behind wait no more
    // than a few copies of them.
    static constexpr int INLINE_FRAMES = 16;
    static constexpr int INLINE_BYTES = 64 * 1024;

private:
    friend class CAlarmLink;

    // The refusals of one peer since its last refusal line (listener thread only).
    struct PEER_REFUSALS
    {
        std::uint64_t nLoggedAt = 0; // tick count of the last line
        QString strLoggedAt;         // its time as FormatNow gives it
        unsigned nSince = 0;         // refusals not logged since
        QString strReason;           // of the latest refusal
    };
    // The refusal lines of all peers in the current interval (listener thread only).
    struct REFUSAL_MINUTE
    {
        std::uint64_t nStart = 0; // tick count of its first line
        QString strStart;         // its time as FormatNow gives it
        int nLines = 0;
        unsigned nUnlogged = 0; // refusals beyond its lines
    };

    // A connection waiting for a place (listener thread only).
    struct WAITING_LINK
    {
        std::unique_ptr<CAlarmLink> pLink;
        std::uint64_t nSince = 0; // tick count of its arrival
    };
    // The acknowledgements to one peer that could not be sent since the last one logged (guarded
    // by m_ackFailuresMutex: link threads write them).
    struct PEER_ACK_FAILURES
    {
        std::uint64_t nLoggedAt = 0;
        QString strLoggedAt;
        unsigned nSince = 0;
    };

    // The accepted connections of one peer since its last connection logged in full (listener
    // thread only).
    struct PEER_CONNECTIONS
    {
        std::uint64_t nLoggedAt = 0; // tick count of the connection logged
        QString strLoggedAt;         // its time as FormatNow gives it
        unsigned nSince = 0;         // connections not logged since
        unsigned nClosedOthers = 0;  // of them, those that closed another link
    };
    // The connections of one computer closed because their peer had gone before they were served,
    // since the first of them that is not counted in a line yet (listener thread only).
    struct PEER_GONE
    {
        std::uint64_t nSince = 0; // tick count of the first
        QString strSince;         // its time as FormatNow gives it
        unsigned nCount = 0;
    };

    static void ListenerThreadProc(CAlarmListener* pListener);
    BOOL Bind();
    void ListenLoop();
    // Accepts what the listening socket holds, nMost connections at most; true when a refusal was
    // among them.
    bool AcceptConnections(int nMost);
    // Waits until a connection comes, a served link without a thread brings something or its peer
    // goes, or the time is up; then starts the threads of those that brought something and ends
    // those whose peer went.
    void WaitForTraffic(int nTimeoutMs);
    // Takes the link into the active list; starts its thread when something has come already.
    void Serve(std::unique_ptr<CAlarmLink> pLink);
    // Starts the thread of an active link; a link whose thread cannot start is taken out and shut
    // down.
    void StartLinkThread(CAlarmLink* pLink);
    // Starts the thread of an active link without one once something has come, or ends the link
    // when its peer has gone; leaves it waiting otherwise.
    void StartOrEndUnreadLink(CAlarmLink* pLink);
    // Takes an active link without a thread out and ends it: its peer went without sending more.
    void EndUnreadLink(CAlarmLink* pLink, SocketPeek peek);
    // Takes an active link without a thread out and ends it: its peer went in the middle of a frame.
    void EndCutOffLink(CAlarmLink* pLink, const CAlarmLink::TAKEN& taken);
    // Takes the whole frames that have come on a served link without a thread, the first time it
    // has something; then starts its thread, ends it or leaves it waiting, by what is left.
    void TakeInlineOrStartThread(CAlarmLink* pLink);
    // A number for a link that becomes idle or begins a message now: later ones get larger numbers.
    std::uint64_t NextIdleSince() { return ++m_nIdleCount; }
    // Makes room for the new link when the links are full, in all, for other computers or for its
    // peer, by closing a link of that scope (the rules above); the line that says which goes to
    // strClosed. The full scope when no link of it may be closed.
    std::optional<QString> MakeRoomFor(const CAlarmLink& newcomer, QString& strClosed);
    // Serves the waiting connections that have a place now, first come first served, and refuses
    // those that have waited their time or find the room full.
    void ServeWaiting();
    // Whether the link's acknowledgement failure is logged in full: the first of its peer in an
    // interval is; the others are counted. Called by link threads.
    bool TakeAckFailureLine(std::uint32_t nAddress);
    // Logs the counts of failed acknowledgements whose interval has passed (all with bAll).
    void LogAckFailureCounts(bool bAll);
    // The line that counts a peer's failures since its last logged one, if there were any.
    void LogAckFailuresNotLogged(std::uint32_t nComputer, const PEER_ACK_FAILURES& failures);
    // Whether the lines of a connection accepted from the peer are written: the first of the peer
    // in an interval is; the others are counted (with bClosedOther, one that closed another link)
    // and the count logged when the interval has passed.
    bool TakeConnectionLines(LinkPeer nPeer, bool bClosedOther);
    // Logs the counts whose interval has passed (all of them with bAll) and forgets peers that
    // have not connected for a whole interval.
    void LogConnectionCounts(bool bAll);
    void LogConnectionCount(LinkPeer nPeer, const PEER_CONNECTIONS& connections);
    // Counts a connection from the address closed unserved because its peer had gone (in
    // GetGoneConnections and the computer's line); no line of its own.
    void CountGone(std::uint32_t nAddress);
    // Logs the counts of gone connections whose interval has passed (all of them with bAll).
    void LogGoneCounts(bool bAll);
    // The first refusal of a peer is logged; later ones are counted and logged as one line once
    // the interval has passed. The counts of other peers that are due are logged as well, all
    // before the refused connection is closed.
    void LogRefusal(std::uint32_t nAddress, const QString& strAddress, const QString& strReason);
    // Logs the counts whose interval has passed (all of them with bAll) and forgets peers that
    // have not been refused for a whole interval.
    void LogRefusalCounts(bool bAll);
    // Whether one more refusal line may be written in the current interval, counting it if so.
    // An interval that has ended is closed first with its count line.
    bool TakeRefusalLine(std::uint64_t nNow);
    // Logs the count of the refusals the interval did not log, if any, and starts a new one.
    void EndRefusalMinute(std::uint64_t nNow);
    // Called by a link thread as it ends.
    void MoveToFinished(CAlarmLink* pLink);
    void DeleteFinishedLinks();
    void DeleteAllLinks();

    CAlarmQueue& m_queue;
    LISTENER_SETTINGS m_settings;
    CWin32Event m_listenerEvent;
    std::atomic<bool> m_bListening{false};
    std::atomic<bool> m_bClosing{false};
    SOCKET m_socket = INVALID_SOCKET;
    // Whether accepted connections come with a reset on close (set on the listening socket).
    bool m_bAcceptedReset = false;
    std::uint16_t m_nBoundPort = 0;
    std::thread m_thread;
    std::atomic<DWORD> m_nThreadId{0};
    std::list<std::unique_ptr<CAlarmLink>> m_activeLinks;
    std::list<std::unique_ptr<CAlarmLink>> m_finishedLinks;
    std::deque<WAITING_LINK> m_waiting;
    std::atomic<std::uint64_t> m_nIdleCount{0};
    std::atomic<std::uint64_t> m_nAccepted{0};
    std::atomic<std::uint64_t> m_nGone{0};
    std::atomic<std::uint64_t> m_nLinkThreads{0};
    // Link threads started per peer (guarded by the link lock).
    std::unordered_map<LinkPeer, std::uint64_t> m_linkThreadsOfPeer;
    // What TakeWholeFrames copies the bytes that have come into (listener thread only).
    QByteArray m_inlineBuffer;
    // What the listener thread watches between bursts: the listening socket and the served links
    // without a thread (kept from one round to the next to spare their allocation).
    std::vector<SOCKET_WAIT> m_watched;
    std::vector<CAlarmLink*> m_unreadLinks;
    std::unordered_map<std::uint32_t, PEER_REFUSALS> m_refusals;
    REFUSAL_MINUTE m_refusalMinute;
    std::uint64_t m_nNextRefusalCheck = std::numeric_limits<std::uint64_t>::max();
    std::unordered_map<LinkPeer, PEER_CONNECTIONS> m_connections;
    std::unordered_map<std::uint32_t, PEER_GONE> m_gone;
    std::uint64_t m_nNextGoneCheck = std::numeric_limits<std::uint64_t>::max();
    std::mutex m_ackFailuresMutex;
    std::unordered_map<std::uint32_t, PEER_ACK_FAILURES> m_ackFailures;
    std::uint64_t m_nNextConnectionCheck = std::numeric_limits<std::uint64_t>::max();
};
