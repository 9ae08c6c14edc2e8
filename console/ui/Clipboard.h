// Text on the desktop's clipboard, and the record block that the report window copies
// (Common/ClipboardText.h makes its text). Made on the caller's stack for one use.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

class CClipboard
{
public:
    CClipboard() = default;
    virtual ~CClipboard() = default;

    // Replaces the clipboard's contents with the text; FALSE when there is no clipboard.
    BOOL SetText(const QString& strText);
    // The product's record block of the fields, in order.
    void CopyRecord(const QStringList& astrNames, const QStringList& astrValues, unsigned nClass);
    // The clipboard's text as lines; none when it holds no text.
    void GetLines(QStringList& astrLines);
};
