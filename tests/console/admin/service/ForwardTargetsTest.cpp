/*
 * Checks the rules for forward targets. CheckTarget gives back no value when both dialog fields
 * can be stored, and a refusal text when either cannot. Trimmed strips the blanks around both
 * fields. Parse and Format convert between the tab- and line-feed-separated text and a list of
 * FORWARD_TARGET values. Each table row is checked in turn, and a failure is tagged with the row's
 * description.
 */
#include "console/admin/service/ForwardTargets.h"

#include "console/admin/service/PortText.h"

#include <gtest/gtest.h>

// The collector splits "ForwardTo" at tabs and line feeds: a field that holds either would turn one
// target into two, so the dialog's fields are refused before they reach the list.
TEST(ForwardTargetsTest, NewTargetsAreRefusedUntilBothFieldsCanBeStored)
{
    // Each row names its case for the failure message, gives both fields as the user typed them,
    // and says whether the pair is accepted.
    struct Case
    {
        const char* pWhat;
        QString strAddress;
        QString strPort;
        bool bTaken;
    };
    const Case cases[] = {
        {"a name and the default port", "backup", "7258", true},
        {"a dotted address, blanks around both", "  10.0.0.5 ", " 80 ", true},
        {"an empty address", "", "7258", false},
        {"an address of blanks only", "   ", "7258", false},
        {"a tab in the address", "backup\t1", "7258", false},
        {"a line feed in the address", "backup\n1\tevil", "7258", false},
        {"a trailing tab", "backup\t", "7258", false},
        {"another control character", QStringLiteral("back") + QChar(0x1B) + QStringLiteral("up"), "7258",
         false},
        {"a tab in the port", "backup", "72\t58", false},
        {"no port", "backup", "", false},
        {"port 0", "backup", "0", false},
        {"port 1", "backup", "1", true},
        {"port 65535", "backup", "65535", true},
        {"port 65536", "backup", "65536", false},
        {"a port that is no number", "backup", "http", false},
        {"a signed port", "backup", "+80", false},
    };
    // An accepted pair yields an empty optional, so the negated has_value is compared with bTaken;
    // for example, "65536" yields a value, which matches its false.
    for (const Case& c : cases)
        EXPECT_EQ(!CForwardTargets::CheckTarget(c.strAddress, c.strPort).has_value(), c.bTaken) << c.pWhat;

    const FORWARD_TARGET taken = CForwardTargets::Trimmed("  10.0.0.5 ", " 80 ");
    EXPECT_EQ(taken, (FORWARD_TARGET{true, "10.0.0.5", "80"}));
    // A refused port yields the shared port rule text from PortText, not a message of its own.
    EXPECT_EQ(CForwardTargets::CheckTarget("backup", "0"), PortTextRule());
}

TEST(ForwardTargetsTest, LinesArePaddedOrCutToThreeFieldsAndWrittenBackInListOrder)
{
    // The first line has a fourth field, the third lacks its port, and the third's flag is "2"
    // rather than "1" or "0".
    const QList<FORWARD_TARGET> targets =
        CForwardTargets::Parse("1\tbackup\t7258\textra\n0\t10.0.0.5\t7258\n2\tthird");
    EXPECT_EQ(targets, (QList<FORWARD_TARGET>{
                           {true, "backup", "7258"}, {false, "10.0.0.5", "7258"}, {true, "third", ""}}));
    // The fourth field "extra" is dropped, and the missing port is written as an empty field after
    // a tab. The flag "2" reads as true and is written back as "1". Lines are joined by line feeds
    // with none after the last.
    EXPECT_EQ(CForwardTargets::Format(targets), "1\tbackup\t7258\n0\t10.0.0.5\t7258\n1\tthird\t");
    // An empty text gives an empty list, and an empty list gives an empty text.
    EXPECT_TRUE(CForwardTargets::Parse("").isEmpty());
    EXPECT_EQ(CForwardTargets::Format({}), "");
}
