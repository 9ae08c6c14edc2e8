/*
 * Tests how ConnectTcpClient repeats connection requests against a CFakeAlarmListener whose queue
 * can be held full. It also tests how CSocketOptions clamps timeouts and applies defaults on a
 * loopback socket pair, and how CSocketError maps errno values to Winsock-style codes and texts.
 * Results are read back through GetSocketOption and WSAGetLastError, so each failure path is
 * expected to leave a Winsock number, such as 10060 or 10061, as the last error. The SocketPair
 * fixture opens the pair before each of its tests and closes both ends afterwards, while the free
 * tests create their own listener or socket.
 */
#include "Common/SocketOptions.h"
#include "Common/SocketError.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

namespace {

class SocketPair : public ::testing::Test
{
protected:
    // A failed pair stops the test with the last socket error as its message, so no test body runs
    // on INVALID_SOCKET.
    void SetUp() override { ASSERT_TRUE(CreateLoopbackPair(m_a, m_b)) << WSAGetLastError(); }
    void TearDown() override
    {
        CloseSocket(m_a);
        CloseSocket(m_b);
    }

    // Reads an int option of m_a. The value stays -1 if nothing is filled in, and a nonzero return
    // is recorded as a failure without stopping the test.
    int Read(SocketOption option)
    {
        int nValue = -1;
        int nLength = sizeof(nValue);
        EXPECT_EQ(GetSocketOption(m_a, option, &nValue, &nLength), 0);
        return nValue;
    }

    SOCKET m_a = INVALID_SOCKET;
    SOCKET m_b = INVALID_SOCKET;
};

} // namespace

TEST(ConnectTcpClient, AnUnansweredRequestIsRepeatedBeforeTheSystemWould)
{
    // The system repeats a dropped request after a second: the repeats here come first, and one of
    // them gets the connection once there is room.
    CFakeAlarmListener listener;
    listener.SetQueueFull();
    ASSERT_TRUE(listener.Start());
    auto connecting = std::async(std::launch::async, [&] {
        QString strError;
        const SOCKET socket =
            ConnectTcpClient(QStringLiteral("127.0.0.1"), listener.Port(), 10, 60, strError, 200);
        return std::make_pair(socket, strError);
    });
    // Seeing at least two unanswered requests proves that a repeat was sent before room was made.
    EXPECT_TRUE(WaitFor([&] { return CFakeAlarmListener::UnansweredRequests(listener.Port()) >= 2; }));
    listener.MakeRoom();
    const auto [socket, strError] = connecting.get();
    EXPECT_NE(socket, INVALID_SOCKET) << strError.toStdString();
    EXPECT_TRUE(strError.isEmpty());
    // The requests that did not become the connection are gone.
    EXPECT_TRUE(WaitFor([&] { return CFakeAlarmListener::UnansweredRequests(listener.Port()) == 0; }));
    // The connection has the transfer time-outs.
    int nTimeout = 0;
    int nLength = sizeof(nTimeout);
    EXPECT_EQ(GetSocketOption(socket, SocketOption::ReceiveTimeout, &nTimeout, &nLength), 0);
    // The 10-second transfer time-out is applied to the returned socket in milliseconds.
    EXPECT_EQ(nTimeout, 10000);
    CloseSocket(socket);
}

TEST(ConnectTcpClient, TheFirstFailureOrTheTimeLimitEndsTheRepeats)
{
    QString strError;
    // Requests that stay unanswered, repeated or not, until the time runs out.
    for (const int nRepeatMs : {0, 200}) {
        CFakeAlarmListener listener;
        listener.SetQueueFull();
        ASSERT_TRUE(listener.Start());
        EXPECT_EQ(ConnectTcpClient(QStringLiteral("127.0.0.1"), listener.Port(), 10, 1, strError, nRepeatMs),
                  INVALID_SOCKET);
        EXPECT_EQ(strError, QStringLiteral("Error connecting to 127.0.0.1 port %1 - Connection timed out.")
                                .arg(listener.Port()));
        // 10060 is the code that the SocketError table below gives for ETIMEDOUT.
        EXPECT_EQ(WSAGetLastError(), 10060);
        EXPECT_EQ(CFakeAlarmListener::UnansweredRequests(listener.Port()), 0);
    }
    // A refusal is final at once: a repeat would only meet it again.
    const std::uint16_t nClosedPort = CFakeAlarmListener::UnusedPort();
    // No listener is on this port, so the refusal comes at once and 10061 is left as the last
    // error.
    EXPECT_EQ(ConnectTcpClient(QStringLiteral("127.0.0.1"), nClosedPort, 10, 60, strError, 200),
              INVALID_SOCKET);
    EXPECT_EQ(strError,
              QStringLiteral("Error connecting to 127.0.0.1 port %1 - Connection refused.").arg(nClosedPort));
    EXPECT_EQ(WSAGetLastError(), 10061);
    // So are a port that does not exist and a host that does not.
    EXPECT_EQ(ConnectTcpClient(QStringLiteral("127.0.0.1"), 70000, 10, 60, strError, 200), INVALID_SOCKET);
    EXPECT_EQ(strError,
              QStringLiteral("Error connecting to 127.0.0.1 port 70000 - Cannot assign requested address."));
    EXPECT_EQ(ConnectTcpClient(QStringLiteral("no-such-host.invalid"), 1, 10, 60, strError, 200),
              INVALID_SOCKET);
    // Names under .invalid never resolve, and only the prefix of the message is checked.
    EXPECT_TRUE(strError.startsWith(QStringLiteral("Error getting host info for no-such-host.invalid - ")));
}

TEST_F(SocketPair, TimeoutsAreClampedAndSetInMilliseconds)
{
    struct Case
    {
        unsigned nSeconds;
        int nExpectedMs;
    };
    // Seconds are clamped to 2..300 and then multiplied by 1000: 0 and 1 rise to 2000 ms, while
    // 301 and the largest unsigned value fall to 300000 ms, so the product fits in an int.
    const Case cases[] = {{0, 2000},     {1, 2000},     {2, 2000},
                          {3, 3000},     {10, 10000},   {299, 299000},
                          {300, 300000}, {301, 300000}, {0xFFFFFFFFu, 300000}};
    CSocketOptions options(m_a);
    for (const Case& c : cases) {
        options.SetReceiveTimeout(c.nSeconds);
        options.SetSendTimeout(c.nSeconds);
        EXPECT_EQ(Read(SocketOption::ReceiveTimeout), c.nExpectedMs) << c.nSeconds;
        EXPECT_EQ(Read(SocketOption::SendTimeout), c.nExpectedMs) << c.nSeconds;
    }
}

TEST_F(SocketPair, DefaultsAreSetAndTheRefusedSendLowWaterMarkIsTolerated)
{
    CSocketOptions options(m_a);
    // SetDefaults gives 10-second receive and send time-outs and a receive low-water mark of 16
    // bytes.
    options.SetDefaults();
    EXPECT_EQ(Read(SocketOption::ReceiveTimeout), 10000);
    EXPECT_EQ(Read(SocketOption::SendTimeout), 10000);
    EXPECT_EQ(Read(SocketOption::ReceiveLowWater), 16);
    // Linux cannot change the send low-water mark, but it reports it, so the read-back succeeds.
    EXPECT_EQ(options.SetOption(SocketOption::SendLowWater, 16), 0);
    // Buffer sizes come from the system and only need to be positive.
    EXPECT_GT(options.GetReceiveBufferSize(), 0);
    EXPECT_GT(options.GetSendBufferSize(), 0);
}

TEST_F(SocketPair, FailuresCarryWinsockCodes)
{
    // -1 is not a socket, so every option call on it fails.
    CSocketOptions closed(-1);
    EXPECT_EQ(closed.SetOption(SocketOption::ReceiveLowWater, 16), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10038);
    // A failed buffer-size read returns 0 and leaves the non-socket code as last error, which the
    // text check on the next line relies on.
    EXPECT_EQ(closed.GetReceiveBufferSize(), 0);
    EXPECT_EQ(CSocketError(WSAGetLastError()).GetText(), "Socket operation on non-socket.");
}

TEST(SocketError, TextsOfMappedErrnoValues)
{
    struct Case
    {
        int nErrno;
        int nCode;
        const char* pText;
    };
    // Each errno value must map to one fixed code that has a known text. ENOMEM maps to 8, not to
    // a 100xx code.
    const Case cases[] = {
        {ECONNREFUSED, 10061, "Connection refused."},
        {ETIMEDOUT, 10060, "Connection timed out."},
        {ECONNRESET, 10054, "Connection reset by peer."},
        {EAGAIN, 10035, "Resource temporarily unavailable."},
        {EINPROGRESS, 10036, "Operation now in progress."},
        {EADDRINUSE, 10048, "Address already in use."},
        {EADDRNOTAVAIL, 10049, "Cannot assign requested address."},
        {ENETUNREACH, 10051, "Network is unreachable."},
        {EHOSTUNREACH, 10065, "No route to host."},
        {ENOTCONN, 10057, "Socket is not connected."},
        {EPIPE, 10058, "Cannot send after socket shutdown."},
        {ENOBUFS, 10055, "No buffer space available."},
        {EINTR, 10004, "Interrupted function call."},
        {ENOPROTOOPT, 10042, "Bad protocol option."},
        {ENOTSOCK, 10038, "Socket operation on non-socket."},
        {ENOMEM, 8, "Insufficient memory available."},
        {EDOM, 10107, "System call failure."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WsaErrorFromErrno(c.nErrno), c.nCode) << c.nErrno;
        const CSocketError error(WsaErrorFromErrno(c.nErrno));
        EXPECT_TRUE(error.IsKnown());
        EXPECT_EQ(error.GetText(), c.pText);
    }
}

TEST(SocketError, FixedTable)
{
    // Codes with no errno counterpart also have texts, including low numbers such as 6 and higher
    // ones such as 11004.
    EXPECT_EQ(CSocketError(10101).GetText(), "Graceful shutdown in progress.");
    EXPECT_EQ(CSocketError(10055).GetText(), "No buffer space available.");
    EXPECT_EQ(CSocketError(6).GetText(), "Specified event object handle is invalid.");
    EXPECT_EQ(CSocketError(11004).GetText(), "Valid name, no data record of requested type.");
    // Gaps inside the numbered range, zero and negative values are unknown, and their text carries
    // the number itself.
    for (int nUnknown : {10059, 10062, 10068, 10090, 0, -5}) {
        const CSocketError error(nUnknown);
        EXPECT_FALSE(error.IsKnown());
        EXPECT_EQ(error.GetText(), QStringLiteral("Unknown Windows socket error %1").arg(nUnknown));
    }
}
