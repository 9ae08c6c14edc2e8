/*
 * Draws a push button or check box with its own face and text colours, an icon or masked bitmap
 * pair, a flat or raised border, and an optional drop-down menu or link opened on click. The
 * OwnButtonRules functions are pure helpers that pick colours, image slots and placement from
 * state flags. The setters only store state and ask for a repaint. paintEvent reads the widget's
 * pressed, focus and enabled state into members, then paints in a fixed order: background, border,
 * image (which decides the caption rectangle), text, focus frame. COwnThemedButton overrides the
 * background and border to draw through the platform theme when one is active.
 */
#include "console/ui/OwnButton.h"

#include "console/ui/RegisteredMessages.h"
#include "console/ui/ResourceImages.h"

#include "Common/Prompter.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOption>

#include <algorithm>
#include <vector>

namespace OwnButtonRules {

// Moves all three channels by one shared amount, shrunk so no channel leaves 0..255; hue is kept
// and the extreme channel limits the shift. Example: channels (250,100,10) with +30 give an amount
// of min(30,5,155,245)=5, so (255,105,15); with -30 the amount is max(-30,-250,-100,-10)=-10, so
// (240,90,0).
COLORREF ShiftColour(COLORREF colour, int nShade)
{
    const int anChannels[3] = {int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)};
    int nAmount = nShade;
    for (int nChannel : anChannels)
        nAmount = nShade > 0 ? std::min(nAmount, 255 - nChannel) : std::max(nAmount, -nChannel);
    return COLORREF(anChannels[0] + nAmount) | (COLORREF(anChannels[1] + nAmount) << 8) |
           (COLORREF(anChannels[2] + nAmount) << 16);
}

// Slot 0 is the active image: for a check box only while pressed or checked, for a push button
// also while hovered. Slot 1 is shown at rest, and only when it holds an image; otherwise slot 0
// is used in every state.
int ImageIndex(bool bCheckBox, bool bPressed, bool bHover, bool bHasImage1)
{
    const bool bImage0 = bCheckBox ? bPressed : (bPressed || bHover);
    return bImage0 || !bHasImage1 ? 0 : 1;
}

int FaceColourIndex(bool bHover, bool bPressed, bool bFocused)
{
    // Hover and pressed share the hot colour and outrank focus.
    return bHover || bPressed ? OWNBUTTON_FACE_HOT : bFocused ? OWNBUTTON_FACE_FOCUS : OWNBUTTON_FACE_NORMAL;
}

int TextColourIndex(bool bHover, bool bPressed, bool bFocused)
{
    return bHover || bPressed ? OWNBUTTON_TEXT_HOT : bFocused ? OWNBUTTON_TEXT_FOCUS : OWNBUTTON_TEXT_NORMAL;
}

// Checks run in priority order, so a disabled button never shows as pressed or hot. The defaulted
// look is withheld from a toolbar-looking button unless it draws a border.
int ThemeState(bool bDisabled, bool bPressed, bool bHover, bool bDefault, bool bToolbarLook, bool bDrawBorder)
{
    if (bDisabled)
        return PBS_DISABLED;
    if (bPressed)
        return PBS_PRESSED;
    if (bHover)
        return PBS_HOT;
    if (bDefault && (!bToolbarLook || bDrawBorder))
        return PBS_DEFAULTED;
    return PBS_NORMAL;
}

// Returns the image rectangle at its natural size and the rectangle left for the caption. Example:
// a 100x30 item at (0,0), a 16x16 image, margin (3,0), left alignment with a caption: the image
// goes to (3,7) and the caption starts at x=19. Alignments other than left, above and right leave
// the image at the item's top-left and the caption as the whole item.
IMAGE_PLACEMENT PlaceImage(int nAlign, const QRect& rcItem, QSize sizeImage, QPoint ptMargin,
                           bool bHasCaption, bool bShiftPressed, QPoint ptPressedOffset)
{
    const int nW = sizeImage.width();
    const int nH = sizeImage.height();
    const int nItemW = rcItem.width();
    const int nItemH = rcItem.height();
    QRect rcCaption = rcItem;
    QPoint ptImage = rcItem.topLeft();
    const int nCentreX = rcItem.left() + (nItemW - nW) / 2;
    const int nCentreY = rcItem.top() + (nItemH - nH) / 2;
    switch (nAlign) {
    case OWNBUTTON_IMAGE_LEFT:
        if (bHasCaption) {
            ptImage.setX(rcItem.left() + ptMargin.x());
            rcCaption.setLeft(rcCaption.left() + nW + ptMargin.x());
        } else {
            ptImage.setX(nCentreX);
        }
        ptImage.setY(nCentreY);
        break;
    case OWNBUTTON_IMAGE_ABOVE:
        ptImage.setX(nCentreX);
        if (bHasCaption) {
            ptImage.setY(ptMargin.y());
            rcCaption.setTop(rcCaption.top() + nH);
        } else {
            ptImage.setY(nCentreY);
        }
        break;
    case OWNBUTTON_IMAGE_RIGHT:
        if (bHasCaption) {
            const int nRight = rcCaption.width() - nW - ptMargin.x();
            rcCaption.setLeft(ptMargin.x());
            rcCaption.setRight(nRight - 1);
            ptImage.setX(rcItem.left() + nItemW - nW - ptMargin.x());
            ptImage.setY(nCentreY);
        } else {
            ptImage.setX(nCentreX);
        }
        break;
    default:
        break;
    }
    // The pressed offset moves the image only after placement, so the caption rectangle stays put
    // here; PaintText applies the same offset to the caption itself.
    if (bShiftPressed)
        ptImage += ptPressedOffset;
    return {QRect(ptImage, sizeImage), rcCaption};
}

QImage GreyIcon(const QImage& icon)
{
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb pixel = pLine[x];
            // Pixels whose colour is pure black, at any alpha, are left as they are.
            if ((pixel & 0xFFFFFF) == 0)
                continue;
            // Luminance with the usual 0.299/0.587/0.114 weights; pure red (255,0,0) becomes grey
            // 76. Alpha is kept.
            const int nGrey = int(0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel));
            pLine[x] = qRgba(nGrey, nGrey, nGrey, qAlpha(pixel));
        }
    }
    return grey;
}

QImage EmbossedImage(const QImage& image, const QColor& highlight, const QColor& shadow)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // One pixel wider and taller than the source so the highlight, drawn one pixel down and right
    // of the ink, fits.
    QImage result(source.width() + 1, source.height() + 1, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    // Ink is any pixel at least half opaque that is not pure white; points outside the source
    // count as no ink.
    const auto isInk = [&source](int x, int y) {
        if (x < 0 || y < 0 || x >= source.width() || y >= source.height())
            return false;
        const QRgb pixel = source.pixel(x, y);
        return qAlpha(pixel) >= 128 && (pixel & 0xFFFFFF) != 0xFFFFFF;
    };
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            // Ink takes the shadow colour; a pixel with ink diagonally above-left of it, and none
            // of its own, takes the highlight, which gives an etched look.
            if (isInk(x, y))
                result.setPixel(x, y, shadow.rgba());
            else if (isInk(x - 1, y - 1))
                result.setPixel(x, y, highlight.rgba());
        }
    }
    return result;
}

} // namespace OwnButtonRules

using namespace OwnButtonRules;

namespace {

// Palette roles that stand for the system's 3-D colours.
enum SysColourRole
{
    BTN_FACE,
    BTN_TEXT,
    BTN_SHADOW,
    BTN_HILIGHT,
    LIGHT_3D,
    DK_SHADOW_3D,
};

} // namespace

COwnButton::COwnButton(QWidget* pParent) : QPushButton(pParent)
{
    Init();
}

COwnButton::COwnButton(const QString& strText, QWidget* pParent) : QPushButton(strText, pParent)
{
    Init();
}

COwnButton::~COwnButton() = default;

// Hover attribute and mouse tracking make move events arrive with no mouse button held, which
// TrackHover needs. The colours are set without a repaint since the widget is not shown yet.
void COwnButton::Init()
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    SetDefaultColours(false);
    connect(this, &QAbstractButton::clicked, this, &COwnButton::OnClicked);
}

// Registered on first use only; the function-local static gives every button the same event type.
QEvent::Type COwnButton::CommandMessage()
{
    static const QEvent::Type nType = CMessageRegistry::Register(QStringLiteral("COwnButton::WM_COMMAND"));
    return nType;
}

QColor COwnButton::SysColour(int nRole) const
{
    // System colours do not change with the button's state: always the active group's.
    const QPalette& pal = palette();
    switch (nRole) {
    case BTN_FACE:
        return pal.color(QPalette::Active, QPalette::Button);
    case BTN_TEXT:
        return pal.color(QPalette::Active, QPalette::ButtonText);
    case BTN_SHADOW:
        return pal.color(QPalette::Active, QPalette::Dark);
    case BTN_HILIGHT:
        return pal.color(QPalette::Active, QPalette::Light);
    case LIGHT_3D:
        return pal.color(QPalette::Active, QPalette::Midlight);
    default:
        return pal.color(QPalette::Active, QPalette::Shadow);
    }
}

// Clears both slots of both the icon and the bitmap sets, so a button holds icons or bitmaps,
// never both.
void COwnButton::FreeImages()
{
    for (IMAGE& image : m_icons)
        image = {};
    for (IMAGE& image : m_bitmaps)
        image = {};
}

// OWNBUTTON_GREY_ICON as the second id makes slot 1 a greyed copy of the first icon; zero leaves
// slot 1 empty.
DWORD COwnButton::SetIcons(int nIDIcon0, int nIDIcon1)
{
    const QImage icon0 = LoadResourceImage(QStringLiteral("icons"), unsigned(nIDIcon0));
    if (nIDIcon1 == OWNBUTTON_GREY_ICON)
        return SetIcons(icon0, GreyIcon(icon0));
    return SetIcons(icon0,
                    nIDIcon1 ? LoadResourceImage(QStringLiteral("icons"), unsigned(nIDIcon1)) : QImage());
}

DWORD COwnButton::SetIcons(const QImage& icon0, const QImage& icon1)
{
    FreeImages();
    // A null first icon still clears any previous images, so the button ends up with no image at
    // all.
    if (icon0.isNull()) {
        update();
        return OWNBUTTON_NO_IMAGE;
    }
    m_icons[0] = {icon0.convertToFormat(QImage::Format_ARGB32), icon0.size()};
    if (!icon1.isNull())
        m_icons[1] = {icon1.convertToFormat(QImage::Format_ARGB32), icon1.size()};
    update();
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetBitmaps(unsigned nIDBitmap0, COLORREF crTransparent0, unsigned nIDBitmap1,
                             COLORREF crTransparent1)
{
    return SetBitmaps(LoadBitmapResource(nIDBitmap0), crTransparent0,
                      nIDBitmap1 ? LoadBitmapResource(nIDBitmap1) : QImage(), crTransparent1);
}

DWORD COwnButton::SetBitmaps(const QImage& bitmap0, COLORREF crTransparent0, const QImage& bitmap1,
                             COLORREF crTransparent1)
{
    FreeImages();
    if (bitmap0.isNull()) {
        update();
        return OWNBUTTON_NO_IMAGE;
    }
    // A null second bitmap is skipped. If either mask cannot be made, every image is dropped, the
    // first included, and OWNBUTTON_NO_MASK is returned.
    const QImage images[2] = {bitmap0, bitmap1};
    const COLORREF colours[2] = {crTransparent0, crTransparent1};
    for (int i = 0; i < 2; ++i) {
        if (images[i].isNull())
            continue;
        QImage masked = MaskedImage(images[i], colours[i]);
        if (masked.isNull()) {
            FreeImages();
            update();
            return OWNBUTTON_NO_MASK;
        }
        m_bitmaps[i] = {std::move(masked), images[i].size()};
    }
    update();
    return OWNBUTTON_OK;
}

DWORD COwnButton::SizeToImage()
{
    // Icons take precedence over bitmaps, matching paintEvent; with no image the call changes
    // nothing and still reports success.
    const IMAGE& image = !m_icons[0].image.isNull() ? m_icons[0] : m_bitmaps[0];
    if (image.image.isNull())
        return OWNBUTTON_OK;
    // The margin is reset because a fixed size equal to the image leaves no room for one.
    m_ptImageMargin = {0, 0};
    setFixedSize(image.size);
    return OWNBUTTON_OK;
}

DWORD COwnButton::AdjustImageMargins(int nDX, int nDY)
{
    // Offsets add up: each call moves the margin further from its current value.
    m_ptImageMargin += QPoint(nDX, nDY);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetFlat(bool bFlat, bool bRepaint)
{
    m_bIsFlat = bFlat;
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetImageAlignment(int nAlign, bool bRepaint)
{
    // Accepts any value from OWNBUTTON_IMAGE_LEFT to OWNBUTTON_IMAGE_CORNER; PlaceImage lays out
    // left, above and right, and anything else at the top-left.
    if (nAlign < OWNBUTTON_IMAGE_LEFT || nAlign > OWNBUTTON_IMAGE_CORNER)
        return OWNBUTTON_BAD_ALIGNMENT;
    m_nAlign = nAlign;
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetPressedStyle(int nStyle, bool bRepaint)
{
    // Style 0 pushes image and caption one pixel down and right when pressed, style 1 two pixels
    // straight down.
    if (nStyle == 0)
        m_ptPressedOffset = {1, 1};
    else if (nStyle == 1)
        m_ptPressedOffset = {0, 2};
    else
        return OWNBUTTON_BAD_PRESSED_STYLE;
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetCheck(int nCheck, bool bRepaint)
{
    // A button that is not a check box ignores the call but still returns success.
    if (IsCheckBox()) {
        setChecked(nCheck != 0);
        Repaint(bRepaint);
    }
    return OWNBUTTON_OK;
}

int COwnButton::GetCheck() const
{
    return IsCheckBox() && isChecked() ? 1 : 0;
}

DWORD COwnButton::SetDefaultColours(bool bRepaint)
{
    const COLORREF face = RefFromColour(SysColour(BTN_FACE));
    const COLORREF text = RefFromColour(SysColour(BTN_TEXT));
    // Even indexes get the face colour and odd indexes the text colour, for every state.
    for (int i = 0; i < OWNBUTTON_COLOURS; i += 2) {
        m_crColours[i] = face;
        m_crColours[i + 1] = text;
    }
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetColour(int nIndex, COLORREF colour, bool bRepaint)
{
    if (nIndex < 0 || nIndex >= OWNBUTTON_COLOURS)
        return OWNBUTTON_BAD_INDEX;
    m_crColours[nIndex] = colour;
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::GetColour(int nIndex, COLORREF* pColour) const
{
    if (nIndex < 0 || nIndex >= OWNBUTTON_COLOURS)
        return OWNBUTTON_BAD_INDEX;
    // A null pColour only checks the index.
    if (pColour)
        *pColour = m_crColours[nIndex];
    return OWNBUTTON_OK;
}

DWORD COwnButton::ShiftColour(int nIndex, int nShade, bool bRepaint)
{
    if (nIndex < 0 || nIndex >= OWNBUTTON_COLOURS)
        return OWNBUTTON_BAD_INDEX;
    if (nShade < -255 || nShade > 255)
        return OWNBUTTON_BAD_ARGUMENT;
    m_crColours[nIndex] = OwnButtonRules::ShiftColour(m_crColours[nIndex], nShade);
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetAlwaysTrack(bool bAlwaysTrack)
{
    m_bAlwaysTrack = bAlwaysTrack;
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetButtonCursor(unsigned nIDCursor, bool bRepaint)
{
    // The old cursor is dropped before loading, so an image that fails to load leaves the default
    // cursor and returns without a repaint.
    unsetCursor();
    m_bHasCursor = false;
    if (nIDCursor != 0) {
        const QImage picture = LoadResourceImage(QStringLiteral("cursors"), nIDCursor);
        if (picture.isNull())
            return OWNBUTTON_NO_IMAGE;
        setCursor(QCursor(QPixmap::fromImage(picture)));
        m_bHasCursor = true;
    }
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetDrawBorder(bool bDrawBorder, bool bRepaint)
{
    m_bDrawBorder = bDrawBorder;
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetFlatFocus(bool bDrawFlatFocus, bool bRepaint)
{
    m_bDrawFlatFocus = bDrawFlatFocus;
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

void COwnButton::SetTooltipText(const QString& strText, bool bActivate)
{
    // Empty text is ignored and the previous tip is kept.
    if (strText.isEmpty())
        return;
    m_strTooltip = strText;
    ActivateTooltip(bActivate);
}

void COwnButton::ActivateTooltip(bool bActivate)
{
    if (m_strTooltip.isEmpty())
        return;
    // Turning the tip off clears only Qt's tooltip; the stored text stays, so it can be turned on
    // again.
    setToolTip(bActivate ? m_strTooltip : QString());
    // The text stays readable to screen readers whether the tip shows or not; a button of an image
    // alone is named by it.
    setAccessibleDescription(m_strTooltip);
    if (text().isEmpty())
        setAccessibleName(m_strTooltip);
}

DWORD COwnButton::SetTransparent(bool bRepaint)
{
    // Nothing here turns transparency off again. Any captured background is dropped because it may
    // no longer match.
    m_bIsTransparent = true;
    m_background = QImage();
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::CaptureBackground(const QImage& parentImage)
{
    if (!m_bIsTransparent || parentImage.isNull())
        return OWNBUTTON_BAD_ARGUMENT;
    // geometry() is in the parent's coordinates, so parentImage must be an image of the parent;
    // the copy goes stale when the button moves, and a palette change drops it.
    m_background = parentImage.copy(geometry());
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetUrl(const QString& strUrl)
{
    // The stored address has room for 260 characters.
    m_strUrl = strUrl.left(260);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetMenu(QMenu* pMenu, QObject* pOwner, bool bRepaint)
{
    // The owner is kept only with a menu, so a later click never posts a command to an owner left
    // over from an earlier menu.
    m_pMenu.reset(pMenu);
    m_pMenuOwner = pMenu ? pOwner : nullptr;
    m_bMenuPushed = false;
    Repaint(bRepaint);
    return OWNBUTTON_OK;
}

DWORD COwnButton::SetMenuCallback(QObject* pWnd, QEvent::Type nMessage, qintptr lParam)
{
    m_pMenuCallbackWnd = pWnd;
    m_nMenuCallbackMessage = nMessage;
    m_nMenuCallbackParam = lParam;
    return OWNBUTTON_OK;
}

void COwnButton::OnClicked()
{
    // Focus moves to the button before any popup opens, so it is the focused button while the menu
    // shows.
    setFocus(Qt::MouseFocusReason);
    if (IsCheckBox()) {
        // The check has flipped already (a checkable button toggles on its click).
        update();
    } else if (m_pMenu) {
        // repaint() paints at once because exec below blocks in its own event loop; the pressed
        // look must be visible while the menu is open.
        m_bMenuPushed = true;
        repaint();
        // The callback is sent, not posted, so its receiver can change the menu before it appears.
        if (m_pMenuCallbackWnd && m_nMenuCallbackMessage != QEvent::None)
            ::SendMessage(m_pMenuCallbackWnd.data(), m_nMenuCallbackMessage,
                          MENU_CALLBACK{m_pMenu.get(), m_nMenuCallbackParam});
        QAction* pChosen = nullptr;
        {
            // The choice reaches the owner as one posted command, never as the action's own trigger too.
            std::vector<std::unique_ptr<QSignalBlocker>> blockers;
            for (QAction* pAction : m_pMenu->actions())
                blockers.push_back(std::make_unique<QSignalBlocker>(pAction));
            // exec blocks until the menu closes and returns the chosen action, or null when the
            // user cancels. The popup opens one pixel below the button's bottom-left corner. The
            // blockers stop every action's own signals until the block ends.
            pChosen = m_pMenu->exec(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
        }
        m_bMenuPushed = false;
        // The popup took the mouse, so the hover is ended in case the pointer left while it was
        // open.
        CancelHover();
        update();
        if (pChosen && m_pMenuOwner)
            ::PostMessage(m_pMenuOwner.data(), CommandMessage(), MENU_COMMAND{pChosen->data().toUInt()});
    } else if (!m_strUrl.isEmpty()) {
        CPrompter::Get().OpenWithDesktop(m_strUrl);
    }
}

void COwnButton::TrackHover(bool bUnder, bool bLeftDown)
{
    // A drag that enters with the left button held does not light the button; it only keeps a
    // hover that was already on.
    if (bLeftDown && !m_bMouseOnButton)
        return;
    // Hover lights up only while some window of the application is active, unless tracking is
    // forced.
    if (bUnder && (m_bAlwaysTrack || QApplication::activeWindow())) {
        if (!m_bMouseOnButton) {
            m_bMouseOnButton = true;
            update();
        }
    } else {
        CancelHover();
    }
}

void COwnButton::CancelHover()
{
    if (m_bMouseOnButton) {
        m_bMouseOnButton = false;
        update();
    }
}

void COwnButton::enterEvent(QEnterEvent* pEvent)
{
    QPushButton::enterEvent(pEvent);
    // Both enter and move check the point against rect(), since a mouse grab can deliver moves
    // from outside the button.
    TrackHover(rect().contains(pEvent->position().toPoint()), pEvent->buttons() & Qt::LeftButton);
}

void COwnButton::mouseMoveEvent(QMouseEvent* pEvent)
{
    QPushButton::mouseMoveEvent(pEvent);
    TrackHover(rect().contains(pEvent->position().toPoint()), pEvent->buttons() & Qt::LeftButton);
}

void COwnButton::leaveEvent(QEvent* pEvent)
{
    QPushButton::leaveEvent(pEvent);
    CancelHover();
}

void COwnButton::focusOutEvent(QFocusEvent* pEvent)
{
    QPushButton::focusOutEvent(pEvent);
    CancelHover();
}

void COwnButton::changeEvent(QEvent* pEvent)
{
    QPushButton::changeEvent(pEvent);
    switch (pEvent->type()) {
    case QEvent::EnabledChange:
        // Qt moves the focus of a disabled button on to the next in the chain itself.
        CancelHover();
        break;
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            CancelHover();
        break;
    case QEvent::PaletteChange:
        // The captured background and the default colours both come from the old palette, so both
        // are redone; SetDefaultColours also overwrites any colours set by hand.
        m_background = QImage();
        SetDefaultColours(true);
        break;
    default:
        break;
    }
}

bool COwnButton::event(QEvent* pEvent)
{
    // A grab taken away from the button (a popup, a modal dialog) ends the hover as leaving does.
    if (pEvent->type() == QEvent::UngrabMouse)
        CancelHover();
    return QPushButton::event(pEvent);
}

void COwnButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // These flags are read by the paint helpers and the themed subclass, so they are refreshed
    // here before any painting. A push button shows as pressed while its menu is open, a check box
    // while it is checked.
    m_bIsPressed = IsCheckBox() ? (isDown() || isChecked()) : (isDown() || m_bMenuPushed);
    m_bIsFocused = hasFocus();
    m_bIsDisabled = !isEnabled();

    QRect rcItem = rect();
    if (m_bIsTransparent) {
        // Child widgets show the parent through wherever they paint nothing; a captured copy is
        // drawn when the owner gave one.
        if (!m_background.isNull())
            painter.drawImage(0, 0, m_background);
    } else {
        PaintBackground(&painter, &rcItem);
    }
    // PaintBackground may have shrunk rcItem inside its black frame; the border is drawn on the
    // full rectangle again.
    rcItem = rect();
    PaintBorder(&painter, &rcItem);

    const QString strTitle = text();
    // Both rectangles start as the whole button; the image painters replace rcCaption with what
    // placement leaves, so text drawn without an image uses the full button.
    PAINT_STATE state{!strTitle.isEmpty(), rect(), rect(), m_bIsPressed, m_bIsDisabled};
    if (!m_icons[0].image.isNull())
        PaintIcon(&painter, state);
    else if (!m_bitmaps[0].image.isNull())
        PaintBitmap(&painter, state);
    if (state.bHasCaption)
        PaintText(&painter, strTitle, state);

    // Flat buttons show the focus frame only when asked to; the frame sits three pixels inside the
    // edge.
    if (m_bIsFocused && (!m_bIsFlat || m_bDrawFlatFocus)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

DWORD COwnButton::PaintBackground(QPainter* pDC, QRect* pRect)
{
    // A raised button that is focused or default gets a one-pixel black frame, and the face is
    // filled inside it.
    if (!m_bIsFlat && (m_bIsFocused || isDefault())) {
        pDC->setPen(Qt::black);
        pDC->setBrush(Qt::NoBrush);
        pDC->drawRect(pRect->adjusted(0, 0, -1, -1));
        pRect->adjust(1, 1, -1, -1);
    }
    pDC->fillRect(*pRect,
                  ColourFromRef(m_crColours[FaceColourIndex(m_bMouseOnButton, m_bIsPressed, m_bIsFocused)]));
    return OWNBUTTON_OK;
}

DWORD COwnButton::PaintBorder(QPainter* pDC, QRect* pRect)
{
    const QRect& rc = *pRect;
    // Windows rectangles end one past their last pixel; QRect's right() and bottom() are the last.
    const int nL = rc.left(), nT = rc.top(), nR = rc.right() + 1, nB = rc.bottom() + 1;
    // Draws a connected polyline through the points in order.
    const auto lines = [pDC](const QColor& colour, std::initializer_list<QPoint> points) {
        pDC->setPen(colour);
        const QPoint* pPrev = nullptr;
        for (const QPoint& point : points) {
            if (pPrev)
                pDC->drawLine(*pPrev, point);
            pPrev = &point;
        }
    };
    // Draws a one-pixel frame with the top and left edges in one colour and the bottom and right
    // in the other: highlight first for raised, shadow first for sunken.
    const auto frame3d = [pDC, &rc](const QColor& topLeft, const QColor& bottomRight) {
        pDC->setPen(topLeft);
        pDC->drawLine(rc.topLeft(), rc.topRight());
        pDC->drawLine(rc.topLeft(), rc.bottomLeft());
        pDC->setPen(bottomRight);
        pDC->drawLine(rc.bottomLeft(), rc.bottomRight());
        pDC->drawLine(rc.topRight(), rc.bottomRight());
    };
    // Pressed raised buttons get a flat shadow frame; pressed flat ones a sunken frame when
    // borders are on.
    if (m_bIsPressed) {
        if (!m_bIsFlat) {
            pDC->setPen(SysColour(BTN_SHADOW));
            pDC->setBrush(Qt::NoBrush);
            pDC->drawRect(rc.adjusted(0, 0, -1, -1));
        } else if (m_bDrawBorder) {
            frame3d(SysColour(BTN_SHADOW), SysColour(BTN_HILIGHT));
        }
    } else if (!m_bIsFlat) {
        // The raised bevel has two rings: an outer highlight and an inner light line on top and
        // left, an outer dark shadow and an inner shadow on bottom and right.
        lines(SysColour(BTN_HILIGHT), {{nL, nB - 1}, {nL, nT}, {nR, nT}});
        lines(SysColour(LIGHT_3D), {{nL + 1, nB - 1}, {nL + 1, nT + 1}, {nR, nT + 1}});
        lines(SysColour(DK_SHADOW_3D), {{nL, nB - 1}, {nR - 1, nB - 1}, {nR - 1, nT - 1}});
        lines(SysColour(BTN_SHADOW), {{nL + 1, nB - 2}, {nR - 2, nB - 2}, {nR - 2, nT}});
    } else if (m_bMouseOnButton && m_bDrawBorder) {
        frame3d(SysColour(BTN_HILIGHT), SysColour(BTN_SHADOW));
    }
    return OWNBUTTON_OK;
}

void COwnButton::PaintIcon(QPainter* pDC, PAINT_STATE& state)
{
    const int nIndex = ImageIndex(IsCheckBox(), state.bPressed, m_bMouseOnButton, !m_icons[1].image.isNull());
    const IMAGE& icon = m_icons[nIndex];
    const IMAGE_PLACEMENT place =
        PlaceImage(m_nAlign, state.rcItem, icon.size, m_ptImageMargin, state.bHasCaption,
                   state.bPressed && !IsCheckBox(), m_ptPressedOffset);
    state.rcCaption = place.rcCaption;
    // A disabled icon is embossed from its shape and drawn at the embossed image's own size, one
    // pixel larger than the icon.
    if (state.bDisabled)
        pDC->drawImage(place.rcImage.topLeft(),
                       EmbossedImage(icon.image, SysColour(BTN_HILIGHT), SysColour(BTN_SHADOW)));
    else
        pDC->drawImage(place.rcImage, icon.image);
}

void COwnButton::PaintBitmap(QPainter* pDC, PAINT_STATE& state)
{
    const int nIndex =
        ImageIndex(IsCheckBox(), state.bPressed, m_bMouseOnButton, !m_bitmaps[1].image.isNull());
    const IMAGE& bitmap = m_bitmaps[nIndex];
    const IMAGE_PLACEMENT place =
        PlaceImage(m_nAlign, state.rcItem, bitmap.size, m_ptImageMargin, state.bHasCaption,
                   state.bPressed && !IsCheckBox(), m_ptPressedOffset);
    state.rcCaption = place.rcCaption;
    // Disabled bitmaps are embossed only when m_bShowDisabledBitmap is set; otherwise they draw
    // unchanged.
    if (state.bDisabled && m_bShowDisabledBitmap)
        pDC->drawImage(place.rcImage.topLeft(),
                       EmbossedImage(bitmap.image, SysColour(BTN_HILIGHT), SysColour(BTN_SHADOW)));
    else
        pDC->drawImage(place.rcImage.topLeft(), bitmap.image);
}

void COwnButton::PaintText(QPainter* pDC, const QString& strTitle, PAINT_STATE& state)
{
    QRect rcCaption = state.rcCaption;
    // Check boxes never shift their caption when pressed; push buttons shift it by the same offset
    // as the image.
    if (state.bPressed && !IsCheckBox())
        rcCaption.translate(m_ptPressedOffset);
    const int nFlags = Qt::TextWordWrap | Qt::AlignHCenter;
    // The text is measured with word wrap and centred as one block. Example: an 80x20 caption and
    // text measuring 40x14 gives a top-left 20 right and 3 down from the caption's corner.
    const QRect rcText = pDC->fontMetrics().boundingRect(rcCaption, nFlags, strTitle);
    QRect rcCentred(QPoint(rcCaption.left() + (rcCaption.width() - rcText.width()) / 2,
                           rcCaption.top() + (rcCaption.height() - rcText.height()) / 2),
                    rcText.size());
    // Disabled text is drawn twice: highlight one pixel down and right, then shadow on top, for an
    // etched look.
    if (state.bDisabled) {
        pDC->setPen(SysColour(BTN_HILIGHT));
        pDC->drawText(rcCentred.translated(1, 1), nFlags, strTitle);
        pDC->setPen(SysColour(BTN_SHADOW));
        pDC->drawText(rcCentred, nFlags, strTitle);
    } else {
        pDC->setPen(
            ColourFromRef(m_crColours[TextColourIndex(m_bMouseOnButton, state.bPressed, m_bIsFocused)]));
        pDC->drawText(rcCentred, nFlags, strTitle);
    }
}

COwnThemedButton::COwnThemedButton(QWidget* pParent) : COwnButton(pParent)
{
    // Without a repaint, since the widget is not yet shown. Borders stay off until AttachTheme
    // finds no active theme.
    SetDrawBorder(false, false);
}

COwnThemedButton::COwnThemedButton(const QString& strText, QWidget* pParent) : COwnButton(strText, pParent)
{
    SetDrawBorder(false, false);
}

COwnThemedButton::~COwnThemedButton() = default;

void COwnThemedButton::AttachTheme(CUxTheme* pTheme)
{
    m_pTheme = pTheme;
    // With no theme, or when the application is not themed, the classic borders are turned on so
    // the flat hover frame still shows.
    if (!m_pTheme || !m_pTheme->IsAppThemed())
        SetDrawBorder(true, false);
}

void COwnThemedButton::Prepare()
{
    SetFlat(false, false);
    AttachTheme(&CUxTheme::GetInstance());
}

DWORD COwnThemedButton::SetBitmaps(unsigned nIDBitmap, COLORREF crTransparent)
{
    Prepare();
    const DWORD nResult = COwnButton::SetBitmaps(nIDBitmap, crTransparent);
    // Under a theme the hot face is brightened by 30 on every channel, within ShiftColour's
    // limits. Every call adds another 3 pixels to the horizontal image margin.
    if (m_pTheme && m_pTheme->IsAppThemed())
        ShiftColour(OWNBUTTON_FACE_HOT, 30, true);
    AdjustImageMargins(3, 0);
    return nResult;
}

DWORD COwnThemedButton::SetBitmaps(unsigned nIDBitmapOut, COLORREF crTransparentOut, unsigned nIDBitmapIn,
                                   COLORREF crTransparentIn)
{
    Prepare();
    // The In bitmap goes to slot 0, shown while pressed or hovered, and the Out bitmap to slot 1,
    // shown at rest.
    const DWORD nResult =
        COwnButton::SetBitmaps(nIDBitmapIn, crTransparentIn, nIDBitmapOut, crTransparentOut);
    if (m_pTheme && m_pTheme->IsAppThemed())
        ShiftColour(OWNBUTTON_FACE_HOT, 30, true);
    AdjustImageMargins(3, 0);
    return nResult;
}

void COwnThemedButton::SetCheck(BOOL bCheck)
{
    // The base call is made only when the state really changes, which spares a repaint.
    if ((COwnButton::GetCheck() != 0) != (bCheck != 0))
        COwnButton::SetCheck(bCheck, true);
}

void COwnThemedButton::SetToolbarStyle(bool bToolbarLook, bool bRepaint)
{
    m_bToolbarLook = bToolbarLook;
    if (bRepaint)
        update();
}

DWORD COwnThemedButton::PaintBackground(QPainter* pDC, QRect* pRect)
{
    if (m_pTheme && m_pTheme->IsAppThemed()) {
        // The theme data is opened and closed on each paint; when it cannot be opened, or no theme
        // is active, the plain background is drawn.
        if (HTHEME hTheme = m_pTheme->OpenThemeData(this, m_bToolbarLook ? u"TOOLBAR" : u"BUTTON")) {
            const int nState = ThemeState(IsDisabledNow(), IsPressedNow(), IsHovered(), GetDefault(),
                                          m_bToolbarLook, GetDrawBorder());
            m_pTheme->DrawThemeBackground(hTheme, this, pDC, BP_PUSHBUTTON, nState, *pRect, nullptr);
            m_pTheme->CloseThemeData(hTheme);
            return OWNBUTTON_OK;
        }
    }
    return COwnButton::PaintBackground(pDC, pRect);
}

DWORD COwnThemedButton::PaintBorder(QPainter* pDC, QRect* pRect)
{
    // Falls back on the shared theme instance when none was attached, so a themed application
    // draws no border even before AttachTheme; the themed background includes its own edge.
    const CUxTheme& theme = m_pTheme ? *m_pTheme : CUxTheme::GetInstance();
    if (theme.IsAppThemed())
        return OWNBUTTON_OK;
    return COwnButton::PaintBorder(pDC, pRect);
}
