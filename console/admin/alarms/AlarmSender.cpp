#include "console/admin/alarms/AlarmSender.h"

#include "Common/ActivityLog.h"
#include "Common/AnsiCodePage.h"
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

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

namespace {

// What follows the record's text in the frame: the marker and the zero bytes after it.
constexpr char END_OF_RECORD[] = "End Of Record";
constexpr int END_OF_RECORD_PADDING = 19;

// The connection and what belongs to it: one set per process, shared by every sender.
struct CConnection
{
    SOCKET socket = INVALID_SOCKET;
    // The tick count of the last failed attempt; none once a connection was made.
    std::optional<std::uint64_t> nFailedAttemptTick;
    QString strLastError;
    QString strAddress;
    QString strPort;
    // Records sent on the current connection.
    unsigned nRecords = 0;
    // Connections made so far, to tell a record that opened one.
    unsigned nConnections = 0;
    // Records dropped for want of a connection since the last failed attempt.
    unsigned nDropped = 0;
    bool bRegistryOpen = false;
    CRegistry registry;
};

CConnection& Connection()
{
    static CConnection connection;
    return connection;
}

bool HoldOffRunning(const CConnection& c)
{
    if (!c.nFailedAttemptTick)
        return false;
    const std::uint64_t nNow = CClock::Get().TickCount();
    return nNow - *c.nFailedAttemptTick < static_cast<std::uint64_t>(CAlarmSender::HOLD_OFF_SECONDS) * 1000u;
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

} // namespace

CAlarmSender::CAlarmSender(int nClass) : m_nClass(nClass) {}

CAlarmSender::~CAlarmSender() = default;

void CAlarmSender::AddField(const QString& strName, const QString& strValue)
{
    m_astrNames.append(strName);
    m_astrValues.append(strValue);
}

void CAlarmSender::AddField(const QString& strName, DWORD nValue)
{
    AddField(strName, Format("%u", nValue));
}

void CAlarmSender::AddField(const QString& strName, const TIMESTAMP_STRUCT& value)
{
    const COleDateTime dateTime(value.year, value.month, value.day, value.hour, value.minute, value.second);
    AddField(strName, CDateTimeFormat::FormatShort(dateTime));
}

void CAlarmSender::Send()
{
    const QStringList astrReport = SendRecord(m_nClass, m_astrNames, m_astrValues);
    for (const QString& strLine : astrReport)
        CActivityLog::AddLine(LOG_ALARM, strLine);
    ++Connection().nRecords;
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

QStringList CAlarmSender::BuildRecordLines(int nClass, const QStringList& astrNames,
                                           const QStringList& astrValues)
{
    QStringList astrLines{
        QStringLiteral("#++"),
        QStringLiteral("#"),
        QStringLiteral("#   Following data will be sent to the alarms service"),
        // "futher" is the record's exact text, spelled so on purpose: do not correct it.
        QStringLiteral("#   for futher processing."),
        QStringLiteral("#"),
        Format("#   Alarms class = '%s'", GetAlarmClassName(nClass)),
        QStringLiteral("#"),
        QStringLiteral("#--"),
        Format("CLASS=%d", nClass),
        Format("FROM=%s", CVersionInfo().GetFullText()),
        Format("TIME=%u", static_cast<unsigned>(CClock::Get().Now().toSecsSinceEpoch())),
    };
    for (qsizetype i = 0; i < astrNames.size(); ++i) {
        astrLines.append(Format("FIELD=%s", astrNames[i]));
        astrLines.append(Format("VALUE=%s", astrValues.value(i)));
    }
    astrLines.append(QStringLiteral("EOR"));
    return astrLines;
}

QString CAlarmSender::ToMultiString(const QStringList& astrLines)
{
    QString strText;
    for (const QString& strLine : astrLines) {
        strText += strLine;
        strText += QChar(u'\0');
    }
    strText += QChar(u'\0');
    return strText;
}

QByteArray CAlarmSender::BuildFrame(QStringView multiString)
{
    QByteArray payload = MessageFrame::ToUtf16LE(multiString);
    payload.append(END_OF_RECORD, sizeof(END_OF_RECORD) - 1);
    payload.append(END_OF_RECORD_PADDING, '\0');
    return MessageFrame::BuildText(MSG_ALARM_RECORD, TEXT_FORM_UTF16, payload);
}

QStringList CAlarmSender::SendRecord(int nClass, const QStringList& astrNames, const QStringList& astrValues)
{
    CConnection& c = Connection();
    if (!c.bRegistryOpen) {
        c.bRegistryOpen = true;
        // Nobody collects this store's lines, so its failures go to the log at once.
        c.registry.SetLogErrors(TRUE);
        c.registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                        QString::fromUtf16(ALARMS_VOLATILE_KEY));
    }
    const QString strText = ToMultiString(BuildRecordLines(nClass, astrNames, astrValues));

    c.strAddress = c.registry.GetString(QStringLiteral("AlarmAddress"), QString::fromUtf16(DEFAULT_ADDRESS));
    c.strPort = c.registry.GetString(QStringLiteral("AlarmPort"), QString::fromUtf16(DEFAULT_ALARM_PORT));
    const QString strAddress = c.strAddress;
    const QString strPort = c.strPort;
    const int nPort = PortNumber(strPort);

    QStringList astrReport;
    // The records dropped in a hold-off that is over now are reported once, before the next try.
    if (!IsConnected() && c.nDropped > 0 && !HoldOffRunning(c)) {
        astrReport.append(
            Format("%u alarm records were dropped: the alarms service could not be reached -", c.nDropped));
        astrReport.append(c.strLastError);
        astrReport.append(QStringLiteral("---"));
        c.nDropped = 0;
    }

    const bool bWasOpen = IsConnected();
    const unsigned nConnectionsBefore = c.nConnections;
    QString strResult;
    const BOOL bOk = TransmitMessage(strAddress, nPort, strText, strResult);
    const bool bConnectedNow = c.nConnections != nConnectionsBefore;

    if (bConnectedNow) {
        astrReport.append(Format("Alarms service connection with %s:%s established", strAddress, strPort));
        astrReport.append(QStringLiteral("---"));
    }
    if (bOk)
        return astrReport;
    if (bWasOpen || bConnectedNow) {
        astrReport.append(Format("Error sending alarm to %s:%d -", strAddress, nPort));
        astrReport.append(strResult);
        astrReport.append(QStringLiteral("---"));
    } else {
        ++c.nDropped; // no connection could be made, or the hold-off is running
    }
    if (IsConnected()) {
        Disconnect();
        astrReport.append(Format("Alarms service connection with %s:%s closed -", strAddress, strPort));
        astrReport.append(Format("%u records were sent.", c.nRecords));
        astrReport.append(QStringLiteral("---"));
    }
    return astrReport;
}

BOOL CAlarmSender::Connect(const QString& strAddress, int nPort, QString& strError)
{
    CConnection& c = Connection();
    if (c.socket != INVALID_SOCKET)
        return TRUE;
    if (HoldOffRunning(c)) {
        strError = c.strLastError;
        return FALSE;
    }
    c.nFailedAttemptTick = CClock::Get().TickCount();

    auto fail = [&](const QString& strText) {
        c.strLastError = strText;
        strError = strText;
        return FALSE;
    };

    QString strConnectError;
    const SOCKET socket = ConnectTcpClient(strAddress, nPort, TRANSFER_TIMEOUT_SECONDS,
                                           CONNECT_TIMEOUT_SECONDS, strConnectError);
    if (socket == INVALID_SOCKET)
        return fail(strConnectError);

    c.socket = socket;
    c.nRecords = 0;
    c.nFailedAttemptTick.reset();
    c.strLastError.clear();
    ++c.nConnections;
    return TRUE;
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

BOOL CAlarmSender::TransmitMessage(const QString& strAddress, int nPort, QStringView multiString,
                                   QString& strResult)
{
    strResult.clear();
    if (!Connect(strAddress, nPort, strResult))
        return FALSE;
    CConnection& c = Connection();

    const QByteArray frame = BuildFrame(multiString);
    const int nLength = static_cast<int>(frame.size());
    int nSent = 0;
    for (int nCall = 0; nCall < MAX_SEND_CALLS && nSent < nLength; ++nCall) {
        const int nAsk = std::min(nLength - nSent, MAX_SEND_CHUNK);
        const int nDone = SendSocket(c.socket, frame.constData() + nSent, nAsk);
        if (nDone == SOCKET_ERROR) {
            strResult = Format("Error sending %u bytes - %s", static_cast<unsigned>(nAsk),
                               CSocketError(WSAGetLastError()).GetText());
            // The connection is closed: there is no acknowledgement to read.
            Disconnect();
            return FALSE;
        }
        nSent += nDone;
    }
    if (nSent < nLength) {
        strResult = Format("Failed to send %u bytes to socket %u: %s", static_cast<unsigned>(nLength),
                           static_cast<unsigned>(c.socket), CSocketError(WSAGetLastError()).GetText());
        Disconnect();
        return FALSE;
    }
    strResult = Format("Sent %d bytes to %s:%d", nLength, strAddress, nPort);

    // The acknowledgement's content is not looked at, only that all of it came.
    char ack[ACK_LENGTH];
    int nReceived = 0;
    for (int nCall = 0; nCall < 2 && nReceived < ACK_LENGTH; ++nCall) {
        const int nDone = ReceiveSocket(c.socket, ack + nReceived, ACK_LENGTH - nReceived);
        if (nDone == SOCKET_ERROR) {
            strResult = Format("Error reading ACK from alarms service - %s",
                               CSocketError(WSAGetLastError()).GetText());
            return FALSE;
        }
        nReceived += nDone;
    }
    if (nReceived < ACK_LENGTH) {
        strResult = QStringLiteral("Error reading ACK from alarms service");
        return FALSE;
    }
    return TRUE;
}

void CAlarmSender::ResetConnection()
{
    Disconnect();
    CConnection& c = Connection();
    c.nFailedAttemptTick.reset();
    c.strLastError.clear();
    c.nRecords = 0;
    c.nDropped = 0;
}
