#include "Common/AnsiCodePage.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> HIGH_CONTROL_BLOCK = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for a character of 0x80 and above, or 0 when the code page has none.
unsigned char EncodeHigh(char16_t ch)
{
    if (ch >= 0xA0 && ch <= 0xFF)
        return static_cast<unsigned char>(ch);
    for (std::size_t i = 0; i < HIGH_CONTROL_BLOCK.size(); ++i) {
        if (HIGH_CONTROL_BLOCK[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

// Surrogate pairs shrink the output, so text holding them is converted character by character.
QByteArray ToAnsiWithSurrogates(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* pOut = bytes.data();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* pEnd = p + text.size();
    while (p < pEnd) {
        const char16_t ch = *p++;
        const unsigned char byte = ch < 0x80 ? static_cast<unsigned char>(ch) : EncodeHigh(ch);
        *pOut++ = byte != 0 || ch == 0 ? static_cast<char>(byte) : '?';
        if (QChar::isHighSurrogate(ch) && p < pEnd && QChar::isLowSurrogate(*p))
            ++p;
    }
    bytes.truncate(pOut - bytes.data());
    return bytes;
}

// Whether any character lies where Windows-1252 and Latin-1 differ: 0x80 to 0x9F, or above 0xFF.
bool NeedsCodePageTable(const char16_t* p, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi16(static_cast<short>(0xFFE0));
    const __m128i c1Block = _mm_set1_epi16(0x80);
    const __m128i latin1Top = _mm_set1_epi16(0xFF);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i inC1Block = _mm_cmpeq_epi16(_mm_and_si128(v, mask), c1Block);
        const __m128i aboveLatin1 = _mm_subs_epu16(v, latin1Top); // non-zero only above 0xFF
        if (_mm_movemask_epi8(_mm_or_si128(inC1Block, aboveLatin1)) != 0)
            return true;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] > 0xFF || (p[i] >= 0x80 && p[i] < 0xA0))
            return true;
    }
    return false;
}

} // namespace

QByteArray ToAnsi(QStringView text)
{
    // Qt's vectorised Latin-1 conversion does most of the work; then the few characters where
    // Windows-1252 differs from Latin-1 are mended in place.
    QByteArray bytes = text.toLatin1();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    if (!NeedsCodePageTable(p, text.size()))
        return bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = p[i];
        if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
            continue;
        if (QChar::isSurrogate(ch))
            return ToAnsiWithSurrogates(text);
        const unsigned char byte = EncodeHigh(ch);
        bytes[i] = byte != 0 ? static_cast<char>(byte) : '?';
    }
    return bytes;
}

QString FromAnsi(QByteArrayView bytes)
{
    QString text = QString::fromLatin1(bytes);
    char16_t* p = reinterpret_cast<char16_t*>(text.data());
    if (!NeedsCodePageTable(p, text.size()))
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (p[i] >= 0x80 && p[i] < 0xA0)
            p[i] = HIGH_CONTROL_BLOCK[p[i] - 0x80];
    }
    return text;
}
