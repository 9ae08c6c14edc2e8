// The empty area of the main window's document area: the program's logo centred, and under it a
// few lines of version text. The caller fills the area with the window colour and tiles the
// background bitmap (LoadTileBitmap) over it first. Each Paint measures its lines afresh.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QStringList>

class QPainter;
class QWidget;

class CMDIBackground
{
public:
    static constexpr unsigned IDB_TILE = 132;
    static constexpr unsigned IDB_LOGO = 204;

    CMDIBackground() = default;

    static bool LoadTileBitmap(QImage& bitmap);
    // Draws the logo (white is transparent), and the version lines when bText, centred in an area
    // cx x cy of pDC; pWnd gives the pixels per inch of the text font.
    void Paint(QWidget* pWnd, QPainter* pDC, int cx, int cy, bool bText, bool bFullText);

    // " ", the version text, the special build when there is one; with bFullText " " and the
    // copyright too.
    static QStringList TextLines(bool bFullText);

    const QStringList& Lines() const { return m_astrLines; }
    int GetTextHeight() const { return m_nTextHeight; }
    QPoint GetLogoPosition() const { return m_ptLogo; }

private:
    void MakeFont(QWidget* pWnd);

    int m_nFontHeight = 0;
    int m_nTextHeight = 0;
    QStringList m_astrLines;
    QFont m_font;
    QPoint m_ptLogo;
};
