/*
 * Checks the pure helpers behind the event log settings: the maximum-size text turned into
 * kilobytes, the retention option and day count turned into the stored value, the opening value of
 * the days box, and the audit checkboxes turned into per-category option words. Each test walks a
 * table of inputs and expected results through one helper and prints the input on a mismatch.
 */
#include "console/eventlogs/EventLogSettings.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace EventLogSettings;

// Sizes round up to the next multiple of 64 KB and are held between 64 and 4194240, which is 65535
// × 64. For example "65" becomes 128, while "0" and empty text both become 64. Text of any length
// past the top, even beyond 32 or 64 bits, ends at 4194240 rather than wrapping. Thousands
// separators and surrounding blanks are accepted.
TEST(EventLogSettingsTest, MaximumSizeRoundsUpToASixtyFourthAndStaysWithinTheLimits)
{
    const struct
    {
        const char* pText;
        DWORD nSizeKB;
    } cases[] = {
        {"1", 64},
        {"65", 128},
        {"128", 128},
        {"0", 64},
        {"", 64},
        {"512", 512},
        {"2,048", 2048}, // as the arrows write it
        {"4,194,240", 4194240},
        {"4194239", 4194240}, // rounds up onto the largest
        {"4194241", 4194240},
        {"4294967295", 4194240},                 // the largest 32-bit number, which 1,024 times would wrap
        {"4294967296", 4194240},                 // one more
        {"99999999999999999999999999", 4194240}, // longer than any counter
        {" 100 ", 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaxSizeKB(c.pText), c.nSizeKB) << c.pText;
}

// The "older than" option stores days × 86400 seconds, with days held to 1..365. So "7" gives
// 604800, "0" or empty gives 86400, and "999" or an overlong number gives 31536000. "Never" stores
// 0xFFFFFFFF whatever the days say. "As needed" and an unknown option such as 5 store 0.
TEST(EventLogSettingsTest, RetentionIsZeroDaysInSecondsOrNever)
{
    const struct
    {
        int nOption;
        const char* pDays;
        DWORD dwRetention;
    } cases[] = {
        {RETENTION_AS_NEEDED, "30", 0},
        {RETENTION_OLDER_THAN, "7", 604800},
        {RETENTION_OLDER_THAN, "0", 86400},
        {RETENTION_OLDER_THAN, "", 86400},
        {RETENTION_OLDER_THAN, "365", 31536000},
        {RETENTION_OLDER_THAN, "999", 31536000},
        {RETENTION_OLDER_THAN, "99999999999999999999", 31536000},
        {RETENTION_NEVER, "7", 0xFFFFFFFF},
        {RETENTION_NEVER, "", 0xFFFFFFFF},
        {5, "7", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetentionValue(c.nOption, c.pDays), c.dwRetention) << c.nOption << " " << c.pDays;
}

// Stored text outside 1..365, empty, or not a number opens the box at 7.
TEST(EventLogSettingsTest, TheDaysBoxOpensWithStoredDaysWithinTheRangeElseSeven)
{
    const struct
    {
        const char* pStored;
        int nDays;
    } cases[] = {{"30", 30}, {"1", 1}, {"365", 365}, {"", 7}, {"0", 7}, {"366", 7}, {"999", 7}, {"x", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(InitialRetentionDays(c.pStored), c.nDays) << c.pStored;
}

TEST(EventLogSettingsTest, AuditRowsGiveTheWordsOfTheirCategories)
{
    const struct
    {
        AUDIT_SWITCHES row;
        DWORD dwWord;
    } words[] = {
        {{false, true, true}, 0}, // unchecked: unchanged, whatever its boxes say
        {{true, false, false}, 4}, {{true, true, false}, 5},
        {{true, false, true}, 6},  {{true, true, true}, 7},
    };
    // A word is 4 for a checked row, plus 1 for success and 2 for failure. So success alone gives
    // 5 and both give 7. An unchecked row gives 0 even with its boxes set.
    for (const auto& w : words)
        EXPECT_EQ(AuditOptionWord(w.row), w.dwWord) << w.row.bCheck << w.row.bSuccess << w.row.bFailure;

    // The first row is account logon (word 8), the last system events (word 0).
    std::array<AUDIT_SWITCHES, AUDIT_ROW_COUNT> rows{};
    rows[0] = {true, true, false};
    rows[AUDIT_ROW_COUNT - 1] = {true, false, true};
    rows[3] = {true, false, false}; // logon events
    // Rows fill the category words in reverse. Row 0 goes to index 8, the last row to index 0, and
    // row 3 to index 1. Every untouched row leaves its word at 0.
    EXPECT_EQ(AuditOptions(rows), (std::array<DWORD, AUDIT_CATEGORY_COUNT>{6, 4, 0, 0, 0, 0, 0, 0, 5}));
    EXPECT_EQ(QString::fromUtf16(AUDIT_ROWS[0].pszText), "Account logon events");
    EXPECT_EQ(QString::fromUtf16(AUDIT_ROWS[AUDIT_ROW_COUNT - 1].pszText), "System events");
}
