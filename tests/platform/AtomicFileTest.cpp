/*
 * Tests AtomicWriteFile, which gives a file new content as a whole and returns a DWORD error code.
 * Each test works in its own CTempRoot folder and checks the result with ReadBytes, stat and a
 * folder listing. The tests check that permission bits survive a replacement, that a symbolic link
 * at the path is replaced while its target keeps its bytes, and that a write cut short leaves the
 * old content and no extra file behind.
 */
#include "platform/files/AtomicFile.h"

#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Only the files that the test made itself: no temporary file may be left behind.
QStringList FolderEntries(const QString& strFolder)
{
    // Hidden and system entries are listed too, so a leftover temporary file whose name starts
    // with a dot still appears and fails the comparison.
    return QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

} // namespace

TEST(AtomicFile, ReplacesTheContentAndKeepsThePermissions)
{
    CTempRoot root;
    const QString strPath = root.FilePath("defs.txt");
    ASSERT_EQ(AtomicWriteFile(strPath, "first"), ERROR_SUCCESS);
    EXPECT_EQ(ReadBytes(strPath), "first");

    // The mode is changed between the two writes, so the check after the second write shows
    // whether the replacement carried the old file's bits over.
    ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), 0640), 0);
    ASSERT_EQ(AtomicWriteFile(strPath, "second, longer"), ERROR_SUCCESS);
    EXPECT_EQ(ReadBytes(strPath), "second, longer");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(strPath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(root.Path()), QStringList{"defs.txt"});
}

TEST(AtomicFile, ReplacesAPlantedLinkInsteadOfWritingThroughIt)
{
    CTempRoot root;
    const QString strVictim = root.FilePath("victim");
    WriteBytes(strVictim, "precious");
    const QString strPath = root.FilePath("tmp.txt");
    ASSERT_TRUE(QFile::link(strVictim, strPath));

    ASSERT_EQ(AtomicWriteFile(strPath, "mine"), ERROR_SUCCESS);
    EXPECT_EQ(ReadBytes(strVictim), "precious");
    EXPECT_FALSE(QFileInfo(strPath).isSymLink());
    EXPECT_EQ(ReadBytes(strPath), "mine");
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileWhole)
{
    CTempRoot root;
    const QString strPath = root.FilePath("defs.txt");
    WriteBytes(strPath, "old content");

    // A file-size limit makes the write fail halfway, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous = {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // A 100-byte limit against a 1000-byte payload stops the write partway; the old limit is
    // restored right after the call so later tests run unlimited.
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const DWORD nError = AtomicWriteFile(strPath, QByteArray(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_NE(nError, ERROR_SUCCESS);
    EXPECT_EQ(ReadBytes(strPath), "old content");
    EXPECT_EQ(FolderEntries(root.Path()), QStringList{"defs.txt"});

    EXPECT_EQ(AtomicWriteFile(root.FilePath("missing/defs.txt"), "x"), ERROR_FILE_NOT_FOUND);
}
