/*
 * Builds toolbars from command actions whose images come from one bitmap strip. The strip gives
 * three image lists, which become the normal, active and disabled pixmaps of each button's icon.
 * Buttons are the actions that are not separators, in order, so CommandToIndex and image k use the
 * same numbering. CTextToolBar puts labels from TEXT_TOOLBAR_LABELS under the buttons whose
 * commands it has. It also measures one button size with labels and one without, and
 * ShowTextLabels gives the chosen size to every button as a fixed size. SetImages and
 * MeasureButtons work only on the buttons present when they are called.
 */
#include "console/ui/ToolBars.h"

#include "console/ui/CommandRegistry.h"

#include "console/ui/ResourceImages.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

// One table serves all text toolbars, and each toolbar applies only the entries whose ids it has,
// so one label text can stand under different ids, such as "Refresh" for 32774 and 32780.
const std::array<TEXT_TOOLBAR_LABEL, 53> TEXT_TOOLBAR_LABELS = {{
    {32772, u"Add Agent"},
    {32773, u"Delete Agent"},
    {32775, u"Set Targets"},
    {32774, u"Refresh"},
    {32802, u"Refresh All"},
    {32883, u"Show Logfile"},
    {32781, u"Delete"},
    {32780, u"Refresh"},
    {32779, u"New Report"},
    {32782, u"Define Query"},
    {32785, u"Layout"},
    {32807, u"Complete"},
    {32819, u"Interactive"},
    {32805, u"Primary"},
    {32806, u"Secondary"},
    {32778, u"Databases"},
    {32864, u"Show Diffs"},
    {32826, u"Tarvex"},
    {32835, u"All Data"},
    {32793, u"Set Widths"},
    {32852, u"Exclude"},
    {32786, u"HTML"},
    {32797, u"Real Time"},
    {32810, u"Mark All"},
    {32808, u"Mark Read"},
    {32788, u"Save Query"},
    {32787, u"Selection"},
    {32818, u"SNMP"},
    {32812, u"Syslog"},
    {32847, u"OpenVMS"},
    {32813, u"Windows"},
    {32798, u"Service"},
    {32846, u"Alarms"},
    {32771, u"Agents"},
    {32792, u"Logfile"},
    {57650, u"Cascade"},
    {57651, u"Tile"},
    {32850, u"Event Logs"},
    {32868, u"Web Reports"},
    {32867, u"Add Report"},
    {32904, u"Destination"},
    {32905, u"Create: All"},
    {32913, u"Create: Defns"},
    // The system-audit window and its definitions dialog.
    {32900, u"Report"},
    {32901, u"Delta: Week"},
    {32902, u"Delta: Month"},
    {32903, u"Delta: Year"},
    {32906, u"Definitions"},
    {32909, u"Save"},
    {32908, u"Add"},
    {32912, u"Copy"},
    {32911, u"Edit"},
    {32931, u"Delete"},
}};

void NameOverflowButton(QToolBar* pToolBar)
{
    // Qt makes it with the toolbar and keeps it.
    if (auto* pButton = pToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"),
                                                          Qt::FindDirectChildrenOnly)) {
        // When Qt has made no such button, the toolbar is left as it is.
        pButton->setAccessibleName(OVERFLOW_BUTTON_NAME);
        pButton->setToolTip(OVERFLOW_BUTTON_NAME);
    }
}

CBitmapToolBar::CBitmapToolBar(QWidget* pParent) : QToolBar(pParent)
{
    NameOverflowButton(this);
}

CBitmapToolBar::~CBitmapToolBar() = default;

void CBitmapToolBar::AddCommandButtons(std::span<const quint32> anIDs, const CCommandRegistry& commands)
{
    // An id of 0 adds a separator, which Buttons skips, so separators take no image: the ids {5,
    // 0, 6} give buttons 0 and 1 showing images 0 and 1.
    for (const quint32 nID : anIDs) {
        if (nID == 0)
            addSeparator();
        else
            addAction(commands.Action(nID));
    }
}

QList<QAction*> CBitmapToolBar::Buttons() const
{
    QList<QAction*> apButtons;
    for (QAction* pAction : actions()) {
        if (!pAction->isSeparator())
            apButtons.append(pAction);
    }
    return apButtons;
}

int CBitmapToolBar::CommandToIndex(quint32 nID) const
{
    const QList<QAction*> apButtons = Buttons();
    for (int i = 0; i < apButtons.size(); ++i) {
        // The command id is read from the action's data, and the first matching button wins.
        if (apButtons[i]->data().toUInt() == nID)
            return i;
    }
    return -1;
}

std::unique_ptr<CImageList> CBitmapToolBar::MakeList(const QImage& strip, COLORREF crMask) const
{
    // The list is built with the image size as it stands at the call, so SetImageSize must come
    // before SetImages.
    auto pList =
        std::make_unique<CImageList>(QSize(m_nImageWidth, m_nImageHeight), ILC_COLOR24 | ILC_MASK, 1, 1);
    pList->AddMasked(strip, crMask);
    return pList;
}

void CBitmapToolBar::SetImageSize(QSize size)
{
    m_nImageWidth = size.width();
    m_nImageHeight = size.height();
}

BOOL CBitmapToolBar::SetImages(unsigned nIDBitmap, COLORREF crMask)
{
    const QImage strip = LoadBitmapResource(nIDBitmap);
    if (strip.isNull())
        return FALSE;
    // The hot list is the strip exactly as drawn.
    m_pHotImages = MakeList(strip, crMask);

    // The work bitmaps are loaded afresh, so a second call starts again from the drawing.
    m_bmpDisabled = CToolBarBitmap(0xFFFFFF);
    m_bmpNormal = CToolBarBitmap(0xFFFFFF);
    // Each look gets its own copy of the strip, with pixels of 0xFF00FF left as they are: the
    // disabled look is grey and three times lighter, the normal look twice lighter.
    if (!m_bmpDisabled.Attach(strip) || !m_bmpDisabled.MakeDisabledLook(0xFF00FF))
        return FALSE;
    m_pDisabledImages = MakeList(m_bmpDisabled.Image(), crMask);
    if (!m_bmpNormal.Attach(strip) || !m_bmpNormal.MakeNormalLook(0xFF00FF))
        return FALSE;
    m_pNormalImages = MakeList(m_bmpNormal.Image(), crMask);

    setIconSize(QSize(m_nImageWidth, m_nImageHeight));
    const QList<QAction*> apButtons = Buttons();
    // Icons go to as many buttons as there are both buttons and images: with 10 buttons and 8
    // images, buttons 8 and 9 keep the icons they had.
    for (int i = 0; i < apButtons.size() && i < m_pNormalImages->GetImageCount(); ++i) {
        QIcon icon;
        // Active is the mode Qt uses while the user interacts with the button, so that is when the
        // hot image shows.
        icon.addPixmap(QPixmap::fromImage(m_pNormalImages->GetImage(i)), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(m_pHotImages->GetImage(i)), QIcon::Active);
        icon.addPixmap(QPixmap::fromImage(m_pDisabledImages->GetImage(i)), QIcon::Disabled);
        apButtons[i]->setIcon(icon);
    }
    return TRUE;
}

CTextToolBar::CTextToolBar(QWidget* pParent) : CBitmapToolBar(pParent)
{
    // Text toolbars start with 32 x 32 images instead of 16 x 15; SetImageSize can still change
    // this before SetImages.
    m_nImageWidth = 32;
    m_nImageHeight = 32;
    setIconSize(QSize(m_nImageWidth, m_nImageHeight));
}

CTextToolBar::~CTextToolBar() = default;

void CTextToolBar::ApplyButtonStyle()
{
    for (QAction* pAction : Buttons()) {
        if (auto* pButton = qobject_cast<QToolButton*>(widgetForAction(pAction))) {
            // Only labelled buttons show text; the rest stay images, whatever their action's text.
            const bool bLabel = m_bShowText && !pAction->iconText().isEmpty() &&
                                pAction->property("TextToolBarLabel").toBool();
            pButton->setToolButtonStyle(bLabel ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
            // Clearing the minimum and maximum undoes a fixed size set by ShowTextLabels, so the
            // button can take a new size when its style changes.
            pButton->setMinimumSize(0, 0);
            pButton->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
}

void CTextToolBar::MeasureButtons()
{
    const QList<QAction*> apButtons = Buttons();
    if (apButtons.isEmpty())
        return;
    // The flag is saved and restored, so measuring leaves the buttons in the style they had
    // before.
    const bool bShown = m_bShowText;
    m_bShowText = false;
    ApplyButtonStyle();
    QWidget* pFirst = widgetForAction(apButtons.front());
    // The first button's hint without labels stands for every button.
    m_rcWithoutText = QRect(QPoint(0, 0), pFirst ? pFirst->sizeHint() : QSize());
    for (const TEXT_TOOLBAR_LABEL& label : TEXT_TOOLBAR_LABELS) {
        const int nIndex = CommandToIndex(label.nID);
        if (nIndex < 0)
            continue;
        // The label becomes the action's icon text, and the property marks the button as one that
        // ApplyButtonStyle may show with text.
        apButtons[nIndex]->setIconText(QString::fromUtf16(label.pszLabel));
        apButtons[nIndex]->setProperty("TextToolBarLabel", true);
    }
    m_bShowText = true;
    ApplyButtonStyle();
    // Widths and heights are maximised separately: hints of 70 x 40 and 50 x 54 give 70 x 54.
    QSize sizeWith;
    for (QAction* pAction : apButtons) {
        if (QWidget* pButton = widgetForAction(pAction))
            sizeWith = sizeWith.expandedTo(pButton->sizeHint());
    }
    m_rcWithText = QRect(QPoint(0, 0), sizeWith);
    m_bShowText = bShown;
    ApplyButtonStyle();
}

void CTextToolBar::ShowTextLabels(bool bShow)
{
    m_bShowText = bShow;
    // A width of 0 means nothing has been measured yet, so the first call measures. With no
    // buttons the width stays 0, and the next call tries again.
    if (m_rcWithText.width() == 0)
        MeasureButtons();
    ApplyButtonStyle();
    // Every button gets the same fixed size, so labelled and unlabelled buttons line up.
    const QSize size = ButtonSize();
    for (QAction* pAction : Buttons()) {
        if (QWidget* pButton = widgetForAction(pAction))
            pButton->setFixedSize(size);
    }
}

QSize CTextToolBar::ButtonSize() const
{
    // Before any measuring both rectangles are empty, so the size is 0 x 0.
    return (m_bShowText ? m_rcWithText : m_rcWithoutText).size();
}
