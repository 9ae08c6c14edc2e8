#include "platform/locale/Latin1Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lengths on both sides of the sixteen-character steps, with one telling character at every place:
// the step and the characters after it must see it as the characters before it do.
TEST(Latin1Text, EveryCharacterCountsWhereverItStands)
{
    for (const char16_t chOdd : {u'\x7F', u'\x80', u'\xFF', u'\x100', u'\x7FFF', u'\x8000', u'\xFFFF'}) {
        for (qsizetype nLength = 1; nLength <= 40; ++nLength) {
            for (qsizetype nAt = 0; nAt < nLength; ++nAt) {
                SCOPED_TRACE(testing::Message()
                             << "character " << int(chOdd) << ", length " << nLength << ", at " << nAt);
                std::u16string text(size_t(nLength), u'a');
                text[size_t(nAt)] = chOdd;
                std::string narrow(size_t(nLength), '\0');
                const bool bFits = Latin1Text::Narrow(text.data(), nLength, narrow.data());
                EXPECT_EQ(bFits, chOdd <= 0xFF);
                if (!bFits)
                    continue;
                EXPECT_EQ(narrow[size_t(nAt)], char(chOdd));
                std::u16string wide(size_t(nLength), u'\0');
                EXPECT_EQ(Latin1Text::Widen(narrow.data(), nLength, wide.data()), chOdd < 0x80);
                EXPECT_EQ(wide, text);
            }
        }
    }
}

TEST(Latin1Text, EmptyTextsFitAndAreAscii)
{
    char16_t wide = u'x';
    char narrow = 'x';
    EXPECT_TRUE(Latin1Text::Narrow(&wide, 0, &narrow));
    EXPECT_TRUE(Latin1Text::Widen(&narrow, 0, &wide));
    EXPECT_EQ(narrow, 'x');
    EXPECT_EQ(wide, u'x');
}

} // namespace
