/*
 * Drives the service manager end to end against real processes: registrations are created,
 * queried, listed and deleted through CServiceManager, and started services are followed through
 * the state they report. The fixture opens the local manager in SetUp and records each name it
 * creates, so TearDown can SIGKILL any process still alive according to ServiceTable's process
 * record. State is polled with WaitForState because processes report on their own time. The
 * program named by TARVEX_TEST_SERVICE writes what it saw to files under TARVEX_ROOT/test-service,
 * which OutputLines reads back. With hold-stop it stops only once a release file appears there.
 */
#include "platform/services/ServiceControl.h"
#include "platform/services/ServiceDispatcher.h"
#include "platform/services/ServiceTable.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

const QString NAME = QStringLiteral("TestService");

// With TARVEX_ROOT unset, qEnvironmentVariable gives an empty string and the path starts at
// /test-service/.
QString OutputFile(const QString& strName)
{
    return qEnvironmentVariable("TARVEX_ROOT") + QStringLiteral("/test-service/") + strName;
}

// A missing or unreadable file gives an empty list, so WaitFor predicates keep polling until the
// service writes it. SkipEmptyParts drops the empty part after a trailing newline.
QStringList OutputLines(const QString& strName)
{
    QFile file(OutputFile(strName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

class ServiceControlTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CServiceManager::OpenLocal(true, m_pManager), ERROR_SUCCESS); }

    void TearDown() override
    {
        // No test leaves a process behind, whatever failed.
        for (const QString& strName : m_astrCreated) {
            if (const std::optional<QString> strFolder = ServiceTable::ServiceFolder(strName)) {
                if (const std::optional<ServiceTable::ProcessRecord> record =
                        ServiceTable::ReadProcess(*strFolder)) {
                    if (ServiceTable::IsAlive(*record))
                        ::kill(static_cast<pid_t>(record->nPid), SIGKILL);
                }
            }
        }
    }

    // The name is recorded only after CreateService succeeded, because a failed ASSERT returns
    // from here first. TearDown therefore looks only at registrations that exist.
    void Create(const QString& strName, const QStringList& astrCommand,
                DWORD nStartType = SERVICE_DEMAND_START)
    {
        SERVICE_CONFIG config;
        config.strServiceName = strName;
        config.strDisplayName = strName + QStringLiteral(" display");
        config.nStartType = nStartType;
        config.astrCommand = astrCommand;
        ASSERT_EQ(m_pManager->CreateService(config), ERROR_SUCCESS);
        m_astrCreated.append(strName);
    }

    // EXPECT rather than ASSERT, so a failed query inside a WaitFor predicate is recorded without
    // leaving the lambda.
    DWORD State(const QString& strName)
    {
        SERVICE_STATUS status;
        EXPECT_EQ(m_pManager->QueryServiceStatus(strName, status), ERROR_SUCCESS);
        return status.dwCurrentState;
    }

    bool WaitForState(const QString& strName, DWORD nState)
    {
        return WaitFor([&] { return State(strName) == nState; });
    }

    std::unique_ptr<CServiceManager> m_pManager;
    QStringList m_astrCreated;
};

} // namespace

TEST_F(ServiceControlTest, RegistrationsAreKeptByNameInAnyCase)
{
    // A space and embedded quotes check that each argument is stored and returned unchanged as a
    // separate entry.
    Create(NAME, {QStringLiteral("/usr/bin/true"), QStringLiteral("a b"), QStringLiteral("--x=\"y\"")},
           SERVICE_AUTO_START);
    SERVICE_CONFIG config;
    // A lowercase lookup finds the registration, while the returned name keeps the case it was
    // created with.
    ASSERT_EQ(m_pManager->QueryServiceConfig(QStringLiteral("testservice"), config), ERROR_SUCCESS);
    EXPECT_EQ(config.strServiceName, NAME);
    EXPECT_EQ(config.strDisplayName, QStringLiteral("TestService display"));
    EXPECT_EQ(config.nStartType, DWORD{SERVICE_AUTO_START});
    EXPECT_EQ(config.astrCommand, (QStringList{"/usr/bin/true", "a b", "--x=\"y\""}));

    // The same config under an upper-case name is a duplicate, so names are compared without case.
    SERVICE_CONFIG again = config;
    again.strServiceName = QStringLiteral("TESTSERVICE");
    EXPECT_EQ(m_pManager->CreateService(again), DWORD{ERROR_SERVICE_EXISTS});

    QStringList astrNames;
    ASSERT_EQ(m_pManager->EnumServices(astrNames), ERROR_SUCCESS);
    EXPECT_EQ(astrNames, QStringList{NAME});
    EXPECT_EQ(State(NAME), DWORD{SERVICE_STOPPED});

    // After deletion every call by that name reports ERROR_SERVICE_DOES_NOT_EXIST, including a
    // second delete.
    ASSERT_EQ(m_pManager->DeleteService(NAME), ERROR_SUCCESS);
    EXPECT_EQ(m_pManager->QueryServiceConfig(NAME, config), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});
    SERVICE_STATUS status;
    EXPECT_EQ(m_pManager->QueryServiceStatus(NAME, status), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});
    EXPECT_EQ(m_pManager->DeleteService(NAME), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});
}

TEST_F(ServiceControlTest, RegistrationsThatCouldMisleadAreRefused)
{
    struct Case
    {
        const char* pName;
        QStringList astrCommand;
        DWORD nExpected;
    };
    // Names that are empty, ".." or contain a slash or backslash give ERROR_INVALID_NAME. A
    // command must be non-empty, start with an absolute program path and contain no line break in
    // any argument.
    const Case cases[] = {
        {"", {"/usr/bin/true"}, ERROR_INVALID_NAME},
        {"..", {"/usr/bin/true"}, ERROR_INVALID_NAME},
        {"a/b", {"/usr/bin/true"}, ERROR_INVALID_NAME},
        {"a\\b", {"/usr/bin/true"}, ERROR_INVALID_NAME},
        {"Relative", {"true"}, ERROR_INVALID_PARAMETER},
        {"NoCommand", {}, ERROR_INVALID_PARAMETER},
        {"LineBreak", {"/usr/bin/true", "a\nb"}, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SERVICE_CONFIG config;
        config.strServiceName = QString::fromUtf8(c.pName);
        config.astrCommand = c.astrCommand;
        EXPECT_EQ(m_pManager->CreateService(config), c.nExpected) << c.pName;
    }
    // No refused case may leave a registration behind; the result of EnumServices is not checked
    // here.
    QStringList astrNames;
    m_pManager->EnumServices(astrNames);
    EXPECT_TRUE(astrNames.isEmpty()) << astrNames.join(u',').toStdString();
}

TEST_F(ServiceControlTest, AServiceRunsPausesContinuesAndStopsThroughItsControls)
{
    Create(NAME, {QStringLiteral(TARVEX_TEST_SERVICE)});
    ASSERT_EQ(m_pManager->StartService(NAME, {QStringLiteral("-nowait"), QStringLiteral("hold-stop")}),
              ERROR_SUCCESS);
    ASSERT_TRUE(WaitForState(NAME, SERVICE_RUNNING));
    // The program receives the service name first, then the arguments given to StartService.
    EXPECT_EQ(OutputLines(QStringLiteral("args.txt")), (QStringList{NAME, "-nowait", "hold-stop"}));
    EXPECT_EQ(m_pManager->StartService(NAME), DWORD{ERROR_SERVICE_ALREADY_RUNNING});

    SERVICE_STATUS status;
    ASSERT_EQ(m_pManager->ControlService(NAME, SERVICE_CONTROL_PAUSE, status), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForState(NAME, SERVICE_PAUSED));
    ASSERT_EQ(m_pManager->ControlService(NAME, SERVICE_CONTROL_CONTINUE, status), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForState(NAME, SERVICE_RUNNING));
    // 77 is no known control code, so it is refused.
    EXPECT_EQ(m_pManager->ControlService(NAME, 77, status), DWORD{ERROR_INVALID_SERVICE_CONTROL});

    // Asked to stop, it is Stop pending until it says Stopped, even before it says anything.
    ASSERT_EQ(m_pManager->ControlService(NAME, SERVICE_CONTROL_STOP, status), ERROR_SUCCESS);
    // The reply to STOP already reads Stop pending and accepts no controls, before the service has
    // reported anything.
    EXPECT_EQ(status.dwCurrentState, DWORD{SERVICE_STOP_PENDING});
    EXPECT_EQ(status.dwControlsAccepted, 0u);
    // controls.txt gains one line per control, so three lines means the stop has arrived. The held
    // service stays Stop pending, and a second stop is refused.
    ASSERT_TRUE(WaitFor([] { return OutputLines(QStringLiteral("controls.txt")).size() == 3; }));
    EXPECT_EQ(State(NAME), DWORD{SERVICE_STOP_PENDING});
    EXPECT_EQ(m_pManager->ControlService(NAME, SERVICE_CONTROL_STOP, status),
              DWORD{ERROR_SERVICE_CANNOT_ACCEPT_CTRL});

    // The empty release file lets the held service finish its stop.
    QFile release(OutputFile(QStringLiteral("release")));
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();
    ASSERT_TRUE(WaitForState(NAME, SERVICE_STOPPED));
    ASSERT_TRUE(WaitFor([] { return OutputLines(QStringLiteral("dispatcher.txt")) == QStringList{"0"}; }));
    // Pause, continue and stop arrive as codes 2, 3 and 1, in the order they were sent.
    EXPECT_EQ(OutputLines(QStringLiteral("controls.txt")), (QStringList{"2", "3", "1"}));
    ASSERT_EQ(m_pManager->QueryServiceStatus(NAME, status), ERROR_SUCCESS);
    // The service reported Stopped itself, so the exit code is 0, unlike the killed process in the
    // next test.
    EXPECT_EQ(status.dwWin32ExitCode, 0u);
    EXPECT_EQ(m_pManager->ControlService(NAME, SERVICE_CONTROL_STOP, status),
              DWORD{ERROR_SERVICE_NOT_ACTIVE});

    // Stopped, it may be started again.
    QFile::remove(OutputFile(QStringLiteral("args.txt")));
    ASSERT_EQ(m_pManager->StartService(NAME), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForState(NAME, SERVICE_RUNNING));
    ASSERT_EQ(m_pManager->ControlService(NAME, SERVICE_CONTROL_STOP, status), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForState(NAME, SERVICE_STOPPED));
}

TEST_F(ServiceControlTest, AProcessThatEndsWithoutReportingStoppedWasAborted)
{
    Create(NAME, {QStringLiteral(TARVEX_TEST_SERVICE)});
    ASSERT_EQ(m_pManager->StartService(NAME), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForState(NAME, SERVICE_RUNNING));
    ASSERT_TRUE(WaitFor([] { return !OutputLines(QStringLiteral("pid.txt")).isEmpty(); }));
    // The pid comes from pid.txt. SIGKILL gives the process no chance to report Stopped, so the
    // manager records ERROR_PROCESS_ABORTED.
    ASSERT_EQ(::kill(OutputLines(QStringLiteral("pid.txt")).first().toInt(), SIGKILL), 0);
    ASSERT_TRUE(WaitForState(NAME, SERVICE_STOPPED));
    SERVICE_STATUS status;
    ASSERT_EQ(m_pManager->QueryServiceStatus(NAME, status), ERROR_SUCCESS);
    EXPECT_EQ(status.dwWin32ExitCode, DWORD{ERROR_PROCESS_ABORTED});
}

TEST_F(ServiceControlTest, AProgramThatNeverReportsStaysStartPendingAndTakesNoControls)
{
    // /bin/sleep never reports, so the state stays Start pending: STOP is refused, while
    // INTERROGATE still answers with the current state.
    Create(NAME, {QStringLiteral("/bin/sleep"), QStringLiteral("60")});
    ASSERT_EQ(m_pManager->StartService(NAME), ERROR_SUCCESS);
    EXPECT_EQ(State(NAME), DWORD{SERVICE_START_PENDING});
    SERVICE_STATUS status;
    EXPECT_EQ(m_pManager->ControlService(NAME, SERVICE_CONTROL_STOP, status),
              DWORD{ERROR_SERVICE_CANNOT_ACCEPT_CTRL});
    EXPECT_EQ(m_pManager->ControlService(NAME, SERVICE_CONTROL_INTERROGATE, status), ERROR_SUCCESS);
    EXPECT_EQ(status.dwCurrentState, DWORD{SERVICE_START_PENDING});
}

TEST_F(ServiceControlTest, StartsThatCannotWorkAreRefused)
{
    Create(QStringLiteral("Missing"), {QStringLiteral("/nonexistent/program")});
    // A missing program is refused at start, and the registration stays Stopped.
    EXPECT_EQ(m_pManager->StartService(QStringLiteral("Missing")), DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(State(QStringLiteral("Missing")), DWORD{SERVICE_STOPPED});

    Create(QStringLiteral("Disabled"), {QStringLiteral("/usr/bin/true")}, SERVICE_DISABLED);
    EXPECT_EQ(m_pManager->StartService(QStringLiteral("Disabled")), DWORD{ERROR_SERVICE_DISABLED});

    EXPECT_EQ(m_pManager->StartService(QStringLiteral("Unknown")), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});

    // Whoever may change a registration chooses what the service manager runs.
    Create(QStringLiteral("Open"), {QStringLiteral("/usr/bin/true")});
    const QString strRegistration =
        *ServiceTable::ServiceFolder(QStringLiteral("Open")) + QStringLiteral("/service.txt");
    // Owner read/write plus read/write for others on service.txt lets any account write it, so
    // StartService refuses with ERROR_ACCESS_DENIED.
    ASSERT_TRUE(QFile::setPermissions(strRegistration, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ReadOther | QFileDevice::WriteOther));
    EXPECT_EQ(m_pManager->StartService(QStringLiteral("Open")), DWORD{ERROR_ACCESS_DENIED});
}

TEST_F(ServiceControlTest, TheDispatcherRefusesAProcessThatWasNotStartedAsAService)
{
    // This test process was not launched by the manager, so the dispatcher cannot connect and the
    // service main must never run.
    const SERVICE_TABLE_ENTRY entry = {NAME, [](const QStringList&) { ADD_FAILURE() << "service main ran"; }};
    EXPECT_EQ(StartServiceCtrlDispatcher(entry), DWORD{ERROR_FAILED_SERVICE_CONTROLLER_CONNECT});
    SERVICE_STATUS_HANDLE hStatus = 0;
    EXPECT_EQ(RegisterServiceCtrlHandler(
                  NAME, [](DWORD) {}, hStatus),
              DWORD{ERROR_SERVICE_DOES_NOT_EXIST});
    // With the handle left by the failed registration, SetServiceStatus gives
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(SetServiceStatus(hStatus, SERVICE_STATUS{}), DWORD{ERROR_INVALID_HANDLE});
}

TEST(ServiceTexts, StateNamesAndQuotedCommands)
{
    // 0 and 8 fall outside the seven known states and both map to "Unknown".
    const std::pair<DWORD, const char*> states[] = {
        {1, "Stopped"}, {2, "Start Pending"},    {3, "Stop pending"},
        {4, "Running"}, {5, "Continue Pending"}, {6, "Pause Pending"},
        {7, "Paused"},  {0, "Unknown"},          {8, "Unknown"},
    };
    for (const auto& [nState, pName] : states)
        EXPECT_EQ(ServiceStateName(nState), QString::fromUtf8(pName)) << nState;

    EXPECT_EQ(QuoteCommand({"/opt/my tools/Sentrova", "a\"b", "$HOME", "`x`\\"}),
              QStringLiteral(R"("/opt/my tools/Sentrova" "a\"b" "\$HOME" "\`x\`\\")"));
}
