// The column layout of a report list: which columns of a data kind are shown and in which order.
// The dialog lists every column of the kind as a row with a tick box (row order is column order,
// a ticked row is a shown column) and only edits the lists that its caller hands it; the caller
// applies and stores the result after OK. Columns are named by their heading everywhere.
#pragma once

#include "console/ui/BaseDialog.h"

#include <QString>
#include <QStringList>

class COwnListCtrl;
class QPushButton;

// The rows that "Reset" shows: the stored order first, as far as its entries are still columns and
// not repeated, then the columns that the stored order does not know yet, in default order.
QStringList ColumnLayoutRows(const QStringList& astrDefaultOrder, const QStringList& astrOrder);

// Which buttons a state of the list allows.
struct COLUMN_LAYOUT_BUTTONS
{
    bool bUp = false;
    bool bDown = false;
    bool bShow = false;
    bool bHide = false;
    bool bOK = false;
};
// nSelected is the selected row when exactly one is selected, else -1.
COLUMN_LAYOUT_BUTTONS ColumnLayoutButtons(int nRows, int nSelected, bool bSelectedTicked, int nTicked);

class CColumnLayoutDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 346
    };
    enum : qint32
    {
        IDC_LIST = 1000,
        IDC_UP = 1120,
        IDC_DOWN = 1121,
        IDC_DEFAULT = 1535,
        IDC_SHOW = 1853,
        IDC_HIDE = 1855,
        IDC_RESET = 1856,
    };

    // The data kind keeps a dialog rectangle of its own.
    CColumnLayoutDlg(QWidget* pParent, int nPlatform, const QString& strTitle,
                     const QStringList& astrDefaultOrder, const QStringList& astrDefaultOn,
                     const QStringList& astrOrder, const QStringList& astrOn);

    // After OK: every row's heading in row order, and the ticked ones in row order.
    const QStringList& GetColumnOrder() const { return m_astrOrder; }
    const QStringList& GetShownColumns() const { return m_astrOn; }

    COwnListCtrl* GetList() const { return m_lstColumns; }
    QPushButton* Button(qint32 nID) const;

public slots:
    void accept() override;
    void OnUp();
    void OnDown();
    void OnShow();
    void OnHide();
    void OnDefault();
    void OnReset();

protected:
    BOOL OnInitDialog() override;

private:
    void CreateControls();
    // Fills the list with the rows, ticking those named in astrTicked.
    void FillRows(const QStringList& astrRows, const QStringList& astrTicked);
    void MoveSelected(int nDelta);
    void TickSelected(bool bTick);
    void UpdateButtons();

    COwnListCtrl* m_lstColumns = nullptr;
    QString m_strTitle;
    QStringList m_astrDefaultOn;
    QStringList m_astrDefaultOrder;
    QStringList m_astrOrder;
    QStringList m_astrOn;
};
