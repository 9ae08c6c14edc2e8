/*
 * Checks, without a database or window, the name GetPlatformName gives each platform number and
 * the column table from GetReportColumns: its order, its titles grouped by the kind
 * GetColumnPlatform gives each code, and which columns are right-aligned.
 */
#include "console/reports/ReportPlatform.h"
#include "Common/Format.h"
#include "console/reports/ReportColumns.h"
#include "tests/support/QtPrinters.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

TEST(ReportPlatform, DisplayNames)
{
    const struct
    {
        int nPlatform;
        const char* pszName;
    } CASES[] = {
        {1, "Windows"},
        {2, "Syslog"},
        {3, "SNMP Traps"},
        {4, "OpenVMS"},
        {5, "Other"},
        {9, "All Data"},
        // The system audit and the numbers without a kind have no name.
        {10, ""},
        {0, ""},
        {6, ""},
        {7, ""},
        {8, ""},
        {11, ""},
        {-1, ""},
    };
    // Each case's number goes into the failure message, so a mismatch names its platform.
    for (const auto& c : CASES)
        EXPECT_EQ(GetPlatformName(c.nPlatform), QString::fromUtf8(c.pszName)) << c.nPlatform;
}

// The column table: each row's code is its place, titles are unique within a kind, and the kinds
// show exactly the defaults that a new window offers.
TEST(ReportColumns, TableIsOrderedAndTitlesAreUniquePerKind)
{
    const auto columns = GetReportColumns();
    ASSERT_EQ(columns.size(), 75u);
    QHash<int, QStringList> mapTitles;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The index in the table must equal the column's code.
        EXPECT_EQ(columns[i].nCode, ColumnCode(i));
        const QString strTitle = GetReportColumnTitle(columns[i]);
        EXPECT_FALSE(strTitle.isEmpty()) << i;
        // operator[] makes an empty list for a kind seen first; a title already in it is a
        // duplicate within that kind.
        QStringList& astrTitles = mapTitles[GetColumnPlatform(columns[i].nCode)];
        EXPECT_FALSE(astrTitles.contains(strTitle)) << strTitle.toStdString();
        astrTitles.append(strTitle);
    }
    // No column belongs to Other, so value() returns an empty list.
    EXPECT_EQ(mapTitles.value(PLATFORM_OTHER), QStringList());
    EXPECT_EQ(mapTitles.value(PLATFORM_ALL),
              QStringList({"Prime Key", "Internal Flags", "Read", "From (Address)", "From", "Timestamp",
                           "Record Type", "Severity", "Database Link", "Text"}));
    EXPECT_EQ(mapTitles.value(PLATFORM_OPENVMS).at(1), "Flags");
}

TEST(ReportColumns, OnlyRecordAndIdOfWindowsAreRightAligned)
{
    QStringList astrRight;
    for (const REPORT_COLUMN& column : GetReportColumns()) {
        // A nonzero nFormat counts as right-aligned; the list keeps table order, so Record must
        // come before ID.
        if (column.nFormat != 0)
            astrRight.append(Format("%s:%s", GetPlatformName(GetColumnPlatform(column.nCode)),
                                    GetReportColumnTitle(column)));
    }
    EXPECT_EQ(astrRight, QStringList({"Windows:Record", "Windows:ID"}));
}

} // namespace
