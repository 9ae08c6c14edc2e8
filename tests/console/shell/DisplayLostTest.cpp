// The real console program on an X server of the test's own, which then ends: a logout, or a
// forwarded display that drops. Qt's X11 plugin ends the program with exit() from inside its event
// loop; the console must end by itself with a status that says it failed, never by a signal.
#include "tests/support/EventLogs.h"
#include "tests/support/QtPrinters.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The start-up entry that the main frame writes once it exists.
bool StartupWritten()
{
    const std::vector<EventLogRecord> records =
        ReadEventLog(QStringLiteral("."), QStringLiteral("Application"));
    return std::any_of(records.begin(), records.end(),
                       [](const EventLogRecord& record) { return record.nEventId == 10; });
}

TEST(ConsoleDisplayLost, TheConsoleEndsByItselfWithAFailureStatusWhenItsDisplayGoesAway)
{
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});

    // Xvfb picks a free display and names it on its output.
    QProcess server;
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted()) << "Xvfb (package xvfb) does not start";
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(30000))
        display += server.readAllStandardOutput();
    ASSERT_TRUE(display.contains('\n')) << "Xvfb named no display";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(display.trimmed()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess console;
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(QStringLiteral(VANTREL_CONSOLE_PROGRAM), {});
    ASSERT_TRUE(console.waitForStarted());
    const QDeadlineTimer started(120000);
    while (!StartupWritten() && console.state() == QProcess::Running && !started.hasExpired())
        QThread::msleep(100);
    ASSERT_EQ(console.state(), QProcess::Running) << "the console ended before its display did";
    ASSERT_TRUE(StartupWritten()) << "no main window within two minutes";

    server.terminate();
    server.waitForFinished();
    const bool bEnded = console.waitForFinished(60000);
    if (!bEnded) {
        console.kill();
        console.waitForFinished();
    }
    ASSERT_TRUE(bEnded) << "the console went on without its display";
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_NE(console.exitCode(), 0);
}

} // namespace
