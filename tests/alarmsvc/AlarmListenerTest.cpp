// The listener on a real loopback port, fed by raw clients: what it acknowledges and queues, the
// frames and peers it refuses, and that a refusal or failure ends one link and nothing else.
#include "alarmsvc/AlarmListener.h"

#include "Common/MessageFrame.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/ConfigFile.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/AlarmTestClient.h"
#include "tests/support/ConnectLoop.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Other addresses of this computer: every 127.x.y.z address reaches it.
constexpr std::uint32_t SECOND_ADDRESS = 0x7F000002u;
constexpr std::uint32_t THIRD_ADDRESS = 0x7F000003u;

const QStringList RECORD{"#++",        "CLASS=0", "FROM=Console 1.0", "TIME=1768478400", "FIELD=FLD_EVENT_ID",
                         "VALUE=4625", "EOR"};

class AlarmListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                                       QString::fromUtf16(ALARMS_VOLATILE_KEY));
        m_wake.Create();
        m_settings.strPort = QStringLiteral("0");
        m_settings.allowedPeers = {*IPV4_RANGE::Parse(QStringLiteral("127.0.0.0/8"))};
    }
    void TearDown() override
    {
        if (m_pListener)
            m_pListener->Close();
    }

    void Start(const ALARM_QUEUE_LIMITS& limits = {})
    {
        m_pQueue = std::make_unique<CAlarmQueue>(m_wake, limits);
        m_pListener = std::make_unique<CAlarmListener>(*m_pQueue, m_settings);
        ASSERT_TRUE(m_pListener->Start());
        ASSERT_NE(m_pListener->GetPort(), 0);
        // The listener thread logs this line after it has told Start that it listens.
        ASSERT_TRUE(WaitFor([&] { return LogHas(QStringLiteral("Listening...")); }));
    }
    bool Connect(CAlarmTestClient& client, std::uint32_t nFrom = IPV4_LOOPBACK)
    {
        return client.Connect(m_pListener->GetPort(), nFrom);
    }
    // Connects and waits until the listener has taken the connection (served it or let it wait for
    // a place), so that a wait for a place counts from before the clock moves on.
    bool ConnectTaken(CAlarmTestClient& client, std::uint32_t nFrom = IPV4_LOOPBACK)
    {
        const std::uint64_t nTaken = m_pListener->GetAcceptedConnections();
        return Connect(client, nFrom) &&
               WaitFor([&] { return m_pListener->GetAcceptedConnections() > nTaken; });
    }
    // Connects from the address and waits until the listener has closed the connection again. A
    // refusal resets the connection, and the reset may come before connect returns.
    bool ConnectRefused(std::uint32_t nFrom)
    {
        CAlarmTestClient client;
        if (!Connect(client, nFrom))
            return WSAGetLastError() == 10054;
        return client.WaitForClose();
    }
    // Connects a minute after the connection before, when the lines of a peer's connection are
    // logged in full again, and waits until they are.
    bool ConnectLogged(CFakeClock& clock, CAlarmTestClient& client, std::uint32_t nFrom = IPV4_LOOPBACK)
    {
        const int nStarted = LogCount(QStringLiteral("Link starting"));
        clock.AdvanceSeconds(60);
        return Connect(client, nFrom) &&
               WaitFor([&] { return LogCount(QStringLiteral("Link starting")) > nStarted; });
    }
    // A console on 127.0.0.1 that sends nRecords records over one connection: how many of them
    // were acknowledged, each before the next was sent.
    int SendAsConsole(int nRecords)
    {
        CAlarmTestClient console;
        if (!Connect(console))
            return 0;
        int nAcknowledged = 0;
        while (nAcknowledged < nRecords && console.Send(CAlarmTestClient::RecordFrame(RECORD)) &&
               console.ReadAck())
            ++nAcknowledged;
        return nAcknowledged;
    }
    int LogCount(const QString& strLine) const { return static_cast<int>(m_log.Texts().count(strLine)); }
    bool LogHas(const QString& strLine) const { return m_log.Texts().contains(strLine); }
    bool LogHasStart(const QString& strStart) const
    {
        const QStringList astrTexts = m_log.Texts();
        return std::any_of(astrTexts.cbegin(), astrTexts.cend(),
                           [&](const QString& strText) { return strText.startsWith(strStart); });
    }
    // A record frame whose header claims another length.
    static QByteArray WithLength(QByteArray frame, std::uint32_t nLength)
    {
        MessageFrame::WriteUInt32(frame, 8, nLength);
        return frame;
    }

    // A fake clock for the test, made before Start. The fixture keeps it, so that it outlives the
    // listener thread, which reads it until TearDown has closed the listener.
    CFakeClock& FakeClock()
    {
        if (!m_clock)
            m_clock.emplace();
        return *m_clock;
    }

    CLogCapture m_log;
    CWin32Event m_wake;
    LISTENER_SETTINGS m_settings;
    std::optional<CFakeClock> m_clock;
    std::unique_ptr<CAlarmQueue> m_pQueue;
    std::unique_ptr<CAlarmListener> m_pListener;
};

} // namespace

TEST(AlarmListenerSettings, PeerRangesAndPortsAsConfigured)
{
    struct
    {
        const char* pText;
        bool bValid;
        bool bHoldsLoopback;
    } const cases[] = {
        {"127.0.0.0/8", true, true},    {"127.0.0.1", true, true},     {"10.0.0.0/8", true, false},
        {"0.0.0.0/0", true, true},      {"127.0.0.2/32", true, false}, {"256.0.0.1", false, false},
        {"127.0.0.1/33", false, false}, {"127.0.0/8", false, false},   {"localhost", false, false},
        {"127.0.0.1/", false, false},   {"1.2.3.4/-1", false, false},
    };
    for (const auto& c : cases) {
        const std::optional<IPV4_RANGE> range = IPV4_RANGE::Parse(QString::fromLatin1(c.pText));
        EXPECT_EQ(range.has_value(), c.bValid) << c.pText;
        if (range) {
            EXPECT_EQ(range->Contains(IPV4_LOOPBACK), c.bHoldsLoopback) << c.pText;
        }
    }

    const QString strFolder = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/Sentrova");
    ASSERT_TRUE(QDir().mkpath(strFolder));
    QFile file(strFolder + QStringLiteral("/Sentrova.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MAX_LINKS = 5\nMAX_LINKS_PER_PEER = 3\n");
    file.close();
    CConfigFile config(file.fileName());
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(LISTENER_SETTINGS::FromConfig(config).nMaxLinks, 5);
    EXPECT_EQ(LISTENER_SETTINGS::FromConfig(config).nMaxLinksPerPeer, 3);
    EXPECT_EQ(LISTENER_SETTINGS::FromConfig(CConfigFile(QString())).nMaxLinks, 64);
    EXPECT_EQ(LISTENER_SETTINGS::FromConfig(CConfigFile(QString())).nMaxLinksPerPeer, 8);

    LISTENER_SETTINGS settings;
    for (const auto& [pPort, nPort] :
         {std::pair{"7300", 7300}, {"0", 0}, {"no number", 0}, {" 7301x", 7301}, {"70000", 0}, {"-5", 0}}) {
        settings.strPort = QString::fromLatin1(pPort);
        EXPECT_EQ(settings.Port(), nPort) << pPort;
    }
}

TEST_F(AlarmListenerTest, APortOfZeroListensOnAFreePortAndOneLinkServesEveryMessage)
{
    Start();
    EXPECT_TRUE(LogHas(QStringLiteral("Initialising listener on port 0")));
    EXPECT_TRUE(LogHas(QStringLiteral("Bound to 0.0.0.0 port %1").arg(m_pListener->GetPort())));

    CAlarmTestClient client;
    ASSERT_TRUE(Connect(client));
    // A record, then frames of other types and one with the encrypted flag: all acknowledged,
    // only the record queued.
    ASSERT_TRUE(client.Send(CAlarmTestClient::RecordFrame(RECORD)));
    EXPECT_TRUE(client.ReadAck());
    ASSERT_TRUE(client.Send(MessageFrame::Build(MSG_AGENT_STATUS, "status")));
    EXPECT_TRUE(client.ReadAck());
    QByteArray encrypted = CAlarmTestClient::RecordFrame(RECORD);
    MessageFrame::Seal(encrypted, MSG_ALARM_RECORD | MSG_ENCRYPTED);
    ASSERT_TRUE(client.Send(encrypted));
    EXPECT_TRUE(client.ReadAck());
    ASSERT_TRUE(client.Send(CAlarmTestClient::RecordFrame({"CLASS=1", "FROM=x"})));
    EXPECT_TRUE(client.ReadAck());

    const std::vector<QString> records = m_pQueue->TakeAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(CAlarmQueue::Lines(records[0]), RECORD);
    EXPECT_EQ(CAlarmQueue::Lines(records[1]), (QStringList{"CLASS=1", "FROM=x"}));
    EXPECT_EQ(m_log.Texts().count(QStringLiteral("Link starting")), 1);
    EXPECT_TRUE(LogHas(QStringLiteral("Address ..: 127.0.0.1")));

    // A peer that closes between two messages ends its link.
    client.Close();
    EXPECT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 0; }));
    EXPECT_TRUE(WaitFor(
        [&] { return LogHas(QStringLiteral("Error peaking incoming message - Connection closed")); }));
    EXPECT_TRUE(WaitFor([&] { return LogHas(QStringLiteral("Disconnection")); }));
}

TEST_F(AlarmListenerTest, ALinkQueuesAndAcknowledgesWithoutAnyRegistryCall)
{
    Start();
    CRegistry& registry = *CRegistry::GetInstance();
    // A store without its key reports every read and write as an error.
    registry.Open(CRegKey(), QString::fromUtf16(ALARMS_KEY), QString::fromUtf16(ALARMS_VOLATILE_KEY));
    QStringList astrErrors;
    registry.GetErrors(astrErrors);
    registry.GetVolatileDWORD(QString::fromUtf16(CAlarmQueue::QUEUE_SIZE_VALUE), 0);
    registry.GetErrors(astrErrors);
    ASSERT_EQ(astrErrors.size(), 1) << "a read is reported";

    CAlarmTestClient client;
    ASSERT_TRUE(Connect(client));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.Send(CAlarmTestClient::RecordFrame(RECORD)));
        ASSERT_TRUE(client.ReadAck());
    }
    registry.GetErrors(astrErrors);
    EXPECT_TRUE(astrErrors.isEmpty()) << astrErrors.join(u'\n').toStdString();

    // The worker's take writes the counters.
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                  QString::fromUtf16(ALARMS_VOLATILE_KEY));
    EXPECT_EQ(m_pQueue->TakeAll().size(), 3u);
    EXPECT_EQ(registry.GetVolatileDWORD(QString::fromUtf16(CAlarmQueue::QUEUE_SIZE_VALUE), 0), 3u);
}

TEST_F(AlarmListenerTest, AFrameSplitIntoSingleBytesIsAcknowledged)
{
    Start();
    CAlarmTestClient client;
    ASSERT_TRUE(Connect(client));
    const QByteArray frame = CAlarmTestClient::RecordFrame(RECORD);
    ASSERT_TRUE(client.SendInPieces(frame, 1, 1ms));
    EXPECT_TRUE(client.ReadAck());
    // The next frame on the same connection, in pieces that cut through its header.
    ASSERT_TRUE(client.SendInPieces(frame, 7, 1ms));
    EXPECT_TRUE(client.ReadAck());
    EXPECT_EQ(m_pQueue->GetLength(), 2);
}

TEST_F(AlarmListenerTest, AFrameTooShortOrTooLongClosesItsLinkAndNothingElse)
{
    // Each connection a minute after the last, so that each one's lines are logged in full.
    CFakeClock& clock = FakeClock();
    Start();
    CAlarmTestClient good;
    ASSERT_TRUE(ConnectLogged(clock, good));
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    struct
    {
        QByteArray frame;
        const char* pLogStart;
    } const cases[] = {
        {WithLength(record, 19),
         "Refusing message of 19 bytes (type 20) from 127.0.0.1 - it must have 28 to 16777216"},
        {WithLength(record, 27), "Refusing message of 27 bytes (type 20) from 127.0.0.1"},
        {WithLength(MessageFrame::Build(MSG_AGENT_STATUS), 0), "Refusing message of 0 bytes (type 3)"},
        {WithLength(record, MessageFrame::MAX_FRAME_LENGTH + 1),
         "Refusing message of 16777217 bytes (type 20)"},
        {WithLength(record, 0xFFFFFFFFu), "Refusing message of 4294967295 bytes"},
    };
    for (const auto& c : cases) {
        CAlarmTestClient bad;
        ASSERT_TRUE(ConnectLogged(clock, bad));
        ASSERT_TRUE(bad.Send(c.frame));
        EXPECT_TRUE(bad.WaitForClose()) << c.pLogStart;
        EXPECT_TRUE(WaitFor([&] { return LogHasStart(QString::fromLatin1(c.pLogStart)); })) << c.pLogStart;
        // The other connection goes on.
        ASSERT_TRUE(good.Send(record));
        EXPECT_TRUE(good.ReadAck()) << c.pLogStart;
    }
    EXPECT_TRUE(m_pListener->IsListening());
    EXPECT_EQ(m_pQueue->GetLength(), static_cast<qsizetype>(std::size(cases)));

    // A frame of the largest length is read whole.
    QByteArray large = record;
    large.append(QByteArray(static_cast<qsizetype>(MessageFrame::MAX_FRAME_LENGTH) - record.size(), 'x'));
    MessageFrame::Seal(large, MSG_ALARM_RECORD);
    ASSERT_TRUE(good.Send(large));
    EXPECT_TRUE(good.ReadAck());
}

TEST_F(AlarmListenerTest, PeersOutsideTheAllowListAndBeyondTheLinkLimitAreRefused)
{
    // No wait for a place: a connection beyond the limit is refused at once.
    m_settings.nMaxLinks = 1;
    m_settings.nRoomWaitMs = 0;
    Start();
    // The only link is in the middle of a message.
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient first;
    ASSERT_TRUE(Connect(first));
    ASSERT_TRUE(first.Send(QByteArrayView(record).first(10)));

    EXPECT_TRUE(ConnectRefused(IPV4_LOOPBACK));
    EXPECT_TRUE(WaitFor([&] {
        return LogHas(
            QStringLiteral("Connection from 127.0.0.1 refused - 1 connections are open (MAX_LINKS)"));
    }));
    ASSERT_TRUE(first.Send(QByteArrayView(record).sliced(10)));
    EXPECT_TRUE(first.ReadAck());

    // Once the first has gone, a new connection is served.
    first.Close();
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 0; }));
    CAlarmTestClient second;
    ASSERT_TRUE(Connect(second));
    ASSERT_TRUE(second.Send(CAlarmTestClient::RecordFrame(RECORD)));
    EXPECT_TRUE(second.ReadAck());
    second.Close();

    m_pListener->Close();
    m_settings.allowedPeers = {*IPV4_RANGE::Parse(QStringLiteral("10.0.0.0/8"))};
    m_settings.astrInvalidPeers = {QStringLiteral("intranet")};
    Start();
    EXPECT_TRUE(LogHas(QStringLiteral("Ignoring ALLOWED_PEERS entry 'intranet' - no IPv4 address or range")));
    EXPECT_TRUE(ConnectRefused(IPV4_LOOPBACK));
    EXPECT_TRUE(WaitFor([&] {
        return LogHas(
            QStringLiteral("Connection from 127.0.0.1 refused - not an allowed peer (ALLOWED_PEERS)"));
    }));
    EXPECT_TRUE(m_pListener->IsListening());
}

TEST_F(AlarmListenerTest, AnAcceptThatFailsForWantOfDescriptorsDoesNotEndListening)
{
    Start();
    // Read through a descriptor opened beforehand: none can be opened meanwhile.
    QFile log(m_log.Path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const auto logHas = [&](const QByteArray& text) {
        log.seek(0);
        return log.readAll().contains(text);
    };

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit tight = previous;
    tight.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Every descriptor below the limit taken but one, which the first client's socket gets. The
    // listener's pending accept holds a descriptor of its own already and takes that connection;
    // its next accept finds none.
    std::vector<int> anFillers;
    for (int nFd = ::dup(2); nFd >= 0; nFd = ::dup(2))
        anFillers.push_back(nFd);
    if (!anFillers.empty()) {
        ::close(anFillers.back());
        anFillers.pop_back();
    }
    CAlarmTestClient first;
    const bool bConnected = Connect(first);
    const bool bFailureLogged =
        WaitFor([&] { return logHas("WSAError : ::accept() failure - still listening"); });
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &previous), 0);
    for (const int nFd : anFillers)
        ::close(nFd);
    ASSERT_TRUE(bConnected);
    ASSERT_TRUE(bFailureLogged) << m_log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(LogHas(QStringLiteral("WSAError : Error code = 10024")));

    // Both the connection that was taken and a new one are served.
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    ASSERT_TRUE(first.Send(record));
    EXPECT_TRUE(first.ReadAck());
    CAlarmTestClient second;
    ASSERT_TRUE(Connect(second));
    ASSERT_TRUE(second.Send(record));
    EXPECT_TRUE(second.ReadAck());
    EXPECT_TRUE(m_pListener->IsListening());
}

TEST_F(AlarmListenerTest, AnIdleConnectionStaysButAFrameThatStopsArrivingOrCreepsEndsItsLink)
{
    m_settings.nTimeoutSeconds = 2;
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient idle;
    ASSERT_TRUE(Connect(idle));
    CAlarmTestClient stalled;
    ASSERT_TRUE(Connect(stalled));
    ASSERT_TRUE(stalled.Send(QByteArrayView(record).first(10)));
    // Longer than the receive time-out of the connections.
    std::this_thread::sleep_for(3s);

    ASSERT_TRUE(idle.Send(record));
    EXPECT_TRUE(idle.ReadAck());
    EXPECT_TRUE(stalled.WaitForClose());
    EXPECT_TRUE(WaitFor([&] {
        return LogHasStart(QStringLiteral("Error peaking incoming message - Connection timed out"));
    }));

    // A frame must arrive whole within the time-out from its first byte: one that creeps in a
    // byte at a time would hold its link without end, as no link reading a frame is closed for a
    // new connection.
    CAlarmTestClient creeping;
    ASSERT_TRUE(Connect(creeping));
    ASSERT_GT(record.size() / 4, 2 * static_cast<int>(m_settings.nTimeoutSeconds));
    EXPECT_FALSE(creeping.SendInPieces(record, 1, 250ms) && creeping.ReadAck());
    EXPECT_TRUE(idle.Send(record));
    EXPECT_TRUE(idle.ReadAck());
}

TEST_F(AlarmListenerTest, AFrameCutOffByItsPeerEndsTheLinkWithTheReadError)
{
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient cut;
    ASSERT_TRUE(Connect(cut));
    // Served first: a connection whose peer has gone before it is accepted is only counted.
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 1; }));
    // The whole header, which claims the whole record, then the connection ends.
    ASSERT_TRUE(cut.Send(QByteArrayView(record).first(24)));
    cut.Close();
    EXPECT_TRUE(WaitFor([&] { return LogHas(QStringLiteral("Error reading incoming message")); }));
    EXPECT_FALSE(LogHasStart(QStringLiteral("Error reading incoming message - ")));
}

TEST_F(AlarmListenerTest, ASocketThatWillNotCloseIsLogged)
{
    m_pQueue = std::make_unique<CAlarmQueue>(m_wake, ALARM_QUEUE_LIMITS{});
    m_pListener = std::make_unique<CAlarmListener>(*m_pQueue, m_settings);
    const SOCKET listening = CreateTcpSocket();
    ASSERT_EQ(BindSocket(listening, IPV4_LOOPBACK, 0), 0);
    ASSERT_EQ(ListenSocket(listening, 1), 0);
    CAlarmTestClient client;
    ASSERT_TRUE(client.Connect(*GetLocalPort(listening)));

    // The connection gets the lowest free descriptor; closing it beneath the link makes the
    // link's own close fail.
    const int nFree = ::dup(0);
    ::close(nFree);
    {
        CAlarmLink link(*m_pListener);
        ASSERT_EQ(link.Accept(listening), CAlarmLink::Accepted::Taken);
        ASSERT_EQ(::close(nFree), 0);
        link.Shutdown();
    }
    CloseSocket(listening);
    EXPECT_TRUE(LogHas(QStringLiteral("WSAError : Error closing socket.")));
    EXPECT_EQ(CloseSocket(INVALID_SOCKET), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10038);
}

TEST_F(AlarmListenerTest, ARecordThatFindsTheQueueFullIsNotAcknowledged)
{
    Start({1, 1000000, 50});
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient client;
    ASSERT_TRUE(Connect(client));
    ASSERT_TRUE(client.Send(record));
    ASSERT_TRUE(client.ReadAck());
    ASSERT_TRUE(client.Send(record));
    EXPECT_FALSE(client.ReadAck());
    EXPECT_TRUE(WaitFor(
        [&] { return LogHas(QStringLiteral("Alarm queue full - the record from 127.0.0.1 is not taken")); }));
    EXPECT_EQ(m_pQueue->GetLength(), 1);
}

TEST_F(AlarmListenerTest, AFrameBeyondWhatIsLeftOfTheBudgetIsNotReadWhileOthersHoldIt)
{
    // 2,000 bytes for the frames being read and the records queued.
    const ALARM_QUEUE_LIMITS limits{1000, 2000, 50};
    Start(limits);
    const QByteArray small = CAlarmTestClient::RecordFrame(RECORD);
    QStringList astrLarge = RECORD;
    astrLarge.insert(1, QString(500, u'x'));
    const QByteArray large = CAlarmTestClient::RecordFrame(astrLarge);
    const qsizetype nBudget = limits.nMaxBytes;
    ASSERT_GT(2 * large.size(), nBudget);
    ASSERT_LE(large.size() + small.size(), nBudget);

    // A link that has the header of a large frame holds its length while the rest comes.
    CAlarmTestClient holder;
    ASSERT_TRUE(Connect(holder));
    ASSERT_TRUE(holder.Send(QByteArrayView(large).first(100)));
    ASSERT_TRUE(WaitFor([&] { return m_pQueue->GetReservedBytes() == large.size(); }));

    CAlarmTestClient refused;
    ASSERT_TRUE(Connect(refused));
    ASSERT_TRUE(refused.Send(large));
    EXPECT_FALSE(refused.ReadAck());
    EXPECT_TRUE(refused.WaitForClose());
    EXPECT_TRUE(WaitFor([&] {
        return LogHas(QStringLiteral("Alarm queue full - the message of %1 bytes from 127.0.0.1 is not read")
                          .arg(large.size()));
    }));
    // What fits beside it is read.
    CAlarmTestClient beside;
    ASSERT_TRUE(Connect(beside));
    ASSERT_TRUE(beside.Send(small));
    EXPECT_TRUE(beside.ReadAck());

    // The held frame arrives whole and its record is queued: the bytes held for it are given back.
    ASSERT_TRUE(holder.Send(QByteArrayView(large).sliced(100)));
    EXPECT_TRUE(holder.ReadAck());
    EXPECT_EQ(m_pQueue->GetReservedBytes(), 0);
    const std::vector<QString> records = m_pQueue->TakeAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(CAlarmQueue::Lines(records[1]), astrLarge);

    // Once the worker has taken the queue, the refused frame is read when sent again.
    CAlarmTestClient again;
    ASSERT_TRUE(Connect(again));
    ASSERT_TRUE(again.Send(large));
    EXPECT_TRUE(again.ReadAck());
}

TEST_F(AlarmListenerTest, HeaderOnlyLinksAnnouncingTheLargestFramesLeaveTheBudgetToOthers)
{
    // The whole budget is four of the largest frames. A short wait for room, so that a record
    // that finds none is refused soon.
    ALARM_QUEUE_LIMITS limits;
    limits.nFullWaitMs = 200;
    ASSERT_EQ(limits.nMaxBytes, 4 * static_cast<qsizetype>(MessageFrame::MAX_FRAME_LENGTH));
    Start(limits);
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    const QByteArray header = WithLength(record, MessageFrame::MAX_FRAME_LENGTH)
                                  .first(static_cast<qsizetype>(MESSAGE_HEADER::SIZE));
    CAlarmTestClient announcers[4];
    for (std::uint32_t i = 0; i < std::size(announcers); ++i) {
        ASSERT_TRUE(Connect(announcers[i], SECOND_ADDRESS + i));
        ASSERT_TRUE(announcers[i].Send(header));
    }
    ASSERT_TRUE(WaitFor([&] {
        return m_pListener->GetReadingLinks() == 4 &&
               m_pQueue->GetReservedBytes() >= static_cast<qsizetype>(4 * MESSAGE_HEADER::SIZE);
    }));
    // What they hold is what has come of their frames, not what the frames claim.
    EXPECT_LT(m_pQueue->GetReservedBytes(), 1024 * 1024);

    EXPECT_EQ(SendAsConsole(25), 25);
    EXPECT_EQ(m_pQueue->GetLength(), 25);
}

TEST_F(AlarmListenerTest, AConnectionLoopCostsTheLogAFewLinesAMinute)
{
    CFakeClock& clock = FakeClock();
    Start();
    const qint64 nBefore = QFileInfo(m_log.Path()).size();
    // Connections that close at once, that send a frame too long to be read, and that close
    // after the header of a frame.
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    const QByteArray tooLong = WithLength(record, MessageFrame::MAX_FRAME_LENGTH + 1);
    const QByteArrayView header = QByteArrayView(record).first(static_cast<qsizetype>(MESSAGE_HEADER::SIZE));
    const int nConnections = 5000;
    for (int i = 0; i < nConnections; ++i) {
        CAlarmTestClient client;
        ASSERT_TRUE(Connect(client)) << i;
        if (i % 3 == 1) {
            ASSERT_TRUE(client.Send(tooLong)) << i;
        } else if (i % 3 == 2) {
            ASSERT_TRUE(client.Send(header)) << i;
        }
    }
    // However long the listener takes for them on a loaded machine (or under the sanitizer), the
    // test waits until it has taken them all.
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetAcceptedConnections() >= nConnections; }, 30min));
    CAlarmTestClient last;
    ASSERT_TRUE(Connect(last));
    ASSERT_TRUE(last.Send(record));
    ASSERT_TRUE(last.ReadAck());
    last.Close();
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 0; }));
    // One connection of each peer is logged in full: of the test's account, and of the account
    // unknown, which those whose program had closed them before the kernel was asked count as.
    const int nFull = LogCount(QStringLiteral("Connection"));
    EXPECT_GE(nFull, 1);
    EXPECT_LE(nFull, 2);
    EXPECT_LT(QFileInfo(m_log.Path()).size() - nBefore, 200 * 1024);

    // A minute later the next connection is logged in full, after the count of those that were
    // not; the rest are counted when the listener stops.
    clock.AdvanceSeconds(60);
    CAlarmTestClient later;
    ASSERT_TRUE(Connect(later));
    ASSERT_TRUE(WaitFor([&] { return LogCount(QStringLiteral("Connection")) > nFull; }));
    ASSERT_TRUE(Connect(later));
    ASSERT_TRUE(later.Send(CAlarmTestClient::RecordFrame(RECORD)));
    ASSERT_TRUE(later.ReadAck());
    m_pListener->Close();
    EXPECT_LT(QFileInfo(m_log.Path()).size() - nBefore, 200 * 1024);
    // Every connection is in the log: in full, or counted in a line that names its account, as gone
    // before it was served, or as refused (the account unknown has a peer's places, and their
    // threads were not done with them all the time).
    const QString strAccount = QString::fromStdString(AccountName(static_cast<std::uint32_t>(geteuid())));
    const QRegularExpression counted(
        QStringLiteral(
            "^(?:Connections from this computer \\((?:%1|account unknown)\\) accepted (\\d+) more "
            "times|Connections from this computer closed by their peer before they were served (\\d+) "
            "times|Connection from 127\\.0\\.0\\.1 refused (\\d+) times) since Thu Jan 15 "
            "12:0[01]:00 2026 - ")
            .arg(strAccount));
    int nCounted = 0;
    for (const QString& strLine : m_log.Texts()) {
        const QRegularExpressionMatch match = counted.match(strLine);
        for (int i = 1; i <= 3; ++i)
            nCounted += match.captured(i).toInt();
        if (strLine.startsWith(QStringLiteral("Connection from 127.0.0.1 refused - ")))
            ++nCounted;
    }
    EXPECT_EQ(LogCount(QStringLiteral("Connection")) + nCounted, nConnections + 3)
        << m_log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(
        m_log.Texts().contains(QStringLiteral("Connections from this computer (%1) accepted 1 more "
                                              "times since Thu Jan 15 12:01:00 2026 - not logged one by one")
                                   .arg(strAccount)));
}

TEST_F(AlarmListenerTest, AcknowledgementsThatCannotBeSentEndTheLinkAndAreLoggedOnceAMinutePerPeer)
{
    CFakeClock& clock = FakeClock();
    Start();
    const qint64 nBefore = QFileInfo(m_log.Path()).size();
    QByteArray burst;
    for (int i = 0; i < 4000; ++i)
        burst += CAlarmTestClient::RecordFrame(RECORD);
    // Senders from eight addresses of this computer that hand over records without end and never
    // read an acknowledgement: once the acknowledgements fill the connection, the next cannot go.
    const auto sendAndGo = [&] {
        std::vector<std::thread> senders;
        for (std::uint32_t i = 0; i < 8; ++i) {
            senders.emplace_back([&, i] {
                CAlarmTestClient sender;
                sender.SetReceiveBuffer(4096);
                if (Connect(sender, SECOND_ADDRESS + i))
                    while (sender.Send(burst)) {
                    }
            });
        }
        for (std::thread& sender : senders)
            sender.join();
        ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 0; }));
    };
    sendAndGo();
    const QRegularExpression ackError(QStringLiteral("^Error sending ACK \\("));
    EXPECT_EQ(m_log.Texts().filter(ackError).size(), 1) << m_log.Texts().join(u'\n').toStdString();

    // A minute later the next failure is logged in full, after the count of those that were not.
    clock.AdvanceSeconds(60);
    sendAndGo();
    m_pListener->Close();
    EXPECT_EQ(m_log.Texts().filter(ackError).size(), 2);
    // Each link failed once and ended: the rest of its records were not read. The failures not
    // logged are counted, each minute's in one line.
    EXPECT_EQ(
        m_log.Texts().filter(QRegularExpression(QStringLiteral("^Acknowledgements to "))),
        (QStringList{QStringLiteral("Acknowledgements to this computer failed 7 more times since Thu Jan 15 "
                                    "12:00:00 2026 - not logged one by one"),
                     QStringLiteral("Acknowledgements to this computer failed 7 more times since Thu Jan 15 "
                                    "12:01:00 2026 - not logged one by one")}));
    EXPECT_LT(QFileInfo(m_log.Path()).size() - nBefore, 64 * 1024);
    EXPECT_GE(m_pQueue->GetLength(), 16);
}

TEST_F(AlarmListenerTest, LinksThatChangeWhileNewConnectionsMakeRoomLeaveTheListenerStanding)
{
    // A peer's places full of links that deliver record after record, each on a thread of its own:
    // the order in which they last became idle changes all the time. New connections of the peer,
    // and the busy links' own after one was closed, look for the link idle longest to close (a link
    // that has delivered is not kept at all here), so the listener orders the busy links while
    // their threads change them, many times over.
    constexpr int BUSY = 32;
    m_settings.nMaxLinksPerPeer = BUSY;
    m_settings.nKeepIdleSeconds = 0;
    m_settings.nRoomWaitMs = 0;
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    const std::uint16_t nPort = m_pListener->GetPort();
    std::atomic<bool> bStop{false};
    std::atomic<int> nDelivering{0};
    std::vector<std::thread> busy;
    for (int i = 0; i < BUSY; ++i) {
        busy.emplace_back([&, i] {
            bool bCounted = false;
            while (!bStop) {
                CAlarmTestClient link;
                if (!link.Connect(nPort, SECOND_ADDRESS + static_cast<std::uint32_t>(i % 8)))
                    continue;
                while (!bStop && link.Send(record) && link.ReadAck()) {
                    if (!std::exchange(bCounted, true))
                        ++nDelivering;
                }
            }
        });
    }
    const auto stopBusy = [&] {
        bStop = true;
        for (std::thread& thread : busy)
            thread.join();
    };
    if (!WaitFor([&] { return nDelivering.load() == BUSY; })) {
        stopBusy();
        FAIL() << "the busy links did not all deliver";
    }
    int nServed = 0;
    for (int i = 0; i < 1000; ++i) {
        // Nobody analyses the records here: the queue is emptied, so that it never fills.
        m_pQueue->TakeAll();
        // The busy link closed for the newcomer before has connected again: this one finds the
        // places full too, however slowly the machine lets the busy threads run.
        if (!WaitFor([&] { return m_pListener->GetActiveLinks() >= BUSY; })) {
            stopBusy();
            FAIL() << "the busy links did not take their places again";
        }
        CAlarmTestClient newcomer;
        if (Connect(newcomer) && newcomer.Send(record) && newcomer.ReadAck())
            ++nServed;
    }
    stopBusy();
    m_pQueue->TakeAll();
    EXPECT_TRUE(m_pListener->IsListening());
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 0; }));
    EXPECT_EQ(SendAsConsole(3), 3);
    EXPECT_GT(nServed, 0);
    // The listener closed busy links for new connections again and again: it ordered them each
    // time. (All of it within a minute: one line counts the connections and the links closed.)
    m_pListener->Close();
    const QRegularExpression counted(
        QStringLiteral("^Connections from this computer \\(%1\\) accepted \\d+ more times since .*, closing "
                       "another link (\\d+) times")
            .arg(QString::fromStdString(AccountName(static_cast<std::uint32_t>(geteuid())))));
    int nClosedForRoom = 0;
    for (const QString& strLine : m_log.Texts()) {
        const QRegularExpressionMatch match = counted.match(strLine);
        if (match.hasMatch())
            nClosedForRoom += match.captured(1).toInt();
    }
    EXPECT_GE(nClosedForRoom, 100)
        << m_log.Texts().filter(QStringLiteral("Connections from")).join(u'\n').toStdString();
}

TEST_F(AlarmListenerTest, AConnectionJustTakenInKeepsItsPlaceForItsFirstMessage)
{
    // One place for the account. A console has connected and is about to write its record when
    // the next connection of its account comes: that one waits for the place rather than taking
    // it from under the console.
    m_settings.nMaxLinksPerPeer = 1;
    m_settings.nRoomWaitMs = 5000;
    CFakeClock& clock = FakeClock();
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient console, next;
    ASSERT_TRUE(ConnectTaken(console));
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 1; }));
    ASSERT_TRUE(ConnectTaken(next, SECOND_ADDRESS));
    ASSERT_TRUE(console.Send(record));
    EXPECT_TRUE(console.ReadAck());
    ASSERT_TRUE(next.Send(record));
    console.Close();
    EXPECT_TRUE(next.ReadAck());
    next.Close();
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 0; }));

    // A connection that stays silent longer than nKeepIdleSeconds gives way.
    CAlarmTestClient silent, later;
    ASSERT_TRUE(ConnectTaken(silent));
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 1; }));
    clock.AdvanceSeconds(2);
    ASSERT_TRUE(Connect(later, SECOND_ADDRESS));
    ASSERT_TRUE(later.Send(record));
    EXPECT_TRUE(later.ReadAck());
    EXPECT_TRUE(silent.WaitForClose());
    EXPECT_EQ(m_pQueue->GetLength(), 3);
}

TEST_F(AlarmListenerTest, ClosingEndsEveryLinkAndStopsListening)
{
    CFakeClock& clock = FakeClock();
    Start();
    CAlarmTestClient a, b;
    ASSERT_TRUE(ConnectLogged(clock, a));
    ASSERT_TRUE(ConnectLogged(clock, b));
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 2; }));
    m_pListener->Close();
    EXPECT_FALSE(m_pListener->IsListening());
    EXPECT_EQ(m_pListener->GetActiveLinks(), 0);
    EXPECT_TRUE(a.WaitForClose());
    EXPECT_TRUE(b.WaitForClose());
    EXPECT_EQ(m_log.Texts().count(QStringLiteral("Disconnection")), 2);
    CAlarmTestClient late;
    EXPECT_FALSE(Connect(late));
}

namespace {

// The links full in one scope: those from the peer (MAX_LINKS_PER_PEER) or all (MAX_LINKS).
struct LINK_SCOPE
{
    const char* pName;
    bool bPerPeer;

    friend void PrintTo(const LINK_SCOPE& scope, std::ostream* pStream) { *pStream << scope.pName; }
};

class AlarmListenerScopeTest : public AlarmListenerTest, public ::testing::WithParamInterface<LINK_SCOPE>
{
protected:
    // Room for nLinks links in the scope under test; the other scope wide open.
    void SetRoom(int nLinks)
    {
        m_settings.nMaxLinks = GetParam().bPerPeer ? 1000 : nLinks;
        m_settings.nMaxLinksPerPeer = GetParam().bPerPeer ? nLinks : 1000;
    }
    // The end of the lines that name the full scope.
    QString FullScope() const
    {
        return GetParam().bPerPeer
                   ? QStringLiteral("%1 connections from this computer (%2) are open (MAX_LINKS_PER_PEER)")
                         .arg(m_settings.nMaxLinksPerPeer)
                         .arg(QString::fromStdString(AccountName(static_cast<std::uint32_t>(geteuid()))))
                   : QStringLiteral("%1 connections are open (MAX_LINKS)").arg(m_settings.nMaxLinks);
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Scopes, AlarmListenerScopeTest,
                         ::testing::Values(LINK_SCOPE{"PerPeer", true}, LINK_SCOPE{"InAll", false}),
                         [](const auto& info) { return std::string(info.param.pName); });

TEST_P(AlarmListenerScopeTest, IdleLinksGiveWayOldestFirstToARecordFromANewConnection)
{
    // The defaults (8 from one address, 64 in all), or one address allowed to fill all 64.
    if (!GetParam().bPerPeer)
        SetRoom(64);
    const int nRoom = GetParam().bPerPeer ? m_settings.nMaxLinksPerPeer : m_settings.nMaxLinks;
    // Each connection a minute after the last, so that each one's lines are logged in full.
    CFakeClock& clock = FakeClock();
    Start();
    std::vector<std::unique_ptr<CAlarmTestClient>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<CAlarmTestClient>());
        ASSERT_TRUE(ConnectLogged(clock, *idle.back()));
    }

    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient fresh;
    ASSERT_TRUE(ConnectLogged(clock, fresh));
    ASSERT_TRUE(fresh.Send(record));
    EXPECT_TRUE(fresh.ReadAck());

    // The oldest have gone, the rest are served.
    const int nClosed = 64 + 1 - nRoom;
    EXPECT_TRUE(idle[0]->WaitForClose());
    EXPECT_TRUE(idle[nClosed - 1]->WaitForClose());
    ASSERT_TRUE(idle[nClosed]->Send(record));
    EXPECT_TRUE(idle[nClosed]->ReadAck());
    EXPECT_EQ(m_pQueue->GetLength(), 2);
    EXPECT_EQ(m_pListener->GetActiveLinks(), nRoom);
    ASSERT_TRUE(WaitFor([&] { return LogCount(QStringLiteral("Disconnection")) == nClosed; }));
    EXPECT_EQ(LogCount(QStringLiteral("Closing link from 127.0.0.1 for a connection from 127.0.0.1 - it has "
                                      "waited longest for a message and ") +
                       FullScope()),
              nClosed);
    // The service closed them: no line blames their peers.
    EXPECT_EQ(LogCount(QStringLiteral("Error peaking incoming message - Connection closed")), 0);
}

TEST_P(AlarmListenerScopeTest, ALinkThatDeliversKeepsItsPlaceAndAMessageThatKeepsPaceIsNeverCut)
{
    // Three addresses of this computer are one peer, which fills a scope of three. Each of the
    // first connections comes a minute after the last, so that its lines are logged in full; no
    // link falls behind the minimum rate meanwhile.
    SetRoom(3);
    m_settings.nPaceWindowSeconds = 3600;
    m_settings.nTimeoutSeconds = 3600;
    m_settings.nKeepIdleSeconds = 10;
    m_settings.nRoomWaitMs = 5000;
    CFakeClock& clock = FakeClock();
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient links[3];
    ASSERT_TRUE(ConnectLogged(clock, links[0]));
    ASSERT_TRUE(ConnectLogged(clock, links[1], SECOND_ADDRESS));
    ASSERT_TRUE(ConnectLogged(clock, links[2]));
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetIdleLinks() == 3; }));
    // The oldest link is in the middle of a message; the other two deliver one each, the younger
    // first, and wait for their next.
    ASSERT_TRUE(links[0].Send(QByteArrayView(record).first(10)));
    for (CAlarmTestClient* pLink : {&links[2], &links[1]}) {
        ASSERT_TRUE(pLink->Send(record));
        ASSERT_TRUE(pLink->ReadAck());
        ASSERT_TRUE(WaitFor([&] { return m_pListener->GetIdleLinks() == 2; }));
    }

    // A new connection finds no link to close: it waits for a place, and is refused when its
    // wait is over.
    CAlarmTestClient refused;
    ASSERT_TRUE(ConnectTaken(refused, THIRD_ADDRESS));
    ASSERT_TRUE(refused.Send(record));
    clock.AdvanceSeconds(5);
    EXPECT_TRUE(refused.WaitForClose());
    EXPECT_TRUE(WaitFor(
        [&] { return LogHas(QStringLiteral("Connection from 127.0.0.3 refused - ") + FullScope()); }));

    // Once the links that delivered have waited their time for a message, the one idle longest
    // gives way.
    CAlarmTestClient newer;
    ASSERT_TRUE(ConnectLogged(clock, newer, THIRD_ADDRESS));
    ASSERT_TRUE(newer.Send(record));
    EXPECT_TRUE(newer.ReadAck());
    EXPECT_TRUE(links[2].WaitForClose());
    EXPECT_TRUE(LogHas(QStringLiteral("Closing link from 127.0.0.1 for a connection from 127.0.0.3 - it has "
                                      "waited longest for a message and ") +
                       FullScope()));
    ASSERT_TRUE(links[0].Send(QByteArrayView(record).sliced(10)));
    EXPECT_TRUE(links[0].ReadAck());
    ASSERT_TRUE(links[1].Send(record));
    EXPECT_TRUE(links[1].ReadAck());

    // Every link of the scope in the middle of a message that keeps pace: none is cut; the new
    // connection waits and is refused, and the messages arrive whole.
    int nReading = 0;
    for (CAlarmTestClient* pLink : {&links[0], &links[1], &newer}) {
        ASSERT_TRUE(pLink->Send(QByteArrayView(record).first(10)));
        ++nReading;
        ASSERT_TRUE(WaitFor([&] { return m_pListener->GetReadingLinks() == nReading; }));
    }
    CAlarmTestClient another;
    ASSERT_TRUE(ConnectTaken(another));
    ASSERT_TRUE(another.Send(record));
    clock.AdvanceSeconds(5);
    EXPECT_TRUE(another.WaitForClose());
    for (CAlarmTestClient* pLink : {&links[0], &links[1], &newer}) {
        ASSERT_TRUE(pLink->Send(QByteArrayView(record).sliced(10)));
        EXPECT_TRUE(pLink->ReadAck());
    }
    EXPECT_EQ(m_pQueue->GetLength(), 8);
    // The service closed the links: no line blames their peers.
    EXPECT_EQ(LogCount(QStringLiteral("Error peaking incoming message - Connection closed")), 0);
    EXPECT_EQ(LogCount(QStringLiteral("Error reading incoming message")), 0);
}

TEST_P(AlarmListenerScopeTest, AMessageThatCannotArriveInItsTimeGivesWayButAShortOneDoesNot)
{
    // One link announces the largest frame and brings a few bytes a second: far too slow to
    // arrive within the minute, though above the minimum rate. The other brings a short record
    // as slowly; it would arrive in time.
    SetRoom(2);
    m_settings.nRoomWaitMs = 5000;
    m_settings.nKeepIdleSeconds = 3600;
    CFakeClock& clock = FakeClock();
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    const QByteArray largest = WithLength(record, MessageFrame::MAX_FRAME_LENGTH);
    CAlarmTestClient hopeless, shortOne;
    ASSERT_TRUE(Connect(hopeless, SECOND_ADDRESS));
    ASSERT_TRUE(hopeless.Send(QByteArrayView(largest).first(100)));
    ASSERT_TRUE(Connect(shortOne, THIRD_ADDRESS));
    ASSERT_TRUE(shortOne.Send(QByteArrayView(record).first(100)));
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetReadingLinks() == 2; }));
    clock.AdvanceSeconds(1);

    CAlarmTestClient console;
    ASSERT_TRUE(Connect(console));
    ASSERT_TRUE(console.Send(record));
    EXPECT_TRUE(console.ReadAck());
    EXPECT_TRUE(hopeless.WaitForClose());
    // (The console's connection, the second of its peer in the minute, does not log the link it
    // closed.)
    // The short record is not cut, nor the console's link: a connection beside them waits and is
    // refused.
    CAlarmTestClient waiting;
    ASSERT_TRUE(ConnectTaken(waiting));
    ASSERT_TRUE(waiting.Send(record));
    clock.AdvanceSeconds(5);
    EXPECT_TRUE(waiting.WaitForClose());
    ASSERT_TRUE(shortOne.Send(QByteArrayView(record).sliced(100)));
    EXPECT_TRUE(shortOne.ReadAck());
}

TEST_P(AlarmListenerScopeTest, ANewConnectionWaitsForAPlaceThatFrees)
{
    // A scope full of links in the middle of messages that keep pace: a console that comes after
    // them is served as soon as one of them has delivered, first come first served.
    SetRoom(2);
    m_settings.nRoomWaitMs = 5000;
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient busy[2];
    for (CAlarmTestClient& link : busy) {
        ASSERT_TRUE(Connect(link, SECOND_ADDRESS));
        ASSERT_TRUE(link.Send(QByteArrayView(record).first(30)));
    }
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetReadingLinks() == 2; }));
    CAlarmTestClient console;
    ASSERT_TRUE(Connect(console));
    ASSERT_TRUE(console.Send(record));
    ASSERT_TRUE(busy[0].Send(QByteArrayView(record).sliced(30)));
    ASSERT_TRUE(busy[0].ReadAck());
    busy[0].Close();
    EXPECT_TRUE(console.ReadAck());
    ASSERT_TRUE(busy[1].Send(QByteArrayView(record).sliced(30)));
    EXPECT_TRUE(busy[1].ReadAck());
    EXPECT_EQ(m_pQueue->GetLength(), 3);
}

TEST_P(AlarmListenerScopeTest, LinksBelowTheMinimumRateGiveWayToAConsole)
{
    // Eight other addresses of this computer fill the scope with links that send the start of a
    // record and then a byte now and then.
    SetRoom(8);
    CFakeClock& clock = FakeClock();
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    std::vector<std::unique_ptr<CAlarmTestClient>> slow;
    for (std::uint32_t nFrom = SECOND_ADDRESS; nFrom < SECOND_ADDRESS + 8; ++nFrom) {
        slow.push_back(std::make_unique<CAlarmTestClient>());
        ASSERT_TRUE(Connect(*slow.back(), nFrom));
        ASSERT_TRUE(slow.back()->Send(QByteArrayView(record).first(21)));
    }
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetReadingLinks() == 8; }));
    // A minute later they have brought a few bytes each: far below the rate.
    clock.AdvanceSeconds(60);
    for (std::unique_ptr<CAlarmTestClient>& pSlow : slow)
        ASSERT_TRUE(pSlow->Send(QByteArrayView(record).sliced(21, 1)));

    EXPECT_EQ(SendAsConsole(10), 10);
    EXPECT_EQ(m_pQueue->GetLength(), 10);
    // One slow link made room; the others stay until they end themselves.
    EXPECT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 7; }));
    // The console's connection, the first of its peer for a minute, is logged in full.
    const QRegularExpression closed(QStringLiteral(
        "^Closing link from 127\\.0\\.0\\.[2-9] for a connection from 127\\.0\\.0\\.1 - it brings less than "
        "1024 bytes a second and "));
    const QStringList astrClosed = m_log.Texts().filter(closed);
    ASSERT_EQ(astrClosed.size(), 1) << m_log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(astrClosed.front().endsWith(FullScope()));
}

namespace {

// Two accounts of this computer, as the kernel would name the owners of the connections' other
// ends: the console's on 127.0.0.1, another on every other address.
constexpr std::uint32_t CONSOLE_UID = 1000;
constexpr std::uint32_t OTHER_UID = 65534;

LinkPeer ConsoleOrOtherAccount(const TCP_CONNECTION_ENDS& ends)
{
    return PeerOf(ends.nRemoteAddress, ends.nRemoteAddress == IPV4_LOOPBACK ? CONSOLE_UID : OTHER_UID);
}

// What another account's links do, each in its rules: deliver a record now and then, or bring a
// 40 KiB frame at a pace they keep.
enum class OtherLinks
{
    Deliver,
    KeepPace,
};

struct OTHER_ACCOUNT
{
    const char* pName;
    OtherLinks links;
    bool bConsoleFirst;

    friend void PrintTo(const OTHER_ACCOUNT& other, std::ostream* pStream) { *pStream << other.pName; }
};

class AlarmListenerAccountTest : public AlarmListenerTest, public ::testing::WithParamInterface<OTHER_ACCOUNT>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Others, AlarmListenerAccountTest,
                         ::testing::Values(OTHER_ACCOUNT{"DeliverConsoleFirst", OtherLinks::Deliver, true},
                                           OTHER_ACCOUNT{"DeliverConsoleAfter", OtherLinks::Deliver, false},
                                           OTHER_ACCOUNT{"KeepPaceConsoleFirst", OtherLinks::KeepPace, true},
                                           OTHER_ACCOUNT{"KeepPaceConsoleAfter", OtherLinks::KeepPace,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.pName); });

TEST_P(AlarmListenerAccountTest, AnotherAccountsLinksLeaveAConsoleItsPlaces)
{
    // Ten links of another account from 127.0.0.2 to 127.0.0.11 that break no rule. A connection
    // that finds no place is refused at once.
    m_settings.peerOf = ConsoleOrOtherAccount;
    m_settings.nRoomWaitMs = 0;
    CFakeClock& clock = FakeClock();
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    QByteArray large = record;
    large.append(QByteArray(40 * 1024, 'x'));
    MessageFrame::Seal(large, MSG_ALARM_RECORD);
    const auto otherStep = [&](CAlarmTestClient& link, int nStep) {
        if (GetParam().links == OtherLinks::Deliver)
            return link.Send(record) && link.ReadAck();
        return link.Send(QByteArrayView(large).sliced(nStep * 4096, 4096));
    };

    CAlarmTestClient console;
    int nAcknowledged = 0;
    const auto consoleSends = [&] {
        if (!console.IsConnected() && !ConnectTaken(console))
            return;
        if (console.Send(record) && console.ReadAck())
            ++nAcknowledged;
    };
    if (GetParam().bConsoleFirst)
        consoleSends();
    std::vector<std::unique_ptr<CAlarmTestClient>> others;
    for (std::uint32_t nFrom = SECOND_ADDRESS; nFrom < SECOND_ADDRESS + 10; ++nFrom) {
        others.push_back(std::make_unique<CAlarmTestClient>());
        ASSERT_TRUE(ConnectTaken(*others.back(), nFrom));
        otherStep(*others.back(), 0);
    }
    const int nConsole = GetParam().bConsoleFirst ? 1 : 0;
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetActiveLinks() == 8 + nConsole; }));
    // Later: the console's link has waited long for a record, the others' have just been busy, and
    // the two that found no place try again.
    clock.AdvanceSeconds(5);
    for (std::unique_ptr<CAlarmTestClient>& pOther : others)
        otherStep(*pOther, 1);
    for (int i = 0; i < 2; ++i) {
        CAlarmTestClient again;
        ASSERT_TRUE(ConnectTaken(again, SECOND_ADDRESS + 20 + static_cast<std::uint32_t>(i)));
        EXPECT_TRUE(again.WaitForClose());
    }
    for (int i = nConsole; i < 3; ++i)
        consoleSends();
    EXPECT_EQ(nAcknowledged, 3);

    // The other account's refusals name its places; nothing closed the console's link.
    EXPECT_TRUE(WaitFor([&] {
        return LogHasStart(
            QStringLiteral("Connection from 127.0.0.22 refused - 8 connections from this computer (%1) "
                           "are open (MAX_LINKS_PER_PEER)")
                .arg(QString::fromStdString(AccountName(OTHER_UID))));
    }));
    EXPECT_FALSE(LogHasStart(QStringLiteral("Closing link from 127.0.0.1 ")));
    EXPECT_EQ(m_pListener->GetActiveLinks(), 9);
}

TEST_F(AlarmListenerTest, TheCountOfAcceptedConnectionsNamesTheirAccount)
{
    m_settings.peerOf = ConsoleOrOtherAccount;
    FakeClock();
    Start();
    // Three connections of the other account and one of the console's, in one minute: the first of
    // each account is logged in full, the others counted in their account's line.
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    for (std::uint32_t nFrom : {SECOND_ADDRESS, THIRD_ADDRESS, IPV4_LOOPBACK, SECOND_ADDRESS}) {
        CAlarmTestClient client;
        ASSERT_TRUE(Connect(client, nFrom));
        ASSERT_TRUE(client.Send(record));
        ASSERT_TRUE(client.ReadAck());
    }
    m_pListener->Close();
    EXPECT_EQ(LogCount(QStringLiteral("Connection")), 2);
    EXPECT_EQ(m_log.Texts().filter(QRegularExpression(QStringLiteral("^Connections from "))),
              QStringList{
                  QStringLiteral("Connections from this computer (%1) accepted 2 more times since Thu Jan 15 "
                                 "12:00:00 2026 - not logged one by one")
                      .arg(QString::fromStdString(AccountName(OTHER_UID)))});
}

namespace {

// Another account's connect loop: what its connections carry, and from how many threads.
struct LOOP_CASE
{
    const char* pName;
    ConnectLoopKind kind;
    int nThreads;
};

class AlarmListenerConnectLoopTest : public AlarmListenerTest, public ::testing::WithParamInterface<LOOP_CASE>
{
};

} // namespace

// At most as many threads as one account has places for the whole records: none of the loop's
// connections is refused for want of one, so every record it sent is there to be counted.
INSTANTIATE_TEST_SUITE_P(Loops, AlarmListenerConnectLoopTest,
                         ::testing::Values(LOOP_CASE{"Empty10", ConnectLoopKind::Empty, 10},
                                           LOOP_CASE{"Empty48", ConnectLoopKind::Empty, 48},
                                           LOOP_CASE{"WholeRecord8", ConnectLoopKind::Frame, 8}),
                         [](const auto& info) { return std::string(info.param.pName); });

TEST_P(AlarmListenerConnectLoopTest, AnotherAccountsConnectAndCloseLoopLeavesAConsoleItsRecords)
{
    if (!CConnectLoop::CanBecomeAnotherAccount())
        GTEST_SKIP() << "another account's connections need a child that root can make another user";
    // Nobody's program connects and closes again from many threads, without end, and keeps the
    // accept queue full unless the listener takes connections faster than it makes them; the
    // records it sends whole before it closes are delivered all the same.
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CConnectLoop loop;
    ASSERT_TRUE(loop.Prepare(GetParam().nThreads, 65534, false, GetParam().kind, record.toStdString()));
    Start();
    // The worker's part: the queue is emptied as it fills.
    std::atomic<bool> bTaking{true};
    std::atomic<qsizetype> nTaken{0};
    std::thread worker([&] {
        while (bTaking.load()) {
            nTaken += static_cast<qsizetype>(m_pQueue->TakeAll().size());
            std::this_thread::sleep_for(5ms);
        }
    });
    ASSERT_TRUE(loop.Start(m_pListener->GetPort()));
    // A console that has to connect anew for each record, as after its start or a failed record.
    constexpr int CONSOLE_CONNECTIONS = 5;
    int nAcknowledged = 0;
    for (int i = 0; i < CONSOLE_CONNECTIONS; ++i) {
        CAlarmTestClient console;
        if (Connect(console) && console.Send(record) && console.ReadAck())
            ++nAcknowledged;
    }
    const std::optional<std::uint64_t> nLoopConnections = loop.Stop();
    EXPECT_TRUE(WaitFor([&] {
        return m_pListener->GetAcceptedConnections() >= nLoopConnections.value_or(0) + CONSOLE_CONNECTIONS;
    }));
    bTaking = false;
    worker.join();
    ASSERT_TRUE(nLoopConnections);
    EXPECT_EQ(nAcknowledged, CONSOLE_CONNECTIONS);
    const qsizetype nLoopRecords =
        GetParam().kind == ConnectLoopKind::Frame ? static_cast<qsizetype>(loop.GetSent()) : 0;
    EXPECT_TRUE(
        WaitFor([&] { return nTaken.load() + m_pQueue->GetLength() >= CONSOLE_CONNECTIONS + nLoopRecords; }));
    EXPECT_EQ(nTaken.load() + m_pQueue->GetLength(), CONSOLE_CONNECTIONS + nLoopRecords);
    // The loop's connections cost no thread, however many they were; the console's at most one
    // each.
    const LinkPeer console = PeerOf(IPV4_LOOPBACK, static_cast<std::uint32_t>(geteuid()));
    EXPECT_EQ(m_pListener->GetLinkThreadsStarted() - m_pListener->GetLinkThreadsStarted(console), 0u);
    EXPECT_LE(m_pListener->GetLinkThreadsStarted(console), static_cast<std::uint64_t>(CONSOLE_CONNECTIONS));
    if (GetParam().kind == ConnectLoopKind::Empty) {
        EXPECT_GT(m_pListener->GetGoneConnections(), 0u);
    }
    EXPECT_GE(*nLoopConnections, static_cast<std::uint64_t>(GetParam().nThreads));
}
namespace {

// What a connection whose program goes at once carries before it goes.
struct GONE_CASE
{
    const char* pName;
    ConnectLoopKind kind;
    // Of the whole frame, one after the other.
    int nRecords = 1;
};

class AlarmListenerGoneTest : public AlarmListenerTest, public ::testing::WithParamInterface<GONE_CASE>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, AlarmListenerGoneTest,
                         ::testing::Values(GONE_CASE{"Empty", ConnectLoopKind::Empty},
                                           GONE_CASE{"WholeRecord", ConnectLoopKind::Frame},
                                           GONE_CASE{"HalfRecord", ConnectLoopKind::HalfFrame},
                                           // More than the listener takes at one look.
                                           GONE_CASE{"ManyRecords", ConnectLoopKind::Frame,
                                                     3 * CAlarmListener::INLINE_FRAMES + 2}),
                         [](const auto& info) { return std::string(info.param.pName); });

TEST_P(AlarmListenerGoneTest, AConnectionWhosePeerHasEndedBeforeItIsAcceptedCostsNoAccountAndNoThread)
{
    // The listener is held in the owner look-up of a first connection while the others come and end
    // their side: all of them have ended when they are accepted.
    std::atomic<int> nLookups{0};
    std::atomic<bool> bRelease{false};
    m_settings.peerOf = [&](const TCP_CONNECTION_ENDS& ends) {
        if (nLookups.fetch_add(1) == 0) {
            while (!bRelease.load())
                std::this_thread::sleep_for(1ms);
        }
        return PeerOfConnection(ends);
    };
    Start();
    CAlarmTestClient first;
    ASSERT_TRUE(Connect(first));
    ASSERT_TRUE(WaitFor([&] { return nLookups.load() == 1; }));

    constexpr int CONNECTIONS = 3;
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    const ConnectLoopKind kind = GetParam().kind;
    CAlarmTestClient gone[CONNECTIONS];
    for (CAlarmTestClient& client : gone) {
        ASSERT_TRUE(Connect(client));
        if (kind == ConnectLoopKind::Frame) {
            ASSERT_TRUE(client.Send(record.repeated(GetParam().nRecords)));
        } else if (kind == ConnectLoopKind::HalfFrame) {
            ASSERT_TRUE(client.Send(QByteArrayView(record).first(record.size() / 2)));
        }
        // Its end has been taken in by the listener's system when this returns.
        ASSERT_TRUE(client.EndSending());
    }
    bRelease = true;
    ASSERT_TRUE(WaitFor([&] { return m_pListener->GetAcceptedConnections() == CONNECTIONS + 1; }));
    // What came whole is queued and answered (a program that only ended its sending side reads the
    // answer); none of them was looked up, given a place or a thread.
    if (kind == ConnectLoopKind::Frame) {
        for (CAlarmTestClient& client : gone) {
            for (int i = 0; i < GetParam().nRecords; ++i)
                EXPECT_TRUE(client.ReadAck());
        }
    }
    EXPECT_EQ(m_pQueue->GetLength(), kind == ConnectLoopKind::Frame ? CONNECTIONS * GetParam().nRecords : 0);
    EXPECT_EQ(nLookups.load(), 1);
    EXPECT_EQ(m_pListener->GetGoneConnections(), static_cast<std::uint64_t>(CONNECTIONS));
    EXPECT_EQ(m_pListener->GetLinkThreadsStarted(), 0u);
    EXPECT_EQ(m_pListener->GetActiveLinks(), 1);
    // The first connection is served as ever.
    ASSERT_TRUE(first.Send(record));
    EXPECT_TRUE(first.ReadAck());
}

TEST_F(AlarmListenerTest, OtherComputersCannotTakeThePlacesKeptForThisComputer)
{
    // Four places, two of them kept for this computer. Four other computers bring messages at a
    // pace they keep; 127.0.0.1 is this computer.
    m_settings.nMaxLinks = 4;
    m_settings.nLocalReserve = 2;
    m_settings.nRoomWaitMs = 0;
    m_settings.peerOf = [](const TCP_CONNECTION_ENDS& ends) {
        return ends.nRemoteAddress == IPV4_LOOPBACK
                   ? PeerOf(IPV4_LOOPBACK, CONSOLE_UID)
                   : PeerOf(0x0A000000u | (ends.nRemoteAddress & 0xFF), std::nullopt);
    };
    Start();
    const QByteArray record = CAlarmTestClient::RecordFrame(RECORD);
    CAlarmTestClient remote[4];
    for (std::uint32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(ConnectTaken(remote[i], SECOND_ADDRESS + i));
        remote[i].Send(QByteArrayView(record).first(30));
    }
    EXPECT_TRUE(remote[2].WaitForClose());
    EXPECT_TRUE(remote[3].WaitForClose());
    EXPECT_TRUE(
        LogHas(QStringLiteral("Connection from 127.0.0.5 refused - 2 connections from other computers are "
                              "open (MAX_LINKS, less 2 kept for this computer)")));
    EXPECT_EQ(SendAsConsole(2), 2);
    CAlarmTestClient second;
    ASSERT_TRUE(Connect(second));
    ASSERT_TRUE(second.Send(record));
    EXPECT_TRUE(second.ReadAck());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(remote[i].Send(QByteArrayView(record).sliced(30)));
        EXPECT_TRUE(remote[i].ReadAck());
    }
}

TEST(AlarmListenerPeers, AConnectionWhoseAccountIsUnknownSharesOnePeerWithTheOthersOfThisComputer)
{
    // A local end that no process holds any more has no account; it must not be given one, nor
    // count as another computer of its own.
    EXPECT_EQ(PeerOf(0x7F000005u, std::nullopt), PeerOf(IPV4_LOOPBACK, std::nullopt));
    EXPECT_NE(PeerOf(IPV4_LOOPBACK, std::nullopt), PeerOf(IPV4_LOOPBACK, 0));
    EXPECT_TRUE(IsLocalPeer(PeerOf(0x7F000005u, std::nullopt)));
    EXPECT_EQ(PeerOf(0x7F000005u, 1000), PeerOf(0xC0A80105u, 1000));
    EXPECT_FALSE(IsLocalPeer(PeerOf(0xC0A80105u, std::nullopt)));
    EXPECT_NE(PeerOf(0xC0A80105u, std::nullopt), PeerOf(0xC0A80106u, std::nullopt));
}

TEST_F(AlarmListenerTest, RefusalsOfAPeerAreLoggedOnceAndThenCountedAtMostOnceAMinute)
{
    CFakeClock& clock = FakeClock();
    m_settings.allowedPeers = {*IPV4_RANGE::Parse(QStringLiteral("10.0.0.0/8"))};
    Start();
    const auto refuse = [&](int nTimes, std::uint32_t nFrom) {
        for (int i = 0; i < nTimes; ++i) {
            // Closed once the refusal has been logged or counted, and any count that was due.
            ASSERT_TRUE(ConnectRefused(nFrom));
        }
    };
    const auto refusalLines = [&] {
        return m_log.Texts().filter(QRegularExpression(QStringLiteral("^Connection from ")));
    };
    const QString strReason = QStringLiteral(" - not an allowed peer (ALLOWED_PEERS)");
    QStringList astrExpected{QStringLiteral("Connection from 127.0.0.1 refused") + strReason};

    refuse(50, IPV4_LOOPBACK);
    clock.AdvanceSeconds(59);
    refuse(1, IPV4_LOOPBACK);
    EXPECT_EQ(refusalLines(), astrExpected);

    // A minute after the first line, the next refusal is logged with those that were not.
    clock.AdvanceSeconds(1);
    refuse(1, IPV4_LOOPBACK);
    astrExpected << QStringLiteral(
                        "Connection from 127.0.0.1 refused 51 times since Thu Jan 15 12:00:00 2026") +
                        strReason;
    EXPECT_EQ(refusalLines(), astrExpected);

    // Refusals that no later one from the peer follows are counted in the log as well: once their
    // minute has passed, whenever the listener wakes (here for another peer), and when it stops.
    refuse(5, IPV4_LOOPBACK);
    clock.AdvanceSeconds(60);
    refuse(1, SECOND_ADDRESS);
    astrExpected << QStringLiteral("Connection from 127.0.0.2 refused") + strReason
                 << QStringLiteral(
                        "Connection from 127.0.0.1 refused 5 times since Thu Jan 15 12:01:00 2026") +
                        strReason;
    EXPECT_EQ(refusalLines(), astrExpected);

    refuse(3, IPV4_LOOPBACK);
    m_pListener->Close();
    astrExpected << QStringLiteral(
                        "Connection from 127.0.0.1 refused 3 times since Thu Jan 15 12:02:00 2026") +
                        strReason;
    EXPECT_EQ(refusalLines(), astrExpected);
}

TEST_F(AlarmListenerTest, RefusalsFromManyAddressesAreLoggedInAFewLinesAMinuteAndTheRestCounted)
{
    CFakeClock& clock = FakeClock();
    m_settings.allowedPeers = {*IPV4_RANGE::Parse(QStringLiteral("10.0.0.0/8"))};
    Start();
    std::uint32_t nNextAddress = 0x7F010000u;
    const auto refuseFromNewAddresses = [&](int nAddresses) {
        for (int i = 0; i < nAddresses; ++i) {
            ASSERT_TRUE(ConnectRefused(nNextAddress++));
        }
    };
    const auto refusalLines = [&] {
        return m_log.Texts().filter(QRegularExpression(QStringLiteral("^Connections? ")));
    };
    const int nLines = CAlarmListener::REFUSAL_LINES_PER_MINUTE;
    const QString strCounted = QStringLiteral(
        "Connections refused %1 more times since %2 - more than %3 refusal lines a minute are not logged");

    refuseFromNewAddresses(10 * nLines);
    QStringList astrLines = refusalLines();
    ASSERT_EQ(astrLines.size(), nLines);
    EXPECT_EQ(astrLines.front(),
              QStringLiteral("Connection from 127.1.0.0 refused - not an allowed peer (ALLOWED_PEERS)"));

    // The minute over, its line counts the rest, before the next refusal's own line.
    clock.AdvanceSeconds(60);
    refuseFromNewAddresses(1);
    astrLines = refusalLines();
    ASSERT_EQ(astrLines.size(), nLines + 2);
    EXPECT_EQ(astrLines[nLines],
              strCounted.arg(9 * nLines).arg(QStringLiteral("Thu Jan 15 12:00:00 2026")).arg(nLines));
    EXPECT_TRUE(astrLines[nLines + 1].startsWith(QStringLiteral("Connection from ")));

    // Refusals left to count when the listener stops are counted then.
    refuseFromNewAddresses(nLines);
    m_pListener->Close();
    astrLines = refusalLines();
    ASSERT_EQ(astrLines.size(), 2 * nLines + 2);
    EXPECT_EQ(astrLines.back(),
              strCounted.arg(1).arg(QStringLiteral("Thu Jan 15 12:01:00 2026")).arg(nLines));
}
