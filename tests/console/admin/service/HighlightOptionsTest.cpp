/*
 * Checks how HIGHLIGHT_SETTINGS decides which groups of the highlighting page are enabled, and
 * that the settings round-trip through CClientSettings under the names the report windows read.
 * Enables maps the option and the two switches to three flags. With nothing stored, Read returns a
 * value equal to a default-constructed HIGHLIGHT_SETTINGS.
 */
#include "console/admin/service/HighlightOptions.h"

#include "Common/ClientSettings.h"

#include <gtest/gtest.h>

TEST(HighlightOptionsTest, GroupsFollowTheOptionAndTheirSwitches)
{
    struct Case
    {
        int nOption;
        BOOL bNew;
        BOOL bOld;
        HIGHLIGHT_ENABLES enables;
    };
    const Case cases[] = {
        {1, FALSE, FALSE, {true, false, false}},
        {1, TRUE, FALSE, {true, true, false}},
        {1, FALSE, TRUE, {true, false, true}},
        {1, TRUE, TRUE, {true, true, true}},
        {0, TRUE, TRUE, {false, false, false}},
        // The report windows colour by age for option 1 only.
        {2, TRUE, TRUE, {false, false, false}},
    };
    // Each row sets only the option and the two switches; every other field keeps its default.
    for (const Case& c : cases) {
        HIGHLIGHT_SETTINGS settings;
        settings.nOption = c.nOption;
        settings.bNew = c.bNew;
        settings.bOld = c.bOld;
        // For option 1 the first flag is set and the other two copy bNew and bOld. For options 0
        // and 2 all three are false, even with both switches on.
        EXPECT_EQ(CHighlightOptions::Enables(settings), c.enables) << c.nOption << c.bNew << c.bOld;
    }
}

// The page writes with the names the report windows read, and reads the windows' defaults.
TEST(HighlightOptionsTest, WrittenSettingsAreWhatTheReportWindowsRead)
{
    EXPECT_EQ(HIGHLIGHT_SETTINGS::Read(), HIGHLIGHT_SETTINGS{});
    // The aggregate takes the option, the two switches, two minute counts and then four colours.
    // The sixth and ninth values are checked by name below.
    const HIGHLIGHT_SETTINGS written{0, TRUE, FALSE, 7, 45, 0x0000FF, 0x00FFFF, 0xFFFFFF, 0x123456};
    written.Write();
    EXPECT_EQ(HIGHLIGHT_SETTINGS::Read(), written);
    const CClientSettings* pSettings = CClientSettings::GetInstance();
    EXPECT_EQ(pSettings->GetInt("Highlight::NewColour", -1), 0x0000FF);
    EXPECT_EQ(pSettings->GetInt("Highlight::OldText", -1), 0x123456);
    // A BOOL of TRUE is stored as the integer 1.
    EXPECT_EQ(pSettings->GetInt("Highlight::New", -1), 1);
}
