// The alarm path of a running alarms service: 20,000 Windows records over one connection to
// build/bin/Sentrova with 100 active definitions, first with none matching, then with 1% of the
// records matching a definition whose action does nothing; then the same from 4 senders at once,
// each over its own connection, 20,000 records each. Prints the records per second acknowledged
// (the senders' view), analysed (the worker's count of records parsed and tested against the
// definitions, over the time from the first record sent) and matched (every alarm acted on and
// stored), the queue's peak, and the acknowledgement rate against a loopback listener that only
// reads frames and acknowledges them: the fastest the exchange itself can go on this machine.
// Last, a flood: 8 senders at once with 5/8 of the records each (100,000 in all by default), 1%
// matching, and the service's peak memory (resident set) while it takes them.
// The service refuses records while its queue is full, far ahead of the worker: a sender whose
// record is not acknowledged stops, and the line says how many records were not delivered.
// Then beside another account's program that connects and closes again from 10 and from 48
// threads (nobody's, in a session of its own, when run as root), of each kind: empty, a whole
// record, half a record, one byte and then silence: how long a console's new connection (made by
// the console's own sender) takes until its record is acknowledged (50 connections, median and
// worst), how many of those records were stored as alarms, how many connections a second the loop
// got through the service's accept queue, and whether the records the loop sent whole were all
// analysed.
//
// Run: build/bin/bench_alarm_path [records per connection] [--connect-loop] [--kind=empty,record,half,byte]
//      [--threads=10,48] [--loops=1] [--console=50]
//      (everything happens in a temporary root; any option runs only the connect-loop cases; --loops
//      runs that many processes of the loop at once)
#include "Common/KeyedLineFile.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/ServiceFolders.h"
#include "console/admin/alarms/AlarmSender.h"

#include "tests/support/AlarmTestClient.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/ConnectLoop.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/SentrovaRun.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEFINITIONS = 100;
// The event id that the matching definition looks for; the other definitions look for ids that
// no record carries.
constexpr int MATCHING_EVENT_ID = 4625;
constexpr int OTHER_EVENT_ID = 7036;

QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

CRegistry& AlarmsKey()
{
    return *CRegistry::GetInstance();
}

DWORD Volatile(const char* pName)
{
    return AlarmsKey().GetVolatileDWORD(QString::fromLatin1(pName), 0);
}

bool WriteDefinitions()
{
    CAlarmDefinitions definitions;
    for (int i = 0; i < DEFINITIONS; ++i) {
        auto pDefinition = std::make_unique<CAlarmDefinition>();
        pDefinition->m_strTitle = QStringLiteral("Definition %1").arg(i);
        pDefinition->m_nClass = ALARM_CLASS_WINDOWS;
        const int nEventId = i == DEFINITIONS - 1 ? MATCHING_EVENT_ID : 10000 + i;
        pDefinition->m_astrCriteria = {QStringLiteral("106:3:%1").arg(nEventId),
                                       QStringLiteral("109:0:Security-Auditing")};
        // An action number without an action: its block of lines and nothing done.
        pDefinition->m_astrActions = {QStringLiteral("9:no-op")};
        definitions.Add(std::move(pDefinition));
    }
    QStringList astrLines;
    definitions.Format(astrLines);
    return CKeyedLineFile::WriteFile(CAlarmDefinitions::DefaultPath(), astrLines,
                                     QStringLiteral("Alarm definitions"));
}

// The fields of a Security record as the console sends them, numbered nRecord; bMatch gives it the
// event id that the matching definition looks for.
std::vector<std::pair<QString, QString>> RecordFields(int nRecord, bool bMatch)
{
    return {{"FLD_PRIME_KEY", QString::number(nRecord)},
            {"FLD_RECEIVED_ADDRESS", "10.0.0.5"},
            {"FLD_RECEIVED_NAME", "WEB01"},
            {"FLD_FLAGS", "0"},
            {"FLD_READ", "0"},
            {"FLD_HOST_COMPUTER_NAME", "COLLECTOR1"},
            {"FLD_HOST_DESCRIPTION", "Collector on the first floor"},
            {"FLD_LOGFILE", "Security"},
            {"FLD_MACHINE_NAME", "WEB01.example.net"},
            {"FLD_ARCHIVED", "15.01.2026 12:00:00"},
            {"FLD_TIME_GENERATED", "15.01.2026 12:00:00"},
            {"FLD_TIME_WRITTEN", "15.01.2026 12:00:01"},
            {"FLD_RECORD_NUMBER", QString::number(100000 + nRecord - 1)},
            {"FLD_EVENT_ID", QString::number(bMatch ? MATCHING_EVENT_ID : OTHER_EVENT_ID)},
            {"FLD_EVENT_TYPE", "Audit Failure"},
            {"FLD_EVENT_CATEGORY", "Logon"},
            {"FLD_SOURCE_NAME", "Microsoft-Windows-Security-Auditing"},
            {"FLD_USERNAME", "SYSTEM"},
            {"FLD_DATA", ""},
            {"FLD_TEXT", "An account failed to log on. Subject: Security ID: S-1-5-18 Account Name: "
                         "WEB01$ Logon Type: 3 Failure Reason: Unknown user name or bad password."}};
}

// The frames of the records, one in nMatchEvery carrying the matching event id (0: none).
std::vector<QByteArray> MakeFrames(int nRecords, int nMatchEvery)
{
    std::vector<QByteArray> frames;
    frames.reserve(static_cast<size_t>(nRecords));
    for (int i = 0; i < nRecords; ++i) {
        QStringList astrFields;
        QStringList astrValues;
        for (const auto& [strField, strValue] :
             RecordFields(i + 1, nMatchEvery > 0 && i % nMatchEvery == 0)) {
            astrFields.append(strField);
            astrValues.append(strValue);
        }
        frames.push_back(CAlarmTestClient::RecordFrame(CAlarmTestClient::RecordLines(
            ALARM_CLASS_WINDOWS, QStringLiteral("VantrelConsole 1.0.0 build 1"), astrFields, astrValues)));
    }
    return frames;
}

// A console's record over a new connection of the console's own sender, one that raises an alarm:
// whether it was acknowledged.
bool SendConsoleRecord(int nRecord)
{
    CAlarmSender::ResetConnection();
    CCapturedLog log;
    CAlarmSender sender(ALARM_CLASS_WINDOWS);
    for (const auto& [strField, strValue] : RecordFields(nRecord, true))
        sender.AddField(strField, strValue);
    sender.Send();
    // Only the new connection is reported when the record went through.
    return CAlarmSender::IsConnected() && log.Texts().filter(QStringLiteral("Error")).isEmpty() &&
           log.Texts().filter(QStringLiteral("dropped")).isEmpty();
}

double PerSecond(int nRecords, Clock::duration elapsed)
{
    return nRecords / std::chrono::duration<double>(elapsed).count();
}

// What one connection delivered: the time until its last acknowledgement, and how many records
// were acknowledged.
struct DELIVERY
{
    Clock::duration elapsed{};
    int nAcknowledged = 0;
};

// Sends the frames over one connection, each acknowledged before the next. The service refuses a
// record that finds its queue full (the worker far behind) and ends the connection: the records
// acknowledged until then are what was delivered. Nothing when it cannot connect.
std::optional<DELIVERY> SendAll(std::uint16_t nPort, const std::vector<QByteArray>& frames,
                                Clock::time_point start)
{
    CAlarmTestClient client;
    if (!client.Connect(nPort))
        return std::nullopt;
    DELIVERY delivery;
    for (const QByteArray& frame : frames) {
        if (!client.Send(frame) || !client.ReadAck())
            break;
        ++delivery.nAcknowledged;
    }
    delivery.elapsed = Clock::now() - start;
    return delivery;
}

// Every sender sends all the frames over a connection of its own, all at once.
std::optional<std::vector<DELIVERY>>
SendFromAll(int nSenders, std::uint16_t nPort, const std::vector<QByteArray>& frames, Clock::time_point start)
{
    std::vector<std::optional<DELIVERY>> results(static_cast<size_t>(nSenders));
    std::vector<std::thread> senders;
    for (int i = 0; i < nSenders; ++i)
        senders.emplace_back([&, i] { results[static_cast<size_t>(i)] = SendAll(nPort, frames, start); });
    for (std::thread& sender : senders)
        sender.join();
    std::vector<DELIVERY> deliveries;
    for (const std::optional<DELIVERY>& result : results) {
        if (!result)
            return std::nullopt;
        deliveries.push_back(*result);
    }
    return deliveries;
}

struct SCENARIO_RATES
{
    double dAcknowledged = 0;
    double dAnalysed = 0;
};

// The rates, or nothing when the run failed.
std::optional<SCENARIO_RATES> RunScenario(const char* pName, std::uint16_t nPort, int nSenders,
                                          int nPerSender, int nMatchEvery, DWORD nRevision)
{
    const std::vector<QByteArray> frames = MakeFrames(nPerSender, nMatchEvery);
    const int nRecords = nPerSender * nSenders;
    // A new revision makes the service read the definitions anew, with fresh counters.
    for (const char* pCounter : {"AlarmAnalysed", "AlarmMessageCount", "AlarmQueueSize", "AlarmQueueSizeMax"})
        AlarmsKey().SetVolatileDWORD(QString::fromLatin1(pCounter), 0, TRUE);
    AlarmsKey().SetVolatileDWORD(QStringLiteral("AlarmDefnsRevision"), nRevision, TRUE);

    const Clock::time_point start = Clock::now();
    const std::optional<std::vector<DELIVERY>> deliveries = SendFromAll(nSenders, nPort, frames, start);
    if (!deliveries) {
        std::printf("%s: cannot connect\n", pName);
        return std::nullopt;
    }
    // Only acknowledged records are queued; each sender's first records carry its alarms.
    Clock::duration acknowledged{};
    int nAcknowledged = 0;
    int nAlarms = 0;
    for (const DELIVERY& delivery : *deliveries) {
        acknowledged = std::max(acknowledged, delivery.elapsed);
        nAcknowledged += delivery.nAcknowledged;
        nAlarms += nMatchEvery > 0 ? (delivery.nAcknowledged + nMatchEvery - 1) / nMatchEvery : 0;
    }
    Clock::duration analysed{};
    Clock::duration matched{};
    const bool bDone = WaitFor(
        [&] {
            const DWORD nAnalysed = Volatile("AlarmAnalysed");
            if (nAnalysed >= static_cast<DWORD>(nAcknowledged) && analysed == Clock::duration{})
                analysed = Clock::now() - start;
            if (nAnalysed >= static_cast<DWORD>(nAcknowledged) &&
                Volatile("AlarmMessageCount") >= static_cast<DWORD>(nAlarms)) {
                matched = Clock::now() - start;
                return true;
            }
            return false;
        },
        std::chrono::minutes(30));
    if (!bDone) {
        std::printf("%s: the service analysed %u of %d records\n", pName, Volatile("AlarmAnalysed"),
                    nAcknowledged);
        return std::nullopt;
    }
    std::printf("%-14s %6d records  acknowledged %8.0f/s  analysed %8.0f/s  matched %8.0f/s  alarms %4u  "
                "queue peak %5u",
                pName, nAcknowledged, PerSecond(nAcknowledged, acknowledged),
                PerSecond(nAcknowledged, analysed), PerSecond(nAcknowledged, matched),
                Volatile("AlarmMessageCount"), Volatile("AlarmQueueSizeMax"));
    if (nAcknowledged < nRecords)
        std::printf("  not delivered %d (queue full %d times)", nRecords - nAcknowledged,
                    static_cast<int>(SentrovaLogTexts().filter(QStringLiteral("Alarm queue full")).size()));
    std::printf("\n");
    return SCENARIO_RATES{PerSecond(nAcknowledged, acknowledged), PerSecond(nAcknowledged, analysed)};
}

// Connections of a console, one every 100 ms, beside the loop: each connects anew through the
// console's sender, sends one record (one that raises an alarm, so that what is stored can be
// counted) and reads its acknowledgement.
constexpr int CONSOLE_CONNECTIONS = 50;
// The thread counts of the connect loops.
constexpr int LOOP_THREADS[] = {10, 48};

struct LOOP_KIND
{
    ConnectLoopKind kind;
    const char* pName;
    const char* pText;
};
constexpr LOOP_KIND LOOP_KINDS[] = {
    {ConnectLoopKind::Empty, "empty", "connect and close"},
    {ConnectLoopKind::Frame, "record", "a whole record, then close"},
    {ConnectLoopKind::HalfFrame, "half", "half a record, then close"},
    {ConnectLoopKind::OneByte, "byte", "one byte, then silence"},
};

// One case of the connect-loop runs: nLoops processes of another account, each of nThreads
// threads of one kind, and the console's connections beside them.
struct LOOP_CASE
{
    const LOOP_KIND* pKind = nullptr;
    int nThreads = 0;
    std::vector<std::unique_ptr<CConnectLoop>> loops;
};

bool RunConnectLoop(LOOP_CASE& run, std::uint16_t nPort, int nConsoleConnections)
{
    const DWORD nAnalysedBefore = Volatile("AlarmAnalysed");
    const DWORD nAlarmsBefore = Volatile("AlarmMessageCount");
    const Clock::time_point start = Clock::now();
    for (const std::unique_ptr<CConnectLoop>& pLoop : run.loops) {
        if (!pLoop->Start(nPort)) {
            std::printf("connect loop of %d threads: it did not start\n", run.nThreads);
            return false;
        }
    }
    std::vector<double> adMs;
    int nFailed = 0;
    for (int i = 0; i < nConsoleConnections; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Clock::time_point connecting = Clock::now();
        if (SendConsoleRecord(i + 1))
            adMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - connecting).count());
        else
            ++nFailed;
    }
    CAlarmSender::ResetConnection();
    std::uint64_t nLoopConnections = 0;
    std::uint64_t nLoopSent = 0;
    bool bLoopsOk = true;
    for (const std::unique_ptr<CConnectLoop>& pLoop : run.loops) {
        const std::optional<std::uint64_t> nConnections = pLoop->Stop();
        bLoopsOk = bLoopsOk && nConnections.has_value();
        nLoopConnections += nConnections.value_or(0);
        nLoopSent += pLoop->GetSent();
    }
    const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(adMs.begin(), adMs.end());
    const auto nOverOne = std::count_if(adMs.cbegin(), adMs.cend(), [](double d) { return d > 1000; });
    // The records the service took: the console's (each an alarm) and those of the loop's that were
    // sent whole before their connections closed.
    const std::uint64_t nRecords = adMs.size() + (run.pKind->kind == ConnectLoopKind::Frame ? nLoopSent : 0);
    // Records are counted as analysed before their alarms are stored.
    WaitFor(
        [&] {
            return Volatile("AlarmAnalysed") - nAnalysedBefore >= nRecords &&
                   Volatile("AlarmMessageCount") - nAlarmsBefore >= adMs.size();
        },
        std::chrono::seconds(30));
    double dLoad = 0;
    if (FILE* pFile = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(pFile, "%lf", &dLoad) != 1)
            dLoad = 0;
        std::fclose(pFile);
    }
    std::printf("%-27s %zux%2d threads: %8.0f connections/s taken; console: median %7.1f ms, worst %7.1f "
                "ms, over 1 s %d of %d, failed %d, stored %u; records analysed %u of %llu; load %.1f\n",
                run.pKind->pText, run.loops.size(), run.nThreads, double(nLoopConnections) / dSeconds,
                adMs.empty() ? 0.0 : adMs[adMs.size() / 2], adMs.empty() ? 0.0 : adMs.back(),
                static_cast<int>(nOverOne), nConsoleConnections, nFailed,
                Volatile("AlarmMessageCount") - nAlarmsBefore, Volatile("AlarmAnalysed") - nAnalysedBefore,
                static_cast<unsigned long long>(nRecords), dLoad);
    return bLoopsOk && nFailed == 0;
}

// The value of "--name=value" among the arguments, if given.
const char* Option(int argc, char** argv, const char* pName)
{
    const size_t nLength = std::strlen(pName);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], pName, nLength) == 0 && argv[i][nLength] == '=')
            return argv[i] + nLength + 1;
    }
    return nullptr;
}

// The comma-separated numbers of an option, or the default.
std::vector<int> Numbers(const char* pText, std::vector<int> anDefault)
{
    if (!pText)
        return anDefault;
    std::vector<int> anNumbers;
    for (const QString& strNumber : QString::fromLatin1(pText).split(u',', Qt::SkipEmptyParts))
        anNumbers.push_back(std::max(1, strNumber.toInt()));
    return anNumbers.empty() ? anDefault : anNumbers;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bLoopOnly =
        std::any_of(argv + 1, argv + argc, [](const char* pArg) { return std::strncmp(pArg, "--", 2) == 0; });
    const int nRecords = argc > 1 && argv[1][0] != '-' ? std::max(1, std::atoi(argv[1])) : 20000;
    // The connect-loop cases: kinds, thread counts, processes of each case, console connections.
    std::vector<const LOOP_KIND*> kinds;
    const QStringList astrKinds =
        QString::fromLatin1(Option(argc, argv, "--kind") ? Option(argc, argv, "--kind")
                                                         : "empty,record,half,byte")
            .split(u',', Qt::SkipEmptyParts);
    for (const QString& strKind : astrKinds) {
        const auto it =
            std::find_if(std::begin(LOOP_KINDS), std::end(LOOP_KINDS),
                         [&](const LOOP_KIND& kind) { return strKind == QLatin1String(kind.pName); });
        if (it == std::end(LOOP_KINDS)) {
            std::printf("unknown kind %s (empty, record, half, byte)\n", qPrintable(strKind));
            return 2;
        }
        kinds.push_back(&*it);
    }
    const std::vector<int> anThreads = Numbers(
        Option(argc, argv, "--threads"), std::vector<int>(std::begin(LOOP_THREADS), std::end(LOOP_THREADS)));
    const int nLoops = Numbers(Option(argc, argv, "--loops"), {1}).front();
    const int nConsoleConnections = Numbers(Option(argc, argv, "--console"), {CONSOLE_CONNECTIONS}).front();
    // The loops' processes are made before this process starts any thread.
    const std::string strFrame = MakeFrames(1, 0).front().toStdString();
    std::vector<LOOP_CASE> cases;
    for (const LOOP_KIND* pKind : kinds) {
        for (int nThreads : anThreads) {
            LOOP_CASE& run = cases.emplace_back();
            run.pKind = pKind;
            run.nThreads = nThreads;
            for (int i = 0; i < nLoops; ++i) {
                run.loops.push_back(std::make_unique<CConnectLoop>());
                if (!run.loops.back()->Prepare(nThreads, 65534, true, pKind->kind, strFrame))
                    return 1;
            }
        }
    }
    QCoreApplication app(argc, argv);
    // Each line as it comes: a run beside a connect loop can take long.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    CTempRoot root;
    TestDataSources::Install(root.FilePath(QStringLiteral("odbc")));
    AlarmsKey().Open(CRegKey::LocalMachine(), Name(ALARMS_KEY), Name(ALARMS_VOLATILE_KEY));
    if (!ServiceFolders::CreateDataFolder() || !WriteDefinitions()) {
        std::printf("cannot write the service's files\n");
        return 1;
    }
    {
        QFile config(ServiceFolders::DataFile(QStringLiteral("Sentrova.cfg")));
        if (!config.open(QIODevice::WriteOnly) || config.write("MESSAGE_PORT = 0\n") < 0)
            return 1;
    }

    std::printf("Alarm path: %d records per connection, %d active definitions\n", nRecords, DEFINITIONS);
    CSentrovaRun service;
    const std::uint16_t nPort = service.Start();
    if (nPort == 0) {
        std::printf("Sentrova did not start listening:\n%s\n", qPrintable(SentrovaLogTexts().join(u'\n')));
        return 1;
    }
    // Where the console's sender finds the service.
    AlarmsKey().SetString(QStringLiteral("AlarmAddress"), QStringLiteral("127.0.0.1"), TRUE);
    AlarmsKey().SetString(QStringLiteral("AlarmPort"), QString::number(nPort), TRUE);
    if (!CConnectLoop::CanBecomeAnotherAccount())
        std::printf("(not root: the connect loops run as this account)\n");
    if (bLoopOnly) {
        bool bOk = true;
        for (LOOP_CASE& run : cases)
            bOk = RunConnectLoop(run, nPort, nConsoleConnections) && bOk;
        service.Stop();
        return bOk ? 0 : 1;
    }
    constexpr int SENDERS = 4;
    const std::optional<SCENARIO_RATES> none = RunScenario("none matching", nPort, 1, nRecords, 0, 1);
    const std::optional<SCENARIO_RATES> some =
        none ? RunScenario("1% matching", nPort, 1, nRecords, 100, 2) : std::nullopt;
    const std::optional<SCENARIO_RATES> noneFour =
        some ? RunScenario("4x none", nPort, SENDERS, nRecords, 0, 3) : std::nullopt;
    const std::optional<SCENARIO_RATES> someFour =
        noneFour ? RunScenario("4x 1% matching", nPort, SENDERS, nRecords, 100, 4) : std::nullopt;
    constexpr int FLOOD_SENDERS = 8;
    const bool bPeakReset = ProcessMemory::ResetPeak(service.ProcessId());
    const std::optional<SCENARIO_RATES> flood =
        someFour ? RunScenario("8x flood", nPort, FLOOD_SENDERS, std::max(1, nRecords * 5 / 8), 100, 5)
                 : std::nullopt;
    const double dFloodPeakMiB = double(ProcessMemory::StatusBytes("VmHWM", service.ProcessId())) / (1 << 20);
    bool bLoopsOk = flood.has_value();
    for (size_t i = 0; bLoopsOk && i < cases.size(); ++i)
        bLoopsOk = RunConnectLoop(cases[i], nPort, nConsoleConnections);
    service.Stop();
    if (!flood || !bLoopsOk)
        return 1;

    // The fastest path: a listener that only reads each frame and acknowledges it.
    CFakeAlarmListener loopback;
    if (!loopback.Start())
        return 1;
    const std::vector<QByteArray> frames = MakeFrames(nRecords, 0);
    const Clock::time_point start = Clock::now();
    const std::optional<DELIVERY> delivery = SendAll(loopback.Port(), frames, start);
    if (!delivery || delivery->nAcknowledged < nRecords)
        return 1;
    const double dLoopback = PerSecond(nRecords, delivery->elapsed);
    std::printf("%-14s %6d records  acknowledged %8.0f/s\n", "loopback only", nRecords, dLoopback);
    std::printf(
        "acknowledged by the service / by the loopback listener: %.2f (none matching), %.2f (1%% matching)\n",
        none->dAcknowledged / dLoopback, some->dAcknowledged / dLoopback);
    std::printf("analysed from %d senders: %.0f/s (none matching), %.0f/s (1%% matching)\n", SENDERS,
                noneFour->dAnalysed, someFour->dAnalysed);
    std::printf("peak memory of the service %s the flood from %d senders: %.0f MiB\n",
                bPeakReset ? "during" : "up to the end of", FLOOD_SENDERS, dFloodPeakMiB);
    return 0;
}
