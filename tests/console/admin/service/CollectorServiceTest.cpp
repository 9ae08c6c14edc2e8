/*
 * Tests the collector service's start, stop, wait and status code against a scripted fake service
 * table. FAKE_TABLE holds the script of states and records what was asked; each opener call
 * creates a new CFakeTable over the fixture's one FAKE_TABLE, so states consumed by an earlier
 * query stay consumed for later managers. Control builds a CServiceStartStop over the volatile
 * product key, an opener that can refuse opens for writing, and a wait that only moves the fake
 * clock. Tests reset m_table between cases because starts, counts and scripted states carry over
 * otherwise.
 */
#include "console/admin/service/CollectorService.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/Win32Error.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The only name QueryServiceConfig answers for; any other gets ERROR_SERVICE_DOES_NOT_EXIST, which
// the check for an unregistered service relies on.
const QString NAME = QString::fromUtf16(COLLECTOR_SERVICE_NAME);

// A service table that records what was asked of it and reports the states of a script: each
// status query takes the next, the last one stays.
struct FAKE_TABLE
{
    QList<DWORD> anStates = {SERVICE_STOPPED};
    DWORD nStartResult = ERROR_SUCCESS;
    DWORD nQueryError = ERROR_SUCCESS;
    // One entry per StartService call, holding the arguments it was given.
    QList<QStringList> starts;
    int nStops = 0;
    int nQueries = 0;
};

class CFakeTable : public CServiceManager
{
public:
    explicit CFakeTable(FAKE_TABLE& table) : m_table(table) {}

    DWORD CreateService(const SERVICE_CONFIG&) override { return ERROR_ACCESS_DENIED; }
    DWORD DeleteService(const QString&) override { return ERROR_ACCESS_DENIED; }
    DWORD QueryServiceConfig(const QString& strName, SERVICE_CONFIG& config) override
    {
        if (strName != NAME)
            return ERROR_SERVICE_DOES_NOT_EXIST;
        config.strServiceName = strName;
        config.strDisplayName = QStringLiteral("Collector");
        return ERROR_SUCCESS;
    }
    DWORD EnumServices(QStringList& astrNames) override
    {
        astrNames = {NAME};
        return ERROR_SUCCESS;
    }
    DWORD StartService(const QString&, const QStringList& astrArgs) override
    {
        m_table.starts.append(astrArgs);
        return m_table.nStartResult;
    }
    // Every control is counted as a stop whatever code is passed, and the reported state does not
    // change because of it.
    DWORD ControlService(const QString&, DWORD, SERVICE_STATUS&) override
    {
        ++m_table.nStops;
        return ERROR_SUCCESS;
    }
    DWORD QueryServiceStatus(const QString&, SERVICE_STATUS& status) override
    {
        ++m_table.nQueries;
        // A query error returns before a state is taken, so the script is not consumed while
        // queries fail.
        if (m_table.nQueryError != ERROR_SUCCESS)
            return m_table.nQueryError;
        // The last entry is never removed: the script {RUNNING, RUNNING, STOPPED} answers RUNNING,
        // RUNNING, then STOPPED for every later query.
        status.dwCurrentState =
            m_table.anStates.size() > 1 ? m_table.anStates.takeFirst() : m_table.anStates[0];
        return ERROR_SUCCESS;
    }

private:
    FAKE_TABLE& m_table;
};

class CollectorServiceTest : public ::testing::Test
{
protected:
    CollectorServiceTest()
    {
        m_registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QStringLiteral("Volatile"));
    }

    // Opens the fake; with nWriteError the table refuses to be opened for a change.
    ServiceTableOpener Opener(DWORD nWriteError = ERROR_SUCCESS)
    {
        // Only opens for writing see nWriteError, so reads such as status queries still succeed
        // when changes are refused.
        return [this, nWriteError](bool bWrite, std::unique_ptr<CServiceManager>& pManager) {
            if (bWrite && nWriteError != ERROR_SUCCESS)
                return nWriteError;
            pManager = std::make_unique<CFakeTable>(m_table);
            return static_cast<DWORD>(ERROR_SUCCESS);
        };
    }

    // Waiting moves the fake clock: no test waits for real.
    CServiceStartStop Control(DWORD nWriteError = ERROR_SUCCESS)
    {
        // The wait callback receives the milliseconds asked for and only advances the fake clock
        // by them.
        return CServiceStartStop(m_registry, Opener(nWriteError),
                                 [this](int nMs) { m_clock.AdvanceMs(nMs); });
    }

    // Returns nullopt when the value is absent, so "never written" is told apart from a stored 0.
    std::optional<DWORD> Stored(const char* pName)
    {
        const std::optional<RegValue> value = m_registry.GetValue(pName);
        if (!value)
            return std::nullopt;
        return m_registry.GetDWORD(QString::fromLatin1(pName), 0);
    }

    CFakeClock m_clock;
    CRegistry m_registry;
    FAKE_TABLE m_table;
};

TEST_F(CollectorServiceTest, TheStatusPageAndThePollWindowStartWithTheirOwnFlags)
{
    struct Case
    {
        const char* pWhat;
        START_STOP_FLAGS flags;
        DWORD nStartResult;
        QStringList astrArgs;
        std::optional<DWORD> nRestartNowait;
        std::optional<QString> strError;
    };
    const QString strDisabled = CWin32Error(ERROR_SERVICE_DISABLED).GetText();
    const Case cases[] = {
        {"status page", {{"-nowait"}, true}, ERROR_SUCCESS, {"-nowait"}, 1, std::nullopt},
        // The marker is written before the start, so a failed start leaves it too.
        {"status page, start refused",
         {{"-nowait"}, true},
         ERROR_SERVICE_DISABLED,
         {"-nowait"},
         1,
         "Error starting service: " + strDisabled},
        {"interactive poll", {}, ERROR_SUCCESS, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        CRegKey key;
        ASSERT_EQ(key.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), KEY_ALL_ACCESS),
                  ERROR_SUCCESS);
        // Each case checks only its own write of the marker; the interactive poll expects it
        // absent.
        key.DeleteValue(u"RestartNowait");
        // Clears the previous case's recorded starts and counts.
        m_table = {};
        // The first query answers STOPPED, every later one START_PENDING.
        m_table.anStates = {SERVICE_STOPPED, SERVICE_START_PENDING};
        m_table.nStartResult = c.nStartResult;

        // The error is nullopt on success and the full message text on failure.
        EXPECT_EQ(Control().StartStopService(NAME, TRUE, c.flags), c.strError);
        ASSERT_EQ(m_table.starts.size(), 1);
        EXPECT_EQ(m_table.starts[0], c.astrArgs);
        EXPECT_EQ(Stored("RestartNowait"), c.nRestartNowait);
    }
}

TEST_F(CollectorServiceTest, ATableThatCannotBeOpenedForAChangeIsReported)
{
    const QString strDenied = CWin32Error(ERROR_ACCESS_DENIED).GetText();
    // Each Control() call builds a new CServiceStartStop with its own opener.
    EXPECT_EQ(Control(ERROR_ACCESS_DENIED).StartStopService(NAME, TRUE, {{"-nowait"}, true}),
              "Error starting service: " + strDenied);
    EXPECT_EQ(Control(ERROR_ACCESS_DENIED).StartStopService(NAME, FALSE, {}),
              "Error stopping service: " + strDenied);
    // Nothing was asked of the service.
    EXPECT_TRUE(m_table.starts.isEmpty());
    EXPECT_EQ(m_table.nStops, 0);
    // With the write open refused, no marker is written, unlike the refused start above, where the
    // table opened and the marker stayed.
    EXPECT_EQ(Stored("RestartNowait"), std::nullopt);
    // A service that is not registered is said in the system's words alone.
    EXPECT_EQ(Control().StartStopService(QStringLiteral("Other"), TRUE, {}),
              CWin32Error(ERROR_SERVICE_DOES_NOT_EXIST).GetText());
}

TEST_F(CollectorServiceTest, TheWaitEndsWhenTheStateChangesOrAtTheDeadline)
{
    struct Case
    {
        const char* pWhat;
        QList<DWORD> anStates;
        DWORD nQueryError;
        int nSeconds;
        BOOL bChanged;
        int nQueries;
        std::int64_t nElapsedMs;
    };
    // Polls are 250 ms apart: three queries mean two waits, 500 ms; 20 seconds at four polls a
    // second give 80 queries and 20000 ms, and 2 seconds give 8.
    const Case cases[] = {
        {"left at once", {SERVICE_STOP_PENDING}, ERROR_SUCCESS, 20, TRUE, 1, 0},
        {"left after two polls",
         {SERVICE_RUNNING, SERVICE_RUNNING, SERVICE_STOPPED},
         ERROR_SUCCESS,
         20,
         TRUE,
         3,
         500},
        // Four polls a second until the deadline, then no word about it.
        {"never left", {SERVICE_RUNNING}, ERROR_SUCCESS, 20, FALSE, 80, 20000},
        {"never answered", {SERVICE_RUNNING}, ERROR_ACCESS_DENIED, 20, FALSE, 80, 20000},
        {"a shorter wait", {SERVICE_RUNNING}, ERROR_SUCCESS, 2, FALSE, 8, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_table = {};
        m_table.anStates = c.anStates;
        m_table.nQueryError = c.nQueryError;
        // The deadline counts whole seconds: each case starts on one.
        m_clock.AdvanceMs(static_cast<std::int64_t>((1000 - m_clock.TickCount() % 1000) % 1000));
        const std::uint64_t nStart = m_clock.TickCount();
        CFakeTable manager(m_table);
        // SERVICE_RUNNING is the state to leave: "left at once" answers STOP_PENDING on the first
        // query, so one query and no time pass.
        EXPECT_EQ(Control().WaitForStateChange(manager, NAME, c.nSeconds, SERVICE_RUNNING), c.bChanged);
        EXPECT_EQ(m_table.nQueries, c.nQueries);
        EXPECT_EQ(static_cast<std::int64_t>(m_clock.TickCount() - nStart), c.nElapsedMs);
    }

    // A stop whose service never leaves running returns after the wait, reporting nothing.
    m_table = {};
    m_table.anStates = {SERVICE_RUNNING};
    // Aligns to a whole second as in the cases, so the elapsed time is exactly the deadline.
    m_clock.AdvanceMs(static_cast<std::int64_t>((1000 - m_clock.TickCount() % 1000) % 1000));
    const std::uint64_t nStart = m_clock.TickCount();
    // The stop succeeds in the service's eyes, so running out the wait reports no error.
    EXPECT_EQ(Control().StartStopService(NAME, FALSE, {}), std::nullopt);
    EXPECT_EQ(m_table.nStops, 1);
    // The full wait passes: WAIT_SECONDS whole seconds in milliseconds.
    EXPECT_EQ(m_clock.TickCount() - nStart, std::uint64_t{CServiceStartStop::WAIT_SECONDS * 1000});
}

TEST_F(CollectorServiceTest, StatusGivesTheStateTextAndWhichButtonsMakeSense)
{
    struct Case
    {
        DWORD nState;
        const char* pText;
        bool bStart;
        bool bStop;
    };
    // Start is offered in every state but RUNNING and Stop in every state but STOPPED; pending and
    // paused states offer both.
    const Case cases[] = {
        {SERVICE_STOPPED, "Stopped", true, false},
        {SERVICE_START_PENDING, "Start pending", true, true},
        {SERVICE_STOP_PENDING, "Stop pending", true, true},
        {SERVICE_RUNNING, "Running", false, true},
        {SERVICE_CONTINUE_PENDING, "Continue pending", true, true},
        {SERVICE_PAUSE_PENDING, "Pending", true, true},
        {SERVICE_PAUSED, "Paused", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pText);
        // A one-entry script answers every query in the status call with this state.
        m_table.anStates = {c.nState};
        const COLLECTOR_STATUS status = QueryCollectorStatus(NAME, Opener());
        EXPECT_EQ(status.strStatus, c.pText);
        EXPECT_EQ(status.strDisplayName, QStringLiteral("Collector"));
        EXPECT_EQ(status.bStartEnabled, c.bStart);
        EXPECT_EQ(status.bStopEnabled, c.bStop);
    }

    // A status that cannot be read: the system's text, the display name, no button.
    m_table.nQueryError = ERROR_ACCESS_DENIED;
    COLLECTOR_STATUS status = QueryCollectorStatus(NAME, Opener());
    EXPECT_EQ(status.strStatus, CWin32Error(ERROR_ACCESS_DENIED).GetText());
    EXPECT_EQ(status.strDisplayName, QStringLiteral("Collector"));
    EXPECT_FALSE(status.bStartEnabled || status.bStopEnabled);
    // A table that cannot be opened: no display name either.
    status = QueryCollectorStatus(NAME, [](bool, std::unique_ptr<CServiceManager>&) {
        return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    });
    EXPECT_EQ(status.strStatus, CWin32Error(ERROR_ACCESS_DENIED).GetText());
    EXPECT_EQ(status.strDisplayName, std::nullopt);
    EXPECT_FALSE(status.bStartEnabled || status.bStopEnabled);
}

} // namespace
