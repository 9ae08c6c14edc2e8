/*
 * Runs per-pixel processors over flat arrays of CRgbQuad laid out row after row. CToolBarBitmap
 * copies its RGB32 image into such an array and runs each processor on the previous one's output.
 * It writes the last result back only when every step succeeded. A processor may have a
 * transparent colour whose pixels it copies unchanged, which keeps a strip's mask colour intact
 * through greying and lightening. Loading takes a PNG from the resources, drawn onto a background,
 * or a BMP file, and an image can be attached only once.
 */
#include "console/ui/ToolBarBitmap.h"

#include "console/ui/ResourceImages.h"
#include "platform/files/SharedFiles.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <memory>

// A COLORREF holds red in its low byte, then green, then blue: 0xFF00FF gives red 255, green 0,
// blue 255.
void CImageProcessor::SetTransparentColour(COLORREF colour)
{
    m_bTransparent = true;
    m_nRed = int(colour & 0xFF);
    m_nGreen = int((colour >> 8) & 0xFF);
    m_nBlue = int((colour >> 16) & 0xFF);
}

BOOL CImageProcessor::Process(const CRgbQuad* pSource, QSize sizeSource, CRgbQuad* pDest, QSize)
{
    std::copy_n(pSource, std::size_t(sizeSource.width()) * std::size_t(sizeSource.height()), pDest);
    return TRUE;
}

BOOL CGreyProcessor::Process(const CRgbQuad* pSource, QSize sizeSource, CRgbQuad* pDest, QSize)
{
    const std::size_t nPixels = std::size_t(sizeSource.width()) * std::size_t(sizeSource.height());
    for (std::size_t i = 0; i < nPixels; ++i) {
        if (IsTransparent(pSource[i])) {
            pDest[i] = pSource[i];
        } else {
            // Example: the pixel (200, 100, 50) gives (600 + 600 + 50) / 10 = 125 in all three
            // channels.
            const std::uint8_t nGrey = Grey(pSource[i]);
            pDest[i] = CRgbQuad(nGrey, nGrey, nGrey);
        }
    }
    return TRUE;
}

CRgbQuad CLightenProcessor::Lighten(CRgbQuad pixel, float fChange)
{
    CHlsColor colour(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue);
    const float fLuminance = colour.GetLuminance();
    // The luminance is set only when it can move the way fChange points: 0.96 + 0.08 is clamped to
    // 1.0, and a pixel already at 1 keeps its luminance.
    if (fChange > 0 && fLuminance < 1.0f)
        colour.SetLuminance(std::min(fLuminance + fChange, 1.0f));
    else if (fChange < 0 && fLuminance > 0)
        colour.SetLuminance(std::max(fLuminance + fChange, 0.0f));
    pixel.rgbRed = colour.GetRed();
    pixel.rgbGreen = colour.GetGreen();
    pixel.rgbBlue = colour.GetBlue();
    return pixel;
}

BOOL CLightenProcessor::Process(const CRgbQuad* pSource, QSize sizeSource, CRgbQuad* pDest, QSize)
{
    const std::size_t nPixels = std::size_t(sizeSource.width()) * std::size_t(sizeSource.height());
    for (std::size_t i = 0; i < nPixels; ++i) {
        if (IsTransparent(pSource[i])) {
            pDest[i] = pSource[i];
        } else {
            CRgbQuad pixel = pSource[i];
            // The fourth byte is taken from the destination as Fill left it, not from the source.
            pixel.rgbReserved = pDest[i].rgbReserved;
            pDest[i] = Lighten(pixel, m_fChange);
        }
    }
    return TRUE;
}

namespace {

void Fill(std::vector<CRgbQuad>& aPixels, COLORREF crBackground)
{
    CRgbQuad fill(crBackground);
    // White fills every byte, the fourth too.
    if (crBackground == 0xFFFFFF || crBackground == 0xFFFFFFFF)
        fill.rgbReserved = 0xFF;
    else if (crBackground == 0)
        fill = CRgbQuad();
    std::fill(aPixels.begin(), aPixels.end(), fill);
}

} // namespace

BOOL CToolBarBitmap::ProcessImage(CImageProcessor* pProcessor)
{
    return ProcessImage(std::vector<CImageProcessor*>{pProcessor});
}

BOOL CToolBarBitmap::ProcessImage(const std::vector<CImageProcessor*>& apProcessors)
{
    // An empty bitmap fails, while an empty chain succeeds with nothing changed.
    if (m_image.isNull())
        return FALSE;
    if (apProcessors.empty())
        return TRUE;

    // Each processor's size is computed from the previous one's, and the work size is the largest
    // along the chain, so every step's output fits.
    QSize sizeWork = m_image.size();
    for (const CImageProcessor* pProcessor : apProcessors)
        sizeWork = sizeWork.expandedTo(pProcessor->CalcDestSize(sizeWork));

    // Rows are copied one by one into a packed array of width x height pixels.
    const QImage source = m_image.convertToFormat(QImage::Format_RGB32);
    std::vector<CRgbQuad> aSource(std::size_t(source.width()) * std::size_t(source.height()));
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(aSource.data() + std::size_t(y) * std::size_t(source.width()), source.constScanLine(y),
                    std::size_t(source.width()) * sizeof(CRgbQuad));
    QSize sizeSource = source.size();

    std::vector<CRgbQuad> aDest(std::size_t(sizeWork.width()) * std::size_t(sizeWork.height()));
    Fill(aDest, m_crBackground);
    QSize sizeDest = sizeSource;
    bool bFirst = true;
    for (CImageProcessor* pProcessor : apProcessors) {
        if (!bFirst) {
            // From the second step on, the buffers swap. The last output becomes the input, and
            // the old input buffer, grown if it is smaller, is cleared to the background to take
            // the new output.
            aSource.swap(aDest);
            if (aDest.size() < aSource.size())
                aDest.resize(aSource.size());
            Fill(aDest, m_crBackground);
            sizeSource = sizeDest;
        }
        bFirst = false;
        sizeDest = pProcessor->CalcDestSize(sizeSource);
        // A failing processor ends the run before m_image is touched, so the bitmap keeps its
        // earlier image.
        if (!pProcessor->Process(aSource.data(), sizeSource, aDest.data(), sizeDest))
            return FALSE;
    }

    // A null result, for instance when the image cannot be allocated, also leaves the bitmap
    // unchanged.
    QImage result(sizeDest, QImage::Format_RGB32);
    if (result.isNull())
        return FALSE;
    for (int y = 0; y < sizeDest.height(); ++y) {
        auto* pLine = reinterpret_cast<CRgbQuad*>(result.scanLine(y));
        std::memcpy(pLine, aDest.data() + std::size_t(y) * std::size_t(sizeDest.width()),
                    std::size_t(sizeDest.width()) * sizeof(CRgbQuad));
        // A screen bitmap ignores the fourth byte; QImage's RGB32 wants it opaque.
        for (int x = 0; x < sizeDest.width(); ++x)
            pLine[x].rgbReserved = 0xFF;
    }
    m_image = result;
    return TRUE;
}

BOOL CToolBarBitmap::MakeGrey()
{
    CGreyProcessor grey;
    return ProcessImage(&grey);
}

BOOL CToolBarBitmap::MakeDisabledLook(COLORREF crTransparent)
{
    CGreyProcessor grey;
    CLightenProcessor lighten1(0.08f), lighten2(0.08f), lighten3(0.08f);
    std::vector<CImageProcessor*> apProcessors = {&grey, &lighten1, &lighten2, &lighten3};
    for (CImageProcessor* pProcessor : apProcessors)
        pProcessor->SetTransparentColour(crTransparent);
    // Without the transparent colour, a 0xFF00FF pixel would turn grey (3 x 255 + 0 + 255) / 10 =
    // 102 and would no longer match the mask.
    return ProcessImage(apProcessors);
}

BOOL CToolBarBitmap::MakeNormalLook(COLORREF crTransparent)
{
    CLightenProcessor lighten1(0.04f), lighten2(0.04f);
    lighten1.SetTransparentColour(crTransparent);
    lighten2.SetTransparentColour(crTransparent);
    return ProcessImage({&lighten1, &lighten2});
}

BOOL CToolBarBitmap::Attach(const QImage& image)
{
    // An attached image is never replaced; to start again, a caller needs a new CToolBarBitmap, as
    // CBitmapToolBar::SetImages makes.
    if (HasImage() || image.isNull())
        return FALSE;
    m_image = image.convertToFormat(QImage::Format_RGB32);
    return TRUE;
}

BOOL CToolBarBitmap::LoadImage(unsigned nIDResource, const QString& strResourceType, COLORREF crBack)
{
    if (HasImage())
        return FALSE;
    const QImage picture = LoadResourceImage(strResourceType.toLower(), nIDResource);
    if (picture.isNull())
        return FALSE;
    // With crBack 0xFFFFFFFF and a background of 0xFFFFFF the fill is white; with both 0xFFFFFFFF
    // it is black.
    if (crBack == 0xFFFFFFFF)
        crBack = m_crBackground;
    // The picture is drawn onto the background, so its own transparent parts show that colour.
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    bitmap.fill(crBack == 0xFFFFFFFF ? QColor(Qt::black) : ColourFromRef(crBack));
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    painter.end();
    return Attach(bitmap);
}

BOOL CToolBarBitmap::LoadImage(const QString& strPath, COLORREF)
{
    if (HasImage())
        return FALSE;
    // The type is judged by the name only; the content must still decode as BMP.
    if (GetImageFileType(strPath) != IMAGE_BITMAP_FILE)
        return FALSE;
    QFile file;
    QImage image;
    // Any open result other than ERROR_SUCCESS, or a failed decode, gives FALSE with no image
    // attached.
    if (SharedFiles::OpenForReading(strPath, file) != ERROR_SUCCESS || !image.load(&file, "BMP"))
        return FALSE;
    return Attach(image);
}

CToolBarBitmap::ImageFileType CToolBarBitmap::GetImageFileType(const QString& strPath)
{
    const QString strUpper = strPath.toUpper();
    static const struct
    {
        const char* pszExtension;
        ImageFileType nType;
    } TYPES[] = {
        {".BMP", IMAGE_BITMAP_FILE}, {".ICO", IMAGE_ICON_FILE}, {".JPG", IMAGE_JPEG_FILE},
        {".JPEG", IMAGE_JPEG_FILE},  {".GIF", IMAGE_GIF_FILE},
    };
    // The first table entry found anywhere after position 0 of the upper-cased name wins. So
    // "a.bmp.txt" is a bitmap, and so is "x.gif.bmp", since ".BMP" is tried before ".GIF".
    // "A.JPEG" passes ".JPG" and matches ".JPEG".
    for (const auto& type : TYPES) {
        // A name that is nothing but the extension is no file of that type.
        if (strUpper.indexOf(QLatin1String(type.pszExtension)) > 0)
            return type.nType;
    }
    return IMAGE_UNKNOWN_FILE;
}
