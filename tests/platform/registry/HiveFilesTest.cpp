// The hive files as other accounts and other programs meet them: who may open them, what their
// modes are after a fresh start and after an older build's wider modes, and what a hive that
// another program holds or that is damaged answers.
#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"
#include "platform/registry/RegKey.h"

#include "tests/support/StoreAccess.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Tools.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace {

const QString PRODUCT = QStringLiteral("SOFTWARE\\Tarvex AG\\Corvane");

struct stat Stat(const QString& strPath)
{
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(strPath).constData(), &st), 0) << strPath.toStdString();
    return st;
}

// What a machine-wide hive file should be: the admin group's, else its owner's alone.
mode_t MachineMode()
{
    return AdminStoreMode();
}

void SetModes(const QString& strHive, mode_t nMode)
{
    for (const char* pSuffix : {"", "-wal", "-shm"})
        ASSERT_EQ(::chmod(QFile::encodeName(strHive + pSuffix).constData(), nMode), 0) << pSuffix;
}

DWORD Write(const CRegKey& root, const QString& strValue)
{
    CRegKey key;
    if (const DWORD nError = key.Create(root, PRODUCT))
        return nError;
    return key.SetValue(u"Where", REG_SZ, RegData::FromString(strValue));
}

DWORD Read(const CRegKey& root, QString& strValue)
{
    CRegKey key;
    if (const DWORD nError = key.Open(root, PRODUCT))
        return nError;
    RegValue value;
    if (const DWORD nError = key.QueryValue(u"Where", value))
        return nError;
    strValue = RegData::ToString(value.data);
    return ERROR_SUCCESS;
}

class HiveFilesTest : public ::testing::Test
{
protected:
    // Another account reaches the hive's folder, as it would /var/lib/tarvex: the test's temporary
    // folders on the way are opened to it; only the hive's files keep it out.
    void OpenTheWayToTheRoot()
    {
        ::OpenTheWayToTheRoot(m_root.Path());
        const CLockHolder folder(QFileInfo(Hive::Path(RegHive::Machine)).absolutePath(), 0, NOBODY);
        ASSERT_NE(folder.Result(), EACCES);
    }

    CTempRoot m_root;
};

} // namespace

TEST_F(HiveFilesTest, OnlyTheOwnerAndTheAdminGroupMayOpenTheFilesOfAHive)
{
    ASSERT_TRUE(Locations::EnsureFolder(Hive::HostFolder("PC1")));
    struct Case
    {
        const char* pTool; // the hive as tarvex-reg names it
        CRegKey root;
        QString strHive;
        mode_t nMode;
    };
    const Case cases[] = {
        {"machine", CRegKey::HiveRoot(RegHive::Machine), Hive::Path(RegHive::Machine), MachineMode()},
        {"volatile", CRegKey::HiveRoot(RegHive::Volatile), Hive::Path(RegHive::Volatile), MachineMode()},
        {"host:PC1", CRegKey::Computer("PC1"), Hive::Path(RegHive::Host, "PC1"), MachineMode()},
        {"user", CRegKey::CurrentUser(), Hive::Path(RegHive::User), 0600},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Write(c.root, "new"), ERROR_SUCCESS) << c.pTool;
        for (const char* pSuffix : {"", "-wal", "-shm"})
            EXPECT_EQ(Stat(c.strHive + pSuffix).st_mode & 07777, c.nMode)
                << c.pTool << pSuffix << " when new";

        // A hive of an older build, whose files everybody could read, is narrowed by its owner.
        CRegKey::CloseThreadHives();
        SetModes(c.strHive, 0644);
        QString strValue;
        ASSERT_EQ(Read(c.root, strValue), ERROR_SUCCESS) << c.pTool;
        for (const char* pSuffix : {"", "-wal", "-shm"})
            EXPECT_EQ(Stat(c.strHive + pSuffix).st_mode & 07777, c.nMode)
                << c.pTool << pSuffix << " when old";

        // A -shm that another process makes afterwards, under a umask that would take the
        // group's rights, has the hive's mode.
        CRegKey::CloseThreadHives();
        ASSERT_TRUE(QFile::remove(c.strHive + "-shm"));
        const mode_t nUmask = ::umask(077);
        const ToolResult result = RunTool("tarvex-reg", {c.pTool, "get", PRODUCT, "Where"});
        ::umask(nUmask);
        EXPECT_EQ(result.strOut, "new\n") << c.pTool << result.strErr.toStdString();
        EXPECT_EQ(Stat(c.strHive + "-shm").st_mode & 07777, c.nMode) << c.pTool << " made by another process";
    }
}

TEST_F(HiveFilesTest, RootUsesAHiveOfAnotherAccountAndLeavesItTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the hive to another account";
    ASSERT_EQ(Write(CRegKey::LocalMachine(), "first"), ERROR_SUCCESS);
    CRegKey::CloseThreadHives();
    const QString strHive = Hive::Path(RegHive::Machine);
    for (const char* pSuffix : {"", "-wal", "-shm"})
        ASSERT_EQ(::chown(QFile::encodeName(strHive + pSuffix).constData(), NOBODY, NOBODY), 0);
    SetModes(strHive, 0644);
    ASSERT_TRUE(QFile::remove(strHive + "-shm"));

    QString strValue;
    ASSERT_EQ(Read(CRegKey::LocalMachine(), strValue), ERROR_SUCCESS);
    EXPECT_EQ(strValue, "first");
    ASSERT_EQ(Write(CRegKey::LocalMachine(), "second"), ERROR_SUCCESS);
    for (const char* pSuffix : {"", "-wal", "-shm"}) {
        const struct stat st = Stat(strHive + pSuffix);
        EXPECT_EQ(st.st_uid, NOBODY) << pSuffix;
        EXPECT_EQ(st.st_mode & 07777, MachineMode()) << pSuffix;
    }
}

TEST_F(HiveFilesTest, AnotherAccountCannotOpenTheHiveToLockItAndTheOwnerWritesBesideIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account needs a child that root can make another user";
    ASSERT_EQ(Write(CRegKey::LocalMachine(), "first"), ERROR_SUCCESS);
    OpenTheWayToTheRoot();
    const QString strHive = Hive::Path(RegHive::Machine);
    for (const char* pSuffix : {"", "-wal"}) {
        const CLockHolder holder(strHive + pSuffix, 0, NOBODY);
        EXPECT_EQ(holder.Result(), EACCES) << pSuffix;
    }
    const CLockHolder holder(strHive + "-shm", SHM_WRITE_LOCK_BYTE, NOBODY);
    EXPECT_EQ(holder.Result(), EACCES);

    // Beside it, a process of the owner that comes to the hive first (no other connection) writes.
    CRegKey::CloseThreadHives();
    ASSERT_EQ(Write(CRegKey::LocalMachine(), "second"), ERROR_SUCCESS);
    QString strValue;
    ASSERT_EQ(Read(CRegKey::LocalMachine(), strValue), ERROR_SUCCESS);
    EXPECT_EQ(strValue, "second");
}

TEST_F(HiveFilesTest, ALockTakenOnAnOldHiveBeforeItWasNarrowedHoldsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account needs a child that root can make another user";
    ASSERT_EQ(Write(CRegKey::LocalMachine(), "first"), ERROR_SUCCESS);
    OpenTheWayToTheRoot();
    CRegKey::CloseThreadHives();
    const QString strHive = Hive::Path(RegHive::Machine);
    SetModes(strHive, 0644);
    // While everybody could open it, another account took the lock and keeps it.
    const CLockHolder holder(strHive + "-shm", SHM_WRITE_LOCK_BYTE, NOBODY);
    ASSERT_EQ(holder.Result(), 0);

    // The owner's next process puts a -shm of its own in place of the one nobody else uses.
    ASSERT_EQ(Write(CRegKey::LocalMachine(), "second"), ERROR_SUCCESS);
    EXPECT_EQ(Stat(strHive + "-shm").st_mode & 07777, MachineMode());
    CRegKey::CloseThreadHives();
    const ToolResult result = RunTool("tarvex-reg", {"machine", "get", PRODUCT, "Where"});
    EXPECT_EQ(result.strOut, "second\n") << result.strErr.toStdString();
}

TEST_F(HiveFilesTest, AHiveThatAnotherProgramHoldsIsInUseNotCorrupt)
{
    ASSERT_EQ(Write(CRegKey::LocalMachine(), "first"), ERROR_SUCCESS);
    CRegKey::CloseThreadHives();
    const QString strHive = Hive::Path(RegHive::Machine);
    // A program of the owner's holds the lock, with no connection of its own to the hive.
    const CLockHolder holder(strHive + "-shm", SHM_WRITE_LOCK_BYTE, std::nullopt);
    ASSERT_EQ(holder.Result(), 0);

    // SQLite waits some ten seconds for such a lock: the tool waits beside this process.
    QProcess tool;
    tool.start(ToolPath("tarvex-reg"), {"machine", "get", PRODUCT, "Where"});
    ASSERT_TRUE(tool.waitForStarted());
    QString strValue;
    EXPECT_EQ(Read(CRegKey::LocalMachine(), strValue), ERROR_BUSY);
    const QString strInUse = "The machine settings in " + strHive +
                             " are in use by another program; try again when it has finished.";
    EXPECT_EQ(Hive::Describe(RegHive::Machine, {}, ERROR_BUSY, false), strInUse);
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()), strInUse + "\n");
}

TEST_F(HiveFilesTest, ADamagedHiveIsCorrupt)
{
    ASSERT_EQ(Write(CRegKey::LocalMachine(), "first"), ERROR_SUCCESS);
    CRegKey::CloseThreadHives();
    const QString strHive = Hive::Path(RegHive::Machine);
    for (const char* pSuffix : {"-wal", "-shm"})
        ASSERT_TRUE(QFile::remove(strHive + pSuffix));
    QFile file(strHive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
    file.close();

    QString strValue;
    EXPECT_EQ(Read(CRegKey::LocalMachine(), strValue), ERROR_BADDB);
    const ToolResult result = RunTool("tarvex-reg", {"machine", "get", PRODUCT, "Where"});
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_EQ(result.strErr, "The configuration registry database is corrupt.\n");
}
