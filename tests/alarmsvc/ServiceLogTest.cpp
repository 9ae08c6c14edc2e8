#include "alarmsvc/ServiceLog.h"

#include "Common/SocketError.h"
#include "platform/net/Socket.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

QString Folder()
{
    const QString strFolder = qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/logs");
    QDir().mkpath(strFolder);
    return strFolder;
}

} // namespace

TEST(ServiceLog, TheDatedFileGetsTimedAnsiLinesWithCrLf)
{
    CFakeClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 5, 7)));
    CServiceLog& log = CServiceLog::GetInstance();
    log.SetFolder(Folder());
    log.Open(false, true, false, {}, QStringLiteral("SentrovaLogfile"), QStringLiteral(".txt"));
    EXPECT_EQ(log.GetFilePath(), Folder() + QStringLiteral("/SentrovaLogfile-2026-01-15.txt"));
    EXPECT_TRUE(log.IsFileOutput());
    EXPECT_FALSE(log.IsConsoleOutput());
    log.Log("Hello %s", QStringLiteral("W\u00F6rld \u20AC"));
    log.Log("");
    log.Close();

    // Reopened, it appends; a service running over midnight keeps its start day's file.
    clock.AdvanceSeconds(86400);
    log.Open(false, true, false, {}, QStringLiteral("SentrovaLogfile"), QStringLiteral(".txt"));
    log.Log("Again");
    log.Close();
    QFile file(Folder() + QStringLiteral("/SentrovaLogfile-2026-01-15.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("09:05:07> Hello W\xF6rld \x80\r\n \r\n"));
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("/SentrovaLogfile-2026-01-16.txt")));
}

TEST(ServiceLog, TraceLinesPassOnlyUpToTheFilterLevel)
{
    const std::pair<int, QStringList> cases[] = {
        {0, {}},
        {1, {"TRACE (1) : framework"}},
        {4, {"TRACE (1) : framework", "TRACE (4) : sockets"}},
        {9, {"TRACE (1) : framework", "TRACE (4) : sockets", "TRACE (9) : alarms 9"}},
    };
    for (const auto& [nFilter, astrExpected] : cases) {
        CLogCapture capture(nFilter);
        CServiceLog& log = CServiceLog::GetInstance();
        log.Trace(1, "framework");
        log.Trace(4, "sockets");
        log.Trace(9, "alarms %d", 9);
        EXPECT_EQ(capture.Texts(), astrExpected) << nFilter;
    }
}

TEST(ServiceLog, AFileThatCannotBeOpenedTurnsTheLogOverToTheConsole)
{
    CServiceLog& log = CServiceLog::GetInstance();
    log.SetFolder(Folder() + QStringLiteral("/missing/folder"));
    log.Open(false, true, true, QStringLiteral("log.txt"), {}, {});
    EXPECT_TRUE(log.IsConsoleOutput());
    EXPECT_FALSE(log.IsFileOutput());
    testing::internal::CaptureStdout();
    log.Log("to the console");
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(QString::fromStdString(strOut).contains(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d> to the console\n$"))))
        << strOut;
}

TEST(ServiceLog, SocketErrorsComeWithTheirCodeAndText)
{
    CLogCapture capture;
    WSASetLastError(10061);
    CServiceLog::GetInstance().LogWsaError("connect to %s failed", "localhost");
    EXPECT_EQ(capture.Texts(), (QStringList{
                                   "WSAError : connect to localhost failed",
                                   "WSAError : Error code = 10061",
                                   "WSAError : Error text = " + CSocketError(10061).GetText(),
                               }));
}

TEST(ServiceLog, LinesAreCutAt4095CharactersAndStayWholeAcrossThreads)
{
    CLogCapture capture(1);
    CServiceLog& log = CServiceLog::GetInstance();
    log.Log("%s", QString(5000, u'x'));
    std::vector<std::thread> threads;
    for (int nThread = 0; nThread < 4; ++nThread) {
        threads.emplace_back([&log, nThread] {
            for (int i = 0; i < 200; ++i) {
                if (i % 2)
                    log.Trace(1, "thread %d line %d", nThread, i);
                else
                    log.Log("thread %d line %d", nThread, i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const QStringList astrTexts = capture.Texts();
    ASSERT_EQ(astrTexts.size(), 801);
    EXPECT_EQ(astrTexts[0], QString(4095, u'x'));
    const QRegularExpression whole(QStringLiteral("^(TRACE \\(1\\) : )?thread \\d line \\d+$"));
    for (qsizetype i = 1; i < astrTexts.size(); ++i)
        EXPECT_TRUE(whole.match(astrTexts[i]).hasMatch()) << astrTexts[i].toStdString();
}
