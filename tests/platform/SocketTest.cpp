#include "platform/net/Socket.h"
#include "platform/net/SocketOwner.h"
#include "tests/support/WaitFor.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A listening socket on a free loopback port.
class LoopbackSockets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_listener = CreateTcpSocket();
        ASSERT_NE(m_listener, INVALID_SOCKET);
        ASSERT_EQ(BindSocket(m_listener, IPV4_LOOPBACK, 0), 0) << WSAGetLastError();
        ASSERT_EQ(ListenSocket(m_listener, 2), 0);
        m_nPort = GetLocalPort(m_listener).value_or(0);
        ASSERT_NE(m_nPort, 0);
    }
    void TearDown() override
    {
        for (SOCKET socket : {m_listener, m_client, m_server})
            CloseSocket(socket);
    }
    void Connect()
    {
        m_client = CreateTcpSocket();
        ASSERT_EQ(ConnectSocket(m_client, IPV4_LOOPBACK, m_nPort), 0) << WSAGetLastError();
        std::uint32_t nPeer = 0;
        m_server = AcceptSocket(m_listener, &nPeer);
        ASSERT_NE(m_server, INVALID_SOCKET);
        EXPECT_EQ(nPeer, IPV4_LOOPBACK);
    }

    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_client = INVALID_SOCKET;
    SOCKET m_server = INVALID_SOCKET;
    std::uint16_t m_nPort = 0;
};

} // namespace

TEST(Socket, ResolvesDottedAddressesAndNames)
{
    EXPECT_EQ(ResolveIPv4("127.0.0.1"), IPV4_LOOPBACK);
    EXPECT_EQ(ResolveIPv4("10.1.2.3"), 0x0A010203u);
    EXPECT_EQ(ResolveIPv4("localhost"), IPV4_LOOPBACK);
    EXPECT_EQ(IPv4ToText(0xC0A80001u), "192.168.0.1");

    EXPECT_FALSE(ResolveIPv4("no-such-host.invalid").has_value());
    EXPECT_NE(WSAGetLastError(), 0); // 11001 "host not found", or 11002 without a name server

    EXPECT_FALSE(GetServicePort("no-such-service-here").has_value());
    if (QFile::exists(QStringLiteral("/etc/services"))) {
        EXPECT_EQ(GetServicePort("mail"), std::uint16_t{25});
    }
}

TEST_F(LoopbackSockets, DataTravelsBothWaysAndShutdownEndsTheStream)
{
    Connect();
    EXPECT_EQ(WaitForSocket(m_server, false, 0), 0);
    char buffer[16] = {};
    // Nothing there yet: the blocking socket does not wait.
    EXPECT_EQ(ReceiveSocketNow(m_server, buffer, sizeof(buffer)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10035);
    EXPECT_EQ(SendSocket(m_client, "hello", 5), 5);
    EXPECT_EQ(WaitForSocket(m_server, false, -1), 1);
    EXPECT_EQ(ReceiveSocket(m_server, buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);
    EXPECT_EQ(SendSocket(m_client, "again", 5), 5);
    EXPECT_EQ(WaitForSocket(m_server, false, -1), 1);
    EXPECT_EQ(ReceiveSocketNow(m_server, buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::memcmp(buffer, "again", 5), 0);

    EXPECT_EQ(ShutdownSocket(m_client, SocketShutdown::Send), 0);
    EXPECT_EQ(ReceiveSocket(m_server, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(ReceiveSocketNow(m_server, buffer, sizeof(buffer)), 0);
}

TEST_F(LoopbackSockets, FailuresCarryWinsockCodes)
{
    Connect();
    // A receive whose time-out runs out reports WSAETIMEDOUT, as Windows does.
    const int nTimeoutMs = 100;
    ASSERT_EQ(SetSocketOption(m_server, SocketOption::ReceiveTimeout, &nTimeoutMs, sizeof(nTimeoutMs)), 0);
    char buffer[16];
    EXPECT_EQ(ReceiveSocket(m_server, buffer, sizeof(buffer)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10060);

    // Sending to a peer that has gone fails with a code, not with SIGPIPE.
    CloseSocket(m_server);
    m_server = INVALID_SOCKET;
    int nResult = 0;
    for (int i = 0; i < 100 && nResult != SOCKET_ERROR; ++i)
        nResult = SendSocket(m_client, "x", 1);
    EXPECT_EQ(nResult, SOCKET_ERROR);
    EXPECT_TRUE(WSAGetLastError() == 10054 || WSAGetLastError() == 10058) << WSAGetLastError();

    // Nobody listens any more.
    CloseSocket(m_listener);
    m_listener = INVALID_SOCKET;
    const SOCKET socket = CreateTcpSocket();
    EXPECT_EQ(ConnectSocket(socket, IPV4_LOOPBACK, m_nPort), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10061);
    CloseSocket(socket);
}

TEST_F(LoopbackSockets, UnacknowledgedBytesFallAsThePeerTakesThem)
{
    Connect();
    EXPECT_EQ(GetUnacknowledgedBytes(m_client), 0);
    // More than the peer's receive buffer holds: the rest waits on this side.
    const int nTimeoutMs = 200;
    ASSERT_EQ(SetSocketOption(m_client, SocketOption::SendTimeout, &nTimeoutMs, sizeof(nTimeoutMs)), 0);
    const std::vector<char> block(16 << 20, 'x');
    const int nSent = SendSocket(m_client, block.data(), static_cast<int>(block.size()));
    ASSERT_GT(nSent, 0);
    EXPECT_GT(GetUnacknowledgedBytes(m_client), 0);
    std::vector<char> buffer(1 << 16);
    for (int nRead = 0; nRead < nSent;) {
        const int nDone = ReceiveSocket(m_server, buffer.data(), static_cast<int>(buffer.size()));
        ASSERT_GT(nDone, 0);
        nRead += nDone;
    }
    EXPECT_TRUE(WaitFor([&] { return GetUnacknowledgedBytes(m_client) == 0; }));
    EXPECT_EQ(GetUnacknowledgedBytes(INVALID_SOCKET), SOCKET_ERROR);
}

TEST_F(LoopbackSockets, AConnectionAskedForWithoutWaiting)
{
    // Started, waited for and finished: 0 once the connection is made.
    const auto connect = [](SOCKET socket, std::uint16_t nPort) {
        const int nStarted = StartConnect(socket, IPV4_LOOPBACK, nPort);
        if (nStarted != 1)
            return nStarted;
        return WaitForSocket(socket, true, 5000) == 1 ? FinishConnect(socket) : SOCKET_ERROR;
    };
    const SOCKET client = CreateTcpSocket();
    ASSERT_EQ(connect(client, m_nPort), 0) << WSAGetLastError();
    // The socket is blocking again: a receive waits for its time-out, not "would block".
    const int nTimeoutMs = 50;
    ASSERT_EQ(SetSocketOption(client, SocketOption::ReceiveTimeout, &nTimeoutMs, sizeof(nTimeoutMs)), 0);
    char buffer[4];
    EXPECT_EQ(ReceiveSocket(client, buffer, sizeof(buffer)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10060);
    CloseSocket(client);

    // A listener whose queue is full drops the request: it stays unanswered.
    const SOCKET full = CreateTcpSocket();
    ASSERT_EQ(BindSocket(full, IPV4_LOOPBACK, 0), 0);
    ASSERT_EQ(ListenSocket(full, 0), 0);
    const std::uint16_t nFullPort = GetLocalPort(full).value_or(0);
    const SOCKET queued = CreateTcpSocket();
    ASSERT_EQ(connect(queued, nFullPort), 0);
    const SOCKET waiting = CreateTcpSocket();
    EXPECT_EQ(StartConnect(waiting, IPV4_LOOPBACK, nFullPort), 1);
    EXPECT_EQ(WaitForSocket(waiting, true, 200), 0);
    for (SOCKET socket : {full, queued, waiting})
        CloseSocket(socket);

    // Nobody listens.
    CloseSocket(m_listener);
    m_listener = INVALID_SOCKET;
    const SOCKET refused = CreateTcpSocket();
    EXPECT_EQ(connect(refused, m_nPort), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10061);
    CloseSocket(refused);
}

TEST_F(LoopbackSockets, APeekTellsWhatAConnectionHoldsWithoutReadingIt)
{
    // What the client does to its end, and what the server's end then holds.
    struct
    {
        const char* pName;
        const char* pSent;
        SocketShutdown shutdown;
        bool bClose;
        bool bReset;
        SocketPeek peek;
    } const cases[] = {
        {"nothing yet", nullptr, SocketShutdown::Receive, false, false, SocketPeek::Empty},
        {"bytes", "x", SocketShutdown::Receive, false, false, SocketPeek::Bytes},
        {"bytes, then closed", "x", SocketShutdown::Receive, true, false, SocketPeek::Bytes},
        {"closed in order", nullptr, SocketShutdown::Receive, true, false, SocketPeek::Closed},
        {"sending side shut", nullptr, SocketShutdown::Send, false, false, SocketPeek::Closed},
        {"reset", nullptr, SocketShutdown::Receive, true, true, SocketPeek::Reset},
    };
    for (const auto& c : cases) {
        Connect();
        if (c.pSent) {
            ASSERT_EQ(SendSocket(m_client, c.pSent, 1), 1);
        }
        if (c.shutdown == SocketShutdown::Send)
            ShutdownSocket(m_client, SocketShutdown::Send);
        if (c.bReset)
            SetResetOnClose(m_client);
        if (c.bClose) {
            CloseSocket(m_client);
            m_client = INVALID_SOCKET;
        }
        if (c.peek != SocketPeek::Empty) {
            ASSERT_EQ(WaitForSocket(m_server, false, 5000), 1) << c.pName;
        }
        EXPECT_EQ(PeekSocket(m_server), c.peek) << c.pName;
        // Nothing was taken: a second look sees the same.
        if (c.peek != SocketPeek::Reset) {
            EXPECT_EQ(PeekSocket(m_server), c.peek) << c.pName;
        }
        CloseSocket(m_client);
        CloseSocket(m_server);
        m_client = m_server = INVALID_SOCKET;
    }
}

TEST_F(LoopbackSockets, AListeningSocketsResetOnCloseHoldsForWhatItAcceptsUntilTakenBack)
{
    ASSERT_EQ(SetResetOnClose(m_listener), 0);
    ASSERT_EQ(SetSocketNonBlocking(m_listener, true), 0);
    // An empty queue: the accept returns at once.
    EXPECT_EQ(AcceptSocket(m_listener), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), 10035);
    char buffer[4];
    for (const bool bTakenBack : {false, true}) {
        m_client = CreateTcpSocket();
        ASSERT_EQ(ConnectSocket(m_client, IPV4_LOOPBACK, m_nPort), 0);
        SOCKET_WAIT waits[] = {{m_listener}, {m_client}};
        ASSERT_EQ(WaitForSockets(waits, 2, 5000), 1);
        EXPECT_TRUE(waits[0].bReady);
        EXPECT_FALSE(waits[1].bReady);
        m_server = AcceptSocket(m_listener);
        ASSERT_NE(m_server, INVALID_SOCKET);
        // The accepted connection waits as it always does.
        const int nTimeoutMs = 50;
        ASSERT_EQ(SetSocketOption(m_server, SocketOption::ReceiveTimeout, &nTimeoutMs, sizeof(nTimeoutMs)),
                  0);
        EXPECT_EQ(ReceiveSocket(m_server, buffer, sizeof(buffer)), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), 10060);
        if (bTakenBack) {
            ASSERT_EQ(SetResetOnClose(m_server, false), 0);
        }
        CloseSocket(m_server);
        m_server = INVALID_SOCKET;
        EXPECT_EQ(ReceiveSocket(m_client, buffer, sizeof(buffer)), bTakenBack ? 0 : SOCKET_ERROR)
            << bTakenBack;
        if (!bTakenBack) {
            EXPECT_EQ(WSAGetLastError(), 10054);
        }
        CloseSocket(m_client);
        m_client = INVALID_SOCKET;
    }
    SOCKET_WAIT idle[] = {{m_listener}};
    EXPECT_EQ(WaitForSockets(idle, 1, 0), 0);
    EXPECT_FALSE(idle[0].bReady);
}

TEST(SocketOwner, TheOwnerOfALocalConnectionIsTheAccountThatHoldsItsEnd)
{
    const SOCKET listening = CreateTcpSocket();
    ASSERT_EQ(BindSocket(listening, IPV4_LOOPBACK, 0), 0);
    ASSERT_EQ(ListenSocket(listening, 8), 0);
    const std::uint16_t nPort = *GetLocalPort(listening);
    // The ends of the next connection, seen from the server; the server's end stays open.
    std::vector<SOCKET> accepted;
    const auto accept = [&] {
        accepted.push_back(AcceptSocket(listening));
        return GetConnectionEnds(accepted.back());
    };

    // This process's end, bound to another loopback address: its account, whatever the address.
    const SOCKET client = CreateTcpSocket();
    ASSERT_EQ(BindSocket(client, 0x7F000005u, 0), 0);
    ASSERT_EQ(ConnectSocket(client, IPV4_LOOPBACK, nPort), 0);
    const std::optional<TCP_CONNECTION_ENDS> ends = accept();
    ASSERT_TRUE(ends);
    EXPECT_EQ(ends->nRemoteAddress, 0x7F000005u);
    EXPECT_EQ(ends->nLocalPort, nPort);
    EXPECT_EQ(GetPeerSocketOwner(*ends), std::optional<std::uint32_t>(geteuid()));
    // Once its program has closed it, nobody owns it (it waits for the server's end to close): the
    // kernel's answer then, root, is not taken.
    CloseSocket(client);
    EXPECT_EQ(GetPeerSocketOwner(*ends), std::nullopt);
    // No such connection at all.
    EXPECT_EQ(GetLocalSocketOwner(0x7F000005u, 1, IPV4_LOOPBACK, nPort), std::nullopt);
    // Many questions over the thread's one netlink socket, found and not found in turn: each gets
    // its own answer.
    const SOCKET held = CreateTcpSocket();
    ASSERT_EQ(ConnectSocket(held, IPV4_LOOPBACK, nPort), 0);
    const std::optional<TCP_CONNECTION_ENDS> heldEnds = accept();
    ASSERT_TRUE(heldEnds);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(GetPeerSocketOwner(*heldEnds), std::optional<std::uint32_t>(geteuid())) << i;
        ASSERT_EQ(GetLocalSocketOwner(0x7F000005u, static_cast<std::uint16_t>(1 + i), IPV4_LOOPBACK, nPort),
                  std::nullopt)
            << i;
    }
    CloseSocket(held);

    const auto closeAll = [&] {
        for (const SOCKET socket : accepted)
            CloseSocket(socket);
        CloseSocket(listening);
    };
    if (geteuid() != 0) {
        closeAll();
        GTEST_SKIP() << "an end owned by another account needs a child that root can make another user";
    }
    // A child of another account holds its end until the test lets it go. It makes only system
    // calls: the test's threads are not in it.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = 0;
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        const SOCKET other = CreateTcpSocket();
        if (ConnectSocket(other, IPV4_LOOPBACK, nPort) != 0)
            _exit(2);
        (void)!read(go[0], &byte, 1);
        _exit(0);
    }
    const std::optional<TCP_CONNECTION_ENDS> otherEnds = accept();
    ASSERT_TRUE(otherEnds);
    EXPECT_EQ(GetPeerSocketOwner(*otherEnds), std::optional<std::uint32_t>(65534));
    EXPECT_EQ(AccountName(65534), "nobody");
    (void)!write(go[1], "x", 1);
    int nStatus = 0;
    waitpid(child, &nStatus, 0);
    EXPECT_EQ(nStatus, 0);
    close(go[0]);
    close(go[1]);
    closeAll();
}
