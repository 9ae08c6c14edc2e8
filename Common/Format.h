// printf-compatible formatting into QString.
//
// Format("%s_prev_%05u.%s", strName, nIndex, strExt) behaves as the wide printf of the Windows
// programs this system grew from: flags, widths, precisions ("*" included) and the conversions
// d i u x X o c s f F e E g G a A p and %%. "%s" takes any text type (QString, QStringView,
// char16_t and UTF-8 char strings). Numbers are always written in the C locale, whatever the
// process locale, because formatted numbers end up in files, SQL and wire messages.
//
// A format given as a literal is checked against its arguments at compile time: a wrong type,
// a missing or surplus argument, or an unknown conversion does not compile. A format known only
// at run time goes through RuntimeFormat() and is checked when it runs (CFormatError).
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

class CFormatError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

namespace FormatDetail {

enum class ArgKind : std::uint8_t
{
    Signed,
    Unsigned,
    Float,
    Utf16,
    Utf8,
    Pointer,
};

struct ArgType
{
    ArgKind kind;
    std::uint8_t size; // bytes of an integer argument
};

struct Arg
{
    ArgType type;
    union {
        long long i;
        unsigned long long u;
        double d;
        const void* p;
        const char16_t* s16;
        const char* s8;
    };
    qsizetype length = 0; // for text; -1 for a null pointer
};

// One conversion specification, "%[flags][width][.precision][length]conversion".
struct Spec
{
    bool bLeft = false, bPlus = false, bSpace = false, bAlt = false, bZero = false;
    int nWidth = -1;     // -1 none, -2 from an argument
    int nPrecision = -1; // -1 none, -2 from an argument
    char chLength = 0;   // 0, 'H' (hh), 'h', 'l', 'L' (ll, I64, j, z, t), 'I' (I32), 'D' (long double)
    char chConversion = 0;
};

// Parses one specification starting just after '%'. Returns the position after it, or nullptr
// when the specification is malformed. Shared by the compile-time check and the formatter.
template <typename Ch> constexpr const Ch* ParseSpec(const Ch* p, const Ch* pEnd, Spec& spec)
{
    for (; p < pEnd; ++p) {
        const Ch c = *p;
        if (c == '-')
            spec.bLeft = true;
        else if (c == '+')
            spec.bPlus = true;
        else if (c == ' ')
            spec.bSpace = true;
        else if (c == '#')
            spec.bAlt = true;
        else if (c == '0')
            spec.bZero = true;
        else
            break;
    }
    auto readNumber = [&](int& nOut) {
        if (p < pEnd && *p == '*') {
            nOut = -2;
            ++p;
            return true;
        }
        if (p >= pEnd || *p < '0' || *p > '9')
            return false;
        long long n = 0;
        while (p < pEnd && *p >= '0' && *p <= '9') {
            n = n * 10 + (*p - '0');
            if (n > 1000000)
                return false; // no sane format pads to a million characters
            ++p;
        }
        nOut = static_cast<int>(n);
        return true;
    };
    readNumber(spec.nWidth);
    if (p < pEnd && *p == '.') {
        ++p;
        if (!readNumber(spec.nPrecision))
            spec.nPrecision = 0; // "%.f" means precision 0
    }
    if (p < pEnd) {
        const Ch c = *p;
        if (c == 'h') {
            ++p;
            spec.chLength = 'h';
            if (p < pEnd && *p == 'h') {
                ++p;
                spec.chLength = 'H';
            }
        } else if (c == 'l') {
            ++p;
            spec.chLength = 'l';
            if (p < pEnd && *p == 'l') {
                ++p;
                spec.chLength = 'L';
            }
        } else if (c == 'j' || c == 'z' || c == 't') {
            ++p;
            spec.chLength = 'L';
        } else if (c == 'L') {
            ++p;
            spec.chLength = 'D';
        } else if (c == 'w') {
            ++p; // wide text: all our text is wide
        } else if (c == 'I') {
            if (pEnd - p >= 3 && p[1] == '6' && p[2] == '4') {
                p += 3;
                spec.chLength = 'L';
            } else if (pEnd - p >= 3 && p[1] == '3' && p[2] == '2') {
                p += 3;
                spec.chLength = 'I';
            }
        }
    }
    if (p >= pEnd)
        return nullptr;
    const Ch c = *p;
    switch (c) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
    case 'p':
        spec.chConversion = static_cast<char>(c);
        return p + 1;
    default:
        return nullptr;
    }
}

constexpr bool IsIntegerConversion(char c)
{
    return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o' || c == 'c' || c == 'C';
}

// The widest integer argument a length modifier accepts, in bytes.
constexpr int MaxIntegerSize(char chLength)
{
    switch (chLength) {
    case 'l':
        return sizeof(long);
    case 'L':
        return 8;
    default:
        return 4;
    }
}

// Empty when the argument suits the conversion, else what is wrong.
constexpr const char* CheckArg(const Spec& spec, ArgType type)
{
    const char c = spec.chConversion;
    if (IsIntegerConversion(c)) {
        if (type.kind != ArgKind::Signed && type.kind != ArgKind::Unsigned)
            return "an integer conversion needs an integer argument";
        if (type.size > MaxIntegerSize(spec.chLength))
            return "integer argument wider than the conversion";
        return nullptr;
    }
    if (c == 's' || c == 'S')
        return type.kind == ArgKind::Utf16 || type.kind == ArgKind::Utf8 ? nullptr
                                                                         : "%s needs a text argument";
    if (c == 'p')
        return type.kind == ArgKind::Pointer ? nullptr : "%p needs a pointer argument";
    return type.kind == ArgKind::Float ? nullptr : "a floating-point conversion needs a double argument";
}

constexpr const char* CheckStarArg(ArgType type)
{
    return (type.kind == ArgKind::Signed || type.kind == ArgKind::Unsigned) && type.size <= 4
               ? nullptr
               : "a '*' width or precision needs an int argument";
}

// Walks a whole format against the argument types; returns nullptr when they match.
template <typename Ch>
constexpr const char* CheckFormat(const Ch* p, const Ch* pEnd, std::span<const ArgType> types)
{
    std::size_t nArg = 0;
    while (p < pEnd) {
        if (*p++ != '%')
            continue;
        if (p < pEnd && *p == '%') {
            ++p;
            continue;
        }
        Spec spec;
        p = ParseSpec(p, pEnd, spec);
        if (p == nullptr)
            return "malformed or unsupported conversion";
        for (int n : {spec.nWidth, spec.nPrecision}) {
            if (n != -2)
                continue;
            if (nArg >= types.size())
                return "too few arguments for the format";
            if (const char* pError = CheckStarArg(types[nArg++]))
                return pError;
        }
        if (nArg >= types.size())
            return "too few arguments for the format";
        if (const char* pError = CheckArg(spec, types[nArg++]))
            return pError;
    }
    return nArg == types.size() ? nullptr : "more arguments than the format uses";
}

template <typename T> struct IsCharPointer : std::false_type
{
};
template <> struct IsCharPointer<const char*> : std::true_type
{
};
template <> struct IsCharPointer<char*> : std::true_type
{
};

template <typename T> constexpr ArgType ArgTypeOf()
{
    using D = std::decay_t<T>;
    if constexpr (std::is_base_of_v<QString, D> || std::is_same_v<D, QStringView> ||
                  std::is_same_v<D, std::u16string> || std::is_same_v<D, std::u16string_view> ||
                  std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>)
        return {ArgKind::Utf16, 0};
    else if constexpr (IsCharPointer<D>::value || std::is_same_v<D, std::string> ||
                       std::is_same_v<D, std::string_view> || std::is_same_v<D, QByteArray>)
        return {ArgKind::Utf8, 0};
    else if constexpr (std::is_same_v<D, QChar>)
        return {ArgKind::Unsigned, 2};
    else if constexpr (std::is_enum_v<D>)
        return ArgTypeOf<std::underlying_type_t<D>>();
    else if constexpr (std::is_same_v<D, bool>)
        return {ArgKind::Unsigned, 1};
    else if constexpr (std::is_integral_v<D>)
        return {std::is_signed_v<D> ? ArgKind::Signed : ArgKind::Unsigned,
                static_cast<std::uint8_t>(sizeof(D))};
    else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>)
        return {ArgKind::Float, 8};
    else if constexpr (std::is_pointer_v<D> || std::is_same_v<D, std::nullptr_t>)
        return {ArgKind::Pointer, 0};
    else
        static_assert(sizeof(D) == 0, "type cannot be formatted");
}

template <typename T> Arg MakeArg(const T& value)
{
    using D = std::decay_t<T>;
    Arg arg;
    arg.type = ArgTypeOf<T>();
    if constexpr (std::is_base_of_v<QString, D> || std::is_same_v<D, QStringView>) {
        arg.s16 = reinterpret_cast<const char16_t*>(value.utf16());
        arg.length = value.size();
    } else if constexpr (std::is_same_v<D, std::u16string> || std::is_same_v<D, std::u16string_view> ||
                         std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        if constexpr (std::is_same_v<typename D::value_type, char>)
            arg.s8 = value.data();
        else
            arg.s16 = value.data();
        arg.length = static_cast<qsizetype>(value.size());
    } else if constexpr (std::is_same_v<D, QByteArray>) {
        arg.s8 = value.constData();
        arg.length = value.size();
    } else if constexpr (std::is_array_v<T>) {
        using Ch = std::remove_cv_t<std::remove_extent_t<T>>;
        if constexpr (std::is_same_v<Ch, char>)
            arg.s8 = value;
        else
            arg.s16 = value;
        arg.length = static_cast<qsizetype>(std::char_traits<Ch>::length(value));
    } else if constexpr (IsCharPointer<D>::value) {
        arg.s8 = value;
        arg.length = value ? static_cast<qsizetype>(std::char_traits<char>::length(value)) : -1;
    } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
        arg.s16 = value;
        arg.length = value ? static_cast<qsizetype>(std::char_traits<char16_t>::length(value)) : -1;
    } else if constexpr (std::is_same_v<D, QChar>) {
        arg.u = value.unicode();
    } else if constexpr (std::is_enum_v<D>) {
        return MakeArg(static_cast<std::underlying_type_t<D>>(value));
    } else if constexpr (std::is_integral_v<D>) {
        if constexpr (std::is_signed_v<D>)
            arg.i = value;
        else
            arg.u = value;
    } else if constexpr (std::is_floating_point_v<D>) {
        arg.d = value;
    } else {
        arg.p = value;
    }
    return arg;
}

// The formatting engine; throws CFormatError when a run-time format and its arguments disagree.
void AppendFormatted(QString& strOut, std::string_view format, std::span<const Arg> args);
void AppendFormatted(QString& strOut, QStringView format, std::span<const Arg> args);

// Stops compilation: a constant-evaluated call to a function that is not constexpr.
void FormatMismatch(const char* pWhy);

} // namespace FormatDetail

// A format known only at run time; it is checked against the arguments when it runs.
struct CRuntimeFormat
{
    QStringView view;
};
inline CRuntimeFormat RuntimeFormat(QStringView format)
{
    return {format};
}

template <typename... Args> class CFormatString
{
public:
    template <typename S>
    requires std::is_convertible_v<const S&, const char*>
    consteval CFormatString(const S& text) : m_pText(text)
    {
        std::size_t n = 0;
        while (m_pText[n] != 0)
            ++n;
        m_nLength = n;
        constexpr FormatDetail::ArgType types[sizeof...(Args) + 1] = {FormatDetail::ArgTypeOf<Args>()...,
                                                                      FormatDetail::ArgType{}};
        if (const char* pWhy =
                FormatDetail::CheckFormat(m_pText, m_pText + n, std::span(types, sizeof...(Args))))
            FormatDetail::FormatMismatch(pWhy);
    }
    CFormatString(CRuntimeFormat runtime) : m_runtime(runtime.view) {}

    void AppendTo(QString& strOut, std::span<const FormatDetail::Arg> args) const
    {
        if (m_pText)
            FormatDetail::AppendFormatted(strOut, std::string_view(m_pText, m_nLength), args);
        else
            FormatDetail::AppendFormatted(strOut, m_runtime, args);
    }

private:
    const char* m_pText = nullptr;
    std::size_t m_nLength = 0;
    QStringView m_runtime;
};

template <typename... Args>
void AppendFormat(QString& strOut, CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
{
    const FormatDetail::Arg argArray[sizeof...(Args) + 1] = {FormatDetail::MakeArg(args)...,
                                                             FormatDetail::Arg{}};
    format.AppendTo(strOut, std::span(argArray, sizeof...(Args)));
}

template <typename... Args>
QString Format(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
{
    QString strOut;
    AppendFormat<Args...>(strOut, format, args...);
    return strOut;
}
