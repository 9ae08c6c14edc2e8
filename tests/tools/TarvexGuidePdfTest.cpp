// The user guide as the build prints it (build/bin/TarvexVantrel.pdf from docs/user-guide.md), read
// back with poppler's tools as a reader's PDF viewer shows it; and the printer on small guides of
// the test's own.
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString GUIDE_MD = QStringLiteral(TARVEX_SOURCE_DIR "/docs/user-guide.md");
const QString GUIDE_PDF = QStringLiteral(TARVEX_BIN_DIR "/TarvexVantrel.pdf");

QString ReadText(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs of spaces and line breaks as one space: a long heading may wrap in the PDF.
// Blanks folded, and the ligatures the print font sets ("ﬁ" in "Logfile") read as their letters.
QString Simplified(QString str)
{
    str = str.normalized(QString::NormalizationForm_KC);
    return str.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// The "#" and "##" headings of a Markdown text as they read in print: without the code marks,
// emphasis marks and link targets that Markdown hides, and not from code blocks.
QStringList Headings(const QString& strMarkdown)
{
    static const QRegularExpression heading(QStringLiteral("^##? +(.*?)( +#+)? *$"));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"));
    QStringList astrHeadings;
    bool bInCode = false;
    for (const QString& strLine : strMarkdown.split(u'\n')) {
        if (strLine.startsWith(QStringLiteral("```")))
            bInCode = !bInCode;
        const QRegularExpressionMatch match = heading.match(strLine);
        if (bInCode || !match.hasMatch())
            continue;
        QString strText = match.captured(1);
        strText.replace(link, QStringLiteral("\\1")).remove(u'`').remove(u'*').remove(u'\\');
        astrHeadings.append(Simplified(strText));
    }
    return astrHeadings;
}

// The distinct pictures a Markdown text shows.
QSet<QString> Pictures(const QString& strMarkdown)
{
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)\\s]+)"));
    QSet<QString> pictures;
    for (auto it = picture.globalMatch(strMarkdown); it.hasNext();)
        pictures.insert(it.next().captured(1));
    return pictures;
}

// The page of each picture in the PDF, as "pdfimages -list" gives them.
QList<int> PicturePages(const QString& strPdf)
{
    const ToolResult result = RunProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), strPdf});
    QList<int> anPages;
    // Two header lines, then "page num type ..." per picture.
    for (const QString& strLine : result.strOut.split(u'\n').mid(2)) {
        bool bNumber = false;
        const int nPage = strLine.section(u' ', 0, 0, QString::SectionSkipEmpty).toInt(&bNumber);
        if (bNumber)
            anPages.append(nPage);
    }
    return anPages;
}

// Renders one page at 60 dpi to build/screenshots/<suite>.<test>.png; a null image when that failed.
QImage RenderPage(const QString& strPdf, int nPage)
{
    const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral(TARVEX_SCREENSHOT_DIR));
    const QString strPrefix =
        QStringLiteral(TARVEX_SCREENSHOT_DIR "/%1.%2")
            .arg(QString::fromUtf8(pTest->test_suite_name()), QString::fromUtf8(pTest->name()));
    const QString strPage = QString::number(nPage);
    const ToolResult result =
        RunProgram(QStringLiteral("pdftoppm"),
                   {"-f", strPage, "-l", strPage, "-r", "60", "-png", "-singlefile", strPdf, strPrefix});
    EXPECT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    return QImage(strPrefix + QStringLiteral(".png"));
}

bool IsInk(QRgb rgb)
{
    return qGray(rgb) < 245;
}

// The rows of a rendered page that a picture fills: text has white between its words, a picture
// gives a long unbroken run of colour (at least a third of the page's width).
int PictureRows(const QImage& page)
{
    int nRows = 0;
    for (int y = 0; y < page.height(); ++y) {
        int nRun = 0;
        int nLongest = 0;
        for (int x = 0; x < page.width(); ++x) {
            nRun = IsInk(page.pixel(x, y)) ? nRun + 1 : 0;
            nLongest = std::max(nLongest, nRun);
        }
        if (nLongest >= page.width() / 3)
            ++nRows;
    }
    return nRows;
}

// The leftmost column from which the page is white to its right edge.
int WhiteFrom(const QImage& page)
{
    for (int x = page.width() - 1; x >= 0; --x) {
        for (int y = 0; y < page.height(); ++y) {
            if (IsInk(page.pixel(x, y)))
                return x + 1;
        }
    }
    return 0;
}

ToolResult PrintGuide(const QString& strGuide, const QString& strPdf)
{
    return RunTool(QStringLiteral("tarvex-guide-pdf"), {strGuide, strPdf});
}

} // namespace

TEST(TarvexGuidePdfTest, TheBuiltGuideHasEveryHeadingOfTheMarkdown)
{
    const QStringList astrHeadings = Headings(ReadText(GUIDE_MD));
    ASSERT_FALSE(astrHeadings.isEmpty()) << "no headings in " << GUIDE_MD.toStdString();
    const ToolResult text = RunProgram(QStringLiteral("pdftotext"), {GUIDE_PDF, QStringLiteral("-")});
    ASSERT_EQ(text.nExitCode, 0) << text.strErr.toStdString();
    const QString strText = Simplified(text.strOut);
    for (const QString& strHeading : astrHeadings)
        EXPECT_TRUE(strText.contains(strHeading)) << "missing from the PDF: " << strHeading.toStdString();
}

TEST(TarvexGuidePdfTest, TheBuiltGuideShowsItsPictures)
{
    const qsizetype nPictures = Pictures(ReadText(GUIDE_MD)).size();
    ASSERT_GT(nPictures, 0) << "no pictures in " << GUIDE_MD.toStdString();
    const QList<int> anPages = PicturePages(GUIDE_PDF);
    EXPECT_GE(anPages.size(), nPictures);
    ASSERT_FALSE(anPages.isEmpty());

    const QImage page = RenderPage(GUIDE_PDF, anPages[0]);
    ASSERT_FALSE(page.isNull());
    // A picture that did not load leaves a small placeholder, far from a tenth of the page.
    EXPECT_GE(PictureRows(page), page.height() / 10);
}

TEST(TarvexGuidePdfTest, APictureWiderThanThePageIsShrunkIntoTheMargins)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pictures")));
    QImage wide(3000, 150, QImage::Format_RGB32);
    wide.fill(QColor(20, 60, 140));
    ASSERT_TRUE(wide.save(folder.filePath(QStringLiteral("pictures/wide.png"))));
    QFile guide(folder.filePath(QStringLiteral("guide.md")));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.write("# Wide\n\n![A wide picture](pictures/wide.png)\n");
    guide.close();

    const QString strPdf = folder.filePath(QStringLiteral("guide.pdf"));
    const ToolResult result = PrintGuide(guide.fileName(), strPdf);
    ASSERT_EQ(result.nExitCode, 0) << result.strErr.toStdString();
    const QImage page = RenderPage(strPdf, 1);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 496); // A4 at 60 dpi
    EXPECT_GE(PictureRows(page), 1);
    // The text's right margin, 2.5 cm, stays white (only the page number is there, lower down).
    EXPECT_LE(WhiteFrom(page.copy(0, 0, page.width(), page.height() * 3 / 4)), page.width() - 55);
}

TEST(TarvexGuidePdfTest, AGuideThatCannotBeReadWholeGivesNoPdf)
{
    QTemporaryDir folder;
    QFile guide(folder.filePath(QStringLiteral("guide.md")));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.write("# Guide\n\n![Gone](pictures/gone.png)\n");
    guide.close();
    struct Case
    {
        QString strGuide;
        const char* pExpectedError;
    };
    const Case cases[] = {
        {guide.fileName(), "cannot read the picture pictures/gone.png of "},
        {folder.filePath(QStringLiteral("absent.md")), "cannot read the guide "},
    };
    for (const Case& c : cases) {
        const QString strPdf = folder.filePath(QStringLiteral("guide.pdf"));
        const ToolResult result = PrintGuide(c.strGuide, strPdf);
        EXPECT_EQ(result.nExitCode, 1) << c.pExpectedError;
        EXPECT_TRUE(result.strErr.contains(QString::fromUtf8(c.pExpectedError)))
            << result.strErr.toStdString();
        EXPECT_FALSE(QFile::exists(strPdf)) << c.pExpectedError;
    }
}
