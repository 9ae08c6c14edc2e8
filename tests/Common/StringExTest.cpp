/*
 * Checks CStringEx and CStringArrayEx against fixed cases: splitting, reading numbers with
 * clamping, digit grouping, case-blind replacing, searching, removing, sorting, and converting to
 * and from NUL-separated multi-strings. Expected lists are built from UTF-16 literals by List, so
 * they can hold empty elements and leading U+FEFF or U+FFFE units. Where a method fills an output
 * list, the list starts as {"stale"} to show that the method replaces its contents rather than
 * appending to them.
 */
#include "Common/StringEx.h"

#include <gtest/gtest.h>

namespace {

// Makes one element per literal in the given order, so an empty literal becomes an empty element.
QStringList List(std::initializer_list<const char16_t*> items)
{
    QStringList list;
    // Verbatim: QString::fromUtf16 would take a leading U+FEFF or U+FFFE for a byte-order mark.
    for (const char16_t* p : items)
        list.append(QStringView(p).toString());
    return list;
}

} // namespace

TEST(StringEx, Split)
{
    struct Case
    {
        const char16_t* pText;
        QStringList expected;
    };
    // A text with n commas gives n + 1 elements, empty ones included ("a," gives "a" and ""), but
    // the empty text gives no element at all.
    const Case cases[] = {
        {u"a,,b", List({u"a", u"", u"b"})}, {u"a,", List({u"a", u""})}, {u",a", List({u"", u"a"})}, {u"", {}},
        {u",", List({u"", u""})},           {u"one", List({u"one"})},
    };
    for (const Case& c : cases) {
        QStringList out = List({u"stale"});
        CStringEx(c.pText).Split(u',', out);
        EXPECT_EQ(out, c.expected) << QString::fromUtf16(c.pText).toStdString();
    }
}

TEST(StringEx, SplitNumbers)
{
    CUIntArray numbers;
    // Traced: " 12" skips the blank and gives 12, "-3" is stored as its 32-bit two's complement,
    // "+7x" stops at the x and gives 7, "abc" and the empty field give 0, and "99999999999" is
    // clamped to the largest signed 32-bit value.
    CStringEx(u" 12,-3,+7x,abc,,99999999999").SplitNumbers(u',', numbers);
    EXPECT_EQ(numbers, CUIntArray({12u, static_cast<quint32>(-3), 7u, 0u, 0u, 2147483647u}));
}

// Numbers written with "%u" read back whole, negative ints included.
TEST(StringEx, ToUInt32)
{
    // Unlike SplitNumbers, ToUInt32 clamps at the unsigned maximum, so "4294967296" gives
    // 4294967295 instead of wrapping to 0, and "-1" wraps to the same value.
    const std::pair<const char16_t*, quint32> cases[] = {
        {u"4294967295", 4294967295u},
        {u"3221225477", 3221225477u},
        {u" 12abc", 12u},
        {u"-1", 4294967295u},
        {u"+7", 7u},
        {u"4294967296", 4294967295u},
        {u"abc", 0u},
        {u"", 0u},
    };
    for (const auto& [pText, nExpected] : cases)
        EXPECT_EQ(CStringEx::ToUInt32(QString::fromUtf16(pText)), nExpected)
            << QString::fromUtf16(pText).toStdString();
}

TEST(StringEx, DigitGrouping)
{
    struct Case
    {
        const char16_t* pInput;
        const char16_t* pExpected;
    };
    // FormatNumber groups only the digits before the point, in threes from the right, and keeps
    // the sign and the fraction as written. Text that is not a number becomes "0", and
    // "12345678901" is first clamped to 2147483647 and then grouped.
    const Case numbers[] = {
        {u"999", u"999"},
        {u"1000", u"1,000"},
        {u"1234.", u"1,234."},
        {u"abc", u"0"},
        {u"", u"0"},
        {u"1234567.891", u"1,234,567.891"},
        {u"-1234", u"-1,234"},
        {u"+1000", u"+1,000"},
        {u".5", u".5"},
        {u"-.5", u"-.5"},
        {u"100000", u"100,000"},
        {u"12345678901", u"2,147,483,647"},
    };
    for (const Case& c : numbers) {
        CStringEx str(c.pInput);
        str.FormatNumber();
        EXPECT_EQ(str, QString::fromUtf16(c.pExpected)) << QString::fromUtf16(c.pInput).toStdString();
    }

    // FormatSignedInt always writes a sign, so 999 becomes "+999". FormatIntSeparator takes the
    // group separator as an argument.
    CStringEx str;
    str.FormatInt(0);
    EXPECT_EQ(str, "0");
    str.FormatInt(4294967295u);
    EXPECT_EQ(str, "4,294,967,295");
    str.FormatSignedInt(-1234567);
    EXPECT_EQ(str, "-1,234,567");
    str.FormatSignedInt(999);
    EXPECT_EQ(str, "+999");
    str.FormatSignedInt(1000);
    EXPECT_EQ(str, "+1,000");
    str.FormatIntSeparator(1234567, u'.');
    EXPECT_EQ(str, "1.234.567");
}

TEST(StringEx, EditingOperations)
{
    CStringEx str(u"abc");
    str.SpaceOut();
    EXPECT_EQ(str, "a b c");

    str = QStringLiteral("Hello hello HELLO");
    // The third argument turns on case matching: false replaces all three spellings, while true in
    // the next case replaces only the lowercase "hello". The return value says whether anything
    // was replaced.
    EXPECT_TRUE(str.ReplaceNoCase(u"hello", u"bye", false));
    EXPECT_EQ(str, "bye bye bye");
    str = QStringLiteral("Hello hello");
    EXPECT_TRUE(str.ReplaceNoCase(u"hello", u"x", true));
    EXPECT_EQ(str, "Hello x");
    // The search continues after the inserted text, so a replacement containing the old text
    // does not loop.
    str = QStringLiteral("aa");
    EXPECT_TRUE(str.ReplaceNoCase(u"a", u"aa", true));
    EXPECT_EQ(str, "aaaa");
    EXPECT_FALSE(str.ReplaceNoCase(u"zz", u"y", false));
    // An empty search text matches nothing and returns false.
    EXPECT_FALSE(str.ReplaceNoCase(u"", u"y", false));

    str = QStringLiteral("000120");
    str.TrimLeftChar(u'0');
    EXPECT_EQ(str, "120");
    EXPECT_EQ(CStringEx(u"a.b.c").CountChar(u'.'), 2);
    // Each character maps to its single ANSI byte: U+00E4 to E4, the euro sign to 80, and U+0101,
    // which has no such byte, to a question mark.
    EXPECT_EQ(CStringEx(u"\u00E4\u20AC\u0101").ToAnsi(), QByteArray("\xE4\x80?"));

    // The format is printf-style, with %s taking a QString argument.
    str.Format("%s=%u", QStringLiteral("n"), 5u);
    EXPECT_EQ(str, "n=5");
}

TEST(StringArrayEx, SearchAndRemove)
{
    CStringArrayEx list(List({u"abc", u"ABC", u"xAbCx", u"abc", u"def"}));
    EXPECT_TRUE(list.Contains(u"ABC"));
    EXPECT_FALSE(list.Contains(u"Abc"));
    EXPECT_TRUE(list.ContainsNoCase(u"DEF"));
    // Find returns the index of the first whole-element match (true means match case) or -1.
    // FindSubstring does the same for elements that contain the text, so "AbC" with case is found
    // only in "xAbCx" at index 2.
    EXPECT_EQ(list.Find(u"ABC", true), 1);
    EXPECT_EQ(list.Find(u"aBc", false), 0);
    EXPECT_EQ(list.Find(u"zzz", false), -1);
    EXPECT_EQ(list.FindSubstring(u"bc", false), 0);
    EXPECT_EQ(list.FindSubstring(u"AbC", true), 2);
    EXPECT_EQ(list.FindSubstring(u"Bc", true), -1);

    // Each removal starts again from a fresh copy of the list. RemoveFirst drops only the first
    // exact match, RemoveString drops every exact match but keeps "ABC", and RemoveContaining
    // matches case, so only "xAbCx" holds "bC".
    CStringArrayEx copy = list;
    copy.RemoveFirst(u"abc");
    EXPECT_EQ(copy, List({u"ABC", u"xAbCx", u"abc", u"def"}));
    copy = list;
    copy.RemoveString(u"abc");
    EXPECT_EQ(copy, List({u"ABC", u"xAbCx", u"def"}));
    copy = list;
    copy.RemoveContaining(u"bC");
    EXPECT_EQ(copy, List({u"abc", u"ABC", u"abc", u"def"}));
}

TEST(StringArrayEx, ReplaceJoinAndCompare)
{
    CStringArrayEx list(List({u"a-b", u"c", u"-"}));
    list.ReplaceCharInAll(u'-', u'+');
    EXPECT_EQ(list, List({u"a+b", u"c", u"+"}));
    list.ReplaceInAll(u"+", u"--");
    EXPECT_EQ(list.Join(u", "), "a--b, c, --");
    EXPECT_EQ(CStringArrayEx().Join(u","), "");
    // Equality needs the same size and the same order.
    EXPECT_TRUE(list.IsEqual(List({u"a--b", u"c", u"--"})));
    EXPECT_FALSE(list.IsEqual(List({u"a--b", u"c"})));
    EXPECT_FALSE(list.IsEqual(List({u"c", u"a--b", u"--"})));

    // AddFormat returns the index of the element it appended, here 3.
    EXPECT_EQ(list.AddFormat("%03u %s", 7u, QStringLiteral("x")), 3);
    EXPECT_EQ(list.last(), "007 x");
    // An element longer than the formatting buffer is cut, never overrun.
    const QString strLong(70000, u'y');
    list.AddFormat("%s", strLong);
    EXPECT_EQ(list.last().size(), CStringArrayEx::MAX_FORMATTED_LENGTH);
}

TEST(StringArrayEx, SortAndDuplicates)
{
    CStringArrayEx list(List({u"b", u"_x", u"B", u"a", u"Zeta", u"alpha"}));
    // With case, code-unit order applies: 'B' and 'Z' come before '_', which comes before the
    // lowercase letters.
    list.Sort(true);
    EXPECT_EQ(list, List({u"B", u"Zeta", u"_x", u"a", u"alpha", u"b"}));
    list.Sort(false); // only A to Z fold, so "_" sorts before letters
    EXPECT_EQ(list.first(), "_x");
    EXPECT_EQ(list.mid(1, 2), List({u"a", u"alpha"}));
    EXPECT_EQ(list.last(), "Zeta");

    CStringArrayEx unique(List({u"b", u"a", u"b"}));
    // SortUnique leaves one of each value in sorted order, while RemoveDuplicates keeps the first
    // occurrence of each value in its original place.
    unique.SortUnique();
    EXPECT_EQ(unique, List({u"a", u"b"}));

    CStringArrayEx dupes(List({u"c", u"a", u"c", u"b", u"a"}));
    dupes.RemoveDuplicates();
    EXPECT_EQ(dupes, List({u"c", u"a", u"b"}));
    dupes.Reverse();
    EXPECT_EQ(dupes, List({u"b", u"a", u"c"}));

    CStringArrayEx blanks(List({u" a ", u"   ", u"", u"\t", u"b"}));
    // Elements that are empty or hold only blanks or tabs go; padded text stays unchanged.
    blanks.RemoveBlank();
    EXPECT_EQ(blanks, List({u" a ", u"b"}));
}

TEST(StringArrayEx, MultiStrings)
{
    // Each element is written followed by a NUL, and one more NUL ends the list, so an empty list
    // is a single NUL. nLength receives the unit count including every terminator: "ab","c" gives
    // a b 0 c 0 0, which is 6.
    int nLength = -1;
    EXPECT_EQ(CStringArrayEx().ToMultiSz(nLength), std::u16string(1, u'\0'));
    EXPECT_EQ(nLength, 1);
    CStringArrayEx two(List({u"ab", u"c"}));
    EXPECT_EQ(two.ToMultiSz(nLength), std::u16string(u"ab\0c\0\0", 6));
    EXPECT_EQ(nLength, 6);
    EXPECT_EQ(two.GetMultiSz(), std::u16string(u"ab\0c\0\0", 6));

    struct Case
    {
        int nCount;
        std::u16string_view buffer;
        QStringList expected;
    };
    using namespace std::string_view_literals;
    // A positive count reads exactly that many elements, empty ones included, but never past the
    // buffer's end (count 5 over "a\0b\0" gives two). With 0 or -1 the first element is always
    // taken even when empty, and reading stops at the next empty one, so "a\0b\0\0c" gives a and
    // b.
    const Case cases[] = {
        {2, u"ab\0\0"sv, List({u"ab", u""})},
        {0, u"ab\0\0"sv, List({u"ab"})},
        {0, u"\0\0"sv, List({u""})},
        {0, u"a\0b\0\0c\0\0"sv, List({u"a", u"b"})},
        {-1, u"a\0b\0\0"sv, List({u"a", u"b"})},
        // Values without the final NUL pair end at the buffer's end.
        {0, u"ab\0cd"sv, List({u"ab", u"cd"})},
        {0, u"ab"sv, List({u"ab"})},
        {0, u"ab\0"sv, List({u"ab"})},
        {5, u"a\0b\0"sv, List({u"a", u"b"})},
        {0, u""sv, {}},
        // Elements are taken as they are: a leading U+FEFF or U+FFFE is text, not a byte-order mark.
        {0, u"\uFEFFab\0\uFFFE\u4100\0\0"sv, List({u"\uFEFFab", u"\uFFFE\u4100"})},
        {2, u"\uFFFE\0\uFEFF"sv, List({u"\uFFFE", u"\uFEFF"})},
    };
    for (const Case& c : cases) {
        CStringArrayEx list(List({u"stale"}));
        list.SetMultiSz(c.nCount, c.buffer);
        EXPECT_EQ(list, c.expected) << "count " << c.nCount << ", " << c.buffer.size() << " units";
    }

    // Round trip with empty elements by count.
    CStringArrayEx withEmpty(List({u"x", u"", u"y"}));
    CStringArrayEx back;
    back.SetMultiSz(3, withEmpty.GetMultiSz());
    EXPECT_EQ(back, withEmpty);
}
