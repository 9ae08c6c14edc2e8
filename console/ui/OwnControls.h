// The console's own combo box, edit and static controls: selection by item data, own colours
// and fonts. The colour arithmetic is plain functions, checked without a display.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QStringList>

// Red in the low byte, then green, then blue.
using COLORREF = DWORD;

QColor ColourFromRef(COLORREF colour);
COLORREF RefFromColour(const QColor& colour);
// The text colour of a disabled static: a fifth of the text and four fifths of the background,
// per channel.
COLORREF PaleTextColour(COLORREF text, COLORREF background);

class COwnComboBox : public QComboBox
{
    Q_OBJECT
public:
    using ITEM_DATA = quintptr;

    explicit COwnComboBox(QWidget* pParent = nullptr);

    // A sorted list puts every added string in its place (case-insensitive), as one whose
    // template asks for sorting.
    void SetSorted(bool bSorted) { m_bSorted = bSorted; }
    bool IsSorted() const { return m_bSorted; }

    // 0 when nothing is selected.
    ITEM_DATA GetSelectedItemData() const;
    // Empty when nothing is selected.
    QString GetSelectedText() const;
    QString GetSelectedTextUpper() const;
    // Selects the first item with the data; false, and the selection unchanged, when none has it.
    bool SelectItemData(ITEM_DATA nData);
    // Selects the first item that begins with the text, ignoring case; false when none does.
    bool SelectText(const QString& strText);

    // Adds the string (in its place in a sorted list) with its data; returns its index.
    int AddItem(const QString& strText, ITEM_DATA nData);
    // Each string with its index in the list as data.
    void AddItems(const QStringList& astrItems);
    // Each string with the value of the same index as data.
    void AddItems(const QStringList& astrItems, const QList<ITEM_DATA>& anValues);

    ITEM_DATA GetItemData(int nIndex) const;

private:
    bool m_bSorted = false;
};

class COwnEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Larger than the system's usual 32767 for the long texts of record details.
    static constexpr int TEXT_LIMIT = 65536;

    explicit COwnEdit(QWidget* pParent = nullptr);

    void SetBkColour(COLORREF colour);
    void SetTextColour(COLORREF colour);
    void SetColours(COLORREF background, COLORREF text);
    void SetWindowColours();
    void SetCaptionColours();
    bool HasOwnColours() const { return m_bOwnColours; }
    COLORREF GetBkColour() const { return m_crBackground; }
    COLORREF GetTextColour() const { return m_crText; }

    // Pixels kept free around the text on every side; 0 for none.
    void SetFormattingMargin(int nMargin);
    int GetAverageCharWidth() const;

private:
    void ApplyColours();

    bool m_bOwnColours = false;
    int m_nMargin = 0;
    COLORREF m_crBackground;
    COLORREF m_crText;
};

class COwnStatic : public QLabel
{
    Q_OBJECT
public:
    explicit COwnStatic(QWidget* pParent = nullptr);
    explicit COwnStatic(const QString& strText, QWidget* pParent = nullptr);

    void SetBkColour(COLORREF colour);
    void SetTextColour(COLORREF colour);
    void SetColours(COLORREF background, COLORREF text);
    COLORREF GetBkColour() const { return m_crBackground; }
    COLORREF GetTextColour() const { return m_crText; }
    // The colour the text is drawn in: paler while disabled.
    COLORREF GetDrawnTextColour() const;
    void SetLogFont(const QFont& font);

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    void ApplyColours();

    COLORREF m_crBackground;
    COLORREF m_crText;
};
