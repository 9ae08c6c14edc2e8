/*
 * Checks the syslog test message: BuildSyslogMessage turns facility, severity, time, host and text
 * into datagram bytes, SyslogFacilities and SyslogSeverities list the choices, and
 * SendSyslogMessage sends one datagram or returns false with an error text. CUdpCollector binds a
 * loopback UDP socket to a port the system picks and reads what arrives, and CTableResolver
 * answers the name lookups the sender makes. CLocaleScope changes the locale for one case so the
 * fixed month names can be checked.
 */
#include "console/admin/testmessages/SyslogTestMessage.h"

#include "platform/net/Socket.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TableResolver.h"

#include <gtest/gtest.h>

namespace {

const QDateTime MAY_5(QDate(2026, 5, 5), QTime(9, 7, 3));

TEST(SyslogTestMessageTest, PriorityMonthDayAndTimeAreFixedWhateverTheLocale)
{
    // The priority is facility times 8 plus severity: 23 * 8 + 7 = 191, 1 * 8 + 6 = 14, 0 * 8 + 0
    // = 0. The day is padded with a space to two places ("May  5"), and the month stays English
    // under the German and French locales.
    struct
    {
        const char* pszLocale;
        DWORD nFacility;
        DWORD nSeverity;
        QDateTime time;
        QByteArray expected;
    } const CASES[] = {
        {"en_US", 23, 7, MAY_5, "<191>May  5 09:07:03 PC1 hello"},
        {"de_DE", 23, 7, MAY_5, "<191>May  5 09:07:03 PC1 hello"},
        {"de_DE", 0, 0, QDateTime(QDate(2026, 12, 24), QTime(23, 59, 59)), "<0>Dec 24 23:59:59 PC1 hello"},
        {"fr_FR", 1, 6, QDateTime(QDate(2026, 2, 1), QTime(0, 0, 0)), "<14>Feb  1 00:00:00 PC1 hello"},
    };
    for (const auto& c : CASES) {
        const CLocaleScope locale(QString::fromUtf8(c.pszLocale));
        EXPECT_EQ(BuildSyslogMessage(c.nFacility, c.nSeverity, c.time, QStringLiteral("PC1"),
                                     QStringLiteral("hello")),
                  c.expected)
            << c.pszLocale;
    }
}

TEST(SyslogTestMessageTest, TheMessageIsWindows1252DataNeverAFormat)
{
    const QByteArray message =
        BuildSyslogMessage(1, 6, MAY_5, QStringLiteral("PC1"), QStringLiteral("50 \u20AC %s %n \u4E2D"));
    // The euro sign becomes the Windows-1252 byte 0x80, the CJK character has no byte there and
    // becomes '?', and "%s" and "%n" pass through as text.
    EXPECT_EQ(message, QByteArray("<14>May  5 09:07:03 PC1 50 \x80 %s %n ?"));
}

TEST(SyslogTestMessageTest, FacilitiesLeaveOutTenAndFifteen)
{
    QList<DWORD> anCodes;
    for (const SYSLOG_CODE& facility : SyslogFacilities())
        anCodes.append(facility.nCode);
    // 22 facilities remain once 10 and 15 are left out, the last named "Local 7"; severity 7 is
    // "Debug".
    EXPECT_EQ(anCodes.size(), 22);
    EXPECT_FALSE(anCodes.contains(10));
    EXPECT_FALSE(anCodes.contains(15));
    EXPECT_EQ(QString::fromUtf16(SyslogFacilities().back().pszName), "Local 7");
    EXPECT_EQ(QString::fromUtf16(SyslogSeverities()[7].pszName), "Debug");
}

// A collector on a loopback port, reading one datagram.
class CUdpCollector
{
public:
    // The 10-second receive timeout makes Receive return empty rather than block for good when
    // nothing arrives; binding to port 0 lets the system choose a free port.
    CUdpCollector()
    {
        m_socket = CreateUdpSocket();
        const int nTimeoutMs = 10000;
        SetSocketOption(m_socket, SocketOption::ReceiveTimeout, &nTimeoutMs, sizeof(nTimeoutMs));
        EXPECT_EQ(BindSocket(m_socket, IPV4_LOOPBACK, 0), 0);
    }
    ~CUdpCollector() { CloseSocket(m_socket); }
    // Gives 0 when the socket's local port cannot be read.
    std::uint16_t Port() const { return GetLocalPort(m_socket).value_or(0); }
    QByteArray Receive() const
    {
        char buffer[8192];
        const int nRead = ReceiveSocket(m_socket, buffer, sizeof(buffer));
        // A failed or timed-out read returns an empty array, so the comparison fails instead of
        // hanging.
        return nRead > 0 ? QByteArray(buffer, nRead) : QByteArray();
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
};

TEST(SyslogTestMessageTest, OneDatagramReachesAnAddressThatHasNoName)
{
    // No reverse entry for the collector's address: it is sent to all the same.
    const CTableResolver resolver;
    const CUdpCollector collector;
    QString strError;
    ASSERT_TRUE(SendSyslogMessage(QStringLiteral("127.0.0.1"), collector.Port(), "<14>May  5 09:07:03 PC1 hi",
                                  strError))
        << strError.toStdString();
    EXPECT_TRUE(strError.isEmpty());
    EXPECT_EQ(collector.Receive(), "<14>May  5 09:07:03 PC1 hi");
}

TEST(SyslogTestMessageTest, AFailedConnectNamesTheHostElseTheAddress)
{
    // Without the broadcast option the system refuses to connect a datagram socket to the
    // broadcast address; nothing leaves the machine.
    CTableResolver resolver;
    QString strError;
    // With no reverse entry the error names the address itself.
    EXPECT_FALSE(SendSyslogMessage(QStringLiteral("255.255.255.255"), 514, "x", strError));
    EXPECT_TRUE(strError.startsWith("Connect to 255.255.255.255 port 514 failed - "))
        << strError.toStdString();
    // Once the address has a reverse name, the same failure names the host "everyone" instead.
    resolver.AddReverse(QStringLiteral("255.255.255.255"), QStringLiteral("everyone"));
    EXPECT_FALSE(SendSyslogMessage(QStringLiteral("255.255.255.255"), 514, "x", strError));
    EXPECT_TRUE(strError.startsWith("Connect to everyone port 514 failed - ")) << strError.toStdString();
}

} // namespace
