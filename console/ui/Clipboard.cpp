/*
 * Wraps the application's clipboard: SetText replaces its text, CopyRecord formats the named
 * fields under the product name through ClipboardText and puts that text there, and GetLines hands
 * the clipboard's text to ClipboardText::Lines, or an empty string when there is no clipboard or
 * no text.
 */
#include "console/ui/Clipboard.h"

#include "Common/ClipboardText.h"
#include "Common/VersionInfo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

BOOL CClipboard::SetText(const QString& strText)
{
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (pClipboard == nullptr)
        return FALSE;
    pClipboard->setText(strText);
    return TRUE;
}

void CClipboard::CopyRecord(const QStringList& astrNames, const QStringList& astrValues, unsigned nClass)
{
    SetText(ClipboardText::RecordBlock(CVersionInfo().GetProductName(), astrNames, astrValues, nClass));
}

void CClipboard::GetLines(QStringList& astrLines)
{
    const QClipboard* pClipboard = QGuiApplication::clipboard();
    const QMimeData* pData = pClipboard ? pClipboard->mimeData() : nullptr;
    astrLines = ClipboardText::Lines(pData && pData->hasText() ? pData->text() : QString());
}
