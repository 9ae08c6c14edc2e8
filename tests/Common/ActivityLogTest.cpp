/*
 * Tests how the activity log holds lines written while no sink is connected and hands them, in
 * order, to the next sink that connects. The fixture discards held lines before each test so
 * nothing leaks in from earlier tests. A CCapturedLog takes lines only while it exists, and once
 * it is gone lines are held again. Lines a sink writes while receiving the held ones are queued
 * after them.
 */
#include "Common/ActivityLog.h"

#include "tests/support/CapturedLog.h"

#include <gtest/gtest.h>

namespace {

class ActivityLogTest : public ::testing::Test
{
protected:
    void SetUp() override { CCapturedLog::DiscardHeld(); }
};

// A sink that writes a line of its own for every line it takes, as a window might.
class CEchoingSink : public CActivityLogSink
{
public:
    void AddLine(LogType, const QString& strText) override
    {
        m_astrTexts.append(strText);
        // The prefix check stops an echo line from being echoed again in turn.
        if (!strText.startsWith("echo"))
            CActivityLog::AddLine(LOG_INFO, "echo " + strText);
    }
    QStringList m_astrTexts;
};

} // namespace

TEST_F(ActivityLogTest, LinesAreHeldInOrderUntilASinkConnects)
{
    CActivityLog::AddLine(LOG_HIGHLIGHT, "Special Build -");
    CActivityLog::Log(LOG_INFO, "Login timeout ..: %d seconds", 120);
    // A percent sign inside a formatted argument comes out literally and is not read as a format
    // directive.
    CActivityLog::LogError("Error creating socket - %s", QStringLiteral("100% gone"));
    CActivityLog::AddLine(LOG_ALARM, "ready text with 100% kept");

    CCapturedLog log;
    CActivityLog::AddLine(LOG_REGISTRY, "after");
    EXPECT_EQ(log.Lines(), (QList<LoggedLine>{
                               {LOG_HIGHLIGHT, "Special Build -"},
                               {LOG_INFO, "Login timeout ..: 120 seconds"},
                               {LOG_ERROR, "Error creating socket - 100% gone"},
                               {LOG_ALARM, "ready text with 100% kept"},
                               {LOG_REGISTRY, "after"},
                           }));
}

TEST_F(ActivityLogTest, WithoutASinkOnlyTheMostRecentLinesAreHeld)
{
    for (qsizetype i = 0; i < CActivityLog::MAX_HELD_LINES + 5; ++i)
        CActivityLog::Log(LOG_INFO, "line %d", static_cast<int>(i));
    CCapturedLog log;
    ASSERT_EQ(log.Lines().size(), CActivityLog::MAX_HELD_LINES);
    EXPECT_EQ(log.Lines().front().strText, "line 5");
}

TEST_F(ActivityLogTest, LinesTheSinkWritesWhileTakingTheHeldOnesComeAfterThem)
{
    CActivityLog::AddLine(LOG_INFO, "one");
    CActivityLog::AddLine(LOG_INFO, "two");
    CEchoingSink sink;
    CActivityLog::Connect(&sink);
    // Connecting hands over "one" and "two". The echoes the sink writes meanwhile arrive after
    // both lines, not between them.
    CActivityLog::Connect(nullptr);
    EXPECT_EQ(sink.m_astrTexts, (QStringList{"one", "two", "echo one", "echo two"}));
}

TEST_F(ActivityLogTest, AfterDisconnectingLinesAreHeldAgain)
{
    {
        CCapturedLog first;
        CActivityLog::AddLine(LOG_INFO, "to the first");
        EXPECT_EQ(first.Texts(), QStringList{"to the first"});
    }
    CActivityLog::AddLine(LOG_INFO, "held");
    CCapturedLog second;
    EXPECT_EQ(second.Texts(), QStringList{"held"});
}
