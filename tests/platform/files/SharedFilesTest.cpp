// Rewriting a file that only its user may read: whatever stands at the name, what is written
// goes into a plain file of this process's own with the scope's mode, or nowhere. Reading a file
// that others can write: only a plain file is opened, never waiting on a pipe, and it is read to
// one byte past its bound holding no more than what is there.
#include "platform/files/SharedFiles.h"

#include "tests/support/Fifo.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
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

// A file that holds more than its size says, as one that grows while it is read.
class CGrowingFile : public QIODevice
{
public:
    explicit CGrowingFile(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return 8; } // what it held when it was opened

protected:
    qint64 readData(char* pData, qint64 nMaxBytes) override
    {
        const qint64 nBytes = std::min(nMaxBytes, qint64(m_bytes.size()) - m_nAt);
        std::memcpy(pData, m_bytes.constData() + m_nAt, size_t(nBytes));
        m_nAt += nBytes;
        return nBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_nAt = 0;
};

// The bytes read from a pipe that a thread fills and then closes: a stream without a size.
std::optional<QByteArray> ReadPiped(const QByteArray& bytes, qint64 nMaxBytes)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return std::nullopt;
    }
    std::thread writer([&bytes, fd = fds[1]] {
        // A reader that stops early makes a write fail rather than end the test program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        for (qsizetype nDone = 0; nDone < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + nDone, size_t(bytes.size() - nDone));
            if (n <= 0)
                break;
            nDone += n;
        }
        ::close(fd);
    });
    QFile pipe;
    EXPECT_TRUE(pipe.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    std::optional<QByteArray> read = SharedFiles::ReadAtMost(pipe, nMaxBytes);
    pipe.close();
    writer.join();
    return read;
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

// The folders of a tree that a program makes in a folder that others may share (the web reports'
// "WebReports/<year>/<site>"): a link planted at any name below the root is refused, never
// followed, and what it points at stays as it was; the root is checked as SecureFolder checks.
TEST(SharedFilesTest, AFolderChainRefusesALinkAtEveryNameBelowTheRoot)
{
    CTempRoot temp;
    const QDir tree(temp.FilePath(QStringLiteral("tree")));
    const QString strRoot = tree.filePath(QStringLiteral("shared"));
    const QString strTarget = tree.filePath(QStringLiteral("target"));
    const QString strNowhere = tree.filePath(QStringLiteral("nowhere"));
    const QString strFirst = strRoot + QStringLiteral("/WebReports");
    const QString strSecond = strFirst + QStringLiteral("/2026");
    const QString strLast = strSecond + QStringLiteral("/site");
    const QStringList NAMES = {QStringLiteral("WebReports"), QStringLiteral("2026"), QStringLiteral("site")};
    const auto link = [](const QString& strTo, const QString& strAt) {
        ASSERT_TRUE(QFile::link(strTo, strAt));
    };
    const auto setMode = [](const QString& strPath, mode_t nMode) {
        ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), nMode), 0);
    };
    const struct
    {
        const char* pszWhat;
        std::function<void()> prepare;
        DWORD nError;
        QString strFolder; // the folder the check is about
        const char* pszProblem;
        mode_t nRootMode; // the root's mode afterwards
    } cases[] = {
        {"plain folders", [] {}, ERROR_SUCCESS, strLast, "", 0755},
        {"a link at the first name", [&] { link(strTarget, strFirst); }, ERROR_ACCESS_DENIED, strFirst,
         " is a link", 0755},
        {"a link below it",
         [&] {
             ASSERT_TRUE(QDir().mkdir(strFirst));
             link(strTarget, strSecond);
         },
         ERROR_ACCESS_DENIED, strSecond, " is a link", 0755},
        {"a link to nothing", [&] { link(strNowhere, strFirst); }, ERROR_ACCESS_DENIED, strFirst,
         " is a link", 0755},
        {"a file in the way", [&] { Write(strFirst, "text", 0644); }, ERROR_PATH_NOT_FOUND, strFirst,
         " cannot be opened as a folder", 0755},
        // The root may be a link: where the tree goes is the caller's choice.
        {"a root that is a link",
         [&] {
             ASSERT_TRUE(QDir().rename(strRoot, tree.filePath(QStringLiteral("real"))));
             link(tree.filePath(QStringLiteral("real")), strRoot);
         },
         ERROR_SUCCESS, strLast, "", 0755},
        // The process's own root, open to everybody, is closed to others; a shared one is refused.
        {"a root open to everybody", [&] { setMode(strRoot, 0777); }, ERROR_SUCCESS, strLast, "", 0},
        {"a shared root (sticky)", [&] { setMode(strRoot, 01777); }, ERROR_ACCESS_DENIED, strRoot,
         " may be written by everybody", 01777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_TRUE(QDir(tree).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(strRoot) && QDir().mkpath(strTarget));
        setMode(strRoot, 0755);
        Write(strTarget + QStringLiteral("/report.htm"), "kept", 0644);
        setMode(strTarget, 0755);
        c.prepare();

        const SharedFiles::FolderChainCheck chain =
            SharedFiles::SecureFolderChain(strRoot, NAMES, FileScope::Machine);
        EXPECT_EQ(chain.check.nError, c.nError) << chain.check.strProblem.toStdString();
        EXPECT_EQ(chain.strFolder, c.strFolder);
        EXPECT_TRUE(c.nError == ERROR_SUCCESS
                        ? chain.check.strProblem.isEmpty()
                        : chain.check.strProblem.startsWith(c.strFolder + QString::fromLatin1(c.pszProblem)))
            << chain.check.strProblem.toStdString();
        // What a link points at is neither entered nor changed.
        EXPECT_EQ(QDir(strTarget).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("report.htm")});
        EXPECT_EQ(Read(strTarget + QStringLiteral("/report.htm")), "kept");
        EXPECT_EQ(Mode(strTarget), 0755u);
        EXPECT_FALSE(QFileInfo::exists(strNowhere));
        if (c.nRootMode != 0)
            EXPECT_EQ(Mode(QFileInfo(strRoot).canonicalFilePath()), c.nRootMode);
        else
            EXPECT_EQ(Mode(strRoot) & S_IWOTH, 0u);
        EXPECT_EQ(chain.astrPutRight,
                  c.nRootMode != 0 ? QStringList()
                                   : QStringList{strRoot + QStringLiteral(" may be written by everybody")});
        if (c.nError != ERROR_SUCCESS)
            continue;
        // Every folder is a real one, made closed to others.
        for (const QString& strFolder : {strFirst, strSecond, strLast}) {
            EXPECT_TRUE(QFileInfo(strFolder).isDir() && !QFileInfo(strFolder).isSymLink())
                << strFolder.toStdString();
            EXPECT_EQ(Mode(strFolder) & S_IRWXO, mode_t{S_IROTH | S_IXOTH}) << strFolder.toStdString();
        }
    }
}

// The root folder of a chain, chosen by the user inside a folder that everybody shares: missing,
// the chain makes it; a link at its name made by another account is refused, and the folder that
// the link points at is neither entered nor changed.
TEST(SharedFilesTest, AFolderChainMakesItsMissingRootAndRefusesALinkOfAnotherAccountThere)
{
    CTempRoot temp;
    const QString strShared = temp.FilePath(QStringLiteral("shared"));
    const QString strTarget = temp.FilePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(strShared) && QDir().mkpath(strTarget));
    ASSERT_EQ(::chmod(QFile::encodeName(strShared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(strTarget).constData(), 0755), 0);
    const QStringList NAMES = {QStringLiteral("WebReports"), QStringLiteral("2026")};

    const QString strMissing = strShared + QStringLiteral("/web");
    const SharedFiles::FolderChainCheck made =
        SharedFiles::SecureFolderChain(strMissing, NAMES, FileScope::Machine);
    EXPECT_EQ(made.check.nError, ERROR_SUCCESS) << made.check.strProblem.toStdString();
    EXPECT_TRUE(QFileInfo(strMissing).isDir() && !QFileInfo(strMissing).isSymLink());
    EXPECT_EQ(Mode(strMissing) & S_IWOTH, 0u);
    EXPECT_TRUE(QFileInfo(strMissing + QStringLiteral("/WebReports/2026")).isDir());

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another account needs root";
    const QString strLinked = strShared + QStringLiteral("/planted");
    ASSERT_TRUE(QFile::link(strTarget, strLinked));
    ASSERT_EQ(::lchown(QFile::encodeName(strLinked).constData(), 65534, 65534), 0);
    const SharedFiles::FolderChainCheck refused =
        SharedFiles::SecureFolderChain(strLinked, NAMES, FileScope::Machine);
    EXPECT_EQ(refused.check.nError, ERROR_ACCESS_DENIED);
    EXPECT_EQ(refused.strFolder, strLinked);
    EXPECT_TRUE(refused.check.strProblem.startsWith(strLinked + QStringLiteral(" is a link of user 65534")))
        << refused.check.strProblem.toStdString();
    EXPECT_TRUE(QDir(strTarget).isEmpty());
    EXPECT_EQ(Mode(strTarget), 0755u);
}

// A new folder in a folder that everybody shares, where the names come first to whoever makes them:
// the name and the numbered ones after it are taken (a folder, a link), so the folder gets a name
// nobody could make in advance. Its files are made only inside it, never over anything, also when
// its name is later taken over by a link.
TEST(SharedFilesTest, ANewFolderPassesOverTakenNamesAndHoldsItsFilesWhateverHappensToItsName)
{
    CTempRoot temp;
    const QString strShared = temp.FilePath(QStringLiteral("shared"));
    const QString strTarget = temp.FilePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(strShared) && QDir().mkpath(strTarget));
    ASSERT_EQ(::chmod(QFile::encodeName(strShared).constData(), 01777), 0);
    Write(strTarget + QStringLiteral("/kept.txt"), "kept", 0600);
    const QString strName = QStringLiteral("Run 10-Mar-2026 1200");

    {
        const SharedFiles::CNewFolder first =
            SharedFiles::CNewFolder::Make(strShared, strName, FileScope::Machine);
        EXPECT_EQ(first.GetError(), ERROR_SUCCESS) << first.GetProblem().toStdString();
        EXPECT_EQ(first.GetPath(), strShared + u'/' + strName);
        EXPECT_TRUE(first.GetPassedOver().empty());
    }
    for (int i = 2; i <= 9; ++i) {
        const QString strTaken = strShared + QStringLiteral("/%1 (%2)").arg(strName).arg(i);
        ASSERT_TRUE(i == 2 ? QFile::link(strTarget, strTaken) : QDir().mkdir(strTaken));
    }
    const SharedFiles::CNewFolder folder =
        SharedFiles::CNewFolder::Make(strShared, strName, FileScope::Machine);
    ASSERT_EQ(folder.GetError(), ERROR_SUCCESS) << folder.GetProblem().toStdString();
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^%1 [a-z0-9]{8}$").arg(QRegularExpression::escape(strShared + u'/' + strName)))
            .match(folder.GetPath())
            .hasMatch())
        << folder.GetPath().toStdString();
    ASSERT_EQ(folder.GetPassedOver().size(), 9u);
    EXPECT_EQ(folder.GetPassedOver()[0].strWhy,
              strShared + u'/' + strName + QStringLiteral(" was not made by this run"));
    EXPECT_FALSE(folder.GetPassedOver()[0].bOthers);
    EXPECT_EQ(folder.GetPassedOver()[1].strWhy,
              strShared + u'/' + strName + QStringLiteral(" (2) is a link"));
    EXPECT_TRUE(folder.GetPassedOver()[1].bOthers);
    EXPECT_EQ(Mode(folder.GetPath()) & S_IWOTH, 0u);

    QFile file;
    QString strProblem;
    ASSERT_EQ(folder.NewFile(QStringLiteral("page.html"), FileScope::Machine, file, strProblem),
              ERROR_SUCCESS)
        << strProblem.toStdString();
    file.write("page");
    file.close();
    EXPECT_EQ(Read(folder.GetPath() + QStringLiteral("/page.html")), "page");
    EXPECT_EQ(Mode(folder.GetPath() + QStringLiteral("/page.html")) & 0777 & ~0020, 0644u);
    // Nothing at a name is written over or through, and no name leads out of the folder.
    ASSERT_TRUE(QFile::link(strTarget + QStringLiteral("/kept.txt"),
                            folder.GetPath() + QStringLiteral("/link.html")));
    const struct
    {
        const char* pszName;
        DWORD nError;
    } refused[] = {{"page.html", ERROR_FILE_EXISTS},
                   {"link.html", ERROR_FILE_EXISTS},
                   {"../out.html", ERROR_INVALID_NAME}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.pszName);
        QFile other;
        EXPECT_EQ(folder.NewFile(QString::fromLatin1(r.pszName), FileScope::Machine, other, strProblem),
                  r.nError);
        EXPECT_FALSE(other.isOpen());
    }
    EXPECT_EQ(Read(folder.GetPath() + QStringLiteral("/page.html")), "page");

    const SharedFiles::CNewFolder::LOCATION made = folder.Locate();
    EXPECT_EQ(made.nError, ERROR_SUCCESS) << made.strProblem.toStdString();
    EXPECT_EQ(made.strPath, folder.GetPath());
    EXPECT_FALSE(made.bMoved);

    // The folder moved away and a link put at its name: its files still go into the folder itself,
    // and it is found where it is now, never at the link, whatever the link leads to (another
    // folder, the moved folder itself).
    const QString strMoved = temp.FilePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(folder.GetPath(), strMoved));
    ASSERT_TRUE(QFile::link(strTarget, folder.GetPath()));
    ASSERT_EQ(folder.NewFile(QStringLiteral("late.html"), FileScope::Machine, file, strProblem),
              ERROR_SUCCESS);
    file.close();
    EXPECT_TRUE(QFileInfo::exists(strMoved + QStringLiteral("/late.html")));
    EXPECT_EQ(QDir(strTarget).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kept.txt")});
    EXPECT_EQ(Read(strTarget + QStringLiteral("/kept.txt")), "kept");
    const QString strMovedReal = QFileInfo(strMoved).canonicalFilePath();
    for (const QString& strLinkTo : {strTarget, strMoved}) {
        SCOPED_TRACE(strLinkTo.toStdString());
        ASSERT_TRUE(QFile::remove(folder.GetPath()) && QFile::link(strLinkTo, folder.GetPath()));
        const SharedFiles::CNewFolder::LOCATION moved = folder.Locate();
        EXPECT_EQ(moved.nError, ERROR_SUCCESS) << moved.strProblem.toStdString();
        EXPECT_EQ(moved.strPath, strMovedReal);
        EXPECT_TRUE(moved.bMoved);
    }
    // Moved below a link: the path through the link is not given, the one without it is.
    const QString strDeeper = temp.FilePath(QStringLiteral("deeper"));
    const QString strThrough = temp.FilePath(QStringLiteral("through"));
    ASSERT_TRUE(QDir().mkdir(strDeeper) && QFile::link(strDeeper, strThrough));
    ASSERT_TRUE(QDir().rename(strMoved, strThrough + QStringLiteral("/run")));
    EXPECT_EQ(folder.Locate().strPath, QFileInfo(strDeeper).canonicalFilePath() + QStringLiteral("/run"));
    // Gone: no path, and why.
    ASSERT_TRUE(QDir(strDeeper + QStringLiteral("/run")).removeRecursively());
    const SharedFiles::CNewFolder::LOCATION gone = folder.Locate();
    EXPECT_NE(gone.nError, ERROR_SUCCESS);
    EXPECT_TRUE(gone.strPath.isEmpty());
    EXPECT_EQ(gone.strProblem, folder.GetPath() + QStringLiteral(" has been removed"));

    // A parent that is not there: an error at once, no name tried.
    const SharedFiles::CNewFolder none =
        SharedFiles::CNewFolder::Make(temp.FilePath(QStringLiteral("missing")), strName, FileScope::Machine);
    EXPECT_NE(none.GetError(), ERROR_SUCCESS);
    EXPECT_TRUE(none.GetPassedOver().empty());
}

// At the bound, one byte past it, empty, from a stream that gives no size, and from a file that
// grew after its size was taken. What is held is what was read and at most as much again: a
// large bound costs a small file nothing.
TEST(SharedFilesTest, ReadAtMostReadsToOneBytePastTheBoundHoldingOnlyWhatIsThere)
{
    CTempRoot root;
    const QString strPath = root.FilePath(QStringLiteral("read.txt"));
    constexpr qint64 LARGE_BOUND = qint64(64) << 20;
    const QByteArray PIPED(100000, 'p'); // many times a pipe's buffer
    const QByteArray GROWN(20000, 'g');
    enum Source
    {
        FILE,
        PIPE,
        GROWING_FILE,
    };
    const struct
    {
        const char* pszWhat;
        Source source;
        QByteArray bytes;
        qint64 nMaxBytes;
        bool bRead;
    } cases[] = {
        {"a file at the bound", FILE, "0123456789", 10, true},
        {"a file one byte past the bound", FILE, "0123456789+", 10, false},
        {"an empty file", FILE, "", 10, true},
        {"a small file under a large bound", FILE, "8 bytes.", LARGE_BOUND, true},
        {"a pipe at the bound", PIPE, PIPED, PIPED.size(), true},
        {"a pipe one byte past the bound", PIPE, PIPED + '+', PIPED.size(), false},
        {"a pipe under a large bound", PIPE, PIPED, LARGE_BOUND, true},
        {"an empty pipe", PIPE, "", 10, true},
        {"a grown file at the bound", GROWING_FILE, GROWN, GROWN.size(), true},
        {"a grown file one byte past the bound", GROWING_FILE, GROWN + '+', GROWN.size(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::optional<QByteArray> read;
        if (c.source == FILE) {
            WriteBytes(strPath, c.bytes);
            QFile file(strPath);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            read = SharedFiles::ReadAtMost(file, c.nMaxBytes);
        } else if (c.source == PIPE) {
            read = ReadPiped(c.bytes, c.nMaxBytes);
        } else {
            CGrowingFile file(c.bytes);
            read = SharedFiles::ReadAtMost(file, c.nMaxBytes);
        }
        if (!c.bRead) {
            EXPECT_FALSE(read.has_value());
            continue;
        }
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.bytes);
        EXPECT_LE(read->capacity(), 2 * std::max<qsizetype>(c.bytes.size(), 4096));
    }
}

// A file whose size is already past the bound is refused before a byte of it is read: a sparse
// file of gigabytes costs nothing.
TEST(SharedFilesTest, ReadAtMostRefusesAFileLargerThanTheBoundWithoutReadingIt)
{
    CTempRoot root;
    QFile file(root.FilePath(QStringLiteral("sparse.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(qint64(2) << 30));
    ASSERT_TRUE(file.seek(0));
    EXPECT_FALSE(SharedFiles::ReadAtMost(file, qint64(1) << 20).has_value());
    EXPECT_EQ(file.pos(), 0);
}

// Only a plain file is opened for reading; a pipe without a writer, a device or a folder is
// refused at once rather than waited on, also behind a link.
TEST(SharedFilesTest, OpenForReadingOpensOnlyAPlainFileAndNeverWaits)
{
    CTempRoot root;
    const CFifo fifo(root.FilePath(QStringLiteral("results.txt")));
    const QString strFile = root.FilePath(QStringLiteral("plain.txt"));
    WriteBytes(strFile, "text");
    const QString strFileLink = root.FilePath(QStringLiteral("plain link"));
    const QString strFifoLink = root.FilePath(QStringLiteral("fifo link"));
    ASSERT_TRUE(QFile::link(strFile, strFileLink));
    ASSERT_TRUE(QFile::link(fifo.Path(), strFifoLink));
    const QString strMissing = root.FilePath(QStringLiteral("missing.txt"));
    const struct
    {
        QString strPath;
        DWORD nError;
        const char* pszProblem;
    } cases[] = {
        {strFile, ERROR_SUCCESS, ""},
        {strFileLink, ERROR_SUCCESS, ""},
        {strMissing, ERROR_FILE_NOT_FOUND, " cannot be opened: "},
        {fifo.Path(), ERROR_ACCESS_DENIED, " is not a plain file"},
        {strFifoLink, ERROR_ACCESS_DENIED, " is not a plain file"},
        {root.Path(), ERROR_ACCESS_DENIED, " is not a plain file"},
        {QStringLiteral("/dev/zero"), ERROR_ACCESS_DENIED, " is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strPath.toStdString());
        QFile file;
        QString strProblem;
        DWORD nError = ERROR_SUCCESS;
        ASSERT_TRUE(fifo.ReturnsByItself(
            [&] { nError = SharedFiles::OpenForReading(c.strPath, file, &strProblem); }));
        EXPECT_EQ(nError, c.nError);
        if (c.nError != ERROR_SUCCESS) {
            EXPECT_TRUE(strProblem.startsWith(c.strPath + QString::fromLatin1(c.pszProblem)))
                << strProblem.toStdString();
            EXPECT_FALSE(file.isOpen());
            continue;
        }
        EXPECT_EQ(strProblem, QString());
        EXPECT_EQ(file.readAll(), "text");
    }
}
