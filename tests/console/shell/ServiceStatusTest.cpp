/*
 * Checks CServiceStatus::Query, which turns the service table's answer about the collector into a
 * status text and into whether Start and Stop are allowed. Most cases use
 * CFakeServiceManager::Opener, which reports a given state and may also report a failed query. One
 * test passes an opener that fails by itself, and the last one queries the real table of the
 * test's machine root.
 */
#include "console/shell/ServiceStatus.h"

#include "tests/console/shell/FakeServiceManager.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceStatus, TextAndAllowedControlsFollowTheReportedState)
{
    struct Case
    {
        std::optional<DWORD> nState;
        const char* pszText;
        bool bStart;
        bool bStop;
    };
    const Case cases[] = {
        {SERVICE_STOPPED, "Stopped", true, false},
        {SERVICE_START_PENDING, "Start pending", false, true},
        {SERVICE_STOP_PENDING, "Stop pending", true, true},
        {SERVICE_RUNNING, "Running", false, true},
        {SERVICE_CONTINUE_PENDING, "Continue pending", true, true},
        {SERVICE_PAUSE_PENDING, "Pending", true, true},
        {SERVICE_PAUSED, "Paused", true, true},
        // Not installed: nothing to start or stop.
        {std::nullopt, "", false, false},
    };
    for (const Case& c : cases) {
        // Query takes an opener that fills in the manager, so the result depends only on what the
        // fake reports.
        const SERVICE_STATE_INFO state = CServiceStatus::Query(CFakeServiceManager::Opener(c.nState));
        EXPECT_EQ(state.strText, c.pszText) << c.pszText;
        EXPECT_EQ(state.bStartAllowed, c.bStart) << c.pszText;
        EXPECT_EQ(state.bStopAllowed, c.bStop) << c.pszText;
    }
}

TEST(ServiceStatus, FailedQueryShowsTheErrorAndAllowsNeitherControl)
{
    const SERVICE_STATE_INFO state =
        CServiceStatus::Query(CFakeServiceManager::Opener(SERVICE_RUNNING, ERROR_ACCESS_DENIED));
    // The error code is shown as eight hex digits: ERROR_ACCESS_DENIED, which is 5, gives
    // 00000005.
    EXPECT_EQ(state.strText, "Error: 00000005");
    EXPECT_FALSE(state.bStartAllowed);
    EXPECT_FALSE(state.bStopAllowed);
}

TEST(ServiceStatus, ServiceTableThatCannotBeOpenedAllowsNeitherControl)
{
    // This opener returns an error without filling in the manager. Query then gives an empty text
    // rather than an error text.
    const SERVICE_STATE_INFO state = CServiceStatus::Query(
        [](std::unique_ptr<CServiceManager>&) { return static_cast<DWORD>(ERROR_ACCESS_DENIED); });
    EXPECT_EQ(state.strText, "");
    EXPECT_FALSE(state.bStartAllowed);
    EXPECT_FALSE(state.bStopAllowed);
}

TEST(ServiceStatus, RealServiceTableWithoutTheCollectorAllowsNeitherControl)
{
    // The test's own machine root has no collector service registered.
    const SERVICE_STATE_INFO state = CServiceStatus::Query();
    EXPECT_EQ(state.strText, "");
    EXPECT_FALSE(state.bStartAllowed);
    EXPECT_FALSE(state.bStopAllowed);
}

} // namespace
