/*
 * Tests the text message-file format. MessageFiles::Parse and Load fill a CMessageTable keyed by
 * numeric code, and MessageFiles::Write produces text that parses back to the same table. Each
 * message is a MessageId head, in hex or decimal, followed by text lines up to a lone dot, with
 * line ends stored as CRLF. Bad input gives ERROR_INVALID_DATA and the line it was found on, and
 * oversized files are refused before parsing.
 */
#include "platform/messages/MessageFile.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MessageFile, ReadsCodesAndTextsWithTheirLineEnds)
{
    const QByteArray text = "# comment\r\n"
                            "\n"
                            "MessageId=0x40000064\r\n"
                            "The disk %1 is full.%n\r\n"
                            "Second line\n"
                            ".\n"
                            "MessageId=17\n"
                            "...starts with dots\n"
                            "#not a comment inside a text\n"
                            ".\n"
                            "MessageId = 4294967295\n"
                            ".\n"
                            "MessageId=0X10\n"
                            "first\n"
                            ".\n"
                            "MessageId=0x10\n"
                            "second\n"
                            ".";
    CMessageTable table;
    ASSERT_EQ(MessageFiles::Parse(text, table), ERROR_SUCCESS);
    // %1 and %n stay as written, and every line ends in \r\n in the table, whether it ended in
    // \r\n or \n in the file.
    EXPECT_EQ(*table.Find(0x40000064), "The disk %1 is full.%n\r\nSecond line\r\n");
    // A leading dot is an escape, so "..." reads as "..", and a # line inside a text is text.
    EXPECT_EQ(*table.Find(17), "..starts with dots\r\n#not a comment inside a text\r\n");
    // Spaces around = are allowed, 4294967295 is the largest accepted code, and a text with no
    // lines is empty.
    EXPECT_EQ(*table.Find(0xFFFFFFFF), "");
    // 0X10 and 0x10 are both code 16; the final "." closes the text even without a line end.
    EXPECT_EQ(*table.Find(0x10), "second\r\n"); // the last text of a code counts
    EXPECT_FALSE(table.Find(0x65));
}

TEST(MessageFile, RefusesWhatIsNoMessageFileNamingTheLine)
{
    struct Case
    {
        const char* pText;
        int nLine;
    };
    const Case cases[] = {
        {"text before any head\n", 1},
        {"# ok\nMessageId=\n.\n", 2},
        {"MessageId=0x100000000\n.\n", 1},
        {"MessageId=-1\n.\n", 1},
        {"MessageId=010x\n.\n", 1},
        {"MessageId=1\n.\nMessageId=2\nnever closed\n", 3},
        {"\x7f"
         "ELF\x02\x01\x01",
         1},
    };
    for (const Case& c : cases) {
        CMessageTable table;
        int nLine = 0;
        EXPECT_EQ(MessageFiles::Parse(QByteArrayView(c.pText), table, &nLine), ERROR_INVALID_DATA) << c.pText;
        EXPECT_EQ(nLine, c.nLine) << c.pText;
    }
}

TEST(MessageFile, WritesWhatItReads)
{
    CMessageTable table;
    table.Add(3, "Line one\r\n.dot line\r\n\r\n");
    table.Add(1, "");
    table.Add(0x80000002, "Percent %% and %1\r\n");
    const QByteArray text = MessageFiles::Write(table);
    // Write orders entries by code and prints each code as eight hex digits.
    EXPECT_TRUE(text.startsWith("MessageId=0x00000001\r\n.\r\nMessageId=0x00000003\r\n"))
        << text.toStdString();
    CMessageTable again;
    ASSERT_EQ(MessageFiles::Parse(text, again), ERROR_SUCCESS);
    // Round-tripping must keep the line that starts with a dot, the empty text and the %% escape.
    for (const DWORD nCode : table.Codes())
        EXPECT_EQ(again.Find(nCode), table.Find(nCode)) << nCode;
    EXPECT_EQ(again.Codes().size(), 3);
}

TEST(MessageFile, LoadsFilesAndRefusesHugeOnes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString strPath = folder.filePath("msg.dll");
    CMessageTable table;
    EXPECT_EQ(MessageFiles::Load(strPath, table), ERROR_FILE_NOT_FOUND);
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MessageId=5\nfive\n.\n");
    file.close();
    ASSERT_EQ(MessageFiles::Load(strPath, table), ERROR_SUCCESS);
    EXPECT_EQ(*table.Find(5), "five\r\n");

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    // The valid content stays at the start, so only the size exceeding MAX_FILE_BYTES causes the
    // refusal.
    ASSERT_TRUE(file.resize(MessageFiles::MAX_FILE_BYTES + 1));
    file.close();
    // The oversized file is reported as ERROR_NOT_ENOUGH_MEMORY rather than as bad data.
    EXPECT_EQ(MessageFiles::Load(strPath, table), ERROR_NOT_ENOUGH_MEMORY);
}
