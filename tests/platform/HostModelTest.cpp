/*
 * Tests the host model, which maps computer names onto folders under the machine root. It covers
 * canonical names, the local computer's registry being the machine hive, keeping computer-relative
 * paths inside the computer's folder, and the domain file's format and size bound. Each test gets
 * its own CTempRoot through the fixture, and the Locations tests show that this temporary path
 * becomes the machine root. A computer other than the local one exists only after
 * Hosts::CreateComputer makes its folder under hosts.
 */
#include "platform/hosts/HostModel.h"

#include "platform/Locations.h"
#include "platform/registry/RegKey.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class HostModelTest : public ::testing::Test
{
protected:
    // Lives as long as the test, so machine-wide state points into the temporary root; it also
    // serves as a link target outside a computer's folder.
    CTempRoot m_root;
};

} // namespace

TEST_F(HostModelTest, NamesOfTheLocalComputer)
{
    // The local name must be non-empty, upper case and free of dots.
    const QString strLocal = Hosts::LocalComputerName();
    ASSERT_FALSE(strLocal.isEmpty());
    EXPECT_EQ(strLocal, strLocal.toUpper());
    EXPECT_FALSE(strLocal.contains('.'));
    // An empty name, ".", the lower-case name and the name with leading backslashes all mean the
    // local computer and canonicalise to the same upper-case name.
    for (const QString& strName : {QString(), QString("."), strLocal.toLower(), "\\\\" + strLocal}) {
        EXPECT_TRUE(Hosts::IsLocalComputer(strName)) << strName.toStdString();
        EXPECT_EQ(Hosts::CanonicalName(strName), strLocal) << strName.toStdString();
    }
    EXPECT_FALSE(Hosts::IsLocalComputer("PC1"));
    // A remote name is upper-cased and stripped of backslashes without having to exist.
    EXPECT_EQ(Hosts::CanonicalName("\\\\pc1"), "PC1");
    // Dots-only names, slashes, backslashes inside a name and colons make CanonicalName return a
    // result that tests as false.
    for (const char* pBad : {"..", "a/b", "a\\b", "x:y", "\\\\..\\x"})
        EXPECT_FALSE(Hosts::CanonicalName(pBad)) << pBad;
}

TEST_F(HostModelTest, TheLocalComputersRegistryIsTheMachineHive)
{
    // Both "." and the local name in lower case resolve to the machine hive's path.
    EXPECT_EQ(Hive::Path(RegHive::Host, "."), Hive::Path(RegHive::Machine));
    EXPECT_EQ(Hive::Path(RegHive::Host, Hosts::LocalComputerName().toLower()), Hive::Path(RegHive::Machine));
    CRegKey key;
    // A value written through the local computer's name must be readable through LocalMachine and
    // through the host root ".".
    ASSERT_EQ(key.Create(CRegKey::Computer("\\\\" + Hosts::LocalComputerName()), u"SOFTWARE\\Shared"),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(u"V", REG_DWORD, RegData::FromDword(5)), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), u"SOFTWARE\\Shared"), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryValue(u"V", value), ERROR_SUCCESS);
    ASSERT_EQ(key.Open(CRegKey::HiveRoot(RegHive::Host, "."), u"SOFTWARE\\Shared"), ERROR_SUCCESS);

    // Another computer exists once it has a folder, and keeps a hive of its own.
    EXPECT_EQ(key.Open(CRegKey::Computer("PC1"), u"SOFTWARE"), ERROR_BAD_NETPATH);
    // Backslashes and lower case are canonicalised, so the folder is created as hosts/PC1.
    ASSERT_EQ(Hosts::CreateComputer("\\\\pc1"), ERROR_SUCCESS);
    EXPECT_TRUE(QFileInfo(Locations::MachineRoot() + "/hosts/PC1").isDir());
    // PC1 is now found, but the key written above is not in its hive, so the error changes from
    // ERROR_BAD_NETPATH to ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(key.Open(CRegKey::Computer("PC1"), u"SOFTWARE\\Shared"), ERROR_FILE_NOT_FOUND);
}

TEST_F(HostModelTest, ComputerPathsStayInTheComputersFolder)
{
    ASSERT_EQ(Hosts::CreateComputer("PC1"), ERROR_SUCCESS);
    const QString strFolder = Hive::HostFolder("PC1");
    struct Case
    {
        const char* pPath;
        DWORD nExpected;
        const char* pMapped; // below the computer's folder
    };
    // Drive letters are dropped, backslashes become slashes and repeated separators collapse. Any
    // "." or ".." component, a bare drive, an empty path or a colon is refused.
    const Case cases[] = {
        {"C:\\Logs\\Backup-Application.evt", ERROR_SUCCESS, "Logs/Backup-Application.evt"},
        {"eventlog/APPLICATION.evtdb", ERROR_SUCCESS, "eventlog/APPLICATION.evtdb"},
        {"\\\\x\\\\y.evt", ERROR_SUCCESS, "x/y.evt"},
        {"Backup.evt", ERROR_SUCCESS, "Backup.evt"},
        {"..\\..\\registry\\machine.hive", ERROR_INVALID_NAME, nullptr},
        {"Logs\\..\\x", ERROR_INVALID_NAME, nullptr},
        {"Logs/./x", ERROR_INVALID_NAME, nullptr},
        {"C:", ERROR_INVALID_NAME, nullptr},
        {"", ERROR_INVALID_NAME, nullptr},
        {"Logs\\x:stream", ERROR_INVALID_NAME, nullptr},
    };
    for (const Case& c : cases) {
        // Starts non-empty so a refusal must clear the output rather than leave the old text.
        QString strLocal = "stale";
        EXPECT_EQ(Hosts::MapComputerPath("pc1", c.pPath, strLocal), c.nExpected) << c.pPath;
        EXPECT_EQ(strLocal, c.pMapped ? strFolder + "/" + c.pMapped : QString()) << c.pPath;
    }
    QString strLocal;
    // An unknown computer and a malformed computer name fail with different codes.
    EXPECT_EQ(Hosts::MapComputerPath("PC9", "x.evt", strLocal), ERROR_BAD_NETPATH);
    EXPECT_EQ(Hosts::MapComputerPath("a/b", "x.evt", strLocal), ERROR_INVALID_COMPUTERNAME);

    // A link inside the folder does not carry a path out of it.
    ASSERT_TRUE(QFile::link(m_root.Path(), strFolder + "/out"));
    // "out" is a symbolic link to the temporary root, so this path would resolve outside PC1's
    // folder; it is refused as an invalid name.
    EXPECT_EQ(Hosts::MapComputerPath("PC1", "out\\registry\\x.evt", strLocal), ERROR_INVALID_NAME);
}

TEST_F(HostModelTest, TheDomainFileListsTheMembers)
{
    Hosts::DomainInfo domain;
    // With no domain file yet, loading reports ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Hosts::LoadDomain(domain), ERROR_FILE_NOT_FOUND);
    domain.strName = "TARVEX";
    // The second member's empty comment must read back as empty.
    domain.members = {{"PC1", 0x1003, 6, 1, "File server"}, {"PC2", 0x40001000, 10, 0, ""}};
    ASSERT_EQ(Hosts::SaveDomain(domain), ERROR_SUCCESS);

    Hosts::DomainInfo read;
    ASSERT_EQ(Hosts::LoadDomain(read), ERROR_SUCCESS);
    EXPECT_EQ(read.strName, "TARVEX");
    ASSERT_EQ(read.members.size(), 2);
    EXPECT_EQ(read.members[0].strName, "PC1");
    EXPECT_EQ(read.members[0].nType, 0x1003u);
    EXPECT_EQ(read.members[0].nVersionMajor, 6u);
    EXPECT_EQ(read.members[0].nVersionMinor, 1u);
    EXPECT_EQ(read.members[0].strComment, "File server");
    EXPECT_EQ(read.members[1].nType, 0x40001000u);
    EXPECT_EQ(read.members[1].strComment, "");

    QFile file(Hosts::DomainFilePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Lines are tab-separated: "member", name, type in decimal (4099 is 0x1003), major.minor
    // version and comment. A type that is not a number fails the whole load rather than skipping
    // the line.
    file.write("member\tPC3\tnot-a-number\t1.0\t\n");
    file.close();
    EXPECT_EQ(Hosts::LoadDomain(read), ERROR_INVALID_DATA);

    // Another machine's file is read only up to a bound: well-formed lines beyond it are refused.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray line("member\tPC1\t4099\t6.1\t\n");
    // The loop writes one more line while n is still within the bound, so the file ends up at
    // least one byte over MAX_HOSTS_FILE_BYTES.
    for (qint64 n = 0; n <= Hosts::MAX_HOSTS_FILE_BYTES; n += line.size())
        file.write(line);
    file.close();
    // Every line is well formed, so the refusal comes from the size alone.
    EXPECT_EQ(Hosts::LoadDomain(read), ERROR_INVALID_DATA);
}
