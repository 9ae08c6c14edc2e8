/*
 * Checks the database settings against a registry store opened on the product key with "Volatile"
 * as its second name. The tests cover the defaults when nothing is stored, the value names each
 * setting is written under, how stored hour counts are shown as period texts and read back, and a
 * per-run fallback to the default data source. Every test reaches the same objects through
 * CDatabaseSettings::Get() and CRegistry::GetInstance(). SetUp opens that registry before each
 * test, so whatever the settings read or write goes through it.
 */
#include "console/database/DatabaseSettings.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class DatabaseSettingsTest : public ::testing::Test
{
protected:
    // The registry singleton is opened before any settings call, because the settings keep no
    // values of their own and read and write through it.
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
    }
    CRegistry& Registry() { return *CRegistry::GetInstance(); }
    CDatabaseSettings& Settings() { return *CDatabaseSettings::Get(); }
};

// With nothing stored, index 0 is the primary, 1 the secondary and 2 the complete database. The
// primary default of 24 hours is shown as "24 hours", and the secondary's 168 hours (7 × 24) as "7
// days".
TEST_F(DatabaseSettingsTest, NothingStoredGivesTheDefaults)
{
    CDatabaseSettings& s = Settings();
    EXPECT_EQ(s.GetDsn(0), "Tarvex Vantrel Primary");
    EXPECT_EQ(s.GetSecondaryDsn(), "Tarvex Vantrel Secondary");
    EXPECT_EQ(s.GetCompleteDsn(), "Tarvex Vantrel Complete");
    EXPECT_EQ(s.GetPrimaryHours(), 24u);
    EXPECT_EQ(s.GetSecondaryHours(), 168u);
    EXPECT_EQ(s.GetPeriodText(0), "24 hours");
    EXPECT_EQ(s.GetPeriodText(1), "7 days");
    EXPECT_EQ(s.GetPeriodText(2), "Full");
    EXPECT_TRUE(s.GetPrimaryUpdate());
    EXPECT_TRUE(s.GetSecondaryUpdate());

    // A value name is "ODBC DSN::" followed by the database index written as eight digits, so
    // index 2 gives "00000002".
    EXPECT_EQ(s.GetValueName(2), "ODBC DSN::00000002");
    EXPECT_EQ(s.GetDatabaseName(1), "Secondary");
    EXPECT_EQ(s.GetDatabaseName(3), "");
    // Index 3 and index -1 both lie outside the three databases: the name comes back empty and the
    // default data source falls back to the primary one.
    EXPECT_EQ(s.GetDefaultDsn(3), "Tarvex Vantrel Primary");
    EXPECT_EQ(s.GetDefaultDsn(-1), "Tarvex Vantrel Primary");
}

TEST_F(DatabaseSettingsTest, ValuesAreKeptInTheProductKeyUnderTheirNames)
{
    CDatabaseSettings& s = Settings();
    s.SetSecondaryDsn("Archive");
    s.SetPrimaryHours(720);
    s.SetSecondaryUpdate(FALSE);

    // The fallbacks passed to GetDWORD (0 and 7) differ from the expected values, so a value that
    // was never written would fail here rather than pass by chance.
    EXPECT_EQ(Registry().GetString("ODBC DSN::00000001"), "Archive");
    EXPECT_EQ(Registry().GetDWORD("ODBC DSN::00000000::Hours", 0), 720u);
    EXPECT_EQ(Registry().GetDWORD("ODBC DSN::00000001::Update", 7), 0u);
    // A local instance sees the same: the state is the registry's.
    CDatabaseSettings local;
    EXPECT_EQ(local.GetSecondaryDsn(), "Archive");
    // The 720 hours stored for the primary are 30 × 24 and are shown as "30 days".
    EXPECT_EQ(local.GetPeriodText(0), "30 days");
    EXPECT_FALSE(local.GetSecondaryUpdate());

    s.ResetSecondaryDsn();
    EXPECT_EQ(s.GetSecondaryDsn(), "Tarvex Vantrel Secondary");

    // The changes were reported as registry changes.
    QStringList astrMessages;
    // GetMessages gathers the change messages the registry kept. The expected line quotes the
    // value name and the new text.
    Registry().GetMessages(astrMessages);
    EXPECT_TRUE(astrMessages.contains("Registry value 'ODBC DSN::00000001' set to 'Archive'"))
        << astrMessages.join(" | ").toStdString();
}

TEST_F(DatabaseSettingsTest, PeriodTexts)
{
    // Each case stores an hour count as the primary period, then checks the text shown and the
    // count read back. nRead differs from nStored only where a stored count is read as another
    // period.
    struct Case
    {
        DWORD nStored;
        const char* pszText;
        DWORD nRead;
    };
    // 72 = 3 × 24 gives "3 days", and 8760 = 365 × 24 gives "1 year". Counts that match no period,
    // such as 100 and 1, are shown as "<n> hours" with no singular form.
    const Case cases[] = {
        {0, "Full", 0},
        {3, "3 hours", 3},
        {72, "3 days", 72},
        {8760, "1 year", 8760},
        {17544, "2 years", 17544},
        {43824, "5 years", 43824},
        // What older versions stored for "5 years" (1096 days) is that row, read as five years.
        {26304, "5 years", 43824},
        // A number that no period has is shown as it is, not as nothing.
        {100, "100 hours", 100},
        {1, "1 hours", 1},
    };
    for (const Case& c : cases) {
        Settings().SetPrimaryHours(c.nStored);
        EXPECT_EQ(Settings().GetPeriodText(0), c.pszText) << c.nStored;
        EXPECT_EQ(Settings().GetPrimaryHours(), c.nRead) << c.nStored;
    }
    // The table has 22 periods. The last one, "5 years" at 43824 hours, is the count that the
    // older 26304 row is read back as.
    const auto periods = CDatabaseSettings::GetArchivePeriods();
    ASSERT_EQ(periods.size(), 22u);
    EXPECT_EQ(QString::fromUtf16(periods.back().pszText), "5 years");
    EXPECT_EQ(periods.back().nHours, 43824u);
}

TEST_F(DatabaseSettingsTest, AnUpdateFlagOtherThanOneReadsAsClear)
{
    // Only a stored 1 reads as set, so a 2 written straight into the registry reads as clear.
    Registry().SetDWORD("ODBC DSN::00000000::Update", 2);
    EXPECT_FALSE(Settings().GetPrimaryUpdate());
}

TEST_F(DatabaseSettingsTest, DefaultForThisRunLeavesTheConfiguredSourceStoredUntilTheUserSetsOne)
{
    CDatabaseSettings& s = Settings();
    s.SetSecondaryDsn("Archive Server");
    // The default is put in use for this run only. The stored value, the configured value and the
    // primary database are all left as they were.
    s.UseDefaultForThisRun(CDatabaseSettings::SECONDARY);

    // In use: the default; stored: still the configured one; the other databases untouched.
    EXPECT_EQ(s.GetSecondaryDsn(), "Tarvex Vantrel Secondary");
    EXPECT_TRUE(s.IsUsingDefaultForThisRun(CDatabaseSettings::SECONDARY));
    EXPECT_EQ(s.GetConfiguredDsn(CDatabaseSettings::SECONDARY), "Archive Server");
    EXPECT_EQ(Registry().GetString("ODBC DSN::00000001"), "Archive Server");
    EXPECT_FALSE(s.IsUsingDefaultForThisRun(CDatabaseSettings::PRIMARY));
    s.UseDefaultForThisRun(7); // no such database: nothing happens
    EXPECT_FALSE(s.IsUsingDefaultForThisRun(7));

    // A data source chosen afterwards is in use at once.
    s.SetSecondaryDsn("Archive Two");
    // Choosing a data source ends the default-for-this-run state for that database.
    EXPECT_FALSE(s.IsUsingDefaultForThisRun(CDatabaseSettings::SECONDARY));
    EXPECT_EQ(s.GetSecondaryDsn(), "Archive Two");
}

} // namespace
