/*
 * Converts colours between COLORREF values and QColor, and implements the console's combo box,
 * edit and static on top of Qt widgets. The combo box stores each item's data as an unsigned
 * 64-bit QVariant and finds items by walking them in order. The edit and the static each keep
 * their two colours as COLORREF fields and copy them into the widget palette through ApplyColours
 * after every setter. The static also redoes its palette whenever it is enabled or disabled, so a
 * disabled label draws in PaleTextColour.
 */
#include "console/ui/OwnControls.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

QColor ColourFromRef(COLORREF colour)
{
    // Red is the low byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF, and any bits above
    // the third byte are ignored.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

COLORREF RefFromColour(const QColor& colour)
{
    // Alpha is dropped, so a round trip through ColourFromRef always comes back opaque.
    return static_cast<COLORREF>(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

COLORREF PaleTextColour(COLORREF text, COLORREF background)
{
    COLORREF pale = 0;
    // Runs three times, at shifts 0, 8 and 16, one per channel; text 0 on background 255 gives (0
    // + 4 * 255) / 5 = 204, truncated.
    for (int nShift = 0; nShift <= 16; nShift += 8) {
        const DWORD nText = (text >> nShift) & 0xFF;
        const DWORD nBack = (background >> nShift) & 0xFF;
        pale |= ((nText + 4 * nBack) / 5) << nShift;
    }
    return pale;
}

// COwnComboBox

COwnComboBox::COwnComboBox(QWidget* pParent) : QComboBox(pParent) {}

COwnComboBox::ITEM_DATA COwnComboBox::GetItemData(int nIndex) const
{
    return static_cast<ITEM_DATA>(itemData(nIndex).toULongLong());
}

COwnComboBox::ITEM_DATA COwnComboBox::GetSelectedItemData() const
{
    return currentIndex() < 0 ? 0 : GetItemData(currentIndex());
}

QString COwnComboBox::GetSelectedText() const
{
    return currentIndex() < 0 ? QString() : itemText(currentIndex());
}

QString COwnComboBox::GetSelectedTextUpper() const
{
    return GetSelectedText().toUpper();
}

bool COwnComboBox::SelectItemData(ITEM_DATA nData)
{
    for (int i = 0; i < count(); ++i) {
        if (GetItemData(i) == nData) {
            // Calls setCurrentIndex only when the match differs from the current index.
            if (i != currentIndex())
                setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

bool COwnComboBox::SelectText(const QString& strText)
{
    for (int i = 0; i < count(); ++i) {
        // This is a prefix match, and unlike SelectItemData it calls setCurrentIndex even when the
        // match is already current.
        if (itemText(i).startsWith(strText, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

int COwnComboBox::AddItem(const QString& strText, ITEM_DATA nData)
{
    int nIndex = count();
    if (m_bSorted) {
        // After any equal ones, so that equal texts keep the order they were added in.
        nIndex = 0;
        // Linear scan: adding "B" to "a", "b", "b", "c" stops at index 3, after both "b" items,
        // because the equal ones compare as 0.
        while (nIndex < count() && QString::compare(itemText(nIndex), strText, Qt::CaseInsensitive) <= 0)
            ++nIndex;
    }
    insertItem(nIndex, strText, QVariant::fromValue<qulonglong>(nData));
    return nIndex;
}

void COwnComboBox::AddItems(const QStringList& astrItems)
{
    // The data is the string's position in astrItems, which differs from its row once a sorted
    // list places it elsewhere.
    for (qsizetype i = 0; i < astrItems.size(); ++i)
        AddItem(astrItems[i], static_cast<ITEM_DATA>(i));
}

void COwnComboBox::AddItems(const QStringList& astrItems, const QList<ITEM_DATA>& anValues)
{
    // Stops at the shorter of the two lists; extra strings or values are left out.
    for (qsizetype i = 0; i < astrItems.size() && i < anValues.size(); ++i)
        AddItem(astrItems[i], anValues[i]);
}

// COwnEdit

COwnEdit::COwnEdit(QWidget* pParent)
    : QLineEdit(pParent), m_crBackground(RefFromColour(QApplication::palette().color(QPalette::ToolTipBase))),
      m_crText(RefFromColour(QApplication::palette().color(QPalette::ToolTipText)))
{
    setMaxLength(TEXT_LIMIT);
}

void COwnEdit::SetBkColour(COLORREF colour)
{
    m_crBackground = colour;
    // Until a setter runs, the palette colours from the constructor are only stored, not applied.
    m_bOwnColours = true;
    ApplyColours();
}

void COwnEdit::SetTextColour(COLORREF colour)
{
    m_crText = colour;
    m_bOwnColours = true;
    ApplyColours();
}

void COwnEdit::SetColours(COLORREF background, COLORREF text)
{
    m_crBackground = background;
    m_crText = text;
    m_bOwnColours = true;
    ApplyColours();
}

void COwnEdit::SetWindowColours()
{
    const QPalette palette = QApplication::palette();
    // Takes the desktop's ordinary text-field colours, but still counts as own colours.
    SetColours(RefFromColour(palette.color(QPalette::Base)), RefFromColour(palette.color(QPalette::Text)));
}

void COwnEdit::SetCaptionColours()
{
    // The colours of an inactive window's title: the desktop's inactive selection.
    const QPalette palette = QApplication::palette();
    SetColours(RefFromColour(palette.color(QPalette::Inactive, QPalette::Highlight)),
               RefFromColour(palette.color(QPalette::Inactive, QPalette::HighlightedText)));
}

void COwnEdit::ApplyColours()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, ColourFromRef(m_crBackground));
    palette.setColor(QPalette::Text, ColourFromRef(m_crText));
    // Only the Base and Text roles change; every other role of the current palette stays.
    setPalette(palette);
}

void COwnEdit::SetFormattingMargin(int nMargin)
{
    m_nMargin = nMargin;
    setTextMargins(nMargin, nMargin, nMargin, nMargin);
}

int COwnEdit::GetAverageCharWidth() const
{
    return fontMetrics().averageCharWidth();
}

// COwnStatic

COwnStatic::COwnStatic(QWidget* pParent) : COwnStatic(QString(), pParent) {}

COwnStatic::COwnStatic(const QString& strText, QWidget* pParent)
    : QLabel(strText, pParent),
      m_crBackground(RefFromColour(QApplication::palette().color(QPalette::Button))),
      m_crText(RefFromColour(QApplication::palette().color(QPalette::ButtonText)))
{
    // Lets the label fill its Window role, which ApplyColours sets to the background colour.
    setAutoFillBackground(true);
    ApplyColours();
}

void COwnStatic::SetBkColour(COLORREF colour)
{
    m_crBackground = colour;
    ApplyColours();
}

void COwnStatic::SetTextColour(COLORREF colour)
{
    m_crText = colour;
    ApplyColours();
}

void COwnStatic::SetColours(COLORREF background, COLORREF text)
{
    m_crBackground = background;
    m_crText = text;
    ApplyColours();
}

COLORREF COwnStatic::GetDrawnTextColour() const
{
    return isEnabled() ? m_crText : PaleTextColour(m_crText, m_crBackground);
}

void COwnStatic::SetLogFont(const QFont& font)
{
    setFont(font);
    update();
}

void COwnStatic::changeEvent(QEvent* pEvent)
{
    QLabel::changeEvent(pEvent);
    // GetDrawnTextColour depends on isEnabled, so the text colour is recomputed on every enabled
    // change.
    if (pEvent->type() == QEvent::EnabledChange)
        ApplyColours();
}

void COwnStatic::ApplyColours()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColourFromRef(m_crBackground));
    const QColor text = ColourFromRef(GetDrawnTextColour());
    // Every group is set, Disabled included, so Qt's own disabled colour does not replace the
    // PaleTextColour result.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, text);
    setPalette(palette);
}
