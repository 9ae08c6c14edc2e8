/*
 * Checks the registry value names CSeverityFilters builds and how it reads and writes them: a
 * filter with no stored value keeps its records, only a stored 1 keeps, and Write stores each
 * row's choice under the database number it is given.
 */
#include "console/admin/service/SeverityFilters.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "tests/console/admin/service/StoredValues.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(SeverityFiltersTest, ValueNamesCarryTheDatabaseAndTheNumberInTwoDigits)
{
    // The database number follows "_db" and the filter number is padded to two digits, so 3
    // becomes "03" and 16 stays "16".
    EXPECT_EQ(CSeverityFilters::ValueName(FilterKind::Syslog, 0, 3), "FilterSyslogSeverity_db0_03");
    EXPECT_EQ(CSeverityFilters::ValueName(FilterKind::Windows, 2, 16), "FilterWindowsSeverity_db2_16");
    EXPECT_EQ(SyslogFilterRows().size(), 8u);
    EXPECT_EQ(WindowsFilterRows().size(), 6u);
}

TEST(SeverityFiltersTest, MissingValuesKeepTheirRecordsAndOnlyAStoredOneDrops)
{
    CRegistry registry;
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
    CSeverityFilters filters(&registry);
    // Nothing is stored for this value yet, so the record is kept.
    EXPECT_TRUE(filters.IsKept(FilterKind::Syslog, 1, 7));
    registry.SetDWORD("FilterSyslogSeverity_db1_07", 0);
    EXPECT_FALSE(filters.IsKept(FilterKind::Syslog, 1, 7));
    // Only 1 keeps: the store's boolean read.
    registry.SetDWORD("FilterSyslogSeverity_db1_07", 2);
    EXPECT_FALSE(filters.IsKept(FilterKind::Syslog, 1, 7));
    // The db0 value is a separate name that is still missing, so it keeps.
    EXPECT_TRUE(filters.IsKept(FilterKind::Syslog, 0, 7));

    // Write stores 0 for a row that drops and 1 for one that keeps, naming each value from the
    // given database 2.
    ASSERT_TRUE(filters.Write(2, {{FilterKind::Windows, 16, false}, {FilterKind::Syslog, 0, true}}));
    EXPECT_EQ(StoredValues::Number("FilterWindowsSeverity_db2_16"), 0u);
    EXPECT_EQ(StoredValues::Number("FilterSyslogSeverity_db2_00"), 1u);
}
