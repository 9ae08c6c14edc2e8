// Every SQLite store the programs keep (hives, event logs, the databases in the machine root) as
// other accounts meet it: who may open its files when new and after an older build's wider modes,
// with and without the admin group, and what another account's lock attempt does to the owner.
#include "platform/Locations.h"
#include "platform/eventlog/EventLog.h"
#include "platform/files/SharedFiles.h"
#include "platform/hosts/HostModel.h"
#include "platform/odbc/Database.h"
#include "platform/registry/RegKey.h"

#include "tests/support/EventLogs.h"
#include "tests/support/StoreAccess.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Tools.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

namespace {

const char* const SUFFIXES[] = {"", "-wal", "-shm", "-journal"};

EventLogRecord Entry(const QString& strText)
{
    EventLogRecord record;
    record.nEventType = EVENTLOG_INFORMATION_TYPE;
    record.strSource = "Tester";
    record.astrStrings = {strText};
    return record;
}

DWORD WriteEntry(const QString& strComputer, const QString& strLog, const QString& strText)
{
    if (const DWORD nError = EventLogs::CreateLog(strComputer, strLog))
        return nError;
    CEventLog log;
    if (const DWORD nError = log.Open(strComputer, strLog))
        return nError;
    EventLogRecord record = Entry(strText);
    return log.Report(record);
}

// The admin group stands in for the system's for as long as it lives.
class CAdminGroup
{
public:
    explicit CAdminGroup(std::optional<gid_t> group) { SharedFiles::SetAdminGroupForTests({{group}}); }
    ~CAdminGroup() { SharedFiles::SetAdminGroupForTests(std::nullopt); }
    CAdminGroup(const CAdminGroup&) = delete;
    CAdminGroup& operator=(const CAdminGroup&) = delete;
};

struct STORE_KIND
{
    const char* pName;
    std::function<QString()> path;
    // Uses the store (makes it when new) and closes every connection of the process to it.
    std::function<void()> use;
    bool bMachineWide;
};

std::vector<STORE_KIND> StoreKinds()
{
    const auto hive = [](RegHive hive, const QString& strComputer) {
        return [=] {
            CRegKey key;
            ASSERT_EQ(key.Create(CRegKey::HiveRoot(hive, strComputer), u"SOFTWARE\\Tarvex AG\\Corvane"),
                      ERROR_SUCCESS);
            ASSERT_EQ(key.SetValue(u"Where", REG_SZ, RegData::FromString(u"here")), ERROR_SUCCESS);
            key.Close();
            CRegKey::CloseThreadHives();
        };
    };
    const auto log = [](const QString& strComputer, const QString& strLog) {
        return [=] {
            ASSERT_EQ(WriteEntry(strComputer, strLog, "entry"), ERROR_SUCCESS);
            CRegKey::CloseThreadHives();
        };
    };
    const auto logPath = [](const QString& strComputer, const QString& strLog) {
        return [=] { return Hive::HostFolder(strComputer) + "/eventlog/" + strLog.toUpper() + ".evtdb"; };
    };
    // On SQLite's own API, or through the driver as a data source that sets NativeSqlite=0 is.
    const auto database = [](const char* pNative) {
        return [=] {
            CDatabase db;
            ASSERT_TRUE(db.OpenEx("Driver=SQLite3;Database=" + Locations::MachineRoot() +
                                  "/data/Store.sqlite;NativeSqlite=" + pNative + ";"));
            db.ExecuteSQL("CREATE TABLE IF NOT EXISTS t(x)");
            db.ExecuteSQL("INSERT INTO t VALUES(1)");
        };
    };
    const auto databasePath = [] { return Locations::MachineRoot() + "/data/Store.sqlite"; };
    return {
        {"machine hive", [] { return Hive::Path(RegHive::Machine); }, hive(RegHive::Machine, {}), true},
        {"volatile hive", [] { return Hive::Path(RegHive::Volatile); }, hive(RegHive::Volatile, {}), true},
        {"host hive", [] { return Hive::Path(RegHive::Host, "PC1"); }, hive(RegHive::Host, "PC1"), true},
        {"user hive", [] { return Hive::Path(RegHive::User); }, hive(RegHive::User, {}), false},
        {"Application log", logPath(".", "Application"), log(".", "Application"), true},
        {"log of another computer", logPath("PC1", "System"), log("PC1", "System"), true},
        {"database", databasePath, database("1"), true},
        {"database through the driver", databasePath, database("0"), true},
    };
}

// The store's files that exist, with their status.
std::vector<std::pair<QString, struct stat>> Files(const QString& strPath)
{
    std::vector<std::pair<QString, struct stat>> files;
    for (const char* pSuffix : SUFFIXES) {
        struct stat st = {};
        if (::stat(QFile::encodeName(strPath + pSuffix).constData(), &st) == 0)
            files.emplace_back(strPath + pSuffix, st);
    }
    return files;
}

} // namespace

// Each branch stands in a group for the admin group that the test's own files already belong to
// (the test's group, with the group's rights narrower than the owner's), or none.
TEST(StoreFilesTest, EveryStoreIsOpenToItsOwnerAndTheAdminGroupAloneWhenNewAndAfterAnOlderBuild)
{
    const std::optional<gid_t> branches[] = {::getegid(), std::nullopt};
    for (const std::optional<gid_t>& group : branches) {
        const CAdminGroup admin(group);
        const CTempRoot root;
        AddComputerWithLogs("PC1", {"System"});
        ASSERT_TRUE(Locations::EnsureFolder(Locations::MachineRoot() + "/data"));
        for (const STORE_KIND& kind : StoreKinds()) {
            const std::string strCase = std::string(kind.pName) + (group ? " with the group" : " without it");
            const mode_t nMode = group && kind.bMachineWide ? 0660 : 0600;
            const QString strPath = kind.path();
            const mode_t nUmask = ::umask(077);
            kind.use();
            ::umask(nUmask);
            ASSERT_FALSE(Files(strPath).empty()) << strCase;
            for (const auto& [strFile, st] : Files(strPath)) {
                EXPECT_EQ(st.st_mode & 07777, nMode)
                    << strCase << ": " << strFile.toStdString() << " when new";
                if (group && kind.bMachineWide) {
                    EXPECT_EQ(st.st_gid, *group) << strCase << ": " << strFile.toStdString();
                }
            }

            // An older build's store, which everybody could open, is narrowed at its next use.
            for (const auto& [strFile, st] : Files(strPath))
                ASSERT_EQ(::chmod(QFile::encodeName(strFile).constData(), 0644), 0) << strFile.toStdString();
            kind.use();
            for (const auto& [strFile, st] : Files(strPath))
                EXPECT_EQ(st.st_mode & 07777, nMode)
                    << strCase << ": " << strFile.toStdString() << " when old";
            for (const char* pSuffix : SUFFIXES)
                QFile::remove(strPath + pSuffix);
        }
    }
}

TEST(StoreFilesTest, AnotherAccountCannotOpenAnEventLogToLockItAndRootUsesTheLogBesideIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account needs a child that root can make another user";
    const CTempRoot root;
    OpenTheWayToTheRoot(root.Path());
    ASSERT_EQ(WriteEntry(".", "Application", "first"), ERROR_SUCCESS);
    const QString strLog = Hive::HostFolder(".") + "/eventlog/APPLICATION.evtdb";
    for (const char* pSuffix : {"", "-wal"}) {
        const CLockHolder holder(strLog + pSuffix, 0, NOBODY);
        EXPECT_EQ(holder.Result(), EACCES) << pSuffix;
    }
    {
        const CLockHolder holder(strLog + "-shm", SHM_WRITE_LOCK_BYTE, NOBODY);
        EXPECT_EQ(holder.Result(), EACCES);
        ASSERT_EQ(WriteEntry(".", "Application", "beside"), ERROR_SUCCESS);
    }

    // A log of an older build that everybody could open, with another account's lock taken
    // before it was narrowed: the owner's next process puts a -shm of its own in its place.
    for (const auto& [strFile, st] : Files(strLog))
        ASSERT_EQ(::chmod(QFile::encodeName(strFile).constData(), 0644), 0);
    const CLockHolder holder(strLog + "-shm", SHM_WRITE_LOCK_BYTE, NOBODY);
    ASSERT_EQ(holder.Result(), 0);
    const ToolResult written = RunTool("tarvex-eventlog", {".", "Application", "write", "Tool", "information",
                                                           "7", "written beside an old lock"});
    EXPECT_EQ(written.nExitCode, 0) << written.strErr.toStdString();
    const ToolResult dumped = RunTool("tarvex-eventlog", {".", "Application", "dump"});
    EXPECT_EQ(dumped.nExitCode, 0) << dumped.strErr.toStdString();
    EXPECT_TRUE(dumped.strOut.contains("written beside an old lock")) << dumped.strOut.toStdString();
    EXPECT_EQ(ReadEventLog(".", "Application").size(), 3u);
}

TEST(StoreFilesTest, AnAccountOutsideIsToldHowToBeLetInToAnEventLog)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account needs a child that root can make another user";
    const CTempRoot root;
    OpenTheWayToTheRoot(root.Path());
    ASSERT_EQ(WriteEntry(".", "Application", "first"), ERROR_SUCCESS);
    CRegKey::CloseThreadHives();
    const QString strLog = Hive::HostFolder(".") + "/eventlog/APPLICATION.evtdb";
    const QString strLetIn =
        AdminGroupId()
            ? "ask an administrator to add your account to the group tarvex and log in again (or run as root)"
            : "ask an administrator to create the group tarvex and add your account to it (or run as root)";
    const QString strRefusal =
        "You may not read the Application event log in " + strLog + ": " + strLetIn + ".\n";
    for (const QStringList& astrArgs :
         {QStringList{".", "Application", "dump"},
          QStringList{".", "Application", "write", "Tool", "error", "1", "x"}}) {
        QProcess tool;
        tool.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
                ::_exit(3);
        });
        tool.start(ToolPath("tarvex-eventlog"), astrArgs);
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 1) << astrArgs.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()), strRefusal)
            << astrArgs.join(' ').toStdString();
    }
    EXPECT_EQ(ReadEventLog(".", "Application").size(), 1u);
}
