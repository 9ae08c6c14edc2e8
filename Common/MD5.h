// MD5 (RFC 1321) and the salted password digest that the user-accounts file keeps in place of a
// password. The digest text is compared as text with the stored one, so its form never changes.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

struct MD5state_st;

class CMD5
{
public:
    static constexpr std::size_t DIGEST_SIZE = 16;
    static constexpr std::size_t BLOCK_SIZE = 64;

    CMD5();
    ~CMD5();
    CMD5(const CMD5&) = delete;
    CMD5& operator=(const CMD5&) = delete;

    // The salted digest of a NUL-terminated 8-bit text (the low 8 bits of each UTF-16 character
    // of a password, see PasswordBytes), written as "%04X-...-%04X".
    void DigestPassword(const char* pszText, QString& strDigest);

    void Init();
    void Update(const void* pInput, std::size_t nLength);
    // The digest; the context is wiped afterwards and needs Init before further use.
    void Final(std::uint8_t abDigest[DIGEST_SIZE]);
    // One 64-byte block into the state, without touching the count or the buffer.
    void Transform(const std::uint8_t abBlock[BLOCK_SIZE]);

    // The password as the digest takes it: the low 8 bits of each character, ended by a NUL.
    static QByteArray PasswordBytes(const QString& strPassword);
    // Eight 16-bit little-endian words of the digest as upper-case hexadecimal, joined by "-".
    static QString DigestText(const std::uint8_t abDigest[DIGEST_SIZE]);

private:
    std::unique_ptr<MD5state_st> m_pContext;
};
