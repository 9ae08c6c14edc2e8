// The texts that the clipboard carries, apart from the clipboard itself (console/ui/Clipboard.h),
// so that their layout is checked without a display.
#pragma once

#include <QString>
#include <QStringList>

namespace ClipboardText {

// The record block: a "#" header naming the product, "VantrelClass=%u", and one
// "Vantrel:%s=%s" line per field, joined by "\r\n" without a final line end. A missing value is
// empty. Names and values are written with EscapeLineBreaks, so that one field stays one line.
QString RecordBlock(const QString& strProductName, const QStringList& astrNames,
                    const QStringList& astrValues, unsigned nClass);

// A text as one line: CR becomes "\r" and LF "\n", and everything else stays as it is, so that a
// pasted "DOMAIN\user" or "C:\new" reads as it was copied.
QString EscapeLineBreaks(const QString& strText);

// A clipboard text as lines: "\r\n" counts as "\n", and the text is split at every "\n".
QStringList Lines(const QString& strText);

} // namespace ClipboardText
