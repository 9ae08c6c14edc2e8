// build/bin/Sentrova as users run it: for its usage, in a debug run stopped from outside, as a
// service installed, started through the service table and removed, and on the alarm path from
// the console's adding of records to the stored alarm and its mail. Everything stays inside the
// test's temporary root.
#include "Common/AnsiCodePage.h"
#include "Common/KeyedLineFile.h"
#include "Common/MessageFrame.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmActions.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "alarmsvc/AlarmsDatabase.h"
#include "alarmsvc/ServiceFolders.h"
#include "console/admin/alarms/AlarmRowForwarder.h"
#include "console/admin/alarms/AlarmSender.h"
#include "console/database/LogDatabase.h"
#include "console/records/LogRecords.h"
#include "platform/services/ServiceControl.h"
#include "platform/services/ServiceTable.h"

#include "tests/support/AlarmTestClient.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SentrovaRun.h"
#include "tests/support/TestDataSources.h"
#include "tests/support/Tools.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <memory>

namespace {

// This must match the name the installed service takes, as the list command of the service tool
// prints it.
const QString SERVICE = QStringLiteral("TarvexSentrova");

// Writes Sentrova.cfg. Every run listens on a free port, so that tests can run side by side.
void WriteConfig(const QStringList& astrLines = {})
{
    ASSERT_TRUE(ServiceFolders::CreateDataFolder());
    QFile file(ServiceFolders::DataFile(QStringLiteral("Sentrova.cfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The "MESSAGE_PORT = 0" line always comes first. Each call truncates the file, so a test's
    // own call replaces the config that SetUp wrote rather than adding to it.
    file.write(QStringList(QStringList{"MESSAGE_PORT = 0"} + astrLines).join(u'\n').toLatin1() + '\n');
}

class SentrovaTest : public ::testing::Test
{
protected:
    void SetUp() override { WriteConfig(); }
    void TearDown() override
    {
        // A failed test leaves no service process behind.
        if (const std::optional<QString> strFolder = ServiceTable::ServiceFolder(SERVICE)) {
            // A record whose process is already gone is left alone; only a live process is killed.
            if (const std::optional<ServiceTable::ProcessRecord> record =
                    ServiceTable::ReadProcess(*strFolder)) {
                if (ServiceTable::IsAlive(*record))
                    ::kill(static_cast<pid_t>(record->nPid), SIGKILL);
            }
        }
    }

    // Runs "Sentrova -debug", waits until the worker runs, sends the signal and expects a clean
    // stop.
    void StopsCleanlyOn(int nSignal)
    {
        QProcess process;
        // In a debug run the log also goes to standard output. The loop reads it in 100 ms slices
        // until "Listening..." shows the worker is up, and only then sends the signal.
        process.start(ToolPath(QStringLiteral("Sentrova")), {QStringLiteral("-debug")});
        ASSERT_TRUE(process.waitForStarted());
        QString strOut;
        ASSERT_TRUE(WaitFor([&] {
            process.waitForReadyRead(100);
            strOut += QString::fromLocal8Bit(process.readAllStandardOutput());
            return strOut.contains(QStringLiteral("Listening..."));
        })) << strOut.toStdString();
        ::kill(static_cast<pid_t>(process.processId()), nSignal);
        // The wait is bounded at 60000 ms, and both signals must lead to a normal exit with code
        // 0.
        ASSERT_TRUE(process.waitForFinished(60000));
        // Output written after the signal is read once more, so the stop lines are there to be
        // checked.
        strOut += QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << nSignal;
        EXPECT_EQ(process.exitCode(), 0) << nSignal << process.readAllStandardError().toStdString();
        // The log lines also appear in the terminal in a debug run.
        for (const char* pLine :
             {"# Tarvex Central Alarms Service", "Executable argument 1 = '-debug'",
              "Setting service status to Stop Pending", "Setting service status to Stopped", "Exit function"})
            EXPECT_TRUE(strOut.contains(QString::fromUtf8(pLine))) << pLine << "\n" << strOut.toStdString();
        EXPECT_TRUE(SentrovaLogTexts().contains(QStringLiteral("Setting service status to Stopped")));
    }
};

} // namespace

TEST_F(SentrovaTest, UsageGoesToTheLogAfterTheBanner)
{
    // Usage is written to the log, not to standard output, so standard output must stay empty.
    const ToolResult result = RunTool(QStringLiteral("Sentrova"), {QStringLiteral("-?")});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_TRUE(result.strOut.isEmpty()) << result.strOut.toStdString();
    const QStringList astrTexts = SentrovaLogTexts();
    // Offsets from the banner fix the layout: the title on the next line, the start time three
    // lines down, and the first two arguments at six and seven.
    const qsizetype nBanner = astrTexts.indexOf(QStringLiteral("##############################"));
    ASSERT_GE(nBanner, 0) << astrTexts.join(u'\n').toStdString();
    EXPECT_EQ(astrTexts[nBanner + 1], QStringLiteral("# Tarvex Central Alarms Service"));
    EXPECT_TRUE(astrTexts[nBanner + 3].startsWith(QStringLiteral("# Startup: ")));
    EXPECT_EQ(astrTexts[nBanner + 6],
              "Executable argument 0 = '" + ToolPath(QStringLiteral("Sentrova")) + "'");
    EXPECT_EQ(astrTexts[nBanner + 7], QStringLiteral("Executable argument 1 = '-?'"));
    // The usage block is the seven lines from "Command line" through the exit line.
    const qsizetype nUsage = astrTexts.indexOf(QStringLiteral("Command line"));
    ASSERT_GT(nUsage, nBanner);
    EXPECT_EQ(
        astrTexts.mid(nUsage, 7),
        (QStringList{"Command line",
                     "============", "-install <Auto/Manual> <username> <password> to install the service",
                     "-remove                                      to remove the service",
                     "-debug                                       to run on console (debug)",
                     "-?                                           displays this message", "Exit function"}));
}

TEST_F(SentrovaTest, ADebugRunStopsCleanlyOnCtrlC)
{
    StopsCleanlyOn(SIGINT);
}

TEST_F(SentrovaTest, ADebugRunStopsCleanlyOnTerminate)
{
    StopsCleanlyOn(SIGTERM);
}

TEST_F(SentrovaTest, InstalledItRunsAsAServiceUntilRemoved)
{
    // The password argument is checked twice: masked as argument 4 in the log, and absent from
    // every file under the root at the end of the test.
    ToolResult result =
        RunTool(QStringLiteral("Sentrova"), {QStringLiteral("-install"), QStringLiteral("Manual"),
                                             QStringLiteral("alice"), QStringLiteral("s3cret")});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_TRUE(
        SentrovaLogTexts().contains("Executable   = \"" + ToolPath(QStringLiteral("Sentrova")) + "\""));
    EXPECT_TRUE(SentrovaLogTexts().contains(QStringLiteral("Executable argument 4 = '********'")));

    // The service tool starts the installed service and prints the state it reached.
    result = RunTool(QStringLiteral("tarvex-svc"), {QStringLiteral("start"), SERVICE});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_EQ(result.strOut, QStringLiteral("Running\n"));
    result = RunTool(QStringLiteral("tarvex-svc"), {QStringLiteral("list")});
    EXPECT_EQ(result.strOut, QStringLiteral("TarvexSentrova\tRunning\tTarvex Central Alarms Service\n"));
    // The process record is read while the service runs, so the test can later wait for that
    // process to end after -remove.
    const std::optional<ServiceTable::ProcessRecord> record =
        ServiceTable::ReadProcess(*ServiceTable::ServiceFolder(SERVICE));
    ASSERT_TRUE(record);
    ASSERT_TRUE(WaitFor([] {
        return SentrovaLogTexts().contains(QStringLiteral("Command line = ") +
                                           ToolPath(QStringLiteral("Sentrova")));
    }));
    // Past the start delay: the listener runs.
    ASSERT_TRUE(WaitFor([] { return SentrovaLogContains(QStringLiteral("Listening...")); }));
    EXPECT_TRUE(SentrovaLogTexts().contains(QStringLiteral("Tarvex Central Alarmsr Service")));

    result = RunTool(QStringLiteral("Sentrova"), {QStringLiteral("-remove")});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_TRUE(WaitFor([&] { return !ServiceTable::IsAlive(*record); }));
    result = RunTool(QStringLiteral("tarvex-svc"), {QStringLiteral("query"), SERVICE});
    // After removal, the query exits with 1 and prints the text for a service that does not exist.
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_EQ(result.strErr,
              QStringLiteral("The specified service does not exist as an installed service.\n"));
    EXPECT_TRUE(SentrovaLogTexts().contains(QStringLiteral("Setting service status to Stopped")));

    // The password went nowhere.
    QDirIterator files(qEnvironmentVariable("TARVEX_ROOT"), QDir::Files, QDirIterator::Subdirectories);
    // Every readable file in every subfolder of the test root is searched for the password text.
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains("s3cret")) << file.fileName().toStdString();
        }
    }
}

namespace {

QString Name(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

// The alarms key, as the alarm-editing program and the console set it.
CRegistry& AlarmsKey()
{
    // The key is opened with its volatile part, so tests can set persistent values and also read
    // the counters the service writes there.
    CRegistry& registry = *CRegistry::GetInstance();
    registry.Open(CRegKey::LocalMachine(), Name(ALARMS_KEY), Name(ALARMS_VOLATILE_KEY));
    return registry;
}

// Every stored alarm as "title/status".
QStringList StoredAlarms()
{
    CDatabase db;
    db.OpenEx(QStringLiteral("DSN=Tarvex Alarms Database;"), CDatabase::noOdbcDialog);
    CAlarmsRecordset recordset(&db);
    // Sorting by the prime key keeps the order the same between calls, so whole lists can be
    // compared.
    recordset.m_strSort = QStringLiteral("[FLD_PRIME_KEY]");
    recordset.Open(CRecordset::forwardOnly);
    QStringList astrAlarms;
    for (; !recordset.IsEOF(); recordset.MoveNext())
        astrAlarms.append(recordset.m_FLD_TITLE + u'/' + recordset.m_FLD_STATUS);
    return astrAlarms;
}

} // namespace

TEST_F(SentrovaTest, RecordsAddedByTheConsoleAreAcknowledgedMatchedMailedAndStored)
{
    CFakeSmtpServer smtp;
    ASSERT_TRUE(smtp.Start());
    // The SMTP port goes into Sentrova.cfg, replacing the config that SetUp wrote, while the
    // server address and the sender come from the registry.
    WriteConfig({QStringLiteral("SMTP_PORT = %1").arg(smtp.Port())});
    CRegistry& registry = AlarmsKey();
    registry.SetString(CAlarmOptions::SMTP_SERVER, QStringLiteral("127.0.0.1"), TRUE);
    registry.SetString(CAlarmOptions::SMTP_SENDER_NAME, QStringLiteral("Alarm Service"), TRUE);
    registry.SetString(CAlarmOptions::SMTP_SENDER_EMAIL, QStringLiteral("alarms@example.net"), TRUE);
    {
        CAlarmDefinitions definitions;
        auto pDefinition = std::make_unique<CAlarmDefinition>();
        pDefinition->m_strTitle = QStringLiteral("Logon failure");
        pDefinition->m_nClass = ALARM_CLASS_WINDOWS;
        // Of the console's two records, only the one with event 4625 is expected to match this
        // criterion; the event-7 record does not.
        pDefinition->m_astrCriteria = {QStringLiteral("106:3:4625")};
        pDefinition->m_astrActions = {QStringLiteral("0:ops@example.net")};
        definitions.Add(std::move(pDefinition));
        QStringList astrLines;
        definitions.Format(astrLines);
        ASSERT_TRUE(CKeyedLineFile::WriteFile(CAlarmDefinitions::DefaultPath(), astrLines,
                                              QStringLiteral("Alarm definitions")));
    }

    CSentrovaRun service;
    // Start returns the listening port, or 0 on failure. The port is then written to the registry,
    // where the console's sender finds it.
    const std::uint16_t nPort = service.Start();
    ASSERT_NE(nPort, 0) << SentrovaLogTexts().join(u'\n').toStdString();
    EXPECT_TRUE(SentrovaLogContains(
        QStringLiteral("Info:  System DSN \"Tarvex Alarms Database\" successfully added.")));
    EXPECT_TRUE(SentrovaLogContains(QStringLiteral("Info:  Database structure is correct")));
    registry.SetString(QStringLiteral("AlarmAddress"), QStringLiteral("127.0.0.1"), TRUE);
    registry.SetString(QStringLiteral("AlarmPort"), QString::number(nPort), TRUE);

    // The console adds two Windows records to a log database; with forwarding on, each row goes
    // to the service over the one connection the process keeps, acknowledged before the next.
    const QString strLogDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    {
        CDatabase db;
        db.OpenEx("DSN=" + strLogDsn + ";", CDatabase::noOdbcDialog);
        LogTables::Create(db, {TAB_WINDOWS_001.toString()});
    }
    CCapturedLog activity;
    // Each call installs a fresh forwarder only around AddRecordWindows and removes it afterwards,
    // so no forwarder pointer outlives its local object. The call returns the new row's key.
    const auto addWindows = [&](int nEventId, const QString& strText) {
        CLogRecordWindows record;
        record.GetReceivedName() = QStringLiteral("WEB01");
        record.GetEventID() = nEventId;
        record.GetSourceName() = QStringLiteral("Microsoft-Windows-Security-Auditing");
        record.GetText() = strText;
        CAlarmRowForwarder forwarder;
        CLogDatabase::SetRowForwarder(&forwarder);
        CLogDatabase db;
        const int nKey = db.AddRecordWindows(strLogDsn, record);
        CLogDatabase::SetRowForwarder(nullptr);
        return nKey;
    };
    EXPECT_EQ(addWindows(4625, QStringLiteral("An account failed to log on.")), 1);
    EXPECT_EQ(addWindows(7, QStringLiteral("The disk is nearly full.")), 2);
    // Only the new connection is reported: a record without its acknowledgement would be too.
    EXPECT_EQ(
        activity.Texts(),
        (QStringList{"Alarms service connection with 127.0.0.1:" + QString::number(nPort) + " established",
                     "---"}));
    // The console's connection stays open after both records; the later add reuses it without
    // logging a new connection.
    EXPECT_TRUE(CAlarmSender::IsConnected());

    // Exactly one match line is expected, because the event-7 record matches no definition.
    ASSERT_TRUE(WaitFor([] { return SentrovaLogContains(QStringLiteral("Alarm added: Logon failure")); }))
        << SentrovaLogTexts().join(u'\n').toStdString();
    EXPECT_EQ(SentrovaLogTexts().filter(QRegularExpression(QStringLiteral("^Alarm '.*' matched at "))).size(),
              1);
    // The row is committed with its batch, a moment after the log line.
    ASSERT_TRUE(WaitFor([] { return !StoredAlarms().isEmpty(); }));
    EXPECT_EQ(StoredAlarms(), QStringList{"Logon failure/Open"});
    ASSERT_TRUE(smtp.WaitForSessions(1));
    ASSERT_EQ(smtp.Messages().size(), 1);
    EXPECT_TRUE(smtp.Messages()[0].contains("Subject: [Tarvex Alarm] Logon failure (WEB01)"));
    EXPECT_TRUE(smtp.Lines().contains("RCPT TO: <ops@example.net>"));

    // A frame that arrives a byte at a time is acknowledged; one too long or too short closes its
    // own connection, and the console's connection goes on.
    CAlarmTestClient client;
    ASSERT_TRUE(client.Connect(nPort));
    const QByteArray frame = CAlarmTestClient::RecordFrame(
        CAlarmTestClient::RecordLines(ALARM_CLASS_WINDOWS, QStringLiteral("Test Console"),
                                      {"FLD_RECEIVED_NAME", "FLD_EVENT_ID"}, {"DB02", "4625"}));
    // Sending one byte per millisecond checks that the service joins a frame that arrives split.
    ASSERT_TRUE(client.SendInPieces(frame, 1, std::chrono::milliseconds(1)));
    EXPECT_TRUE(client.ReadAck());
    // A length one over the maximum and a length of 8 are both written at byte offset 8 of a copy
    // of the good frame. Each one makes the service close that client alone.
    for (const std::uint32_t nLength : {MessageFrame::MAX_FRAME_LENGTH + 1, 8u}) {
        QByteArray bad = frame;
        MessageFrame::WriteUInt32(bad, 8, nLength);
        CAlarmTestClient badClient;
        ASSERT_TRUE(badClient.Connect(nPort));
        ASSERT_TRUE(badClient.Send(bad));
        EXPECT_TRUE(badClient.WaitForClose()) << nLength;
    }
    // The first client's connection still works after the bad clients were closed.
    ASSERT_TRUE(client.Send(frame));
    EXPECT_TRUE(client.ReadAck());
    // Clearing the captured activity before the third add shows that the kept connection is
    // reused, with no new connection line.
    activity.Clear();
    EXPECT_EQ(addWindows(4625, QStringLiteral("Again")), 3);
    EXPECT_TRUE(activity.Texts().isEmpty()) << activity.Texts().join(u'\n').toStdString();
    // Four stored alarms are expected: two from the console's 4625 records and two from the test
    // client's frames.
    ASSERT_TRUE(WaitFor([] { return StoredAlarms().size() == 4; }));
    EXPECT_EQ(StoredAlarms(), QStringList(4, QStringLiteral("Logon failure/Open")));
    EXPECT_TRUE(smtp.WaitForSessions(4));

    // The console's kept connection is dropped before the service stops.
    CAlarmSender::ResetConnection();
    EXPECT_TRUE(service.Stop());
    // Five records were analysed, the event-7 record among them, and four of them led to a
    // message.
    EXPECT_EQ(AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmAnalysed"), 0), 5u);
    EXPECT_EQ(AlarmsKey().GetVolatileDWORD(QStringLiteral("AlarmMessageCount"), 0), 4u);
    EXPECT_TRUE(SentrovaLogContains(QStringLiteral("Setting service status to Stopped")));
}

TEST_F(SentrovaTest, AStopDuringTheStartDelayEndsTheServiceAtOnce)
{
    // A 300-second start delay set in the registry keeps the service waiting long enough to be
    // stopped inside the delay.
    AlarmsKey().SetDWORD(QStringLiteral("ServiceWaitSecs"), 300, TRUE);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(ToolPath(QStringLiteral("Sentrova")), {QStringLiteral("-debug")});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(
        WaitFor([] { return SentrovaLogContains(QStringLiteral("Waiting 300 seconds before starting")); }));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList astrTexts = SentrovaLogTexts();
    // A stop during the delay logs how long the service waited, exactly once, and the listener
    // never starts.
    EXPECT_EQ(
        astrTexts.filter(QRegularExpression(QStringLiteral("^Service stopped after \\d+ seconds$"))).size(),
        1);
    EXPECT_FALSE(astrTexts.contains(QStringLiteral("Listening...")));
    EXPECT_FALSE(astrTexts.contains(QStringLiteral("Closing")));
}

TEST_F(SentrovaTest, SettingsThatCannotBeReadAtStartAreSaidSoAndTakenUpOnceTheyCanBe)
{
    CRegistry& registry = AlarmsKey();
    // RestartNowait is set before the hive is locked, so the test can check at the end that the
    // late read of the settings reset it.
    registry.SetDWORD(QStringLiteral("RestartNowait"), 1, TRUE);
    // The hives this thread holds open are closed, so the service has to open the file itself and
    // runs into the mode 0.
    CRegKey::CloseThreadHives();
    const QString strHive = Hive::Path(RegHive::Machine);
    const QByteArray hive = QFile::encodeName(strHive);
    // Mode 0 makes the machine hive unreadable.
    ASSERT_EQ(::chmod(hive.constData(), 0), 0);

    CSentrovaRun run;
    ASSERT_NE(run.Start(), 0);
    const QString strRead =
        QStringLiteral("The registry settings in SOFTWARE\\Tarvex AG\\Alarms are read now");
    QStringList astrTexts = SentrovaLogTexts();
    const QString strUnread =
        "The registry settings in SOFTWARE\\Tarvex AG\\Alarms cannot be read: You may not "
        "read the machine settings in " +
        strHive + ": ";
    // The message continues with a reason after the path, so filter matches on the part up to the
    // path and expects exactly one such line.
    EXPECT_EQ(astrTexts.filter(strUnread).size(), 1) << astrTexts.join(u'\n').toStdString();
    EXPECT_TRUE(astrTexts.contains(QStringLiteral(
        "The service runs on its default settings until they can be read (tried again every 3 seconds)")));
    EXPECT_FALSE(astrTexts.contains(strRead));

    // Restoring owner read and write lets the next retry, every 3 seconds per the log line, read
    // the settings.
    ASSERT_EQ(::chmod(hive.constData(), 0600), 0);
    ASSERT_TRUE(WaitFor([&] { return SentrovaLogContains(strRead); }));
    ASSERT_TRUE(run.Stop());
    astrTexts = SentrovaLogTexts();
    const qsizetype nRead = astrTexts.indexOf(strRead);
    // After the late read, the next line names the alarms data source, as it does on a normal
    // start.
    EXPECT_EQ(astrTexts.value(nRead + 1),
              QStringLiteral("Alarms database data source: Tarvex Alarms Database"));
    // What the start does with the settings is done now: the start delay's flag is reset and the
    // values of the start are written.
    EXPECT_EQ(AlarmsKey().GetDWORD(QStringLiteral("RestartNowait"), 9), 0u);
    EXPECT_FALSE(AlarmsKey().GetVolatileString(QStringLiteral("ServiceLogfile")).isEmpty());
}
