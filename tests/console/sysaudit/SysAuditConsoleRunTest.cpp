// The real console program, as root in CI: SysAudit > New Window and SysAudit > Load Audit Data from
// File..., driven through its menus by a plugin (driver/ConsoleDriverPlugin.cpp) on a display of
// its own.
#include "platform/hosts/HostModel.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The driver's report: "key<TAB>value" lines.
class CDriverReport
{
public:
    explicit CDriverReport(const QString& strPath)
    {
        QFile file(strPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        while (!file.atEnd()) {
            const QString strLine = QString::fromUtf8(file.readLine()).chopped(1);
            const qsizetype nTab = strLine.indexOf(u'\t');
            m_aLines.append({strLine.left(nTab), strLine.mid(nTab + 1)});
        }
    }

    // The values of the key, in the order written.
    QStringList Values(const QString& strKey) const
    {
        QStringList astrValues;
        for (const auto& [strLineKey, strValue] : m_aLines) {
            if (strLineKey == strKey)
                astrValues.append(strValue);
        }
        return astrValues;
    }

private:
    QList<std::pair<QString, QString>> m_aLines;
};

TEST(SysAuditConsoleRun, TheSystemAuditWindowsOpenInTheRealConsoleAndItSaysHowTheBrowserRuns)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString strReport = folder.filePath(QStringLiteral("driver.txt"));
    // The test's own root, data sources and display. Any sandbox switch that the caller's
    // environment may carry is dropped (none is set), so that the program alone decides.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(CONSOLE_DRIVER_PLUGIN_PATH));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tarvexconsoledriver"));
    environment.insert(QStringLiteral("TARVEX_CONSOLE_DRIVER_REPORT"), strReport);

    QProcess console;
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    console.start(QStringLiteral(VANTREL_CONSOLE_PROGRAM), {});
    const bool bFinished = console.waitForFinished(300000);
    if (!bFinished) {
        console.kill();
        console.waitForFinished();
    }
    const CDriverReport report(strReport);
    ASSERT_TRUE(bFinished) << ::testing::PrintToString(report.Values("step"));

    // It ran to the end and closed as the user closed it: no crash, no abort.
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
    EXPECT_EQ(report.Values("step"), QStringList({"new window", "load audit data", "page shown", "closing"}));
    const QStringList astrPage = report.Values("page");
    ASSERT_EQ(astrPage.size(), 1);
    EXPECT_TRUE(astrPage[0].contains("Invalid System Auditing File")) << astrPage[0].toStdString();

    const QStringList astrSandbox = report.Values("log").filter(QStringLiteral("without its sandbox"));
    if (Hosts::RunsAsSuperUser()) {
        EXPECT_EQ(astrSandbox,
                  QStringList({"The embedded web browser runs without its sandbox (the console runs "
                               "as root): the pages it shows run no scripts."}))
            << ::testing::PrintToString(report.Values("log"));
        EXPECT_EQ(report.Values("scripts"), QStringList({"0"}));
    } else {
        EXPECT_TRUE(astrSandbox.isEmpty()) << ::testing::PrintToString(report.Values("log"));
        EXPECT_EQ(report.Values("scripts"), QStringList({"1"}));
    }
}

} // namespace
