// The dialogs that edit the exclusion list as a whole: the list of every entry, where entries are
// enabled or disabled by their check boxes, deleted and edited, and the dialog of one entry's match
// and text. The list dialog works on a copy; only OK puts the copy in place of the console's list,
// saves it and tells the report windows.
#pragma once

#include "console/reports/ExclusionList.h"
#include "console/ui/BaseDialog.h"
#include "platform/win32/Win32Types.h"

#include <QDialog>
#include <QString>

#include <functional>

class CExclusionEntryDlg;
class CReportListCtrl;
class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CExclusionListDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 209,
        IDC_LIST = 1075,
        IDC_DELETE = 1175,
        IDC_EDIT = 1218,
    };
    // The list's columns, in order.
    enum : int
    {
        COLUMN_ENABLE = 0,
        COLUMN_PLATFORM,
        COLUMN_CHECKSUM,
        COLUMN_MATCH,
        COLUMN_TEXT,
    };

    // Copies the console's list (CSharedExclusionList) into the working list.
    explicit CExclusionListDlg(QWidget* pParent = nullptr);
    ~CExclusionListDlg() override;

    // A checksum as the "Checksum" column shows it: "C1-40-FF-B1".
    static QString FormatChecksum(DWORD dwChecksum);

    // How the entry dialog is run; the default runs it modally. Tests answer it instead.
    using EntryDialogRunner = std::function<int(CExclusionEntryDlg&)>;
    void SetEntryDialogRunner(EntryDialogRunner runner) { m_runEntryDlg = std::move(runner); }

    const CExclusionList& GetWorkingList() const { return m_workingList; }
    CReportListCtrl* GetList() const { return m_pList; }
    QPushButton* GetOkButton() const { return m_pOk; }
    QPushButton* GetDeleteButton() const { return m_pDelete; }
    QPushButton* GetEditButton() const { return m_pEdit; }

public slots:
    void accept() override;
    void OnDelete();
    void OnEdit();

protected:
    BOOL OnInitDialog() override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void FillRows();
    void OnSelectionChanged();
    void OnCheckChanged(int nFirstRow, int nLastRow);

    CReportListCtrl* m_pList = nullptr;
    CExclusionList m_workingList;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pEdit = nullptr;
    QPushButton* m_pCancel = nullptr;
    EntryDialogRunner m_runEntryDlg;
    // Set while the rows are filled, whose check boxes are no change of the user's.
    bool m_bFilling = false;
};

class CExclusionEntryDlg : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 210,
        IDC_EXACT = 1038,
        IDC_CONTAINS = 1039,
        IDC_TEXT = 1178,
    };

    CExclusionEntryDlg(QWidget* pParent, BOOL bExact, const QString& strText);

    // 0 "Exact", 1 "Contains".
    int m_nMatch = 0;
    QString m_strText;

    BOOL IsExact() const { return m_nMatch == 0 ? TRUE : FALSE; }

    QRadioButton* GetExactButton() const { return m_pExact; }
    QRadioButton* GetContainsButton() const { return m_pContains; }
    QPlainTextEdit* GetTextEdit() const { return m_pText; }
    QPushButton* GetOkButton() const;

public slots:
    void accept() override;

private:
    void DoDataExchange(bool bSave);
    void OnTextChanged();

    QRadioButton* m_pExact = nullptr;
    QRadioButton* m_pContains = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    // The user has changed the text since it was put in the edit.
    bool m_bTextEdited = false;
    QDialogButtonBox* m_pButtons = nullptr;
};
