// The list most dialogs use: a table view over a model of its own (texts or owner texts, images,
// check boxes, item data), with column set-up from a table, automatic widths, check, selection and
// text operations, a text sort by any column that carries checks, selection, data and images with
// the rows, and row exchange for moving entries up and down.
//
// Selection and focus are the view's (its selection model and current row): that is what keyboard
// users and screen readers see; sorting and exchanging rows carry them along. A click on a row's
// check box, or the space bar on the current row, toggles its check, which the model announces;
// screen readers tick the box with the accessible "Toggle" of any cell of the row (ListAccessible.h).
#pragma once

#include "console/ui/ListModel.h"

#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <memory>
#include <optional>
#include <span>
#include <vector>

struct LIST_COLUMN
{
    QString strHeading;
    int nFormat = LVCFMT_LEFT;
};

class COwnListCtrl : public QTableView
{
    Q_OBJECT

public:
    explicit COwnListCtrl(QWidget* pParent = nullptr);
    ~COwnListCtrl() override;

    CListModel* Model() const { return m_pModel; }
    // Owner texts of cells inserted with LPSTR_TEXTCALLBACK.
    void SetTextCallback(CListModel::TextCallback callback)
    {
        m_pModel->SetTextCallback(std::move(callback));
    }

    // Columns and widths.
    void InsertColumns(const LIST_COLUMN* pColumns, int nCount);
    int GetColumnCount() const { return m_pModel->columnCount(); }
    void AutoSizeColumns(bool bOnlyGrow = false, int nMaxRows = -1);
    void AutoSizeColumnsToPercent(int nPercent);
    // Each column as wide as the larger of its heading and its cells, as resizeColumnToContents
    // makes it; the rows are measured once for all the columns.
    void AutoSizeColumnsToHeader();
    void ResizeColumnsToContents(std::span<const int> anColumns);
    // The sizing after a load: at once the columns fit the rows in and around the view, then every
    // row from the event loop, a slice at a time, so that a window of a million rows shows without
    // waiting for all of them; the columns take their widths when the last row is measured. Rows
    // that come meanwhile are measured with the others (a live window's new records); rows measured
    // already that go, rows that move or are given other texts (a new load, a sort), new columns or
    // another fit end it, with the widths of the rows around the view, since the rows it was asked
    // to fit are no longer there; a column that the user sizes meanwhile keeps the user's width.
    void FitColumnsAfterLoad(std::span<const int> anColumns);
    void FitAllColumnsAfterLoad();
    // A pass that FitColumnsAfterLoad left running.
    bool IsFittingColumns() const { return m_pFitPass != nullptr; }
    void SetColumnHeading(int nCol, const QString& strText) { m_pModel->SetHeading(nCol, strText); }
    void SetCheckBoxes() { m_pModel->SetCheckBoxes(true); }
    void SetGridLines() { setShowGrid(true); }
    int GetColumnWidth(int nCol) const { return columnWidth(nCol); }

    // Items.
    int GetItemCount() const { return m_pModel->rowCount(); }
    int InsertItem(int nItem, const QString& strText);
    int InsertItem(int nItem, TEXT_CALLBACK);
    bool DeleteItem(int nItem);
    bool DeleteAllItems();
    QString GetItemText(int nItem, int nSubItem) const { return m_pModel->CellText(nItem, nSubItem); }
    bool SetItemText(int nItem, int nSubItem, const QString& strText);
    quintptr GetItemData(int nItem) const;
    bool SetItemData(int nItem, quintptr nData);
    int GetItemImage(int nItem) const { return m_pModel->CellImage(nItem, 0); }
    bool SetItemImage(int nItem, int nImage, bool bUpdate = true);
    void SetImageList(QList<QIcon> images) { m_pModel->SetImages(std::move(images)); }

    // Check boxes.
    bool SetCheck(int nItem, bool bCheck = true);
    bool GetCheck(int nItem) const;
    void SetAllChecks(bool bCheck);
    void CheckAll() { SetAllChecks(true); }
    void UncheckAll() { SetAllChecks(false); }
    bool HasCheckedItems() const { return GetCheckedCount() > 0; }
    int GetCheckedCount() const;
    bool AreAllChecked() const { return GetCheckedCount() == GetItemCount(); }
    void CheckItemsByText(const QStringList& astrTexts, int nCol);
    void GetCheckedTexts(QStringList& astrTexts, int nCol) const;
    // Where a click toggles the check box of a row (view coordinates); empty without check boxes.
    QRect CheckBoxRect(int nItem) const;
    // The user's toggle of a row's box, as the space bar makes it; a screen reader's "Toggle" of any
    // cell of the row comes here too (ListAccessible.h). Nothing without check boxes.
    virtual void ToggleCheck(int nItem);

    // Selection.
    int GetSelectedItem() const;
    bool IsItemSelected(int nItem) const;
    void SelectItem(int nItem, bool bSelect);
    void SelectAll();
    void SelectNone();
    void SelectByText(const QString& strText, int nCol);
    void SelectItemsByText(const QStringList& astrTexts, int nCol);
    int GetSelectedCount() const;
    bool IsSingleSelection() const { return GetSelectedCount() == 1; }
    bool HasSelection() const { return GetSelectedCount() > 0; }
    bool HasItems() const { return GetItemCount() > 0; }
    bool CanMoveSelectionUp() const;
    bool CanMoveSelectionDown() const;
    void DeleteSelectedItems();
    void GetSelectedTexts(QStringList& astrTexts, int nCol) const;
    void GetSelectedItemText(QString& strText, int nCol) const;
    quintptr GetSelectedItemData() const;
    void GetSelectedItemsData(std::vector<quintptr>& anData) const;
    int GetSelectedItemImage() const;
    // Focus is the view's current row.
    bool IsItemFocused(int nItem) const { return currentIndex().isValid() && currentIndex().row() == nItem; }
    void SetItemFocus(int nItem, bool bFocus);

    // Texts of all items.
    void GetColumnTexts(QStringList& astrTexts, int nCol) const;
    void SetColumnTexts(const QStringList& astrTexts, int nCol);
    void GetAllItemsData(std::vector<quintptr>& anData) const;

    bool SwapItems(int nItemA, int nItemB);

    // Sorting.
    void SortByColumn(int nCol, bool bAscendingOnly);
    void SortByFirstColumn() { SortByColumn(0, true); }
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortedDescending() const { return m_bSortedDescending; }

public slots:
    // Owners connect ColumnClicked here when a header click should sort.
    void OnColumnClick(int nCol) { SortByColumn(nCol, false); }

signals:
    void ColumnClicked(int nCol);

protected:
    // The width that fits the widest cell of the column over all its rows, as ContentWidths
    // measures it (Qt's own measures only the rows around the view); at most FitWidthLimit, so a
    // double click on a divider is bounded as the list's own fits are.
    int sizeHintForColumn(int nColumn) const override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void ExchangeRowContents(int nItemA, int nItemB);
    // The width of column 0's check box or image in front of the text.
    int LeadingImageWidth() const;
    bool AutoSizeColumn(int nCol, bool bOnlyGrow, int nMaxWidth, int nMaxRows);
    // The widest that fitting makes a column: the width of the list's screen. A row with a long
    // text (a message of a megabyte measures half a million pixels) would put the columns to its
    // right out of reach; up to this width the column can still be seen whole, and the next one is
    // a page of scrolling away, whatever size the window has now.
    int FitWidthLimit() const;

    CListModel* m_pModel;

private:
    struct FIT_PASS;
    bool CanMeasure(std::span<const int> anColumns) const;
    void MeasureRows(FIT_PASS& pass, int nFirst, int nEnd) const;
    std::vector<int> MeasuredWidths(FIT_PASS& pass) const;
    void ApplyContentWidths(std::span<const int> anColumns, const std::vector<int>& anWidths);
    void ContinueFit();
    void StopFitPass();
    void OnRowsInserted(int nFirst, int nLast);
    void OnSectionResized(int nColumn);
    // The cell widths of the columns over all rows, with the delegate measuring only the cells
    // that may be the widest; none for a list so short that the delegate measures every cell at no
    // great cost.
    std::optional<std::vector<int>> ContentWidths(std::span<const int> anColumns) const;
    int m_nSortColumn = -1;
    bool m_bSortedDescending = false;
    std::unique_ptr<FIT_PASS> m_pFitPass;
    // Runs the pass's next slice from the event loop; one at a time, however often a fit starts.
    QTimer m_fitSlices;
    bool m_bApplyingWidths = false;
};
