/*
 * Tests, without widgets, of splitting a command's prompt text and of a table that keeps a
 * handler, an update handler and a last state for each id. Update runs the update handler into a
 * CCmdUI and returns the resulting COMMAND_STATE, keeping whatever the handler did not set.
 * Execute runs the handler only when the id was added, has a handler, and its update has not
 * disabled it.
 */
#include "console/ui/CommandTable.h"
#include "console/ui/PromptText.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(PromptText, PromptBeforeTheFirstLineFeedTipUpToTheSecond)
{
    struct CASE
    {
        const char* pText;
        const char* pPrompt;
        const char* pTip;
    };
    // Only the first line feed splits the text, and anything after a second one is dropped. A text
    // without a line feed is all prompt, and an empty text gives two empty strings.
    const CASE cases[] = {
        {"Reload the records\nRefresh", "Reload the records", "Refresh"},
        {"Reload the records\nRefresh\nignored", "Reload the records", "Refresh"},
        {"No line feed", "No line feed", ""},
        {"\nTip only", "", "Tip only"},
        {"", "", ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pText);
        const PROMPT_TEXT texts = SplitPromptText(QString::fromUtf8(c.pText));
        EXPECT_EQ(texts.strPrompt, QString::fromUtf8(c.pPrompt));
        EXPECT_EQ(texts.strTip, QString::fromUtf8(c.pTip));
    }
}

TEST(CommandTable, StateFollowsTheUpdateHandler)
{
    CCommandTable table;
    table.Add(100, QStringLiteral("&Live"), QStringLiteral("Follow new records\nLive"));
    bool bEnabled = false;
    int nCheck = 0;
    table.SetHandler(100, [] {});
    table.SetUpdateHandler(100, [&](CCmdUI& cmdUI) {
        cmdUI.Enable(bEnabled);
        cmdUI.SetCheck(nCheck);
    });
    // Calling SetCheck, even with 0, marks the state checkable, so the third field is true while
    // the check field is false. Enablement and the check follow the captured locals.
    EXPECT_EQ(table.Update(100), (COMMAND_STATE{false, false, true, QStringLiteral("&Live")}));
    bEnabled = true;
    nCheck = 1;
    EXPECT_EQ(table.Update(100), (COMMAND_STATE{true, true, true, QStringLiteral("&Live")}));
    // PromptTip returns the text exactly as it was added, line feed included, not split.
    EXPECT_EQ(table.PromptTip(100), QStringLiteral("Follow new records\nLive"));
}

TEST(CommandTable, WhatAHandlerLeavesAloneStays)
{
    CCommandTable table;
    table.Add(100, QStringLiteral("Pause"));
    bool bSetText = true;
    table.SetHandler(100, [] {});
    table.SetUpdateHandler(100, [&](CCmdUI& cmdUI) {
        if (bSetText)
            cmdUI.SetText(QStringLiteral("Resume"));
        else
            cmdUI.Enable(false);
    });
    EXPECT_EQ(table.Update(100).strText, QStringLiteral("Resume"));
    bSetText = false;
    const COMMAND_STATE state = table.Update(100);
    // The text set by an earlier update stays when a later update does not set it.
    EXPECT_EQ(state.strText, QStringLiteral("Resume"));
    EXPECT_FALSE(state.bEnabled);
    // An update handler that never calls SetCheck leaves the state not checkable.
    EXPECT_FALSE(state.bCheckable);
}

TEST(CommandTable, WithoutUpdateHandlerEnabledExactlyWhenSomethingRunsIt)
{
    CCommandTable table;
    table.Add(1, QStringLiteral("Runs"));
    table.Add(2, QStringLiteral("Nobody"));
    int nRuns = 0;
    table.SetHandler(1, [&] { ++nRuns; });
    // Without an update handler, a command is enabled exactly when it has a handler.
    EXPECT_TRUE(table.Update(1).bEnabled);
    EXPECT_FALSE(table.Update(2).bEnabled);
    EXPECT_TRUE(table.Execute(1));
    EXPECT_FALSE(table.Execute(2));
    // An id that was never added fails just like one without a handler, and the counter shows that
    // only id 1 ran, once.
    EXPECT_FALSE(table.Execute(3));
    EXPECT_EQ(nRuns, 1);
}

TEST(CommandTable, DisabledCommandDoesNotRun)
{
    CCommandTable table;
    table.Add(1, QStringLiteral("Delete"));
    int nRuns = 0;
    table.SetHandler(1, [&] { ++nRuns; });
    table.SetUpdateHandler(1, [](CCmdUI& cmdUI) { cmdUI.Enable(false); });
    // The update records the disabled state, so Execute returns false without calling the handler
    // and the counter stays 0.
    table.Update(1);
    EXPECT_FALSE(table.Execute(1));
    EXPECT_EQ(nRuns, 0);
}

} // namespace
