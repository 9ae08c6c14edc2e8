// The Web Reports sheet: the definitions with their enabled flags and the exclusion switch, the
// extra text of the start page, the FTP settings with a connection test, the daily job and the
// local root folder; it also builds (and uploads) the site on demand. It works on a copy of the
// application's definitions and writes the copy back, and saves it, only on OK.
#pragma once

#include "console/webreports/WebReportDefns.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

class COwnListCtrl;
class CWebReportsSheet;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

class CWebReportsPageDefn : public QWidget
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 369
    };
    enum : qint32
    {
        IDC_LIST = 1000,
        IDC_TEST = 1008,
        IDC_ALL = 1109,
        IDC_NONE = 1110,
        IDC_DELETE = 1175,
        IDC_GENERATE = 1234,
        IDC_MODIFY = 1235,
        IDC_EXCLUDE = 1244,
    };
    // The list's columns; the check box stands in "Enable".
    enum
    {
        COL_ENABLE,
        COL_TABLE,
        COL_TITLE,
        COL_TIMEFRAME,
        COL_DATABASE
    };

    CWebReportsPageDefn(CWebReportsSheet* pSheet, const CWebReportDefns& defns, BOOL bExclude);

    const CWebReportDefns& GetDefns() const { return m_defns; }
    BOOL IsExclude() const;
    // The list's check marks into the page's definitions.
    void StoreChecks();

    COwnListCtrl* GetList() const { return m_pList; }
    QCheckBox* GetExcludeBox() const { return m_pExclude; }
    QPushButton* GetButton(qint32 nID) const;

public slots:
    void OnAll();
    void OnNone();
    void OnModify();
    void OnDelete();
    void OnTest();
    void OnGenerate();
    void UpdateButtons();

private:
    void Fill();

    CWebReportsSheet* m_pSheet;
    CWebReportDefns m_defns;
    COwnListCtrl* m_pList = nullptr;
    QCheckBox* m_pExclude = nullptr;
};

class CWebReportsPageStart : public QWidget
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 373
    };
    enum : qint32
    {
        IDC_TEXT = 1243
    };

    explicit CWebReportsPageStart(QWidget* pParent = nullptr);

    void SetLines(const QStringList& astrLines);
    QStringList GetLines() const;
    QPlainTextEdit* GetTextEdit() const { return m_pText; }

private:
    QPlainTextEdit* m_pText = nullptr;
};

class CWebReportsPageFTP : public QWidget
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 371
    };
    enum : qint32
    {
        IDC_LOG = 1000,
        IDC_TEST_ACCESS = 1008,
        IDC_DIRECTORY = 1083,
        IDC_ENABLE = 1116,
        IDC_HOST = 1797,
        IDC_USER = 1798,
        IDC_PASSWORD = 1799,
        IDC_PLAIN = 1800,
    };

    explicit CWebReportsPageFTP(const CWebReportDefns& defns, QWidget* pParent = nullptr);

    // The settings the controls show into the definitions.
    void Store(CWebReportDefns& defns) const;
    // A log of the upload: "time<TAB>text" entries, or a text alone.
    void ShowLog(const QStringList& astrLog);

    COwnListCtrl* GetLogList() const { return m_pLog; }
    QCheckBox* GetEnableBox() const { return m_pEnable; }
    QCheckBox* GetPlainBox() const { return m_pPlain; }
    QLineEdit* GetHostEdit() const { return m_pHost; }
    QLineEdit* GetDirectoryEdit() const { return m_pDirectory; }
    QLineEdit* GetUserEdit() const { return m_pUser; }
    QLineEdit* GetPasswordEdit() const { return m_pPassword; }
    QPushButton* GetTestButton() const { return m_pTest; }

public slots:
    void OnChangeSetting();
    void OnTestAccess();

private:
    QCheckBox* m_pEnable = nullptr;
    QCheckBox* m_pPlain = nullptr;
    QLineEdit* m_pDirectory = nullptr;
    QLineEdit* m_pHost = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QPushButton* m_pTest = nullptr;
    COwnListCtrl* m_pLog = nullptr;
};

class CWebReportsPageSchedule : public QWidget
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 370
    };
    enum : qint32
    {
        IDC_STATUS = 1004,
        IDC_LAST_RUN = 1005,
        IDC_TRIGGER_2 = 1008,
        IDC_TRIGGER_3 = 1009,
        IDC_TRIGGER_4 = 1010,
        IDC_REFRESH = 1081,
        IDC_JOB_TITLE = 1140,
        IDC_SET = 1239,
        IDC_RUN = 1240,
        IDC_TRIGGER_1 = 1241,
        IDC_MODIFY = 1235,
        IDC_DELETE = 1175,
    };
    static constexpr int REFRESH_MS = 1000;

    explicit CWebReportsPageSchedule(QWidget* pParent = nullptr);

    void Refresh();
    QLabel* GetLabel(qint32 nID) const;
    QPushButton* GetButton(qint32 nID) const;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    QLabel* m_pStatus = nullptr;
    QLabel* m_pLastRun = nullptr;
    QLabel* m_pJobTitle = nullptr;
    QLabel* m_apTriggers[4] = {};
    QTimer* m_pTimer = nullptr;
};

class CWebReportsPageStorage : public QWidget
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 372
    };
    enum : qint32
    {
        IDC_BROWSE = 1009,
        IDC_PATH = 1242,
    };

    CWebReportsPageStorage(const QString& strRootFolder, QWidget* pParent = nullptr);

    const QString& GetRootFolder() const { return m_strRootFolder; }
    QLabel* GetPathLabel() const { return m_pPath; }

public slots:
    void OnBrowse();

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void ShowPath();

    QString m_strRootFolder;
    QLabel* m_pPath = nullptr;
};

class CWebReportsSheet : public QDialog
{
    Q_OBJECT

public:
    // Works on a copy of appDefns; OK copies the pages' values back and saves them.
    CWebReportsSheet(QWidget* pParent, CWebReportDefns& appDefns);

    // The pages' values into the sheet's copy.
    void CollectPages();
    const CWebReportDefns& GetDefns() const { return m_defns; }

    QTabWidget* GetTabs() const { return m_pTabs; }
    CWebReportsPageDefn* GetPageDefn() const { return m_pPageDefn; }
    CWebReportsPageStart* GetPageStart() const { return m_pPageStart; }
    CWebReportsPageFTP* GetPageFTP() const { return m_pPageFTP; }
    CWebReportsPageSchedule* GetPageSchedule() const { return m_pPageSchedule; }
    CWebReportsPageStorage* GetPageStorage() const { return m_pPageStorage; }
    QPushButton* GetOkButton() const { return m_pOk; }

public slots:
    // Stays open, saying why, when the definitions could not be saved.
    void accept() override;

private:
    CWebReportDefns& m_appDefns;
    CWebReportDefns m_defns;
    QTabWidget* m_pTabs = nullptr;
    CWebReportsPageDefn* m_pPageDefn = nullptr;
    CWebReportsPageStart* m_pPageStart = nullptr;
    CWebReportsPageFTP* m_pPageFTP = nullptr;
    CWebReportsPageSchedule* m_pPageSchedule = nullptr;
    CWebReportsPageStorage* m_pPageStorage = nullptr;
    QPushButton* m_pOk = nullptr;
};
