#include "console/admin/agents/Blowfish.h"

#include "tests/support/QtPrinters.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// The published CBC test vector of the Blowfish reference implementation: a 16-byte key, the
// text "7654321 Now is the time for " with its NUL, zero-padded to 32 bytes.
const QByteArray VECTOR_KEY = QByteArray::fromHex("0123456789ABCDEFF0E1D2C3B4A59687");
const CBlowfish::IV VECTOR_IV = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
const QByteArray VECTOR_PLAIN = QByteArray("7654321 Now is the time for ") + QByteArray(4, '\0');
const QByteArray VECTOR_CIPHER =
    QByteArray::fromHex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");

TEST(BlowfishTest, EncryptsAndDecryptsThePublishedVectorInPlace)
{
    const CBlowfish cipher(VECTOR_KEY.constData(), VECTOR_KEY.size(), VECTOR_IV);
    QByteArray data = VECTOR_PLAIN;
    ASSERT_TRUE(cipher.Encrypt(data.data(), data.size()));
    EXPECT_EQ(data, VECTOR_CIPHER);
    // Every message starts its chain from the vector again: a second message is not chained on.
    QByteArray again = VECTOR_PLAIN;
    ASSERT_TRUE(cipher.Encrypt(again.data(), again.size()));
    EXPECT_EQ(again, VECTOR_CIPHER);
    ASSERT_TRUE(cipher.Decrypt(data.data(), data.size()));
    EXPECT_EQ(data, VECTOR_PLAIN);
}

TEST(BlowfishTest, RefusesPartialBlocksAndLeavesTheDataAlone)
{
    const CBlowfish cipher(VECTOR_KEY.constData(), VECTOR_KEY.size(), VECTOR_IV);
    for (const int nLength : {1, 7, 13, 31}) {
        QByteArray data = VECTOR_PLAIN.first(nLength);
        EXPECT_FALSE(cipher.Encrypt(data.data(), data.size())) << nLength;
        EXPECT_FALSE(cipher.Decrypt(data.data(), data.size())) << nLength;
        EXPECT_EQ(data, VECTOR_PLAIN.first(nLength)) << nLength;
    }
    QByteArray empty;
    EXPECT_TRUE(cipher.Encrypt(empty.data(), 0));
}

} // namespace
