// The multi-column list of the report and system-audit views: one row per record, inserted with
// owner texts (LPSTR_TEXTCALLBACK) and the record's prime key as the row's data; per-cell text and
// background colours kept in the row records; check boxes in four modes; typed sorting, optionally
// in groups between separator rows; in-place editing of a cell.
//
// The owner is asked for a text only when its cell is painted or read (GetItemText, the sort
// column of a sort), never for all rows at once. Rows moved by a sort, MoveItem or ExchangeRows
// keep owner texts owner texts: the owner finds its record through the row's data, which moves
// with the row.
#pragma once

#include "console/ui/OwnListCtrl.h"
#include "console/ui/ReportListRules.h"

#include <QLineEdit>
#include <QPointer>

#include <optional>
#include <span>

class COleDateTime;

// Item-state flags; a set selects an item when every flag of the set holds for it.
enum : DWORD
{
    ITEM_STATE_ANY = 0x01,
    ITEM_STATE_SELECTED = 0x02,
    ITEM_STATE_UNSELECTED = 0x04,
    ITEM_STATE_CHECKED = 0x08,
    ITEM_STATE_UNCHECKED = 0x10,
    ITEM_STATE_FOCUSED = 0x20,
    ITEM_STATE_UNFOCUSED = 0x40,
};

// A row of owner texts as a fill gives it: the row's data and the image of its first column.
struct OWNER_ITEM
{
    DWORD dwData = 0;
    int nImage = -1;
};

// The system colour at the moment of a colour call.
inline constexpr COLORREF CLR_SYSTEM = 0xFFFFFFFF;

class CReportListCtrl : public COwnListCtrl
{
    Q_OBJECT

public:
    explicit CReportListCtrl(QWidget* pParent = nullptr);
    ~CReportListCtrl() override;
    // The view's edit slot stays at hand beside the override below.
    using COwnListCtrl::edit;

    void FitToParent();
    void SetGridLines(bool bOn) { setShowGrid(bOn); }
    bool HasColumnHeader() const;
    bool HasHeaderButtons() const;
    bool SetHeaderButtons(bool bOn);
    QLineEdit* GetCellEditor() const { return m_pEditor; }

    // Columns and headings.
    int InsertColumn(int nCol, const QString& strHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    bool DeleteColumn(int nCol);
    bool DeleteAllColumns();
    bool SetColumns(const QString& strSpec);
    QString GetColumnHeading(int nCol) const;
    bool SetColumnHeading(int nCol, const QString& strText);

    // Rows.
    int InsertItem(int nItem, const QString& strText);
    int InsertItem(int nItem, TEXT_CALLBACK);
    int InsertItem(int nItem, const QString& strText, int nImage);
    int InsertRow(int nItem, const QString& strText, const QStringList& astrMore = {});
    // Rows of owner texts at nItem, in one insertion: what InsertItem with LPSTR_TEXTCALLBACK,
    // SetItemData and SetItemImage do for each, at the cost of one. The first row's index. Rows
    // added below a list that is full to its bottom change nothing in sight: the rows shown are
    // not painted again for them, only the scroll bar follows.
    int InsertItems(int nItem, std::span<const OWNER_ITEM> items);
    // The rows from nItem on take the items' data and images (rows that are not there are left
    // out); one change is announced for them all.
    void SetItems(int nItem, std::span<const OWNER_ITEM> items);
    // Keeps the first nItems rows and removes the rest in one removal.
    void TruncateItems(int nItems);
    // Announces the row count of a large fill.
    void SetItemCount(int nItems) { m_pModel->Reserve(nItems); }
    bool DeleteItem(int nItem, bool bSelectNext = false);
    int DeleteItems(DWORD dwStates);
    bool IsValidItem(int nItem) const { return m_pModel->IsValidRow(nItem); }
    int MoveItem(int nItem, int nNewIndex);
    int MoveItemUp(int nItem, int nCount = 1) { return MoveItem(nItem, nItem - nCount); }
    int MoveItemDown(int nItem, int nCount = 1) { return MoveItem(nItem, nItem + nCount); }
    int MoveItemToTop(int nItem) { return MoveItem(nItem, -1); }
    int MoveItemToBottom(int nItem) { return MoveItem(nItem, 2147483647); }
    bool ExchangeRows(int nItem1, int nItem2);

    // Owner data: false and 0 for a row without record.
    bool SetItemData(int nItem, DWORD dwData);
    DWORD GetItemData(int nItem) const;

    // Cell texts; each ends an edit with commit and clears the sort state.
    bool SetItemText(int nItem, int nSubItem, const QString& strText);
    bool SetItemText(int nItem, int nSubItem, QChar ch) { return SetItemText(nItem, nSubItem, QString(ch)); }
    bool SetItemText(int nItem, int nSubItem, const char16_t* pszText)
    {
        return SetItemText(nItem, nSubItem, QString::fromUtf16(pszText));
    }
    bool SetItemText(int nItem, int nSubItem, int nValue);
    bool SetItemText(int nItem, int nSubItem, unsigned nValue);
    bool SetItemText(int nItem, int nSubItem, double dValue, int nPrecision);
    bool SetItemText(int nItem, int nSubItem, const COleDateTime& dt, DWORD dwFlags);

    // Cell colours (see the table of which cells an out-of-range index covers).
    void SetItemTextColour(int nItem, int nSubItem, COLORREF cr = CLR_SYSTEM, bool bRedraw = true);
    void SetItemBkColour(int nItem, int nSubItem, COLORREF cr = CLR_SYSTEM, bool bRedraw = true);
    COLORREF GetItemTextColour(int nItem, int nSubItem) const;
    COLORREF GetItemBkColour(int nItem, int nSubItem) const;

    // Item states and check boxes.
    DWORD GetItemStateFlags(int nItem) const;
    bool ItemInStates(int nItem, DWORD dwStates) const;
    int GetItemCountInState(DWORD dwStates) const;
    int FindFirstItemInState(DWORD dwStates, int nStartAfter = -1) const;
    int FindLastItemInState(DWORD dwStates, int nStartBefore = -1) const;
    bool SetItemStateFlags(int nItem, DWORD dwRequest);
    int SetStateFlagsOfItems(DWORD dwSelect, DWORD dwRequest);
    void InvertItemStates(int nWhat);
    bool SetCheck(int nItem, bool bCheck = true);
    void KeepSingleCheck(int nItem);
    void SetCheckMode(int nMode);
    int GetCheckMode() const { return m_nCheckMode; }
    // A screen reader's toggle of a row's box is a click on the box: the click rules apply (one
    // check in single mode, none changed when locked) and the owner hears of it. The space bar
    // toggles nothing here.
    void ToggleCheck(int nItem) override;

    // Images.
    void SetSmallImageList(QList<QIcon> images) { m_pModel->SetImages(std::move(images)); }
    bool SetItemImage(int nItem, int nSubItem, int nImage)
    {
        return m_pModel->SetCellImage(nItem, nSubItem, nImage);
    }
    int GetItemImage(int nItem, int nSubItem) const { return m_pModel->CellImage(nItem, nSubItem); }
    void SetHeaderImageList(QList<QIcon> images) { m_pModel->SetHeaderImages(std::move(images)); }
    // The header always draws its image left of the text: Qt's header has no place on the right.
    bool SetHeaderImage(int nCol, int nImage, bool bLeftSide = true);
    int GetHeaderImage(int nCol) const { return m_pModel->HeaderImage(nCol); }

    // Sorting.
    void SortRows(int nColumn, bool bAscending);
    // What a header click does in the views: ascending, or descending when the column is already
    // sorted ascending.
    void SortOnColumnClick(int nColumn);
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortAscending() const { return m_bSortAscending; }
    void SetGroupSeparator(std::optional<QString> strText) { m_strGroupSeparator = std::move(strText); }
    const std::optional<QString>& GetGroupSeparator() const { return m_strGroupSeparator; }

    // Cell editing.
    void EnableCellEditing(bool bEnable);
    bool IsCellEditingEnabled() const { return m_bCellEditing; }
    bool IsEditActive() const;
    bool BeginCellEdit(int nItem, int nSubItem);
    bool FinishCellEdit(bool bCommit);
    int GetEditRow() const { return m_nEditRow; }
    int GetEditColumn() const { return m_nEditColumn; }

    void doItemsLayout() override;

signals:
    // A mouse click changed the row's check box (modes 1 and 2).
    void CheckClicked(int nItem, Qt::MouseButton button, bool bDoubleClick);
    void Sorted(int nSortColumn, bool bAscending);
    void CellEdited(int nItem, int nSubItem);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // Check boxes follow the list's own click rules (OnClick), never the item delegate's toggle.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* pEvent) override;

private:
    int InsertWithRecord(int nItem, LIST_ROW row);
    // A row's record with every colour the system's.
    REPORT_ROW_RECORD SystemColoursRecord() const;
    void ClearSortState();
    void OnClick(QMouseEvent* pEvent, bool bDoubleClick, bool bMayEdit);
    bool CheckClick(int nItem, bool bBefore, bool bAfter, Qt::MouseButton button, bool bDoubleClick);
    // True when the key was the edit's.
    bool EditKey(int nKey);
    bool SortRowRange(int nFirst, int nLast);
    void SetColours(int nItem, int nSubItem, COLORREF cr, bool bText, bool bRedraw);
    COLORREF SystemColour(bool bText) const;

    QPointer<QLineEdit> m_pEditor;
    std::optional<QString> m_strGroupSeparator;
    bool m_bCellEditing = false;
    int m_nEditRow = -1;
    int m_nEditColumn = -1;
    int m_nCheckMode = CHECK_MODE_MULTIPLE;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
    // Since the last layout the rows changed (m_bLayoutDirty), and only by rows that InsertItems
    // put below the rows in sight.
    bool m_bLayoutDirty = false;
    bool m_bOnlyRowsBelowSight = false;
    // doItemsLayout is taking the layout that the view posted for the event loop.
    bool m_bTakingPostedLayout = false;
};
