// The view of a report window: a form with the list of the records of one data kind, read from one
// of the three log databases, with the controls for highlighting, read marks, progress, status
// and clock. The view keeps, for each kind, its current query, its column layout (the default
// shown columns and order from the column table, and the user's order and shown lists from the
// profile) and its maps: title -> format, code and width, prime key -> read mark, row type,
// record and row time. The list holds only prime keys; its cells are texts of the cached records,
// made when a cell is shown.
#pragma once

#include "console/database/LogDatabase.h"
#include "console/records/ColumnCodes.h"
#include "console/records/LogQuery.h"
#include "console/records/LogRecords.h"
#include "console/records/PackedRecordMap.h"
#include "console/reports/EventLookup.h"
#include "console/reports/ReportCellDisplay.h"
#include "console/reports/ReportHtml.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/BaseFormView.h"
#include "platform/win32/Win32Types.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class CCmdUI;
class CCommandRegistry;
class CExclusionList;
class COwnThemedButton;
class CReportListCtrl;
class CReportViewQueries;
class QAbstractButton;
struct APPLY_QUERY;
class CReportViewRecords;
class QLabel;
class QProgressBar;
class QRadioButton;
class QTimer;

// The column layout and the per-row maps of one data kind.
struct REPORT_KIND_STATE
{
    // From the column table: the titles shown by default, and all titles, in table order.
    QStringList astrDefaultOn;
    QStringList astrDefaultOrder;
    // From the profile: the user's column order, and the shown titles in display order.
    QStringList astrOrder;
    QStringList astrOn;
    // The column code shown at each list position, -1 while not yet known.
    std::vector<int> anCodeCache;
    QHash<QString, int> mapFormat;
    QHash<QString, int> mapCode;
    QHash<QString, int> mapWidth;
    // The read mark, row type and row time of a loaded row are its record's, in the record cache
    // (CReportView::ReadMarkOfKey and the like): they are not kept twice. Remove Highlighting takes
    // the times of the rows it finds here; a row counts as neither new nor old until it is loaded
    // or fetched anew.
    QSet<DWORD> setUntimed;
    // ORDER BY, WHERE and row limit of the kind's last load.
    QString strLastOrderBy;
    QString strLastWhere;
    unsigned nLastMaxRecords = 200;
};

class CWebReportDefns;

class CReportView : public CBaseFormView
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 145,
        ID_VIEW_REFRESH = 32780,
    };
    enum : qint32
    {
        IDC_RECORDS = 1000,
        IDC_PROGRESS = 1003,
        IDC_STATUS = 1004,
        IDC_SHOW_ALL = 1038,
        IDC_HIDE_READ = 1039,
        IDC_CLOCK = 1080,
        IDC_REMOVE_HIGHLIGHTING = 1162,
        IDC_HIGHLIGHT = 1163,
    };
    // Width of a new list column before the columns are fitted to their texts.
    static constexpr int DEFAULT_COLUMN_WIDTH = 100;

    // Where the view learns the main frame's default layout (a data kind number). Without a
    // source the default is All Data.
    using DefaultLayoutSource = std::function<int()>;
    static void SetDefaultLayoutSource(DefaultLayoutSource source);

    explicit CReportView(QWidget* pParent = nullptr);
    ~CReportView() override;

    // Controls take the members (bSave false) or the members take the controls (bSave true).
    void DoDataExchange(bool bSave);
    void OnInitialUpdate();
    // The data source name of the view's database.
    QString GetDataSource() const;
    // Every column as wide as its widest text or its heading.
    void AutoSizeColumns();

    // Switches the list to the kind's columns (its shown list, or its defaults) and loads that
    // kind's query. A number that no report kind has is refused.
    void SetPlatform(int nPlatform);
    // Reads the rows of the view's kind from its database into the kind's maps and shows them in
    // the order the database returned them; the selection survives when the kind and the data
    // source stay the same. At most the query's maximum of rows is kept. Every load of a query
    // runs its texts composed for the database of the view's data source (ComposeForDataSource),
    // never the query's stored texts, which are written for another system.
    //
    // A load of more than ONE_GO_ROWS rows first reads a screenful with a query of its own and
    // shows it, then reads the whole result, which replaces those rows, and lets the event loop
    // run between blocks of rows: the list grows as they come, and it can be scrolled and its rows
    // selected meanwhile; Esc stops the load with the rows read so far. Whatever else the user
    // does waits for the end of the load. It returns when the load has ended either way.
    void LoadRecords(const CLogQueryCore& query);
    // The same with texts that are already written for that database; either may be empty.
    void LoadRecords(const QString& strOrderBy, const QString& strWhere, unsigned nMaxRecords);
    // A load of up to this many rows reads its rows in one go, without showing any before the end.
    static constexpr unsigned ONE_GO_ROWS = 2000;
    // The rows that the first query of a larger load reads, at least, for the first screen.
    static constexpr int FIRST_SCREEN_ROWS = 100;
    // While a load runs; a large one lets the event loop run between blocks of rows.
    bool IsLoading() const { return m_pLoad != nullptr; }
    // The highlight box changed (or the view starts): keeps its state in the profile.
    void OnHighlightNew();
    // Reloads the view's kind with its current query (the Refresh command).
    void OnRefresh();

    // The text of one cell as the list shows it, for a row index and a column code of the view's
    // kind (codes 0x00-0x53; any other code, or a row without record, gives empty texts).
    // strFullText is the unshortened text of a "Text" column and otherwise the same as strText.
    void GetCellText(int nRow, ColumnCode nCode, QString& strText, QString& strFullText) const;
    void GetCellTextOnly(int nRow, ColumnCode nCode, QString& strText) const;
    // The unshortened text of the cell the list asked for last.
    const QString& GetCellFullText() const { return m_strCellFullText; }
    static int GetRowImageWindows(int nEventType)
    {
        return CReportCellDisplay::GetRowImageWindows(nEventType);
    }
    static int GetRowImageSyslog(int nSeverity) { return CReportCellDisplay::GetRowImageSyslog(nSeverity); }
    static int GetRowImageTrap() { return CReportCellDisplay::GetRowImageTrap(); }
    // Colours the rows of the list by the times of their keys in the view's kind (RowTimeOfKey)
    // against the clock's "now", and recolours every 5 seconds from then on. The colours are asked
    // for when a row is shown.
    void ApplyHighlighting(CReportListCtrl* pList);
    const CRowHighlighter& GetHighlighter() const { return m_highlighter; }

    // Puts a record of any kind into that kind's record cache (where its read mark, row type and row
    // time are looked up) and, when it is the view's kind, shows it in row nRow (appended for -1);
    // the row's texts come from the cached copy.
    void InsertRecord(int nRow, const CLogRecordWindows& record);
    void InsertRecord(int nRow, const CLogRecordSyslog& record);
    void InsertRecord(int nRow, const CLogRecordSNMP& record);
    void InsertRecord(int nRow, const CLogRecordOpenVMS& record);
    void InsertRecord(int nRow, const CLogRecordOther& record);
    void InsertRecord(int nRow, const CLogRecordALL& record);

    void SetSQLTrace(BOOL bTrace) { m_bSQLTrace = bTrace; }
    BOOL IsSQLTrace() const { return m_bSQLTrace; }
    BOOL HasUnread() const { return m_bHasUnread; }
    unsigned GetLastPrimeKey() const { return m_nLastPrimeKey; }
    QString GetStatusText() const;
    int GetProgress() const;
    // The current query of a kind.
    CLogQueryCore& QueryOf(int nPlatform);

    ReportPlatform GetPlatform() const { return m_nPlatform; }
    int GetDatabase() const { return m_nDatabase; }
    BOOL IsLive() const { return m_bLive; }
    BOOL IsExclude() const { return m_bExclude; }
    BOOL HasGridLines() const { return m_bGridLines; }
    BOOL IsHighlight() const { return m_bHighlight; }
    int GetShowRead() const { return m_nShowRead; }
    ReportPlatform GetLoadedPlatform() const { return m_nLoadedPlatform; }
    CReportListCtrl* GetList() const { return m_lstRecords; }
    const REPORT_KIND_STATE& GetKindState(int nPlatform) const;
    // What a kind's loaded row under a key carries besides its cells, from its record in the kind's
    // record cache: its read mark (FLD_READ), its row type (what selects its image) and its row
    // time (what highlighting compares). Nothing for a key that the cache does not hold; an invalid
    // time for a row whose date could not be read, or whose time Remove Highlighting took.
    std::optional<int> ReadMarkOfKey(int nPlatform, DWORD dwKey) const;
    std::optional<int> RowTypeOfKey(int nPlatform, DWORD dwKey) const;
    QDateTime RowTimeOfKey(int nPlatform, DWORD dwKey) const;
    // The number of records in a kind's record cache.
    qsizetype CachedRecordCount(int nPlatform) const;
    int GetSeverityImage(const QString& strSeverity) const
    {
        return m_mapSeverityImage.value(strSeverity, 0);
    }
    // The headings of the list's columns, in display order.
    QStringList GetColumnTitles() const;

    // Profile names of the column layouts of a kind: "CLogfileView::m_astr<kind>On" and "...Order".
    static QString OnListName(int nPlatform);
    static QString OrderListName(int nPlatform);

    // The command id of Display As HTML.
    static constexpr quint32 ID_DISPLAY_AS_HTML = 32786;
    // Display As HTML: asks which rows, which layout and whether with pictures, then writes the
    // page and opens it. Does nothing on an empty list.
    void OnDisplayAsHtml();

    // The command id of Save As Web Report.
    static constexpr quint32 ID_SAVE_AS_WEB_REPORT = 32867;
    // Save As Web Report: proposes the view's kind, query, database and exclusion switch in the
    // save dialog; OK adds the definition to the web-report definitions and saves them, and a box
    // says why when they could not be saved.
    void OnSaveAsWebReport();
    // Where the command adds the definition: the application's list. Without a source the command
    // does nothing.
    using WebReportDefnsSource = std::function<CWebReportDefns*()>;
    static void SetWebReportDefnsSource(WebReportDefnsSource source);
    // The SQL text the save dialog shows (it is not run): the clauses of the last load.
    static QString WebReportSQL(unsigned nMaxRecords, const QString& strTable, const QString& strWhere,
                                const QString& strOrderBy);
    // The number of the column table's first row of the kind whose title is the heading; 0 for none.
    static int WebReportColumnNumber(int nPlatform, const QString& strHeading);
    // Writes the rows (list row indices in list order) as the HTML page in the user data folder
    // and opens it; a page that cannot be written is reported and false returned.
    bool WriteHtmlReport(const std::vector<int>& anRows, int nLayout, BOOL bIcons);
    // Where Display As HTML takes the user's choices from (the HTML viewer options dialog); it
    // answers nullopt for Cancel. Without a source the last stored choices are taken as they are.
    using HtmlOptionsSource = std::function<std::optional<HTML_OUTPUT_CHOICE>(CReportView*, bool bSelection)>;
    static void SetHtmlOptionsSource(HtmlOptionsSource source);
    // ---- Load Audit Data from File (ReportViewAuditData.cpp) ----
    static constexpr quint32 ID_LOAD_AUDIT_DATA = 32884;
    static constexpr const char16_t* LOAD_AUDIT_DATA_TEXT = u"&Load Audit Data from File...";
    static constexpr const char16_t* LOAD_AUDIT_DATA_PROMPT =
        u"Load audit data from a file\nLoad Audit Data from File";
    // Runs the system-audit dialog modally over the view. The dialog needs no data of the view.
    void OnLoadAuditData();
    // Runs the dialog over any window; without a runner nothing happens.
    using AuditDataRunner = std::function<void(QWidget* pParent)>;
    static void SetAuditDataRunner(AuditDataRunner runner);
    static void RunAuditDataDialog(QWidget* pParent);
    // ---- Column commands and sorting (ReportViewColumns.cpp) ----
    // Runs the column-layout dialog for the kind (the view's state of the kind gives its defaults)
    // on the order and shown lists; true when the user confirmed with OK.
    using ColumnLayoutRunner =
        std::function<bool(CReportView& view, int nPlatform, QStringList& astrOrder, QStringList& astrOn)>;
    static void SetColumnLayoutRunner(ColumnLayoutRunner runner);
    void OnColumnLayout();
    void OnFitColumnWidths();
    void OnGridLines();
    // A click on a column heading: sorts by it, ascending, or descending when it already is.
    void OnColumnClick(int nColumn);
    void SortByColumn(int nColumn);
    // Keeps the kind's shown titles and their widths from the header and removes every column.
    void SaveColumnLayout();
    // Puts up the kind's shown columns with their remembered widths; the positions that have none.
    QList<int> BuildColumns();
    void OnUpdateGridLines(CCmdUI& cmdUI) const;

    // ---- Live display, highlighting and exclusion (ReportViewDisplay.cpp) ----
    void OnDisplayNewRecords();
    void OnRemoveHighlighting();
    // The one rule for the two highlight buttons: the check box while Real Time is on, "Remove all
    // highlighting" while the check box is ticked as well.
    void EnableHighlightButtons();
    void OnExclude();
    void OnAddToExclusionList();
    void OnRemoveFromExclusionList();
    void OnUpdateDisplayNewRecords(CCmdUI& cmdUI) const;
    void OnUpdateExclude(CCmdUI& cmdUI) const;
    // Add to List and Remove from List need a selected row.
    void OnUpdateExclusionEdit(CCmdUI& cmdUI) const;
    QAbstractButton* GetHighlightButton() const;
    QAbstractButton* GetRemoveHighlightingButton() const;
    // ---- Live updates (ReportViewLive.cpp) ----------------------------------------------------

    // The view's timers by their numbers.
    enum : int
    {
        TIMER_FETCH = 100,
        TIMER_CLOCK = 103,
        TIMER_LIVE_POLL = 104,
    };
    // Whether the user has touched keyboard or mouse within the last seconds. Without a source the
    // user counts as away.
    using UserActivitySource = std::function<bool(int nSeconds)>;
    static void SetUserActivitySource(UserActivitySource source);
    // The caption mark of new rows that are not yet shown.
    static constexpr QStringView LIVE_MARK = u" *";

    // What a timer does when it fires; tests call it to drive the timers without waiting.
    void OnTimer(int nIDEvent);
    bool IsTimerActive(int nIDEvent) const;
    // The collector's last written key of the view's data source and kind; 0 for no kind.
    unsigned GetLastPrimeKeyWritten() const;
    // nMsgAllowUpdates: the interactive poll holds the fetch back (false) and lets it go (true).
    void OnAllowUpdates(bool bAllow) { m_bAllowUpdates = bAllow ? TRUE : FALSE; }
    BOOL IsAllowUpdates() const { return m_bAllowUpdates; }
    // nMsgRefreshDb: a full reload. nMsgRefreshLive: the highlighting settings changed.
    void OnRefreshDb();
    void OnRefreshLive();
    // The fetch of new rows of one kind; nothing unless the view shows that kind.
    void FetchNewALL();
    void FetchNewOpenVMS();
    void FetchNewOther();
    void FetchNewSNMP();
    void FetchNewSyslog();
    void FetchNewWindows();
    // The query commands (ReportViewQueries.cpp): New Query (bNew) and Edit Current Query, Save
    // Query, Load Queries from File, Save Queries to File; the answers to nMsgQuery,
    // nMsgApplyQuery and nMsgGetPlatform; the frame's title "<kind>: <query>  ".
    void EditQuery(BOOL bNew);
    void OnSaveQuery();
    void OnLoadQueries();
    void OnSaveQueries();
    void OnQuery(const CLogQueryCore& query);
    void OnApplyQuery(const APPLY_QUERY& apply);
    int OnGetPlatform() const;
    void UpdateTitle();
    // The commands of the query, kind, database and SQL-trace choices.
    CCommandRegistry& QueryCommands();
    CReportViewQueries* GetQueries() const { return m_pQueries; }

    // The record commands (ReportViewRecords.cpp): Delete Selected, the read marks, Select All and
    // Deselect All, Copy, the record-details dialogs and the list's context menu.
    CReportViewRecords* GetRecordCommands() const { return m_pRecords; }

    // ---- Diff tool and event lookups (ReportViewDiffLookups.cpp) ----
    static constexpr quint32 ID_SHOW_DIFFERENCES = 32864;
    static constexpr quint32 ID_LOOKUP_EVENT_ID = 32833;
    static constexpr quint32 ID_LOOKUP_TECHNET = 32860;
    // The per-user setting that names the diff tool with its arguments; unset, the first of meld
    // and kdiff3 on PATH is taken.
    static constexpr QStringView DIFF_TOOL_SETTING = u"CReportView::DiffTool";
    // Show Differences: writes the first two selected rows, in list order, to the two diff files
    // (the upper row is the left file) and runs the diff tool on them in the temporary company
    // folder, waiting until it ends. A file that cannot be written, a missing tool and a failed
    // start are each shown in a box, and the tool is not started on files that are not both new.
    void OnShowDifferences();
    // Writes the record of a list row as a comparison file (UTF-8, CR LF); false with the reason
    // when the file cannot be written.
    bool WriteDiffFile(int nRow, const QString& strPath, QString& strError) const;
    const QString& GetDiffFile1() const { return m_strDiffFile1; }
    const QString& GetDiffFile2() const { return m_strDiffFile2; }
    // Look up the first selected Windows event on the event-id site and on TechNet, in the
    // desktop's web browser.
    void OnLookupEventId();
    void OnLookupTechNet();
    // Show Differences wants exactly two selected rows, the lookups one row of a Windows list.
    void OnUpdateShowDifferences(CCmdUI& cmdUI) const;
    void OnUpdateLookup(CCmdUI& cmdUI) const;
    // How the lookups open an address; the application sets its ShellOpen (which says in a box
    // when nothing opened it). Without one the prompter opens it.
    using ShellOpener = std::function<void(const QString& strAddress)>;
    static void SetShellOpen(ShellOpener shellOpen);

private:
    void CreateControls();
    // "Col&umn Layout" in the list's context menu.
    void AddColumnLayoutCommand();
    // "Load Audit Data from File" in the list's context menu.
    void AddLoadAuditDataCommand();
    // The column-layout dialog of the record model, the runner unless another is set.
    static bool RunColumnLayoutDlg(CReportView& view, int nPlatform, QStringList& astrOrder,
                                   QStringList& astrOn);
    REPORT_KIND_STATE& KindState(int nPlatform);
    // Replaces the list's columns by the titles, with their stored formats.
    void SetColumns(REPORT_KIND_STATE& state, const QStringList& astrTitles);
    QString CellText(int nItem, int nSubItem);
    // The texts of a column code for the record of a key of the view's kind; empty without one.
    void RecordCellText(DWORD dwKey, ColumnCode nCode, QString& strText, QString& strFullText) const;
    // Puts the record into its kind's maps and, for the view's kind, into list row nRow.
    template <typename Record> void CacheRecord(int nRow, const Record& record);
    // The status text shows at once, also while a long load holds the GUI thread.
    void SetStatusText(const QString& strText);
    // "Loaded %s records" with the list's row count grouped by thousands.
    void ShowRecordCount();
    QString GroupedRowCount() const;
    // The row type that a record of the kind gives its row (event type, severity, image).
    template <typename Record> int RowTypeOf(const Record& record) const;
    // The load of both LoadRecords; bConnected false: the data source could not be connected, so
    // nothing is read and the list ends up empty.
    void Load(const QString& strOrderBy, const QString& strWhere, unsigned nMaxRecords, bool bConnected);
    // One load on its way (ReportView.cpp).
    struct REPORT_LOAD;
    // What a load does after a block of rows: goes on, stops where it is (Esc), or is given up
    // without a further step because another load took its place or the view has gone.
    enum class LoadStep
    {
        Go,
        Stop,
        Abandon,
    };
    // One query's rows of the view's kind: the read loop of Load. The rows that the load holds
    // already (the first screen's) are confirmed by the same rows coming again and dropped from
    // the first that does not. bYield: the event loop runs between blocks of rows.
    template <DataKind K> LoadStep ReadRows(REPORT_LOAD& load, bool bYield);
    // The read rows that the list does not show yet go into it, in one insertion; false when
    // there were none.
    bool ShowLoadedRows(REPORT_LOAD& load);
    // Shows the rows read so far and lets the event loop run; with bUserInput the list takes
    // mouse and keys meanwhile, other windows and commands none.
    LoadStep YieldToEvents(REPORT_LOAD& load, bool bUserInput);
    // The end of a load that was not given up: what the list and the status show.
    void FinishLoad(REPORT_LOAD& load, bool bStopped);
    // Opens the site's lookup page for the first selected Windows row.
    void LookupEvent(EventLookup::Site site);
    // The commands' share of construction: the highlight buttons, the heading clicks and the
    // notice of changes of the shared exclusion list.
    void InitCommandControls();
    // A change of the shared exclusion list: a view that hides excluded rows of that kind reloads.
    void OnExclusionListChanged(int nPlatform);
    // The exclusion texts of the selected rows, in list order.
    QStringList GetSelectedExclusionTexts() const;
    // Live updates.
    void StartLiveTimers();
    void OnClockTimer();
    void OnLivePoll();
    void OnFetchTimer();
    template <typename Record> void FetchNew(CPackedRecordMap<Record>& mapRecords);
    // The kind's record cache.
    template <DataKind K> CPackedRecordMap<typename DataKindTypes<K>::Record>& RecordsOf();
    template <DataKind K> const CPackedRecordMap<typename DataKindTypes<K>::Record>& RecordsOf() const
    {
        return const_cast<CReportView*>(this)->RecordsOf<K>();
    }
    // Remove Highlighting: every row of every kind loses its time until it is loaded or fetched anew.
    void ForgetRowTimes();
    // Calls visit with the record of a kind's key in the kind's record cache; nothing without one.
    template <typename Result, typename Visit>
    std::optional<Result> VisitCachedRecord(int nPlatform, DWORD dwKey, Visit visit) const;
    // The load that is running, and the number of the last load started, by which a load that
    // has let the event loop run sees that another one has taken its place.
    REPORT_LOAD* m_pLoad = nullptr;
    unsigned m_nLoadSerial = 0;
    // The console's exclusion list while exclusion is on; null otherwise.
    const CExclusionList* ActiveExclusionList() const;
    QTimer* m_pTimerFetch = nullptr;
    QTimer* m_pTimerClock = nullptr;
    QTimer* m_pTimerLivePoll = nullptr;

    // Controls.
    COwnThemedButton* m_btnHighlight = nullptr;
    COwnThemedButton* m_btnRemoveHighlighting = nullptr;
    QRadioButton* m_btnShowAll = nullptr;
    QRadioButton* m_btnHideRead = nullptr;
    QLabel* m_stcStatus = nullptr;
    QLabel* m_stcClock = nullptr;
    QProgressBar* m_ctlProgress = nullptr;
    CReportListCtrl* m_lstRecords = nullptr;

    int m_nShowRead = 0;
    BOOL m_bHighlight = FALSE;
    BOOL m_bAllowUpdates = TRUE;
    BOOL m_bGridLines = FALSE;
    BOOL m_bLive = TRUE;
    BOOL m_bSortFormat = FALSE;
    BOOL m_bSQLTrace = FALSE;
    BOOL m_bExclude = FALSE;
    BOOL m_bHasUnread = FALSE;
    BOOL m_bSelectionHasRead = FALSE;
    BOOL m_bSelectionHasUnread = FALSE;

    CLogQueryALL m_queryALL;
    CLogQueryOpenVMS m_queryOpenVMS;
    CLogQueryOther m_queryOther;
    CLogQuerySNMP m_querySNMP;
    CLogQuerySyslog m_querySyslog;
    CLogQueryWindows m_queryWindows;
    CLogDatabase m_database;

    QString m_strQueryFileALL;
    QString m_strQueryFileOpenVMS;
    QString m_strQueryFileOther;
    QString m_strQueryFileSNMP;
    QString m_strQueryFileSyslog;
    QString m_strQueryFileWindows;
    QString m_strDiffFile1;
    QString m_strDiffFile2;
    QString m_strCellText;
    QString m_strCellFullText;
    QString m_strDataSource;
    // ORDER BY and WHERE of the last load as the query writes them (Save As Web Report shows
    // them), not as they were written for the database.
    QString m_strOrderBy;
    QString m_strTable;
    QString m_strWhere;

    int m_nMaxRecords = 0;
    ReportPlatform m_nLoadedPlatform = ReportPlatform(0);
    int m_nDatabase = 2;
    unsigned m_nLastKeySeen = 0;
    unsigned m_nLastPrimeKey = 0;
    ReportPlatform m_nPlatform = PLATFORM_ALL;

    QHash<QString, int> m_mapSeverityImage;
    CRowHighlighter m_highlighter;
    // Recolours the rows while the view is open (the colours follow the clock).
    QTimer* m_pHighlightTimer = nullptr;
    // Layouts and row maps, one per kind, in the order of REPORT_KINDS.
    std::array<REPORT_KIND_STATE, 6> m_aKinds;
    CPackedRecordMap<CLogRecordALL> m_mapRecordsALL;
    CPackedRecordMap<CLogRecordOther> m_mapRecordsOther;
    CPackedRecordMap<CLogRecordOpenVMS> m_mapRecordsOpenVMS;
    CPackedRecordMap<CLogRecordSNMP> m_mapRecordsSNMP;
    CPackedRecordMap<CLogRecordSyslog> m_mapRecordsSyslog;
    CPackedRecordMap<CLogRecordWindows> m_mapRecordsWindows;

    friend class CReportViewQueries;
    CReportViewQueries* m_pQueries = nullptr;
    friend class CReportViewRecords;
    CReportViewRecords* m_pRecords = nullptr;
};
