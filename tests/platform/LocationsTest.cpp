/*
 * Tests where the program keeps its state. Under a CTempRoot the machine-wide and runtime folders
 * move into the temporary path, while user config and data stay outside it. Without the root
 * variable, machine state falls back to a system folder or the XDG data home. The per-user temp
 * folder must be a directory owned by the user with mode 0700; a planted link or a folder owned by
 * someone else is passed over for a suffixed name. ProgramPath and SpecialFolder are also checked.
 */
#include "platform/Locations.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
    // Removing the root variable restores the real fallbacks for the rest of this test.
    qunsetenv("TARVEX_ROOT");
    qputenv("XDG_DATA_HOME", "/nonexistent-parent/data");
    // /var/lib/tarvex may be writable when tests run as root; otherwise the user's data folder.
    const QString strMachine = Locations::MachineRoot();
    EXPECT_TRUE(strMachine == "/var/lib/tarvex" || strMachine == "/nonexistent-parent/data/tarvex")
        << strMachine.toStdString();
    // A relative XDG_CONFIG_HOME is ignored, and the folder falls back under .config.
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_TRUE(Locations::UserConfigRoot().endsWith("/.config/tarvex"));
}

namespace {

// Uses lstat so that a symbolic link reports its own mode, not its target's; a path that cannot be
// read gives 0.
mode_t ModeOf(const QString& strPath)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

TEST(Locations, TheUserTempFolderIsPrivate)
{
    CTempRoot root;
    // The folder name is TMPDIR plus a fixed prefix and the numeric user id.
    const QString strExpected = qEnvironmentVariable("TMPDIR") + "/tarvex-" + QString::number(::getuid());
    EXPECT_EQ(Locations::UserTempFolder(), strExpected);
    // The expected mode is a directory with owner-only access, 0700.
    EXPECT_EQ(ModeOf(strExpected), S_IFDIR | 0700);

    // A folder of ours that others may enter is closed; it stays the same folder.
    ASSERT_EQ(::chmod(QFile::encodeName(strExpected).constData(), 0777), 0);
    // After a chmod to 0777, a second call returns the same path and puts the mode back to 0700.
    EXPECT_EQ(Locations::UserTempFolder(), strExpected);
    EXPECT_EQ(ModeOf(strExpected), S_IFDIR | 0700);
}

TEST(Locations, APlantedTempFolderIsPassedOver)
{
    CTempRoot root;
    const QString strName = qEnvironmentVariable("TMPDIR") + "/tarvex-" + QString::number(::getuid());
    const QString strTarget = root.FilePath("attacker");
    ASSERT_TRUE(QDir().mkpath(strTarget));
    ASSERT_EQ(::chmod(QFile::encodeName(strTarget).constData(), 0777), 0);
    // A symbolic link to a world-writable folder sits where the temp folder would be.
    ASSERT_TRUE(QFile::link(strTarget, strName));

    const QString strFolder = Locations::UserTempFolder();
    EXPECT_FALSE(strFolder.isEmpty());
    EXPECT_NE(strFolder, strName);
    // The fallback is the expected name followed by a dash and a suffix.
    EXPECT_TRUE(strFolder.startsWith(strName + "-"));
    EXPECT_EQ(ModeOf(strFolder), S_IFDIR | 0700);
    // The target keeps 0777, so UserTempFolder neither used the link nor changed the mode through
    // it.
    EXPECT_EQ(ModeOf(strTarget), S_IFDIR | 0777); // not taken over through the link

    // Another user's folder under our name is not used either (only root can set one up here).
    if (::getuid() == 0) {
        QFile::remove(strName);
        ASSERT_TRUE(QDir().mkdir(strName));
        // Gives the folder to another user id, so only ownership can rule it out.
        ASSERT_EQ(::chown(QFile::encodeName(strName).constData(), 65534, 65534), 0);
        EXPECT_NE(Locations::UserTempFolder(), strName);
    }
}

TEST(Locations, ProgramPathAndSpecialFolders)
{
    CTempRoot root;
    EXPECT_EQ(Locations::ProgramPath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // The common app-data folder maps to the machine root, and an unknown CSIDL maps to an empty
    // string.
    EXPECT_EQ(Locations::SpecialFolder(CSIDL_COMMON_APPDATA), root.Path());
    EXPECT_EQ(Locations::SpecialFolder(CSIDL_APPDATA), Locations::UserDataRoot());
    EXPECT_EQ(Locations::SpecialFolder(CSIDL_PERSONAL), Locations::DocumentsFolder());
    EXPECT_EQ(Locations::SpecialFolder(0x0024), QString()); // the Windows folder has no place here
}
