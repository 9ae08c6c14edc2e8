// Command-bar themes as Qt styles and palettes. A theme is a paint-theme number and a colour-scheme
// number, as the settings "CMainFrame::paintTheme" and "CMainFrame::systemTheme" keep them; numbers
// this program does not know look like the native theme (4).
#pragma once

#include <QColor>
#include <QString>

#include <optional>

struct THEME_LOOK
{
    QString strStyle;
    // The window colour the palette is made from; none keeps the style's own palette.
    std::optional<QColor> window;
};

THEME_LOOK ThemeLook(int nPaintTheme, int nSystemTheme);

// Applies the theme to the whole application.
void ApplyCommandBarsTheme(int nPaintTheme, int nSystemTheme);
