/*
 * Builds QFont objects for a point size at the resolution of one window, turning points into pixel
 * heights the Windows way. Each public creator picks a face, weight and pitch and hands them to
 * Make, which sets the pixel size from FontHeight and PixelsPerInch, then the weight, italics and
 * style hint. The caller owns every returned font.
 */
#include "console/ui/FontFactory.h"

#include <QWidget>

#include <cstdlib>

CFontFactory::CFontFactory(const QWidget* pWnd) : m_pWnd(pWnd) {}

int CFontFactory::PixelsPerInch() const
{
    // Without a window the height is computed for 96 pixels per inch.
    return m_pWnd ? m_pWnd->logicalDpiY() : 96;
}

int CFontFactory::FontHeight(int nPoints, int nPixelsPerInch)
{
    // MulDiv: the product in 64 bits, halves rounded away from zero.
    const long long nProduct = static_cast<long long>(nPoints) * nPixelsPerInch;
    // Adding 36, half of 72, rounds the magnitude to the nearest pixel: 10 points at 96 per inch
    // give 960, then 996 / 72 = 13.
    const long long nRounded = (std::llabs(nProduct) + 36) / 72;
    // A positive product comes back negative, so the example returns -13.
    return static_cast<int>(nProduct < 0 ? nRounded : -nRounded);
}

std::unique_ptr<QFont> CFontFactory::Make(const QString& strFace, int nPoints, int nWeight, bool bItalic,
                                          Pitch pitch) const
{
    auto pFont = std::make_unique<QFont>(strFace);
    const int nHeight = FontHeight(nPoints, PixelsPerInch());
    // A zero height, from 0 points or a product under 36, keeps the face's default size.
    if (nHeight != 0)
        pFont->setPixelSize(std::abs(nHeight));
    // 0 leaves the weight to the font; Windows weights 100 to 900 are Qt's.
    if (nWeight > 0)
        pFont->setWeight(static_cast<QFont::Weight>(nWeight));
    pFont->setItalic(bItalic);
    switch (pitch) {
    case Pitch::Fixed:
        pFont->setFixedPitch(true);
        pFont->setStyleHint(QFont::TypeWriter);
        break;
    case Pitch::VariableSwiss:
        pFont->setStyleHint(QFont::SansSerif);
        break;
    case Pitch::Default:
        break;
    }
    return pFont;
}

std::unique_ptr<QFont> CFontFactory::CreateFont(const QString& strFace, int nPoints, BOOL bBold,
                                                BOOL bItalic) const
{
    // Bold maps to weight 700, normal to 400.
    return Make(strFace, nPoints, bBold ? 700 : 400, bItalic, Pitch::Default);
}

std::unique_ptr<ROTATED_FONT> CFontFactory::CreateRotatedFont(const QString& strFace, int nPoints, BOOL bBold,
                                                              BOOL bItalic, int nEscapement,
                                                              int nOrientation) const
{
    auto pRotated = std::make_unique<ROTATED_FONT>();
    // The font is copied out of the temporary that CreateFont returns; the angles are only stored.
    pRotated->font = *CreateFont(strFace, nPoints, bBold, bItalic);
    pRotated->nEscapement = nEscapement;
    pRotated->nOrientation = nOrientation;
    return pRotated;
}

std::unique_ptr<QFont> CFontFactory::CreateCourier(int nPoints, BOOL bBold) const
{
    return Make(QStringLiteral("Courier"), nPoints, bBold ? 700 : 400, false, Pitch::Fixed);
}

std::unique_ptr<QFont> CFontFactory::CreateCourierNew(int nPoints, BOOL bBold) const
{
    return Make(QStringLiteral("Courier New"), nPoints, bBold ? 700 : 400, false, Pitch::Fixed);
}

std::unique_ptr<QFont> CFontFactory::CreateSansSerif(int nPoints, BOOL bBold) const
{
    return Make(QStringLiteral("Microsoft Sans Serif"), nPoints, bBold ? 700 : 400, false,
                Pitch::VariableSwiss);
}

std::unique_ptr<QFont> CFontFactory::CreateSmallFonts(int nPoints) const
{
    return Make(QStringLiteral("Small Fonts"), nPoints, 0, false, Pitch::VariableSwiss);
}

std::unique_ptr<QFont> CFontFactory::CreateCourier10() const
{
    return CreateCourier(10, FALSE);
}
