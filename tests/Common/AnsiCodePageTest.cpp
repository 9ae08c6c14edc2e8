/*
 * Checks that ToAnsi and FromAnsi convert between QString and the single-byte code page in both
 * directions. Characters without a byte become one question mark each. The result must not depend
 * on where in a long text a special character sits.
 */
#include "Common/AnsiCodePage.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(AnsiCodePage, ConvertsBothWays)
{
    struct Case
    {
        const char16_t* pText;
        const char* pAnsi;
        qsizetype nAnsi;
    };
    // nAnsi builds each expected array with an exact length, so the check never relies on a
    // terminating zero.
    const Case cases[] = {
        {u"plain ASCII", "plain ASCII", 11},
        {u"\u00E4\u00F6\u00FC\u00DF\u00FF\u00A0", "\xE4\xF6\xFC\xDF\xFF\xA0", 6},
        {u"\u20AC\u201A\u0192\u2122\u0178\u017E", "\x80\x82\x83\x99\x9F\x9E", 6},
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", 5}, // the undefined bytes round-trip
        {u"", "", 0},
    };
    for (const Case& c : cases) {
        const QString strText = QString::fromUtf16(c.pText);
        const QByteArray ansi(c.pAnsi, c.nAnsi);
        EXPECT_EQ(ToAnsi(strText), ansi);
        EXPECT_EQ(FromAnsi(ansi), strText);
    }
}

TEST(AnsiCodePage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(ToAnsi(u"a\u0101b"), "a?b"); // a-macron: no best-fit guess
    EXPECT_EQ(ToAnsi(u"\u4E2D\u6587"), "??");
    EXPECT_EQ(ToAnsi(u"x\U0001F600y"), "x?y"); // one character, one "?"
    EXPECT_EQ(ToAnsi(u"\u0080"), "?");         // C1 control without a code-page form
    EXPECT_EQ(ToAnsi(u"lone \xD800 high"), "lone ? high");
}

// Long texts are checked eight characters at a time; a special character in any lane counts.
TEST(AnsiCodePage, SpecialCharactersAnywhereInLongTexts)
{
    // Moving the special character over all 24 positions of a 24-character text puts it in each of
    // three eight-character blocks, at every position within them.
    for (qsizetype nAt = 0; nAt < 24; ++nAt) {
        for (char16_t ch : {u'\u20AC', u'\u0081', u'\u0101'}) {
            QString strText(24, u'a');
            strText[nAt] = QChar(ch);
            QByteArray expected(24, 'a');
            expected[nAt] = ch == u'\u20AC' ? '\x80' : ch == u'\u0081' ? '\x81' : '?';
            EXPECT_EQ(ToAnsi(strText), expected) << nAt;
            // The character without a byte is skipped on the way back, because its "?" cannot turn
            // back into it.
            if (ch != u'\u0101') {
                EXPECT_EQ(FromAnsi(expected), strText) << nAt;
            }
        }
    }
}
