#include "Common/SocketOptions.h"
#include "Common/SocketError.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class SocketPair : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateLoopbackPair(m_a, m_b)) << WSAGetLastError(); }
    void TearDown() override
    {
        CloseSocket(m_a);
        CloseSocket(m_b);
    }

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

TEST_F(SocketPair, TimeoutsAreClampedAndSetInMilliseconds)
{
    struct Case
    {
        unsigned nSeconds;
        int nExpectedMs;
    };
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
    options.SetDefaults();
    EXPECT_EQ(Read(SocketOption::ReceiveTimeout), 10000);
    EXPECT_EQ(Read(SocketOption::SendTimeout), 10000);
    EXPECT_EQ(Read(SocketOption::ReceiveLowWater), 16);
    // Linux cannot change the send low-water mark, but it reports it, so the read-back succeeds.
    EXPECT_EQ(options.SetOption(SocketOption::SendLowWater, 16), 0);
    EXPECT_GT(options.GetReceiveBufferSize(), 0);
    EXPECT_GT(options.GetSendBufferSize(), 0);
}

TEST_F(SocketPair, FailuresCarryWinsockCodes)
{
    CSocketOptions closed(-1);
    EXPECT_EQ(closed.SetOption(SocketOption::ReceiveLowWater, 16), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10038);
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
    EXPECT_EQ(CSocketError(10101).GetText(), "Graceful shutdown in progress.");
    EXPECT_EQ(CSocketError(10055).GetText(), "No buffer space available.");
    EXPECT_EQ(CSocketError(6).GetText(), "Specified event object handle is invalid.");
    EXPECT_EQ(CSocketError(11004).GetText(), "Valid name, no data record of requested type.");
    for (int nUnknown : {10059, 10062, 10068, 10090, 0, -5}) {
        const CSocketError error(nUnknown);
        EXPECT_FALSE(error.IsKnown());
        EXPECT_EQ(error.GetText(), QStringLiteral("Unknown Windows socket error %1").arg(nUnknown));
    }
}
