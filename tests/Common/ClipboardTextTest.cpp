/*
 * Tests the text form ClipboardText gives a record. The form is a header of comment lines with the
 * title, a class line, then one prefixed name=value line per field, all joined with CRLF. Line
 * breaks inside a value are written as escapes so each field stays on one line. Lines splits such
 * a block back into its lines.
 */
#include "Common/ClipboardText.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(ClipboardText, RecordBlockHasTheHeaderThenOneLinePerField)
{
    // With no fields, the block ends at the comment line after the class line, with no trailing
    // line break.
    EXPECT_EQ(ClipboardText::RecordBlock(QStringLiteral("Vantrel Console"), {}, {}, 3),
              QStringLiteral("#\r\n#   Vantrel Console\r\n#\r\nVantrelClass=3\r\n#"));
    // The class number is printed in full up to the unsigned 32-bit maximum, and the value "a=b"
    // is written unchanged.
    EXPECT_EQ(ClipboardText::RecordBlock(QStringLiteral("P"), {QStringLiteral("Host"), QStringLiteral("Msg")},
                                         {QStringLiteral("alpha"), QStringLiteral("a=b")}, 4294967295u),
              QStringLiteral("#\r\n#   P\r\n#\r\nVantrelClass=4294967295\r\n#\r\n"
                             "Vantrel:Host=alpha\r\nVantrel:Msg=a=b"));
}

TEST(ClipboardText, LineBreaksInAValueKeepItOnItsOwnLine)
{
    const QString strValue = QStringLiteral("first\r\nsecond\nthird\rfourth");
    const QString strBlock =
        ClipboardText::RecordBlock(QStringLiteral("P"), {QStringLiteral("Text"), QStringLiteral("Next")},
                                   {strValue, QStringLiteral("x")}, 1);
    const QStringList astrLines = ClipboardText::Lines(strBlock);
    ASSERT_EQ(astrLines.size(), 7);
    // Each CR and LF, paired or alone, becomes a backslash escape, so the value cannot split its
    // line.
    EXPECT_EQ(astrLines[5], QStringLiteral("Vantrel:Text=first\\r\\nsecond\\nthird\\rfourth"));
    EXPECT_EQ(astrLines[6], QStringLiteral("Vantrel:Next=x"));
}

TEST(ClipboardText, NamesAndValuesOtherwiseStayAsTheyAre)
{
    const struct
    {
        QString strName;
        QString strValue;
        QString strLine;
    } cases[] = {
        {"User", "TARVEX\\alice", "Vantrel:User=TARVEX\\alice"},
        {"File", "C:\\new\\table.txt", "Vantrel:File=C:\\new\\table.txt"},
        {"Share", "\\\\server\\share\\", "Vantrel:Share=\\\\server\\share\\"},
        {"Name\\Sub", "a=b\tc", "Vantrel:Name\\Sub=a=b\tc"},
    };
    // Backslashes, tabs and equals signs in names and values are written as they are.
    for (const auto& c : cases) {
        const QStringList astrLines = ClipboardText::Lines(
            ClipboardText::RecordBlock(QStringLiteral("P"), {c.strName}, {c.strValue}, 0));
        ASSERT_EQ(astrLines.size(), 6);
        EXPECT_EQ(astrLines[5], c.strLine);
    }
}

TEST(ClipboardText, MissingValuesAreEmpty)
{
    // A name without a matching value gets an empty value, so the number of field lines follows
    // the names.
    EXPECT_EQ(ClipboardText::Lines(ClipboardText::RecordBlock(QStringLiteral("P"),
                                                              {QStringLiteral("A"), QStringLiteral("B")},
                                                              {QStringLiteral("1")}, 2))
                  .mid(5),
              QStringList({QStringLiteral("Vantrel:A=1"), QStringLiteral("Vantrel:B=")}));
}

TEST(ClipboardText, LinesSplitAtEveryLineEnd)
{
    // CRLF and a lone LF both end a line, but a lone CR does not. A trailing line end gives a
    // final empty string, and empty text gives no lines.
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a\r\nb\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a\rb"), {QStringLiteral("a\rb")}},
    };
    for (const auto& [strText, astrLines] : cases)
        EXPECT_EQ(ClipboardText::Lines(strText), astrLines) << strText.toStdString();
}
