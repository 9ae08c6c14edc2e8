#include "console/admin/alarms/AlarmSender.h"

#include "Common/ActivityLog.h"
#include "Common/Clock.h"
#include "Common/DateTimeFormat.h"
#include "Common/Format.h"
#include "Common/MessageFrame.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/SocketError.h"
#include "Common/SocketOptions.h"
#include "Common/VersionInfo.h"
#include "platform/net/Socket.h"
#include "platform/oledate/OleDateTime.h"
#include "platform/registry/RegKey.h"

#include <QDateTime>
#include <QHash>
#include <QSysInfo>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <optional>

namespace {

// What follows the record's text in the frame: the marker and the zero bytes after it.
constexpr char END_OF_RECORD[] = "End Of Record";
constexpr int END_OF_RECORD_PADDING = 19;
constexpr int WSAEWOULDBLOCK_CODE = 10035;
constexpr int WSAECONNRESET_CODE = 10054;
constexpr int WSAESHUTDOWN_CODE = 10058;
constexpr int WSAETIMEDOUT_CODE = 10060;

// How often a wait looks whether the connection has moved: a send or an acknowledgement that
// takes long is waited for in pieces this long, and the connection is given up only when none of
// them saw it move for the whole transfer time-out.
constexpr int PROGRESS_CHECK_MS = 500;

// How a transfer failed, for what the service may have read.
enum class Failure
{
    Other,    // a limit of our own
    Closed,   // the service ended the connection in order
    Reset,    // the service reset the connection: it read nothing since its last acknowledgement
    TimedOut, // nothing moved for the transfer time-out: the service is stuck or out of reach
};

Failure FailureOf(int nError)
{
    return nError == WSAECONNRESET_CODE  ? Failure::Reset
           : nError == WSAESHUTDOWN_CODE ? Failure::Closed
           : nError == WSAETIMEDOUT_CODE ? Failure::TimedOut
                                         : Failure::Other;
}

// The current time in seconds since 1970, for the records' "TIME=" lines. The clock's local time
// costs a time-zone conversion; within a batch the tick count carries it on from the start.
class CBatchClock
{
public:
    void Start()
    {
        m_nStartMs = CClock::Get().Now().toMSecsSinceEpoch();
        m_nStartTick = CClock::Get().TickCount();
    }
    std::uint32_t Seconds() const
    {
        const std::int64_t nElapsed = static_cast<std::int64_t>(CClock::Get().TickCount() - m_nStartTick);
        return static_cast<std::uint32_t>((m_nStartMs + nElapsed) / 1000);
    }

private:
    std::int64_t m_nStartMs = 0;
    std::uint64_t m_nStartTick = 0;
};

// The connection and what belongs to it: one set per process, shared by every sender.
struct CConnection
{
    SOCKET socket = INVALID_SOCKET;
    // The tick count of the last failed attempt; none once a connection was made.
    std::optional<std::uint64_t> nFailedAttemptTick;
    // Its local time, for the log lines of the hold-off it starts.
    QDateTime failedAttemptTime;
    QString strLastError;
    // The alarms key's values, read at the first record of a batch.
    QString strAddress;
    QString strPort;
    bool bInBatch = false;
    CBatchClock clock;
    // Records acknowledged on the current connection.
    unsigned nRecords = 0;
    // Records dropped for want of a connection since the last failed attempt: the first is
    // reported with the failure, the count once the hold-off is over.
    unsigned nDropped = 0;
    bool bRegistryOpen = false;
    CRegistry registry;

    // Frames handed over and not yet acknowledged, oldest first. The first nWrittenFrames have
    // gone to the socket whole (nWrittenBytes in all); of the next one nFrontBytes have gone, in
    // nFrontCalls send calls.
    std::deque<QByteArray> aFrames;
    size_t nWrittenFrames = 0;
    qsizetype nWrittenBytes = 0;
    qsizetype nFrontBytes = 0;
    int nFrontCalls = 0;
    qsizetype nUnwrittenBytes = 0;
    // Bytes of the next acknowledgement read so far.
    int nAckBytes = 0;
    // How often the oldest frame has been sent again because the service had not read it.
    int nFrontResends = 0;
    // Where small frames are put together for one send call.
    QByteArray staging;
    // When the connection last moved (Progress), and the bytes written that the service's system
    // had not taken at the last look.
    std::chrono::steady_clock::time_point lastProgress;
    int nUnacknowledged = 0;
    int nTransferTimeoutSeconds = CAlarmSender::TRANSFER_TIMEOUT_SECONDS;
};

CConnection& Connection()
{
    static CConnection connection;
    return connection;
}

// The connection moves: a new connection, a record handed over to one with nothing on its way,
// bytes written, bytes taken by the service's system, an acknowledgement read. The transfer
// time-out starts again; so does each record's own time when the one before it is through.
void Progress(CConnection& c)
{
    c.lastProgress = std::chrono::steady_clock::now();
}

// Whether bytes written have been taken by the service's system since the last look: on a slow
// link a record's bytes leave long after the send call that wrote them.
bool BytesMoved(CConnection& c)
{
    const int nBytes = GetUnacknowledgedBytes(c.socket);
    if (nBytes == SOCKET_ERROR)
        return false;
    const bool bMoved = nBytes < c.nUnacknowledged;
    c.nUnacknowledged = nBytes;
    return bMoved;
}

// How long the next send or receive may wait: a piece of the transfer time-out left since the
// connection last moved (the bytes written may have moved since the last look, waited on or not);
// 0, with the time-out as the socket error, when it has not moved for the whole of it.
int NextWaitMs(CConnection& c)
{
    if (BytesMoved(c))
        Progress(c);
    const long long nLeft =
        c.nTransferTimeoutSeconds * 1000LL - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - c.lastProgress)
                                                 .count();
    if (nLeft <= 0) {
        WSASetLastError(WSAETIMEDOUT_CODE);
        return 0;
    }
    return static_cast<int>(std::min<long long>(nLeft, PROGRESS_CHECK_MS));
}

bool HoldOffRunning(const CConnection& c)
{
    if (!c.nFailedAttemptTick)
        return false;
    const std::uint64_t nNow = CClock::Get().TickCount();
    return nNow - *c.nFailedAttemptTick < static_cast<std::uint64_t>(CAlarmSender::HOLD_OFF_SECONDS) * 1000u;
}

// No new connection is tried for HOLD_OFF_SECONDS from the failure at that tick and time.
void StartHoldOff(CConnection& c, std::uint64_t nTick, const QDateTime& time, const QString& strError)
{
    c.nFailedAttemptTick = nTick;
    c.failedAttemptTime = time;
    c.strLastError = strError;
}

// The decimal value of the port text as the registry holds it: leading blanks, a sign and the
// digits up to the first other character; 0 when there are none.
int PortNumber(const QString& strPort)
{
    qsizetype i = 0;
    while (i < strPort.size() && (strPort[i] == u' ' || strPort[i] == u'\t'))
        ++i;
    bool bNegative = false;
    if (i < strPort.size() && (strPort[i] == u'-' || strPort[i] == u'+'))
        bNegative = strPort[i++] == u'-';
    long long nValue = 0;
    for (; i < strPort.size() && strPort[i] >= u'0' && strPort[i] <= u'9'; ++i)
        nValue = std::min<long long>(nValue * 10 + (strPort[i].unicode() - u'0'), INT_MAX);
    return static_cast<int>(bNegative ? -nValue : nValue);
}

void Report(std::initializer_list<QString> astrLines)
{
    for (const QString& strLine : astrLines)
        CActivityLog::AddLine(LOG_ALARM, strLine);
}

QString HoldOffEndText(const CConnection& c)
{
    return CDateTimeFormat::FormatTime(c.failedAttemptTime.addSecs(CAlarmSender::HOLD_OFF_SECONDS));
}

// Drops records for want of a connection. The first after a failed attempt says at once what
// failed, when, and until when records are dropped: the operator must not learn of the gap only
// when it is over (or from the service's silence).
void Drop(CConnection& c, unsigned nRecords)
{
    if (c.nDropped == 0) {
        Report({Format("Alarms service at %s:%s could not be reached at %s -", c.strAddress, c.strPort,
                       CDateTimeFormat::FormatTime(c.failedAttemptTime)),
                c.strLastError,
                Format("Alarm records are dropped until %s: no new connection is tried for %d seconds "
                       "after a failed one.",
                       HoldOffEndText(c), CAlarmSender::HOLD_OFF_SECONDS),
                QStringLiteral("---")});
    }
    c.nDropped += nRecords;
}

// Drops records that no connection could carry. In a hold-off that is said once, with the failed
// attempt; otherwise (the service took the connection and reset it at once) each loss is reported
// as a failed send.
void DropUnsent(CConnection& c, unsigned nRecords, const QString& strError)
{
    if (HoldOffRunning(c)) {
        Drop(c, nRecords);
        return;
    }
    Report({nRecords == 1
                ? Format("Error sending alarm to %s:%d -", c.strAddress, PortNumber(c.strPort))
                : Format("Error sending %u alarms to %s:%d -", nRecords, c.strAddress, PortNumber(c.strPort)),
            strError, QStringLiteral("---")});
}

// ---- The record ---------------------------------------------------------------------------------------

// Appends the pieces' bytes as the frame carries them, UTF-16LE, with one change of length.
void AppendUtf16LE(QByteArray& bytes, std::initializer_list<QStringView> pieces)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        const qsizetype nOld = bytes.size();
        qsizetype nAdded = 0;
        for (const QStringView piece : pieces)
            nAdded += 2 * piece.size();
        bytes.resize(nOld + nAdded);
        char* pOut = bytes.data() + nOld;
        for (const QStringView piece : pieces) {
            // An empty piece may have no data at all, which memcpy must not be given.
            if (piece.isEmpty())
                continue;
            std::memcpy(pOut, piece.utf16(), size_t(piece.size()) * 2);
            pOut += 2 * piece.size();
        }
    } else {
        for (const QStringView piece : pieces)
            bytes.append(MessageFrame::ToUtf16LE(piece));
    }
}

// Appends the pieces with one change of length: a record is made of many short pieces.
void Append(QString& strText, std::initializer_list<QStringView> pieces)
{
    const qsizetype nOld = strText.size();
    qsizetype nAdded = 0;
    for (const QStringView piece : pieces)
        nAdded += piece.size();
    strText.resize(nOld + nAdded);
    char16_t* pOut = reinterpret_cast<char16_t*>(strText.data()) + nOld;
    for (const QStringView piece : pieces) {
        if (piece.isEmpty())
            continue;
        std::memcpy(pOut, piece.utf16(), size_t(piece.size()) * sizeof(char16_t));
        pOut += piece.size();
    }
}

// The decimal digits of a number, as "%u" gives them, in the caller's buffer.
QStringView Digits(std::uint32_t nValue, char16_t (&buffer)[10])
{
    char16_t* pStart = std::end(buffer);
    do {
        *--pStart = static_cast<char16_t>(u'0' + nValue % 10);
        nValue /= 10;
    } while (nValue != 0);
    return QStringView(pStart, std::end(buffer));
}

// The record's lines up to "FROM=", the same for every record of a class, as the frame carries
// them.
const QByteArray& RecordHead(int nClass)
{
    static QHash<int, QByteArray> heads;
    auto it = heads.constFind(nClass);
    if (it != heads.constEnd())
        return *it;
    const QStringList astrLines{
        QStringLiteral("#++"),
        QStringLiteral("#"),
        QStringLiteral("#   Following data will be sent to the alarms service"),
        // "futher" is the record's exact text, spelled so on purpose: do not correct it.
        QStringLiteral("#   for futher processing."),
        QStringLiteral("#"),
        Format("#   Alarms class = '%s'", CAlarmSender::GetAlarmClassName(nClass)),
        QStringLiteral("#"),
        QStringLiteral("#--"),
        Format("CLASS=%d", nClass),
        Format("FROM=%s", CVersionInfo().GetFullText()),
    };
    QByteArray bytes;
    for (const QString& strLine : astrLines)
        AppendUtf16LE(bytes, {strLine, QStringView(u"\0", 1)});
    return *heads.insert(nClass, bytes);
}

// The records' date texts: the rows of a batch mostly share their days and minutes, and the
// locale's formatting of a whole date-time costs more than all the rest of a record.
QString DateText(const TIMESTAMP_STRUCT& value)
{
    static CShortDateTimeTexts texts;
    return texts.Format(value.year, value.month, value.day, value.hour, value.minute, value.second);
}

// ---- The connection -----------------------------------------------------------------------------------

void ReadAlarmsKey(CConnection& c)
{
    if (!c.bRegistryOpen) {
        c.bRegistryOpen = true;
        // Nobody collects this store's lines, so its failures go to the log at once.
        c.registry.SetLogErrors(TRUE);
        c.registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                        QString::fromUtf16(ALARMS_VOLATILE_KEY));
    }
    c.strAddress = c.registry.GetString(QStringLiteral("AlarmAddress"),
                                        QString::fromUtf16(CAlarmSender::DEFAULT_ADDRESS));
    c.strPort = c.registry.GetString(QStringLiteral("AlarmPort"), QString::fromUtf16(DEFAULT_ALARM_PORT));
}

// How a connection attempt ended.
enum class Attempt
{
    Connected,
    Reset,  // the service took the connection and reset it before connect returned
    Failed, // no connection, or the hold-off is running
};

// CAlarmSender::Connect, telling a reset from other failures.
Attempt TryConnect(CConnection& c, const QString& strAddress, int nPort, QString& strError)
{
    if (c.socket != INVALID_SOCKET)
        return Attempt::Connected;
    if (HoldOffRunning(c)) {
        strError = c.strLastError;
        return Attempt::Failed;
    }
    const std::uint64_t nAttemptTick = CClock::Get().TickCount();
    const QDateTime attemptTime = CClock::Get().Now();

    QString strConnectError;
    const unsigned nTimeout = static_cast<unsigned>(c.nTransferTimeoutSeconds);
    const SOCKET socket = ConnectTcpClient(strAddress, nPort, nTimeout, nTimeout, strConnectError,
                                           CAlarmSender::CONNECT_REPEAT_MS);
    if (socket == INVALID_SOCKET) {
        strError = strConnectError;
        // A service that took the connection and reset it is there but had no place for it: that
        // may not cost the records of the next two minutes. Any other failure starts the hold-off.
        if (WSAGetLastError() == WSAECONNRESET_CODE)
            return Attempt::Reset;
        StartHoldOff(c, nAttemptTick, attemptTime, strConnectError);
        return Attempt::Failed;
    }
    // Records are put together into large writes here; the last of a batch must not wait for
    // the service's acknowledgement of the ones before.
    const int nNoDelay = 1;
    SetSocketOption(socket, SocketOption::NoDelay, &nNoDelay, sizeof(nNoDelay));
    c.socket = socket;
    c.nRecords = 0;
    c.nUnacknowledged = 0;
    c.nFailedAttemptTick.reset();
    c.strLastError.clear();
    Progress(c);
    return Attempt::Connected;
}

// Opens the connection when it is closed. A failure (or the hold-off) leaves no line here: the
// caller drops its records (DropUnsent), with the reason in strError.
bool EnsureConnected(CConnection& c, QString& strError)
{
    if (c.socket != INVALID_SOCKET)
        return true;
    // The records dropped in a hold-off that is over now are counted once, before the next try.
    // The hold-off dropped them, not the failure: the service may have been back long since.
    if (c.nDropped > 0 && !HoldOffRunning(c)) {
        Report({Format("%u alarm records were dropped during the hold-off from %s to %s.", c.nDropped,
                       CDateTimeFormat::FormatTime(c.failedAttemptTime), HoldOffEndText(c)),
                QStringLiteral("---")});
        c.nDropped = 0;
    }
    Attempt attempt = TryConnect(c, c.strAddress, PortNumber(c.strPort), strError);
    // A reset before connect returned: nothing was sent over it, and the service may have a place
    // a moment later (it closes idle links for new ones). One more try at once, as for a record
    // that the service reset unread.
    if (attempt == Attempt::Reset)
        attempt = TryConnect(c, c.strAddress, PortNumber(c.strPort), strError);
    if (attempt != Attempt::Connected)
        return false;
    Report({Format("Alarms service connection with %s:%s established", c.strAddress, c.strPort),
            QStringLiteral("---")});
    return true;
}

// Takes nBytes of acknowledgements: every whole one acknowledges the oldest frame written. Their
// content is not looked at, only that all of each came.
void Acknowledge(CConnection& c, int nBytes)
{
    c.nAckBytes += nBytes;
    for (; c.nAckBytes >= CAlarmSender::ACK_LENGTH; c.nAckBytes -= CAlarmSender::ACK_LENGTH) {
        c.nWrittenBytes -= c.aFrames.front().size();
        c.aFrames.pop_front();
        --c.nWrittenFrames;
        ++c.nRecords;
        c.nFrontResends = 0;
    }
}

// Reads the acknowledgements that have come; with bWait, waits until some come, or until the
// connection has not moved for the transfer time-out. Never reads beyond the acknowledgements of
// the frames written. On failure, failure says how.
bool ReadAcks(CConnection& c, bool bWait, QString& strError, Failure& failure)
{
    char buffer[4096];
    for (;;) {
        const qsizetype nExpected = qsizetype(c.nWrittenFrames) * CAlarmSender::ACK_LENGTH - c.nAckBytes;
        if (nExpected <= 0)
            return true;
        const int nAsk = static_cast<int>(std::min<qsizetype>(nExpected, sizeof(buffer)));
        int nDone = SOCKET_ERROR;
        if (bWait) {
            // In pieces: while the record's bytes are still leaving (a slow link), the wait goes on.
            for (int nWait = NextWaitMs(c); nWait > 0; nWait = NextWaitMs(c)) {
                const int nQuick = 1;
                SetSocketOption(c.socket, SocketOption::QuickAck, &nQuick, sizeof(nQuick));
                SetSocketOption(c.socket, SocketOption::ReceiveTimeout, &nWait, sizeof(nWait));
                nDone = ReceiveSocket(c.socket, buffer, nAsk);
                if (nDone != SOCKET_ERROR || WSAGetLastError() != WSAETIMEDOUT_CODE)
                    break;
            }
        } else {
            nDone = ReceiveSocketNow(c.socket, buffer, nAsk);
        }
        if (nDone == SOCKET_ERROR) {
            const int nError = WSAGetLastError();
            if (!bWait && nError == WSAEWOULDBLOCK_CODE)
                return true;
            strError = Format("Error reading ACK from alarms service - %s", CSocketError(nError).GetText());
            failure = FailureOf(nError);
            return false;
        }
        if (nDone == 0) {
            // The peer closed, or sent less than a whole acknowledgement and closed.
            strError = QStringLiteral("Error reading ACK from alarms service");
            failure = Failure::Closed;
            return false;
        }
        Progress(c);
        Acknowledge(c, nDone);
        if (bWait || nDone < nAsk)
            return true;
    }
}

// Moves the written position on by the nBytes that a send call took; bNewCall for the first
// bytes of a call.
void Advance(CConnection& c, int nBytes, bool bNewCall)
{
    if (bNewCall)
        ++c.nFrontCalls;
    c.nUnwrittenBytes -= nBytes;
    qsizetype nLeft = nBytes;
    while (nLeft > 0) {
        const qsizetype nFrame = c.aFrames[c.nWrittenFrames].size();
        const qsizetype nRest = nFrame - c.nFrontBytes;
        if (nLeft < nRest) {
            c.nFrontBytes += nLeft;
            return;
        }
        nLeft -= nRest;
        c.nWrittenBytes += nFrame;
        ++c.nWrittenFrames;
        c.nFrontBytes = 0;
        // The call also carried the start of the next frame.
        c.nFrontCalls = nLeft > 0 ? 1 : 0;
    }
}

// One send call with the next bytes to write. Small frames share calls; a frame larger than one
// call goes in calls of its own, at most MAX_SEND_CALLS of them.
bool WriteCall(CConnection& c, QString& strError, Failure& failure)
{
    const QByteArray& front = c.aFrames[c.nWrittenFrames];
    const char* pData = front.constData() + c.nFrontBytes;
    qsizetype nAsk = std::min<qsizetype>(front.size() - c.nFrontBytes, CAlarmSender::MAX_SEND_CHUNK);
    if (front.size() <= CAlarmSender::MAX_SEND_CHUNK && nAsk < c.nUnwrittenBytes) {
        c.staging.resize(CAlarmSender::MAX_SEND_CHUNK);
        char* pStaging = c.staging.data();
        std::copy_n(pData, nAsk, pStaging);
        for (size_t i = c.nWrittenFrames + 1; i < c.aFrames.size() && nAsk < CAlarmSender::MAX_SEND_CHUNK;
             ++i) {
            const QByteArray& next = c.aFrames[i];
            if (next.size() > CAlarmSender::MAX_SEND_CHUNK)
                break;
            const qsizetype nTake = std::min<qsizetype>(next.size(), CAlarmSender::MAX_SEND_CHUNK - nAsk);
            std::copy_n(next.constData(), nTake, pStaging + nAsk);
            nAsk += nTake;
        }
        pData = pStaging;
    }
    // The call takes every byte it is given unless it fails, as a blocking send does; it waits in
    // pieces, so that a connection that keeps moving is never cut however slow it is.
    qsizetype nSent = 0;
    while (nSent < nAsk) {
        const int nWait = NextWaitMs(c);
        int nDone = SOCKET_ERROR;
        if (nWait > 0) {
            SetSocketOption(c.socket, SocketOption::SendTimeout, &nWait, sizeof(nWait));
            nDone = SendSocket(c.socket, pData + nSent, static_cast<int>(nAsk - nSent));
        }
        if (nDone == SOCKET_ERROR) {
            const int nError = WSAGetLastError();
            if (nWait > 0 && nError == WSAETIMEDOUT_CODE)
                continue;
            strError = Format("Error sending %u bytes - %s", static_cast<unsigned>(nAsk - nSent),
                              CSocketError(nError).GetText());
            failure = FailureOf(nError);
            return false;
        }
        Progress(c);
        BytesMoved(c);
        Advance(c, nDone, nSent == 0);
        nSent += nDone;
    }
    if (c.nFrontBytes > 0 && c.nFrontCalls >= CAlarmSender::MAX_SEND_CALLS) {
        // Our own limit, not a socket error: the calls before all succeeded.
        strError = Format("Failed to send %u bytes to socket %u: %s",
                          static_cast<unsigned>(c.aFrames[c.nWrittenFrames].size()),
                          static_cast<unsigned>(c.socket), CAlarmSender::SendCallLimitText());
        failure = Failure::Other;
        return false;
    }
    return true;
}

// Closes a connection with records outstanding by a reset: a service still holding what was sent
// then drops it unread (a connection waiting for a place is closed unread), rather than taking a
// record that is reported here as not delivered.
void Abandon(CConnection& c)
{
    if (c.socket != INVALID_SOCKET)
        SetResetOnClose(c.socket);
    CAlarmSender::Disconnect();
}

// Closes the open connection and says so, with the records it carried.
void CloseReported(CConnection& c)
{
    CAlarmSender::Disconnect();
    Report({Format("Alarms service connection with %s:%s closed -", c.strAddress, c.strPort),
            Format("%u records were sent.", c.nRecords), QStringLiteral("---")});
}

// The connection failed with records outstanding. The service reads a record whole before it
// takes it, and a connection closed with bytes unread is reset. So the oldest record not
// acknowledged was not taken when it had not been written whole, or when the service reset the
// connection with nothing written behind it (with records written behind it, the bytes left unread
// may have been theirs): it goes again over a new connection, once. A record cut off by the
// transfer time-out or by our own limit of send calls is not sent again: the service may be unable
// to take it. Otherwise it is the one that failed, as a record waited for one by one would have
// been: it is reported and dropped. A connection that did not move for the whole transfer time-out
// starts the hold-off as a failed attempt does: a stuck service would otherwise cost every record
// the same wait. The records behind go again, in their order, each with its own time; when no
// connection can be made (or the hold-off runs) they are dropped and counted like any record then.
void ConnectionFailed(CConnection& c, const QString& strError, Failure failure)
{
    if (c.aFrames.empty())
        return;
    const bool bOnlyFrontWritten = c.nWrittenFrames == 0 || (c.nWrittenFrames == 1 && c.nFrontBytes == 0);
    const bool bFrontUnread = c.nWrittenFrames == 0 ? failure == Failure::Closed || failure == Failure::Reset
                                                    : failure == Failure::Reset && bOnlyFrontWritten;
    if (bFrontUnread && c.nFrontResends < CAlarmSender::MAX_RESENDS) {
        ++c.nFrontResends;
        Report({Format("The alarms service did not read %u alarm records - they are sent again -",
                       static_cast<unsigned>(c.aFrames.size())),
                strError, QStringLiteral("---")});
    } else {
        c.aFrames.pop_front();
        c.nFrontResends = 0;
        Report({Format("Error sending alarm to %s:%d -", c.strAddress, PortNumber(c.strPort)), strError,
                QStringLiteral("---")});
    }
    if (failure == Failure::TimedOut)
        StartHoldOff(c, CClock::Get().TickCount(), CClock::Get().Now(), strError);
    // A failed send has closed the connection already; a failed acknowledgement leaves it open,
    // and it is reset as Abandon says.
    if (c.socket != INVALID_SOCKET) {
        SetResetOnClose(c.socket);
        CloseReported(c);
    }
    c.nWrittenFrames = 0;
    c.nWrittenBytes = 0;
    c.nFrontBytes = 0;
    c.nFrontCalls = 0;
    c.nAckBytes = 0;
    c.nUnwrittenBytes = 0;
    for (const QByteArray& frame : c.aFrames)
        c.nUnwrittenBytes += frame.size();
    Progress(c);
    QString strConnectError;
    if (!c.aFrames.empty() && !EnsureConnected(c, strConnectError)) {
        DropUnsent(c, static_cast<unsigned>(c.aFrames.size()), strConnectError);
        c.aFrames.clear();
        c.nUnwrittenBytes = 0;
        c.nFrontResends = 0;
    }
}

// Before a record goes over a connection with nothing outstanding: whether the service has closed
// it meanwhile (it closes a connection that waits long for a record when others need the place).
// Only acknowledgements come from the service, and none is due, so anything readable is the close
// (or bytes that do not belong, which end the connection as well). The connection is then closed
// here and the record goes over a new one: nothing of it was written.
void DropClosedConnection(CConnection& c)
{
    if (c.socket == INVALID_SOCKET || !c.aFrames.empty())
        return;
    char byte = 0;
    const int nRead = ReceiveSocketNow(c.socket, &byte, 1);
    if (nRead == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK_CODE)
        return;
    CloseReported(c);
}

// Writes the frames handed over and reads the acknowledgements that have come; while MAX_AHEAD
// records (or MAX_AHEAD_BYTES) are written and not acknowledged, waits for some. Without bAll, writes only
// once WRITE_BURST bytes wait, and then as many whole send calls as they fill: the service's side wakes once
// for the burst rather than for every call. With bAll, writes everything and waits for every acknowledgement.
void Pump(CConnection& c, bool bAll)
{
    if (!bAll && c.nUnwrittenBytes < CAlarmSender::WRITE_BURST)
        return;
    QString strError;
    Failure failure = Failure::Other;
    if (!ReadAcks(c, false, strError, failure))
        ConnectionFailed(c, strError, failure);
    while (!c.aFrames.empty()) {
        if (c.nUnwrittenBytes >= CAlarmSender::MAX_SEND_CHUNK || (bAll && c.nUnwrittenBytes > 0)) {
            // A record larger than one send call goes alone, after the acknowledgements of those
            // before it, as records waited for one by one do: a failure is then its own.
            const bool bLargeNext = c.aFrames[c.nWrittenFrames].size() > CAlarmSender::MAX_SEND_CHUNK &&
                                    c.nFrontBytes == 0 && c.nWrittenFrames > 0;
            const bool bFull = c.nWrittenFrames >= size_t(CAlarmSender::MAX_AHEAD) ||
                               c.nWrittenBytes >= CAlarmSender::MAX_AHEAD_BYTES || bLargeNext;
            if (bFull) {
                if (!ReadAcks(c, true, strError, failure))
                    ConnectionFailed(c, strError, failure);
            } else if (!WriteCall(c, strError, failure)) {
                // The acknowledgements that came before the failure still count; then the
                // connection is closed, as after any failed send.
                QString strIgnored;
                Failure ignored = Failure::Other;
                ReadAcks(c, false, strIgnored, ignored);
                Abandon(c);
                ConnectionFailed(c, strError, failure);
            }
            continue;
        }
        if (!bAll)
            return;
        if (!ReadAcks(c, true, strError, failure))
            ConnectionFailed(c, strError, failure);
    }
}

} // namespace

CAlarmSender::CAlarmSender(int nClass) : m_nClass(nClass)
{
    // Room for the pairs of a typical row, so that adding them seldom moves the text.
    m_strFields.reserve(1024);
}

CAlarmSender::~CAlarmSender() = default;

void CAlarmSender::AddField(QStringView strName, QStringView strValue)
{
    static constexpr QStringView FIELD = u"FIELD=";
    static constexpr QStringView VALUE = u"VALUE=";
    static constexpr QStringView NUL(u"\0", 1);
    Append(m_strFields, {FIELD, strName, NUL, VALUE, strValue, NUL});
}

void CAlarmSender::AddField(QStringView strName, DWORD nValue)
{
    char16_t digits[10];
    AddField(strName, Digits(nValue, digits));
}

void CAlarmSender::AddField(QStringView strName, const TIMESTAMP_STRUCT& value)
{
    AddField(strName, DateText(value));
}

QByteArray CAlarmSender::BuildFrame(std::uint32_t nTime) const
{
    const QByteArray& head = RecordHead(m_nClass);
    char16_t digits[10];
    const QStringView strTime = Digits(nTime, digits);
    const QStringView nul(u"\0", 1);
    const QStringView strEnd(u"EOR\0\0", 5); // the last line, then the multi-string's end

    QByteArray frame;
    frame.reserve(qsizetype(MessageFrame::TEXT_OFFSET) + head.size() +
                  2 * (5 + strTime.size() + 1 + m_strFields.size() + strEnd.size()) +
                  qsizetype(sizeof(END_OF_RECORD)) - 1 + END_OF_RECORD_PADDING);
    frame.append(qsizetype(MessageFrame::TEXT_OFFSET), '\0');
    MessageFrame::WriteUInt32(frame, MessageFrame::TEXT_FORM_OFFSET, TEXT_FORM_UTF16);
    frame.append(head);
    AppendUtf16LE(frame, {u"TIME=", strTime, nul, m_strFields, strEnd});
    frame.append(END_OF_RECORD, sizeof(END_OF_RECORD) - 1);
    frame.append(END_OF_RECORD_PADDING, '\0');
    MessageFrame::Seal(frame, MSG_ALARM_RECORD);
    return frame;
}

void CAlarmSender::Send()
{
    SendAhead();
    Drain();
}

void CAlarmSender::SendAhead()
{
    CConnection& c = Connection();
    if (!c.bInBatch) {
        c.bInBatch = true;
        ReadAlarmsKey(c);
        c.clock.Start();
    }
    DropClosedConnection(c);
    QString strError;
    if (!EnsureConnected(c, strError)) {
        DropUnsent(c, 1, strError); // no connection could be made, or the hold-off is running
        return;
    }
    // The record's own time: behind records on their way it starts when the one before is through.
    if (c.aFrames.empty())
        Progress(c);
    QByteArray frame = BuildFrame(c.clock.Seconds());
    c.nUnwrittenBytes += frame.size();
    c.aFrames.push_back(std::move(frame));
    Pump(c, false);
}

void CAlarmSender::Drain()
{
    CConnection& c = Connection();
    Pump(c, true);
    c.bInBatch = false;
}

QString CAlarmSender::GetAlarmClassName(int nClass)
{
    switch (nClass) {
    case ALARM_CLASS_WINDOWS:
        return ALARM_CLASS_NAME_WINDOWS.toString();
    case ALARM_CLASS_SYSLOG:
        return ALARM_CLASS_NAME_SYSLOG.toString();
    case ALARM_CLASS_SNMP:
        return ALARM_CLASS_NAME_SNMP.toString();
    case ALARM_CLASS_ALL:
        return ALARM_CLASS_NAME_ALL.toString();
    default:
        return {};
    }
}

BOOL CAlarmSender::Connect(const QString& strAddress, int nPort, QString& strError)
{
    return TryConnect(Connection(), strAddress, nPort, strError) == Attempt::Connected ? TRUE : FALSE;
}

void CAlarmSender::SetTransferTimeout(int nSeconds)
{
    Connection().nTransferTimeoutSeconds = std::max(nSeconds, 1);
}

QString CAlarmSender::SendCallLimitText()
{
    return Format("An alarm record may take at most %d send calls of %d bytes (%d bytes).", MAX_SEND_CALLS,
                  MAX_SEND_CHUNK, MAX_SEND_CALLS * MAX_SEND_CHUNK);
}

void CAlarmSender::Disconnect()
{
    CConnection& c = Connection();
    if (c.socket == INVALID_SOCKET)
        return;
    CloseSocket(c.socket);
    c.socket = INVALID_SOCKET;
}

BOOL CAlarmSender::IsConnected()
{
    return Connection().socket != INVALID_SOCKET ? TRUE : FALSE;
}

void CAlarmSender::ResetConnection()
{
    Disconnect();
    CConnection& c = Connection();
    c.aFrames.clear();
    c.nWrittenFrames = 0;
    c.nWrittenBytes = 0;
    c.nFrontBytes = 0;
    c.nFrontCalls = 0;
    c.nUnwrittenBytes = 0;
    c.nAckBytes = 0;
    c.nFrontResends = 0;
    c.bInBatch = false;
    c.nUnacknowledged = 0;
    c.nFailedAttemptTick.reset();
    c.strLastError.clear();
    c.nRecords = 0;
    c.nDropped = 0;
    c.nTransferTimeoutSeconds = TRANSFER_TIMEOUT_SECONDS;
}
