/*
 * Tests the machine-scoped CryptProtectData and CryptUnprotectData pair. Protected bytes must come
 * back exactly, must not show the plain text and must differ between two calls. The first protect
 * call must write a 32-byte machine key at ProtectedData::KeyPath() that only the owner or the
 * admin group can read. Altered, truncated, empty or foreign-key input must be refused with
 * ERROR_INVALID_DATA and must leave the output as it was. A call without
 * CRYPTPROTECT_LOCAL_MACHINE must fail with ERROR_NOT_SUPPORTED.
 */
#include "platform/crypto/ProtectedData.h"

#include "platform/files/SharedFiles.h"
#include "platform/win32/LastError.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every call here that should succeed passes both flags; OnlyMachineScopeIsOffered drops
// CRYPTPROTECT_LOCAL_MACHINE to show that the flag is required.
constexpr DWORD FLAGS = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;

TEST(ProtectedDataTest, ProtectedBytesComeBackAndShowNothingOfThePlainText)
{
    // The explicit size 27 keeps the embedded NUL, the tail after it and the literal's closing
    // NUL, so the round trip must be exact for binary data, not just up to the first zero byte.
    const QByteArray plain("DSN=x;PWD=very secret\0tail", 27);
    QByteArray first, second;
    ASSERT_TRUE(CryptProtectData(plain, FLAGS, first));
    ASSERT_TRUE(CryptProtectData(plain, FLAGS, second));
    EXPECT_FALSE(first.contains("secret"));
    EXPECT_NE(first, second); // a fresh nonce each time

    for (const QByteArray& protectedData : {first, second}) {
        QByteArray back;
        ASSERT_TRUE(CryptUnprotectData(protectedData, FLAGS, back));
        EXPECT_EQ(back, plain);
    }
    QByteArray empty;
    ASSERT_TRUE(CryptProtectData({}, FLAGS, empty));
    // Starts non-empty, so the check below shows that unprotecting an empty value clears the
    // output rather than leaving it as it was.
    QByteArray emptyBack("x");
    ASSERT_TRUE(CryptUnprotectData(empty, FLAGS, emptyBack));
    EXPECT_TRUE(emptyBack.isEmpty());
}

TEST(ProtectedDataTest, TheMachineKeyIsMadeOnceAndOnlyTheAdminGroupMayReadIt)
{
    const QString strKey = ProtectedData::KeyPath();
    EXPECT_FALSE(QFile::exists(strKey));
    QByteArray out;
    ASSERT_TRUE(CryptProtectData("a", FLAGS, out));
    // An unreadable key yields an empty array, which fails the size check instead of ending the
    // test.
    const QByteArray key = [&] {
        QFile file(strKey);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_EQ(key.size(), 32);
    ASSERT_TRUE(CryptProtectData("b", FLAGS, out));
    QFile again(strKey);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), key);

    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(strKey).constData(), &st), 0);
    // The expected mode depends on the group the file ended up in: 0640 when it belongs to the
    // admin group, 0600 otherwise.
    if (const std::optional<gid_t> group = AdminGroupId(); group && st.st_gid == *group)
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    else
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_mode & 0007, 0u);
}

TEST(ProtectedDataTest, AlteredForeignOrKeylessValuesAreRefused)
{
    QByteArray good;
    ASSERT_TRUE(CryptProtectData("the value", FLAGS, good));

    struct Case
    {
        const char* pszWhat;
        QByteArray bytes;
    };
    QByteArray flipped = good;
    // Flipping bit 0x40 of byte 10 changes one body byte and keeps the length.
    flipped[10] = char(flipped[10] ^ 0x40);
    QByteArray tag = good;
    tag[tag.size() - 1] = char(tag[tag.size() - 1] ^ 0x01);
    QByteArray header = good;
    header[0] = 'X';
    const Case cases[] = {
        {"a changed byte", flipped},  {"a changed tag", tag},    {"another format", header},
        {"too short", good.left(20)}, {"nothing", QByteArray()},
    };
    for (const Case& c : cases) {
        QByteArray plain("untouched");
        // Cleared first, so the code checked below must come from this call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CryptUnprotectData(c.bytes, FLAGS, plain)) << c.pszWhat;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.pszWhat;
        EXPECT_EQ(plain, "untouched") << c.pszWhat;
    }

    // Another machine's key: the value cannot be read, and reading makes no new key.
    ASSERT_TRUE(QFile::remove(ProtectedData::KeyPath()));
    QByteArray plain;
    EXPECT_FALSE(CryptUnprotectData(good, FLAGS, plain));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(QFile::exists(ProtectedData::KeyPath()));
    // Protecting again makes a new key, so the old value now meets a different key rather than
    // none.
    QByteArray other;
    ASSERT_TRUE(CryptProtectData("other", FLAGS, other));
    EXPECT_FALSE(CryptUnprotectData(good, FLAGS, plain));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

TEST(ProtectedDataTest, OnlyMachineScopeIsOffered)
{
    QByteArray out;
    EXPECT_FALSE(CryptProtectData("x", CRYPTPROTECT_UI_FORBIDDEN, out));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

} // namespace
