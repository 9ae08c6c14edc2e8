#include "platform/registry/RegKey.h"

#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"

#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

const QString PRODUCT = QStringLiteral("SOFTWARE\\Tarvex AG\\Corvane");

CRegKey Created(const CRegKey& parent, const QString& strPath, DWORD nOptions = REG_OPTION_NON_VOLATILE)
{
    CRegKey key;
    EXPECT_EQ(key.Create(parent, strPath, nOptions), ERROR_SUCCESS) << strPath.toStdString();
    return key;
}

QStringList SubKeys(const CRegKey& key)
{
    QStringList astr;
    EXPECT_EQ(key.EnumSubKeys(astr), ERROR_SUCCESS);
    return astr;
}

mode_t Mode(const QString& strPath)
{
    struct stat st;
    EXPECT_EQ(::stat(QFile::encodeName(strPath).constData(), &st), 0) << strPath.toStdString();
    return st.st_mode & 07777;
}

void SetMode(const QString& strPath, mode_t nMode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), nMode), 0);
}

// Every test starts from empty hives.
class RegKeyTest : public ::testing::Test
{
protected:
    CTempRoot m_root;
};

} // namespace

TEST_F(RegKeyTest, ValuesKeepTheirTypeAndBytes)
{
    CRegKey key = Created(CRegKey::LocalMachine(), PRODUCT);
    const RegValue cases[] = {
        {"Hours", REG_DWORD, RegData::FromDword(0xFFFFFFFF)},
        {"Name", REG_SZ, RegData::FromString(u"Stra\u00DFe \u20AC")},
        {"Path", REG_EXPAND_SZ, RegData::FromString(u"%TEMP%\\x")},
        {"Block", REG_BINARY, QByteArray("\x00\x01\xFF", 3)},
        {"Empty", REG_BINARY, QByteArray()},
        {"List", REG_MULTI_SZ, RegData::FromMultiString({"a", "bc"})},
        {"", REG_SZ, RegData::FromString(u"the default value")},
        {"Odd", 0x1234, QByteArray("xyz")}, // a type this system never writes is kept too
    };
    for (const RegValue& value : cases)
        ASSERT_EQ(key.SetValue(value.strName, value.nType, value.data), ERROR_SUCCESS);

    QList<RegValue> stored;
    ASSERT_EQ(key.EnumValues(stored), ERROR_SUCCESS);
    ASSERT_EQ(stored.size(), std::size(cases));
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const RegValue& value = cases[i];
        EXPECT_EQ(stored[i].strName, value.strName);
        EXPECT_EQ(stored[i].nType, value.nType) << value.strName.toStdString();
        EXPECT_EQ(stored[i].data, value.data) << value.strName.toStdString();
    }
    // A null name is the default value as well.
    ASSERT_EQ(key.SetValue(QString(), REG_SZ, RegData::FromString(u"by a null name")), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(key.QueryValue(QString(), value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, RegData::FromString(u"by a null name"));
}

TEST_F(RegKeyTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    CRegKey key = Created(CRegKey::LocalMachine(), PRODUCT);
    ASSERT_EQ(key.SetValue(u"CheckDatabaseOnStartup", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(u"CHECKDATABASEONSTARTUP", REG_DWORD, RegData::FromDword(0)), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(u"\u00C4nderung", REG_DWORD, RegData::FromDword(7)), ERROR_SUCCESS);

    CRegKey other;
    ASSERT_EQ(other.Open(CRegKey::LocalMachine(), u"software\\TARVEX ag\\corvane"), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(other.QueryValue(u"checkdatabaseonstartup", value), ERROR_SUCCESS);
    EXPECT_EQ(value.strName, "CheckDatabaseOnStartup");
    EXPECT_EQ(value.data, RegData::FromDword(0));
    ASSERT_EQ(other.QueryValue(u"\u00E4NDERUNG", value), ERROR_SUCCESS);

    QList<RegValue> values;
    ASSERT_EQ(other.EnumValues(values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(SubKeys(Created(CRegKey::LocalMachine(), "SOFTWARE")), QStringList{"Tarvex AG"});
}

TEST_F(RegKeyTest, QueryGivesTheSizeOrAsksForMoreRoom)
{
    CRegKey key = Created(CRegKey::LocalMachine(), PRODUCT);
    const QByteArray text = RegData::FromString(u"abc");
    ASSERT_EQ(key.SetValue(u"Text", REG_SZ, text), ERROR_SUCCESS);

    DWORD nType = 0;
    DWORD cbData = 0;
    ASSERT_EQ(key.QueryValue(u"Text", &nType, nullptr, &cbData), ERROR_SUCCESS);
    EXPECT_EQ(nType, REG_SZ);
    EXPECT_EQ(cbData, 8u);

    DWORD nSmall = 0;
    cbData = sizeof nSmall;
    EXPECT_EQ(key.QueryValue(u"Text", &nType, &nSmall, &cbData), ERROR_MORE_DATA);
    EXPECT_EQ(cbData, 8u);

    char buffer[16] = {};
    cbData = sizeof buffer;
    ASSERT_EQ(key.QueryValue(u"Text", nullptr, buffer, &cbData), ERROR_SUCCESS);
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(cbData)), text);
}

TEST_F(RegKeyTest, FailuresGiveTheirWin32Codes)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    CRegKey doomed = Created(product, "Doomed");
    CRegKey readOnly;
    ASSERT_EQ(readOnly.Open(CRegKey::LocalMachine(), PRODUCT, KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(product.DeleteTree(u"Doomed"), ERROR_SUCCESS);

    struct Case
    {
        const char* pWhat;
        std::function<DWORD()> call;
        DWORD nExpected;
    };
    RegValue value;
    CRegKey scratch;
    const Case cases[] = {
        {"missing value", [&] { return product.QueryValue(u"Missing", value); }, ERROR_FILE_NOT_FOUND},
        {"missing key", [&] { return scratch.Open(product, u"Missing"); }, ERROR_FILE_NOT_FOUND},
        {"first component missing", [&] { return scratch.Open(CRegKey::LocalMachine(), u"NOPE\\X"); },
         ERROR_FILE_NOT_FOUND},
        {"deleting a missing value", [&] { return product.DeleteValue(u"Missing"); }, ERROR_FILE_NOT_FOUND},
        {"closed key, read", [&] { return CRegKey().QueryValue(u"x", value); }, ERROR_INVALID_HANDLE},
        {"closed key, write", [&] { return CRegKey().SetValue(u"x", REG_DWORD, RegData::FromDword(1)); },
         ERROR_INVALID_HANDLE},
        {"closed parent", [&] { return scratch.Create(CRegKey(), u"x"); }, ERROR_INVALID_HANDLE},
        {"write through a read handle",
         [&] { return readOnly.SetValue(u"x", REG_DWORD, RegData::FromDword(1)); }, ERROR_ACCESS_DENIED},
        {"deleted key, read", [&] { return doomed.QueryValue(u"x", value); }, ERROR_KEY_DELETED},
        {"deleted key, write", [&] { return doomed.SetValue(u"x", REG_DWORD, RegData::FromDword(1)); },
         ERROR_KEY_DELETED},
        {"below a deleted key", [&] { return scratch.Create(doomed, u"Sub"); }, ERROR_KEY_DELETED},
        {"deleting a missing tree", [&] { return product.DeleteTree(u"Missing"); }, ERROR_FILE_NOT_FOUND},
        {"computer outside the host model",
         [&] { return scratch.Open(CRegKey::Computer("PC9"), u"SOFTWARE"); }, ERROR_BAD_NETPATH},
        {"computer name that leaves the hosts folder",
         [&] { return scratch.Open(CRegKey::Computer("../registry"), u"SOFTWARE"); },
         ERROR_INVALID_COMPUTERNAME},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.nExpected) << c.pWhat;
}

TEST_F(RegKeyTest, AHiveWithoutWritePermissionIsReadOnlyForEveryone)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    ASSERT_EQ(product.SetValue(u"Hours", REG_DWORD, RegData::FromDword(24)), ERROR_SUCCESS);
    SetMode(Hive::Path(RegHive::Machine), 0444);

    CRegKey key;
    EXPECT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT, KEY_ALL_ACCESS), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.Create(CRegKey::LocalMachine(), PRODUCT + "\\New"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(product.SetValue(u"Hours", REG_DWORD, RegData::FromDword(1)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(product.DeleteValue(u"Hours"), ERROR_ACCESS_DENIED);

    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT, KEY_READ), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(key.QueryValue(u"Hours", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, RegData::FromDword(24));

    SetMode(Hive::Path(RegHive::Machine), 0);
    EXPECT_EQ(key.QueryValue(u"Hours", value), ERROR_ACCESS_DENIED);
}

TEST_F(RegKeyTest, HiveFilesAreCreatedForTheirWriters)
{
    Created(CRegKey::LocalMachine(), PRODUCT);
    Created(CRegKey::CurrentUser(), "Software\\TARVEX AG");
    Created(CRegKey::LocalMachine(), PRODUCT + "\\Volatile", REG_OPTION_VOLATILE);

    const QString strMachine = Hive::Path(RegHive::Machine);
    EXPECT_EQ(strMachine, Locations::MachineRoot() + "/registry/machine.hive");
    EXPECT_EQ(Hive::Path(RegHive::Volatile), Locations::RuntimeRoot() + "/registry/volatile.hive");
    EXPECT_EQ(Hive::Path(RegHive::User), Locations::UserConfigRoot() + "/user.hive");

    // Only the admin group (or, without one, the owner) may write the machine-wide hives.
    const bool bGroup = AdminGroupId().has_value();
    for (const QString& strPath : {strMachine, Hive::Path(RegHive::Volatile)}) {
        EXPECT_EQ(Mode(strPath), bGroup ? 0664u : 0644u) << strPath.toStdString();
        EXPECT_EQ(Mode(QFileInfo(strPath).absolutePath()), bGroup ? 02775u : 0755u);
    }
    EXPECT_EQ(Mode(Hive::Path(RegHive::User)), 0600u);
}

TEST_F(RegKeyTest, AComputerOfTheHostModelHasItsOwnHive)
{
    EXPECT_EQ(Hive::HostFolder("pc1"), Locations::MachineRoot() + "/hosts/PC1");
    EXPECT_EQ(Hive::Path(RegHive::Host, "pc1"), Locations::MachineRoot() + "/hosts/PC1/registry.hive");
    for (const char* pBad : {"", "..", "a/b", "a\\b", "x:y"})
        EXPECT_FALSE(Hive::ComputerFolderName(pBad)) << pBad;

    ASSERT_TRUE(Locations::EnsureFolder(Hive::HostFolder("pc1")));
    CRegKey remote = Created(CRegKey::Computer("PC1"), "SOFTWARE\\Remote");
    ASSERT_EQ(remote.SetValue(u"Where", REG_SZ, RegData::FromString(u"pc1")), ERROR_SUCCESS);
    EXPECT_TRUE(QFileInfo::exists(Hive::Path(RegHive::Host, "PC1")));

    CRegKey local;
    EXPECT_EQ(local.Open(CRegKey::LocalMachine(), u"SOFTWARE\\Remote"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SubKeys(CRegKey::Computer("pc1")), (QStringList{"SOFTWARE", "SYSTEM"}));
}

TEST_F(RegKeyTest, VolatileKeysLiveInTheVolatileHive)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    DWORD nDisposition = 0;
    CRegKey live;
    ASSERT_EQ(live.Create(product, u"Volatile", REG_OPTION_VOLATILE, KEY_ALL_ACCESS, &nDisposition),
              ERROR_SUCCESS);
    EXPECT_EQ(nDisposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(live.SetValue(u"ServiceMessageCount", REG_DWORD, RegData::FromDword(3)), ERROR_SUCCESS);
    // A key below a volatile key is volatile whatever its options say.
    Created(live, "Below");

    CRegKey inMachine;
    EXPECT_EQ(inMachine.Open(CRegKey::HiveRoot(RegHive::Machine), PRODUCT + "\\Volatile"),
              ERROR_FILE_NOT_FOUND);
    CRegKey inVolatile;
    ASSERT_EQ(inVolatile.Open(CRegKey::HiveRoot(RegHive::Volatile), PRODUCT + "\\Volatile\\Below"),
              ERROR_SUCCESS);

    // HKEY_LOCAL_MACHINE shows both hives as one tree.
    CRegKey again;
    ASSERT_EQ(again.Open(CRegKey::LocalMachine(), PRODUCT + "\\volatile"), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(again.QueryValue(u"ServiceMessageCount", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, RegData::FromDword(3));
    Created(product, "Ordinary");
    EXPECT_EQ(SubKeys(product), (QStringList{"Ordinary", "Volatile"}));

    ASSERT_EQ(again.Create(product, u"Volatile", REG_OPTION_VOLATILE, KEY_ALL_ACCESS, &nDisposition),
              ERROR_SUCCESS);
    EXPECT_EQ(nDisposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegKeyTest, AnOrdinaryKeyIsOpenedAsItIsWhenAskedForAsVolatile)
{
    CRegKey ordinary = Created(CRegKey::LocalMachine(), PRODUCT + "\\Volatile");
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    CRegKey key = Created(product, "Volatile", REG_OPTION_VOLATILE);
    ASSERT_EQ(key.SetValue(u"Kept", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);

    QDir(Locations::RuntimeRoot()).removeRecursively();
    RegValue value;
    EXPECT_EQ(ordinary.QueryValue(u"Kept", value), ERROR_SUCCESS);
    EXPECT_FALSE(QFileInfo::exists(Hive::Path(RegHive::Volatile)));
}

TEST_F(RegKeyTest, WipingTheRuntimeFolderEmptiesTheVolatileHive)
{
    CRegKey live = Created(CRegKey::LocalMachine(), PRODUCT + "\\Volatile", REG_OPTION_VOLATILE);
    ASSERT_EQ(live.SetValue(u"Counter", REG_DWORD, RegData::FromDword(9)), ERROR_SUCCESS);
    ASSERT_TRUE(QDir(Locations::RuntimeRoot()).removeRecursively());

    RegValue value;
    EXPECT_EQ(live.QueryValue(u"Counter", value), ERROR_KEY_DELETED);
    CRegKey key;
    EXPECT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT + "\\Volatile"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(SubKeys(CRegKey::HiveRoot(RegHive::Volatile)).isEmpty());

    // Made anew, the key works again, and the old handle with it.
    key = Created(CRegKey::LocalMachine(), PRODUCT + "\\Volatile", REG_OPTION_VOLATILE);
    EXPECT_EQ(live.QueryValue(u"Counter", value), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(key.SetValue(u"Counter", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
    ASSERT_EQ(live.QueryValue(u"Counter", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, RegData::FromDword(1));
}

TEST_F(RegKeyTest, DeleteTreeRemovesEverythingBelow)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    CRegKey deep = Created(product, "A\\B\\C");
    ASSERT_EQ(deep.SetValue(u"x", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
    CRegKey sibling = Created(product, "A]");
    Created(product, "AB");
    ASSERT_EQ(product.SetValue(u"Own", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);

    ASSERT_EQ(product.DeleteTree(u"a"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(product), (QStringList{"A]", "AB"}));
    RegValue value;
    EXPECT_EQ(deep.QueryValue(u"x", value), ERROR_KEY_DELETED);

    // Without a subkey only what is below goes; the key itself stays.
    ASSERT_EQ(product.DeleteTree({}), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(product).isEmpty());
    EXPECT_EQ(product.QueryValue(u"Own", value), ERROR_FILE_NOT_FOUND);
    CRegKey key;
    EXPECT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT), ERROR_SUCCESS);
}

TEST_F(RegKeyTest, ThreadsWritingAtOnceLoseNoWrite)
{
    constexpr int THREADS = 4;
    constexpr int WRITES = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            CRegKey key;
            if (key.Create(CRegKey::LocalMachine(), PRODUCT + "\\Threads") != ERROR_SUCCESS)
                return;
            for (int i = 0; i < WRITES; ++i)
                key.SetValue(QString("T%1-%2").arg(t).arg(i), REG_DWORD, RegData::FromDword(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    CRegKey key;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT + "\\Threads"), ERROR_SUCCESS);
    QList<RegValue> values;
    ASSERT_EQ(key.EnumValues(values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), THREADS * WRITES);
}

TEST(RegData, TextsNeverReadPastTheirBytes)
{
    struct Case
    {
        QByteArray data;
        QString strText;
        QStringList astrMulti;
    };
    const Case cases[] = {
        {RegData::FromString(u"abc"), "abc", {"abc"}},
        {QByteArray("a\0b\0", 4), "ab", {"ab"}},            // no terminator
        {QByteArray("a\0b\0c", 5), "ab", {"ab"}},           // odd size
        {QByteArray("a\0\0\0\0\0b\0\0\0", 10), "a", {"a"}}, // an empty string ends a list
        {RegData::FromMultiString({"x", "yz"}), "x", {"x", "yz"}},
        {QByteArray(), "", {}},
        {QByteArray("a", 1), "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegData::ToString(c.data), c.strText) << c.data.toHex().constData();
        EXPECT_EQ(RegData::ToMultiString(c.data), c.astrMulti) << c.data.toHex().constData();
    }
}
