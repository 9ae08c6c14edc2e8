/*
 * Checks that CVersionInfo reads the version resource strings of the running test program, whether
 * it is given an empty path or the program's own path, and builds the product, version and full
 * texts from them. It also checks the format of the build date and that a file without a resource,
 * or a missing file, gives empty texts but still the running program's build number and build
 * date.
 */
#include "Common/VersionInfo.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The test program's resource comes from tests/Common/CMakeLists.txt.
TEST(VersionInfo, TheProgramNamesItselfFromItsResource)
{
    // The empty path and the program's own path must give the same values.
    for (const QString& strPath : {QString(), QCoreApplication::applicationFilePath()}) {
        SCOPED_TRACE(strPath.toStdString());
        const CVersionInfo version(strPath);
        const std::pair<QString, const char*> cases[] = {
            {version.GetProductName(), "Tarvex Test Console"},
            {version.GetProductVersion(), "2.5.1"},
            {version.GetCompanyName(), "Tarvex AG"},
            {version.GetLegalCopyright(), "Copyright \u00A9 2026 Tarvex AG"},
            {version.GetFileVersion(), "2.5.1.4711"},
            {version.GetInternalName(), "CommonTests"},
            {version.GetSpecialBuild(), ""},
            {version.GetValue(u"NoSuchValue"), ""},
            {version.GetProductText(), "Tarvex Test Console 2.5.1 build 4711"},
            {version.GetVersionText(), "Version 2.5.1 build 4711"},
            {version.GetFullText(),
             "Tarvex Test Console version 2.5.1 build 4711, Copyright \u00A9 2026 Tarvex AG"},
        };
        for (const auto& [strActual, pszExpected] : cases)
            EXPECT_EQ(strActual, QString::fromUtf8(pszExpected));
        // The build number equals the last field of the file version, the same 4711 that the texts
        // show after "build".
        EXPECT_EQ(version.GetBuildNumber(), 4711u);
    }
}

TEST(VersionInfo, TheBuildDateIsTheCompilersDateAndTime)
{
    // The date has the layout of the compiler's date macro, with a blank in front of a one-digit
    // day, followed by " at " and the time.
    static const QRegularExpression format(
        QStringLiteral("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4} at "
                       "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]$"));
    const QString strDate = CVersionInfo().GetBuildDate();
    EXPECT_TRUE(format.match(strDate).hasMatch()) << strDate.toStdString();
}

TEST(VersionInfo, AFileWithoutAResourceHasEmptyTextsButTheBuildOfTheProgram)
{
    CTempRoot root;
    QFile file(root.FilePath("plain.exe"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two bytes of executable signature and nothing else, so the file carries no version resource.
    file.write("MZ");
    file.close();

    for (const QString& strPath : {file.fileName(), root.FilePath("missing.exe")}) {
        const CVersionInfo version(strPath);
        EXPECT_EQ(version.GetProductName(), "");
        EXPECT_EQ(version.GetProductText(), "");
        EXPECT_EQ(version.GetVersionText(), "");
        EXPECT_EQ(version.GetFullText(), "");
        EXPECT_EQ(version.GetBuildNumber(), 4711u);
        EXPECT_EQ(version.GetBuildDate(), CVersionInfo().GetBuildDate());
    }
}
