/*
 * Maps a paint-theme number and a colour-scheme number to a Qt style name and an optional window
 * colour. It then installs that look for the whole application, falling back to the native style
 * when the named one cannot be made.
 */
#include "console/shell/Themes.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The style the application started with is the native look.
const QString& NativeStyle()
{
    static const QString strNative = QApplication::style()->name();
    return strNative;
}

std::optional<QColor> SchemeColour(int nSystemTheme)
{
    switch (nSystemTheme) {
    case 1:
        return QColor(0xD5, 0xE3, 0xF7); // blue
    case 2:
        return QColor(0xE5, 0xEA, 0xCF); // olive
    case 3:
        return QColor(0xE1, 0xE1, 0xEA); // metallic
    default:
        return std::nullopt;
    }
}

} // namespace

THEME_LOOK ThemeLook(int nPaintTheme, int nSystemTheme)
{
    switch (nPaintTheme) {
    case 0: // Office 2000
    case 1: // Office XP
        return {QStringLiteral("Windows"), std::nullopt};
    case 2: // Office 2003, in the scheme's colours
        // An unknown scheme number gives no colour, so Fusion keeps its standard palette.
        return {QStringLiteral("Fusion"), SchemeColour(nSystemTheme)};
    case 3: // Windows XP
        return {QStringLiteral("Fusion"), QColor(0xEC, 0xE9, 0xD8)};
    case 5: // Office 2007
        return {QStringLiteral("Fusion"), QColor(0xBF, 0xDB, 0xFF)};
    default:
        return {NativeStyle(), std::nullopt};
    }
}

void ApplyCommandBarsTheme(int nPaintTheme, int nSystemTheme)
{
    // Records the starting style's name before setStyle replaces it; a first call made after that
    // would return the theme's style instead.
    NativeStyle();
    const THEME_LOOK look = ThemeLook(nPaintTheme, nSystemTheme);
    QStyle* pStyle = QStyleFactory::create(look.strStyle);
    if (!pStyle)
        pStyle = QStyleFactory::create(NativeStyle());
    // Neither style could be made, so the application keeps its current look.
    if (!pStyle)
        return;
    QApplication::setStyle(pStyle);
    QApplication::setPalette(look.window ? QPalette(*look.window) : pStyle->standardPalette());
}
