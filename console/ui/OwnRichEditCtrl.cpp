/*
 * Shows HTML in a read-only text browser on a fixed background colour, turns web and mail
 * addresses written as plain text into anchors, and hands clicked links to the desktop only after
 * a scheme check. Every text goes through ShowText, which clears the control, sets the palette,
 * loads the HTML and then marks the addresses. A left press on a link stores the user's selection,
 * and OnLink puts it back before deciding about the link. DocumentRtf walks the document's blocks
 * and fragments into an RTF writer, and SaveAsRtf stores that output as a numbered file and opens
 * it.
 */
#include "console/ui/OwnRichEditCtrl.h"

#include "Common/AnsiCodePage.h"
#include "Common/AppPaths.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "Common/RtfWriter.h"
#include "Common/Win32Error.h"
#include "console/ui/OwnControls.h"
#include "console/ui/WaitCursor.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The Base colour that ShowText gives every shown text.
const QColor BACKGROUND(255, 250, 241);
// Ends the text of a resource: ResourceText drops the marker and everything after it.
const QString EOF_MARKER = QStringLiteral("-#-EOF-#-");

// The image registered in the document under strName, whether it is stored as a QImage, a QPixmap
// or encoded bytes. Anything else gives a null image, which DocumentRtf then skips.
QImage DocumentImage(const QTextDocument& document, const QString& strName)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(strName));
    if (resource.canConvert<QImage>() && resource.typeId() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    if (resource.typeId() == QMetaType::QByteArray)
        return QImage::fromData(resource.toByteArray());
    return {};
}

} // namespace

COwnRichEditCtrl::COwnRichEditCtrl(QWidget* pParent) : QTextBrowser(pParent)
{
    // Links are ours to open (OnLink), never followed inside the control.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QTextBrowser::anchorClicked, this, &COwnRichEditCtrl::OnLink);
}

QString COwnRichEditCtrl::ResourceText(const QByteArray& bytes)
{
    QString strText = FromAnsi(bytes);
    const qsizetype nMarker = strText.indexOf(EOF_MARKER);
    // A marker at position 0 leaves the text whole; "abc-#-EOF-#-rest" becomes "abc".
    if (nMarker > 0)
        strText.truncate(nMarker);
    return strText;
}

void COwnRichEditCtrl::LoadTextResource(unsigned nResource)
{
    // Only the low 16 bits pick the file, so 0x10065 and 0x65 both open ":/html/101".
    QFile resource(Format(":/html/%u", nResource & 0xFFFF));
    // A resource that cannot be opened gives empty bytes, so the control is cleared and shows
    // nothing.
    const QByteArray bytes = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    ShowText(ResourceText(bytes));
}

void COwnRichEditCtrl::SetRtfText(const QString& strText)
{
    ShowText(strText);
}

void COwnRichEditCtrl::ShowText(const QString& strHtml)
{
    // Clearing first keeps the old document's formats and anchors from carrying over.
    clear();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, BACKGROUND);
    setPalette(palette);
    setHtml(strHtml);
    // The addresses are marked after setHtml, because setHtml replaces the whole document and
    // would drop formats applied before it.
    EnableLinks();
    DetectLinks();
}

void COwnRichEditCtrl::EnableLinks()
{
    if (m_bLinksOn)
        return;
    m_bLinksOn = true;
    // The margins are set once; every later call returns at the check above.
    setViewportMargins(LINK_MARGIN, LINK_MARGIN, LINK_MARGIN, LINK_MARGIN);
}

void COwnRichEditCtrl::DetectLinks()
{
    // Addresses written as plain text become links, as the system's rich-edit control does it.
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|mailto:)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QTextDocument* pDocument = document();
    // The first search starts at the document's start. Each later one starts at the end of the
    // address just handled, so no match is visited twice and the loop ends at the document's end.
    QTextCursor found = pDocument->find(address);
    while (!found.isNull()) {
        const int nStart = found.selectionStart();
        QString strAddress = found.selectedText();
        // Punctuation that ends a sentence is not part of the address.
        while (!strAddress.isEmpty() && QStringLiteral(".,;:!?)'").contains(strAddress.back()))
            strAddress.chop(1);
        found.setPosition(nStart);
        found.setPosition(nStart + static_cast<int>(strAddress.size()), QTextCursor::KeepAnchor);
        // Text that is already an anchor from the HTML keeps its own href.
        if (!found.charFormat().isAnchor() && !strAddress.isEmpty()) {
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(strAddress);
            link.setFontUnderline(true);
            link.setForeground(palette().color(QPalette::Link));
            found.mergeCharFormat(link);
        }
        // The search resumes at the end of the shortened address, so the trailing punctuation is
        // scanned again but cannot start a match.
        found = pDocument->find(address, found.selectionEnd());
    }
}

bool COwnRichEditCtrl::IsOpenableLink(const QUrl& url)
{
    // The scheme is compared in lower case, so "HTTPS" passes like "https".
    const QString strScheme = url.scheme().toLower();
    if (!url.isValid())
        return false;
    if (strScheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (strScheme == QLatin1String("http") || strScheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void COwnRichEditCtrl::mousePressEvent(QMouseEvent* pEvent)
{
    // Only a left press on an anchor keeps the selection. Any other press drops the stored one, so
    // an old selection is never restored later.
    if (pEvent->button() == Qt::LeftButton && !anchorAt(pEvent->position().toPoint()).isEmpty())
        m_selectionBeforeLink = textCursor();
    else
        m_selectionBeforeLink.reset();
    // The base handling runs after the selection is stored, since it can move the cursor onto the
    // link.
    QTextBrowser::mousePressEvent(pEvent);
}

void COwnRichEditCtrl::OnLink(const QUrl& url)
{
    // The selection is restored first, so it is back even when the link is refused.
    if (m_selectionBeforeLink) {
        setTextCursor(*m_selectionBeforeLink);
        m_selectionBeforeLink.reset();
    }
    if (!IsOpenableLink(url)) {
        CPrompter::Get().MessageBox(this, Format("This link is not opened:\n%s", url.toString()),
                                    QApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    CWaitCursor wait;
    // FullyEncoded hands the desktop a percent-encoded address, with spaces and non-ASCII
    // characters escaped.
    CPrompter::Get().OpenWithDesktop(url.toString(QUrl::FullyEncoded));
}

QByteArray COwnRichEditCtrl::DocumentRtf(const QTextDocument& document)
{
    CRtfWriter writer;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // There is one paragraph break between blocks and none before the first, so N blocks give
        // N-1 breaks.
        if (block != document.begin())
            writer.Paragraph();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // An image fragment is written as PNG. An image that cannot be found or encoded is
            // dropped, and nothing is written in its place.
            if (format.isImageFormat()) {
                const QImage image = DocumentImage(document, format.toImageFormat().name());
                QByteArray png;
                QBuffer buffer(&png);
                if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
                    writer.Picture(png);
                continue;
            }
            // Bold means a weight of at least QFont::Bold, so a semibold fragment is written
            // plain.
            writer.SetBold(format.fontWeight() >= QFont::Bold);
            writer.SetItalic(format.fontItalic());
            // A fragment without its own foreground gets no colour (nullopt) rather than the
            // palette's.
            writer.SetColour(format.hasProperty(QTextFormat::ForegroundBrush)
                                 ? std::optional<COLORREF>(RefFromColour(format.foreground().color()))
                                 : std::nullopt);
            writer.Text(fragment.text());
        }
    }
    return writer.Document();
}

NUMBERED_SAVE COwnRichEditCtrl::SaveAsRtf()
{
    CWaitCursor wait;
    const NUMBERED_SAVE save =
        SaveNumberedFile(CAppPaths::GetInstance().GetDocumentsFolder(), QStringLiteral("TarvexVantrel"),
                         QStringLiteral(".rtf"), DocumentRtf(*document()));
    // On failure the error is shown with the path that was tried, and nothing is opened. The
    // caller still receives save, with its error.
    if (save.nError != ERROR_SUCCESS) {
        CWin32Error(save.nError).ShowMessageBox(this, Format("Saving %s", save.strPath));
        return save;
    }
    CPrompter::Get().OpenWithDesktop(save.strPath);
    return save;
}
