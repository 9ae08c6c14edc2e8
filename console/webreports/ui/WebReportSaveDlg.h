// Edits one web-report definition: title, database, enabled flag and comment, the query through
// the query dialog of the data kind, and a test page. Opened from a report window with its current
// query to make a new definition, or from the Reports page of the Web Reports sheet with a stored
// one. The caller takes the result through the getters (or GetDefn) after OK.
//
// The column list and the style-sheet controls are kept hidden: a stored custom style sheet goes
// through the dialog unchanged.
#pragma once

#include "console/ui/BaseDialog.h"
#include "console/webreports/WebReportDefns.h"

#include <QList>
#include <QString>
#include <QStringList>

class COwnListCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CWebReportSaveDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 217
    };
    enum : qint32
    {
        IDC_COLUMNS = 1000,
        IDC_TEST = 1008,
        IDC_BROWSE_STYLE_SHEET = 1009,
        IDC_SQL = 1026,
        IDC_STYLE_SHEET_GROUP = 1029,
        IDC_LINE = 1030,
        IDC_STYLE_DEFAULT = 1041,
        IDC_STYLE_CUSTOM = 1042,
        IDC_ENABLE = 1116,
        IDC_TITLE = 1140,
        IDC_STYLE_SHEET_PATH = 1228,
        IDC_DATABASE = 1229,
        IDC_QUERY = 1230,
        IDC_TABLE = 1232,
        IDC_COMMENT = 1243,
    };

    // A new definition from a report window's query.
    CWebReportSaveDlg(QWidget* pOwner, const QString& strTitle, BOOL bEnable, const QString& strComment,
                      const QString& strStyleSheet, const QString& strSQL, const QStringList& astrColumns,
                      const QList<int>& anColumns, int nPlatform, int nDatabase, const QStringList& astrQuery,
                      BOOL bExclude);
    // A stored definition; "&Test" applies bExclude (the Reports page's exclusion switch).
    CWebReportSaveDlg(QWidget* pOwner, const CWebReportDefn& defn, BOOL bExclude);

    QString GetTitle() const { return m_strTitle; }
    BOOL GetEnable() const { return m_bEnable; }
    QString GetComment() const { return m_strComment; }
    // The custom path when the custom style sheet is chosen, else empty.
    QString GetStyleSheet() const { return m_nStyleSheet == 1 ? m_strStyleSheet : QString(); }
    QStringList GetQueryLines() const { return m_astrQuery; }
    int GetDatabase() const { return m_nDatabase; }
    int GetPlatform() const { return m_nPlatform; }
    const QString& GetSQL() const { return m_strSQL; }
    // A definition made of the getters.
    CWebReportDefn GetDefn() const;

    // Builds the page of one definition into the temporary folder and opens it with the desktop.
    // False when no page was written (then nothing is opened).
    static bool TestPage(QWidget* pOwner, const CWebReportDefn& defn, BOOL bExclude);

    QLineEdit* GetTitleEdit() const { return m_pTitle; }
    QComboBox* GetDatabaseCombo() const { return m_pDatabase; }
    QCheckBox* GetEnableBox() const { return m_pEnable; }
    QPlainTextEdit* GetCommentEdit() const { return m_pComment; }
    QPlainTextEdit* GetSqlEdit() const { return m_pSQL; }
    QLabel* GetTableLabel() const { return m_pTable; }
    QPushButton* GetOkButton() const { return m_pOk; }
    QPushButton* GetQueryButton() const { return m_pQuery; }
    QPushButton* GetTestButton() const { return m_pTest; }

public slots:
    void accept() override;
    void OnChangeTitle();
    void OnQuery();
    void OnTest();
    void OnBrowseStyleSheet();

protected:
    BOOL OnInitDialog() override;

private:
    void CreateControls();
    // true: the members take the controls; false: the controls show the members.
    void UpdateData(bool bSave);
    CWebReportDefn TestDefn() const;

    QString m_strSQL;
    QString m_strStyleSheet;
    QString m_strTitle;
    int m_nStyleSheet = 0;
    BOOL m_bEnable = TRUE;
    QString m_strTable;
    QString m_strComment;
    BOOL m_bExclude = FALSE;
    QStringList m_astrQuery;
    QStringList m_astrColumns;
    QList<int> m_anColumns;
    int m_nDatabase = 0;
    int m_nPlatform = 0;

    QLineEdit* m_pTitle = nullptr;
    QComboBox* m_pDatabase = nullptr;
    QCheckBox* m_pEnable = nullptr;
    QLabel* m_pTable = nullptr;
    QPlainTextEdit* m_pComment = nullptr;
    QPlainTextEdit* m_pSQL = nullptr;
    COwnListCtrl* m_pColumns = nullptr;
    QRadioButton* m_pStyleDefault = nullptr;
    QRadioButton* m_pStyleCustom = nullptr;
    QLabel* m_pStyleSheetPath = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pQuery = nullptr;
    QPushButton* m_pTest = nullptr;
};
