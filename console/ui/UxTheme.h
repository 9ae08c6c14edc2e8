// Themed drawing. The console draws its own buttons with the look of the desktop's widget style
// (QStyle) when there is one that themes controls; with none, or with the classic "Windows" style,
// the calls give the answers of an unthemed desktop and the buttons draw their classic face.
//
//     CUxTheme& theme = CUxTheme::GetInstance();
//     if (HTHEME hTheme = theme.OpenThemeData(this, u"BUTTON")) {
//         theme.DrawThemeBackground(hTheme, this, &painter, BP_PUSHBUTTON, PBS_HOT, rect, nullptr);
//         theme.CloseThemeData(hTheme);
//     }
#pragma once

#include "console/ui/OwnControls.h"

#include <QPointer>
#include <QRect>
#include <QString>

class QImage;
class QPainter;
class QStyle;
class QWidget;

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);

struct THEME_DATA;
using HTHEME = THEME_DATA*;

// Parts and states of the two classes the console draws.
enum : int
{
    BP_PUSHBUTTON = 1,
    TP_BUTTON = 1,
    PBS_NORMAL = 1,
    PBS_HOT = 2,
    PBS_PRESSED = 3,
    PBS_DISABLED = 4,
    PBS_DEFAULTED = 5,
};

// Text flags of DrawThemeText (as the classic text drawing takes them).
enum : DWORD
{
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
};

class CUxTheme
{
public:
    // Draws with whatever style the application has at each call (none before QApplication).
    CUxTheme();
    // Draws with this style; null stands for a desktop without styles.
    explicit CUxTheme(QStyle* pStyle);
    virtual ~CUxTheme();

    // The program's instance.
    static CUxTheme& GetInstance();

    // A handle for the first class of the ";"-separated list that the style draws ("BUTTON",
    // "TOOLBAR"); null when none is known or there is no themed style.
    HTHEME OpenThemeData(QWidget* pWnd, QStringView strClassList);
    HRESULT CloseThemeData(HTHEME hTheme);
    // Paints the parent's background behind the rectangle first when a window is given, then the
    // part in its state, clipped to pClip when one is given.
    HRESULT DrawThemeBackground(HTHEME hTheme, QWidget* pWnd, QPainter* pDC, int nPart, int nState,
                                const QRect& rect, const QRect* pClip);
    HRESULT DrawThemeText(HTHEME hTheme, QPainter* pDC, int nPart, int nState, const QString& strText,
                          int nChars, DWORD dwTextFlags, DWORD dwTextFlags2, const QRect& rect);
    BOOL IsAppThemed() const;
    BOOL IsThemeActive() const;

private:
    QStyle* Style() const;

    bool m_bApplicationStyle;
    QPointer<QStyle> m_pStyle;
};

// Draws the bitmap with its top-left corner at (x, y), leaving the target untouched wherever the
// bitmap has the transparent colour. The painter's transformation applies.
void DrawTransparentBitmap(QPainter* pDC, const QImage& bitmap, int x, int y, COLORREF crTransparent);
