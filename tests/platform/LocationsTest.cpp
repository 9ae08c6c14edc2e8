#include "platform/Locations.h"

#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

TEST(Locations, TheTestRootMovesAllMachineWideState)
{
    CTempRoot root;
    EXPECT_EQ(Locations::MachineRoot(), root.Path());
    EXPECT_EQ(Locations::RuntimeRoot(), root.Path() + "/run");
    EXPECT_TRUE(Locations::UserConfigRoot().endsWith("/config/tarvex"));
    EXPECT_TRUE(Locations::UserDataRoot().endsWith("/data/tarvex"));
    EXPECT_FALSE(Locations::UserConfigRoot().startsWith(root.Path()));
}

TEST(Locations, WithoutTheRootUserStateFollowsXdg)
{
    CTempRoot root;
    qunsetenv("TARVEX_ROOT");
    qputenv("XDG_DATA_HOME", "/nonexistent-parent/data");
    // /var/lib/tarvex may be writable when tests run as root; otherwise the user's data folder.
    const QString strMachine = Locations::MachineRoot();
    EXPECT_TRUE(strMachine == "/var/lib/tarvex" || strMachine == "/nonexistent-parent/data/tarvex") << strMachine.toStdString();
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_TRUE(Locations::UserConfigRoot().endsWith("/.config/tarvex"));
}
