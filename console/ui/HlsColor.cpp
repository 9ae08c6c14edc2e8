/*
 * Holds one colour both as red, green and blue bytes and as hue, luminance and saturation floats,
 * with a flag for each form saying whether it is current. Getters convert into their form only
 * when it is stale; setters convert first, change one value and mark the other form stale. Hue is
 * in degrees, luminance and saturation run from 0 to 1.
 */
#include "console/ui/HlsColor.h"

#include <algorithm>

// Red is the low byte, then green and blue; the top byte is kept apart and put back by the
// COLORREF conversion.
CHlsColor::CHlsColor(COLORREF colour)
    : m_nRed(std::uint8_t(colour)), m_nGreen(std::uint8_t(colour >> 8)), m_nBlue(std::uint8_t(colour >> 16)),
      m_nUnused(std::uint8_t(colour >> 24)), m_bRgbValid(true)
{
}

CHlsColor::CHlsColor(std::uint8_t nRed, std::uint8_t nGreen, std::uint8_t nBlue)
    : m_nRed(nRed), m_nGreen(nGreen), m_nBlue(nBlue), m_bRgbValid(true)
{
}

CHlsColor::CHlsColor(float fHue, float fLuminance, float fSaturation)
    : m_fHue(fHue), m_fSaturation(fSaturation), m_fLuminance(fLuminance), m_bHlsValid(true)
{
}

CHlsColor::operator COLORREF()
{
    ToRGB();
    return COLORREF(m_nRed) | (COLORREF(m_nGreen) << 8) | (COLORREF(m_nBlue) << 16) |
           (COLORREF(m_nUnused) << 24);
}

std::uint8_t CHlsColor::GetRed()
{
    ToRGB();
    return m_nRed;
}

std::uint8_t CHlsColor::GetGreen()
{
    ToRGB();
    return m_nGreen;
}

std::uint8_t CHlsColor::GetBlue()
{
    ToRGB();
    return m_nBlue;
}

void CHlsColor::SetRed(std::uint8_t nRed)
{
    ToRGB();
    // Converting before the write keeps the other two channels current when only the hue form was
    // valid.
    m_nRed = nRed;
    m_bHlsValid = false;
}

void CHlsColor::SetGreen(std::uint8_t nGreen)
{
    ToRGB();
    m_nGreen = nGreen;
    m_bHlsValid = false;
}

void CHlsColor::SetBlue(std::uint8_t nBlue)
{
    ToRGB();
    m_nBlue = nBlue;
    m_bHlsValid = false;
}

float CHlsColor::GetHue()
{
    ToHLS();
    return m_fHue;
}

float CHlsColor::GetSaturation()
{
    ToHLS();
    return m_fSaturation;
}

float CHlsColor::GetLuminance()
{
    ToHLS();
    return m_fLuminance;
}

void CHlsColor::SetHue(float fHue)
{
    ToHLS();
    m_fHue = fHue;
    m_bRgbValid = false;
}

void CHlsColor::SetSaturation(float fSaturation)
{
    ToHLS();
    m_fSaturation = fSaturation;
    m_bRgbValid = false;
}

void CHlsColor::SetLuminance(float fLuminance)
{
    ToHLS();
    m_fLuminance = fLuminance;
    m_bRgbValid = false;
}

void CHlsColor::ToHLS()
{
    if (m_bHlsValid)
        return;
    const int nMax = std::max({m_nRed, m_nGreen, m_nBlue});
    const int nMin = std::min({m_nRed, m_nGreen, m_nBlue});
    // Dividing by 510, twice 255, gives luminance from 0 for black to 1 for white.
    m_fLuminance = float(nMax + nMin) / 510.0f;
    if (nMax == nMin) {
        m_fSaturation = 0;
        m_fHue = 0;
    } else {
        const float fDelta = float(nMax - nMin);
        m_fSaturation =
            m_fLuminance <= 0.5f ? fDelta / float(nMax + nMin) : fDelta / float(510 - nMax - nMin);
        const float fRed = float(nMax - m_nRed) / fDelta;
        const float fGreen = float(nMax - m_nGreen) / fDelta;
        const float fBlue = float(nMax - m_nBlue) / fDelta;
        // A later match replaces an earlier one, so a tie between red and blue gives the blue hue.
        if (m_nRed == nMax)
            m_fHue = (6.0f + fBlue - fGreen) * 60.0f;
        if (m_nGreen == nMax)
            m_fHue = (2.0f + fRed - fBlue) * 60.0f;
        if (m_nBlue == nMax)
            m_fHue = (4.0f + fGreen - fRed) * 60.0f;
        // Pure red (255, 0, 0) gets (6 + 1 - 1) x 60 = 360, which stays since only values above
        // 360 wrap; pure green gives 120, pure blue 240.
        if (m_fHue > 360.0f)
            m_fHue -= 360.0f;
    }
    m_bHlsValid = true;
}

namespace {

float HueValue(float fM1, float fM2, float fHue)
{
    // A hue that starts within 0 to 360 is pushed at most one turn out of range by the 120-degree
    // offsets of ToRGB, so one wrap brings it back.
    if (fHue > 360.0f)
        fHue -= 360.0f;
    else if (fHue < 0.0f)
        fHue += 360.0f;
    if (fHue < 60.0f)
        return fM1 + (fM2 - fM1) * fHue / 60.0f;
    if (fHue < 180.0f)
        return fM2;
    if (fHue < 240.0f)
        return fM1 + (fM2 - fM1) * (240.0f - fHue) / 60.0f;
    return fM1;
}

std::uint8_t Byte(float fValue)
{
    // The cast truncates: luminance 0.5 gives 127, not 128.
    return std::uint8_t(fValue * 255.0f);
}

} // namespace

void CHlsColor::ToRGB()
{
    if (m_bRgbValid)
        return;
    if (m_fSaturation == 0.0f) {
        m_nRed = m_nGreen = m_nBlue = Byte(m_fLuminance);
    } else {
        const float fM2 = m_fLuminance > 0.5f ? m_fLuminance + m_fSaturation - m_fLuminance * m_fSaturation
                                              : m_fLuminance + m_fLuminance * m_fSaturation;
        const float fM1 = 2.0f * m_fLuminance - fM2;
        // For hue 120, luminance 0.5 and saturation 1, fM2 is 1 and fM1 is 0: red looks at 240 and
        // gets 0, green at 120 gets 255, blue at 0 gets 0.
        m_nRed = Byte(HueValue(fM1, fM2, m_fHue + 120.0f));
        m_nGreen = Byte(HueValue(fM1, fM2, m_fHue));
        m_nBlue = Byte(HueValue(fM1, fM2, m_fHue - 120.0f));
    }
    m_bRgbValid = true;
}
