// A small writer of rich-text (RTF) files: text in runs of bold, italic and colour, paragraphs,
// line breaks and PNG pictures. Qt reads no RTF and writes none, and the rich-text saves and the
// activity log need no more than this. The result is 7-bit ASCII: other characters are written
// as Unicode escapes with a "?" for readers that know none.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <optional>

// Red in the low byte, then green, then blue.
using COLORREF = DWORD;

class CRtfWriter
{
public:
    CRtfWriter();

    // The format of the text written from now on; colour nullopt is the reader's default.
    void SetBold(bool bBold);
    void SetItalic(bool bItalic);
    void SetColour(std::optional<COLORREF> colour);
    // Text: "\n" ends a paragraph, U+2028 breaks a line, "\t" is a tab.
    void Text(QStringView text);
    void Paragraph();
    // A PNG picture shown at its pixel size (at 96 pixels per inch); false, and nothing written,
    // when the bytes are no PNG.
    bool Picture(const QByteArray& png);

    // The whole document.
    QByteArray Document() const;

private:
    int ColourIndex(COLORREF colour);

    QByteArray m_body;
    QList<COLORREF> m_colours;
    bool m_bBold = false;
    bool m_bItalic = false;
    std::optional<COLORREF> m_colour;
};
