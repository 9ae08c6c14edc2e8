/*
 * Checks that SIGINT and SIGTERM raised in this process reach handlers added with
 * SetConsoleCtrlHandler: SIGINT as CTRL_C_EVENT and SIGTERM as another event, counted in atomics
 * and awaited with WaitFor.
 */
#include "platform/services/ConsoleControl.h"

#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> g_nCtrlC = 0;
std::atomic<int> g_nBreak = 0;

// Counts CTRL_C_EVENT in g_nCtrlC and any other event in g_nBreak; returning TRUE marks the event
// as handled.
BOOL Handler(DWORD nEvent)
{
    (nEvent == CTRL_C_EVENT ? g_nCtrlC : g_nBreak)++;
    return TRUE;
}

BOOL Declines(DWORD)
{
    return FALSE;
}

} // namespace

TEST(ConsoleControl, InterruptAndTerminateReachTheHandlerOutsideTheSignalHandler)
{
    ASSERT_EQ(SetConsoleCtrlHandler(Handler, TRUE), ERROR_SUCCESS);
    // The newest handler is asked first; one that declines passes the event on.
    ASSERT_EQ(SetConsoleCtrlHandler(Declines, TRUE), ERROR_SUCCESS);
    std::raise(SIGINT);
    ASSERT_TRUE(WaitFor([] { return g_nCtrlC == 1; }));
    std::raise(SIGTERM);
    ASSERT_TRUE(WaitFor([] { return g_nBreak == 1; }));
    std::raise(SIGINT);
    ASSERT_TRUE(WaitFor([] { return g_nCtrlC == 2; }));
    EXPECT_EQ(g_nBreak, 1);
    EXPECT_EQ(SetConsoleCtrlHandler(Handler, FALSE), ERROR_SUCCESS);
}
