#include "console/admin/service/AlarmsSettings.h"

#include "Common/ProductKeys.h"
#include "tests/console/admin/service/StoredValues.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

// The console's alarm sender connects to whatever port is stored: one outside 1 to 65535 would
// be cut to 16 bits and reach another service, so it is never written.
TEST(AlarmsSettingsTest, OnlyAPortFromOneTo65535IsWrittenIntoTheAlarmsKey)
{
    CRegistry product;
    product.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
    CAlarmsSettings settings(&product);
    EXPECT_EQ(settings.GetPort(), "7261");
    EXPECT_EQ(settings.GetAddress(), "localhost");
    EXPECT_EQ(settings.GetDatabase(), DWORD(ALARM_DATABASE_NONE));

    const QString ALARMS = QString::fromUtf16(ALARMS_KEY);
    ASSERT_TRUE(settings.SetPort("8080"));
    for (const char* pPort : {"0", "65536", "", "80a", " 80", "-1", "123456"}) {
        EXPECT_FALSE(settings.SetPort(pPort)) << pPort;
        EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), "8080") << pPort;
    }
    for (const char* pPort : {"1", "65535"}) {
        EXPECT_TRUE(settings.SetPort(pPort));
        EXPECT_EQ(StoredValues::Text("AlarmPort", ALARMS), pPort);
    }
    // The address is the user's: written as typed, even empty.
    ASSERT_TRUE(settings.SetAddress(""));
    EXPECT_EQ(StoredValues::Text("AlarmAddress", ALARMS), "");
    // A database number the collector does not know shows as none.
    product.SetDWORD("AlarmDatabase", 9);
    EXPECT_EQ(settings.GetDatabase(), DWORD(ALARM_DATABASE_NONE));
}

// The alarms key's writes are registry updates: the Logfile shows them while the console's
// "Registry Updates" is on, and never after it said they would not be shown.
TEST(AlarmsSettingsTest, WritesReachTheLogfileOnlyWhileRegistryUpdatesAreShown)
{
    CRegistry product;
    product.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), "Volatile");
    product.ShowPendingInActivityLog(FALSE);
    CAlarmsSettings settings(&product);
    CCapturedLog log;
    log.Clear();
    ASSERT_TRUE(settings.SetPort("8080"));
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Texts().join(u'\n').toStdString();

    // Switched on while the settings are in use: the next write shows.
    product.SetLogMessages(TRUE);
    ASSERT_TRUE(settings.SetAddress("alarms.example.net"));
    EXPECT_EQ(log.Lines(), (QList<LoggedLine>{{LOG_REGISTRY, "Registry value 'AlarmAddress' set to "
                                                             "'alarms.example.net'"}}));

    product.SetLogMessages(FALSE);
    log.Clear();
    ASSERT_TRUE(settings.SetPort("8081"));
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Texts().join(u'\n').toStdString();
}
