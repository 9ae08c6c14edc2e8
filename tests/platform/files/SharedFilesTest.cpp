// Rewriting a file that only its user may read: whatever stands at the name, what is written
// goes into a plain file of this process's own with the scope's mode, or nowhere.
#include "platform/files/SharedFiles.h"

#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Read(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void Write(const QString& strPath, const QByteArray& bytes, mode_t nMode)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), nMode), 0);
}

mode_t Mode(const QString& strPath)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(SharedFilesTest, ARewriteGoesIntoAFileOfTheUsersOwnOrNowhere)
{
    CTempRoot root;
    const QString strPath = root.FilePath(QStringLiteral("page.html"));
    const QString strOther = root.FilePath(QStringLiteral("other.txt"));
    const QByteArray OTHER = "somebody else's text, longer than the new one\n";
    const bool bRoot = ::geteuid() == 0;
    const struct
    {
        const char* pszWhat;
        std::function<void()> prepare;
        bool bWritten;
        const char* pszProblem;
    } cases[] = {
        {"no file yet", [] {}, true, nullptr},
        // An earlier version's file, open to everybody and longer than the new text.
        {"an own file", [&] { Write(strPath, OTHER, 0644); }, true, nullptr},
        {"a link", [&] { ASSERT_TRUE(QFile::link(strOther, strPath)); }, false, " is a link"},
        {"a second name",
         [&] {
             ASSERT_EQ(
                 ::link(QFile::encodeName(strOther).constData(), QFile::encodeName(strPath).constData()), 0);
         },
         false, " has other names"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(strPath)); }, false, " cannot be opened"},
        // Root gives the file away; an ordinary user has no other account's file to find here.
        {"a file of another account",
         [&] {
             Write(strPath, OTHER, 0644);
             if (bRoot)
                 ASSERT_EQ(::chown(QFile::encodeName(strPath).constData(), 65534, 65534), 0);
         },
         !bRoot, " belongs to user 65534"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        QFile::remove(strPath);
        QDir().rmdir(strPath);
        Write(strOther, OTHER, 0644);
        c.prepare();

        QFile file;
        QString strProblem;
        const DWORD nError = SharedFiles::OpenForRewrite(strPath, FileScope::User, file, strProblem);
        if (!c.bWritten) {
            EXPECT_NE(nError, DWORD{ERROR_SUCCESS});
            EXPECT_TRUE(strProblem.startsWith(strPath + QString::fromLatin1(c.pszProblem)))
                << strProblem.toStdString();
            EXPECT_FALSE(file.isOpen());
            EXPECT_EQ(Read(strOther), OTHER);
            EXPECT_EQ(Mode(strOther), 0644u);
            // Nothing was emptied before the refusal.
            if (QFileInfo(strPath).isFile())
                EXPECT_EQ(Read(strPath), OTHER);
            continue;
        }
        ASSERT_EQ(nError, DWORD{ERROR_SUCCESS}) << strProblem.toStdString();
        EXPECT_TRUE(file.write("new") == 3 && file.flush());
        file.close();
        EXPECT_EQ(Read(strPath), "new");
        EXPECT_EQ(Mode(strPath), 0600u);
        EXPECT_EQ(Read(strOther), OTHER);
    }
}
