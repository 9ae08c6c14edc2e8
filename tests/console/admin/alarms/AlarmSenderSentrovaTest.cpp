// The alarm sender against build/bin/Sentrova as users run it: a batch of records sent ahead of
// their acknowledgements is taken whole by the service's listener, also over a slow link, and a
// console that sends now and then loses no record beside another local program that fills this
// computer's places in the ways a hostile or careless one does, whether the console connected
// first or after it.
#include "console/admin/alarms/AlarmSender.h"

#include "Common/Format.h"
#include "Common/KeyedLineFile.h"
#include "Common/MessageFrame.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/ServiceFolders.h"
#include "platform/net/Socket.h"
#include "platform/registry/RegKey.h"
#include "tests/support/AlarmTestClient.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SentrovaRun.h"
#include "tests/support/Tools.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

CRegistry& AlarmsKey()
{
    CRegistry& registry = *CRegistry::GetInstance();
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                  QString::fromUtf16(ALARMS_VOLATILE_KEY));
    return registry;
}

// A record of the Windows kind with the given key, as the console's row forwarder builds it; event
// 4625 matches the one definition.
void AddWindowsRecord(CAlarmSender& sender, DWORD nKey, DWORD nEventId = 7036)
{
    sender.AddField(QStringLiteral("FLD_PRIME_KEY"), nKey);
    sender.AddField(QStringLiteral("FLD_RECEIVED_NAME"), QStringLiteral("WEB01"));
    sender.AddField(QStringLiteral("FLD_EVENT_ID"), nEventId);
    sender.AddField(QStringLiteral("FLD_TIME_GENERATED"), TIMESTAMP_STRUCT{2026, 1, 15, 12, 0, 0, 0});
    sender.AddField(QStringLiteral("FLD_SOURCE_NAME"), QStringLiteral("Service Control Manager"));
    sender.AddField(QStringLiteral("FLD_TEXT"), Format("The service %u entered the running state.", nKey));
}

// Sentrova.cfg with a free port, and one definition: without any, the service analyses nothing.
void WriteServiceFiles()
{
    ASSERT_TRUE(ServiceFolders::CreateDataFolder());
    QFile config(ServiceFolders::DataFile(QStringLiteral("Sentrova.cfg")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("MESSAGE_PORT = 0\n");
    CAlarmDefinitions definitions;
    auto pDefinition = std::make_unique<CAlarmDefinition>();
    pDefinition->m_strTitle = QStringLiteral("Logon failure");
    pDefinition->m_nClass = ALARM_CLASS_WINDOWS;
    pDefinition->m_astrCriteria = {QStringLiteral("106:3:4625")};
    pDefinition->m_astrActions = {QStringLiteral("9:no-op")};
    definitions.Add(std::move(pDefinition));
    // What the console's own busy programs send (event 4624), stored as well.
    auto pRoutine = std::make_unique<CAlarmDefinition>();
    pRoutine->m_strTitle = QStringLiteral("Logon");
    pRoutine->m_nClass = ALARM_CLASS_WINDOWS;
    pRoutine->m_astrCriteria = {QStringLiteral("106:3:4624")};
    pRoutine->m_astrActions = {QStringLiteral("9:no-op")};
    definitions.Add(std::move(pRoutine));
    QStringList astrLines;
    definitions.Format(astrLines);
    ASSERT_TRUE(CKeyedLineFile::WriteFile(CAlarmDefinitions::DefaultPath(), astrLines,
                                          QStringLiteral("Alarm definitions")));
}

// Starts the service with its files on a free port and points the console's sender at it.
void StartServiceForTheConsole(CSentrovaRun& service, std::uint16_t& nPort)
{
    WriteServiceFiles();
    if (::testing::Test::HasFatalFailure())
        return;
    nPort = service.Start();
    ASSERT_NE(nPort, 0) << SentrovaLogTexts().join(u'\n').toStdString();
    AlarmsKey().SetString(QStringLiteral("AlarmAddress"), QStringLiteral("127.0.0.1"), TRUE);
    AlarmsKey().SetString(QStringLiteral("AlarmPort"), Format("%u", nPort), TRUE);
}

} // namespace

TEST(AlarmSenderSentrova, RecordsSentAheadOfTheirAcknowledgementsAreAllTaken)
{
    CSentrovaRun service;
    std::uint16_t nPort = 0;
    StartServiceForTheConsole(service, nPort);
    if (HasFatalFailure())
        return;

    // Many send calls' worth of records, as the rows of one batch; none matches.
    constexpr int RECORDS = 5000;
    CCapturedLog log;
    for (int i = 1; i <= RECORDS; ++i) {
        CAlarmSender sender(ALARM_CLASS_WINDOWS);
        AddWindowsRecord(sender, static_cast<DWORD>(i));
        sender.SendAhead();
    }
    CAlarmSender::Drain();

    // Every record acknowledged: only the connection is reported.
    EXPECT_EQ(log.Texts(),
              (QStringList{Format("Alarms service connection with 127.0.0.1:%u established", nPort), "---"}));
    EXPECT_TRUE(CAlarmSender::IsConnected());
    EXPECT_TRUE(WaitFor([] {
        return AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0) ==
               static_cast<DWORD>(RECORDS);
    })) << AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0);

    CAlarmSender::ResetConnection();
    EXPECT_TRUE(service.Stop());
    EXPECT_EQ(AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0), static_cast<DWORD>(RECORDS));
}

namespace {

// A slow link between the console and the service: it takes the console's connection, passes what
// the console sends on to the service at a fixed rate and the service's answers back at once. Its
// receive buffer is small, so that the console's bytes leave the console at the link's pace.
class CPacedRelay
{
public:
    CPacedRelay(std::uint16_t nServicePort, int nBytesPerSecond)
        : m_nServicePort(nServicePort), m_nBytesPerSecond(nBytesPerSecond)
    {
    }
    ~CPacedRelay()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        CloseSocket(m_listener);
    }

    // Listens on a free loopback port and gives it; 0 on failure.
    std::uint16_t Start()
    {
        m_listener = CreateTcpSocket();
        const int nBuffer = 4096;
        if (m_listener == INVALID_SOCKET ||
            SetSocketOption(m_listener, SocketOption::ReceiveBuffer, &nBuffer, sizeof(nBuffer)) != 0 ||
            BindSocket(m_listener, IPV4_LOOPBACK, 0) != 0 || ListenSocket(m_listener, 4) != 0)
            return 0;
        m_thread = std::thread([this] { Run(); });
        return GetLocalPort(m_listener).value_or(0);
    }

private:
    static constexpr int POLL_MS = 50;
    static constexpr int PIECE = 512;

    void Run()
    {
        while (!m_bStop) {
            if (WaitForSocket(m_listener, false, POLL_MS) != 1)
                continue;
            const SOCKET console = AcceptSocket(m_listener);
            const SOCKET service = CreateTcpSocket();
            if (console != INVALID_SOCKET && ConnectSocket(service, IPV4_LOOPBACK, m_nServicePort) == 0)
                Relay(console, service);
            CloseSocket(service);
            CloseSocket(console);
        }
    }

    // Until either side ends the connection (or the relay stops).
    void Relay(SOCKET console, SOCKET service)
    {
        for (const SOCKET socket : {console, service})
            SetSocketOption(socket, SocketOption::ReceiveTimeout, &POLL_MS, sizeof(POLL_MS));
        std::atomic<bool> bEnded{false};
        std::thread answers([&] {
            char buffer[PIECE];
            while (!m_bStop && !bEnded) {
                const int nRead = ReceiveSocket(service, buffer, sizeof(buffer));
                if (nRead == SOCKET_ERROR && WSAGetLastError() == 10060)
                    continue;
                if (nRead <= 0 || SendSocket(console, buffer, nRead) != nRead)
                    break;
            }
            bEnded = true;
        });
        const auto start = std::chrono::steady_clock::now();
        long long nPassed = 0;
        char buffer[PIECE];
        while (!m_bStop && !bEnded) {
            std::this_thread::sleep_until(start +
                                          std::chrono::milliseconds(nPassed * 1000 / m_nBytesPerSecond));
            const int nRead = ReceiveSocket(console, buffer, sizeof(buffer));
            if (nRead == SOCKET_ERROR && WSAGetLastError() == 10060)
                continue;
            if (nRead <= 0 || SendSocket(service, buffer, nRead) != nRead)
                break;
            nPassed += nRead;
        }
        bEnded = true;
        ShutdownSocket(service, SocketShutdown::Both);
        answers.join();
    }

    std::uint16_t m_nServicePort;
    int m_nBytesPerSecond;
    SOCKET m_listener = INVALID_SOCKET;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

} // namespace

TEST(AlarmSenderSentrova, ARecordOnItsWayOverASlowLinkIsWaitedForWithTheRecordsBehindIt)
{
    CSentrovaRun service;
    std::uint16_t nPort = 0;
    StartServiceForTheConsole(service, nPort);
    if (HasFatalFailure())
        return;
    // A remote service behind a 16 KB/s link.
    CPacedRelay relay(nPort, 16 * 1024);
    const std::uint16_t nRelayPort = relay.Start();
    ASSERT_NE(nRelayPort, 0);
    AlarmsKey().SetString(QStringLiteral("AlarmPort"), Format("%u", nRelayPort), TRUE);

    // A record of about 40 KB (a long event text) and nine ordinary ones behind it, in one batch.
    CCapturedLog log;
    constexpr int RECORDS = 10;
    for (int i = 1; i <= RECORDS; ++i) {
        CAlarmSender sender(ALARM_CLASS_WINDOWS);
        AddWindowsRecord(sender, static_cast<DWORD>(i));
        if (i == 1)
            sender.AddField(QStringLiteral("FLD_DESCRIPTION"), QString(20000, u'x'));
        sender.SendAhead();
    }
    CAlarmSender::Drain();

    EXPECT_EQ(
        log.Texts(),
        (QStringList{Format("Alarms service connection with 127.0.0.1:%u established", nRelayPort), "---"}));
    EXPECT_TRUE(WaitFor([] {
        return AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0) ==
               static_cast<DWORD>(RECORDS);
    })) << AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0);
    CAlarmSender::ResetConnection();
    EXPECT_TRUE(service.Stop());
}

namespace {

using namespace std::chrono_literals;

// What the other program's links do: each of eight runs from its own address of this computer
// (127.0.0.2 to 127.0.0.9), which the service counts as one peer with the console, until the
// scenario ends.
enum class Others
{
    KeepPace,   // announce the largest frame and bring 2 KiB a second of it
    Churn,      // connect, send a header and connect again every 0.3 s
    NeverRead,  // send records without end and never read an acknowledgement
    Hold,       // deliver a record and stay
    BurstReset, // send a burst of records and reset, again and again
};

// How the console sends: through its sender, or as records that arrive in two parts 2 s apart
// over one kept connection.
enum class Console
{
    Sender,
    TwoParts,
};

struct SCENARIO
{
    const char* pName;
    Others others;
    Console console;
    bool bConsoleFirst;

    friend void PrintTo(const SCENARIO& scenario, std::ostream* pStream) { *pStream << scenario.pName; }
};

// One link of the other program, run on a thread until stopped.
void RunOther(Others others, std::uint16_t nPort, std::uint32_t nFrom, const QByteArray& record,
              const std::atomic<bool>& bStop, std::atomic<int>& nStarted)
{
    bool bCounted = false;
    const auto started = [&] {
        if (!std::exchange(bCounted, true))
            ++nStarted;
    };
    QByteArray burst;
    for (int i = 0; i < 50; ++i)
        burst += record;
    QByteArray largest = record;
    MessageFrame::WriteUInt32(largest, 8, MessageFrame::MAX_FRAME_LENGTH);
    const QByteArrayView header = QByteArrayView(record).first(qsizetype(MESSAGE_HEADER::SIZE));
    // Bounded, so that nothing runs on if a scenario fails: far more rounds than one needs.
    for (int nRound = 0; nRound < 100000 && !bStop; ++nRound) {
        CAlarmTestClient link;
        // A program that never reads stalls its acknowledgements once its receive buffer is full;
        // a small one brings that within the console's first records, whatever the machine's load.
        if (others == Others::NeverRead)
            link.SetReceiveBuffer(4096);
        if (!link.Connect(nPort, nFrom))
            continue;
        switch (others) {
        case Others::KeepPace:
            if (!link.Send(QByteArrayView(largest).first(512)))
                break;
            started();
            for (qsizetype nAt = 512; !bStop && nAt + 512 <= largest.size(); nAt += 512) {
                std::this_thread::sleep_for(250ms);
                if (!link.Send(QByteArrayView(record).first(std::min<qsizetype>(512, record.size()))))
                    break;
            }
            break;
        case Others::Churn:
            link.Send(header);
            started();
            std::this_thread::sleep_for(300ms);
            break;
        case Others::NeverRead:
            started();
            while (!bStop && link.Send(record)) {
            }
            break;
        case Others::Hold:
            if (link.Send(record) && link.ReadAck()) {
                started();
                while (!bStop)
                    std::this_thread::sleep_for(50ms);
            }
            break;
        case Others::BurstReset:
            link.Send(burst);
            started();
            link.Reset();
            break;
        }
    }
}

class AlarmSenderSentrovaScenarioTest : public ::testing::TestWithParam<SCENARIO>
{
protected:
    void TearDown() override
    {
        StopOthers();
        CAlarmSender::ResetConnection();
    }
    void StartOthers(std::uint16_t nPort, const QByteArray& record)
    {
        for (std::uint32_t i = 0; i < 8; ++i)
            m_others.emplace_back(RunOther, GetParam().others, nPort, IPV4_LOOPBACK + 1 + i, record,
                                  std::cref(m_bStop), std::ref(m_nStarted));
        // Each has its first connection, or all eight places of this computer are taken.
        ASSERT_TRUE(WaitFor([&] { return m_nStarted.load() >= 8; }));
    }
    void StopOthers()
    {
        m_bStop = true;
        for (std::thread& other : m_others)
            other.join();
        m_others.clear();
    }

    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nStarted{0};
    std::vector<std::thread> m_others;
};

constexpr int CONSOLE_RECORDS = 6;

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Others, AlarmSenderSentrovaScenarioTest,
    ::testing::Values(SCENARIO{"KeepPaceConsoleFirst", Others::KeepPace, Console::Sender, true},
                      SCENARIO{"KeepPaceConsoleAfter", Others::KeepPace, Console::Sender, false},
                      SCENARIO{"ChurnConsoleFirst", Others::Churn, Console::Sender, true},
                      SCENARIO{"ChurnConsoleAfter", Others::Churn, Console::Sender, false},
                      SCENARIO{"ChurnTwoPartsFirst", Others::Churn, Console::TwoParts, true},
                      SCENARIO{"ChurnTwoPartsAfter", Others::Churn, Console::TwoParts, false},
                      SCENARIO{"NeverReadConsoleFirst", Others::NeverRead, Console::Sender, true},
                      SCENARIO{"NeverReadConsoleAfter", Others::NeverRead, Console::Sender, false},
                      SCENARIO{"HoldConsoleFirst", Others::Hold, Console::Sender, true},
                      SCENARIO{"HoldConsoleAfter", Others::Hold, Console::Sender, false},
                      SCENARIO{"BurstResetConsoleFirst", Others::BurstReset, Console::Sender, true},
                      SCENARIO{"BurstResetConsoleAfter", Others::BurstReset, Console::Sender, false}),
    [](const auto& info) { return std::string(info.param.pName); });

TEST_P(AlarmSenderSentrovaScenarioTest, AConsoleLosesNoRecordBesideAnotherLocalProgram)
{
    CSentrovaRun service;
    std::uint16_t nPort = 0;
    StartServiceForTheConsole(service, nPort);
    if (HasFatalFailure())
        return;
    CAlarmSender otherRecord(ALARM_CLASS_WINDOWS);
    AddWindowsRecord(otherRecord, 1);
    const QByteArray other = otherRecord.BuildFrame(1768478400);

    // The console's records match the definition; the other program's do not.
    CCapturedLog log;
    CAlarmTestClient twoParts;
    int nAcknowledged = 0;
    const auto sendConsoleRecord = [&](int nRecord) {
        const DWORD nKey = static_cast<DWORD>(1000 + nRecord);
        if (GetParam().console == Console::Sender) {
            CAlarmSender sender(ALARM_CLASS_WINDOWS);
            AddWindowsRecord(sender, nKey, 4625);
            sender.Send();
            return;
        }
        CAlarmSender builder(ALARM_CLASS_WINDOWS);
        AddWindowsRecord(builder, nKey, 4625);
        const QByteArray frame = builder.BuildFrame(1768478400);
        if (!twoParts.IsConnected() && !twoParts.Connect(nPort))
            return;
        const qsizetype nHalf = frame.size() / 2;
        if (!twoParts.Send(QByteArrayView(frame).first(nHalf)))
            return;
        std::this_thread::sleep_for(2s);
        if (twoParts.Send(QByteArrayView(frame).sliced(nHalf)) && twoParts.ReadAck())
            ++nAcknowledged;
    };

    int nRecord = 0;
    if (GetParam().bConsoleFirst)
        sendConsoleRecord(++nRecord);
    StartOthers(nPort, other);
    if (HasFatalFailure())
        return;
    while (nRecord < CONSOLE_RECORDS) {
        std::this_thread::sleep_for(250ms);
        sendConsoleRecord(++nRecord);
    }
    StopOthers();

    if (GetParam().console == Console::Sender) {
        // Every record acknowledged: no line reports one dropped.
        for (const QString& strLine : log.Texts()) {
            EXPECT_FALSE(strLine.startsWith(QStringLiteral("Error sending alarm to ")))
                << log.Texts().join(u'\n').toStdString();
            EXPECT_FALSE(strLine.contains(QStringLiteral("were dropped"))) << strLine.toStdString();
        }
    } else {
        EXPECT_EQ(nAcknowledged, CONSOLE_RECORDS);
    }
    // And every one of them matched the definition in the service, which is still up.
    EXPECT_TRUE(WaitFor([] {
        return SentrovaLogTexts().filter(QStringLiteral("Alarm added: Logon failure")).size() ==
               CONSOLE_RECORDS;
    })) << SentrovaLogTexts().filter(QStringLiteral("Alarm added")).size();
    CAlarmSender::ResetConnection();
    twoParts.Close();
    EXPECT_TRUE(service.Stop());
}

namespace {

// Another account's program with ten links that break no rule (tests/console/admin/alarms/
// OtherAccountLinks.cpp): each sends a small record every second, or brings 40 KiB records at a
// pace it keeps.
struct OTHER_ACCOUNT_SCENARIO
{
    const char* pName;
    const char* pLinks; // "deliver" or "pace"
    bool bConsoleFirst;

    friend void PrintTo(const OTHER_ACCOUNT_SCENARIO& scenario, std::ostream* pStream)
    {
        *pStream << scenario.pName;
    }
};

class AlarmSenderOtherAccountTest : public ::testing::TestWithParam<OTHER_ACCOUNT_SCENARIO>
{
protected:
    void TearDown() override
    {
        if (m_others.state() != QProcess::NotRunning) {
            m_others.closeWriteChannel();
            if (!m_others.waitForFinished(10000))
                m_others.kill();
            m_others.waitForFinished(10000);
        }
        CAlarmSender::ResetConnection();
    }

    QProcess m_others;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Others, AlarmSenderOtherAccountTest,
                         ::testing::Values(OTHER_ACCOUNT_SCENARIO{"DeliverConsoleFirst", "deliver", true},
                                           OTHER_ACCOUNT_SCENARIO{"DeliverConsoleAfter", "deliver", false},
                                           OTHER_ACCOUNT_SCENARIO{"PaceConsoleFirst", "pace", true},
                                           OTHER_ACCOUNT_SCENARIO{"PaceConsoleAfter", "pace", false}),
                         [](const auto& info) { return std::string(info.param.pName); });

// The console's connections find a place of their own account at once: none waits for one of the other
// account's places until it is refused, nor takes one from a link of the other account. Either would
// be in the service's log, whatever the machine's load makes of the time it takes.
TEST_P(AlarmSenderOtherAccountTest, AConsoleLosesNoRecordAndTakesNoPlaceOfAnotherAccount)
{
    // The other account is nobody (65534): only root can start a program as another user.
    if (geteuid() != 0)
        GTEST_SKIP() << "links of another account need a program that root starts as another user";
    CSentrovaRun service;
    std::uint16_t nPort = 0;
    StartServiceForTheConsole(service, nPort);
    if (HasFatalFailure())
        return;

    CCapturedLog log;
    const auto sendConsoleRecord = [&](int nRecord) {
        CAlarmSender sender(ALARM_CLASS_WINDOWS);
        AddWindowsRecord(sender, static_cast<DWORD>(1000 + nRecord), 4625);
        sender.Send();
    };
    int nRecord = 0;
    if (GetParam().bConsoleFirst)
        sendConsoleRecord(++nRecord);
    m_others.start(TestHelperPath(QStringLiteral("alarm-other-account-links")),
                   {Format("%u", nPort), QString::fromLatin1(GetParam().pLinks), QStringLiteral("65534")});
    ASSERT_TRUE(m_others.waitForStarted(10000));
    // Every link has connected and sent: the other account holds all the places it may.
    ASSERT_TRUE(WaitFor([&] {
        return m_others.canReadLine() || (m_others.waitForReadyRead(100), m_others.canReadLine());
    })) << m_others.readAllStandardError().toStdString();
    EXPECT_EQ(m_others.readLine().trimmed(), "ready");
    while (nRecord < CONSOLE_RECORDS) {
        std::this_thread::sleep_for(1s);
        sendConsoleRecord(++nRecord);
    }

    for (const QString& strLine : log.Texts()) {
        EXPECT_FALSE(strLine.startsWith(QStringLiteral("Error sending alarm")))
            << log.Texts().join(u'\n').toStdString();
        EXPECT_FALSE(strLine.contains(QStringLiteral("were dropped"))) << strLine.toStdString();
    }
    EXPECT_TRUE(WaitFor([] {
        return SentrovaLogTexts().filter(QStringLiteral("Alarm added: Logon failure")).size() ==
               CONSOLE_RECORDS;
    })) << SentrovaLogTexts().filter(QStringLiteral("Alarm added")).size();
    CAlarmSender::ResetConnection();
    EXPECT_TRUE(service.Stop());
    // The other account filled its own places: one of its connections was refused in its name, or
    // closed one of its idle links to get in (the line of such a close may fall in the minute's
    // count of connection lines, which the service writes when it stops).
    const QStringList astrLog = SentrovaLogTexts();
    EXPECT_TRUE(
        !astrLog.filter(QStringLiteral("connections from this computer (nobody) are open")).isEmpty() ||
        !astrLog.filter(QStringLiteral("closing another link")).isEmpty())
        << astrLog.join(u'\n').toStdString();
    // The console connects from 127.0.0.1, the other account's links from the addresses after it;
    // the links closed for room are counted under the account of the connections that closed them.
    for (const QString& strLine : astrLog) {
        EXPECT_FALSE(strLine.startsWith(QStringLiteral("Connection from 127.0.0.1 refused")) ||
                     strLine.contains(QStringLiteral(" for a connection from 127.0.0.1 ")) ||
                     (strLine.contains(QStringLiteral("closing another link")) &&
                      !strLine.contains(QStringLiteral("this computer (nobody)"))))
            << strLine.toStdString();
    }
}
