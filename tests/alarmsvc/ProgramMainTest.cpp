/*
 * Tests ExitHandler against the registry's alarms key and the local service table. SetUp opens the
 * key and registers the service with a sleep command, so that a restart has something to start.
 * TearDown kills the recorded process if it still runs, so a restarting test leaves nothing
 * behind. One test checks that a plain exit logs one line and leaves the service stopped. The
 * other sets RestartService and expects that flag reset, RestartNowait set, and the service start
 * pending.
 */
#include "alarmsvc/ProgramMain.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "platform/services/ServiceControl.h"
#include "platform/services/ServiceTable.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

const QString SERVICE = QString::fromUtf16(SERVICE_NAME);

class ExitHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                        QString::fromUtf16(ALARMS_VOLATILE_KEY));
        ASSERT_EQ(CServiceManager::OpenLocal(true, m_pManager), ERROR_SUCCESS);
        // The service table runs whatever is registered: here a program that does nothing.
        SERVICE_CONFIG config;
        config.strServiceName = SERVICE;
        config.astrCommand = {QStringLiteral("/bin/sleep"), QStringLiteral("60")};
        ASSERT_EQ(m_pManager->CreateService(config), ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // ServiceFolder is dereferenced without a check, because the service created in SetUp is
        // expected to have a folder.
        if (const std::optional<ServiceTable::ProcessRecord> record =
                ServiceTable::ReadProcess(*ServiceTable::ServiceFolder(SERVICE))) {
            if (ServiceTable::IsAlive(*record))
                ::kill(static_cast<pid_t>(record->nPid), SIGKILL);
        }
    }

    CRegistry& m_registry = *CRegistry::GetInstance();
    std::unique_ptr<CServiceManager> m_pManager;
};

} // namespace

TEST_F(ExitHandlerTest, WithoutTheRestartFlagTheProcessJustEnds)
{
    CLogCapture log;
    ExitHandler();
    EXPECT_EQ(log.Texts(), QStringList{"Exit function"});
    SERVICE_STATUS status;
    ASSERT_EQ(m_pManager->QueryServiceStatus(SERVICE, status), ERROR_SUCCESS);
    EXPECT_EQ(status.dwCurrentState, DWORD{SERVICE_STOPPED});
}

TEST_F(ExitHandlerTest, TheRestartFlagStartsTheServiceAgainWithoutAShell)
{
    CLogCapture log;
    m_registry.SetDWORD(QStringLiteral("RestartService"), 1, TRUE);
    ExitHandler();
    EXPECT_EQ(log.Texts(), (QStringList{"Exit function", "Restarting: net start TarvexSentrova",
                                        "Closing logfile, good-bye"}));
    // The default of 9 makes a missing value fail the check instead of passing as 0.
    EXPECT_EQ(m_registry.GetDWORD(QStringLiteral("RestartService"), 9), 0u);
    EXPECT_EQ(m_registry.GetDWORD(QStringLiteral("RestartNowait"), 9), 1u);
    // The registered program runs, started by the service table itself.
    SERVICE_STATUS status;
    ASSERT_EQ(m_pManager->QueryServiceStatus(SERVICE, status), ERROR_SUCCESS);
    // The state is read right after ExitHandler returns, and START_PENDING is expected at that
    // point.
    EXPECT_EQ(status.dwCurrentState, DWORD{SERVICE_START_PENDING});
}
