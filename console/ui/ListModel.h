// The model under the own list and the report list: per row the cell texts (or the mark that the
// owner gives the text when the cell is shown), the cell images, the check, the item data and, for
// the report list, the row record with one text and one background colour per column.
//
// Callback texts are asked of the owner only through data(), so a view asks only for the cells it
// paints; the model keeps a count of those calls for the benchmark and the tests.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

using COLORREF = DWORD;

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}

// Column formats, as the lists' column records give them.
enum : int
{
    LVCFMT_LEFT = 0,
    LVCFMT_RIGHT = 1,
    LVCFMT_CENTER = 2,
};

// The text of a cell is the owner's: the list asks for it when it shows the cell.
struct TEXT_CALLBACK
{
};
inline constexpr TEXT_CALLBACK LPSTR_TEXTCALLBACK{};

// The report list's record of a row: the owner's data lives in the row, the colours here. Rows
// inserted together share one record until a colour of one of them changes (CListModel::
// ChangeColours), so a fill of many rows costs neither an allocation nor the colours' bytes per row.
struct REPORT_ROW_DATA : QSharedData
{
    QVarLengthArray<COLORREF, 8> arrTextColours;
    QVarLengthArray<COLORREF, 8> arrBkColours;
};
using REPORT_ROW_RECORD = QExplicitlySharedDataPointer<REPORT_ROW_DATA>;

struct LIST_CELL
{
    QString strText;
    int nImage = -1;
    bool bCallback = false;
};

struct LIST_ROW
{
    // One per column, or none until a cell gets a text or an image of its own: then every cell is
    // the owner's when bOwnerTexts is set, else empty.
    std::vector<LIST_CELL> cells;
    // The image of column 0 while the row has no cells: rows of owner texts keep nothing else.
    int nImage = -1;
    bool bOwnerTexts = false;
    bool bChecked = false;
    quintptr nData = 0;
    // Shared with other rows: changed through CListModel::ChangeColours only.
    REPORT_ROW_RECORD record;
};

class CListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using TextCallback = std::function<QString(int nItem, int nSubItem)>;

    explicit CListModel(QObject* pParent = nullptr);
    ~CListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The check of a row, as a click on its box or the space bar sets it; every change is announced
    // with dataChanged of the check-state role.
    bool setData(const QModelIndex& index, const QVariant& value, int nRole = Qt::EditRole) override;

    void SetTextCallback(TextCallback callback) { m_getText = std::move(callback); }
    // The owner's colours of a row, asked when one of its cells is shown; false keeps the colours
    // kept in the row.
    using ColourCallback = std::function<bool(int nRow, COLORREF& crText, COLORREF& crBk)>;
    void SetColourCallback(ColourCallback callback) { m_getColours = std::move(callback); }
    // Every row asks its owner for its colours again; only the colour roles change.
    void ColoursChanged();
    // Owner calls for callback texts since the last reset.
    long long CallbackCount() const { return m_nCallbacks; }
    void ResetCallbackCount() { m_nCallbacks = 0; }

    // Columns. The colours are those that new colour entries of rows with a record take.
    int InsertColumn(int nCol, const QString& strHeading, int nFormat, COLORREF crText, COLORREF crBk);
    bool DeleteColumn(int nCol);
    QString Heading(int nCol) const;
    void SetHeading(int nCol, const QString& strHeading);
    int Format(int nCol) const;
    int HeaderImage(int nCol) const;
    void SetHeaderImage(int nCol, int nImage);

    // Rows.
    int InsertRow(int nRow, LIST_ROW row);
    // nCount copies of a row without cells of its own at nRow, in one insertion, each given its
    // index among them to fill in what differs (data, image); the first row's index. The rows are
    // made in place: a large fill copies each row once.
    template <typename Fill>
    int InsertRowCopies(int nRow, const LIST_ROW& prototype, size_t nCount, Fill fill)
    {
        if (nRow < 0)
            return -1;
        nRow = std::min(nRow, rowCount());
        if (nCount == 0)
            return nRow;
        beginInsertRows({}, nRow, nRow + int(nCount) - 1);
        const auto first = m_rows.insert(m_rows.begin() + nRow, nCount, prototype);
        for (size_t i = 0; i < nCount; ++i)
            fill(first[std::ptrdiff_t(i)], i);
        endInsertRows();
        return nRow;
    }
    void Reserve(int nRows);
    bool RemoveRow(int nRow);
    // Every row from nRow on, in one removal.
    void RemoveRowsFrom(int nRow);
    void RemoveAllRows();
    LIST_ROW& Row(int nRow) { return m_rows[static_cast<size_t>(nRow)]; }
    const LIST_ROW& Row(int nRow) const { return m_rows[static_cast<size_t>(nRow)]; }
    bool IsValidRow(int nRow) const { return nRow >= 0 && nRow < rowCount(); }
    // rows[i] becomes the row at i of aOldRows (a permutation of nFirst..nFirst+n-1); selection and
    // focus follow their rows.
    void PermuteRows(int nFirst, const std::vector<int>& aOldRows);

    // Applies a change to the colours of the rows nFirst..nLast that have a record; rows outside
    // keep theirs, and rows that shared colours before share the changed ones.
    void ChangeColours(int nFirst, int nLast, const std::function<void(REPORT_ROW_DATA&)>& change);

    // Cells.
    // The cell's own entry, made with the rest of the row's cells when the row has none yet.
    LIST_CELL& MutableCell(int nRow, int nCol);
    QString CellText(int nRow, int nCol) const;
    bool SetCellText(int nRow, int nCol, const QString& strText, bool bCallback = false);
    int CellImage(int nRow, int nCol) const;
    bool SetCellImage(int nRow, int nCol, int nImage);
    void SetChecked(int nRow, bool bChecked);
    // Announces that rows changed in the given roles (all roles when empty).
    void RowsChanged(int nFirst, int nLast, int nFirstCol, int nLastCol, const QList<int>& roles = {});

    void SetCheckBoxes(bool bOn);
    bool HasCheckBoxes() const { return m_bCheckBoxes; }
    void SetImages(QList<QIcon> images);
    const QList<QIcon>& Images() const { return m_images; }
    void SetHeaderImages(QList<QIcon> images);
    const QList<QIcon>& HeaderImages() const { return m_headerImages; }

private:
    struct COLUMN
    {
        QString strHeading;
        int nFormat = LVCFMT_LEFT;
        int nImage = -1;
    };

    std::vector<COLUMN> m_columns;
    std::vector<LIST_ROW> m_rows;
    TextCallback m_getText;
    ColourCallback m_getColours;
    mutable long long m_nCallbacks = 0;
    bool m_bCheckBoxes = false;
    QList<QIcon> m_images;
    QList<QIcon> m_headerImages;
};

QColor ColorFromColorref(COLORREF cr);
COLORREF ColorrefFromColor(const QColor& color);
