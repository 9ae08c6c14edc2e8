// Dialog units of a font, as dialog templates count them: a horizontal unit is a quarter of the
// mean width of the 52 letters, a vertical unit an eighth of the font's height. Forms and dialogs
// placed from template coordinates turn them into pixels here.
#pragma once

#include <QRect>

class QFontMetrics;

class CDialogUnits
{
public:
    explicit CDialogUnits(const QFontMetrics& metrics);

    int X(int nUnits) const { return nUnits * m_nBaseX / 4; }
    int Y(int nUnits) const { return nUnits * m_nBaseY / 8; }
    QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }

private:
    int m_nBaseX;
    int m_nBaseY;
};
