// Asks, before a report is turned into an HTML page for the desktop's HTML viewer, which rows to
// convert, in which layout and whether the row icons go with them. The layout and the icon choice
// of the last confirmed run are offered again (profile values "CHTMLViewer::m_nFormat" and
// "CHTMLViewer::m_bIcons"); the rows are the selected ones whenever there are any.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QPushButton;
class QRadioButton;

class CHTMLViewer : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 155,
        IDC_ICONS = 1032,
        IDC_ALL = 1038,
        IDC_SELECTED = 1039,
        IDC_TABLE_1 = 1040,
        IDC_TABLE_2 = 1041,
        IDC_INDIVIDUAL = 1042,
    };
    enum : int
    {
        RANGE_ALL = 0,
        RANGE_SELECTED = 1,
    };
    enum : int
    {
        FORMAT_TABLE_1 = 0,
        FORMAT_TABLE_2 = 1,
        FORMAT_INDIVIDUAL = 2,
    };

    // bHasSelection: the view has at least one selected row.
    CHTMLViewer(QWidget* pParent, BOOL bHasSelection);

    // The choices; after OK they are what the user confirmed.
    int m_nRange = RANGE_ALL;
    int m_nFormat = FORMAT_TABLE_2;
    BOOL m_bIcons = TRUE;

    BOOL IsAllRows() const { return m_nRange == RANGE_ALL; }

    QRadioButton* GetRangeButton(int nRange) const { return m_apRange[nRange]; }
    QRadioButton* GetFormatButton(int nFormat) const { return m_apFormat[nFormat]; }
    QCheckBox* GetIconsBox() const { return m_pIcons; }
    QPushButton* GetOkButton() const;

public slots:
    void accept() override;

private:
    // Controls take the members (bSave false) or the members take the controls (bSave true).
    void DoDataExchange(bool bSave);

    BOOL m_bHasSelection;
    QRadioButton* m_apRange[2] = {};
    QRadioButton* m_apFormat[3] = {};
    QCheckBox* m_pIcons = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
};
