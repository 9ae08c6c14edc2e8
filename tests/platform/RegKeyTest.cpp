/*
 * Tests CRegKey, a Win32-style registry kept in hive files. There is a machine hive, a volatile
 * hive under the runtime root that HKEY_LOCAL_MACHINE shows merged with it, a per-user hive, and
 * one hive for each host-model computer. Handles made by Create or Open are checked for Win32
 * error codes, case-insensitive names, file modes and what remains on disk. CRegistryBatch groups
 * a thread's changes into one commit that other threads see only afterwards, and it can nest.
 * Extra threads, another process and replaced hive files show that an open handle sees its key as
 * it is now.
 */
#include "platform/registry/RegKey.h"

#include "platform/Locations.h"
#include "platform/files/SharedFiles.h"

#include "tests/support/StoreAccess.h"
#include "tests/support/TempRoot.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

const QString PRODUCT = QStringLiteral("SOFTWARE\\Tarvex AG\\Corvane");

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns
// a value; after a failure the test goes on with a closed key, whose calls fail with
// ERROR_INVALID_HANDLE.
CRegKey Created(const CRegKey& parent, const QString& strPath, DWORD nOptions = REG_OPTION_NON_VOLATILE)
{
    CRegKey key;
    EXPECT_EQ(key.Create(parent, strPath, nOptions), ERROR_SUCCESS) << strPath.toStdString();
    return key;
}

// Same pattern: a failed enumeration is recorded and whatever astr holds is returned.
QStringList SubKeys(const CRegKey& key)
{
    QStringList astr;
    EXPECT_EQ(key.EnumSubKeys(astr), ERROR_SUCCESS);
    return astr;
}

// Keeps the setuid, setgid and sticky bits along with the permissions, which the 02775 folder
// check needs.
mode_t Mode(const QString& strPath)
{
    struct stat st;
    EXPECT_EQ(::stat(QFile::encodeName(strPath).constData(), &st), 0) << strPath.toStdString();
    return st.st_mode & 07777;
}

// The ASSERT only leaves this helper, so the calling test keeps running after a failed chmod, with
// the failure recorded.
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
    // The default value with an empty name and a type outside the REG_* constants must come back
    // unchanged too.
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
    // Comparing by index requires EnumValues to return the values in the order they were first
    // set.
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
    // The same value under other case: it replaces the data, yet the stored name keeps the
    // spelling set just before.
    ASSERT_EQ(key.SetValue(u"CHECKDATABASEONSTARTUP", REG_DWORD, RegData::FromDword(0)), ERROR_SUCCESS);
    // Checked below as ä against Ä, which shows that case folding goes beyond ASCII.
    ASSERT_EQ(key.SetValue(u"\u00C4nderung", REG_DWORD, RegData::FromDword(7)), ERROR_SUCCESS);

    CRegKey other;
    // Every path component is spelt with other case than at creation, so Open must match key names
    // without regard to case as well.
    ASSERT_EQ(other.Open(CRegKey::LocalMachine(), u"software\\TARVEX ag\\corvane"), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(other.QueryValue(u"checkdatabaseonstartup", value), ERROR_SUCCESS);
    EXPECT_EQ(value.strName, "CheckDatabaseOnStartup");
    EXPECT_EQ(value.data, RegData::FromDword(0));
    ASSERT_EQ(other.QueryValue(u"\u00E4NDERUNG", value), ERROR_SUCCESS);

    QList<RegValue> values;
    ASSERT_EQ(other.EnumValues(values), ERROR_SUCCESS);
    // Two, not three: both spellings of CheckDatabaseOnStartup are one value.
    EXPECT_EQ(values.size(), 2);
    // SOFTWARE still has a single subkey, spelt as at creation; the Open with other case made no
    // second one.
    EXPECT_EQ(SubKeys(Created(CRegKey::LocalMachine(), "SOFTWARE")), QStringList{"Tarvex AG"});
}

TEST_F(RegKeyTest, QueryGivesTheSizeOrAsksForMoreRoom)
{
    CRegKey key = Created(CRegKey::LocalMachine(), PRODUCT);
    const QByteArray text = RegData::FromString(u"abc");
    ASSERT_EQ(key.SetValue(u"Text", REG_SZ, text), ERROR_SUCCESS);

    DWORD nType = 0;
    DWORD cbData = 0;
    // A null data pointer asks only for type and size: "abc" in UTF-16 is three code units plus a
    // terminator, 4 × 2 = 8 bytes.
    ASSERT_EQ(key.QueryValue(u"Text", &nType, nullptr, &cbData), ERROR_SUCCESS);
    EXPECT_EQ(nType, REG_SZ);
    EXPECT_EQ(cbData, 8u);

    DWORD nSmall = 0;
    cbData = sizeof nSmall;
    // A 4-byte buffer is too small for 8 bytes, so the call fails with ERROR_MORE_DATA and puts
    // the size needed into cbData.
    EXPECT_EQ(key.QueryValue(u"Text", &nType, &nSmall, &cbData), ERROR_MORE_DATA);
    EXPECT_EQ(cbData, 8u);

    char buffer[16] = {};
    cbData = sizeof buffer;
    // A null type pointer is allowed; cbData comes back as the number of bytes written.
    ASSERT_EQ(key.QueryValue(u"Text", nullptr, buffer, &cbData), ERROR_SUCCESS);
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(cbData)), text);
}

TEST_F(RegKeyTest, FailuresGiveTheirWin32Codes)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    // doomed stays open while its key is deleted below, which the ERROR_KEY_DELETED cases rely on.
    CRegKey doomed = Created(product, "Doomed");
    CRegKey readOnly;
    // A KEY_READ handle on the same key, for the write-through-a-read-handle case.
    ASSERT_EQ(readOnly.Open(CRegKey::LocalMachine(), PRODUCT, KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(product.DeleteTree(u"Doomed"), ERROR_SUCCESS);

    struct Case
    {
        const char* pWhat;
        std::function<DWORD()> call;
        DWORD nExpected;
    };
    RegValue value;
    // Reused by several Open and Create cases, each of which is expected to fail.
    CRegKey scratch;
    // Each case is a lambda capturing by reference, so every call runs only in the loop below,
    // after all the setup above.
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
    // Only the hive file's mode changes; product was opened for writing before that.
    SetMode(Hive::Path(RegHive::Machine), 0444);

    CRegKey key;
    EXPECT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT, KEY_ALL_ACCESS), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.Create(CRegKey::LocalMachine(), PRODUCT + "\\New"), ERROR_ACCESS_DENIED);
    // Writes through the product handle opened before the chmod are refused too, so the file's
    // permission is checked at each operation and not only when a handle is opened.
    EXPECT_EQ(product.SetValue(u"Hours", REG_DWORD, RegData::FromDword(1)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(product.DeleteValue(u"Hours"), ERROR_ACCESS_DENIED);

    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT, KEY_READ), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(key.QueryValue(u"Hours", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, RegData::FromDword(24));

    // With mode 0 even the handle opened for reading fails, again checked at the call rather than
    // at Open.
    SetMode(Hive::Path(RegHive::Machine), 0);
    EXPECT_EQ(key.QueryValue(u"Hours", value), ERROR_ACCESS_DENIED);
}

TEST_F(RegKeyTest, HiveFilesAreCreatedForTheirWriters)
{
    Created(CRegKey::LocalMachine(), PRODUCT);
    Created(CRegKey::CurrentUser(), "Software\\TARVEX AG");
    // Makes the volatile hive's file exist so that its mode can be checked below.
    Created(CRegKey::LocalMachine(), PRODUCT + "\\Volatile", REG_OPTION_VOLATILE);

    const QString strMachine = Hive::Path(RegHive::Machine);
    EXPECT_EQ(strMachine, Locations::MachineRoot() + "/registry/machine.hive");
    EXPECT_EQ(Hive::Path(RegHive::Volatile), Locations::RuntimeRoot() + "/registry/volatile.hive");
    EXPECT_EQ(Hive::Path(RegHive::User), Locations::UserConfigRoot() + "/user.hive");

    // Only the admin group (or, without one, the owner) may open the machine-wide hives; their
    // folders may be listed. A runner outside the group cannot give them to it.
    const bool bGroup = AdminStoreMode() == 0660;
    for (const QString& strPath : {strMachine, Hive::Path(RegHive::Volatile)}) {
        EXPECT_EQ(Mode(strPath), bGroup ? 0660u : 0600u) << strPath.toStdString();
        EXPECT_EQ(Mode(QFileInfo(strPath).absolutePath()), bGroup ? 02775u : 0755u);
    }
    // The user hive is owner-only whatever the group.
    EXPECT_EQ(Mode(Hive::Path(RegHive::User)), 0600u);
}

TEST_F(RegKeyTest, AComputerOfTheHostModelHasItsOwnHive)
{
    // Computer names are upper-cased for their folder, so pc1 and PC1 name the same computer.
    EXPECT_EQ(Hive::HostFolder("pc1"), Locations::MachineRoot() + "/hosts/PC1");
    EXPECT_EQ(Hive::Path(RegHive::Host, "pc1"), Locations::MachineRoot() + "/hosts/PC1/registry.hive");
    // Empty, parent-folder and separator- or colon-bearing names are all refused as folder names,
    // which keeps a computer inside the hosts folder.
    for (const char* pBad : {"", "..", "a/b", "a\\b", "x:y"})
        EXPECT_FALSE(Hive::ComputerFolderName(pBad)) << pBad;

    // The host folder has to exist first; without one a computer name gives ERROR_BAD_NETPATH, as
    // the PC9 case shows.
    ASSERT_TRUE(Locations::EnsureFolder(Hive::HostFolder("pc1")));
    CRegKey remote = Created(CRegKey::Computer("PC1"), "SOFTWARE\\Remote");
    ASSERT_EQ(remote.SetValue(u"Where", REG_SZ, RegData::FromString(u"pc1")), ERROR_SUCCESS);
    EXPECT_TRUE(QFileInfo::exists(Hive::Path(RegHive::Host, "PC1")));

    CRegKey local;
    EXPECT_EQ(local.Open(CRegKey::LocalMachine(), u"SOFTWARE\\Remote"), ERROR_FILE_NOT_FOUND);
    // SYSTEM is listed although only SOFTWARE\Remote was created, so a new host hive starts with
    // it.
    EXPECT_EQ(SubKeys(CRegKey::Computer("pc1")), (QStringList{"SOFTWARE", "SYSTEM"}));
}

TEST_F(RegKeyTest, VolatileKeysLiveInTheVolatileHive)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    DWORD nDisposition = 0;
    CRegKey live;
    // The disposition says whether Create made the key or opened an existing one.
    ASSERT_EQ(live.Create(product, u"Volatile", REG_OPTION_VOLATILE, KEY_ALL_ACCESS, &nDisposition),
              ERROR_SUCCESS);
    EXPECT_EQ(nDisposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(live.SetValue(u"ServiceMessageCount", REG_DWORD, RegData::FromDword(3)), ERROR_SUCCESS);
    // A key below a volatile key is volatile whatever its options say.
    Created(live, "Below");

    CRegKey inMachine;
    // The machine hive alone has no such key: it lives only in the volatile hive, under the full
    // path of its ordinary parents.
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
    // Volatile was made before Ordinary yet is listed second, so the merged list is not in
    // creation order.
    EXPECT_EQ(SubKeys(product), (QStringList{"Ordinary", "Volatile"}));

    ASSERT_EQ(again.Create(product, u"Volatile", REG_OPTION_VOLATILE, KEY_ALL_ACCESS, &nDisposition),
              ERROR_SUCCESS);
    // Creating it again opens the volatile key already there.
    EXPECT_EQ(nDisposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegKeyTest, AnOrdinaryKeyIsOpenedAsItIsWhenAskedForAsVolatile)
{
    // An ordinary key at the same path, made first in the machine hive.
    CRegKey ordinary = Created(CRegKey::LocalMachine(), PRODUCT + "\\Volatile");
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    // The volatile option does not turn it volatile: Create opens the ordinary key, and the value
    // goes to the machine hive.
    CRegKey key = Created(product, "Volatile", REG_OPTION_VOLATILE);
    ASSERT_EQ(key.SetValue(u"Kept", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);

    // Wiping the runtime root leaves the value alone, and no volatile hive file is ever made.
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
    // The handle opened before the wipe reports its key deleted, not merely the value missing.
    EXPECT_EQ(live.QueryValue(u"Counter", value), ERROR_KEY_DELETED);
    CRegKey key;
    EXPECT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT + "\\Volatile"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(SubKeys(CRegKey::HiveRoot(RegHive::Volatile)).isEmpty());

    // Made anew, the key works again, and the old handle with it.
    key = Created(CRegKey::LocalMachine(), PRODUCT + "\\Volatile", REG_OPTION_VOLATILE);
    // Now only the value is missing, so the old handle finds the newly made key by its path.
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
    // Siblings whose names start with A, to show that DeleteTree matches whole key names rather
    // than a prefix of the path.
    CRegKey sibling = Created(product, "A]");
    Created(product, "AB");
    ASSERT_EQ(product.SetValue(u"Own", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);

    // Matched without regard to case, like every key name here.
    ASSERT_EQ(product.DeleteTree(u"a"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(product), (QStringList{"A]", "AB"}));
    RegValue value;
    // A handle to a deleted descendant reports ERROR_KEY_DELETED.
    EXPECT_EQ(deep.QueryValue(u"x", value), ERROR_KEY_DELETED);

    // Without a subkey only what is below goes; the key itself stays.
    ASSERT_EQ(product.DeleteTree({}), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(product).isEmpty());
    // The key's own values go too.
    EXPECT_EQ(product.QueryValue(u"Own", value), ERROR_FILE_NOT_FOUND);
    CRegKey key;
    EXPECT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT), ERROR_SUCCESS);
}

TEST_F(RegKeyTest, AFlushedHiveKeepsNoCopyOfAReplacedOrDeletedValue)
{
    // A readable marker that the hive files are searched for after each case.
    const QByteArray SECRET("Secret-Marker-0815");
    struct Case
    {
        const char* pWhat;
        QByteArray data;
        bool bDelete;
    };
    // A long value lives on overflow pages of its own.
    const Case cases[] = {
        {"a short value replaced", SECRET, false},
        {"a short value deleted", SECRET, true},
        {"a long value replaced", SECRET.repeated(500), false},
        {"a long value deleted", SECRET.repeated(500), true},
    };
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    const QString strHive = Hive::Path(RegHive::Machine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        ASSERT_EQ(product.SetValue(u"Other", REG_SZ, RegData::FromString(u"before")), ERROR_SUCCESS);
        ASSERT_EQ(product.SetValue(u"Secret", REG_BINARY, c.data), ERROR_SUCCESS);
        // Once in the hive file itself, once more in its log.
        ASSERT_EQ(product.Flush(), ERROR_SUCCESS);
        // Appending "!" gives a second version that still holds the marker and is replaced or
        // deleted before the next flush.
        ASSERT_EQ(product.SetValue(u"Secret", REG_BINARY, c.data + "!"), ERROR_SUCCESS);
        // Replacing writes filler of the same length as the data, so the old bytes must still be
        // overwritten.
        ASSERT_EQ(c.bDelete ? product.DeleteValue(u"Secret")
                            : product.SetValue(u"Secret", REG_BINARY, QByteArray(c.data.size(), 'x')),
                  ERROR_SUCCESS);
        ASSERT_EQ(product.Flush(), ERROR_SUCCESS);
        // Both the hive file and the -wal log beside it are searched.
        for (const QString& strFile : {strHive, strHive + "-wal"}) {
            QFile file(strFile);
            // A log that is not there holds nothing to find.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            EXPECT_FALSE(file.readAll().contains(SECRET)) << strFile.toStdString();
        }
        RegValue value;
        EXPECT_EQ(product.QueryValue(u"Secret", value), c.bDelete ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
        // Removes Secret so that the next case starts without it; in a delete case it is already
        // gone.
        ASSERT_EQ(product.DeleteValue(u"Secret"), c.bDelete ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
    }
}

TEST_F(RegKeyTest, ThreadsWritingAtOnceLoseNoWrite)
{
    constexpr int THREADS = 4;
    constexpr int WRITES = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // Each thread has its own handle and writes 50 names of its own, so the key must end with
        // 4 × 50 = 200 distinct values.
        threads.emplace_back([t] {
            CRegKey key;
            // A failure inside a thread is not asserted there; the final count shows it.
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
    // Data is UTF-16LE bytes: "a\0b\0" gives "ab", a trailing odd byte is dropped, one byte gives
    // nothing, and in the five-unit case the empty string after "a" stops reading before "b".
    // ToString stops at the first terminator, giving a list's first string.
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

namespace {

DWORD ReadDword(const CRegKey& key, QStringView strName, DWORD& nValue)
{
    // Reads into exactly four bytes; a larger value makes QueryValue fail with ERROR_MORE_DATA.
    DWORD cbValue = sizeof nValue;
    return key.QueryValue(strName, nullptr, &nValue, &cbValue);
}

// What another thread reads: it has connections of its own, outside this thread's batches.
DWORD ReadDwordInAnotherThread(const CRegKey& key, QStringView strName, DWORD& nValue)
{
    DWORD nResult = ERROR_SUCCESS;
    // Capturing by reference holds because the thread is joined before the function returns.
    std::thread([&] { nResult = ReadDword(key, strName, nValue); }).join();
    return nResult;
}

// Registry work in a thread of its own: its connections close when it ends, which writes
// everything back into the hive files, leaving their logs empty.
void InOwnThread(const std::function<void()>& work)
{
    std::thread(work).join();
}

} // namespace

TEST_F(RegKeyTest, ABatchMakesItsChangesAtOnceOnCommit)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    ASSERT_EQ(product.SetValue(u"Old", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
    {
        // Covers the changes made inside it, through product and through sub, until Commit.
        CRegistryBatch batch(product);
        ASSERT_EQ(product.SetValue(u"Hours", REG_DWORD, RegData::FromDword(24)), ERROR_SUCCESS);
        DWORD nCount = 0;
        // Count did not exist, so incrementing by 2 starts it at 2.
        ASSERT_EQ(product.IncrementValue(u"Count", 2, &nCount), ERROR_SUCCESS);
        EXPECT_EQ(nCount, 2u);
        CRegKey sub = Created(product, "Sub");
        ASSERT_EQ(sub.SetValue(u"Depth", REG_DWORD, RegData::FromDword(2)), ERROR_SUCCESS);
        ASSERT_EQ(product.DeleteValue(u"Old"), ERROR_SUCCESS);
        // Nothing to delete is no failure of the batch.
        EXPECT_EQ(product.DeleteValue(u"Missing"), ERROR_FILE_NOT_FOUND);

        // The batch sees its own changes, another thread none of them yet.
        DWORD nValue = 0;
        ASSERT_EQ(ReadDword(product, u"Hours", nValue), ERROR_SUCCESS);
        EXPECT_EQ(nValue, 24u);
        // Hours is missing for another thread and Old is still there: neither the batch's write
        // nor its delete is visible yet.
        EXPECT_EQ(ReadDwordInAnotherThread(product, u"Hours", nValue), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(ReadDwordInAnotherThread(product, u"Old", nValue), ERROR_SUCCESS);

        ASSERT_EQ(batch.Commit(), ERROR_SUCCESS);
        // A batch commits once; a second Commit fails with ERROR_INVALID_HANDLE.
        EXPECT_EQ(batch.Commit(), ERROR_INVALID_HANDLE);
    }
    DWORD nValue = 0;
    ASSERT_EQ(ReadDwordInAnotherThread(product, u"Hours", nValue), ERROR_SUCCESS);
    EXPECT_EQ(nValue, 24u);
    ASSERT_EQ(ReadDwordInAnotherThread(product, u"Count", nValue), ERROR_SUCCESS);
    EXPECT_EQ(nValue, 2u);
    // The delete made inside the batch took effect with the commit.
    EXPECT_EQ(ReadDwordInAnotherThread(product, u"Old", nValue), ERROR_FILE_NOT_FOUND);
    CRegKey sub;
    ASSERT_EQ(sub.Open(CRegKey::LocalMachine(), PRODUCT + "\\Sub"), ERROR_SUCCESS);
    ASSERT_EQ(ReadDwordInAnotherThread(sub, u"Depth", nValue), ERROR_SUCCESS);
}

TEST_F(RegKeyTest, ABatchWithAFailedChangeWritesNothing)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    ASSERT_EQ(product.SetValue(u"Text", REG_SZ, RegData::FromString(u"7")), ERROR_SUCCESS);
    CRegKey readOnly;
    ASSERT_EQ(readOnly.Open(CRegKey::LocalMachine(), PRODUCT, KEY_READ), ERROR_SUCCESS);

    struct Case
    {
        const char* pWhat;
        std::function<DWORD()> fail; // null: the batch ends without Commit
        DWORD nExpected;
    };
    const Case cases[] = {
        {"a value of a deleted key",
         [&] {
             CRegKey doomed = Created(product, "Doomed");
             EXPECT_EQ(product.DeleteTree(u"Doomed"), ERROR_SUCCESS);
             return doomed.SetValue(u"x", REG_DWORD, RegData::FromDword(1));
         },
         ERROR_KEY_DELETED},
        {"an increment of a text", [&] { return product.IncrementValue(u"Text"); }, ERROR_INVALID_DATA},
        {"a write through a read handle",
         [&] { return readOnly.SetValue(u"x", REG_DWORD, RegData::FromDword(1)); }, ERROR_ACCESS_DENIED},
        {"no commit", nullptr, ERROR_SUCCESS},
    };
    // Numbers the Next keys so that each case makes a new one.
    int nCase = 0;
    for (const Case& c : cases) {
        // Declared outside the batch so that its handle outlives the rollback and can be checked
        // below.
        CRegKey made;
        {
            CRegistryBatch batch(product);
            ASSERT_EQ(product.SetValue(u"Before", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
            made = Created(product, "Made");
            ASSERT_EQ(made.SetValue(u"Mine", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
            if (c.fail) {
                // The failing call returns its code, yet the batch goes on: After is still set,
                // and Commit then reports that same code and discards everything.
                EXPECT_EQ(c.fail(), c.nExpected) << c.pWhat;
                ASSERT_EQ(product.SetValue(u"After", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
                EXPECT_EQ(batch.Commit(), c.nExpected) << c.pWhat;
            }
        }
        RegValue value;
        // Before, After and Made are all gone: nothing of the batch was written, whether Commit
        // failed or never ran.
        EXPECT_EQ(product.QueryValue(u"Before", value), ERROR_FILE_NOT_FOUND) << c.pWhat;
        EXPECT_EQ(product.QueryValue(u"After", value), ERROR_FILE_NOT_FOUND) << c.pWhat;
        CRegKey key;
        EXPECT_EQ(key.Open(product, u"Made"), ERROR_FILE_NOT_FOUND) << c.pWhat;
        // The key made in the batch is gone for its handle too, even when a new key takes its
        // place in the hive.
        CRegKey next = Created(product, QStringLiteral("Next%1").arg(nCase++));
        ASSERT_EQ(next.SetValue(u"Mine", REG_DWORD, RegData::FromDword(2)), ERROR_SUCCESS);
        EXPECT_EQ(made.QueryValue(u"Mine", value), ERROR_KEY_DELETED) << c.pWhat;
    }
}

TEST_F(RegKeyTest, ABatchInsideAnotherUndoesOnlyItsOwnChanges)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    ASSERT_EQ(product.SetValue(u"Text", REG_SZ, RegData::FromString(u"7")), ERROR_SUCCESS);
    // The outer batch lasts to the end of the test; its changes are checked only after its Commit.
    CRegistryBatch outer(product);
    ASSERT_EQ(product.SetValue(u"Outer", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
    CRegKey made;
    {
        CRegistryBatch failed(product);
        ASSERT_EQ(product.SetValue(u"Undone", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
        made = Created(product, "Made");
        EXPECT_EQ(product.IncrementValue(u"Text"), ERROR_INVALID_DATA);
        // The inner Commit reports the increment's failure and undoes Undone and Made, but not
        // Outer.
        EXPECT_EQ(failed.Commit(), ERROR_INVALID_DATA);
    }
    // The key made in the undone batch is gone for its handle, though a new key takes its place.
    CRegKey next = Created(product, "Next");
    ASSERT_EQ(next.SetValue(u"Mine", REG_DWORD, RegData::FromDword(2)), ERROR_SUCCESS);
    RegValue value;
    EXPECT_EQ(made.QueryValue(u"Mine", value), ERROR_KEY_DELETED);
    {
        CRegistryBatch kept(product);
        ASSERT_EQ(product.SetValue(u"Kept", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
        EXPECT_EQ(kept.Commit(), ERROR_SUCCESS);
    }
    DWORD nValue = 0;
    // The inner batch committed into the outer one, so another thread does not see Kept until the
    // outer Commit.
    EXPECT_EQ(ReadDwordInAnotherThread(product, u"Kept", nValue), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(outer.Commit(), ERROR_SUCCESS);
    EXPECT_EQ(ReadDwordInAnotherThread(product, u"Outer", nValue), ERROR_SUCCESS);
    EXPECT_EQ(ReadDwordInAnotherThread(product, u"Kept", nValue), ERROR_SUCCESS);
    EXPECT_EQ(ReadDwordInAnotherThread(product, u"Undone", nValue), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegKeyTest, ABatchOfAHiveThatMayNotBeWrittenFailsAsAWhole)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    SetMode(Hive::Path(RegHive::Machine), 0444);
    CRegKey readOnly;
    ASSERT_EQ(readOnly.Open(CRegKey::LocalMachine(), PRODUCT, KEY_READ), ERROR_SUCCESS);
    // The batch is begun through a read-only handle on a hive whose file is read-only.
    CRegistryBatch batch(readOnly);
    // A write through another handle to the same key is refused, and Commit reports that failure
    // for the whole batch.
    EXPECT_EQ(product.SetValue(u"x", REG_DWORD, RegData::FromDword(1)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(batch.Commit(), ERROR_ACCESS_DENIED);
}

TEST_F(RegKeyTest, IncrementAddsToADword)
{
    CRegKey product = Created(CRegKey::LocalMachine(), PRODUCT);
    struct Case
    {
        const char* pWhat;
        std::optional<RegValue> before;
        DWORD nDelta;
        DWORD nExpected;
        RegValue after;
    };
    // Eight zero bytes: a REG_DWORD whose size is not four.
    const QByteArray wide(8, '\0');
    // 0xFFFFFFFF + 2 wraps modulo 2^32 to 1; a text, four bytes of REG_BINARY and a DWORD of the
    // wrong size are refused with ERROR_INVALID_DATA and left as they were.
    const Case cases[] = {
        {"a missing value", std::nullopt, 1, ERROR_SUCCESS, {"", REG_DWORD, RegData::FromDword(1)}},
        {"a DWORD",
         RegValue{"", REG_DWORD, RegData::FromDword(41)},
         1,
         ERROR_SUCCESS,
         {"", REG_DWORD, RegData::FromDword(42)}},
        {"past the largest DWORD",
         RegValue{"", REG_DWORD, RegData::FromDword(0xFFFFFFFF)},
         2,
         ERROR_SUCCESS,
         {"", REG_DWORD, RegData::FromDword(1)}},
        {"a text",
         RegValue{"", REG_SZ, RegData::FromString(u"7")},
         1,
         ERROR_INVALID_DATA,
         {"", REG_SZ, RegData::FromString(u"7")}},
        {"four bytes of another type",
         RegValue{"", REG_BINARY, RegData::FromDword(7)},
         1,
         ERROR_INVALID_DATA,
         {"", REG_BINARY, RegData::FromDword(7)}},
        {"a DWORD of eight bytes",
         RegValue{"", REG_DWORD, wide},
         1,
         ERROR_INVALID_DATA,
         {"", REG_DWORD, wide}},
    };
    int nCase = 0;
    for (const Case& c : cases) {
        // A fresh name for each case, so no case sees another's value.
        const QString strName = QStringLiteral("Counter%1").arg(nCase++);
        if (c.before) {
            ASSERT_EQ(product.SetValue(strName, c.before->nType, c.before->data), ERROR_SUCCESS);
        }
        DWORD nNew = 0;
        // Passed in lower case to check that the name is matched without regard to case.
        EXPECT_EQ(product.IncrementValue(strName.toLower(), c.nDelta, &nNew), c.nExpected) << c.pWhat;
        RegValue value;
        ASSERT_EQ(product.QueryValue(strName, value), ERROR_SUCCESS) << c.pWhat;
        EXPECT_EQ(value.nType, c.after.nType) << c.pWhat;
        EXPECT_EQ(value.data, c.after.data) << c.pWhat;
        // An existing value keeps its spelling.
        EXPECT_EQ(value.strName, c.before ? strName : strName.toLower()) << c.pWhat;
        // nNew is checked only on success, where it holds the stored result.
        if (c.nExpected == ERROR_SUCCESS) {
            EXPECT_EQ(RegData::FromDword(nNew), c.after.data) << c.pWhat;
        }
    }
    CRegKey readOnly;
    ASSERT_EQ(readOnly.Open(CRegKey::LocalMachine(), PRODUCT, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(readOnly.IncrementValue(u"Counter0"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CRegKey().IncrementValue(u"Counter0"), ERROR_INVALID_HANDLE);
}

TEST_F(RegKeyTest, ThreadsIncrementingOneValueLoseNoIncrement)
{
    // As in the alarms service: one thread counts one at a time, the other in batches.
    constexpr int INCREMENTS = 200;
    constexpr int BATCH = 10;
    Created(CRegKey::LocalMachine(), PRODUCT);
    // The counts each thread got back, one vector per thread, so no locking is needed.
    std::vector<DWORD> anSeen[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([t, &anSeen] {
            CRegKey key;
            if (key.Open(CRegKey::LocalMachine(), PRODUCT, KEY_ALL_ACCESS) != ERROR_SUCCESS)
                return;
            for (int i = 0; i < INCREMENTS;) {
                // Thread 1 wraps every 10 increments in a batch and commits them together; thread
                // 0 increments one at a time.
                std::optional<CRegistryBatch> batch;
                if (t == 1)
                    batch.emplace(key);
                // i advances with n, so each thread makes 200 increments in all, and thread 1
                // makes them in 20 batches.
                for (int n = 0; n < (batch ? BATCH : 1); ++n, ++i) {
                    DWORD nValue = 0;
                    if (key.IncrementValue(u"AlarmAnalysed", 1, &nValue) == ERROR_SUCCESS)
                        anSeen[t].push_back(nValue);
                }
                // A failed commit ends the thread, and the totals below then fall short.
                if (batch && batch->Commit() != ERROR_SUCCESS)
                    return;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    CRegKey key;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT), ERROR_SUCCESS);
    DWORD nValue = 0;
    ASSERT_EQ(ReadDword(key, u"AlarmAnalysed", nValue), ERROR_SUCCESS);
    // 2 × 200 = 400 if no increment was lost.
    EXPECT_EQ(nValue, DWORD(2 * INCREMENTS));
    // Every increment saw a count of its own.
    std::vector<DWORD> anAll = anSeen[0];
    anAll.insert(anAll.end(), anSeen[1].begin(), anSeen[1].end());
    std::sort(anAll.begin(), anAll.end());
    ASSERT_EQ(anAll.size(), size_t(2 * INCREMENTS));
    // Sorted, the counts must be exactly 1 to 400, which shows that no two increments got the same
    // count.
    for (size_t i = 0; i < anAll.size(); ++i)
        ASSERT_EQ(anAll[i], DWORD(i + 1));
}

TEST_F(RegKeyTest, KeysChangedElsewhereAreSeenAsTheyAreNow)
{
    // Changes to the machine hive: {"delete", key} or {"set", key, name, dword}.
    const auto changeHere = [](const QStringList& astrChange) {
        // Works through the machine hive's root directly, not through the merged
        // HKEY_LOCAL_MACHINE view.
        CRegKey root = CRegKey::HiveRoot(RegHive::Machine);
        if (astrChange[0] == u"delete") {
            EXPECT_EQ(root.DeleteTree(astrChange[1]), ERROR_SUCCESS);
            return;
        }
        CRegKey key = Created(root, astrChange[1]);
        EXPECT_EQ(key.SetValue(astrChange[2], REG_DWORD, RegData::FromDword(astrChange[3].toUInt())),
                  ERROR_SUCCESS);
    };
    struct Case
    {
        const char* pWhat;
        std::function<void(const QStringList&)> change;
    };
    const Case cases[] = {
        {"another handle", changeHere},
        {"another thread",
         [&](const QStringList& astrChange) { InOwnThread([&] { changeHere(astrChange); }); }},
        {"another process",
         [](QStringList astrChange) {
             // The external tool takes the value's type before the data, so "dword" goes in at
             // index 3, giving machine set, key, Count, dword, 5.
             if (astrChange[0] == u"set")
                 astrChange.insert(3, QStringLiteral("dword"));
             const ToolResult result =
                 RunTool(QStringLiteral("tarvex-reg"), QStringList{"machine"} + astrChange);
             EXPECT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
         }},
    };
    int nCase = 0;
    for (const Case& c : cases) {
        const QString strParent = PRODUCT + QStringLiteral("\\Case%1").arg(nCase++);
        // The key is the hive's newest: a key made after it is deleted takes its id.
        CRegKey key = Created(CRegKey::LocalMachine(), strParent + "\\Key");
        ASSERT_EQ(key.SetValue(u"Count", REG_DWORD, RegData::FromDword(1)), ERROR_SUCCESS);
        DWORD nValue = 0;
        ASSERT_EQ(ReadDword(key, u"Count", nValue), ERROR_SUCCESS);

        // Other is made right after Key is deleted and so takes its id; the handle must still
        // report its key deleted rather than read Other's Count.
        c.change({"delete", strParent + "\\Key"});
        c.change({"set", strParent + "\\Other", "Count", "5"});
        EXPECT_EQ(ReadDword(key, u"Count", nValue), ERROR_KEY_DELETED) << c.pWhat;
        EXPECT_EQ(key.SetValue(u"Count", REG_DWORD, RegData::FromDword(2)), ERROR_KEY_DELETED) << c.pWhat;
        EXPECT_EQ(key.IncrementValue(u"Count"), ERROR_KEY_DELETED) << c.pWhat;

        // Made anew under the same path, the key is found again through the old handle.
        c.change({"set", strParent + "\\Key", "Count", "7"});
        ASSERT_EQ(ReadDword(key, u"Count", nValue), ERROR_SUCCESS) << c.pWhat;
        EXPECT_EQ(nValue, 7u) << c.pWhat;
        c.change({"set", strParent + "\\Key", "Count", "8"});
        ASSERT_EQ(ReadDword(key, u"Count", nValue), ERROR_SUCCESS) << c.pWhat;
        EXPECT_EQ(nValue, 8u) << c.pWhat;
        // The increment acts on the current value 8, giving 9.
        ASSERT_EQ(key.IncrementValue(u"Count", 1, &nValue), ERROR_SUCCESS) << c.pWhat;
        EXPECT_EQ(nValue, 9u) << c.pWhat;

        CRegKey other;
        ASSERT_EQ(other.Open(CRegKey::LocalMachine(), strParent + "\\Other"), ERROR_SUCCESS) << c.pWhat;
        ASSERT_EQ(ReadDword(other, u"Count", nValue), ERROR_SUCCESS) << c.pWhat;
        // Other keeps its 5, so nothing done through key reached it.
        EXPECT_EQ(nValue, 5u) << c.pWhat;
    }
}

TEST_F(RegKeyTest, AHiveFileReplacedAfterOpeningIsCheckedAgain)
{
    const QString strHive = Hive::Path(RegHive::Machine);
    const QString strFolder = QFileInfo(strHive).absolutePath();
    // SPARE's host folder must exist before its hive can be made.
    ASSERT_TRUE(Locations::EnsureFolder(Hive::HostFolder("SPARE")));
    // Run in a thread of its own so both hives are written back to their files before those files
    // are copied.
    InOwnThread([] {
        ASSERT_EQ(Created(CRegKey::LocalMachine(), PRODUCT)
                      .SetValue(u"Where", REG_SZ, RegData::FromString(u"first")),
                  ERROR_SUCCESS);
        ASSERT_EQ(Created(CRegKey::Computer("SPARE"), PRODUCT)
                      .SetValue(u"Where", REG_SZ, RegData::FromString(u"spare")),
                  ERROR_SUCCESS);
    });

    struct Case
    {
        const char* pWhat;
        mode_t nMode;
        bool bLink; // the hive's name becomes a link to the file
        DWORD nRead;
        DWORD nWrite;
    };
    const Case cases[] = {
        {"a read-only file", 0444, false, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
        {"an unreadable file", 0, false, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"a link to an unreadable file", 0, true, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"a link to a writable file", 0644, true, ERROR_SUCCESS, ERROR_SUCCESS},
    };
    int nCase = 0;
    for (const Case& c : cases) {
        // Each case starts from the first hive, read (and so connected to) through the handle.
        const QString strFirst = strFolder + QStringLiteral("/first.hive");
        // first.hive is copied once, from the hive as written above; every case restores the hive
        // from it.
        if (nCase == 0) {
            ASSERT_TRUE(QFile::copy(strHive, strFirst));
        }
        // QFile::copy will not overwrite an existing file, so the hive is removed first.
        QFile::remove(strHive);
        ASSERT_TRUE(QFile::copy(strFirst, strHive));
        CRegKey key;
        ASSERT_EQ(key.Open(CRegKey::LocalMachine(), PRODUCT, KEY_ALL_ACCESS), ERROR_SUCCESS) << c.pWhat;
        RegValue value;
        ASSERT_EQ(key.QueryValue(u"Where", value), ERROR_SUCCESS) << c.pWhat;
        ASSERT_EQ(RegData::ToString(value.data), "first");

        const QString strOther = strFolder + QStringLiteral("/other%1.hive").arg(nCase++);
        // A copy of the SPARE hive, whose Where reads "spare", becomes the replacement.
        ASSERT_TRUE(QFile::copy(Hive::Path(RegHive::Host, "SPARE"), strOther));
        SetMode(strOther, c.nMode);
        const QString strNew = strFolder + QStringLiteral("/new.hive");
        if (c.bLink) {
            // SetMode went to strOther, so in the link cases the mode is that of the link's
            // target.
            ASSERT_TRUE(QFile::link(strOther, strNew));
        } else {
            ASSERT_TRUE(QFile::rename(strOther, strNew));
        }
        // POSIX rename replaces the existing hive name in one step, where QFile::rename would
        // refuse an existing target.
        ASSERT_EQ(::rename(QFile::encodeName(strNew).constData(), QFile::encodeName(strHive).constData()), 0);

        // The handle must see the new file and its permissions: reading works unless the mode is
        // 0, and writing only with 0644.
        EXPECT_EQ(key.QueryValue(u"Where", value), c.nRead) << c.pWhat;
        if (c.nRead == ERROR_SUCCESS) {
            EXPECT_EQ(RegData::ToString(value.data), "spare") << c.pWhat;
        }
        EXPECT_EQ(key.SetValue(u"Where", REG_SZ, RegData::FromString(u"written")), c.nWrite) << c.pWhat;
    }
}

TEST_F(RegKeyTest, ClosingTheThreadsHivesLetsGoOfTheirFiles)
{
    const auto heldOpen = [](const QString& strFile) {
        // Each entry in /proc/self/fd is a link to a file that this process holds open.
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& fd :
             fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() == strFile)
                return true;
        }
        return false;
    };
    CRegKey key = Created(CRegKey::LocalMachine(), PRODUCT);
    ASSERT_EQ(key.SetValue(u"Kept", REG_DWORD, RegData::FromDword(7)), ERROR_SUCCESS);
    // Canonical because the fd links name resolved paths; empty if the file is missing.
    const QString strHive = QFileInfo(Hive::Path(RegHive::Machine)).canonicalFilePath();
    ASSERT_FALSE(strHive.isEmpty());
    ASSERT_TRUE(heldOpen(strHive));

    // Closes this thread's connections to its hive files; key stays usable, as the query below
    // shows.
    CRegKey::CloseThreadHives();
    EXPECT_FALSE(heldOpen(strHive));

    // The next operation connects again.
    RegValue value;
    ASSERT_EQ(key.QueryValue(u"Kept", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, RegData::FromDword(7));
    EXPECT_TRUE(heldOpen(strHive));
}
