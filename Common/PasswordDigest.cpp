/*
 * Make derives a 32-byte key from a fresh 16-byte salt and writes it in the text form. Verify
 * parses that form back and derives again with the stored salt and count. It falls back to the MD5
 * text only when the stored text is not of the current form. Both paths end in SameBytes, which
 * refuses empty arrays, so a failure anywhere yields no match.
 */
#include "Common/PasswordDigest.h"

#include "Common/MD5.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr QStringView PREFIX = u"$pbkdf2-sha256$";
// A stored count below this was not written by this version; far above it a damaged file would
// hold the GUI for minutes.
constexpr int MAX_ITERATIONS = 100000000;

// Returns empty when OpenSSL reports failure. SameBytes then rejects the empty key, so a failed
// derivation never matches.
QByteArray DeriveKey(const QString& strPassword, const QByteArray& salt, int nIterations)
{
    const QByteArray password = strPassword.toUtf8();
    QByteArray key(CPasswordDigest::KEY_SIZE, '\0');
    const int nOk = PKCS5_PBKDF2_HMAC(
        password.constData(), static_cast<int>(password.size()),
        reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()), nIterations,
        EVP_sha256(), static_cast<int>(key.size()), reinterpret_cast<unsigned char*>(key.data()));
    return nOk == 1 ? key : QByteArray();
}

bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    // CRYPTO_memcmp takes the same time whichever byte differs. The sizes are checked first
    // because it reads a.size() bytes of both arrays.
    return a.size() == b.size() && !a.isEmpty() && CRYPTO_memcmp(a.constData(), b.constData(), a.size()) == 0;
}

struct PARSED
{
    int nIterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool Parse(const QString& strStored, PARSED& parsed)
{
    if (!strStored.startsWith(PREFIX))
        return false;
    // Base64 never contains '$', so a well-formed rest splits into exactly the count, the salt and
    // the key.
    const QStringList astrParts = strStored.mid(PREFIX.size()).split(u'$');
    if (astrParts.size() != 3)
        return false;
    bool bOk = false;
    parsed.nIterations = astrParts[0].toInt(&bOk);
    if (!bOk || parsed.nIterations < CPasswordDigest::ITERATIONS || parsed.nIterations > MAX_ITERATIONS)
        return false;
    const auto salt =
        QByteArray::fromBase64Encoding(astrParts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(astrParts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The key must decode to exactly KEY_SIZE (32) bytes, the size DeriveKey writes; the salt
    // needs only 8 bytes.
    if (!salt || !key || salt.decoded.size() < 8 || key.decoded.size() != CPasswordDigest::KEY_SIZE)
        return false;
    parsed.salt = salt.decoded;
    parsed.key = key.decoded;
    return true;
}

} // namespace

QString CPasswordDigest::Make(const QString& strPassword)
{
    QByteArray salt(SALT_SIZE, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SALT_SIZE) != 1)
        return {};
    const QByteArray key = DeriveKey(strPassword, salt, ITERATIONS);
    if (key.isEmpty())
        return {};
    // With 16 salt bytes and 32 key bytes, the text is "$pbkdf2-sha256$600000$" followed by 24 and
    // then 44 base64 characters, joined by '$'.
    return PREFIX.toString() + QString::number(ITERATIONS) + u'$' + QString::fromLatin1(salt.toBase64()) +
           u'$' + QString::fromLatin1(key.toBase64());
}

CPasswordDigest::Match CPasswordDigest::Verify(const QString& strStored, const QString& strPassword)
{
    PARSED parsed;
    if (Parse(strStored, parsed))
        return SameBytes(DeriveKey(strPassword, parsed.salt, parsed.nIterations), parsed.key) ? Match::Current
                                                                                              : Match::None;
    if (!IsOldForm(strStored))
        return Match::None;
    QString strDigest;
    CMD5().DigestPassword(CMD5::PasswordBytes(strPassword).constData(), strDigest);
    // The stored text is upper-cased because DigestText writes upper-case hexadecimal, so a file
    // holding lower-case hexadecimal still matches.
    return SameBytes(strDigest.toLatin1(), strStored.toUpper().toLatin1()) ? Match::OldForm : Match::None;
}

bool CPasswordDigest::IsCurrentForm(const QString& strStored)
{
    PARSED parsed;
    return Parse(strStored, parsed);
}

bool CPasswordDigest::IsOldForm(const QString& strStored)
{
    static const QRegularExpression s_oldForm(QStringLiteral("\\A[0-9A-Fa-f]{4}(-[0-9A-Fa-f]{4}){7}\\z"));
    return s_oldForm.match(strStored).hasMatch();
}
