#include "console/admin/agents/Blowfish.h"

// OpenSSL 3 keeps Blowfish's EVP cipher in the legacy provider, which a machine may not load; the
// key schedule and CBC functions of the classic interface need no provider at all.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <algorithm>

struct CBlowfish::CSchedule
{
    BF_KEY key;
};

CBlowfish::CBlowfish(const void* pKey, std::size_t nKeyLength, const IV& iv)
    : m_pSchedule(std::make_unique<CSchedule>()), m_iv(iv)
{
    const int nLength = static_cast<int>(std::min<std::size_t>(nKeyLength, 72));
    BF_set_key(&m_pSchedule->key, nLength, static_cast<const unsigned char*>(pKey));
}

CBlowfish::~CBlowfish()
{
    OPENSSL_cleanse(&m_pSchedule->key, sizeof(m_pSchedule->key));
    OPENSSL_cleanse(m_iv.data(), m_iv.size());
}

BOOL CBlowfish::Encrypt(void* pData, std::size_t nLength) const
{
    return Run(pData, nLength, true);
}

BOOL CBlowfish::Decrypt(void* pData, std::size_t nLength) const
{
    return Run(pData, nLength, false);
}

BOOL CBlowfish::Run(void* pData, std::size_t nLength, bool bEncrypt) const
{
    if (nLength % BLOCK_SIZE != 0)
        return FALSE;
    if (nLength == 0)
        return TRUE;
    // A fresh copy: the chain of one message never carries over into the next.
    IV chain = m_iv;
    auto* pBytes = static_cast<unsigned char*>(pData);
    BF_cbc_encrypt(pBytes, pBytes, static_cast<long>(nLength), &m_pSchedule->key, chain.data(),
                   bEncrypt ? BF_ENCRYPT : BF_DECRYPT);
    OPENSSL_cleanse(chain.data(), chain.size());
    return TRUE;
}
