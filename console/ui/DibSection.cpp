/*
 * Keeps a device-independent bitmap as a BITMAPINFO header with its colour table, a block of
 * bottom-up pixel rows each padded to four bytes, and a palette derived from the table. Every way
 * in, whether a QImage, a resource, a BMP file, another section or a raw header with bits, ends in
 * SetBitmap(const BITMAPINFO*, const void*), which resets, checks the header with
 * IsSupportedHeader, sizes the bits from the dimensions and rebuilds the palette. ToImage turns
 * the stored form back into a 32-bit QImage for drawing, and Save writes the same headers, table
 * and bits out as a BMP file.
 */
#include "console/ui/DibSection.h"

#include "console/ui/ResourceImages.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SharedFiles.h"

#include <QFile>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace {

// Little-endian reads and writes go byte by byte, so the file layout does not depend on the host's
// byte order or alignment.
std::uint16_t ReadU16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t ReadU32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void AppendU16(QByteArray& ab, std::uint16_t n)
{
    ab.append(static_cast<char>(n & 0xFF));
    ab.append(static_cast<char>(n >> 8));
}

void AppendU32(QByteArray& ab, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        ab.append(static_cast<char>((n >> (8 * i)) & 0xFF));
}

// Field offsets in the info header: width at 4, height at 8, planes at 12, bit count at 14,
// compression at 16, then 4-byte fields up to 36.
BITMAPINFOHEADER ParseInfoHeader(const char* p)
{
    BITMAPINFOHEADER header;
    header.biSize = ReadU32(p);
    header.biWidth = static_cast<std::int32_t>(ReadU32(p + 4));
    header.biHeight = static_cast<std::int32_t>(ReadU32(p + 8));
    header.biPlanes = ReadU16(p + 12);
    header.biBitCount = ReadU16(p + 14);
    header.biCompression = ReadU32(p + 16);
    header.biSizeImage = ReadU32(p + 20);
    header.biXPelsPerMeter = static_cast<std::int32_t>(ReadU32(p + 24));
    header.biYPelsPerMeter = static_cast<std::int32_t>(ReadU32(p + 28));
    header.biClrUsed = ReadU32(p + 32);
    header.biClrImportant = ReadU32(p + 36);
    return header;
}

// The exact inverse of ParseInfoHeader, field for field, so a header read and written back is
// unchanged.
void AppendInfoHeader(QByteArray& ab, const BITMAPINFOHEADER& header)
{
    AppendU32(ab, header.biSize);
    AppendU32(ab, static_cast<std::uint32_t>(header.biWidth));
    AppendU32(ab, static_cast<std::uint32_t>(header.biHeight));
    AppendU16(ab, header.biPlanes);
    AppendU16(ab, header.biBitCount);
    AppendU32(ab, header.biCompression);
    AppendU32(ab, header.biSizeImage);
    AppendU32(ab, static_cast<std::uint32_t>(header.biXPelsPerMeter));
    AppendU32(ab, static_cast<std::uint32_t>(header.biYPelsPerMeter));
    AppendU32(ab, header.biClrUsed);
    AppendU32(ab, header.biClrImportant);
}

// The reserved byte is written as 0, and RgbFromQuad ignores it and gives an opaque colour.
RGBQUAD QuadFromRgb(QRgb rgb)
{
    return RGBQUAD{static_cast<std::uint8_t>(qBlue(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                   static_cast<std::uint8_t>(qRed(rgb)), 0};
}

QRgb RgbFromQuad(const RGBQUAD& quad)
{
    return qRgb(quad.rgbRed, quad.rgbGreen, quad.rgbBlue);
}

// Under BI_BITFIELDS the first three table entries hold the red, green and blue masks; this
// reassembles one 32-bit mask from a quad's four bytes, blue lowest.
std::uint32_t MaskFromQuad(const RGBQUAD& quad)
{
    return static_cast<std::uint32_t>(quad.rgbBlue) | (static_cast<std::uint32_t>(quad.rgbGreen) << 8) |
           (static_cast<std::uint32_t>(quad.rgbRed) << 16) |
           (static_cast<std::uint32_t>(quad.rgbReserved) << 24);
}

// One colour component of a pixel under its mask, scaled to 8 bits.
int MaskedComponent(std::uint32_t nPixel, std::uint32_t nMask)
{
    if (nMask == 0)
        return 0;
    // Example: mask 0x7C00 gives shift 10 and width 5, so pixel 0x7FFF yields 31, scaled to 31 *
    // 255 / 31 = 255; a mask 8 bits wide or more keeps only its top 8 bits. An empty mask yields
    // 0.
    const int nShift = std::countr_zero(nMask);
    const int nWidth = std::popcount(nMask);
    const std::uint32_t nValue = (nPixel & nMask) >> nShift;
    if (nWidth >= 8)
        return static_cast<int>(nValue >> (nWidth - 8));
    return static_cast<int>(nValue * 255 / ((1u << nWidth) - 1));
}

// The 256 colours of the standard palette, as stored bytes blue, green, red.
const std::array<RGBQUAD, 256>& StandardColours()
{
    // Built once on first call: ten fixed entries, then every combination of the six LEVELS for
    // red, green and blue except three that the fixed lists already hold, then 23 greys and ten
    // more fixed entries, so 10 + 213 + 23 + 10 fills all 256 slots.
    static const std::array<RGBQUAD, 256> aColours = [] {
        std::array<RGBQUAD, 256> a{};
        int n = 0;
        // nBgr holds blue in its high byte and red in its low one, matching the RGBQUAD order of
        // blue, green, red.
        auto add = [&](std::uint32_t nBgr) {
            a[n++] = RGBQUAD{static_cast<std::uint8_t>(nBgr >> 16), static_cast<std::uint8_t>(nBgr >> 8),
                             static_cast<std::uint8_t>(nBgr), 0};
        };
        for (std::uint32_t nBgr : {0x000000u, 0x800000u, 0x008000u, 0x808000u, 0x000080u, 0x800080u,
                                   0x008080u, 0xC0C0C0u, 0xC0DCC0u, 0xA6CAF0u})
            add(nBgr);
        static constexpr std::uint32_t LEVELS[] = {0x00, 0x2C, 0x56, 0x87, 0xC0, 0xFF};
        for (std::uint32_t nRed : LEVELS) {
            for (std::uint32_t nGreen : LEVELS) {
                for (std::uint32_t nBlue : LEVELS) {
                    const std::uint32_t nBgr = (nBlue << 16) | (nGreen << 8) | nRed;
                    if (nBgr != 0x000000 && nBgr != 0xC0C0C0 && nBgr != 0x00FFFF)
                        add(nBgr);
                }
            }
        }
        for (std::uint32_t nGrey :
             {0x11u, 0x18u, 0x1Eu, 0x25u, 0x2Cu, 0x34u, 0x3Cu, 0x44u, 0x4Du, 0x56u, 0x5Fu, 0x69u,
              0x72u, 0x7Du, 0x92u, 0x9Du, 0xA8u, 0xB4u, 0xCCu, 0xD8u, 0xE5u, 0xF2u, 0xFFu})
            add((nGrey << 16) | (nGrey << 8) | nGrey);
        for (std::uint32_t nBgr : {0xFFFBF0u, 0xA0A0A4u, 0x808080u, 0xFF0000u, 0x00FF00u, 0xFFFF00u,
                                   0x0000FFu, 0xFF00FFu, 0x00FFFFu, 0xFFFFFFu})
            add(nBgr);
        return a;
    }();
    return aColours;
}

} // namespace

CDibSection::CDibSection()
{
    Reset();
}

CDibSection::CDibSection(unsigned nIDResource)
{
    Reset();
    LoadBitmap(nIDResource);
}

CDibSection::~CDibSection() = default;

void CDibSection::Reset()
{
    m_abBits.clear();
    m_palette.clear();
    // Zeroing the header and table leaves every dimension 0 until a SetBitmap succeeds.
    std::memset(static_cast<void*>(&m_info), 0, sizeof(m_info));
    m_nColorTableSize = 0;
}

BOOL CDibSection::LoadBitmap(unsigned nIDResource)
{
    const QImage image = LoadBitmapResource(nIDResource);
    if (image.isNull()) {
        // A failed load empties the section, so an earlier picture does not survive it.
        Reset();
        return FALSE;
    }
    return SetBitmap(image);
}

BOOL CDibSection::SetBitmap(const QImage& image)
{
    Reset();
    // Every SetBitmap starts with Reset, so any failure leaves the section empty rather than half
    // changed.
    if (image.isNull() || image.width() > MAX_DIMENSION || image.height() > MAX_DIMENSION)
        return FALSE;
    auto info = std::make_unique<BITMAPINFO>();
    BITMAPINFOHEADER& header = info->bmiHeader;
    header.biSize = INFO_HEADER_SIZE;
    header.biWidth = image.width();
    header.biHeight = image.height();
    header.biPlanes = 1;
    header.biCompression = BI_RGB;

    const bool bIndexed = image.format() == QImage::Format_Indexed8 ||
                          image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    const QList<QRgb> colours = image.colorTable();
    QImage source;
    // Only palette images with 1 to 256 colours keep their indices; others become 32-bit when they
    // have alpha and 24-bit when not.
    if (bIndexed && !colours.isEmpty() && colours.size() <= 256) {
        // Converting with the image's own table turns Mono and MonoLSB into one index per byte, so
        // the packing loop below reads pSource[x] the same way at every depth.
        source = image.convertToFormat(QImage::Format_Indexed8, colours);
        // Bit depth follows palette size: 2 colours give 1 bit, 3 to 16 give 4, 17 to 256 give 8;
        // 5 colours use 4 bits with biClrUsed 5, since 5 < 16.
        header.biBitCount = colours.size() <= 2 ? 1 : colours.size() <= 16 ? 4 : 8;
        if (colours.size() < (1 << header.biBitCount))
            header.biClrUsed = static_cast<std::uint32_t>(colours.size());
        for (qsizetype i = 0; i < colours.size(); ++i)
            info->bmiColors[i] = QuadFromRgb(colours[i]);
    } else if (image.hasAlphaChannel()) {
        source = image.convertToFormat(QImage::Format_ARGB32);
        header.biBitCount = 32;
    } else {
        source = image.convertToFormat(QImage::Format_RGB32);
        // Read from RGB32 at four bytes a pixel, but stored at three bytes a pixel.
        header.biBitCount = 24;
    }

    const int nBitCount = header.biBitCount;
    const qsizetype nLine = static_cast<qsizetype>(BytesPerLine(header.biWidth, nBitCount));
    // Zero-filled, so the ORs of 1- and 4-bit packing start from clear bytes and row padding stays
    // 0.
    QByteArray abBits(nLine * header.biHeight, '\0');
    for (int y = 0; y < header.biHeight; ++y) {
        // Rows are stored bottom-up.
        auto* pRow = reinterpret_cast<unsigned char*>(abBits.data()) + nLine * (header.biHeight - 1 - y);
        const uchar* pSource = source.constScanLine(y);
        for (int x = 0; x < header.biWidth; ++x) {
            switch (nBitCount) {
            case 1:
                // Most significant bit first: pixel 0 goes to bit 7 of byte 0, pixel 9 to bit 6 of
                // byte 1.
                pRow[x / 8] |= static_cast<unsigned char>((pSource[x] & 1) << (7 - x % 8));
                break;
            case 4:
                // Even pixels take the high nibble of their byte, odd ones the low.
                pRow[x / 2] |= static_cast<unsigned char>((pSource[x] & 0x0F) << (x % 2 ? 0 : 4));
                break;
            case 8:
                pRow[x] = pSource[x];
                break;
            // 24- and 32-bit pixels are stored blue, green, red, then alpha for 32 bits.
            default: {
                const QRgb rgb = reinterpret_cast<const QRgb*>(pSource)[x];
                unsigned char* pPixel = pRow + x * (nBitCount / 8);
                pPixel[0] = static_cast<unsigned char>(qBlue(rgb));
                pPixel[1] = static_cast<unsigned char>(qGreen(rgb));
                pPixel[2] = static_cast<unsigned char>(qRed(rgb));
                if (nBitCount == 32)
                    pPixel[3] = static_cast<unsigned char>(qAlpha(rgb));
            }
            }
        }
    }
    // Handing the built header to the raw SetBitmap runs the same checks and sizing as any other
    // source.
    return SetBitmap(info.get(), abBits.constData());
}

BOOL CDibSection::SetBitmap(const BITMAPINFO* pBitmapInfo, const void* pBits)
{
    Reset();
    if (!pBitmapInfo || !IsSupportedHeader(pBitmapInfo->bmiHeader))
        return FALSE;
    const BITMAPINFOHEADER& header = pBitmapInfo->bmiHeader;
    m_nColorTableSize = NumColorEntries(header.biBitCount, header.biCompression, header.biClrUsed);
    m_info.bmiHeader = header;
    // Only the first m_nColorTableSize entries are copied; the rest stay zero from Reset.
    std::memcpy(m_info.bmiColors, pBitmapInfo->bmiColors, sizeof(RGBQUAD) * m_nColorTableSize);
    // The size comes from the dimensions, never from the header's own field: a stated size that
    // disagrees would make every later copy of the bits read or write past them.
    const auto nSize =
        static_cast<qsizetype>(BytesPerLine(header.biWidth, header.biBitCount) * header.biHeight);
    // biSizeImage is replaced by the computed size, which Save then uses for the file header's
    // total.
    m_info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(nSize);
    // Without bits the pixels start as zeros of the computed size.
    if (pBits)
        m_abBits = QByteArray(static_cast<const char*>(pBits), nSize);
    else
        m_abBits = QByteArray(nSize, '\0');
    CreatePaletteFromColorTable();
    return TRUE;
}

BOOL CDibSection::Load(const QString& strFileName)
{
    Reset();
    QFile file;
    // Any error opening the file fails the load with the section already reset.
    if (SharedFiles::OpenForReading(strFileName, file) != ERROR_SUCCESS)
        return FALSE;
    const qint64 nFileSize = file.size();
    const QByteArray abFileHeader = file.read(FILE_HEADER_SIZE);
    // The file header must begin with "BM"; its bytes 10 to 13 give where the pixels start.
    if (abFileHeader.size() != FILE_HEADER_SIZE || abFileHeader[0] != 'B' || abFileHeader[1] != 'M')
        return FALSE;
    const std::uint32_t nBitsOffset = ReadU32(abFileHeader.constData() + 10);

    const QByteArray abInfoHeader = file.read(INFO_HEADER_SIZE);
    if (abInfoHeader.size() != INFO_HEADER_SIZE)
        return FALSE;
    auto info = std::make_unique<BITMAPINFO>();
    info->bmiHeader = ParseInfoHeader(abInfoHeader.constData());
    // Checked before the colour count is used, so the table read below is sized from a supported
    // bit depth.
    if (!IsSupportedHeader(info->bmiHeader))
        return FALSE;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int nColours = NumColorEntries(header.biBitCount, header.biCompression, header.biClrUsed);
    const QByteArray abColours = file.read(4 * nColours);
    if (abColours.size() != 4 * nColours)
        return FALSE;
    for (int i = 0; i < nColours; ++i) {
        const char* p = abColours.constData() + 4 * i;
        // Entries are copied as stored, reserved byte included, so BI_BITFIELDS masks survive
        // intact.
        info->bmiColors[i] = RGBQUAD{static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                                     static_cast<std::uint8_t>(p[2]), static_cast<std::uint8_t>(p[3])};
    }

    // The pixels must lie after the headers and wholly inside the file; the total size that the
    // file header states is not trusted.
    const std::uint64_t nPixels =
        BytesPerLine(header.biWidth, header.biBitCount) * static_cast<std::uint64_t>(header.biHeight);
    const std::uint64_t nHeaders =
        FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * static_cast<std::uint64_t>(nColours);
    // An offset inside the headers or table, or one whose pixels run past the end of the file,
    // fails here; the sums are done in 64 bits so large header values cannot wrap.
    if (nBitsOffset < nHeaders || nFileSize < 0 ||
        static_cast<std::uint64_t>(nBitsOffset) + nPixels > static_cast<std::uint64_t>(nFileSize))
        return FALSE;
    // Seeking to the stated offset skips any gap the file leaves between the table and the pixels.
    if (!file.seek(nBitsOffset))
        return FALSE;
    const QByteArray abBits = file.read(static_cast<qint64>(nPixels));
    if (static_cast<std::uint64_t>(abBits.size()) != nPixels)
        return FALSE;
    return SetBitmap(info.get(), abBits.constData());
}

BOOL CDibSection::Save(const QString& strFileName) const
{
    if (strFileName.isEmpty())
        return FALSE;
    // Example: an 8-bit image with 256 entries puts its pixels 1024 bytes after the two headers.
    const std::uint32_t nBitsOffset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * m_nColorTableSize;
    QByteArray ab;
    ab.reserve(nBitsOffset + m_abBits.size());
    ab.append("BM", 2);
    // Total file size from the biSizeImage that SetBitmap computed; the two reserved words follow
    // as 0.
    AppendU32(ab, nBitsOffset + m_info.bmiHeader.biSizeImage);
    AppendU16(ab, 0);
    AppendU16(ab, 0);
    AppendU32(ab, nBitsOffset);
    AppendInfoHeader(ab, m_info.bmiHeader);
    for (int i = 0; i < m_nColorTableSize; ++i) {
        const RGBQUAD& quad = m_info.bmiColors[i];
        ab.append(static_cast<char>(quad.rgbBlue));
        ab.append(static_cast<char>(quad.rgbGreen));
        ab.append(static_cast<char>(quad.rgbRed));
        ab.append(static_cast<char>(quad.rgbReserved));
    }
    ab.append(m_abBits);
    // Written in one piece through AtomicWriteFile, whose result alone decides success.
    return AtomicWriteFile(strFileName, ab) == ERROR_SUCCESS;
}

BOOL CDibSection::Copy(const CDibSection& src)
{
    // Copying onto itself changes nothing and only reports whether there is a picture.
    if (&src == this)
        return !IsEmpty();
    const BOOL bResult = SetBitmap(&src.m_info, src.m_abBits.constData());
    // The source's palette replaces the one rebuilt from the table, so a palette set by SetPalette
    // carries over.
    if (bResult)
        m_palette = src.m_palette;
    return bResult;
}

QImage CDibSection::ToImage() const
{
    if (IsEmpty())
        return {};
    const BITMAPINFOHEADER& header = m_info.bmiHeader;
    const int nBitCount = header.biBitCount;
    const qsizetype nLine = static_cast<qsizetype>(BytesPerLine(header.biWidth, nBitCount));
    const auto* pBits = reinterpret_cast<const unsigned char*>(m_abBits.constData());

    // Defaults when no masks are given: 16-bit pixels read as 5 bits per colour, 32-bit ones as 8.
    std::uint32_t anMasks[3] = {0x7C00, 0x03E0, 0x001F};
    if (nBitCount == 32)
        anMasks[0] = 0xFF0000, anMasks[1] = 0x00FF00, anMasks[2] = 0x0000FF;
    const bool bMasks = header.biCompression == BI_BITFIELDS;
    if (bMasks) {
        // Masks come from the first three table entries; missing entries leave a mask of 0, which
        // MaskedComponent turns into 0.
        for (int i = 0; i < 3; ++i)
            anMasks[i] = i < m_nColorTableSize ? MaskFromQuad(m_info.bmiColors[i]) : 0;
    }
    // A 32-bit image keeps its fourth byte as alpha only when some pixel uses it.
    bool bAlpha = false;
    // Looks at every fourth byte, the top one of each pixel; a single non-zero byte keeps alpha
    // for the whole image.
    if (nBitCount == 32 && !bMasks) {
        for (qsizetype i = 3; i < m_abBits.size() && !bAlpha; i += 4)
            bAlpha = pBits[i] != 0;
    }

    QImage image(header.biWidth, header.biHeight, bAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < header.biHeight; ++y) {
        const unsigned char* pRow = pBits + nLine * (header.biHeight - 1 - y);
        auto* pTarget = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < header.biWidth; ++x) {
            QRgb rgb = 0;
            switch (nBitCount) {
            case 1:
            case 4:
            case 8: {
                // x * nBitCount / 8 finds the byte: at 4 bits pixel 5 lies in byte 2, in its low
                // nibble.
                int nIndex = pRow[x * nBitCount / 8];
                if (nBitCount == 1)
                    nIndex = (nIndex >> (7 - x % 8)) & 1;
                else if (nBitCount == 4)
                    nIndex = x % 2 ? nIndex & 0x0F : nIndex >> 4;
                // An index beyond the table gives black instead of reading past it.
                rgb = nIndex < m_nColorTableSize ? RgbFromQuad(m_info.bmiColors[nIndex]) : qRgb(0, 0, 0);
                break;
            }
            case 16:
            case 32: {
                const unsigned char* p = pRow + x * (nBitCount / 8);
                const std::uint32_t nPixel = nBitCount == 16 ? ReadU16(reinterpret_cast<const char*>(p))
                                                             : ReadU32(reinterpret_cast<const char*>(p));
                // Without alpha every pixel is made opaque with 0xFF.
                rgb = qRgba(MaskedComponent(nPixel, anMasks[0]), MaskedComponent(nPixel, anMasks[1]),
                            MaskedComponent(nPixel, anMasks[2]), bAlpha ? p[3] : 0xFF);
                break;
            }
            // 24 bits: three bytes a pixel, in blue, green, red order.
            default: {
                const unsigned char* p = pRow + x * 3;
                rgb = qRgb(p[2], p[1], p[0]);
            }
            }
            pTarget[x] = rgb;
        }
    }
    return image;
}

BOOL CDibSection::Draw(QPainter& painter, const QPoint& ptDest) const
{
    if (IsEmpty())
        return FALSE;
    // Converts afresh on each call; nothing is cached between draws.
    painter.drawImage(ptDest, ToImage());
    return TRUE;
}

BOOL CDibSection::Stretch(QPainter& painter, const QPoint& ptDest, const QSize& size) const
{
    if (IsEmpty())
        return FALSE;
    // Nearest pixel, as a stretched bitmap always looked.
    const bool bSmooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    // The painter's smoothing hint is restored afterwards, leaving the caller's painter as it was.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(ptDest, size), ToImage());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, bSmooth);
    return TRUE;
}

BOOL CDibSection::SetColorTable(unsigned nColours, const RGBQUAD* pColours)
{
    // Only a section that already has a table can take new colours; the table's size in the header
    // does not change.
    if (IsEmpty() || !pColours || nColours == 0 || nColours > 256 || m_nColorTableSize == 0)
        return FALSE;
    std::memcpy(m_info.bmiColors, pColours, sizeof(RGBQUAD) * nColours);
    return TRUE;
}

BOOL CDibSection::CreatePaletteFromColorTable()
{
    m_palette.clear();
    if (IsEmpty())
        return FALSE;
    if (m_nColorTableSize == 0) {
        // A section without a table, such as a 24-bit one, gets the full 256-colour standard
        // palette.
        CreateStandardPalette(m_palette, 256);
        return TRUE;
    }
    for (int i = 0; i < m_nColorTableSize; ++i)
        m_palette.append(RgbFromQuad(m_info.bmiColors[i]));
    return TRUE;
}

BOOL CDibSection::SetPalette(const QList<QRgb>& palette)
{
    // An empty or oversized palette is refused and the palette rebuilt from the table, so the
    // rejected one is not kept.
    if (palette.isEmpty() || palette.size() > 256) {
        CreatePaletteFromColorTable();
        return FALSE;
    }
    m_palette = palette;
    if (m_nColorTableSize == 0)
        return TRUE;
    const BITMAPINFOHEADER& header = m_info.bmiHeader;
    const int nBitsPerPixel = header.biBitCount * header.biPlanes;
    // The table takes as many entries as the header allows: biClrUsed, else 256 from 8 bits up,
    // else 2 to the bit count; at 4 bits without biClrUsed that is 16, and a 10-colour palette
    // then writes only 10.
    qsizetype nAllowed = header.biClrUsed != 0 ? header.biClrUsed
                         : nBitsPerPixel >= 8  ? 256
                                               : 1 << nBitsPerPixel;
    nAllowed = std::min<qsizetype>({nAllowed, palette.size(), 256});
    for (qsizetype i = 0; i < nAllowed; ++i)
        m_info.bmiColors[i] = QuadFromRgb(palette[i]);
    return TRUE;
}

// Example: 8 bits with biClrUsed 20 gives 20 entries, while biClrUsed 300 is above 256 and is
// ignored, giving 256.
int CDibSection::NumColorEntries(int nBitCount, DWORD dwCompression, DWORD dwClrUsed)
{
    int nColours = 0;
    switch (nBitCount) {
    case 1:
        nColours = 2;
        break;
    case 4:
        nColours = 16;
        break;
    case 8:
        nColours = 256;
        break;
    case 16:
    case 32:
        nColours = dwCompression == BI_BITFIELDS ? 3 : 0;
        break;
    default:
        break;
    }
    if (dwClrUsed != 0 && dwClrUsed <= static_cast<DWORD>(nColours))
        nColours = static_cast<int>(dwClrUsed);
    return nColours;
}

std::uint64_t CDibSection::BytesPerLine(std::int64_t nWidth, int nBitCount)
{
    // Bits per row are rounded up to a multiple of 32 and turned into bytes: width 10 at 24 bits
    // is 240 bits, rounded to 256, giving 32 bytes.
    if (nWidth <= 0 || nBitCount <= 0 || nBitCount > 32)
        return 0;
    return ((static_cast<std::uint64_t>(nWidth) * static_cast<std::uint64_t>(nBitCount) + 31) &
            ~std::uint64_t(31)) /
           8;
}

bool CDibSection::IsSupportedHeader(const BITMAPINFOHEADER& header)
{
    // Only the header size this code reads, with one plane, is accepted; a negative height is
    // refused, so every row order handled is bottom-up.
    if (header.biSize != INFO_HEADER_SIZE || header.biPlanes != 1)
        return false;
    if (header.biWidth <= 0 || header.biWidth > MAX_DIMENSION || header.biHeight <= 0 ||
        header.biHeight > MAX_DIMENSION)
        return false;
    switch (header.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (header.biCompression != BI_RGB)
            return false;
        break;
    case 16:
    case 32:
        if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS)
            return false;
        break;
    default:
        return false;
    }
    // The pixel total is computed in 64 bits and capped by MAX_IMAGE_BYTES, which bounds every
    // later size, read and seek.
    return BytesPerLine(header.biWidth, header.biBitCount) * static_cast<std::uint64_t>(header.biHeight) <=
           MAX_IMAGE_BYTES;
}

void CDibSection::CreateStandardPalette(QList<QRgb>& palette, int nColours)
{
    palette.clear();
    const auto& aColours = StandardColours();
    // Zero, negative or more than 16 requested colours give all 256; 1 or 2 give the first and
    // last entries; 3 to 16 give the first eight and last eight, 16 in all.
    if (nColours <= 0 || nColours > 16) {
        for (const RGBQUAD& quad : aColours)
            palette.append(RgbFromQuad(quad));
    } else if (nColours <= 2) {
        palette << RgbFromQuad(aColours[0]) << RgbFromQuad(aColours[255]);
    } else {
        for (int i = 0; i < 8; ++i)
            palette.append(RgbFromQuad(aColours[i]));
        for (int i = 248; i < 256; ++i)
            palette.append(RgbFromQuad(aColours[i]));
    }
}
