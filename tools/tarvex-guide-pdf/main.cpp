// tarvex-guide-pdf: prints the user guide, Markdown with pictures, to the PDF that the console's
// Help > User Guide opens. The build runs it; it needs no display.
//
//     tarvex-guide-pdf GUIDE.md OUTPUT.pdf
//
// Pages are A4 with page numbers; the guide's first heading is the document's title. Pictures are
// named relative to the guide's folder (pictures/name.png) and drawn at their own size, or shrunk
// to fit the page. A picture that cannot be read is an error and no PDF is written, so that the
// build stops rather than ship a guide with holes in it.
// Exit code 0 when the PDF is written, 1 when the guide or a picture cannot be read or the PDF
// cannot be written, 2 for a wrong command line.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

const char* const USAGE = "usage: tarvex-guide-pdf GUIDE.md OUTPUT.pdf\n"
                          "Prints the Markdown guide with its pictures to a PDF on A4 pages.\n";

// Sizes of text and pictures are in pixels of 96 dpi (Qt::AA_Use96Dpi), which printing scales to
// the PDF's resolution.
constexpr qreal LAYOUT_DPI = 96.0;
constexpr qreal MM_PER_INCH = 25.4;
// The PDF writer's own margin; QTextDocument::print adds 2 cm on each side within it and puts the
// page numbers into the bottom one.
constexpr qreal WRITER_MARGIN_MM = 5.0;
constexpr qreal PRINT_MARGIN_MM = 20.0;

void Fail(const QString& strText)
{
    std::fprintf(stderr, "tarvex-guide-pdf: %s\n", qUtf8Printable(strText));
}

qreal MmToLayout(qreal fMm)
{
    return fMm / MM_PER_INCH * LAYOUT_DPI;
}

struct PICTURE
{
    int nPosition;
    QTextImageFormat format;
};

std::vector<PICTURE> FindPictures(const QTextDocument& doc)
{
    std::vector<PICTURE> pictures;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                pictures.push_back({fragment.position(), fragment.charFormat().toImageFormat()});
        }
    }
    return pictures;
}

// Loads every picture from the guide's folder into the document, shrunk to the area given; the
// name of the first that cannot be read, or nothing.
std::optional<QString> LoadPictures(QTextDocument& doc, const QDir& guideFolder, const QSizeF& maxSize)
{
    for (PICTURE& picture : FindPictures(doc)) {
        const QString strName = picture.format.name();
        const QImage image(guideFolder.filePath(strName));
        if (image.isNull())
            return strName;
        doc.addResource(QTextDocument::ImageResource, QUrl(strName), image);
        const QSizeF size = QSizeF(image.size()).scaled(maxSize.boundedTo(image.size()), Qt::KeepAspectRatio);
        picture.format.setWidth(size.width());
        picture.format.setHeight(size.height());
        QTextCursor cursor(&doc);
        cursor.setPosition(picture.nPosition);
        cursor.setPosition(picture.nPosition + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
    return std::nullopt;
}

// Code blocks (commands to type) on a light grey, as readers know them from the web.
void ShadeCodeBlocks(QTextDocument& doc)
{
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(QTextFormat::BlockCodeFence))
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setBackground(QColor(0xF0, 0xF0, 0xF0));
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

QString FirstHeading(const QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0)
            return block.text();
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    // Printing needs a GUI application but never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QGuiApplication app(argc, argv);
    const QStringList astrArgs = app.arguments().mid(1);
    if (astrArgs.size() != 2 || astrArgs[0].isEmpty() || astrArgs[1].isEmpty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const QString& strGuide = astrArgs[0];
    const QString& strPdf = astrArgs[1];

    QFile guide(strGuide);
    if (!guide.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("cannot read the guide %1: %2").arg(strGuide, guide.errorString()));
        return 1;
    }
    QTextDocument doc;
    doc.setMarkdown(QString::fromUtf8(guide.readAll()), QTextDocument::MarkdownDialectGitHub);

    QSaveFile output(strPdf);
    if (!output.open(QIODevice::WriteOnly)) {
        Fail(QStringLiteral("cannot write %1: %2").arg(strPdf, output.errorString()));
        return 1;
    }
    QPdfWriter writer(&output);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(WRITER_MARGIN_MM, WRITER_MARGIN_MM, WRITER_MARGIN_MM, WRITER_MARGIN_MM),
                          QPageLayout::Millimeter);
    writer.setTitle(FirstHeading(doc));
    writer.setCreator(QStringLiteral("tarvex-guide-pdf"));

    const QSizeF page = writer.pageLayout().paintRect(QPageLayout::Millimeter).size();
    // A little less than the text height, so that a picture and the line it stands in fit.
    const QSizeF maxPicture(MmToLayout(page.width() - 2 * PRINT_MARGIN_MM),
                            MmToLayout(page.height() - 2 * PRINT_MARGIN_MM) * 0.9);
    if (const std::optional<QString> missing =
            LoadPictures(doc, QFileInfo(strGuide).absoluteDir(), maxPicture)) {
        Fail(QStringLiteral("cannot read the picture %1 of %2").arg(*missing, strGuide));
        return 1;
    }

    ShadeCodeBlocks(doc);
    doc.print(&writer);
    if (!output.commit()) {
        Fail(QStringLiteral("cannot write %1: %2").arg(strPdf, output.errorString()));
        return 1;
    }
    return 0;
}
