#include "Common/MD5.h"

// The low-level interface keeps the RFC 1321 steps (Init, Update, Final, Transform) apart, which
// the one-shot EVP interface does not.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/md5.h>

#include <cstring>

namespace {

// Part of the user-accounts file's format: other salts give digests that match no stored one.
constexpr char SALT_1[] = "Quiet harbour lamps glow amber.";
constexpr char SALT_2[] = "Velvet compass drifts over granite!";
static_assert(sizeof(SALT_1) - 1 == 31 && sizeof(SALT_2) - 1 == 35);

} // namespace

CMD5::CMD5() : m_pContext(std::make_unique<MD5state_st>())
{
    std::memset(m_pContext.get(), 0, sizeof(MD5state_st));
}

CMD5::~CMD5()
{
    OPENSSL_cleanse(m_pContext.get(), sizeof(MD5state_st));
}

void CMD5::Init()
{
    MD5_Init(m_pContext.get());
}

void CMD5::Update(const void* pInput, std::size_t nLength)
{
    MD5_Update(m_pContext.get(), pInput, nLength);
}

void CMD5::Final(std::uint8_t abDigest[DIGEST_SIZE])
{
    MD5_Final(abDigest, m_pContext.get());
    OPENSSL_cleanse(m_pContext.get(), sizeof(MD5state_st));
}

void CMD5::Transform(const std::uint8_t abBlock[BLOCK_SIZE])
{
    MD5_Transform(m_pContext.get(), abBlock);
}

void CMD5::DigestPassword(const char* pszText, QString& strDigest)
{
    Init();
    Update(SALT_1, sizeof(SALT_1) - 1);
    Update(SALT_2, sizeof(SALT_2) - 1);
    Update(pszText, std::strlen(pszText));
    std::uint8_t abDigest[DIGEST_SIZE] = {};
    Final(abDigest);
    strDigest = DigestText(abDigest);
}

QByteArray CMD5::PasswordBytes(const QString& strPassword)
{
    QByteArray bytes;
    bytes.reserve(strPassword.size());
    for (QChar ch : strPassword)
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
    // QByteArray keeps a NUL after its data: a character with zero low bits ends the text there.
    return bytes;
}

QString CMD5::DigestText(const std::uint8_t abDigest[DIGEST_SIZE])
{
    QString strText;
    for (std::size_t i = 0; i < DIGEST_SIZE / 2; ++i) {
        const unsigned nWord = abDigest[2 * i] | (abDigest[2 * i + 1] << 8);
        if (i > 0)
            strText += u'-';
        strText += QStringLiteral("%1").arg(nWord, 4, 16, QLatin1Char('0')).toUpper();
    }
    return strText;
}
