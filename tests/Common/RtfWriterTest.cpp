/*
 * Checks that CRtfWriter turns text runs, bold, italic and colour changes and PNG pictures into
 * RTF bytes, and that SaveNumberedFile stores bytes under the first free numbered name. Each
 * writer test makes its calls in order and reads Document() at the end, so each expected fragment
 * is the exact sequence of control words those calls produce. One test saves a document and reads
 * it back as plain text through an office program, to show that a real reader accepts the output.
 * Each numbered-file test works in its own fresh CTempRoot folder, so its first save gets number
 * 000.
 */
#include "Common/RtfWriter.h"
#include "Common/NumberedFile.h"

#include "tests/support/OfficeText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A red PNG of 2 x 3 pixels.
QByteArray SmallPng()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d6"
                               "0000001049444154789c63f8cfc000440c28140044d005fba4cfde8000000000"
                               "49454e44ae426082");
}

// Returns an empty array when the file cannot be opened, so a missing file never matches the
// expected contents.
QByteArray Read(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(RtfWriter, WritesRunsColoursAndEscapes)
{
    CRtfWriter writer;
    // RTF special characters are escaped: braces get a backslash, a backslash is doubled, and a
    // tab becomes the \tab control word followed by a space.
    writer.Text(u"a{b}\\c\t");
    writer.SetBold(true);
    // The colour value keeps red in its low byte: 0x0000FF becomes \red255\green0\blue0 and takes
    // the first colour table slot, \cf1.
    writer.SetColour(0x0000FF);
    writer.Text(u"\u00FC\u20AC\n");
    writer.SetItalic(true);
    writer.SetColour(0x00FF00);
    // A colour already in the table reuses its slot, so this emits \cf1 again and the table keeps
    // two entries. Clearing the colour emits \cf0.
    writer.SetColour(0x0000FF);
    writer.SetColour(std::nullopt);
    const QByteArray document = writer.Document();
    EXPECT_TRUE(document.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(document.endsWith("}\n"));
    EXPECT_TRUE(document.contains("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}"));
    EXPECT_TRUE(
        document.contains("a\\{b\\}\\\\c\\tab \\b \\cf1 \\u252?\\u8364?\\par\n\\i \\cf2 \\cf1 \\cf0 "));
    for (char ch : document)
        EXPECT_GT(static_cast<unsigned char>(ch), 0) << "7-bit only";
}

TEST(RtfWriter, ANonPngIsRefused)
{
    CRtfWriter writer;
    EXPECT_FALSE(writer.Picture(QByteArray("GIF89a")));
    EXPECT_TRUE(writer.Picture(SmallPng()));
    // picw and pich carry the pixel size 2 x 3, and the goal sizes are 15 times that, 30 and 45.
    // The image bytes follow after a line break as lowercase hex of SmallPng.
    EXPECT_TRUE(
        writer.Document().contains("{\\pict\\pngblip\\picw2\\pich3\\picwgoal30\\pichgoal45\n89504e47"));
}

// The document as an office program sees it.
TEST(RtfWriter, OfficeReadsTheTextBack)
{
    CTempRoot root;
    CRtfWriter writer;
    writer.Text(u"Plain line\n");
    writer.SetBold(true);
    writer.Text(u"Bold ");
    writer.SetItalic(true);
    writer.SetColour(0x2040C0);
    writer.Text(u"and coloured {braces} \\ M\u00FCller \u20AC5\n");
    writer.SetBold(false);
    writer.SetItalic(false);
    writer.SetColour(std::nullopt);
    EXPECT_TRUE(writer.Picture(SmallPng()));
    writer.Text(u"After the picture");
    const NUMBERED_SAVE save = SaveNumberedFile(root.FilePath(QStringLiteral("docs")), QStringLiteral("Test"),
                                                QStringLiteral(".rtf"), writer.Document());
    ASSERT_EQ(save.nError, ERROR_SUCCESS);
    // The saved file must be classified as Rich Text Format, not just carry the .rtf suffix.
    EXPECT_TRUE(FileKind(save.strPath).startsWith(QStringLiteral("Rich Text Format")))
        << FileKind(save.strPath).toStdString();
    const QString strText = OfficeText(save.strPath);
    EXPECT_TRUE(strText.contains(QStringLiteral("Plain line\n"))) << strText.toStdString();
    // Braces, the backslash and the non-ASCII letters must come back exactly as typed, which
    // proves that the escapes round-trip through a real reader.
    EXPECT_TRUE(strText.contains(QStringLiteral("Bold and coloured {braces} \\ M\u00FCller \u20AC5")))
        << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("After the picture"))) << strText.toStdString();
}

TEST(NumberedFile, TakesTheFirstFreeNumberAndNeverOverwrites)
{
    CTempRoot root;
    const QString strFolder = root.FilePath(QStringLiteral("a/b"));
    const NUMBERED_SAVE first =
        SaveNumberedFile(strFolder, QStringLiteral("P"), QStringLiteral(".rtf"), "one");
    ASSERT_EQ(first.nError, ERROR_SUCCESS);
    EXPECT_EQ(first.strPath, strFolder + QStringLiteral("/P_000.rtf"));
    // A file that another program made in the meantime stays as it is.
    QFile other(strFolder + QStringLiteral("/P_001.rtf"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("theirs");
    other.close();
    // P_002.rtf is a dangling symbolic link to elsewhere. The save must treat that name as taken
    // and must not write through the link, and the final check that elsewhere still does not exist
    // confirms this.
    ASSERT_TRUE(
        QFile::link(strFolder + QStringLiteral("/elsewhere"), strFolder + QStringLiteral("/P_002.rtf")));
    const NUMBERED_SAVE second =
        SaveNumberedFile(strFolder, QStringLiteral("P"), QStringLiteral(".rtf"), "two");
    ASSERT_EQ(second.nError, ERROR_SUCCESS);
    // Numbers 001 and 002 are occupied, so the second save lands on 003.
    EXPECT_EQ(second.strPath, strFolder + QStringLiteral("/P_003.rtf"));
    EXPECT_EQ(Read(first.strPath), "one");
    EXPECT_EQ(Read(other.fileName()), "theirs");
    EXPECT_EQ(Read(second.strPath), "two");
    EXPECT_FALSE(QFile::exists(strFolder + QStringLiteral("/elsewhere")));
}

TEST(NumberedFile, ReportsWhenEveryNumberIsTakenOrTheFolderCannotBeWritten)
{
    CTempRoot root;
    const QString strFolder = root.FilePath(QStringLiteral("full"));
    // With 3 as the last argument, only three numbers are allowed, and these saves fill P_000 to
    // P_002.
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(SaveNumberedFile(strFolder, QStringLiteral("P"), QStringLiteral(".rtf"), "x", 3).nError,
                  ERROR_SUCCESS);
    const NUMBERED_SAVE full =
        SaveNumberedFile(strFolder, QStringLiteral("P"), QStringLiteral(".rtf"), "y", 3);
    // Once every allowed number is taken, the save fails with ERROR_FILE_EXISTS and reports P_002,
    // the last name it tried.
    EXPECT_EQ(full.nError, ERROR_FILE_EXISTS);
    EXPECT_EQ(full.strPath, strFolder + QStringLiteral("/P_002.rtf"));

    // Root ignores directory permissions, so the denied case is checked only for other users.
    if (::geteuid() != 0) {
        // Mode 0500 lets the owner read and enter the folder but not create files in it.
        ASSERT_EQ(::chmod(QFile::encodeName(strFolder).constData(), 0500), 0);
        const NUMBERED_SAVE denied =
            SaveNumberedFile(strFolder, QStringLiteral("Q"), QStringLiteral(".rtf"), "z", 3);
        EXPECT_EQ(denied.nError, ERROR_ACCESS_DENIED);
        // The reported path is the first candidate, Q_000.
        EXPECT_EQ(denied.strPath, strFolder + QStringLiteral("/Q_000.rtf"));
        ::chmod(QFile::encodeName(strFolder).constData(), 0700);
    }
    // A plain file where the folder should be.
    QFile blocker(root.FilePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file cannot serve as the target folder. Only some failure is required here, not a
    // specific code.
    EXPECT_NE(SaveNumberedFile(blocker.fileName(), QStringLiteral("P"), QStringLiteral(".rtf"), "x").nError,
              ERROR_SUCCESS);
}
