/*
 * Runs a printf-style format against a span of typed Arg values and appends the result to a
 * QString. Run copies literal text, turns %% into %, parses each specification with ParseSpec,
 * takes any '*' width and precision from the arguments and checks each argument with CheckArg
 * before dispatching by its kind. Integers and characters are formatted here, masked to the length
 * modifier's bit width. Texts are padded and cut in UTF-16 units. Floating-point values and
 * pointers go to snprintf under a C locale created once. Any disagreement throws CFormatError.
 * Both entry points, UTF-8 and UTF-16 formats, share the template.
 */
#include "Common/Format.h"

#include <array>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace FormatDetail {

// At run time this throws the reason as CFormatError.
void FormatMismatch(const char* pWhy)
{
    throw CFormatError(pWhy);
}

namespace {

// Zero or negative counts append nothing, so callers may pass width minus length without checking
// it.
void AppendPadding(QString& strOut, qsizetype nCount, char16_t ch)
{
    if (nCount > 0)
        strOut.append(QString(nCount, QChar(ch)));
}

// Appends a text with the width of the specification; text is never padded with zeros.
void AppendPadded(QString& strOut, const Spec& spec, int nWidth, QStringView text)
{
    // With no width (-1) the pad is negative and nothing is added; spaces are used even with the 0
    // flag.
    const qsizetype nPad = nWidth - text.size();
    if (!spec.bLeft)
        AppendPadding(strOut, nPad, u' ');
    strOut.append(text);
    if (spec.bLeft)
        AppendPadding(strOut, nPad, u' ');
}

void AppendUtf8(QString& strOut, const char* p, qsizetype n)
{
    // Formats are nearly always ASCII; decode only what needs decoding.
    qsizetype nAscii = 0;
    // For example "Größe" appends "Gr" as Latin-1 and decodes only "öße".
    while (nAscii < n && static_cast<unsigned char>(p[nAscii]) < 0x80)
        ++nAscii;
    strOut.append(QLatin1StringView(p, nAscii));
    if (nAscii < n)
        strOut.append(QString::fromUtf8(p + nAscii, n - nAscii));
}

void AppendInteger(QString& strOut, const Spec& spec, int nWidth, int nPrecision, const Arg& arg)
{
    const char c = spec.chConversion;
    // 32 bits applies with no modifier and also to 'I' and 'D'.
    int nBits = 32;
    switch (spec.chLength) {
    case 'H':
        nBits = 8;
        break;
    case 'h':
        nBits = 16;
        break;
    case 'l':
        nBits = arg.type.size > 4 ? 64 : 32; // long is 32 bits where these formats come from
        break;
    case 'L':
        nBits = 64;
        break;
    default:
        break;
    }
    // The 64-bit case is special-cased because shifting by 64 is undefined; 'hh' gives 0xFF.
    const unsigned long long uMask = nBits == 64 ? ~0ULL : (1ULL << nBits) - 1;
    const unsigned long long uRaw =
        arg.type.kind == ArgKind::Signed ? static_cast<unsigned long long>(arg.i) : arg.u;

    // A character takes the low 16 bits of the unmasked value as one UTF-16 unit; width applies,
    // precision does not.
    if (c == 'c' || c == 'C') {
        const char16_t ch = static_cast<char16_t>(uRaw);
        AppendPadded(strOut, spec, nWidth, QStringView(&ch, 1));
        return;
    }

    bool bNegative = false;
    unsigned long long uValue = uRaw & uMask;
    // Worked example: "%hhd" of 200 masks to 0xC8, whose sign bit 0x80 is set, so the magnitude is
    // (0x37 & 0xFF) + 1 = 56 and the output is "-56". With 'u' no sign is taken.
    if (c == 'd' || c == 'i') {
        const unsigned long long uSignBit = 1ULL << (nBits - 1);
        if (uValue & uSignBit) {
            bNegative = true;
            uValue = ((~uValue) & uMask) + 1; // magnitude of the two's complement value
        }
    }

    const unsigned nBase = (c == 'x' || c == 'X') ? 16 : c == 'o' ? 8 : 10;
    const char* pDigits = c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // 24 slots cover the longest case, 22 octal digits of 64 bits. Digits fill from the end
    // backwards, and 0 produces none.
    std::array<char16_t, 24> digits;
    std::size_t nDigits = 0;
    for (unsigned long long u = uValue; u != 0; u /= nBase)
        digits[digits.size() - ++nDigits] = static_cast<char16_t>(pDigits[u % nBase]);
    QStringView digitText(digits.data() + digits.size() - nDigits, static_cast<qsizetype>(nDigits));

    // printf: a precision is the minimum number of digits; a precision of 0 writes no digit for 0.
    qsizetype nZeros = 0;
    // For example "%.5d" of 42 gives 3 zeros, "00042"; with no precision, 0 still shows one zero;
    // "%.0d" of 0 shows nothing.
    if (nPrecision >= 0)
        nZeros = nPrecision > static_cast<int>(nDigits) ? nPrecision - static_cast<qsizetype>(nDigits) : 0;
    else if (nDigits == 0)
        nZeros = 1;
    // '#' with octal forces one leading zero, e.g. 8 becomes "010", unless zeros already lead.
    if (c == 'o' && spec.bAlt && nZeros == 0 && (nDigits == 0 || digitText[0] != u'0'))
        nZeros = 1;

    // Priority: a minus sign first, then '+' over ' ' for signed conversions, then "0x" or "0X"
    // only for a nonzero hexadecimal value.
    QStringView prefix;
    if (bNegative)
        prefix = u"-";
    else if ((c == 'd' || c == 'i') && spec.bPlus)
        prefix = u"+";
    else if ((c == 'd' || c == 'i') && spec.bSpace)
        prefix = u" ";
    else if (spec.bAlt && uValue != 0 && c == 'x')
        prefix = u"0x";
    else if (spec.bAlt && uValue != 0 && c == 'X')
        prefix = u"0X";

    const qsizetype nLength = prefix.size() + nZeros + digitText.size();
    const qsizetype nPad = nWidth > nLength ? nWidth - nLength : 0;
    if (spec.bLeft) {
        strOut.append(prefix);
        AppendPadding(strOut, nZeros, u'0');
        strOut.append(digitText);
        AppendPadding(strOut, nPad, u' ');
    } else if (spec.bZero && nPrecision < 0) {
        strOut.append(prefix);
        AppendPadding(strOut, nPad + nZeros, u'0');
        strOut.append(digitText);
    } else {
        AppendPadding(strOut, nPad, u' ');
        strOut.append(prefix);
        AppendPadding(strOut, nZeros, u'0');
        strOut.append(digitText);
    }
}

locale_t CLocale()
{
    // Created once on first call and shared afterwards.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Floating-point and pointer conversions go through the C library under the C locale, so that
// rounding and exponent forms are exactly printf's and the decimal point is always ".".
void AppendViaPrintf(QString& strOut, const Spec& spec, int nWidth, int nPrecision, const Arg& arg)
{
    char format[32];
    char* p = format;
    *p++ = '%';
    if (spec.bLeft)
        *p++ = '-';
    if (spec.bPlus)
        *p++ = '+';
    if (spec.bSpace)
        *p++ = ' ';
    if (spec.bAlt)
        *p++ = '#';
    if (spec.bZero)
        *p++ = '0';
    *p++ = '*';
    if (nPrecision >= 0) { // without one, printf's own default (exact for %a)
        *p++ = '.';
        *p++ = '*';
    }
    *p++ = spec.chConversion;
    *p = 0;
    const int nFieldWidth = nWidth < 0 ? 0 : nWidth;
    auto print = [&](char* pBuffer, std::size_t nSize) {
        // Pointers use their own pattern, so flags and precision are dropped for them.
        if (spec.chConversion == 'p')
            return std::snprintf(pBuffer, nSize, "%*p", nFieldWidth, arg.p);
        if (nPrecision >= 0)
            return std::snprintf(pBuffer, nSize, format, nFieldWidth, nPrecision, arg.d);
        return std::snprintf(pBuffer, nSize, format, nFieldWidth, arg.d);
    };

    // uselocale switches only the calling thread, and the previous locale is restored on both
    // paths.
    const locale_t previous = uselocale(CLocale());
    std::array<char, 128> buffer;
    // If 128 bytes are too few, the returned length sizes a second buffer of exactly n + 1 bytes,
    // e.g. for "%.200f". A negative result appends nothing.
    int n = print(buffer.data(), buffer.size());
    if (n >= 0 && static_cast<std::size_t>(n) < buffer.size()) {
        uselocale(previous);
        strOut.append(QLatin1StringView(buffer.data(), n));
        return;
    }
    std::vector<char> large(n > 0 ? static_cast<std::size_t>(n) + 1 : 1);
    n = print(large.data(), large.size());
    uselocale(previous);
    if (n > 0)
        strOut.append(QLatin1StringView(large.data(), n));
}

void AppendText(QString& strOut, const Spec& spec, int nWidth, int nPrecision, const Arg& arg)
{
    // A null char pointer (length -1) prints "(null)", padded; precision is ignored.
    if (arg.length < 0) {
        AppendPadded(strOut, spec, nWidth, u"(null)");
        return;
    }
    if (arg.type.kind == ArgKind::Utf16) {
        qsizetype n = arg.length;
        // For UTF-16 text the precision counts UTF-16 units.
        if (nPrecision >= 0 && nPrecision < n)
            n = nPrecision;
        AppendPadded(strOut, spec, nWidth, QStringView(arg.s16, n));
        return;
    }
    // With no width or precision the text is decoded straight into the output.
    if (nPrecision < 0 && nWidth < 0) {
        AppendUtf8(strOut, arg.s8, arg.length);
        return;
    }
    // Otherwise it is decoded first, so precision and width count UTF-16 units, not UTF-8 bytes:
    // "%.2s" of "äb" keeps "äb".
    QString strText;
    AppendUtf8(strText, arg.s8, arg.length);
    if (nPrecision >= 0 && nPrecision < strText.size())
        strText.truncate(nPrecision);
    AppendPadded(strOut, spec, nWidth, strText);
}

template <typename Ch> void AppendLiteral(QString& strOut, const Ch* p, qsizetype n)
{
    if constexpr (std::is_same_v<Ch, char>)
        AppendUtf8(strOut, p, n);
    else
        strOut.append(QStringView(p, n));
}

int TakeInt(std::span<const Arg> args, std::size_t& nArg)
{
    const Arg& arg = args[nArg++];
    // An unsigned argument is converted to int as well.
    if (CheckStarArg(arg.type))
        throw CFormatError("a '*' width or precision needs an int argument");
    return arg.type.kind == ArgKind::Signed ? static_cast<int>(arg.i) : static_cast<int>(arg.u);
}

template <typename Ch> void Run(QString& strOut, const Ch* p, const Ch* pEnd, std::span<const Arg> args)
{
    // The reserve estimates 16 characters per argument on top of the format's length.
    strOut.reserve(strOut.size() + (pEnd - p) + 16 * static_cast<qsizetype>(args.size()));
    std::size_t nArg = 0;
    while (p < pEnd) {
        const Ch* pPercent = p;
        while (pPercent < pEnd && *pPercent != '%')
            ++pPercent;
        AppendLiteral(strOut, p, pPercent - p);
        if (pPercent == pEnd)
            break;
        p = pPercent + 1;
        // "%%" writes one '%' and uses no argument.
        if (p < pEnd && *p == '%') {
            strOut.append(u'%');
            ++p;
            continue;
        }
        Spec spec;
        p = ParseSpec(p, pEnd, spec);
        if (p == nullptr)
            throw CFormatError("malformed or unsupported conversion");
        int nWidth = spec.nWidth;
        int nPrecision = spec.nPrecision;
        // -2 marks a width from an argument. Width, then precision, then the value are taken in
        // that order, as printf does: "%*.*f" consumes three arguments.
        if (nWidth == -2) {
            if (nArg >= args.size())
                throw CFormatError("too few arguments for the format");
            nWidth = TakeInt(args, nArg);
            if (nWidth < 0) { // printf: a negative width from an argument means left-justified
                spec.bLeft = true;
                nWidth = -nWidth;
            }
        }
        if (nPrecision == -2) {
            if (nArg >= args.size())
                throw CFormatError("too few arguments for the format");
            nPrecision = TakeInt(args, nArg);
            // A negative precision from an argument counts as no precision.
            if (nPrecision < 0)
                nPrecision = -1;
        }
        if (nArg >= args.size())
            throw CFormatError("too few arguments for the format");
        const Arg& arg = args[nArg++];
        if (const char* pWhy = CheckArg(spec, arg.type))
            throw CFormatError(pWhy);
        // CheckArg has already matched kind to conversion, so for example 'c' with an integer
        // reaches AppendInteger.
        switch (arg.type.kind) {
        case ArgKind::Signed:
        case ArgKind::Unsigned:
            AppendInteger(strOut, spec, nWidth, nPrecision, arg);
            break;
        case ArgKind::Utf16:
        case ArgKind::Utf8:
            AppendText(strOut, spec, nWidth, nPrecision, arg);
            break;
        case ArgKind::Float:
        case ArgKind::Pointer:
            AppendViaPrintf(strOut, spec, nWidth, nPrecision, arg);
            break;
        }
    }
    // Every argument must be used, or the call fails after the text has already been appended.
    if (nArg != args.size())
        throw CFormatError("more arguments than the format uses");
}

} // namespace

void AppendFormatted(QString& strOut, std::string_view format, std::span<const Arg> args)
{
    Run(strOut, format.data(), format.data() + format.size(), args);
}

void AppendFormatted(QString& strOut, QStringView format, std::span<const Arg> args)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(format.utf16());
    Run(strOut, p, p + format.size(), args);
}

} // namespace FormatDetail
