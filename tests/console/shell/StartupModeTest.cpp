#include "console/shell/VantrelConsoleApp.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartupMode, WebReportsSwitchIsOneOfTheArgumentsInAnyCase)
{
    struct Case
    {
        QStringList astrArguments;
        bool bWebReports;
    };
    const Case cases[] = {
        {{}, false},
        {{"-web_reports"}, true},
        {{"-WEB_REPORTS"}, true},
        {{"-m", "-Web_Reports"}, true},
        {{"-m"}, false},
        // Only the switch itself: a path or a longer word that holds it is not the switch.
        {{"/srv/x-web_reports/report.txt"}, false},
        {{"-web_reports2"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVantrelConsoleApp::IsWebReportsRun(c.astrArguments), c.bWebReports)
            << ::testing::PrintToString(c.astrArguments);
}

// The environment of a run without any display.
QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* pszName : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(pszName));
    return environment;
}

TEST(StartupMode, WebReportsBatchRunsWithoutAnyDisplay)
{
    QProcess console;
    console.setProcessEnvironment(WithoutDisplay());
    console.start(QStringLiteral(VANTREL_CONSOLE_PROGRAM), {QStringLiteral("-WEB_reports")});
    ASSERT_TRUE(console.waitForFinished(120000));
    // A window, or even the GUI application object, would have needed a display and aborted.
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    const QString strError = QString::fromLocal8Bit(console.readAllStandardError());
    // No definitions: index, main and side page and the root page, in the temporary folder.
    EXPECT_EQ(console.exitCode(), CVantrelConsoleApp::EXIT_OK) << strError.toStdString();
    EXPECT_TRUE(strError.contains("4 pages written, 0 failed")) << ::testing::PrintToString(strError);
    EXPECT_TRUE(console.readAllStandardOutput().isEmpty());
}

TEST(StartupMode, RestartStartsTheProgramAgainWithItsArgumentListEvenWithBlanksInThePath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Blanks and shell characters in the path: only an argument list starts this program.
    const QString strProgram = folder.filePath(QStringLiteral("my console; $(x)/VantrelConsole"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strProgram).absolutePath()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ARGUMENTS_RECORDER_PROGRAM), strProgram));
    ASSERT_TRUE(QFile::setPermissions(strProgram, QFile::ReadOwner | QFile::ExeOwner));
    const QString strRecord = folder.filePath(QStringLiteral("record.txt"));
    qputenv("TARVEX_RECORD_FILE", QFile::encodeName(strRecord));

    CVantrelConsoleApp app;
    app.SetRestartProgram(strProgram);
    app.SetRestart();
    app.RestartIfRequested();

    ASSERT_TRUE(WaitFor([&] { return QFile(strRecord).size() > 0; }));
    QFile record(strRecord);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QStringList astrLines = QString::fromLocal8Bit(record.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(astrLines, QStringList({strProgram, QStringLiteral("-m")}));
}

} // namespace
