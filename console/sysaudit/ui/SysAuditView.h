// The system-audit window's view: the stored results of one database (Complete at the start), one
// row per entry, with the commands that delete entries, show the report or a comparison of one in
// the display window, choose where report runs write, start the runs and edit the definitions.
//
// The side bar narrows the list to one computer and one category. Both names come from other
// machines' results: they reach the database only as bound parameters, never as SQL text.
#pragma once

#include "console/database/LogDatabase.h"
#include "console/sysaudit/SysAuditReportDefns.h"
#include "console/ui/BaseFormView.h"
#include "console/ui/CommandRegistry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <span>

class CReportListCtrl;
class CReportSideBar;
class CSysAuditDisplay;
struct APPLY_QUERY;

class CSysAuditView : public CBaseFormView
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 579
    };
    enum : qint32
    {
        IDC_ENTRIES = 1000
    };
    enum : quint32
    {
        ID_PRIMARY_DATABASE = 32805,
        ID_SECONDARY_DATABASE = 32806,
        ID_COMPLETE_DATABASE = 32807,
        ID_REFRESH = 32780,
        ID_FIT_COLUMN_WIDTHS = 32793,
        ID_DELETE_SELECTED = 32781,
        ID_REPORT = 32900,
        ID_CHANGES_WEEK = 32901,
        ID_CHANGES_MONTH = 32902,
        ID_CHANGES_YEAR = 32903,
        ID_SELECT_ALL = 32794,
        ID_DESELECT_ALL = 32799,
        ID_SELECT_FOLDER = 32904,
        ID_CREATE_ALL_REPORTS = 32905,
        ID_CREATE_DEFINED_REPORTS = 32913,
        ID_REPORT_DEFINITIONS = 32906,
    };
    // The column codes, which the header items carry.
    enum : int
    {
        COL_PRIME_KEY = 134,
        COL_STORED = 135,
        COL_START_TIME = 136,
        COL_END_TIME = 137,
        COL_CATEGORY = 138,
        COL_TITLE = 139,
        COL_REMARK = 140,
        COL_IP_ADDRESS = 141,
        COL_HOSTNAME = 142,
        COL_COMPUTER_NAME = 143,
        COL_PLATFORM = 144,
        COL_USERNAME = 145,
        COL_DATA = 146,
        COL_FIELDS = 147,
        COL_INPUT = 148,
    };
    // Profile value of the destination folder of report runs.
    static constexpr const char16_t* FOLDER_SETTING = u"CSysAuditView::m_strFolder";

    struct COMMAND_TEXT
    {
        quint32 nID;
        const char16_t* pszMenuText;
        const char16_t* pszPromptTip;
    };
    // The view's commands in menu order; 0 is a separator.
    static std::span<const COMMAND_TEXT> CommandTexts();

    // Who is logged on to the console, for the journal of deletions; empty when nobody is.
    static void SetUserSource(std::function<QString()> source);
    // Opens a file with the desktop's program and reports a failure itself.
    static void SetShellOpen(std::function<void(const QString&)> shellOpen);

    explicit CSysAuditView(QWidget* pParent = nullptr);
    ~CSysAuditView() override;

    // Columns, the Complete database's entries, the hidden display window and the definitions.
    void OnInitialUpdate(CReportSideBar* pSideBar);

    CReportListCtrl* GetList() const { return m_pList; }
    CCommandRegistry& Commands() { return m_commands; }
    CSysAuditDisplay* GetDisplay() const { return m_pDisplay; }
    const CSysAuditReportDefns& GetDefns() const { return m_defns; }
    int GetDatabase() const { return m_nDatabase; }
    const QString& GetFolder() const { return m_strFolder; }
    // The shown column titles, in order.
    QStringList GetColumnTitles() const;

    // The data source of the chosen database.
    QString GetDsn() const;
    // Reloads the list with the quick filter's names (none for every entry).
    void LoadEntries(const std::optional<QString>& strComputer, const std::optional<QString>& strCategory);
    // The side bar's pick: a computer, a category (kept with the other one), or the default.
    void OnApplyQuery(const APPLY_QUERY& query);

    void OnSelectDatabase(int nDatabase);
    void OnRefresh();
    void OnFitColumnWidths();
    void OnDeleteSelected();
    void OnReport();
    void ShowDelta(int nPeriod);
    void OnSelectAll();
    void OnDeselectAll();
    void OnSelectFolder();
    void OnCreateAllReports() { CreateReports(TRUE); }
    void OnCreateDefinedReports() { CreateReports(FALSE); }
    void OnReportDefinitions();

protected:
    bool event(QEvent* pEvent) override;

private:
    void CreateCommands();
    QString CellText(int nItem, int nSubItem);
    void OnColumnClick(int nColumn);
    void ShowContextMenu(const QPoint& ptGlobal);
    // The key of the first selected item; none without a selection.
    std::optional<int> FirstSelectedKey() const;
    void ShowDisplay();
    void CreateReports(BOOL bAll);

    CReportListCtrl* m_pList = nullptr;
    CCommandRegistry m_commands;
    CSysAuditDisplay* m_pDisplay = nullptr;
    CSysAuditReportDefns m_defns;
    int m_nDatabase = 2;
    QString m_strFolder;
    // The names of the last load, which Refresh and a change of database load again.
    std::optional<QString> m_strLoadedComputer;
    std::optional<QString> m_strLoadedCategory;
    // The side bar's picks: kept after a delete (which shows every entry) for the next pick.
    std::optional<QString> m_strPickedComputer;
    std::optional<QString> m_strPickedCategory;
    QHash<int, CLogRecordSysAudit> m_mapRecords;
    QList<int> m_anColumnCodes;
    bool m_bSortableTimes = false;
};
