// Blowfish in CBC mode, applied in place and without padding, as the agents encrypt their message
// bodies. Every operation starts its chain from the object's initialisation vector, so one object
// may encrypt or decrypt any number of separate messages.
#pragma once

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class CBlowfish
{
public:
    static constexpr std::size_t BLOCK_SIZE = 8;
    using IV = std::array<std::uint8_t, BLOCK_SIZE>;

    // Builds the key schedule at once; at most the first 72 key bytes count.
    CBlowfish(const void* pKey, std::size_t nKeyLength, const IV& iv);
    ~CBlowfish();
    CBlowfish(const CBlowfish&) = delete;
    CBlowfish& operator=(const CBlowfish&) = delete;

    // FALSE, and the data left as it is, when the length is not a whole number of blocks.
    BOOL Encrypt(void* pData, std::size_t nLength) const;
    BOOL Decrypt(void* pData, std::size_t nLength) const;

private:
    struct CSchedule;
    BOOL Run(void* pData, std::size_t nLength, bool bEncrypt) const;

    std::unique_ptr<CSchedule> m_pSchedule;
    IV m_iv;
};
