// The alarm path of a running alarms service: 20,000 Windows records over one connection to
// build/bin/Sentrova with 100 active definitions, first with none matching, then with 1% of the
// records matching a definition whose action does nothing. Prints the records per second
// acknowledged (the sender's view), analysed (parsed and tested against the definitions) and
// matched (every alarm acted on and stored), the queue's peak, and the acknowledgement rate
// against a loopback listener that only reads frames and acknowledges them: the fastest the
// exchange itself can go on this machine.
//
// Run: build/bin/bench_alarm_path [records]   (everything happens in a temporary root)
#include "Common/KeyedLineFile.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/ServiceFolders.h"

#include "tests/support/AlarmTestClient.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/SentrovaRun.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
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

// The frames of the records, one in nMatchEvery carrying the matching event id (0: none).
std::vector<QByteArray> MakeFrames(int nRecords, int nMatchEvery)
{
    const QStringList astrFields{"FLD_PRIME_KEY",
                                 "FLD_RECEIVED_ADDRESS",
                                 "FLD_RECEIVED_NAME",
                                 "FLD_FLAGS",
                                 "FLD_READ",
                                 "FLD_HOST_COMPUTER_NAME",
                                 "FLD_HOST_DESCRIPTION",
                                 "FLD_LOGFILE",
                                 "FLD_MACHINE_NAME",
                                 "FLD_ARCHIVED",
                                 "FLD_TIME_GENERATED",
                                 "FLD_TIME_WRITTEN",
                                 "FLD_RECORD_NUMBER",
                                 "FLD_EVENT_ID",
                                 "FLD_EVENT_TYPE",
                                 "FLD_EVENT_CATEGORY",
                                 "FLD_SOURCE_NAME",
                                 "FLD_USERNAME",
                                 "FLD_DATA",
                                 "FLD_TEXT"};
    std::vector<QByteArray> frames;
    frames.reserve(static_cast<size_t>(nRecords));
    for (int i = 0; i < nRecords; ++i) {
        const bool bMatch = nMatchEvery > 0 && i % nMatchEvery == 0;
        const QStringList astrValues{
            QString::number(i + 1),
            "10.0.0.5",
            "WEB01",
            "0",
            "0",
            "COLLECTOR1",
            "Collector on the first floor",
            "Security",
            "WEB01.example.net",
            "15.01.2026 12:00:00",
            "15.01.2026 12:00:00",
            "15.01.2026 12:00:01",
            QString::number(100000 + i),
            QString::number(bMatch ? MATCHING_EVENT_ID : OTHER_EVENT_ID),
            "Audit Failure",
            "Logon",
            "Microsoft-Windows-Security-Auditing",
            "SYSTEM",
            "",
            "An account failed to log on. Subject: Security ID: S-1-5-18 Account Name: "
            "WEB01$ Logon Type: 3 Failure Reason: Unknown user name or bad password."};
        frames.push_back(CAlarmTestClient::RecordFrame(CAlarmTestClient::RecordLines(
            ALARM_CLASS_WINDOWS, QStringLiteral("VantrelConsole 1.0.0 build 1"), astrFields, astrValues)));
    }
    return frames;
}

double PerSecond(int nRecords, Clock::duration elapsed)
{
    return nRecords / std::chrono::duration<double>(elapsed).count();
}

// Sends the frames over one connection, each acknowledged before the next; the time it took.
std::optional<Clock::duration> SendAll(std::uint16_t nPort, const std::vector<QByteArray>& frames,
                                       Clock::time_point start)
{
    CAlarmTestClient client;
    if (!client.Connect(nPort))
        return std::nullopt;
    for (const QByteArray& frame : frames) {
        if (!client.Send(frame) || !client.ReadAck())
            return std::nullopt;
    }
    return Clock::now() - start;
}

// The acknowledgement rate, or nothing when the run failed.
std::optional<double> RunScenario(const char* pName, std::uint16_t nPort, int nRecords, int nMatchEvery,
                                  DWORD nRevision)
{
    const std::vector<QByteArray> frames = MakeFrames(nRecords, nMatchEvery);
    const int nAlarms = nMatchEvery > 0 ? (nRecords + nMatchEvery - 1) / nMatchEvery : 0;
    // A new revision makes the service read the definitions anew, with fresh counters.
    for (const char* pCounter : {"AlarmAnalysed", "AlarmMessageCount", "AlarmQueueSize", "AlarmQueueSizeMax"})
        AlarmsKey().SetVolatileDWORD(QString::fromLatin1(pCounter), 0, TRUE);
    AlarmsKey().SetVolatileDWORD(QStringLiteral("AlarmDefnsRevision"), nRevision, TRUE);

    const Clock::time_point start = Clock::now();
    const std::optional<Clock::duration> acknowledged = SendAll(nPort, frames, start);
    if (!acknowledged) {
        std::printf("%s: a record was not acknowledged\n", pName);
        return std::nullopt;
    }
    Clock::duration analysed{};
    Clock::duration matched{};
    const bool bDone = WaitFor(
        [&] {
            const DWORD nAnalysed = Volatile("AlarmAnalysed");
            if (nAnalysed >= static_cast<DWORD>(nRecords) && analysed == Clock::duration{})
                analysed = Clock::now() - start;
            if (nAnalysed >= static_cast<DWORD>(nRecords) &&
                Volatile("AlarmMessageCount") >= static_cast<DWORD>(nAlarms)) {
                matched = Clock::now() - start;
                return true;
            }
            return false;
        },
        std::chrono::minutes(30));
    if (!bDone) {
        std::printf("%s: the service analysed %u of %d records\n", pName, Volatile("AlarmAnalysed"),
                    nRecords);
        return std::nullopt;
    }
    std::printf("%-14s %6d records  acknowledged %8.0f/s  analysed %8.0f/s  matched %8.0f/s  alarms %4u  "
                "queue peak %5u\n",
                pName, nRecords, PerSecond(nRecords, *acknowledged), PerSecond(nRecords, analysed),
                PerSecond(nRecords, matched), Volatile("AlarmMessageCount"), Volatile("AlarmQueueSizeMax"));
    return PerSecond(nRecords, *acknowledged);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int nRecords = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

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

    std::printf("Alarm path: %d records over one connection, %d active definitions\n", nRecords, DEFINITIONS);
    CSentrovaRun service;
    const std::uint16_t nPort = service.Start();
    if (nPort == 0) {
        std::printf("Sentrova did not start listening:\n%s\n", qPrintable(SentrovaLogTexts().join(u'\n')));
        return 1;
    }
    const std::optional<double> dNone = RunScenario("none matching", nPort, nRecords, 0, 1);
    const std::optional<double> dSome =
        dNone ? RunScenario("1% matching", nPort, nRecords, 100, 2) : std::nullopt;
    service.Stop();
    if (!dSome)
        return 1;

    // The fastest path: a listener that only reads each frame and acknowledges it.
    CFakeAlarmListener loopback;
    if (!loopback.Start())
        return 1;
    const std::vector<QByteArray> frames = MakeFrames(nRecords, 0);
    const Clock::time_point start = Clock::now();
    const std::optional<Clock::duration> elapsed = SendAll(loopback.Port(), frames, start);
    if (!elapsed)
        return 1;
    const double dLoopback = PerSecond(nRecords, *elapsed);
    std::printf("%-14s %6d records  acknowledged %8.0f/s\n", "loopback only", nRecords, dLoopback);
    std::printf(
        "acknowledged by the service / by the loopback listener: %.2f (none matching), %.2f (1%% matching)\n",
        *dNone / dLoopback, *dSome / dLoopback);
    return 0;
}
