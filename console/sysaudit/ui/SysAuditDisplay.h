// The "System Audit Display" window: the standard report of one stored entry, or its comparison
// with the base entry of a week, month or year, in an embedded browser. Changing the detail level,
// the entries shown or the filter rebuilds the page at once. One per system-audit view, made hidden
// with it; Cancel only hides it.
// The page shows in a CSysAuditPageView.
#pragma once

#include "console/sysaudit/SysAuditResults.h"
#include "console/sysaudit/ui/SysAuditPageView.h"
#include "console/ui/BaseDialog.h"

#include <QStringList>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

class CSysAuditDisplay : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 580
    };
    enum : qint32
    {
        IDC_FILTERING_LABEL = 1029,
        IDC_DETAIL_BRIEF_1 = 1041,
        IDC_REFRESH = 1081,
        IDC_FILTER_NONE = 1246,
        IDC_ENTRIES_ALL = 1251,
        IDC_CHOOSE_FILTER = 1253,
        IDC_FILTER_TEXT = 1257,
        IDC_BROWSER_BUTTON = 1258,
        IDC_ENTRIES_LABEL = 1263,
        IDC_DETAIL_TITLE = 1266,
        IDC_SAVE_DEFN = 1267,
        IDC_BROWSER = 1444,
    };
    // The page the window shows (in the destination folder) and the one "&Browser" hands on (in
    // the user data folder).
    static constexpr const char16_t* SHOWN_PAGE = u"TarvexVantrelReportTmp.html";
    static constexpr const char16_t* BROWSER_PAGE = u"TarvexVantrelReport.html";

    CSysAuditDisplay(QWidget* pParent, const QString& strFolder);
    ~CSysAuditDisplay() override;

    // A comparison enables the "Entries shown:" controls.
    void SetDelta(BOOL bDelta);
    void SetFolder(const QString& strFolder) { m_strFolder = strFolder; }
    // The data source of the entries, for the definitions that "&Save Defn" makes.
    void SetDsn(const QString& strDsn) { m_strDsn = strDsn; }
    void SetResults(const CSysAuditResults& results) { m_results = results; }
    void SetBaseResults(const CSysAuditResults& results) { m_resultsBase = results; }
    void SetPeriod(int nPeriod) { m_nPeriod = nPeriod; }
    // The detail level of the shown entry's own "@DETAIL" value.
    void SetDetailFromResults();

    // Builds the page, writes it with its pictures and shows it.
    void Rebuild();
    void UpdateDetailTitle();
    void UpdateFilterText();
    void OnChooseFilter();
    void OnBrowser();
    void OnSaveDefn();

    BOOL IsDelta() const { return m_bDelta; }
    int GetDetail() const { return m_nDetail; }
    int GetEntries() const { return m_nEntries; }
    int GetFilter() const { return m_nFilter; }
    const QStringList& GetFilters() const { return m_astrFilters; }
    const QStringList& GetPage() const { return m_astrPage; }
    QString GetDetailTitle() const;
    QString GetFilterText() const;
    QString GetShownPagePath() const;
    QWebEngineView* GetBrowser() const { return m_pBrowser; }
    // Whether the browser has finished loading the page last written.
    bool IsPageLoaded() const { return m_pBrowser->IsPageLoaded(); }
    // The radio buttons of a group (1041 detail, 1251 entries, 1246 filter), in order.
    QList<QRadioButton*> GetRadios(qint32 nGroup) const;
    QPushButton* GetChooseFilterButton() const { return m_pChooseFilter; }
    // Whether the filtering controls are enabled: the entry has values or flags to filter by.
    bool IsFilteringOffered() const;

protected:
    BOOL OnInitDialog() override;

private:
    void DoDataExchange(bool bSave);
    QButtonGroup* AddRadioRow(class QGridLayout* pGrid, int nRow, QLabel* pLabel, qint32 nFirstId,
                              const QStringList& astrTexts);
    void EnableFiltering(bool bEnable);

    QString m_strFilterText;
    int m_nDetail = 0;
    int m_nEntries = 0;
    int m_nFilter = 0;
    QString m_strDetailTitle;
    BOOL m_bDelta = FALSE;
    int m_nPeriod = 1;
    QString m_strFolder;
    QString m_strDsn;
    QStringList m_astrFilters;
    QStringList m_astrPage;
    CSysAuditResults m_results;
    CSysAuditResults m_resultsBase;

    QLabel* m_pFilteringLabel = nullptr;
    QLabel* m_pEntriesLabel = nullptr;
    QLabel* m_pFilterText = nullptr;
    QLabel* m_pDetailTitle = nullptr;
    QButtonGroup* m_pDetailGroup = nullptr;
    QButtonGroup* m_pEntriesGroup = nullptr;
    QButtonGroup* m_pFilterGroup = nullptr;
    QPushButton* m_pChooseFilter = nullptr;
    CSysAuditPageView* m_pBrowser = nullptr;
};
