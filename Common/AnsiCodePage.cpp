#include "Common/AnsiCodePage.h"

#include <array>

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

} // namespace

QByteArray ToAnsi(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* pOut = bytes.data();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* pEnd = p + text.size();
    while (p < pEnd) {
        const char16_t ch = *p++;
        if (ch < 0x80) {
            *pOut++ = static_cast<char>(ch);
            continue;
        }
        const unsigned char byte = EncodeHigh(ch);
        *pOut++ = byte != 0 ? static_cast<char>(byte) : '?';
        if (QChar::isHighSurrogate(ch) && p < pEnd && QChar::isLowSurrogate(*p))
            ++p;
    }
    bytes.truncate(pOut - bytes.data());
    return bytes;
}

QString FromAnsi(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* pOut = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *pOut++ = (byte >= 0x80 && byte < 0xA0) ? HIGH_CONTROL_BLOCK[byte - 0x80] : char16_t(byte);
    }
    return text;
}
