// A bitmap that runs chains of per-pixel processors over itself (grey, lighten), so that one
// drawing gives a toolbar its normal, hot and disabled looks, and that loads pictures from the
// program's resources and bitmap files. No widget: it works on QImage without a display.
#pragma once

#include "console/ui/HlsColor.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

// Copies the pixels. Each processor may have a transparent colour whose pixels it leaves alone.
class CImageProcessor
{
public:
    virtual ~CImageProcessor() = default;

    void SetTransparentColour(COLORREF colour);
    bool IsTransparent(const CRgbQuad& pixel) const
    {
        return m_bTransparent && pixel.rgbRed == m_nRed && pixel.rgbGreen == m_nGreen &&
               pixel.rgbBlue == m_nBlue;
    }

    // The size of the output for an input of that size.
    virtual QSize CalcDestSize(QSize size) const { return size; }
    virtual BOOL Process(const CRgbQuad* pSource, QSize sizeSource, CRgbQuad* pDest, QSize sizeDest);

private:
    bool m_bTransparent = false;
    int m_nRed = 0;
    int m_nGreen = 0;
    int m_nBlue = 0;
};

class CGreyProcessor : public CImageProcessor
{
public:
    // (3 x red + 6 x green + blue) / 10, in integers.
    static std::uint8_t Grey(const CRgbQuad& pixel)
    {
        return std::uint8_t((3 * pixel.rgbRed + 6 * pixel.rgbGreen + pixel.rgbBlue) / 10);
    }

    BOOL Process(const CRgbQuad* pSource, QSize sizeSource, CRgbQuad* pDest, QSize sizeDest) override;
};

class CLightenProcessor : public CImageProcessor
{
public:
    explicit CLightenProcessor(float fChange) : m_fChange(fChange) {}

    // The pixel with its luminance moved by fChange, kept within 0 and 1; the fourth byte stays.
    static CRgbQuad Lighten(CRgbQuad pixel, float fChange);

    BOOL Process(const CRgbQuad* pSource, QSize sizeSource, CRgbQuad* pDest, QSize sizeDest) override;

private:
    float m_fChange;
};

class CToolBarBitmap
{
public:
    enum ImageFileType
    {
        IMAGE_BITMAP_FILE = 0,
        IMAGE_ICON_FILE = 1,
        IMAGE_JPEG_FILE = 2,
        IMAGE_GIF_FILE = 3,
        IMAGE_UNKNOWN_FILE = 4,
    };

    explicit CToolBarBitmap(COLORREF crBackground) : m_crBackground(crBackground) {}

    // Runs the processors one after the other; the bitmap changes only when every step succeeds.
    BOOL ProcessImage(CImageProcessor* pProcessor);
    BOOL ProcessImage(const std::vector<CImageProcessor*>& apProcessors);
    BOOL MakeGrey();
    // Grey, then three times lighter by 0.08; pixels of crTransparent stay as they are.
    BOOL MakeDisabledLook(COLORREF crTransparent);
    // Twice lighter by 0.04; pixels of crTransparent stay as they are.
    BOOL MakeNormalLook(COLORREF crTransparent);

    // A picture of the program's resources (":/<type>/<id>.png", the type in lower case) drawn on
    // crBack; 0xFFFFFFFF stands for the bitmap's own background. Refuses to replace an image.
    BOOL LoadImage(unsigned nIDResource, const QString& strResourceType, COLORREF crBack = 0xFFFFFFFF);
    // A .bmp file; other types are not loaded from files. Refuses to replace an image.
    BOOL LoadImage(const QString& strPath, COLORREF crBack = 0xFFFFFFFF);
    static ImageFileType GetImageFileType(const QString& strPath);

    // Attaches an image (as the loaders do); false when one is attached already.
    BOOL Attach(const QImage& image);
    bool HasImage() const { return !m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    COLORREF GetBackground() const { return m_crBackground; }

private:
    COLORREF m_crBackground;
    QImage m_image; // RGB32: what a screen-compatible bitmap holds
};
