/*
 * Tests CAppPaths, which answers the program, data and temporary folders of the run. Each test
 * works under a CTempRoot, so the common root, XDG_DATA_HOME, HOME and TMPDIR point into a
 * sandbox. Creating a data folder also makes it the current directory, which CCurrentDirectory
 * puts back afterwards. An object keeps its answers once given, so tests that change the
 * environment build a fresh object to see the change.
 */
#include "Common/AppPaths.h"

#include "platform/files/SharedFiles.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The data-folder creations change the current directory; tests put it back.
class CCurrentDirectory
{
public:
    // Records the current directory on construction; the destructor restores it so the next test
    // starts from the same place.
    CCurrentDirectory() : m_strPrevious(QDir::currentPath()) {}
    ~CCurrentDirectory() { QDir::setCurrent(m_strPrevious); }

private:
    QString m_strPrevious;
};

// Resolving symbolic links lets expected and actual paths compare equal even when the temporary
// root is reached through a link. A path that does not exist gives an empty string.
QString Canonical(const QString& strPath)
{
    return QFileInfo(strPath).canonicalFilePath();
}

} // namespace

TEST(AppPaths, EveryFolderComesFromTheProgramOrTheSandboxedRoots)
{
    CTempRoot root;
    CAppPaths paths;
    const QString strProgram = Canonical(QCoreApplication::applicationFilePath());
    const QString strFolder = QFileInfo(strProgram).path() + u'/';
    // The temporary folder is a per-user folder below TMPDIR whose name ends in the numeric user
    // id, so two users never share it.
    const QString strTemp = qEnvironmentVariable("TMPDIR") + "/tarvex-" + QString::number(::getuid());
    const QString strHome = qEnvironmentVariable("HOME");
    // Folders below the program end in a slash while the temporary and app-data ones do not. The
    // two data folders are empty because nothing has created them yet.
    const std::pair<QString, QString> cases[] = {
        {paths.GetProgramPath(), strProgram},
        {paths.GetProgramFolder(), strFolder},
        {paths.GetSamplesFolder(), strFolder + "Samples/"},
        {paths.GetExamplesFolder(), strFolder + "Examples/"},
        {paths.GetHtmlSamplesFolder(), strFolder + "HTML Samples/"},
        {paths.GetModulesFolder(), strFolder + "Modules/"},
        {paths.GetVariousFolder(), strFolder + "Various/"},
        {paths.GetStyleSheetsFolder(), strFolder + "Style Sheets/"},
        {paths.GetChartTemplatesFolder(), strFolder + "Chart/Templates/"},
        {paths.GetChartTexturesFolder(), strFolder + "Chart/Textures/"},
        {paths.GetCommonAppDataFolder(), root.Path()},
        {paths.GetAppDataFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/tarvex"},
        {paths.GetDocumentsFolder(), strHome}, // the sandboxed home has no Documents folder
        {paths.GetTempFolder(), strTemp},
        {paths.GetTempTextFile(), strTemp + "/Tarvex Test Console tmp.txt"},
        {paths.GetTempHtmlFile(), strTemp + "/Tarvex Test Console tmp.html"},
        {paths.GetTempCompanyFolder(), strTemp + "/Tarvex"},
        {paths.GetProductTextFile(), "Tarvex Test Console.txt"},
        {paths.GetCommonDataFolder(), ""},
        {paths.GetUserDataFolder(), ""},
    };
    for (const auto& [strActual, strExpected] : cases)
        EXPECT_EQ(strActual, strExpected);

    // Nothing was created below the program folder.
    EXPECT_FALSE(QFileInfo::exists(paths.GetSamplesFolder()));
    // Starting from a non-empty value shows that GetSpecialFolder clears its output instead of
    // leaving it as it was.
    QString strOut = QStringLiteral("stale");
    paths.GetSpecialFolder(0x0024, strOut);
    EXPECT_EQ(strOut, "");
}

// The installed data sits beside the program's folder, as bin/ and share/tarvex/ of an installed
// tree; TARVEX_DATA_DIR moves it, at once.
TEST(AppPaths, InstalledDataFolder)
{
    CTempRoot root;
    CAppPaths paths;
    const QString strProgramFolder = QFileInfo(Canonical(QCoreApplication::applicationFilePath())).path();
    // Without the override the folder is share/<name> beside the program's folder, with the ".."
    // segment cleaned away and a slash at the end.
    EXPECT_EQ(paths.GetInstalledDataFolder(), QDir::cleanPath(strProgramFolder + "/../share/tarvex") + u'/');
    qputenv("TARVEX_DATA_DIR", QFile::encodeName(root.FilePath("defaults/")));
    EXPECT_EQ(paths.GetInstalledDataFolder(), root.FilePath("defaults/"));
    // The variable is unset again so later tests see the default location.
    qunsetenv("TARVEX_DATA_DIR");
}

TEST(AppPaths, AnswersAreKeptForTheRun)
{
    CTempRoot root;
    CAppPaths paths;
    const QString strTemp = paths.GetTempFolder();
    ASSERT_TRUE(QDir().mkpath(root.FilePath("elsewhere")));
    // TMPDIR changes after the first answer: the same object keeps its answer, while a new object
    // reads the new value.
    qputenv("TMPDIR", QFile::encodeName(root.FilePath("elsewhere")));
    EXPECT_EQ(paths.GetTempFolder(), strTemp);
    EXPECT_EQ(CAppPaths().GetTempFolder(),
              root.FilePath("elsewhere") + "/tarvex-" + QString::number(::getuid()));
    // GetInstance returns one shared object for the whole run.
    EXPECT_EQ(&CAppPaths::GetInstance(), &CAppPaths::GetInstance());

    // The maker's folder is made again when it went away meanwhile.
    const QString strCompany = paths.GetTempCompanyFolder();
    ASSERT_TRUE(QFileInfo(strCompany).isDir());
    ASSERT_TRUE(QDir(strCompany).removeRecursively());
    // The kept path is returned again, and the folder is created anew when it is missing.
    EXPECT_EQ(paths.GetTempCompanyFolder(), strCompany);
    EXPECT_TRUE(QFileInfo(strCompany).isDir());
}

TEST(AppPaths, DataFoldersAreCreatedAndEntered)
{
    CTempRoot root;
    CCurrentDirectory keep;
    CAppPaths paths;

    // The machine-wide folders get the admin group's modes whatever the umask.
    const mode_t nOldMask = ::umask(0);
    EXPECT_TRUE(paths.CreateCommonDataFolder());
    ::umask(nOldMask);
    const QString strCommon = root.Path() + "/Tarvex AG/Tarvex Test Console/";
    EXPECT_EQ(paths.GetCommonDataFolder(), strCommon);
    EXPECT_EQ(QDir::currentPath(), Canonical(strCommon));
    for (const QString& strFolder : {root.Path() + "/Tarvex AG", strCommon}) {
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(strFolder).constData(), &st), 0);
        // Masking with 07777 keeps the permission, setgid and sticky bits. With an admin group the
        // folders are group-writable and setgid (02775), so new entries inherit the group; without
        // one they are 0755.
        EXPECT_EQ(st.st_mode & 07777, AdminGroupId() ? 02775u : 0755u) << strFolder.toStdString();
    }

    EXPECT_TRUE(paths.CreateUserDataFolder());
    const QString strUser = qEnvironmentVariable("XDG_DATA_HOME") + "/tarvex/Tarvex AG/Tarvex Test Console/";
    EXPECT_EQ(paths.GetUserDataFolder(), strUser);
    EXPECT_EQ(QDir::currentPath(), Canonical(strUser));
    // Creating the user folder leaves the common data folder's answer unchanged.
    EXPECT_EQ(paths.GetCommonDataFolder(), strCommon);
}

TEST(AppPaths, TheDataFolderIsTheDeepestOneThatCouldBeEntered)
{
    CTempRoot root;
    CCurrentDirectory keep;

    // A file where the product folder belongs: the company folder is the data folder.
    ASSERT_TRUE(QDir().mkpath(root.FilePath("Tarvex AG")));
    // A plain file at the product folder's path blocks that folder, so creation stops one level up
    // at the company folder.
    QFile blocker(root.FilePath("Tarvex AG/Tarvex Test Console"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CAppPaths paths;
    paths.CreateCommonDataFolder();
    EXPECT_EQ(paths.GetCommonDataFolder(), root.Path() + "/Tarvex AG/");
    EXPECT_EQ(QDir::currentPath(), Canonical(root.FilePath("Tarvex AG")));

    // No folder at all: the data folder stays empty and the current directory unchanged.
    QFile file(root.FilePath("not-a-folder"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // With XDG_DATA_HOME pointing at a file, no user data folder below it can be created.
    qputenv("XDG_DATA_HOME", QFile::encodeName(file.fileName()));
    CAppPaths unusable;
    unusable.CreateUserDataFolder();
    EXPECT_EQ(unusable.GetUserDataFolder(), "");
    // The failed creation leaves the current directory where the first half of the test put it.
    EXPECT_EQ(QDir::currentPath(), Canonical(root.FilePath("Tarvex AG")));
}

// A file of the common data folder makes the folder when nothing has yet, joins the deepest
// folder that could be entered, and is nowhere when there is no folder at all.
TEST(AppPaths, ACommonDataFileIsInTheDataFolderOrNowhere)
{
    CTempRoot root;
    CCurrentDirectory keep;

    CAppPaths fresh;
    // The first request creates the data folders, and "a.txt" lands in the product folder below
    // the common root.
    EXPECT_EQ(fresh.GetCommonDataFile("a.txt"), root.Path() + "/Tarvex AG/Tarvex Test Console/a.txt");
    EXPECT_TRUE(QFileInfo(root.FilePath("Tarvex AG/Tarvex Test Console")).isDir());

    ASSERT_TRUE(QDir(root.FilePath("Tarvex AG/Tarvex Test Console")).removeRecursively());
    QFile blocker(root.FilePath("Tarvex AG/Tarvex Test Console"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CAppPaths shallow;
    // With the product folder blocked by a file, a new object falls back to the company folder and
    // gives <root>/<company folder>/a.txt.
    EXPECT_EQ(shallow.GetCommonDataFile("a.txt"), root.Path() + "/Tarvex AG/a.txt");

    // Pointing the root variable at a file leaves no folder to enter, so the file's path comes
    // back empty.
    qputenv("TARVEX_ROOT", QFile::encodeName(blocker.fileName()));
    CAppPaths none;
    EXPECT_EQ(none.GetCommonDataFile("a.txt"), QString());
}
