/*
 * Converts between one-byte text and UTF-16 unit for unit, and tells whether the text stayed
 * within the narrower range. Widen ORs every byte together and checks the top bit; Narrow ORs
 * every unit together and checks the high byte. With SSE2 both take 16 and then 8 characters a
 * step and finish the rest one character at a time; without SSE2 the scalar loop does all of it.
 * For an n of 0 they write nothing and return true.
 */
#include "platform/locale/Latin1Text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Latin1Text {

bool Widen(const char* pIn, qsizetype n, char16_t* pOut)
{
    const auto* pBytes = reinterpret_cast<const unsigned char*>(pIn);
    qsizetype i = 0;
    unsigned char nBits = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i bits = zero;
    // Interleaving each byte with a zero byte gives its zero-extended 16-bit unit. With n = 27,
    // this loop does 16, the eight-step does 8 and the scalar loop the last 3.
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBytes + i));
        bits = _mm_or_si128(bits, bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    // Most texts of a row are short: eight more in one step.
    if (i + 8 <= n) {
        // Reads only 8 bytes, so nothing past pIn + n is touched.
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pBytes + i));
        bits = _mm_or_si128(bits, bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i), _mm_unpacklo_epi8(bytes, zero));
        i += 8;
    }
    // The top bit of any byte.
    if (_mm_movemask_epi8(bits) != 0)
        nBits = 0x80;
#endif
    for (; i < n; ++i) {
        nBits |= pBytes[i];
        pOut[i] = char16_t(pBytes[i]);
    }
    return nBits < 0x80;
}

bool Narrow(const char16_t* pIn, qsizetype n, char* pOut)
{
    qsizetype i = 0;
    char16_t nBits = 0;
#ifdef __SSE2__
    __m128i bits = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + i + 8));
        bits = _mm_or_si128(bits, _mm_or_si128(low, high));
        // Units above 0xFF saturate; the answer below says that the bytes do not count then.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i), _mm_packus_epi16(low, high));
    }
    if (i + 8 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + i));
        bits = _mm_or_si128(bits, units);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut + i), _mm_packus_epi16(units, units));
        i += 8;
    }
    // The high byte of any unit.
    const __m128i zero = _mm_setzero_si128();
    // Shifting each unit right by 8 leaves its high byte. The mask is 0xFFFF only when all eight
    // lanes compare equal to zero.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(bits, 8), zero)) != 0xFFFF)
        nBits = 0x100;
#endif
    for (; i < n; ++i) {
        nBits |= pIn[i];
        pOut[i] = char(pIn[i]);
    }
    return nBits <= 0xFF;
}

} // namespace Latin1Text
