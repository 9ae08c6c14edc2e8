#include "Common/TextFile.h"

#include "Common/KeyedLineFile.h"
#include "Common/XmlDocument.h"
#include "tests/support/Fifo.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString Text(const char16_t* psz)
{
    return QString::fromUtf16(psz);
}

} // namespace

TEST(TextFile, ReadsLinesWithAnyLineEnd)
{
    CTempRoot root;
    const QString strPath = root.FilePath("lines.txt");
    WriteBytes(strPath, "one\r\ntwo\nlone\rcr\r\n#comment\r\n\r\n\xE9t\xE9 \x80\r\nlast");

    QStringList astrLines;
    ASSERT_TRUE(CTextFile(strPath).ReadAll(astrLines));
    EXPECT_EQ(astrLines, (QStringList{"one", "two", "lone\rcr", "#comment", "",
                                      QString::fromUtf16(u"\u00E9t\u00E9 \u0080"), "last"}));
    ASSERT_TRUE(CTextFile(strPath).ReadLines(astrLines, true));
    EXPECT_EQ(astrLines, (QStringList{"one", "two", "lone\rcr", "",
                                      QString::fromUtf16(u"\u00E9t\u00E9 \u0080"), "last"}));
}

// The programs' own files keep one character per byte, also where the bytes would be UTF-8; files
// of other programs are UTF-8 when they are that throughout, else in the ANSI code page.
TEST(TextFile, EncodingsOfOwnAndOtherFiles)
{
    const QByteArray LONG_UTF8 = QString(40000, QChar(0x20AC)).toUtf8(); // no ASCII byte for 120,000 bytes
    const struct
    {
        const char* pszName;
        QByteArray bytes;
        QStringList astrOwn;
        QStringList astrOther;
    } CASES[] = {
        {"UTF-8",
         "M\xC3\xBCller\r\n\xE2\x82\xAC",
         {Text(u"M\u00C3\u00BCller"), Text(u"\u00E2\u0082\u00AC")},
         {Text(u"M\u00FCller"), Text(u"\u20AC")}},
        {"a byte order mark", "\xEF\xBB\xBF#x\r\n", {Text(u"\u00EF\u00BB\u00BF#x")}, {Text(u"#x")}},
        {"Windows-1252", "M\xFCller \x80", {Text(u"M\u00FCller \u0080")}, {Text(u"M\u00FCller \u20AC")}},
        {"UTF-8 cut at the end",
         "\xE2\x82\xAC\n\xE2\x82",
         {Text(u"\u00E2\u0082\u00AC"), Text(u"\u00E2\u0082")},
         {Text(u"\u00E2\u201A\u00AC"), Text(u"\u00E2\u201A")}},
        {"a long line of UTF-8", "a\n" + LONG_UTF8, {}, {Text(u"a"), QString::fromUtf8(LONG_UTF8)}},
    };
    CTempRoot root;
    const QString strPath = root.FilePath("lines.txt");
    for (const auto& c : CASES) {
        WriteBytes(strPath, c.bytes);
        QStringList astrLines;
        ASSERT_TRUE(CTextFile(strPath).ReadAll(astrLines)) << c.pszName;
        if (!c.astrOwn.isEmpty()) {
            EXPECT_EQ(astrLines, c.astrOwn) << c.pszName;
        }
        ASSERT_TRUE(CTextFile(strPath).ReadAll(astrLines, CTextFile::UTF8_OR_ANSI)) << c.pszName;
        EXPECT_EQ(astrLines, c.astrOther) << c.pszName;
    }
}

TEST(TextFile, AMissingOrEmptyFileGivesNoLines)
{
    CTempRoot root;
    WriteBytes(root.FilePath("empty.txt"), "");
    WriteBytes(root.FilePath("comments.txt"), "# only\r\n# comments\r\n");
    for (const char* pszName : {"empty.txt", "missing.txt", "comments.txt"}) {
        QStringList astrLines{"stale"};
        EXPECT_FALSE(CTextFile(root.FilePath(pszName)).ReadLines(astrLines, true)) << pszName;
        EXPECT_TRUE(astrLines.isEmpty()) << pszName;
    }
    QStringList astrLines;
    EXPECT_TRUE(CTextFile(root.FilePath("comments.txt")).ReadAll(astrLines));
}

// A file that others can write is read whole only up to a bound: one byte over reads as no file.
TEST(TextFile, AFileOverItsBoundIsNotRead)
{
    CTempRoot root;
    const QString strPath = root.FilePath("lines.txt");
    WriteBytes(strPath, "one\r\ntwo\r\n"); // 10 bytes
    for (const auto& [nBound, bRead] : {std::pair{qint64(10), true}, std::pair{qint64(9), false}}) {
        QStringList astrLines;
        EXPECT_EQ(CTextFile(strPath, nBound).ReadAll(astrLines), bRead) << nBound;
        EXPECT_EQ(astrLines.size(), bRead ? 2 : 0) << nBound;
        CTextFileLines lines;
        EXPECT_EQ(CTextFile(strPath, nBound).ReadKept(lines, CTextFile::UTF8_OR_ANSI), bRead) << nBound;
    }
}

// A file name that a user picks or another account can replace may stand for a FIFO: opening it
// would wait for a writer and hold up the program. Every reader of text, keyed-line and XML files
// refuses it at once, as a file it cannot open.
TEST(TextFile, ReadersRefuseAPipeWithoutWaitingForAWriter)
{
    CTempRoot root;
    const CFifo fifo(root.FilePath("results.txt"));
    const struct
    {
        const char* pszReader;
        std::function<bool(const QString&)> read; // true when the reader gave what a good file gives
    } readers[] = {
        {"CTextFile::ReadAll",
         [](const QString& strPath) {
             QStringList astrLines;
             return CTextFile(strPath).ReadAll(astrLines);
         }},
        {"CTextFile::ReadKept",
         [](const QString& strPath) {
             CTextFileLines lines;
             return CTextFile(strPath).ReadKept(lines, CTextFile::UTF8_OR_ANSI);
         }},
        {"CTextFile::ReadContents",
         [](const QString& strPath) { return CTextFile(strPath).ReadContents().has_value(); }},
        {"CKeyedLineFile::ReadFile",
         [](const QString& strPath) {
             QStringList astrLines;
             return CKeyedLineFile::ReadFile(strPath, astrLines);
         }},
        {"CXmlDocument::Load",
         [](const QString& strPath) {
             CXmlDocument document;
             const bool bLoaded = document.Load(strPath);
             // The error of a file that cannot be opened.
             EXPECT_TRUE(document.GetMessages().contains("Error code .....: 80070005"))
                 << document.GetMessages().join(u'\n').toStdString();
             return bLoaded;
         }},
        {"CXmlDocument::LoadTextFile",
         [](const QString& strPath) { return CXmlDocument().LoadTextFile(strPath) != FALSE; }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.pszReader);
        bool bRead = true;
        EXPECT_TRUE(fifo.ReturnsByItself([&] { bRead = reader.read(fifo.Path()); }));
        EXPECT_FALSE(bRead);
    }
}

TEST(TextFile, ACharacterWithoutASingleByteFormIsReported)
{
    CTempRoot root;
    const QString strPath = root.FilePath("out.txt");
    const CTextFile file(strPath);
    QString strError;
    EXPECT_FALSE(
        file.WriteLines({QString::fromUtf8("price 5 €"), QString::fromUtf8("中文 ok 中")}, &strError));
    EXPECT_TRUE(strError.contains(QString::fromUtf8(": €中文"))) << strError.toStdString();
    // Every line and every other character is still there; only codes 0 to 255 have a byte.
    EXPECT_EQ(ReadBytes(strPath), "price 5 ?\r\n?? ok ?\r\n");

    EXPECT_TRUE(file.WriteLines({QString::fromUtf8("café")}, &strError));
    EXPECT_EQ(strError, "");
    EXPECT_EQ(ReadBytes(strPath), "caf\xE9\r\n");
}

TEST(TextFile, AWriteThatFailsReachesTheCaller)
{
    CTempRoot root;
    const CTextFile file(root.FilePath("missing folder/out.txt"));
    QString strError;
    EXPECT_FALSE(file.WriteLines({"a"}, &strError));
    EXPECT_TRUE(strError.startsWith("Error writing file " + file.GetPath() + " - "))
        << strError.toStdString();
    EXPECT_FALSE(file.WriteLines({"a"}));
}

TEST(TextFile, DeleteRemovesTheFile)
{
    CTempRoot root;
    const CTextFile file(root.FilePath("gone.txt"));
    ASSERT_TRUE(file.WriteLines({"x"}));
    file.Delete();
    EXPECT_FALSE(QFile::exists(file.GetPath()));
    file.Delete(); // a missing file is no error
}

TEST(TextFile, TheHeaderSaysWhatTheFileHolds)
{
    CTempRoot root;
    const CTextFile written(root.FilePath("queries.txt"));
    ASSERT_TRUE(written.WriteWithHeader({"100 Contents ..: not the header", "-@-"}, "Syslog Queries"));
    EXPECT_EQ(written.ReadContents(), std::optional<QString>("Syslog Queries"));

    // Only the leading "#" lines are the header; a line further down names nothing.
    WriteBytes(root.FilePath("late.txt"), "# a header\r\n100 x\r\n#   Contents ..: Syslog Queries\r\n");
    WriteBytes(root.FilePath("plain.txt"), "100 x\r\n-@-\r\n");
    WriteBytes(root.FilePath("blank.txt"), "#   Contents ..: \r\n");
    EXPECT_EQ(CTextFile(root.FilePath("late.txt")).ReadContents(), std::nullopt);
    EXPECT_EQ(CTextFile(root.FilePath("plain.txt")).ReadContents(), std::nullopt);
    EXPECT_EQ(CTextFile(root.FilePath("missing.txt")).ReadContents(), std::nullopt);
    EXPECT_EQ(CTextFile(root.FilePath("blank.txt")).ReadContents(), std::optional<QString>(""));
}
