// The report definitions dialogs: the list "System Audit Report Definitions" (Save, Add, Copy,
// Edit, Delete on its toolbar) and the edit dialog of one definition, which offers only the
// platforms, categories, titles and computers of the stored entries and the values of one stored
// entry as filter choices. The list dialog writes the file only on Save, or on Yes when it closes
// with changes.
#pragma once

#include "console/sysaudit/SysAuditReportDefns.h"
#include "console/sysaudit/SysAuditResults.h"
#include "console/ui/BaseDialog.h"

#include <QList>
#include <QStringList>

class COwnListCtrl;
class CTextToolBar;
class QCheckBox;
class QComboBox;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// One row per distinct platform, computer, category and title of the stored entries, newest
// first, with the key of the newest entry of each.
struct SYSAUDIT_COMBINATIONS
{
    QStringList astrPlatforms;
    QStringList astrTitles;
    QStringList astrCategories;
    QStringList astrSysNames;
    QList<int> anKeys;
};
// The platform as the definitions name it: one that holds "windows" in any case is "Windows",
// any other is lower case.
QString SysAuditPlatformName(const QString& strPlatform);
// Empty when the data source's summary cannot be read.
SYSAUDIT_COMBINATIONS GatherSysAuditCombinations(const QString& strDsn);

class CSysAuditDefnsDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 252,
        IDR_TOOLBAR = 253,
        ID_SAVE = 32909,
        ID_ADD = 32908,
        ID_COPY = 32912,
        ID_EDIT = 32911,
        ID_DELETE = 32931,
    };
    enum : qint32
    {
        IDC_DEFNS = 1075
    };
    // The file's name; a test gives another.
    CSysAuditDefnsDlg(QWidget* pParent, const QString& strDsn,
                      const QString& strFileName = QString::fromUtf16(CSysAuditReportDefns::FILE_NAME));
    ~CSysAuditDefnsDlg() override;

    COwnListCtrl* GetList() const { return m_pList; }
    CTextToolBar* GetToolBar() const { return m_pToolBar; }
    const CSysAuditReportDefns& GetDefns() const { return m_defns; }
    const SYSAUDIT_COMBINATIONS& GetCombinations() const { return m_combinations; }
    BOOL IsModified() const { return m_bModified; }

    void OnSave();
    void OnAdd();
    void OnCopy();
    void OnEdit();
    void OnDelete();

public slots:
    void reject() override;

protected:
    BOOL OnInitDialog() override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void FillList();
    void SetModified(BOOL bModified);
    // The definition of the single selected row; -1 for none.
    int SelectedDefn() const;
    void OnCheckChanged(int nItem);

    QString m_strDsn;
    QString m_strFileName;
    QString m_strCaption;
    CSysAuditReportDefns m_defns;
    SYSAUDIT_COMBINATIONS m_combinations;
    BOOL m_bModified = FALSE;
    bool m_bFilling = false;
    COwnListCtrl* m_pList = nullptr;
    CTextToolBar* m_pToolBar = nullptr;
};

class CSysAuditDefnEditDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 582
    };
    enum : qint32
    {
        IDC_DESCRIPTION = 1001,
        IDC_STANDARD = 1032,
        IDC_PLATFORM = 1063,
        IDC_CATEGORY = 1064,
        IDC_TITLE = 1065,
        IDC_COMPUTERS = 1075,
        IDC_ALL_COMPUTERS_ON = 1109,
        IDC_ALL_COMPUTERS_OFF = 1110,
        IDC_CHOOSE_FILTER = 1253,
        IDC_FILTER_TEXT = 1257,
        IDC_DETAIL_TEXT = 1266,
        IDC_ALL_FOR_PLATFORM = 1268,
    };

    // pDefn null: a new definition.
    CSysAuditDefnEditDlg(QWidget* pParent, const QString& strDsn, const SYSAUDIT_COMBINATIONS& combinations,
                         const CSysAuditReportDefn* pDefn);
    ~CSysAuditDefnEditDlg() override;

    // The result after OK.
    const CSysAuditReportDefn& GetDefn() const { return m_defn; }

    QComboBox* GetPlatformCombo() const { return m_pPlatform; }
    QComboBox* GetCategoryCombo() const { return m_pCategory; }
    QComboBox* GetTitleCombo() const { return m_pTitle; }
    QCheckBox* GetAllForPlatform() const { return m_pAllForPlatform; }
    QListWidget* GetComputers() const { return m_pComputers; }
    QList<QCheckBox*> GetReportChecks() const { return m_apReports; }
    const CSysAuditResults& GetResults() const { return m_results; }

    void OnPlatformChange();
    void OnCategoryChange();
    void OnTitleChange();
    void OnChooseFilter();

public slots:
    void accept() override;

protected:
    BOOL OnInitDialog() override;

private:
    // Selects the item equal to the text, ignoring case; a text the list lacks is added first, so
    // that a value the entries no longer offer is kept rather than silently changed.
    static void SelectText(QComboBox* pCombo, const QString& strText);
    void UpdateDetailText();
    void UpdateFilterText();
    void EnableComputers();

    QString m_strDsn;
    SYSAUDIT_COMBINATIONS m_combinations;
    CSysAuditReportDefn m_defn;
    BOOL m_bNew;
    QStringList m_astrFilters;
    CSysAuditResults m_results;

    QComboBox* m_pPlatform = nullptr;
    QComboBox* m_pCategory = nullptr;
    QComboBox* m_pTitle = nullptr;
    QLineEdit* m_pComment = nullptr;
    QList<QCheckBox*> m_apReports;
    QButtonGroup* m_pFilterGroup = nullptr;
    QLabel* m_pFilterText = nullptr;
    QButtonGroup* m_pDetailGroup = nullptr;
    QLabel* m_pDetailText = nullptr;
    QButtonGroup* m_pEntriesGroup = nullptr;
    QCheckBox* m_pAllForPlatform = nullptr;
    QListWidget* m_pComputers = nullptr;
    QPushButton* m_pAllOn = nullptr;
    QPushButton* m_pAllOff = nullptr;
};
