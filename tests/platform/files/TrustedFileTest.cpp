/*
 * Tests TrustedFile::Check, which decides whether a file may be trusted because nobody but the
 * trusted accounts can change it, and SharedFiles::EnsureFolder for machine-wide folders. SetUp
 * builds a known starting state under a temporary root: a folder at 0755 holding an empty file at
 * 0644. Each test changes one mode, owner or path from that state, checks the result code and
 * problem text, then puts the state back so the next step starts clean.
 */
#include "platform/files/TrustedFile.h"
#include "platform/files/SharedFiles.h"

#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture whose m_strFile is the path that Check() hands to TrustedFile::Check; the tests only
// change modes and owners around it.
class TrustedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strFolder = m_root.FilePath(QStringLiteral("conf"));
        ASSERT_TRUE(QDir().mkpath(m_strFolder));
        // The mode is set explicitly because mkpath's result depends on the umask, and every step
        // below assumes the folder starts closed to writing by others.
        ASSERT_EQ(::chmod(QFile::encodeName(m_strFolder).constData(), 0755), 0);
        m_strFile = m_strFolder + QStringLiteral("/Sentrova.cfg");
        QFile file(m_strFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // QFile also creates the file under the umask, so it is forced to 0644, the mode for which
        // the baseline Check must succeed.
        SetMode(m_strFile, 0644);
    }

    static void SetMode(const QString& strPath, mode_t nMode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), nMode), 0);
    }
    // Giving files away needs root; without it those cases are skipped.
    static bool Chown(const QString& strPath, uid_t nUser, gid_t nGroup)
    {
        return ::chown(QFile::encodeName(strPath).constData(), nUser, nGroup) == 0;
    }

    // The problem text is copied out only when a pointer is given, so callers that check just the
    // code can pass nothing.
    DWORD Check(QString* pstrProblem = nullptr) const
    {
        QString strProblem;
        const DWORD nResult = TrustedFile::Check(m_strFile, strProblem);
        if (pstrProblem)
            *pstrProblem = strProblem;
        return nResult;
    }

    CTempRoot m_root;
    QString m_strFolder;
    QString m_strFile;
};

} // namespace

TEST_F(TrustedFileTest, OnlyFilesNobodyElseCanChangeAreTrusted)
{
    EXPECT_EQ(Check(), ERROR_SUCCESS);

    QString strProblem;
    // 0646 differs from 0644 only in the others-write bit (0002), so that bit alone makes the file
    // untrusted.
    SetMode(m_strFile, 0646);
    EXPECT_EQ(Check(&strProblem), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(strProblem, m_strFile + QStringLiteral(" may be written by everybody"));
    SetMode(m_strFile, 0644);

    // Through the folder, anybody could replace the file.
    SetMode(m_strFolder, 0777);
    EXPECT_EQ(Check(&strProblem), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(strProblem, m_strFolder + QStringLiteral(" may be written by everybody"));
    // Unless the sticky bit keeps others from removing what is not theirs, as in /tmp.
    SetMode(m_strFolder, 01777);
    EXPECT_EQ(Check(), ERROR_SUCCESS);
    SetMode(m_strFolder, 0755);

    // A link is judged by what it leads to.
    const QString strOpen = m_root.FilePath(QStringLiteral("open.cfg"));
    QFile open(strOpen);
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.close();
    // The target lies outside the checked folder and is 0666, while the link itself sits in the
    // 0755 folder.
    SetMode(strOpen, 0666);
    const QString strLink = m_strFolder + QStringLiteral("/link.cfg");
    ASSERT_TRUE(QFile::link(strOpen, strLink));
    // Denied although the link's folder passes, because the target is writable by everybody.
    EXPECT_EQ(TrustedFile::Check(strLink, strProblem), DWORD{ERROR_ACCESS_DENIED});

    // A missing file gives its own code rather than a denial.
    EXPECT_EQ(TrustedFile::Check(m_strFolder + QStringLiteral("/missing.cfg"), strProblem),
              DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(TrustedFile::Check(m_strFolder, strProblem), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(strProblem, m_strFolder + QStringLiteral(" is not a plain file"));
}

TEST_F(TrustedFileTest, OwnersAndGroupsOutsideTheTrustedAccountsAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to other accounts needs root";
    // 65534 is "nobody" and "nogroup" on Debian.
    ASSERT_TRUE(Chown(m_strFile, 65534, 0));
    QString strProblem;
    EXPECT_EQ(Check(&strProblem), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_TRUE(strProblem.contains(QStringLiteral("belongs to user 65534"))) << strProblem.toStdString();

    ASSERT_TRUE(Chown(m_strFile, 0, 65534));
    // A group outside the trusted accounts is accepted while it has no write bit (0644).
    EXPECT_EQ(Check(), ERROR_SUCCESS);
    SetMode(m_strFile, 0664);
    EXPECT_EQ(Check(&strProblem), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(strProblem, m_strFile + QStringLiteral(" may be written by the group 65534"));
    // The same 0664 mode passes once the group is 0, so group write is refused only for untrusted
    // groups.
    ASSERT_TRUE(Chown(m_strFile, 0, 0));
    EXPECT_EQ(Check(), ERROR_SUCCESS);
}

TEST_F(TrustedFileTest, AdminFoldersAreMadeClosedToOthersWhateverTheUmask)
{
    // With umask 0 nothing masks the others-write bit, so the checks below show that EnsureFolder
    // itself keeps new folders closed to others.
    const mode_t nOldMask = ::umask(0);
    const QString strFolder = m_root.FilePath(QStringLiteral("a/b"));
    EXPECT_EQ(SharedFiles::EnsureFolder(strFolder, FileScope::Machine), ERROR_SUCCESS);
    ::umask(nOldMask);
    // Both the intermediate folder "a" and the leaf are checked, since EnsureFolder creates the
    // whole chain.
    for (const QString& strPath : {m_root.FilePath(QStringLiteral("a")), strFolder}) {
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(strPath).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << strPath.toStdString();
    }
    // A second call on folders that already exist still succeeds.
    EXPECT_EQ(SharedFiles::EnsureFolder(strFolder, FileScope::Machine), ERROR_SUCCESS);
    // A path that is a plain file fails with ERROR_DIRECTORY instead of being treated as a folder.
    EXPECT_EQ(SharedFiles::EnsureFolder(m_strFile, FileScope::Machine), DWORD{ERROR_DIRECTORY});
}
