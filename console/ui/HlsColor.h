// Colours as pixels and as hue, luminance and saturation. The toolbar image processors lighten
// and grey pixels through these; they keep no widget and run without a display.
#pragma once

#include "console/ui/OwnControls.h"

#include <cstdint>

// One pixel of a 32-bit image in memory order: blue, green, red, reserved. QImage's RGB32 and
// ARGB32 pixels have this layout on a little-endian machine.
struct CRgbQuad
{
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;

    CRgbQuad() = default;
    explicit CRgbQuad(COLORREF colour)
        : rgbBlue(std::uint8_t(colour >> 16)), rgbGreen(std::uint8_t(colour >> 8)),
          rgbRed(std::uint8_t(colour))
    {
    }
    CRgbQuad(std::uint8_t nRed, std::uint8_t nGreen, std::uint8_t nBlue)
        : rgbBlue(nBlue), rgbGreen(nGreen), rgbRed(nRed)
    {
    }
};
static_assert(sizeof(CRgbQuad) == 4);

// A colour kept on both sides, each computed from the other when it is asked for: hue in degrees
// (0 to 360), saturation and luminance from 0 to 1.
class CHlsColor
{
public:
    explicit CHlsColor(COLORREF colour);
    CHlsColor(std::uint8_t nRed, std::uint8_t nGreen, std::uint8_t nBlue);
    CHlsColor(float fHue, float fLuminance, float fSaturation);

    operator COLORREF();

    std::uint8_t GetRed();
    std::uint8_t GetGreen();
    std::uint8_t GetBlue();
    void SetRed(std::uint8_t nRed);
    void SetGreen(std::uint8_t nGreen);
    void SetBlue(std::uint8_t nBlue);

    float GetHue();
    float GetSaturation();
    float GetLuminance();
    void SetHue(float fHue);
    void SetSaturation(float fSaturation);
    void SetLuminance(float fLuminance);

    void ToHLS();
    void ToRGB();

private:
    std::uint8_t m_nRed = 0;
    std::uint8_t m_nGreen = 0;
    std::uint8_t m_nBlue = 0;
    std::uint8_t m_nUnused = 0; // the fourth byte of the COLORREF the colour was made from
    float m_fHue = 0;
    float m_fSaturation = 0;
    float m_fLuminance = 0;
    bool m_bRgbValid = false;
    bool m_bHlsValid = false;
};
