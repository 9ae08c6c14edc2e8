/*
 * Builds an RTF document in memory. The format setters append a control word to the body only when
 * the format actually changes. Text escapes each character, and Picture embeds PNG bytes as hex.
 * Colours are numbered in the order they are first used, and Document puts their table and the
 * font header in front of the body, so it can be called at any point.
 */
#include "Common/RtfWriter.h"

#include <QtEndian>

namespace {

constexpr int TWIPS_PER_PIXEL = 15; // 1440 twips per inch at 96 pixels per inch

// The width and height in a PNG's header chunk, which follows the 8-byte signature.
std::optional<std::pair<quint32, quint32>> PngSize(const QByteArray& png)
{
    static const QByteArray SIGNATURE("\x89PNG\r\n\x1a\n", 8);
    // The header needs 24 bytes: the 8-byte signature, a 4-byte length, the chunk type at offset
    // 12, then the width at 16 and the height at 20, both big-endian.
    if (png.size() < 24 || !png.startsWith(SIGNATURE) || png.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(png.constData());
    return std::pair(qFromBigEndian<quint32>(p + 16), qFromBigEndian<quint32>(p + 20));
}

} // namespace

CRtfWriter::CRtfWriter() = default;

void CRtfWriter::SetBold(bool bBold)
{
    // Writing only on a change keeps repeated SetBold(true) calls from adding anything; the
    // trailing space ends the control word and is not shown by the reader.
    if (bBold != m_bBold)
        m_body += bBold ? "\\b " : "\\b0 ";
    m_bBold = bBold;
}

void CRtfWriter::SetItalic(bool bItalic)
{
    if (bItalic != m_bItalic)
        m_body += bItalic ? "\\i " : "\\i0 ";
    m_bItalic = bItalic;
}

void CRtfWriter::SetColour(std::optional<COLORREF> colour)
{
    // Colour index 0 (\cf0) is the reader's default, used for nullopt.
    if (colour != m_colour)
        m_body += "\\cf" + QByteArray::number(colour ? ColourIndex(*colour) : 0) + ' ';
    m_colour = colour;
}

int CRtfWriter::ColourIndex(COLORREF colour)
{
    // Index 0 of the table is the reader's default colour.
    const qsizetype nFound = m_colours.indexOf(colour & 0xFFFFFF);
    if (nFound >= 0)
        return static_cast<int>(nFound + 1);
    m_colours.append(colour & 0xFFFFFF);
    return static_cast<int>(m_colours.size());
}

void CRtfWriter::Text(QStringView text)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'\\':
        case u'{':
        case u'}':
            m_body += '\\';
            m_body += static_cast<char>(c);
            break;
        case u'\n':
            Paragraph();
            break;
        // Dropping "\r" makes "\r\n" end exactly one paragraph.
        case u'\r':
            break;
        case u'\t':
            m_body += "\\tab ";
            break;
        case 0x2028:
            m_body += "\\line ";
            break;
        default:
            if (c >= 0x20 && c < 0x80)
                m_body += static_cast<char>(c);
            else if (c >= 0x80)
                // \u takes a signed 16-bit number; each UTF-16 unit of a surrogate pair on its own.
                m_body += "\\u" + QByteArray::number(static_cast<qint16>(c)) + '?';
        }
    }
}

void CRtfWriter::Paragraph()
{
    m_body += "\\par\n";
}

bool CRtfWriter::Picture(const QByteArray& png)
{
    const auto size = PngSize(png);
    if (!size)
        return false;
    const auto [nWidth, nHeight] = *size;
    // picw/pich give the pixel size and the goals give the shown size in twips, so 100 pixels
    // becomes 1500. Widening to qint64 keeps a large quint32 from overflowing.
    m_body += "{\\pict\\pngblip\\picw" + QByteArray::number(nWidth) + "\\pich" + QByteArray::number(nHeight) +
              "\\picwgoal" + QByteArray::number(qint64(nWidth) * TWIPS_PER_PIXEL) + "\\pichgoal" +
              QByteArray::number(qint64(nHeight) * TWIPS_PER_PIXEL) + '\n';
    const QByteArray hex = png.toHex();
    // Hex goes in lines of 128 characters (64 bytes); readers skip the newlines inside picture
    // data.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        m_body += hex.mid(i, 128) + '\n';
    m_body += "}";
    return true;
}

QByteArray CRtfWriter::Document() const
{
    QByteArray document = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    // The lone ";" makes an empty first entry, which is colour index 0, the default.
    document += "{\\colortbl;";
    for (COLORREF colour : m_colours)
        document += "\\red" + QByteArray::number(colour & 0xFF) + "\\green" +
                    QByteArray::number((colour >> 8) & 0xFF) + "\\blue" +
                    QByteArray::number((colour >> 16) & 0xFF) + ';';
    // \fs counts half-points, so 20 is 10 point.
    document += "}\n\\f0\\fs20 ";
    document += m_body;
    // Closes the group opened by "{\rtf1"; each picture group in the body has closed itself.
    document += "}\n";
    return document;
}
