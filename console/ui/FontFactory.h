// Fonts of a size in points for the resolution of a window's screen: the height is given in
// pixels, negative in the Windows way (the size of the characters, not of their cells).
#pragma once

#include "platform/win32/Win32Types.h"

#include <QFont>

#include <memory>

class QWidget;

// A font with the angle (in tenths of a degree) its text is drawn at; the painter turns it.
struct ROTATED_FONT
{
    QFont font;
    int nEscapement = 0;
    int nOrientation = 0;
};

class CFontFactory
{
public:
    // The window whose screen gives the pixels per inch; null for 96.
    explicit CFontFactory(const QWidget* pWnd);

    // Minus the points times the pixels per inch over 72, rounded to the nearest pixel.
    static int FontHeight(int nPoints, int nPixelsPerInch);

    std::unique_ptr<QFont> CreateFont(const QString& strFace, int nPoints, BOOL bBold, BOOL bItalic) const;
    std::unique_ptr<ROTATED_FONT> CreateRotatedFont(const QString& strFace, int nPoints, BOOL bBold,
                                                    BOOL bItalic, int nEscapement, int nOrientation) const;
    std::unique_ptr<QFont> CreateCourier(int nPoints, BOOL bBold) const;
    std::unique_ptr<QFont> CreateCourierNew(int nPoints, BOOL bBold) const;
    std::unique_ptr<QFont> CreateSansSerif(int nPoints, BOOL bBold) const;
    std::unique_ptr<QFont> CreateSmallFonts(int nPoints) const;
    std::unique_ptr<QFont> CreateCourier10() const;

    int PixelsPerInch() const;

private:
    enum class Pitch
    {
        Default,
        Fixed,
        VariableSwiss,
    };
    std::unique_ptr<QFont> Make(const QString& strFace, int nPoints, int nWeight, bool bItalic,
                                Pitch pitch) const;

    const QWidget* m_pWnd;
};
