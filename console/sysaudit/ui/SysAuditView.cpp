/*
 * Lists the stored system-audit entries of the chosen database and runs the view's commands on
 * them. The list holds only keys: LoadEntries reads the records into m_mapRecords by prime key and
 * gives the list one item per record, and CellText draws each cell from that map through
 * m_anColumnCodes, which OnInitialUpdate fills from the shown columns. Commands come from
 * COMMAND_TEXTS with their handlers and enable rules, and they are updated again on each selection
 * change and each timer tick. Report and comparison commands load the first selected entry's
 * results into the display window, which OnInitialUpdate creates.
 */
#include "console/sysaudit/ui/SysAuditView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ApplyQuery.h"
#include "console/reports/RecordCommands.h"
#include "console/reports/ReportPlatform.h"
#include "console/reports/ReportSideBar.h"
#include "console/sysaudit/SysAuditReport.h"
#include "console/sysaudit/ui/SysAuditDefnsDlg.h"
#include "console/sysaudit/ui/SysAuditDisplay.h"
#include "console/ui/ControlIds.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/WaitCursor.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTimer>

#include <vector>

namespace {

// clang-format off
const CSysAuditView::COMMAND_TEXT COMMAND_TEXTS[] = {
    {CSysAuditView::ID_REPORT, u"&Report", u"Report\nReport"},
    {CSysAuditView::ID_CHANGES_WEEK, u"Changes This &Week", u"Changes this week\nChanges This Week"},
    {CSysAuditView::ID_CHANGES_MONTH, u"Changes This &Month", u"Changes this month\nChanges This Month"},
    {CSysAuditView::ID_CHANGES_YEAR, u"Changes This &Year", u"Changes this year\nChanges This Year"},
    {0, nullptr, nullptr},
    {CSysAuditView::ID_SELECT_FOLDER, u"Select &Destination Folder...",
     u"Select the destination folder\nSelect Destination Folder"},
    {CSysAuditView::ID_CREATE_ALL_REPORTS, u"&Create Reports", u"Create all reports\nCreate Reports"},
    {CSysAuditView::ID_CREATE_DEFINED_REPORTS, u"Create Reports &using Definitions",
     u"Create reports using report definitions\nCreate Reports using Definitions"},
    {CSysAuditView::ID_REPORT_DEFINITIONS, u"Report De&finitions...", u"Report definitions\nReport Definitions"},
    {0, nullptr, nullptr},
    {CSysAuditView::ID_SELECT_ALL, u"Select &All", u"Select all entries\nSelect All"},
    {CSysAuditView::ID_DESELECT_ALL, u"D&eselect All", u"Deselect all entries\nDeselect All"},
    {CSysAuditView::ID_DELETE_SELECTED, u"De&lete Selected",
     u"Delete the selected records from the database\nDelete Selected from Database"},
    {0, nullptr, nullptr},
    {CSysAuditView::ID_PRIMARY_DATABASE, u"&Primary Database", u"Select the primary database\nPrimary Database"},
    {CSysAuditView::ID_SECONDARY_DATABASE, u"&Secondary Database",
     u"Select the secondary database\nSelect Secondary Database"},
    {CSysAuditView::ID_COMPLETE_DATABASE, u"C&omplete Database",
     u"Select the complete database\nSelect Complete Database"},
    {CSysAuditView::ID_REFRESH, u"&Refresh", u"Refresh the display\nRefresh"},
    {CSysAuditView::ID_FIT_COLUMN_WIDTHS, u"Fit Column Widths to Data",
     u"Fit column widths to data\nFit Column Widths to Data"},
};

// One entry column: its header title, the code CellText switches on, and whether OnInitialUpdate
// inserts it.
struct COLUMN
{
    const char16_t* pszTitle;
    int nCode;
    bool bShown;
};

// Every column of an entry; only the shown ones go into the list, in this order.
const COLUMN COLUMNS[] = {
    {u"Prime Key", CSysAuditView::COL_PRIME_KEY, false},
    {u"Computer Name", CSysAuditView::COL_COMPUTER_NAME, true},
    {u"Hostname", CSysAuditView::COL_HOSTNAME, true},
    {u"Category", CSysAuditView::COL_CATEGORY, true},
    {u"Title", CSysAuditView::COL_TITLE, true},
    {u"Stored", CSysAuditView::COL_STORED, false},
    {u"Start Time", CSysAuditView::COL_START_TIME, true},
    {u"End Time", CSysAuditView::COL_END_TIME, false},
    {u"Remark", CSysAuditView::COL_REMARK, true},
    {u"Data", CSysAuditView::COL_DATA, true},
    {u"IP Address", CSysAuditView::COL_IP_ADDRESS, false},
    {u"Platform", CSysAuditView::COL_PLATFORM, false},
    {u"Username", CSysAuditView::COL_USERNAME, false},
    {u"Fields", CSysAuditView::COL_FIELDS, false},
    {u"Input", CSysAuditView::COL_INPUT, false},
};
// clang-format on

const QSize FORM_SIZE(480, 240);

// A process-wide slot that SetUserSource fills; while it is empty, OnDeleteSelected passes an
// empty user name.
std::function<QString()>& UserSlot()
{
    static std::function<QString()> s_source;
    return s_source;
}

// A slot that SetShellOpen fills; while it is empty, ShellOpen uses the prompter's desktop opener.
std::function<void(const QString&)>& ShellOpenSlot()
{
    static std::function<void(const QString&)> s_open;
    return s_open;
}

void ShellOpen(const QString& strPath)
{
    if (ShellOpenSlot())
        ShellOpenSlot()(strPath);
    else
        CPrompter::Get().OpenWithDesktop(strPath);
}

} // namespace

// The array becomes a span of all its entries, separators included, in the same order that
// CreateCommands walks.
std::span<const CSysAuditView::COMMAND_TEXT> CSysAuditView::CommandTexts()
{
    return COMMAND_TEXTS;
}

void CSysAuditView::SetUserSource(std::function<QString()> source)
{
    UserSlot() = std::move(source);
}

void CSysAuditView::SetShellOpen(std::function<void(const QString&)> shellOpen)
{
    ShellOpenSlot() = std::move(shellOpen);
}

// The list asks CellText for each cell when it draws, so it stores keys and no text. Its anchor
// has width and height mode 4 and x and y mode 0, so it stays at the top left and only resizes
// with the form.
CSysAuditView::CSysAuditView(QWidget* pParent) : CBaseFormView(IDD, pParent)
{
    setObjectName(QStringLiteral("CSysAuditView"));
    setFrameShape(QFrame::NoFrame);
    m_pList = new CReportListCtrl(Form());
    ControlId::Set(m_pList, IDC_ENTRIES);
    m_pList->setAccessibleName(QStringLiteral("System audit entries"));
    m_pList->setGeometry(QRect(QPoint(0, 0), FORM_SIZE));
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pList->SetTextCallback([this](int nItem, int nSubItem) { return CellText(nItem, nSubItem); });
    SetFormSize(FORM_SIZE);
    const ANCHOR_ITEM anchors[] = {{IDC_ENTRIES, 4, 4, 0, 0}};
    SetAnchors(anchors);

    // The destination folder starts from the stored setting, or from the user data folder when no
    // setting is stored.
    m_strFolder = CClientSettings::GetInstance()->GetString(QString::fromUtf16(FOLDER_SETTING),
                                                            CAppPaths::GetInstance().GetUserDataFolder());
    CreateCommands();
    connect(m_pList, &COwnListCtrl::ColumnClicked, this, &CSysAuditView::OnColumnClick);
    connect(m_pList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pt) { ShowContextMenu(m_pList->viewport()->mapToGlobal(pt)); });
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_commands.UpdateAll(); });
    // The tick runs the update handlers again, so enable and check states also follow changes that
    // raise no signal, such as the item count after a load.
    auto* pTick = new QTimer(this);
    connect(pTick, &QTimer::timeout, this, [this] { m_commands.UpdateAll(); });
    pTick->start(CCommandRegistry::TICK_MS);
}

CSysAuditView::~CSysAuditView()
{
    delete m_pDisplay;
}

// Registers each non-zero id of COMMAND_TEXTS with its menu text and prompt, then attaches the
// handlers; separators (id 0) get no command.
void CSysAuditView::CreateCommands()
{
    for (const COMMAND_TEXT& command : COMMAND_TEXTS) {
        if (command.nID != 0)
            m_commands.Add(command.nID, QString::fromUtf16(command.pszMenuText),
                           QString::fromUtf16(command.pszPromptTip));
    }
    // Each database command is checked only while m_nDatabase is its own database, so the three
    // behave as one radio set; they are always enabled.
    const auto addDatabase = [this](quint32 nID, int nDatabase) {
        m_commands.SetHandler(nID, [this, nDatabase] { OnSelectDatabase(nDatabase); });
        m_commands.SetUpdateHandler(nID, [this, nDatabase](CCmdUI& cmdUI) {
            cmdUI.Enable(true);
            cmdUI.SetCheck(m_nDatabase == nDatabase);
        });
    };
    addDatabase(ID_PRIMARY_DATABASE, CDatabaseSettings::PRIMARY);
    addDatabase(ID_SECONDARY_DATABASE, CDatabaseSettings::SECONDARY);
    addDatabase(ID_COMPLETE_DATABASE, CDatabaseSettings::COMPLETE);
    m_commands.SetHandler(ID_REFRESH, [this] { OnRefresh(); });
    m_commands.SetHandler(ID_FIT_COLUMN_WIDTHS, [this] { OnFitColumnWidths(); });
    m_commands.SetHandler(ID_DELETE_SELECTED, [this] { OnDeleteSelected(); });
    m_commands.SetHandler(ID_REPORT, [this] { OnReport(); });
    m_commands.SetHandler(ID_CHANGES_WEEK, [this] { ShowDelta(CSysAuditReport::PERIOD_WEEK); });
    m_commands.SetHandler(ID_CHANGES_MONTH, [this] { ShowDelta(CSysAuditReport::PERIOD_MONTH); });
    m_commands.SetHandler(ID_CHANGES_YEAR, [this] { ShowDelta(CSysAuditReport::PERIOD_YEAR); });
    m_commands.SetHandler(ID_SELECT_ALL, [this] { OnSelectAll(); });
    m_commands.SetHandler(ID_DESELECT_ALL, [this] { OnDeselectAll(); });
    m_commands.SetHandler(ID_SELECT_FOLDER, [this] { OnSelectFolder(); });
    m_commands.SetHandler(ID_CREATE_ALL_REPORTS, [this] { OnCreateAllReports(); });
    m_commands.SetHandler(ID_CREATE_DEFINED_REPORTS, [this] { OnCreateDefinedReports(); });
    m_commands.SetHandler(ID_REPORT_DEFINITIONS, [this] { OnReportDefinitions(); });

    // The report and change commands need exactly one selected row, because they work on one
    // entry's key. Delete and Deselect All need at least one selected row.
    const auto oneSelected = [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pList->IsSingleSelection()); };
    const auto anySelected = [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pList->HasSelection()); };
    for (const quint32 nID : {ID_REPORT, ID_CHANGES_WEEK, ID_CHANGES_MONTH, ID_CHANGES_YEAR})
        m_commands.SetUpdateHandler(nID, oneSelected);
    m_commands.SetUpdateHandler(ID_DELETE_SELECTED, anySelected);
    m_commands.SetUpdateHandler(ID_DESELECT_ALL, anySelected);
    // Select All is disabled once every row is selected, and also on an empty list, where 0 < 0
    // fails.
    m_commands.SetUpdateHandler(ID_SELECT_ALL, [this](CCmdUI& cmdUI) {
        cmdUI.Enable(m_pList->GetSelectedCount() < m_pList->GetItemCount());
    });
    m_commands.SetUpdateHandler(ID_CREATE_ALL_REPORTS,
                                [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pList->HasItems()); });
    // Creating reports from definitions needs both entries and at least one loaded definition.
    m_commands.SetUpdateHandler(ID_CREATE_DEFINED_REPORTS, [this](CCmdUI& cmdUI) {
        cmdUI.Enable(m_pList->HasItems() && m_defns.GetCount() > 0);
    });
    m_commands.UpdateAll();
}

// Must run before any report or change command, because it creates m_pDisplay, which those
// commands dereference. Codes are appended in the same order as the columns are inserted, so a
// column index is also an index into m_anColumnCodes.
void CSysAuditView::OnInitialUpdate(CReportSideBar* pSideBar)
{
    if (pSideBar)
        pSideBar->SetView(this);
    for (const COLUMN& column : COLUMNS) {
        if (!column.bShown)
            continue;
        m_pList->InsertColumn(m_pList->GetColumnCount(), QString::fromUtf16(column.pszTitle));
        m_anColumnCodes.append(column.nCode);
    }
    AutoSizeListColumns(m_pList);
    ApplyAnchors(TRUE);
    // Starts with every entry of the current database: no computer or category filter.
    LoadEntries(std::nullopt, std::nullopt);
    m_pDisplay = new CSysAuditDisplay(this, m_strFolder);
    m_defns.Load();
    m_commands.UpdateAll();
}

QStringList CSysAuditView::GetColumnTitles() const
{
    QStringList astrTitles;
    for (int i = 0; i < m_pList->GetColumnCount(); ++i)
        astrTitles.append(m_pList->GetColumnHeading(i));
    return astrTitles;
}

QString CSysAuditView::GetDsn() const
{
    return CDatabaseSettings::Get()->GetDsn(m_nDatabase);
}

// Records are stored under their prime key, and each item's data is that key, with image -1. The
// filter names are kept so that Refresh and a change of database load the same selection again.
void CSysAuditView::LoadEntries(const std::optional<QString>& strComputer,
                                const std::optional<QString>& strCategory)
{
    CWaitCursor wait;
    m_mapRecords.clear();
    m_strLoadedComputer = strComputer;
    m_strLoadedCategory = strCategory;

    std::vector<OWNER_ITEM> aItems;
    {
        CLogDatabase database;
        CDatabase connection;
        std::unique_ptr<CODBCOmbrixRecordSysAudit> pRecordset;
        // When the query fails nothing is read, the map stays empty and the list below is emptied;
        // the recordset is closed either way.
        if (database.QuerySysAuditSelection(GetDsn(), strComputer, strCategory, connection, pRecordset)) {
            CLogRecordSysAudit record;
            while (database.ReadSysAudit(record, connection, pRecordset.get())) {
                const int nKey = record.GetPrimeKey();
                m_mapRecords.insert(nKey, record);
                aItems.push_back(OWNER_ITEM{DWORD(nKey), -1});
                // Each row is read into a fresh record.
                record = CLogRecordSysAudit();
            }
        }
        database.CloseSysAudit(connection, pRecordset.get());
    }

    // The rows there are take the new keys; the rest are cut off or added.
    const int nCount = int(aItems.size());
    // With 10 rows shown and 7 read, rows 7 to 9 are cut and rows 0 to 6 take the new keys. With 3
    // shown and 7 read, rows 0 to 2 take new keys and 4 rows are inserted at index 3.
    if (m_pList->GetItemCount() > nCount)
        m_pList->TruncateItems(nCount);
    const int nKept = m_pList->GetItemCount();
    m_pList->SetItems(0, std::span(aItems).first(size_t(nKept)));
    if (nCount > nKept)
        m_pList->InsertItems(nKept, std::span(aItems).subspan(size_t(nKept)));
    // The selection is cleared because reused rows now stand for other entries. The repaint makes
    // those rows fetch their new text.
    m_pList->SelectNone();
    m_pList->viewport()->update();
    OnFitColumnWidths();
    m_commands.UpdateAll();
}

// Finds the row's record by the key stored as item data, and the column's code by sub-item index.
// A column out of range or a key missing from the map gives an empty cell.
QString CSysAuditView::CellText(int nItem, int nSubItem)
{
    if (nSubItem < 0 || nSubItem >= m_anColumnCodes.size())
        return {};
    const auto it = m_mapRecords.constFind(int(m_pList->GetItemData(nItem)));
    if (it == m_mapRecords.constEnd())
        return {};
    const CLogRecordSysAudit& record = *it;
    // While sorting, times are written year first and zero-padded, so comparing the texts
    // character by character orders them by time.
    const auto time = [this](const COleDateTime& dt) {
        return m_bSortableTimes ? dt.Format(QStringLiteral("%Y-%m-%d %H-%M-%S"))
                                : CLogRecordSysAudit::FormatDateTime(dt);
    };
    switch (m_anColumnCodes[nSubItem]) {
    case COL_PRIME_KEY:
        return Format("%u", unsigned(record.GetPrimeKey()));
    case COL_COMPUTER_NAME:
        return record.GetSysName();
    case COL_HOSTNAME:
        return record.GetSysHostname();
    case COL_CATEGORY:
        return record.GetCategory();
    case COL_TITLE:
        return record.GetTitle();
    case COL_STORED:
        return time(record.GetTimestampStored());
    case COL_START_TIME:
        return time(record.GetTimestampStart());
    case COL_END_TIME:
        return time(record.GetTimestampEnd());
    case COL_REMARK:
        return record.GetRemark();
    case COL_DATA:
        return record.GetData();
    case COL_IP_ADDRESS:
        return record.GetSysAddress();
    case COL_PLATFORM:
        return record.GetSysPlatform();
    case COL_USERNAME:
        return record.GetSysUsername();
    case COL_FIELDS:
        // Fields are stored one per line; the cell joins them with commas so they fit in one row.
        return QString(record.GetFields()).replace(u'\n', QStringLiteral(", "));
    case COL_INPUT:
        return record.GetInput();
    default:
        return {};
    }
}

// The flag is set only while the sort runs: comparisons see sortable times, and the repaint
// afterwards draws the records' own format again.
void CSysAuditView::OnColumnClick(int nColumn)
{
    // Times sort as text only in their sortable form.
    m_bSortableTimes = true;
    m_pList->SortOnColumnClick(nColumn);
    m_bSortableTimes = false;
    m_pList->viewport()->update();
}

// A system-audit pick changes only the parts its selector names and keeps the other from earlier
// picks, then loads with both. The default-query pick shows every entry and forgets both picks.
// Other query kinds are ignored.
void CSysAuditView::OnApplyQuery(const APPLY_QUERY& query)
{
    if (query.nKind == APPLY_QUERY_SYSAUDIT && query.pSysAuditPick) {
        const SYSAUDIT_PICK& pick = *query.pSysAuditPick;
        if (pick.nSelector & SYSAUDIT_PICK::COMPUTER)
            m_strPickedComputer = pick.strComputer;
        if (pick.nSelector & SYSAUDIT_PICK::CATEGORY)
            m_strPickedCategory = pick.strCategory;
        LoadEntries(m_strPickedComputer, m_strPickedCategory);
    } else if (query.nKind == APPLY_QUERY_PICK && query.nPick == PICK_DEFAULT_QUERY) {
        LoadEntries(std::nullopt, std::nullopt);
        m_strPickedComputer.reset();
        m_strPickedCategory.reset();
    }
}

// Answers the registered apply-query and get-platform messages and marks them handled; every other
// event goes to the base form view.
bool CSysAuditView::event(QEvent* pEvent)
{
    if (auto* pApply = MessageParams<APPLY_QUERY>(pEvent, RegisteredMessage::nMsgApplyQuery)) {
        OnApplyQuery(*pApply);
        return true;
    }
    if (auto* pGet = MessageParams<GET_PLATFORM>(pEvent, RegisteredMessage::nMsgGetPlatform)) {
        pGet->nPlatform = PLATFORM_SYSAUDIT;
        return true;
    }
    return CBaseFormView::event(pEvent);
}

// Reloads with the names of the last load, so the filter stays across the switch.
void CSysAuditView::OnSelectDatabase(int nDatabase)
{
    m_nDatabase = nDatabase;
    LoadEntries(m_strLoadedComputer, m_strLoadedCategory);
}

void CSysAuditView::OnRefresh()
{
    LoadEntries(m_strLoadedComputer, m_strLoadedCategory);
}

void CSysAuditView::OnFitColumnWidths()
{
    AutoSizeListColumns(m_pList);
}

// Any answer but Yes leaves everything as it was. Otherwise the keys of all selected rows are
// deleted through the record commands, with the user from the user source when one is set.
void CSysAuditView::OnDeleteSelected()
{
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Really delete the selected definitions ?"),
                                    QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::vector<DWORD> anKeys;
    for (int i = 0; i < m_pList->GetItemCount(); ++i) {
        if (m_pList->ItemInStates(i, ITEM_STATE_SELECTED))
            anKeys.push_back(DWORD(m_pList->GetItemData(i)));
    }
    {
        CWaitCursor wait;
        CRecordCommands(PLATFORM_SYSAUDIT, nullptr)
            .Delete(GetDsn(), anKeys, UserSlot() ? UserSlot()() : QString());
    }
    // Every remaining entry; the picks stay for the next one.
    LoadEntries(std::nullopt, std::nullopt);
}

// FindFirstItemInState gives a negative index when no row is selected.
std::optional<int> CSysAuditView::FirstSelectedKey() const
{
    const int nItem = m_pList->FindFirstItemInState(ITEM_STATE_SELECTED);
    if (nItem < 0)
        return std::nullopt;
    return int(m_pList->GetItemData(nItem));
}

// Loads the first selected entry's results under a wait cursor. It then sets the display to a
// plain report with an empty base and the detail taken from the results, and shows it.
void CSysAuditView::OnReport()
{
    const std::optional<int> nKey = FirstSelectedKey();
    if (!nKey)
        return;
    CSysAuditResults results;
    {
        CWaitCursor wait;
        CSysAuditReport report;
        report.LoadResults(GetDsn(), *nKey, results);
    }
    m_pDisplay->SetDelta(FALSE);
    m_pDisplay->SetDsn(GetDsn());
    m_pDisplay->SetFolder(m_strFolder);
    m_pDisplay->SetResults(results);
    m_pDisplay->SetBaseResults(CSysAuditResults());
    m_pDisplay->SetDetailFromResults();
    ShowDisplay();
}

// FindDeltaBase gets the prompter and fills both the new and the base results for the period. When
// it returns false, the display is left untouched. Unlike OnReport, this sets the period and keeps
// the display's current detail.
void CSysAuditView::ShowDelta(int nPeriod)
{
    const std::optional<int> nKey = FirstSelectedKey();
    if (!nKey)
        return;
    CSysAuditResults resultsNew;
    CSysAuditResults resultsBase;
    CSysAuditReport report;
    if (!report.FindDeltaBase(&CPrompter::Get(), nPeriod, GetDsn(), *nKey, resultsNew, resultsBase))
        return;
    m_pDisplay->SetDsn(GetDsn());
    m_pDisplay->SetFolder(m_strFolder);
    m_pDisplay->SetDelta(TRUE);
    m_pDisplay->SetResults(resultsNew);
    m_pDisplay->SetBaseResults(resultsBase);
    m_pDisplay->SetPeriod(nPeriod);
    ShowDisplay();
}

// Shows, raises and activates the display window, then rebuilds it from the values the caller has
// just set.
void CSysAuditView::ShowDisplay()
{
    m_pDisplay->show();
    m_pDisplay->raise();
    m_pDisplay->activateWindow();
    m_pDisplay->Rebuild();
}

void CSysAuditView::OnSelectAll()
{
    m_pList->SelectAll();
}

void CSysAuditView::OnDeselectAll()
{
    m_pList->SelectNone();
}

// A cancelled dialog returns no value and changes nothing. A chosen folder is stored in the
// settings at once, so the next session starts there.
void CSysAuditView::OnSelectFolder()
{
    const std::optional<QString> strFolder =
        CPrompter::Get().ChooseFolder(this, QStringLiteral("Select the destination folder"), m_strFolder);
    if (!strFolder)
        return;
    m_strFolder = *strFolder;
    CClientSettings::GetInstance()->SetString(QString::fromUtf16(FOLDER_SETTING), m_strFolder);
}

// bAll TRUE creates every report, FALSE only those from the definitions. An empty run folder is an
// error and ends here. Otherwise any notes about a moved or lost folder, a separate folder, or
// failed pages or catalog go into one warning box before the catalog is opened.
void CSysAuditView::CreateReports(BOOL bAll)
{
    QString strCatalog;
    SYSAUDIT_RUN run;
    {
        CWaitCursor wait;
        CSysAuditReport report;
        run = report.CreateReports(nullptr, GetDsn(), m_strFolder, bAll, strCatalog);
    }
    // A box has room for a few reasons; the run's log holds them all.
    constexpr qsizetype MAX_NOTES_SHOWN = 5;
    // With 8 notes, the box lists the first 5 and then "... and 3 more".
    QStringList astrNotes = run.astrFolderNotes.mid(0, MAX_NOTES_SHOWN);
    if (run.astrFolderNotes.size() > MAX_NOTES_SHOWN)
        astrNotes.append(Format("... and %d more", int(run.astrFolderNotes.size() - MAX_NOTES_SHOWN)));
    if (run.strFolder.isEmpty()) {
        QString strText = Format("No report folder could be created under %s.", m_strFolder);
        if (!astrNotes.isEmpty())
            strText += u'\n' + astrNotes.join(u'\n');
        CPrompter::Get().MessageBox(this, strText, QStringLiteral("Create Reports"), MB_OK | MB_ICONERROR);
        return;
    }
    // The folder is shown and opened where it is now: in a destination that others may write,
    // they can have moved it and put a link at the name it was made at.
    const SYSAUDIT_PLACE place = CSysAuditReport::LocateRun(run);
    QStringList astrText;
    if (!place.bFound)
        astrText << Format("The run made its folder as %s and wrote the reports there, but %s. Nothing is "
                           "opened: that path no longer leads to what the run wrote.",
                           run.strFolder, place.strProblem);
    else if (place.bMoved)
        astrText << Format("The reports were written to %s: the folder was moved there after the run made it "
                           "as %s.",
                           place.strFolder, run.strFolder);
    if (!astrNotes.isEmpty())
        astrText << Format("The reports were written to %s, a folder of their own, because:", place.strFolder)
                 << astrNotes;
    // Page counts appear only when a page or the catalog could not be written.
    if (run.nPagesFailed > 0 || !run.bCatalogWritten) {
        QString strText = Format("%d report pages were written to %s", run.nPagesWritten, place.strFolder);
        if (run.nPagesFailed > 0)
            strText += Format("; %d could not be written", run.nPagesFailed);
        if (!run.bCatalogWritten)
            strText += QStringLiteral("; the catalog could not be written");
        strText += QStringLiteral(". The run's log is SysAuditLogfile.txt in that folder.");
        astrText << strText;
    }
    if (!astrText.isEmpty())
        CPrompter::Get().MessageBox(this, astrText.join(u'\n'), QStringLiteral("Create Reports"),
                                    MB_OK | MB_ICONWARNING);
    // With no catalog path there is nothing to open, and nothing more is said.
    if (place.strCatalog.isEmpty())
        return;
    // Looked for again after a message, which may have stood for a while.
    const SYSAUDIT_PLACE now = astrText.isEmpty() ? place : CSysAuditReport::LocateRun(run);
    if (!now.strCatalog.isEmpty())
        ShellOpen(now.strCatalog);
    else
        CPrompter::Get().MessageBox(this, Format("The catalog is not opened: %s.", now.strProblem),
                                    QStringLiteral("Create Reports"), MB_OK | MB_ICONWARNING);
}

// The definitions are read again once the dialog has closed, so the enable rule of Create Reports
// using Definitions sees the new count.
void CSysAuditView::OnReportDefinitions()
{
    {
        CSysAuditDefnsDlg dlg(this, GetDsn());
        dlg.exec();
    }
    m_defns.Load();
    m_commands.UpdateAll();
}

void CSysAuditView::ShowContextMenu(const QPoint& ptGlobal)
{
    // A new menu is made for each request and deleted when it closes. Its actions are the
    // registry's own, so they carry the commands' current enable states, and 0 marks a separator.
    auto* pMenu = new QMenu(this);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    const quint32 anCommands[] = {
        ID_REPORT, ID_CHANGES_WEEK,   ID_CHANGES_MONTH, ID_CHANGES_YEAR, 0, ID_SELECT_ALL, ID_DESELECT_ALL,
        0,         ID_DELETE_SELECTED};
    for (const quint32 nID : anCommands) {
        if (nID == 0)
            pMenu->addSeparator();
        else
            pMenu->addAction(m_commands.Action(nID));
    }
    m_commands.AttachMenu(pMenu);
    pMenu->popup(ptGlobal);
}
