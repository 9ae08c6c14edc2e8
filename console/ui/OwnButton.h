// Buttons the console draws itself: an image (an icon with its own transparency, or a bitmap with
// a colour key) for the normal state and optionally another for hover and pressed, face and text
// colours per state, a flat look whose border shows only under the mouse, a check-box mode (a
// push button that stays pressed), and three click actions besides the normal one: toggling the
// check, dropping down a menu, or opening an address. COwnThemedButton paints its face with the
// desktop's widget style (UxTheme.h) when there is a themed one.
//
// Check-box mode is a checkable button (setCheckable before the first click); the default button
// is QPushButton's default. Which image, which colours and where the image goes are plain
// functions (OwnButtonRules), checked without a display.
#pragma once

#include "console/ui/OwnControls.h"
#include "console/ui/UxTheme.h"

#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <memory>

// Answers of the setters; 0 is success.
enum : DWORD
{
    OWNBUTTON_OK = 0,
    OWNBUTTON_NO_IMAGE = 1,
    OWNBUTTON_NO_MASK = 2,
    OWNBUTTON_BAD_INDEX = 3,
    OWNBUTTON_BAD_ALIGNMENT = 4,
    OWNBUTTON_BAD_ARGUMENT = 5,
    OWNBUTTON_BAD_PRESSED_STYLE = 6,
};

// Colour indexes.
enum : int
{
    OWNBUTTON_FACE_HOT = 0, // hovered or pressed
    OWNBUTTON_TEXT_HOT = 1,
    OWNBUTTON_FACE_NORMAL = 2,
    OWNBUTTON_TEXT_NORMAL = 3,
    OWNBUTTON_FACE_FOCUS = 4,
    OWNBUTTON_TEXT_FOCUS = 5,
    OWNBUTTON_COLOURS = 6,
};

// Image alignments.
enum : int
{
    OWNBUTTON_IMAGE_LEFT = 0,
    OWNBUTTON_IMAGE_ABOVE = 1,
    OWNBUTTON_IMAGE_RIGHT = 2,
    OWNBUTTON_IMAGE_CORNER = 3,
};

// The second image of SetIcons(id, OWNBUTTON_GREY_ICON): a grey copy of the first.
inline constexpr int OWNBUTTON_GREY_ICON = -2;

// A menu command chosen from a button's drop-down menu, posted to the menu owner.
struct MENU_COMMAND
{
    quint32 nID;
};
// What a menu callback is sent just before the menu opens.
struct MENU_CALLBACK
{
    QMenu* pMenu;
    qintptr lParam;
};

namespace OwnButtonRules {

// One amount added to red, green and blue, as large as the shade allows without any channel
// leaving 0 to 255.
COLORREF ShiftColour(COLORREF colour, int nShade);
// 0 (the hover and pressed image) or 1 (the normal one); a missing image 1 means image 0.
int ImageIndex(bool bCheckBox, bool bPressed, bool bHover, bool bHasImage1);
int FaceColourIndex(bool bHover, bool bPressed, bool bFocused);
int TextColourIndex(bool bHover, bool bPressed, bool bFocused);
// The theme state of the face: disabled, pressed, hot, defaulted or normal.
int ThemeState(bool bDisabled, bool bPressed, bool bHover, bool bDefault, bool bToolbarLook,
               bool bDrawBorder);

struct IMAGE_PLACEMENT
{
    QRect rcImage;
    QRect rcCaption;
};
// Where the image goes in the item rectangle and what is left for the caption.
IMAGE_PLACEMENT PlaceImage(int nAlign, const QRect& rcItem, QSize sizeImage, QPoint ptMargin,
                           bool bHasCaption, bool bShiftPressed, QPoint ptPressedOffset);

// Every pixel whose colour is not black becomes 0.299 red + 0.587 green + 0.114 blue (truncated);
// the transparency stays.
QImage GreyIcon(const QImage& icon);
// The disabled look: the image's opaque, not white pixels drawn in the shadow colour over the same
// in the highlight colour one pixel right and down.
QImage EmbossedImage(const QImage& image, const QColor& highlight, const QColor& shadow);

} // namespace OwnButtonRules

class COwnButton : public QPushButton
{
    Q_OBJECT

public:
    explicit COwnButton(QWidget* pParent = nullptr);
    explicit COwnButton(const QString& strText, QWidget* pParent = nullptr);
    ~COwnButton() override;

    // The posted message type of a chosen menu command (MENU_COMMAND).
    static QEvent::Type CommandMessage();

    // Icons of ":/icons/<id>.png"; nIDIcon1 0 for none, OWNBUTTON_GREY_ICON for a grey copy of icon 0.
    DWORD SetIcons(int nIDIcon0, int nIDIcon1);
    DWORD SetIcons(const QImage& icon0, const QImage& icon1 = {});
    // Bitmaps of ":/bitmaps/<id>.png"; the pixels of each one's transparent colour are left out.
    DWORD SetBitmaps(unsigned nIDBitmap0, COLORREF crTransparent0, unsigned nIDBitmap1 = 0,
                     COLORREF crTransparent1 = 0);
    DWORD SetBitmaps(const QImage& bitmap0, COLORREF crTransparent0, const QImage& bitmap1 = {},
                     COLORREF crTransparent1 = 0);
    DWORD SizeToImage();
    DWORD AdjustImageMargins(int nDX, int nDY);

    DWORD SetFlat(bool bFlat = true, bool bRepaint = true);
    bool IsFlat() const { return m_bIsFlat; }
    DWORD SetImageAlignment(int nAlign, bool bRepaint = true);
    DWORD SetPressedStyle(int nStyle, bool bRepaint = true);
    DWORD SetCheck(int nCheck, bool bRepaint = true);
    int GetCheck() const;
    bool IsCheckBox() const { return isCheckable(); }

    DWORD SetDefaultColours(bool bRepaint = true);
    DWORD SetColour(int nIndex, COLORREF colour, bool bRepaint = true);
    DWORD GetColour(int nIndex, COLORREF* pColour) const;
    DWORD ShiftColour(int nIndex, int nShade, bool bRepaint = true);

    DWORD SetAlwaysTrack(bool bAlwaysTrack = true);
    // A cursor picture of ":/cursors/<id>.png" (hot spot in its centre); 0 for the usual cursor.
    DWORD SetButtonCursor(unsigned nIDCursor, bool bRepaint = true);
    DWORD SetDrawBorder(bool bDrawBorder = true, bool bRepaint = true);
    DWORD SetFlatFocus(bool bDrawFlatFocus, bool bRepaint = false);

    void SetTooltipText(const QString& strText, bool bActivate = true);
    void ActivateTooltip(bool bActivate = true);
    // Kept for the callers; Qt's tooltips have one look.
    void EnableBalloonTooltip() { m_bBalloonTooltip = true; }
    bool GetDefault() const { return isDefault(); }

    DWORD SetTransparent(bool bRepaint = false);
    // The parent's pixels behind the button, from an image of the parent; OWNBUTTON_BAD_ARGUMENT
    // unless the button is transparent and the image is not null.
    DWORD CaptureBackground(const QImage& parentImage);

    DWORD SetUrl(const QString& strUrl);
    QString GetUrl() const { return m_strUrl; }
    // The button takes the menu over (null for none); the chosen command goes to the owner.
    DWORD SetMenu(QMenu* pMenu, QObject* pOwner, bool bRepaint = true);
    // pWnd is sent nMessage with a MENU_CALLBACK just before the menu opens.
    DWORD SetMenuCallback(QObject* pWnd, QEvent::Type nMessage, qintptr lParam = 0);

    bool IsHovered() const { return m_bMouseOnButton; }
    bool IsMenuShown() const { return m_bMenuPushed; }

protected:
    struct PAINT_STATE
    {
        bool bHasCaption;
        QRect rcItem;
        QRect rcCaption;
        bool bPressed;
        bool bDisabled;
    };

    virtual DWORD PaintBackground(QPainter* pDC, QRect* pRect);
    virtual DWORD PaintBorder(QPainter* pDC, QRect* pRect);
    virtual void PaintIcon(QPainter* pDC, PAINT_STATE& state);
    virtual void PaintBitmap(QPainter* pDC, PAINT_STATE& state);
    virtual void PaintText(QPainter* pDC, const QString& strTitle, PAINT_STATE& state);

    void paintEvent(QPaintEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

    void CancelHover();
    bool IsPressedNow() const { return m_bIsPressed; }
    bool IsFocusedNow() const { return m_bIsFocused; }
    bool IsDisabledNow() const { return m_bIsDisabled; }
    bool GetDrawBorder() const { return m_bDrawBorder; }

private:
    struct IMAGE
    {
        QImage image; // ARGB32, transparency applied
        QSize size;
    };

    void Init();
    void OnClicked();
    void TrackHover(bool bUnder, bool bLeftDown);
    void FreeImages();
    void Repaint(bool bRepaint)
    {
        if (bRepaint)
            update();
    }
    QColor SysColour(int nRole) const;

    bool m_bShowDisabledBitmap = true;
    QPoint m_ptImageMargin = {3, 3};
    QPoint m_ptPressedOffset = {1, 1};
    bool m_bIsFlat = true;
    bool m_bMouseOnButton = false;
    bool m_bIsTransparent = false;
    bool m_bIsPressed = false;
    bool m_bIsFocused = false;
    bool m_bIsDisabled = false;
    int m_nAlign = OWNBUTTON_IMAGE_LEFT;
    bool m_bDrawBorder = true;
    bool m_bDrawFlatFocus = false;
    COLORREF m_crColours[OWNBUTTON_COLOURS] = {};
    QPointer<QObject> m_pMenuOwner;
    bool m_bMenuPushed = false;
    std::unique_ptr<QMenu> m_pMenu;
    bool m_bHasCursor = false;
    QString m_strTooltip;
    QImage m_background;
    bool m_bAlwaysTrack = true;
    bool m_bBalloonTooltip = false;
    QString m_strUrl;
    IMAGE m_icons[2];
    IMAGE m_bitmaps[2];
    QPointer<QObject> m_pMenuCallbackWnd;
    QEvent::Type m_nMenuCallbackMessage = QEvent::None;
    qintptr m_nMenuCallbackParam = 0;
};

class COwnThemedButton : public COwnButton
{
    Q_OBJECT

public:
    explicit COwnThemedButton(QWidget* pParent = nullptr);
    explicit COwnThemedButton(const QString& strText, QWidget* pParent = nullptr);
    ~COwnThemedButton() override;

    // Null, or a theme of an unthemed desktop, brings the classic border back.
    void AttachTheme(CUxTheme* pTheme);
    // Not flat, the program's theme, one bitmap as image 0; themed, the hover face 30 lighter.
    DWORD SetBitmaps(unsigned nIDBitmap, COLORREF crTransparent);
    // nIDBitmapIn is the hover and pressed image, nIDBitmapOut the normal one.
    DWORD SetBitmaps(unsigned nIDBitmapOut, COLORREF crTransparentOut, unsigned nIDBitmapIn,
                     COLORREF crTransparentIn);
    BOOL GetCheck() const { return COwnButton::GetCheck() != 0; }
    void SetCheck(BOOL bCheck);
    void SetToolbarStyle(bool bToolbarLook, bool bRepaint = true);

protected:
    DWORD PaintBackground(QPainter* pDC, QRect* pRect) override;
    DWORD PaintBorder(QPainter* pDC, QRect* pRect) override;

private:
    void Prepare();

    CUxTheme* m_pTheme = nullptr;
    bool m_bToolbarLook = false;
};
