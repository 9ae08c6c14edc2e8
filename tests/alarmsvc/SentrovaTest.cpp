// build/bin/Sentrova as users run it: for its usage, in a debug run stopped from outside, and as
// a service installed, started through the service table and removed. Everything stays inside
// the test's temporary root.
#include "Common/AnsiCodePage.h"
#include "platform/services/ServiceControl.h"
#include "platform/services/ServiceTable.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/Tools.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

const QString SERVICE = QStringLiteral("TarvexSentrova");

QString DataFolder()
{
    return qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/Sentrova");
}

// The texts of every line of the service logs so far, without their times.
QStringList LogTexts()
{
    static const QRegularExpression TIME(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d> "));
    QStringList astrTexts;
    const QDir folder(DataFolder());
    for (const QString& strName : folder.entryList({QStringLiteral("SentrovaLogfile-*.txt")}, QDir::Files)) {
        QFile file(folder.filePath(strName));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (QByteArray line : file.readAll().split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            astrTexts.append(FromAnsi(line).remove(TIME).trimmed());
        }
    }
    return astrTexts;
}

class SentrovaTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A failed test leaves no service process behind.
        if (const std::optional<QString> strFolder = ServiceTable::ServiceFolder(SERVICE)) {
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
        process.start(ToolPath(QStringLiteral("Sentrova")), {QStringLiteral("-debug")});
        ASSERT_TRUE(process.waitForStarted());
        QString strOut;
        ASSERT_TRUE(WaitFor([&] {
            process.waitForReadyRead(100);
            strOut += QString::fromLocal8Bit(process.readAllStandardOutput());
            return strOut.contains(QStringLiteral("Command line = "));
        })) << strOut.toStdString();
        ::kill(static_cast<pid_t>(process.processId()), nSignal);
        ASSERT_TRUE(process.waitForFinished(60000));
        strOut += QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << nSignal;
        EXPECT_EQ(process.exitCode(), 0) << nSignal << process.readAllStandardError().toStdString();
        // The log lines also appear in the terminal in a debug run.
        for (const char* pLine :
             {"# Tarvex Central Alarms Service", "Executable argument 1 = '-debug'",
              "Setting service status to Stop Pending", "Setting service status to Stopped", "Exit function"})
            EXPECT_TRUE(strOut.contains(QString::fromUtf8(pLine))) << pLine << "\n" << strOut.toStdString();
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("Setting service status to Stopped")));
    }
};

} // namespace

TEST_F(SentrovaTest, UsageGoesToTheLogAfterTheBanner)
{
    const ToolResult result = RunTool(QStringLiteral("Sentrova"), {QStringLiteral("-?")});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_TRUE(result.strOut.isEmpty()) << result.strOut.toStdString();
    const QStringList astrTexts = LogTexts();
    const qsizetype nBanner = astrTexts.indexOf(QStringLiteral("##############################"));
    ASSERT_GE(nBanner, 0) << astrTexts.join(u'\n').toStdString();
    EXPECT_EQ(astrTexts[nBanner + 1], QStringLiteral("# Tarvex Central Alarms Service"));
    EXPECT_TRUE(astrTexts[nBanner + 3].startsWith(QStringLiteral("# Startup: ")));
    EXPECT_EQ(astrTexts[nBanner + 6],
              "Executable argument 0 = '" + ToolPath(QStringLiteral("Sentrova")) + "'");
    EXPECT_EQ(astrTexts[nBanner + 7], QStringLiteral("Executable argument 1 = '-?'"));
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
    ToolResult result =
        RunTool(QStringLiteral("Sentrova"), {QStringLiteral("-install"), QStringLiteral("Manual"),
                                             QStringLiteral("alice"), QStringLiteral("s3cret")});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_TRUE(LogTexts().contains("Executable   = \"" + ToolPath(QStringLiteral("Sentrova")) + "\""));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Executable argument 4 = '********'")));

    result = RunTool(QStringLiteral("tarvex-svc"), {QStringLiteral("start"), SERVICE});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_EQ(result.strOut, QStringLiteral("Running\n"));
    result = RunTool(QStringLiteral("tarvex-svc"), {QStringLiteral("list")});
    EXPECT_EQ(result.strOut, QStringLiteral("TarvexSentrova\tRunning\tTarvex Central Alarms Service\n"));
    const std::optional<ServiceTable::ProcessRecord> record =
        ServiceTable::ReadProcess(*ServiceTable::ServiceFolder(SERVICE));
    ASSERT_TRUE(record);
    ASSERT_TRUE(WaitFor([] {
        return LogTexts().contains(QStringLiteral("Command line = ") + ToolPath(QStringLiteral("Sentrova")));
    }));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Tarvex Central Alarmsr Service")));

    result = RunTool(QStringLiteral("Sentrova"), {QStringLiteral("-remove")});
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    EXPECT_TRUE(WaitFor([&] { return !ServiceTable::IsAlive(*record); }));
    result = RunTool(QStringLiteral("tarvex-svc"), {QStringLiteral("query"), SERVICE});
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_EQ(result.strErr,
              QStringLiteral("The specified service does not exist as an installed service.\n"));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Setting service status to Stopped")));

    // The password went nowhere.
    QDirIterator files(qEnvironmentVariable("TARVEX_ROOT"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains("s3cret")) << file.fileName().toStdString();
        }
    }
}
