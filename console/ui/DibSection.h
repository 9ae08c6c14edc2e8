// One device-independent bitmap: its info header, its colour table (up to 256 entries) and its
// pixel rows as the .bmp format stores them (bottom-up, each row padded to 4 bytes). It loads
// from the program's bitmap resources, from a QImage, from header and bits and from .bmp files,
// and writes .bmp files. There is no display palette or DrawDib on this platform: drawing goes
// through QPainter and the palette is a plain list of colours.
//
// Files are outside input: the reader computes every size itself, in 64 bits, and refuses a
// header it cannot trust before it allocates anything.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>

class QPainter;
class QPoint;

// The on-disk structures of a .bmp file (little-endian, packed); kept as plain fields here and
// read and written field by field.
struct BITMAPINFOHEADER
{
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct RGBQUAD
{
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};

struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

enum : std::uint32_t
{
    BI_RGB = 0,
    BI_BITFIELDS = 3,
};

class CDibSection
{
public:
    // Sizes of the two headers of a file.
    static constexpr int FILE_HEADER_SIZE = 14;
    static constexpr int INFO_HEADER_SIZE = 40;
    // Limits of what the reader accepts: far above any picture of the programs, far below what
    // would exhaust memory.
    static constexpr std::int32_t MAX_DIMENSION = 30000;
    static constexpr std::uint64_t MAX_IMAGE_BYTES = 256u * 1024u * 1024u;

    CDibSection();
    // Loads the bitmap resource; a missing one leaves the object empty.
    explicit CDibSection(unsigned nIDResource);
    virtual ~CDibSection();

    void Reset();
    // The bitmap resource ":/bitmaps/<id>.png" (console/ui/ResourceImages.h).
    BOOL LoadBitmap(unsigned nIDResource);
    // Takes over the picture: 1, 4 and 8-bit pictures with a colour table keep it, pictures with
    // an alpha channel become 32 bits, all others 24 bits. Null image: FALSE.
    BOOL SetBitmap(const QImage& image);
    // The header (and its colour entries) with pixel rows of BytesPerLine x height bytes, or null
    // bits for a blank image. A header that IsSupportedHeader refuses gives FALSE.
    BOOL SetBitmap(const BITMAPINFO* pBitmapInfo, const void* pBits);
    BOOL Load(const QString& strFileName);
    // Writes the file whole or not at all (a temporary file renamed over it); FALSE when it
    // could not be written.
    BOOL Save(const QString& strFileName) const;
    BOOL Copy(const CDibSection& src);

    // Paints the image at its own size, or stretched into the rectangle; FALSE without an image.
    BOOL Draw(QPainter& painter, const QPoint& ptDest) const;
    BOOL Stretch(QPainter& painter, const QPoint& ptDest, const QSize& size) const;
    // The image as a QImage (ARGB32 for 32-bit images, RGB32 for the rest); null when empty.
    QImage ToImage() const;

    // The first nColours entries of the colour table; FALSE without an image or colour table, or
    // for 0 or more than 256 colours.
    BOOL SetColorTable(unsigned nColours, const RGBQUAD* pColours);
    // The palette from the colour table, or the standard one for an image without a table.
    BOOL CreatePaletteFromColorTable();
    // A palette of 1 to 256 colours; it also becomes the colour table, as far as the header
    // allows. Other counts rebuild the palette from the colour table and give FALSE.
    BOOL SetPalette(const QList<QRgb>& palette);
    BOOL SetLogPalette(const QList<QRgb>& palette) { return SetPalette(palette); }
    const QList<QRgb>& GetPalette() const { return m_palette; }

    bool IsEmpty() const { return m_abBits.isEmpty(); }
    QSize GetSize() const { return QSize(GetWidth(), GetHeight()); }
    int GetWidth() const { return m_info.bmiHeader.biWidth; }
    int GetHeight() const { return m_info.bmiHeader.biHeight; }
    int GetBitCount() const { return m_info.bmiHeader.biBitCount; }
    const QByteArray& GetBits() const { return m_abBits; }
    const BITMAPINFO& GetBitmapInfo() const { return m_info; }
    const BITMAPINFOHEADER& GetBitmapInfoHeader() const { return m_info.bmiHeader; }
    const RGBQUAD* GetColorTable() const { return m_info.bmiColors; }
    int GetColorTableSize() const { return m_nColorTableSize; }

    // 2, 16 or 256 entries for 1, 4 and 8 bits, the three masks for 16 and 32 bits with
    // BI_BITFIELDS, else none; a smaller non-zero nClrUsed wins.
    static int NumColorEntries(int nBitCount, DWORD dwCompression, DWORD dwClrUsed);
    // Row length padded to 4 bytes; 0 for a width or bit count the format does not have.
    static std::uint64_t BytesPerLine(std::int64_t nWidth, int nBitCount);
    // Whether the reader takes the header: size 40, width and height 1 to MAX_DIMENSION, one
    // plane, 1, 4, 8, 16, 24 or 32 bits, uncompressed (or masks at 16 and 32 bits), and pixels
    // of at most MAX_IMAGE_BYTES.
    static bool IsSupportedHeader(const BITMAPINFOHEADER& header);
    // The standard palette of 2, 16 or 256 colours (other counts round up; 0, less or more
    // than 256 give 256).
    static void CreateStandardPalette(QList<QRgb>& palette, int nColours);
    // No display here maps colours through a palette.
    static BOOL IsPaletteDevice() { return FALSE; }

private:
    BITMAPINFO m_info{};
    QByteArray m_abBits;
    int m_nColorTableSize = 0;
    QList<QRgb> m_palette;
};
