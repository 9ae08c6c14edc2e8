/*
 * Tests insert expansion and the built-in system message table.
 */
#include "platform/messages/MessageTable.h"

#include <gtest/gtest.h>

TEST(MessageTable, ExpandsInserts)
{
    const QStringList inserts{QStringLiteral("one"), QStringLiteral("two")};
    struct Case
    {
        const char* pMessage;
        const char* pExpected;
    };
    // %% becomes %, %n becomes CRLF and !s! is dropped. A missing insert or a lone % stays as
    // written, and %12 is read as insert twelve, not as %1 followed by 2.
    const Case cases[] = {
        {"%1 and %2", "one and two"}, {"%1!s! done", "one done"},
        {"100%% %n", "100% \r\n"},    {"%3 missing", "%3 missing"},
        {"trailing %", "trailing %"}, {"%12x", "%12x"}, // insert 12 does not exist
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandMessageInserts(QString::fromLatin1(c.pMessage), inserts), c.pExpected) << c.pMessage;
}

TEST(MessageTable, SystemTableKeepsLineEnds)
{
    const auto text = CMessageTable::System().Find(5);
    ASSERT_TRUE(text);
    // The system text keeps its trailing CRLF.
    EXPECT_EQ(*text, "Access is denied.\r\n");
    EXPECT_FALSE(CMessageTable::System().Find(999999));
}
