/*
 * Tests CServiceBase through a subclass whose Run only counts its calls. The tests cover turning
 * the command line into usage, debug, install and remove flags with a start type and an account,
 * and hiding the install password in text and logs. They then check what Start does for each flag,
 * reading the resulting registration under NAME back through the local service manager. The static
 * service and console control handlers are called directly and checked through the service's
 * state, stop request and stop event. CWin32Event's auto-reset behaviour is tested on its own.
 */
#include "alarmsvc/ServiceBase.h"

#include "Common/Format.h"

#include "platform/services/ConsoleControl.h"
#include "platform/services/ServiceTable.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

const QString NAME = QStringLiteral("TarvexSentrova");

// Concrete service for the tests: Run does nothing but count its calls in m_nRuns, so a test can
// tell whether Start ran the service body.
class CTestService : public CServiceBase
{
public:
    CTestService()
        : CServiceBase(NAME, QStringLiteral("Tarvex Central Alarms Service"),
                       QStringLiteral("Tarvex Central Alarmsr Service"), QStringLiteral("Notice"))
    {
    }
    void Run() override { ++m_nRuns; }
    int m_nRuns = 0;
};

// Opens the local service manager afresh for each query; a failed open is reported as a test
// failure.
std::unique_ptr<CServiceManager> Manager()
{
    std::unique_ptr<CServiceManager> pManager;
    EXPECT_EQ(CServiceManager::OpenLocal(true, pManager), ERROR_SUCCESS);
    return pManager;
}

// Builds the five log lines written for a failed call: the title, an underline of '=' as long as
// the title, the numeric status code, its text and a blank line; a 12-character title gets 12 '='.
QStringList ErrorBlock(const QString& strTitle, DWORD nCode, const QString& strText)
{
    return {strTitle, QString(strTitle.size(), u'='), Format("Status code ...: %u", nCode),
            "Status text ...: " + strText, ""};
}

} // namespace

TEST(ServiceBase, TheCommandLineSetsFlagsStartTypeAndAccount)
{
    // One command line and everything parsing it must yield: the four flags, the start type, and
    // the account name and password taken from after the install option.
    struct Case
    {
        const char* pCommandLine;
        bool bUsage, bDebug, bInstall, bRemove;
        DWORD nStartType;
        const char* pUser;
        const char* pPassword;
    };
    const DWORD DEMAND = SERVICE_DEMAND_START, AUTO = SERVICE_AUTO_START;
    // Options may start with '-' or '/' and match in any case, but only as whole tokens, so
    // '-installer', '--debug' and '-removed' set nothing. Only 'auto' in any case gives AUTO;
    // 'Manual' or no word gives DEMAND.
    const Case cases[] = {
        {"/opt/tarvex/Sentrova", false, false, false, false, DEMAND, "", ""},
        {"/opt/tarvex/Sentrova -?", true, false, false, false, DEMAND, "", ""},
        {"/opt/tarvex/Sentrova /h", true, false, false, false, DEMAND, "", ""},
        {"/opt/tarvex/Sentrova -H", true, false, false, false, DEMAND, "", ""},
        {"  /opt/tarvex/Sentrova    /Debug   ", false, true, false, false, DEMAND, "", ""},
        {"/opt/tarvex/Sentrova -install", false, false, true, false, DEMAND, "", ""},
        {"/opt/tarvex/Sentrova -install Manual alice", false, false, true, false, DEMAND, "alice", ""},
        {"/opt/tarvex/Sentrova /INSTALL auto bob pw", false, false, true, false, AUTO, "bob", "pw"},
        {"/opt/tarvex/Sentrova -install Auto", false, false, true, false, AUTO, "", ""},
        {"/opt/tarvex/Sentrova -install AUTO", false, false, true, false, AUTO, "", ""},
        // The install option takes the next three tokens, whatever they are.
        {"/opt/tarvex/Sentrova -install auto -debug", false, false, true, false, AUTO, "-debug", ""},
        {"/opt/tarvex/Sentrova -remove -debug", false, true, false, true, DEMAND, "", ""},
        {"/opt/tarvex/Sentrova -installer debug --debug -removed", false, false, false, false, DEMAND, "",
         ""},
        // Quotes mean nothing: the blank splits.
        {"/opt/tarvex/Sentrova -install Manual \"Alice Smith\"", false, false, true, false, DEMAND, "\"Alice",
         "Smith\""},
    };
    CTestService service;
    // One service object parses every case, so each ParseCommandLine must clear the flags, start
    // type and account left by the case before.
    for (const Case& c : cases) {
        service.ParseCommandLine(QString::fromUtf8(c.pCommandLine));
        EXPECT_EQ(service.IsUsage(), c.bUsage) << c.pCommandLine;
        EXPECT_EQ(service.IsDebug(), c.bDebug) << c.pCommandLine;
        EXPECT_EQ(service.IsInstall(), c.bInstall) << c.pCommandLine;
        EXPECT_EQ(service.IsRemove(), c.bRemove) << c.pCommandLine;
        EXPECT_EQ(service.GetStartType(), c.nStartType) << c.pCommandLine;
        EXPECT_EQ(service.GetUserName(), QString::fromUtf8(c.pUser)) << c.pCommandLine;
        EXPECT_EQ(service.GetPassword(), QString::fromUtf8(c.pPassword)) << c.pCommandLine;
    }
    // Tabs separate like blanks, and empty tokens from leading, trailing or repeated separators
    // are dropped, leaving three tokens.
    service.ParseCommandLine(QStringLiteral("  /opt/Sentrova \t -debug  x "));
    EXPECT_EQ(service.GetTokens(), (QStringList{"/opt/Sentrova", "-debug", "x"}));
}

TEST(ServiceBase, ThePasswordOfInstallNeverReachesTheLog)
{
    const QString strCommandLine = QStringLiteral("/opt/Sentrova -install Manual alice s3cret -debug");
    // HidePassword swaps the command line's password for eight asterisks, whether the text is the
    // password alone or contains it. 'alice' is the user name and stays. In '-install auto x' the
    // token 'x' is the user name, not a password, so nothing is hidden.
    EXPECT_EQ(CServiceBase::HidePassword(QStringLiteral("s3cret"), strCommandLine),
              QStringLiteral("********"));
    EXPECT_EQ(CServiceBase::HidePassword(strCommandLine, strCommandLine),
              QStringLiteral("/opt/Sentrova -install Manual alice ******** -debug"));
    EXPECT_EQ(CServiceBase::HidePassword(QStringLiteral("alice"), strCommandLine), QStringLiteral("alice"));
    EXPECT_EQ(
        CServiceBase::HidePassword(QStringLiteral("x"), QStringLiteral("/opt/Sentrova -install auto x")),
        QStringLiteral("x"));

    // Parsing traces each token as 'Argument [i]'. Index 4 is s3cret, which must appear masked,
    // and the raw log bytes must not hold it anywhere.
    CLogCapture log(1);
    CTestService service;
    service.ParseCommandLine(strCommandLine);
    EXPECT_EQ(service.GetPassword(), QStringLiteral("s3cret"));
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("TRACE (1) : Argument [4] = ********")));
    EXPECT_FALSE(log.Bytes().contains("s3cret"));
}

TEST(ServiceBase, UsageComesFirstAndTheDebugRunBeforeRemoval)
{
    CLogCapture log;
    CTestService service;
    // With '-?' only the usage text is printed; the '-install' after it is not carried out, so the
    // service stays unregistered.
    service.ParseCommandLine(QStringLiteral("/opt/Sentrova -? -install"));
    service.Start();
    EXPECT_EQ(log.Texts(), (QStringList{
                               "Command line",
                               "============",
                               "-install <Auto/Manual> <username> <password> to install the service",
                               "-remove                                      to remove the service",
                               "-debug                                       to run on console (debug)",
                               "-?                                           displays this message",
                           }));
    SERVICE_CONFIG config;
    EXPECT_EQ(Manager()->QueryServiceConfig(NAME, config), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});

    service.ParseCommandLine(QStringLiteral("/opt/Sentrova -install"));
    service.Start();
    // With both '-remove' and '-debug' only the debug run happens: Run is called once and the
    // registration made just before is still there.
    service.ParseCommandLine(QStringLiteral("/opt/Sentrova -remove -debug"));
    service.Start();
    EXPECT_EQ(service.m_nRuns, 1);
    EXPECT_EQ(Manager()->QueryServiceConfig(NAME, config), ERROR_SUCCESS);
    // Takes ConsoleControlHandler off the console handler list so that it does not stay in effect
    // after this test.
    SetConsoleCtrlHandler(&CServiceBase::ConsoleControlHandler, FALSE);
}

TEST(ServiceBase, InstallRegistersTheProgramAndNeverKeepsOrShowsThePassword)
{
    CLogCapture log;
    CTestService service;
    service.ParseCommandLine(QStringLiteral("/opt/Sentrova -install Manual alice s3cret"));
    // Install logs its settings, shows a given password only as '(not stored)', and registers the
    // executable path alone as the command.
    service.Start();
    EXPECT_EQ(log.Texts(), (QStringList{
                               "Installing Service",
                               "  Service name = TarvexSentrova",
                               "  Display name = Tarvex Central Alarms Service",
                               "  Start mode   = Demand",
                               "  Executable   = \"" + service.GetExecutablePath() + "\"",
                               "  Username     = alice",
                               "  Password     = (not stored)",
                               "",
                           }));
    SERVICE_CONFIG config;
    ASSERT_EQ(Manager()->QueryServiceConfig(NAME, config), ERROR_SUCCESS);
    EXPECT_EQ(config.nStartType, DWORD{SERVICE_DEMAND_START});
    EXPECT_EQ(config.strAccount, QStringLiteral("alice"));
    EXPECT_EQ(config.strDisplayName, QStringLiteral("Tarvex Central Alarms Service"));
    EXPECT_EQ(config.strDescription, QStringLiteral("Tarvex Central Alarmsr Service"));
    EXPECT_EQ(config.astrCommand, QStringList{service.GetExecutablePath()});
    // Every file under the service table folder, subfolders included, is read to prove the
    // password was written to none of them.
    QDirIterator files(ServiceTable::TableFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("s3cret")) << file.fileName().toStdString();
    }

    // Installed a second time, the service exists already.
    service.ParseCommandLine(QStringLiteral("/opt/Sentrova -install"));
    // A second install without an account again logs its settings, with an empty password line. It
    // then fails with code 1073, so the log ends with that error block.
    service.Start();
    const QStringList astrTexts = log.Texts();
    EXPECT_EQ(astrTexts.mid(astrTexts.size() - 5),
              ErrorBlock("Error Creating Service", 1073, "The specified service already exists."));
    EXPECT_EQ(astrTexts.filter(QStringLiteral("  Password     = ")).last(),
              QStringLiteral("  Password     = "));
}

TEST(ServiceBase, RemoveStopsWhatRunsAndDeletesTheRegistration)
{
    CTestService service;
    service.ParseCommandLine(QStringLiteral("/opt/Sentrova -install auto"));
    // Installed with 'auto' and no user name, the registration has AUTO start and an empty
    // account.
    service.Start();
    SERVICE_CONFIG config;
    ASSERT_EQ(Manager()->QueryServiceConfig(NAME, config), ERROR_SUCCESS);
    EXPECT_EQ(config.nStartType, DWORD{SERVICE_AUTO_START});
    EXPECT_EQ(config.strAccount, QString());

    CLogCapture log(1);
    service.ParseCommandLine(QStringLiteral("/opt/Sentrova -remove"));
    service.Start();
    // mid(2) skips the first two trace lines of this capture, which come before Start(); the rest
    // show Start stopping the service, removing it and ending with an empty trace.
    EXPECT_EQ(log.Texts().filter(QStringLiteral("TRACE (1) : ")).mid(2),
              (QStringList{"TRACE (1) : Start()", "TRACE (1) : Stopping Service", "TRACE (1) :   Removed.",
                           "TRACE (1) : "}));
    EXPECT_EQ(Manager()->QueryServiceConfig(NAME, config), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});

    CLogCapture again;
    // Start repeats the remove on a service that no longer exists and logs the error block for
    // code 1060.
    service.Start();
    EXPECT_EQ(again.Texts(), ErrorBlock("Error Opening The Service Control Manager", 1060,
                                        "The specified service does not exist as an installed service."));
}

TEST(ServiceBase, ControlsBecomeStopPauseContinueAndStatusReports)
{
    CLogCapture log(1);
    CTestService service;
    service.ParseCommandLine(QStringLiteral("/opt/Sentrova -debug"));
    // In debug mode SetStatus reports success; the next test shows it failing without '-debug'.
    ASSERT_TRUE(service.SetStatus(SERVICE_RUNNING));

    // The static handler acts on this test's service. Stop and shutdown both set the stop request
    // and signal the stop event, which Wait(0) then finds signalled without blocking.
    for (const DWORD nControl : {SERVICE_CONTROL_STOP, SERVICE_CONTROL_SHUTDOWN}) {
        // Clears the request left by the previous pass so each control is checked on its own.
        service.ResetRequestedState();
        CServiceBase::ServiceControlHandler(nControl);
        EXPECT_TRUE(service.IsStopRequested()) << nControl;
        EXPECT_EQ(service.GetStopEvent().Wait(0), DWORD{WAIT_OBJECT_0}) << nControl;
    }
    service.ResetRequestedState();
    CServiceBase::ServiceControlHandler(SERVICE_CONTROL_PAUSE);
    EXPECT_EQ(service.GetCurrentState(), DWORD{SERVICE_PAUSED});
    CServiceBase::ServiceControlHandler(SERVICE_CONTROL_INTERROGATE);
    EXPECT_EQ(service.GetCurrentState(), DWORD{SERVICE_PAUSED});
    CServiceBase::ServiceControlHandler(SERVICE_CONTROL_CONTINUE);
    EXPECT_EQ(service.GetCurrentState(), DWORD{SERVICE_RUNNING});
    // The handler does not know 77: it logs 'Invalid / not supported' and requests no stop.
    CServiceBase::ServiceControlHandler(77);
    EXPECT_FALSE(service.IsStopRequested());
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("TRACE (1) :   Invalid / not supported")));

    // Ctrl+C and Ctrl+Break stop the debug run; other console events go to the next handler.
    EXPECT_FALSE(CServiceBase::ConsoleControlHandler(2));
    EXPECT_FALSE(service.IsStopRequested());
    EXPECT_TRUE(CServiceBase::ConsoleControlHandler(CTRL_C_EVENT));
    EXPECT_TRUE(service.IsStopRequested());
    service.ResetRequestedState();
    EXPECT_TRUE(CServiceBase::ConsoleControlHandler(CTRL_BREAK_EVENT));
    EXPECT_TRUE(service.IsStopRequested());
}

TEST(ServiceBase, AStatusThatCannotBeReportedGivesTheErrorBlock)
{
    CLogCapture log;
    CTestService service;
    service.ParseCommandLine(QStringLiteral("/opt/Sentrova"));
    // Without '-debug' SetStatus fails with ERROR_INVALID_HANDLE and logs the error block, yet the
    // current state still becomes SERVICE_RUNNING.
    EXPECT_FALSE(service.SetStatus(SERVICE_RUNNING));
    EXPECT_EQ(log.Texts(), ErrorBlock("Error setting Service Control Status", ERROR_INVALID_HANDLE,
                                      "The handle is invalid."));
    EXPECT_EQ(service.GetCurrentState(), DWORD{SERVICE_RUNNING});
}

TEST(ServiceBase, ErrorTextsAndStateNames)
{
    EXPECT_EQ(CServiceBase::FormatErrorText(ERROR_SERVICE_DOES_NOT_EXIST),
              QStringLiteral("The specified service does not exist as an installed service."));
    // An unknown code falls back to 'Error' followed by the number; a state outside the known ones
    // is named 'Unknown'.
    EXPECT_EQ(CServiceBase::FormatErrorText(123456), QStringLiteral("Error 123456"));
    EXPECT_EQ(CServiceBase::GetStateName(SERVICE_STOP_PENDING), QStringLiteral("Stop pending"));
    EXPECT_EQ(CServiceBase::GetStateName(9), QStringLiteral("Unknown"));
}

TEST(Win32Event, AutoResetEventWakesOneWaitAndResets)
{
    // Before Create there is no event, so Wait fails. Once created, the event starts unsignalled,
    // and one Set satisfies exactly one Wait before it resets itself.
    CWin32Event event;
    EXPECT_EQ(event.Wait(0), DWORD{WAIT_FAILED});
    ASSERT_TRUE(event.Create());
    EXPECT_EQ(event.Wait(0), DWORD{WAIT_TIMEOUT});
    event.Set();
    EXPECT_EQ(event.Wait(0), DWORD{WAIT_OBJECT_0});
    EXPECT_EQ(event.Wait(0), DWORD{WAIT_TIMEOUT});

    // A Set from another thread wakes a Wait that has no timeout.
    std::thread setter([&event] { event.Set(); });
    EXPECT_EQ(event.Wait(INFINITE), DWORD{WAIT_OBJECT_0});
    setter.join();
}
