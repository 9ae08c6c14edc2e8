/*
 * Tests CMD5 and the stored password digest built on it. Md5Hex feeds bytes in pieces of a chosen
 * size to show that Init, Update and Final give the standard digest however the input is split.
 * OpensslMd5Hex gets a second opinion from the openssl command. StoredForm rebuilds the stored
 * text independently, so the salted password digest is checked as MD5 of a fixed salt text
 * followed by the password's low bytes, printed as eight byte-swapped 16-bit hex words.
 */
#include "Common/MD5.h"

#include "tests/support/QtPrinters.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

QString Md5Hex(const QByteArray& bytes, size_t nPiece)
{
    CMD5 md5;
    md5.Init();
    // Pieces of 1, 7, 64 and 1000 bytes straddle and match the 64-byte block boundary. The last
    // piece is shortened to what remains.
    for (qsizetype i = 0; i < bytes.size(); i += nPiece)
        md5.Update(bytes.constData() + i, std::min<size_t>(nPiece, bytes.size() - i));
    std::uint8_t abDigest[CMD5::DIGEST_SIZE] = {};
    md5.Final(abDigest);
    // The 16 digest bytes become 32 lowercase hex digits, the form of the reference vectors.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(abDigest), 16).toHex());
}

// MD5 of the bytes by a second implementation: the openssl command.
QString OpensslMd5Hex(const QByteArray& bytes)
{
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(bytes);
    // Closing flushes the bytes before openssl reads the file; QTemporaryFile keeps the file until
    // the object goes.
    file.close();
    QProcess process;
    process.start(QStringLiteral("openssl"),
                  {QStringLiteral("dgst"), QStringLiteral("-md5"), QStringLiteral("-r"), file.fileName()});
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitCode(), 0);
    // With -r, openssl prints the digest, a space and the file name; the first field is the
    // digest.
    return QString::fromLatin1(process.readAllStandardOutput()).section(u' ', 0, 0);
}

// The stored form from a hex digest, written here without the class: each 16-bit word is read
// little-endian, so its two bytes swap places.
QString StoredForm(const QString& strHex)
{
    QStringList astrWords;
    for (int i = 0; i < 8; ++i)
        astrWords.append((strHex.mid(4 * i + 2, 2) + strHex.mid(4 * i, 2)).toUpper());
    // Eight words of four digits and seven dashes make the 39 characters the tests expect.
    return astrWords.join(u'-');
}

QString Digest(const QString& strPassword)
{
    CMD5 md5;
    QString strDigest;
    md5.DigestPassword(CMD5::PasswordBytes(strPassword).constData(), strDigest);
    return strDigest;
}

const QByteArray SALTS = "Quiet harbour lamps glow amber.Velvet compass drifts over granite!";

} // namespace

TEST(MD5, MatchesTheVectorsOfRfc1321InAnyPieces)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [pszInput, pszDigest] : vectors) {
        // Each input is hashed in four piece sizes, all of which must give the same vector.
        SCOPED_TRACE(pszInput);
        for (size_t nPiece : {size_t(1), size_t(7), size_t(64), size_t(1000)})
            EXPECT_EQ(Md5Hex(pszInput, nPiece), QLatin1String(pszDigest));
    }
}

TEST(MD5, SaltedDigestIsTheSaltsThenThePasswordInTheStoredForm)
{
    static const QRegularExpression form(QStringLiteral("^([0-9A-F]{4}-){7}[0-9A-F]{4}$"));
    for (const char* pszPassword : {"", "secret", "Correct Horse Battery Staple 2026!"}) {
        SCOPED_TRACE(pszPassword);
        const QString strDigest = Digest(QString::fromLatin1(pszPassword));
        EXPECT_EQ(strDigest.size(), 39);
        EXPECT_TRUE(form.match(strDigest).hasMatch()) << strDigest.toStdString();
        // The stored digest must equal the second implementation's MD5 of the salts followed by
        // the password, put into the stored form.
        EXPECT_EQ(strDigest, StoredForm(OpensslMd5Hex(SALTS + pszPassword)));
    }
}

TEST(MD5, PasswordsEnterAsTheLowEightBitsUpToTheFirstZero)
{
    // U+0100 has no low bits: it ends the text.
    EXPECT_EQ(Digest(QStringLiteral("ab\u0100cd")), Digest(QStringLiteral("ab")));
    // Anything after the ending character is ignored, so "cd" and "xy" give one digest.
    EXPECT_EQ(Digest(QStringLiteral("ab\u0100cd")), Digest(QStringLiteral("ab\u0100xy")));
    // U+0141 and U+0041 share their low bits.
    EXPECT_EQ(Digest(QStringLiteral("\u0141bc")), Digest(QStringLiteral("Abc")));
    // A Latin-1 letter enters as its single byte, such as 0xE9, never as UTF-8.
    EXPECT_EQ(Digest(QStringLiteral("\u00E9t\u00E9")), StoredForm(OpensslMd5Hex(SALTS + "\xE9t\xE9")));
    EXPECT_NE(Digest(QStringLiteral("abc")), Digest(QStringLiteral("abd")));
}

TEST(MD5, DigestTextWritesLittleEndianWordsZeroPadded)
{
    const std::uint8_t abDigest[16] = {0x01, 0x00, 0xAB, 0xCD, 0x00, 0x00, 0xFF, 0xFF,
                                       0x0F, 0x00, 0x10, 0x00, 0x34, 0x12, 0x00, 0x0A};
    // Each byte pair is printed high byte first: 01 00 gives "0001", 00 0A gives "0A00", and
    // leading zeros are kept.
    EXPECT_EQ(CMD5::DigestText(abDigest), QStringLiteral("0001-CDAB-0000-FFFF-000F-0010-1234-0A00"));
}
