/*
 * Builds and sends the test Syslog line. BuildSyslogMessage formats the priority, timestamp,
 * computer and text, converts the result with ToAnsi and cuts it to MAX_MESSAGE_BYTES.
 * SendSyslogMessage parses the dotted address, opens a UDP socket, connects it to fix the
 * destination and sends the bytes in one call. The two code tables back the facility and severity
 * pickers through SyslogFacilities and SyslogSeverities.
 */
#include "console/admin/testmessages/SyslogTestMessage.h"

#include "Common/AnsiCodePage.h"
#include "Common/Format.h"
#include "Common/HostNames.h"
#include "Common/SocketError.h"
#include "platform/net/Socket.h"

#include <QStringList>

namespace {

// clang-format off
const SYSLOG_CODE FACILITIES[] = {
    {0, u"Kernel"}, {1, u"User-level"}, {2, u"Mail system"}, {3, u"System daemons"},
    {4, u"Security/authorization"}, {5, u"Internal syslogd"}, {6, u"Line printer subsystem"},
    {7, u"Network news subsystem"}, {8, u"UUCP subsystem"}, {9, u"Clock daemon"}, {11, u"FTP daemon"},
    {12, u"NTP subsystem"}, {13, u"Log audit"}, {14, u"Log alert"}, {16, u"Local 0"}, {17, u"Local 1"},
    {18, u"Local 2"}, {19, u"Local 3"}, {20, u"Local 4"}, {21, u"Local 5"}, {22, u"Local 6"},
    {23, u"Local 7"},
};
const SYSLOG_CODE SEVERITIES[] = {
    {0, u"Emergency"}, {1, u"Alert"}, {2, u"Critical"}, {3, u"Error"}, {4, u"Warning"}, {5, u"Notice"},
    {6, u"Information"}, {7, u"Debug"},
};
const char16_t* const MONTHS[12] = {
    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec",
};
// clang-format on

// What the message text may take: the message is built in a buffer of this size.
constexpr qsizetype MAX_MESSAGE_BYTES = 4095;

} // namespace

std::span<const SYSLOG_CODE> SyslogFacilities()
{
    return FACILITIES;
}

std::span<const SYSLOG_CODE> SyslogSeverities()
{
    return SEVERITIES;
}

QByteArray BuildSyslogMessage(DWORD nFacility, DWORD nSeverity, const QDateTime& time,
                              const QString& strComputer, const QString& strMessage)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // An invalid QDateTime gives month 0, which the clamp maps to January, so the MONTHS index
    // stays in 0..11.
    const int nMonth = std::clamp(date.month(), 1, 12);
    // Example: facility 1, severity 6, 9 March 08:05:03, computer PC1 and message hi give "<14>Mar
    // 9 08:05:03 PC1 hi", since %2d pads the day with a space. The computer name is cut to 256
    // characters, and the message is passed as an argument rather than spliced into the format.
    QByteArray message =
        ToAnsi(Format("<%d>%s %2d %02d:%02d:%02d %s %s", static_cast<int>(nFacility * 8 + nSeverity),
                      QString::fromUtf16(MONTHS[nMonth - 1]), date.day(), clock.hour(), clock.minute(),
                      clock.second(), strComputer.left(256), strMessage));
    // The cut is made on the converted bytes, so an over-long message loses its tail.
    message.truncate(MAX_MESSAGE_BYTES);
    return message;
}

BOOL SendSyslogMessage(const QString& strAddress, std::uint16_t nPort, const QByteArray& message,
                       QString& strError)
{
    // Cleared first, so a TRUE return always leaves the error text empty.
    strError.clear();
    // Only dotted IPv4 text is accepted; no name resolution is tried before sending.
    const std::optional<std::uint32_t> address = ParseDottedAddress(strAddress);
    if (!address) {
        strError = Format("Cannot resolve address [%s] - %s", strAddress, CSocketError(11001).GetText());
        return FALSE;
    }
    // The datagram goes to the address as typed: a collector without a name in the resolver is
    // reached all the same.
    const SOCKET socket = CreateUdpSocket();
    if (socket == INVALID_SOCKET) {
        strError = Format("Error Opening socket - %s", CSocketError(WSAGetLastError()).GetText());
        return FALSE;
    }
    BOOL bSent = FALSE;
    // On a UDP socket, connect only fixes the peer; no packet is exchanged.
    if (ConnectSocket(socket, *address, nPort) == SOCKET_ERROR) {
        const QString strReason = CSocketError(WSAGetLastError()).GetText();
        QString strName;
        QString strLookupError;
        // The reverse lookup only serves the error text; when it fails, the address itself is
        // named.
        if (!LookupHostName(strAddress, strName, strLookupError))
            strName = strAddress;
        strError = Format("Connect to %s port %u failed - %s", strName, unsigned{nPort}, strReason);
    } else if (const int nSent = SendSocket(socket, message.constData(), static_cast<int>(message.size()));
               nSent == SOCKET_ERROR) {
        strError = Format("Send failed - %s", CSocketError(WSAGetLastError()).GetText());
    } else if (nSent == 0 && !message.isEmpty()) {
        strError = QStringLiteral("Server closed connection");
    } else {
        bSent = TRUE;
    }
    // Once the socket is opened, it is closed on every path, including the failures above.
    CloseSocket(socket);
    return bSent;
}
