/*
 * Keeps a read-only, unwrapped log where each message is one text block: a picture for its
 * LogType, added as an image resource, then the text in the plain or bold format, then a block
 * break. InitFormats must run before lines are added, since AddText writes with its formats. Lines
 * and Pictures read the blocks back, SaveToFile writes the whole document as rich text, and the
 * context menu calls OnErase and SaveToFile.
 */
#include "console/ui/LogRichEditCtrl.h"

#include "Common/AppPaths.h"
#include "console/ui/CommonDialogs.h"
#include "console/ui/OwnRichEditCtrl.h"
#include "console/ui/ResourceImages.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// Pairs a line type with the bitmap resource of its picture; LogTypeBitmap searches LOG_BITMAPS in
// order.
struct LOG_BITMAP
{
    LogType nType;
    unsigned nBitmap;
};

const LOG_BITMAP LOG_BITMAPS[] = {
    {LOG_INFO, 161},  {LOG_WARNING, 181},  {LOG_ERROR, 162},    {LOG_SEPARATOR, 640}, {LOG_HIGHLIGHT, 641},
    {LOG_SAVED, 642}, {LOG_COMPUTER, 643}, {LOG_REGISTRY, 648}, {LOG_ALARM, 649},
};

// The image resource name of a picture, as "logtype:640"; Pictures reads the number back from
// after the colon.
QString PictureName(unsigned nBitmap)
{
    return QStringLiteral("logtype:%1").arg(nBitmap);
}

} // namespace

unsigned LogTypeBitmap(LogType nType)
{
    for (const LOG_BITMAP& bitmap : LOG_BITMAPS) {
        if (bitmap.nType == nType)
            return bitmap.nBitmap;
    }
    // An unknown type falls back to the first entry, that of LOG_INFO.
    return LOG_BITMAPS[0].nBitmap;
}

CLogRichEditCtrl::CLogRichEditCtrl(QWidget* pParent) : QTextEdit(pParent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setAccessibleName(QStringLiteral("Log"));
}

void CLogRichEditCtrl::InitFormats()
{
    const QFont font(QStringLiteral("Courier"), 10);
    m_cfDefault = QTextCharFormat();
    m_cfDefault.setFont(font);
    m_cfBold = m_cfDefault;
    m_cfBold.setFontWeight(QFont::Bold);
    document()->setDefaultFont(font);
    document()->setDocumentMargin(document()->documentMargin() + 2);
}

void CLogRichEditCtrl::InsertIcon(unsigned nBitmap)
{
    const QString strName = PictureName(nBitmap);
    // Each picture is loaded and added to the document only once, under its name; later lines of
    // the same type refer to that resource.
    if (document()->resource(QTextDocument::ImageResource, QUrl(strName)).isNull())
        document()->addResource(QTextDocument::ImageResource, QUrl(strName),
                                MaskedImage(LoadBitmapResource(nBitmap), COLORREF(0x00FFFFFF)));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextImageFormat image;
    image.setName(strName);
    cursor.insertImage(image);
}

void CLogRichEditCtrl::AddText(LogType nType, const QString& strText, bool bBold)
{
    InsertIcon(LogTypeBitmap(nType));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(strText, bBold ? m_cfBold : m_cfDefault);
    // The block break ends the message, so the next message's icon starts a new block and each
    // message stays one block.
    cursor.insertBlock();
    // repaint paints before returning, while update only schedules a paint for the event loop.
    if (m_bRedrawNow)
        viewport()->repaint();
    else
        viewport()->update();
}

QStringList CLogRichEditCtrl::Lines() const
{
    QStringList astrLines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QString strText = block.text();
        // The picture is one object character in front of the text.
        strText.remove(QChar::ObjectReplacementCharacter);
        // A block of length 1 holds only its block separator, so the empty last block after the
        // latest message is left out; a separator line (icon, empty text) has length 2 and yields
        // an empty string.
        if (block.length() > 1)
            astrLines.append(strText);
    }
    return astrLines;
}

QList<unsigned> CLogRichEditCtrl::Pictures() const
{
    QList<unsigned> anPictures;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Only image fragments count, and AddText puts one in front of each message, so the
            // list follows the lines in document order.
            if (format.isImageFormat())
                anPictures.append(format.toImageFormat().name().section(u':', 1).toUInt());
        }
    }
    return anPictures;
}

void CLogRichEditCtrl::SaveToFile()
{
    // The default path is kept even if the dialog is then cancelled.
    if (m_strFileName.isEmpty())
        m_strFileName = QDir(CAppPaths::GetInstance().GetDocumentsFolder())
                            .filePath(QStringLiteral("TarvexVantrelLogfile.rtf"));
    QString strPath = m_strFileName;
    if (!COwnFileDialog::SaveRtfFile(this, strPath))
        return;
    m_strFileName = strPath;
    QFile file(m_strFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(COwnRichEditCtrl::DocumentRtf(*document())) < 0 || !file.flush()) {
        // Said in the log instead of passing for a saved file.
        AddText(LOG_ERROR, Format("Cannot write %s: %s", m_strFileName, file.errorString()), false);
        return;
    }
    // These notes are added after the file is written, so they are not in it.
    AddText(LOG_SEPARATOR, QString(), false);
    AddText(LOG_SAVED, Format("Saved to: %s", m_strFileName), false);
}

void CLogRichEditCtrl::OnErase()
{
    clear();
    AddText(LOG_INFO, QStringLiteral("Logfile erased"), false);
}

void CLogRichEditCtrl::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QMenu menu(this);
    menu.setTitle(QStringLiteral("Logfile"));
    connect(menu.addAction(QStringLiteral("&Erase")), &QAction::triggered, this, [this] { OnErase(); });
    connect(menu.addAction(QStringLiteral("&Save")), &QAction::triggered, this, [this] { SaveToFile(); });
    menu.exec(pEvent->globalPos());
}
