/*
 * Checks the Format family against the C library's printf and against fixed texts. It covers
 * integer and floating conversions with flags, width and precision, and length modifiers that cut
 * or widen an argument. It also covers text arguments of several kinds, appending to an existing
 * QString, and formats that reach Format only at run time through RuntimeFormat. Such runtime
 * formats throw CFormatError when they disagree with their arguments. Numbers stay in the C locale
 * even while a comma locale is in force. In the printf comparisons the same literal drives both
 * sides, passed to Format as a runtime format.
 */
#include "Common/Format.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>

namespace {

// Checks our output against the C library's printf for the same format and value.
template <typename T> std::string Printf(const char* pFormat, T value)
{
    // Every case here is far shorter than 512 characters; snprintf would cut a longer result and
    // still end it with a zero, so the comparison would then fail rather than overrun.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pFormat, value);
    return buffer;
}

} // namespace

TEST(Format, IntegersMatchPrintf)
{
    struct Case
    {
        const char* pFormat;
        long long nValue;
    };
    const Case cases[] = {
        {"%d", 0},      {"%d", -1},    {"%5d", 42},        {"%-5d|", 42}, {"%05d", -42},
        {"%+d", 7},     {"% d", 7},    {"%.3d", 5},        {"%.0d|", 0},  {"%8.3d", -5},
        {"%x", 255},    {"%X", 48879}, {"%08X", 48879},    {"%#x", 255},  {"%#o", 8},
        {"%o", 0},      {"%#x", 0},    {"%-10.10u|", 123}, {"%03u", 7},   {"%i", -2147483647},
        {"%-08d|", 12}, {"%+05d", 3},  {"%10.4x|", 171},   {"%#.0o", 0},
    };
    for (const Case& c : cases) {
        // Both sides get the same int, so a conversion such as %x or %u reinterprets exactly the
        // bits printf would see; -2147483647 still fits.
        const int n = static_cast<int>(c.nValue);
        EXPECT_EQ(Format(RuntimeFormat(QString::fromLatin1(c.pFormat)), n).toStdString(),
                  Printf(c.pFormat, n))
            << c.pFormat << " " << c.nValue;
    }
}

TEST(Format, IntegerWidthsFollowTheConversion)
{
    // The conversion, not the argument's type, decides the width: -1 as a 32-bit unsigned is 2^32
    // - 1.
    EXPECT_EQ(Format("%u", -1), "4294967295"); // 32-bit reinterpretation
    EXPECT_EQ(Format("%d", 4294967295u), "-1");
    EXPECT_EQ(Format("%hu", 70000), "4464"); // 70000 mod 65536
    // %hhd keeps the low eight bits as a signed char, so 255 becomes -1.
    EXPECT_EQ(Format("%hhd", 255), "-1");
    EXPECT_EQ(Format("%lld", std::numeric_limits<long long>::min()), "-9223372036854775808");
    // %I64u is accepted as a 64-bit length modifier beside ll, here with the largest unsigned
    // 64-bit value.
    EXPECT_EQ(Format("%I64u", 18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(Format("%llX", 0xDEADBEEFCAFEULL), "DEADBEEFCAFE");
    EXPECT_EQ(Format("%lu", 4000000000u), "4000000000");
    EXPECT_EQ(Format("%zu", std::size_t(12)), "12");
    // A bool is accepted where %d wants an integer and prints as 1.
    EXPECT_EQ(Format("%d", true), "1");
    // %c takes a QChar as well as a char, so a character beyond Latin-1 comes through whole.
    EXPECT_EQ(Format("%c%c", 'A', QChar(0x20AC)), QString::fromUtf16(u"A\u20AC"));
}

TEST(Format, FloatsMatchPrintf)
{
    const char* formats[] = {"%f",       "%.20f", "%e",     "%E",    "%g", "%G",   "%.3g", "%10.2f",
                             "%-10.2f|", "%+.1f", "%08.3f", "%#.0f", "%a", "%.0e", "%.15g"};
    const double values[] = {0.0,
                             -0.0,
                             1.5,
                             -2.25,
                             3.14159265358979,
                             1e300,
                             1e-300,
                             123456789.125,
                             std::numeric_limits<double>::infinity(),
                             2.5,
                             0.1};
    for (const char* pFormat : formats) {
        for (double d : values)
            EXPECT_EQ(Format(RuntimeFormat(QString::fromLatin1(pFormat)), d).toStdString(),
                      Printf(pFormat, d))
                << pFormat << " " << d;
    }
    // 0.1 has no exact binary form; twenty decimals show the stored double's true digits, so the
    // output is not rounded to a shorter text.
    EXPECT_EQ(Format("%.20f", 0.1), "0.10000000000000000555");
    // 1e308 has 309 integer digits, plus the point and six decimals, which makes 316 characters;
    // there is no cap on the field.
    EXPECT_EQ(Format("%f", 1e308).size(), 316);
}

TEST(Format, TextConversions)
{
    const QString strName = QStringLiteral("Syslog");
    EXPECT_EQ(Format("%s_prev_%05u.%s", strName, 7u, QStringLiteral("xml")), "Syslog_prev_00007.xml");
    EXPECT_EQ(Format("[%10s]", strName), "[    Syslog]");
    EXPECT_EQ(Format("[%-10s]", strName), "[Syslog    ]");
    EXPECT_EQ(Format("[%.3s]", strName), "[Sys]");
    // Width 6 and precision 2 both come from the arguments: "Sy" is cut to two characters, then
    // padded on the left to six.
    EXPECT_EQ(Format("[%*.*s]", 6, 2, strName), "[    Sy]");
    // A negative width taken from the arguments means left justification at its absolute value, 4.
    EXPECT_EQ(Format("[%*d]", -4, 7), "[7   ]");
    // A char pointer is read as UTF-8 and a char16_t pointer as UTF-16.
    EXPECT_EQ(Format("%s and %s", "utf-8 \xC3\xA4", u"wide \u00E9"),
              QString::fromUtf16(u"utf-8 \u00E4 and wide \u00E9"));
    // A null char pointer prints as "(null)" instead of being read.
    EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Format("100%% of %s", QStringView(u"x")), "100% of x");
    // The format string itself is read as UTF-8, so its non-ASCII letters come out as the matching
    // QChars.
    EXPECT_EQ(Format("Gr\xC3\xBC\xC3\x9F\x65 %d", 1), QString::fromUtf16(u"Gr\u00FC\u00DFe 1"));
    // Surrogate pairs pass through unchanged.
    EXPECT_EQ(Format("%s", QString::fromUtf16(u"\U0001F600")), QString::fromUtf16(u"\U0001F600"));
}

TEST(Format, AppendsToAnExistingText)
{
    QString strLine = QStringLiteral("DSN ");
    AppendFormat(strLine, "%s: %u", QStringLiteral("x"), 3u);
    EXPECT_EQ(strLine, "DSN x: 3");
}

TEST(Format, RuntimeFormatsAreCheckedWhenTheyRun)
{
    const struct
    {
        const char16_t* pFormat;
    } bad[] = {{u"%d %d"}, {u"%s"}, {u"%f"}, {u"%q"}, {u"%"}, {u"%n"}, {u"%5"}};
    // Each bad format is given the single int 5. "%d %d" lacks an argument, %s and %f want another
    // type, %q is unknown, "%" and "%5" end before a conversion, and %n is refused.
    for (const auto& c : bad)
        EXPECT_THROW(Format(RuntimeFormat(QStringView(c.pFormat)), 5), CFormatError)
            << QString::fromUtf16(c.pFormat).toStdString();
    // A 64-bit value that does not fit %d is refused at run time, as the compile-time check
    // refuses it for literals.
    EXPECT_THROW(Format(RuntimeFormat(u"%d"), 1LL << 40), CFormatError); // wider than %d
    // A format that consumes no argument while one is given is an error too.
    EXPECT_THROW(Format(RuntimeFormat(u"no conversion"), 1), CFormatError);
    EXPECT_EQ(Format(RuntimeFormat(u"%lld"), 1LL << 40), "1099511627776");
}

// Numbers in files and SQL must not follow the user's locale.
TEST(Format, NumbersStayInTheCLocaleUnderACommaLocale)
{
    // setlocale's returned text may be overwritten by the next call, so it is copied into a
    // std::string before the locale changes.
    const char* pPrevious = std::setlocale(LC_ALL, nullptr);
    const std::string strPrevious = pPrevious ? pPrevious : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the install script generates de_DE.UTF-8";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", 1.5);
    // This proves the C library really formats with a comma here, so the Format results below
    // cannot pass just because the locale failed to apply.
    EXPECT_STREQ(buffer, "1,50"); // the locale really is in force

    EXPECT_EQ(Format("%.2f", 1.5), "1.50");
    EXPECT_EQ(Format("%g|%e", 1234.5, 0.25), "1234.5|2.500000e-01");
    EXPECT_EQ(Format("%d", 1234567), "1234567");

    // Both the Qt default locale and the C locale are put back, so later tests run as before.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, strPrevious.c_str());
}
