/*
 * Draws the console's buttons and toolbar buttons through a QStyle, behind handles shaped like the
 * desktop theme calls. OpenThemeData gives out a heap THEME_DATA that names the class and holds a
 * guarded pointer to the style of that moment. The draw calls read both and return E_FAIL once
 * that style is gone, and CloseThemeData frees the handle. Whether any theme is active follows
 * Style(): either the application's style, looked up at each call, or the one given at
 * construction.
 */
#include "console/ui/UxTheme.h"

#include "console/ui/ResourceImages.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QWidget>

// The class a handle was opened for limits which part it can draw. The guarded style becomes null
// when that style is destroyed, so an old handle cannot draw with a freed style.
struct THEME_DATA
{
    enum Class
    {
        Button,
        ToolBar,
    } nClass;
    QPointer<QStyle> pStyle;
};

CUxTheme::CUxTheme() : m_bApplicationStyle(true) {}

CUxTheme::CUxTheme(QStyle* pStyle) : m_bApplicationStyle(false), m_pStyle(pStyle) {}

CUxTheme::~CUxTheme() = default;

CUxTheme& CUxTheme::GetInstance()
{
    static CUxTheme theme;
    return theme;
}

QStyle* CUxTheme::Style() const
{
    if (!m_bApplicationStyle)
        return m_pStyle;
    // Only a QApplication has widget styles. Before one exists, or under a bare QCoreApplication,
    // there is no style and nothing counts as themed.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
}

BOOL CUxTheme::IsThemeActive() const
{
    const QStyle* pStyle = Style();
    // The classic style draws the unthemed look of the desktop it is named after.
    return pStyle && pStyle->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

BOOL CUxTheme::IsAppThemed() const
{
    return IsThemeActive();
}

HTHEME CUxTheme::OpenThemeData(QWidget*, QStringView strClassList)
{
    if (!IsThemeActive())
        return nullptr;
    // The first known class in the list wins: "Globals; Toolbar" gives a ToolBar handle, and
    // "EDIT" alone gives null.
    for (QStringView strClass : strClassList.split(u';')) {
        strClass = strClass.trimmed();
        if (strClass.compare(u"BUTTON", Qt::CaseInsensitive) == 0)
            return new THEME_DATA{THEME_DATA::Button, Style()};
        if (strClass.compare(u"TOOLBAR", Qt::CaseInsensitive) == 0)
            return new THEME_DATA{THEME_DATA::ToolBar, Style()};
    }
    return nullptr;
}

HRESULT CUxTheme::CloseThemeData(HTHEME hTheme)
{
    // The handle must come from OpenThemeData and be freed only once; a null handle gives E_FAIL.
    if (!hTheme)
        return E_FAIL;
    delete hTheme;
    return S_OK;
}

namespace {

QStyle::State StyleState(int nState)
{
    QStyle::State state = QStyle::State_None;
    // Example: PBS_HOT gives Enabled, MouseOver and Raised; PBS_DISABLED gives Raised alone;
    // PBS_NORMAL and PBS_DEFAULTED both give Enabled and Raised.
    if (nState != PBS_DISABLED)
        state |= QStyle::State_Enabled;
    if (nState == PBS_HOT)
        state |= QStyle::State_MouseOver;
    if (nState == PBS_PRESSED)
        state |= QStyle::State_Sunken;
    else
        state |= QStyle::State_Raised;
    return state;
}

void DrawParentBackground(QWidget* pWnd, QPainter* pDC, const QRect& rect)
{
    QWidget* pParent = pWnd->parentWidget();
    const QWidget* pSource = pParent ? pParent : pWnd;
    // Fills with the parent's background so that the corners outside a button's bevel match what
    // lies behind it. A window without a parent uses its own background.
    pDC->fillRect(rect, pSource->palette().brush(pSource->backgroundRole()));
}

} // namespace

HRESULT CUxTheme::DrawThemeBackground(HTHEME hTheme, QWidget* pWnd, QPainter* pDC, int nPart, int nState,
                                      const QRect& rect, const QRect* pClip)
{
    if (!hTheme || !hTheme->pStyle || !pDC)
        return E_FAIL;
    // The clip is set between save and restore, so the caller's painter gets its own clip back
    // afterwards.
    pDC->save();
    if (pClip)
        pDC->setClipRect(*pClip, Qt::IntersectClip);
    if (pWnd)
        DrawParentBackground(pWnd, pDC, rect);
    QStyle* pStyle = hTheme->pStyle;
    HRESULT hr = S_OK;
    if (hTheme->nClass == THEME_DATA::Button && nPart == BP_PUSHBUTTON) {
        QStyleOptionButton option;
        if (pWnd)
            option.initFrom(pWnd);
        option.rect = rect;
        // Keeps only the focus bit that initFrom took from the window; the rest of the state comes
        // from nState.
        option.state = StyleState(nState) | (option.state & QStyle::State_HasFocus);
        if (nState == PBS_DEFAULTED)
            option.features |= QStyleOptionButton::DefaultButton;
        pStyle->drawControl(QStyle::CE_PushButtonBevel, &option, pDC, pWnd);
    } else if (hTheme->nClass == THEME_DATA::ToolBar && nPart == TP_BUTTON) {
        QStyleOptionToolButton option;
        if (pWnd)
            option.initFrom(pWnd);
        option.rect = rect;
        option.state = StyleState(nState) | QStyle::State_AutoRaise;
        // A toolbar button shows a panel only while hot or pressed.
        if (nState == PBS_HOT || nState == PBS_PRESSED)
            pStyle->drawPrimitive(QStyle::PE_PanelButtonTool, &option, pDC, pWnd);
    } else {
        // A part that the handle's class does not draw, such as TP_BUTTON on a BUTTON handle,
        // paints only the parent background and returns E_FAIL.
        hr = E_FAIL;
    }
    pDC->restore();
    return hr;
}

HRESULT CUxTheme::DrawThemeText(HTHEME hTheme, QPainter* pDC, int, int nState, const QString& strText,
                                int nChars, DWORD dwTextFlags, DWORD, const QRect& rect)
{
    if (!hTheme || !hTheme->pStyle || !pDC)
        return E_FAIL;
    // DT_LEFT is zero, so left and top alignment are what remain when no other flag is set. Centre
    // beats right, and vertical centre beats bottom. Example: DT_CENTER | DT_VCENTER |
    // DT_SINGLELINE gives AlignHCenter | AlignVCenter with no wrapping.
    int nAlign = (dwTextFlags & DT_CENTER)  ? Qt::AlignHCenter
                 : (dwTextFlags & DT_RIGHT) ? Qt::AlignRight
                                            : Qt::AlignLeft;
    nAlign |= (dwTextFlags & DT_VCENTER)  ? Qt::AlignVCenter
              : (dwTextFlags & DT_BOTTOM) ? Qt::AlignBottom
                                          : Qt::AlignTop;
    if ((dwTextFlags & DT_WORDBREAK) && !(dwTextFlags & DT_SINGLELINE))
        nAlign |= Qt::TextWordWrap;
    // A negative nChars draws the whole text; otherwise only its first nChars characters are
    // drawn.
    const QString strShown = nChars < 0 ? strText : strText.left(nChars);
    QPalette palette = QApplication::palette();
    // Colours come from the application palette, and only PBS_DISABLED draws the text greyed.
    hTheme->pStyle->drawItemText(pDC, rect, nAlign, palette, nState != PBS_DISABLED, strShown,
                                 QPalette::ButtonText);
    return S_OK;
}

void DrawTransparentBitmap(QPainter* pDC, const QImage& bitmap, int x, int y, COLORREF crTransparent)
{
    if (!pDC || bitmap.isNull())
        return;
    // The bitmap goes through MaskedImage with the transparent colour before it is drawn.
    pDC->drawImage(x, y, MaskedImage(bitmap, crTransparent));
}
