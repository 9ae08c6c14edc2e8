// The "System Audit" dialog: one or two system-audit results files from disk, shown as the analysis
// of the first or the comparison of both in an embedded browser, with a choice of filter, detail,
// entries shown and style sheet. The choices (but the filter's values) stay in the user's profile.
//
// Every change asks for a build BUILD_DELAY_MS later, so a burst of clicks gives one build. A build
// writes the page as SHOWN_PAGE into the user data folder and shows it; "&Browser" writes the same
// page as BROWSER_PAGE and hands it to the desktop. Both get the pictures beside them.
#pragma once

#include "console/sysaudit/SysAuditCompare.h"
#include "console/sysaudit/SysAuditResults.h"
#include "console/sysaudit/ui/SysAuditPageView.h"
#include "console/ui/BaseDialog.h"

#include <QStringList>

class CPathLabel;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

class CSysAuditCompareDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 578
    };
    enum : qint32
    {
        IDC_FILE1_LABEL = 1029,
        IDC_FILE2_LABEL = 1030,
        IDC_STYLE_NONE = 1038,
        IDC_DETAIL_BRIEF_1 = 1041,
        IDC_REFRESH = 1081,
        IDC_STYLE_PATH = 1228,
        IDC_FILTER_NONE = 1246,
        IDC_ANALYSIS = 1249,
        IDC_ENTRIES_ALL = 1251,
        IDC_CHOOSE_FILTER = 1253,
        IDC_CHOOSE_STYLE = 1255,
        IDC_FILTER_TEXT = 1257,
        IDC_BROWSER_BUTTON = 1258,
        IDC_CHOOSE_FILE2 = 1259,
        IDC_FILE2 = 1260,
        IDC_CHOOSE_FILE1 = 1261,
        IDC_FILE1 = 1262,
        IDC_ENTRIES_LABEL = 1263,
        IDC_BROWSER = 1444,
    };
    enum : int
    {
        REPORT_ANALYSIS = 0,
        REPORT_COMPARISON = 1,
    };
    static constexpr int BUILD_DELAY_MS = 250;
    static constexpr const char16_t* SHOWN_PAGE = u"TarvexVantrelReportTmp.html";
    static constexpr const char16_t* BROWSER_PAGE = u"TarvexVantrelReport.html";
    static constexpr const char16_t* INVALID_FILE_TEXT =
        u"This is not a valid System Auditing file - one or more mandatory fields are missing";

    explicit CSysAuditCompareDlg(QWidget* pParent);
    ~CSysAuditCompareDlg() override;

    // Deferred: (re)starts the build timer. Otherwise builds now: stores the choices, builds the
    // body for them (or the page that says why there is none) and shows it.
    void BuildReport(bool bDeferred);
    void UpdateFilterText();
    // Assembles the page of the body, keeps it, writes it and shows it.
    void ShowPage(QStringList astrBody);

    void OnReportType();
    void OnChooseFile1() { ChooseFile(1); }
    void OnChooseFile2() { ChooseFile(2); }
    void OnChooseFilter();
    void OnChooseStyleSheet();
    void OnRefresh();
    void OnBrowser();

    const QStringList& GetPage() const { return m_astrHtml; }
    int GetBuildCount() const { return m_nBuilds; }
    bool IsBuildPending() const;
    bool IsPageLoaded() const { return m_pBrowser->IsPageLoaded(); }
    CSysAuditPageView* GetBrowser() const { return m_pBrowser; }
    const QString& GetFile1() const { return m_strFile1; }
    const QString& GetFile2() const { return m_strFile2; }
    const QString& GetStyleSheet() const { return m_strStyleSheet; }
    int GetStyleSheetChoice() const { return m_nStyleSheet; }
    const QStringList& GetFilters() const { return m_astrFilter; }
    QString GetFilterText() const;
    QString GetShownPagePath() const;
    // The radio buttons of a group (1249 report type, 1041 detail, 1246 filter, 1038 style sheet,
    // 1251 entries), in order.
    QList<QRadioButton*> GetRadios(qint32 nGroup) const;

signals:
    // A page was built and written; the browser loads it now.
    void PageBuilt();

protected:
    BOOL OnInitDialog() override;

private:
    void DoDataExchange(bool bSave);
    void SaveSettings() const;
    void EnableForReportType();
    // The "..." of file 1 or 2: a valid file replaces the one loaded, any other is refused.
    void ChooseFile(int nFile);
    QButtonGroup* AddRadioRow(QGridLayout* pGrid, int nRow, QLabel* pLabel, qint32 nFirstId,
                              const QStringList& astrTexts);
    QPushButton* NewChooseButton(qint32 nID, const QString& strName);
    CPathLabel* NewPath(qint32 nID, const QString& strName);
    // The label, "..." and path of a file; the "..." button.
    QPushButton* AddFileRow(QGridLayout* pGrid, int nRow, QLabel* pLabel, qint32 nButtonId,
                            CPathLabel* pPath);

    QString m_strFile1;
    QString m_strFile2;
    QString m_strFilter;
    QString m_strStyleSheet;
    int m_nDetail;
    int m_nFilter;
    int m_nStyleSheet;
    int m_nReportType;
    int m_nEntries;
    CSysAuditResults m_results1;
    CSysAuditResults m_results2;
    QStringList m_astrFilter;
    QStringList m_astrHtml;
    CSysAuditCompare m_compare;
    int m_nBuilds = 0;

    QTimer* m_pBuildTimer;
    QButtonGroup* m_pReportTypeGroup = nullptr;
    QButtonGroup* m_pFilterGroup = nullptr;
    QButtonGroup* m_pStyleGroup = nullptr;
    QButtonGroup* m_pDetailGroup = nullptr;
    QButtonGroup* m_pEntriesGroup = nullptr;
    QLabel* m_pFile1Label = nullptr;
    QLabel* m_pFile2Label = nullptr;
    QLabel* m_pEntriesLabel = nullptr;
    QLabel* m_pFilterText = nullptr;
    CPathLabel* m_pFile1 = nullptr;
    CPathLabel* m_pFile2 = nullptr;
    CPathLabel* m_pStylePath = nullptr;
    QPushButton* m_pChooseFile2 = nullptr;
    CSysAuditPageView* m_pBrowser = nullptr;
};
