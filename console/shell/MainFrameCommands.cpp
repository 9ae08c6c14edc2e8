// The main frame's command table: every command of the menus and toolbars with its menu path,
// its "prompt\ntip" text, its handler and its update rule. CMainFrame::CreateCommands makes the
// menus (in the order the table first names them), the actions and the toolbars from it.
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportPlatform.h"
#include "console/reports/ReportView.h"
#include "console/reports/ReportViewRecords.h"
#include "console/shell/LogfileForm.h"
#include "console/shell/MainFrame.h"
#include "console/shell/MyXTPTabClientWnd.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/ToolBars.h"
#include "console/webreports/WebReportFtp.h"
#include "console/webreports/site/WebReportCreate.h"

#include <QAction>
#include <QDockWidget>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// The report window's commands that the frame passes on to the report window in front.
enum : quint32
{
    // Each ID here is used both by a row of CommandTable and by a toolbar button below. A button
    // finds its action through m_commands.Action(nID), so the row and the button must carry the
    // same number or the button gets a separate, greyed action.
    ID_DISPLAY_SELECTION_WINDOW = 32787,
    ID_FIT_COLUMN_WIDTHS = 32793,
    ID_DISPLAY_NEW_RECORDS = 32797,
    ID_GRID_LINES = 32823,
    ID_EXCLUDE = 32852,
    ID_ADD_TO_EXCLUSION_LIST = 32854,
    ID_REMOVE_FROM_EXCLUSION_LIST = 32856,
    // ID_VIEW_FULLSCREEN and ID_CUSTOMIZE are in this list but belong to the frame itself: their
    // rows call OnFullScreen and OnCustomize, and the Full Screen toolbar's only button uses the
    // first.
    ID_VIEW_FULLSCREEN = 32885,
    ID_CUSTOMIZE = 35001,
};

// Splits a row's path such as "&View > &Theme > Office 2000" into "&View", "&Theme" and "Office
// 2000". The spaces belong to the separator, so the titles have none at their ends, and no title
// may itself contain " > ".
const QString MENU_PATH_SEPARATOR = QStringLiteral(" > ");

// ID 0 marks a separator row. Here pszMenu is the path of the menu that receives the line, not of
// an entry: Separator(u"&View > &Theme") puts the line inside the Theme submenu, after the rows
// listed before it.
constexpr FRAME_COMMAND Separator(const char16_t* pszMenu)
{
    return {0, pszMenu, nullptr, nullptr, nullptr};
}

// Also ID 0, but CreateCommands tests the list before the ID, so this row becomes the window's
// block of commands in pszMenu, in its place among the rows, and no separator is drawn.
constexpr FRAME_COMMAND Forwarded(const char16_t* pszMenu, ForwardedCommands list)
{
    return {0, pszMenu, nullptr, nullptr, nullptr, list};
}

// Handlers and update rules that many rows share, as templates so that a row names them in one go.

template <void (CReportView::*pHandler)()> void ReportViewCommand(CMainFrame& frame)
{
    // With no report window in front the command does nothing. The member pointer is a template
    // argument, so each instantiation is a plain function that fits a row's handler field, like
    // the captureless lambdas.
    if (CReportView* pView = frame.GetActiveReportView())
        (pView->*pHandler)();
}

// Enabled while a report window is in front.
void ReportViewEnabled(CMainFrame& frame, CCmdUI& cmdUI)
{
    // Used where the view has no update handler of its own, so having a window in front is the
    // only condition.
    cmdUI.Enable(frame.GetActiveReportView() != nullptr);
}

// The same, and the view's own update handler says the rest. (No null default to test for: GCC's
// undefined-behaviour sanitizer does not take a member pointer compared in "if constexpr".)
template <void (CReportView::*pUpdate)(CCmdUI&) const> void ReportViewUpdate(CMainFrame& frame, CCmdUI& cmdUI)
{
    // Enable runs first and the view's own handler runs after it. Any Enable or SetCheck the view
    // makes therefore wins over this default.
    const CReportView* pView = frame.GetActiveReportView();
    cmdUI.Enable(pView != nullptr);
    if (pView)
        (pView->*pUpdate)(cmdUI);
}

// For a command the view checks: without a window it shows unchecked. Only these may set a check
// here, since a command once checked stays checkable and screen readers read it as a check box.
template <void (CReportView::*pUpdate)(CCmdUI&) const> void ReportViewCheck(CMainFrame& frame, CCmdUI& cmdUI)
{
    // The view's handler only runs when a window is in front, so the check has to be cleared here
    // for the no-window case. Otherwise the entry would keep whatever check it showed last.
    ReportViewUpdate<pUpdate>(frame, cmdUI);
    if (!frame.GetActiveReportView())
        cmdUI.SetCheck(0);
}

template <quint32 nID> void RecordCommand(CMainFrame& frame)
{
    // Triggers the same action the view's record commands hold, so the menu entry runs the very
    // code the view uses for its own copy of the command.
    if (CReportView* pView = frame.GetActiveReportView())
        pView->GetRecordCommands()->Commands().Action(nID)->trigger();
}

template <quint32 nID> void RecordCommandUpdate(CMainFrame& frame, CCmdUI& cmdUI)
{
    // Without a view there is no registry to ask, so the entry is greyed.
    CReportView* pView = frame.GetActiveReportView();
    if (!pView) {
        cmdUI.Enable(false);
        return;
    }
    CCommandRegistry& commands = pView->GetRecordCommands()->Commands();
    // The registry's update for nID runs first so that the action's enabled state reflects the
    // view now, not the last time it was refreshed. That state is then copied to the frame's
    // entry.
    commands.Update(nID);
    cmdUI.Enable(commands.Action(nID)->isEnabled());
}

template <int nPaintTheme, int nSystemTheme> void ThemeCommand(CMainFrame& frame)
{
    // For example, the Office 2003 Blue row uses ThemeCommand<2, 1>, which calls
    // SetCommandBarsTheme(2, 1). That applies both numbers, keeps them in the frame and saves them
    // to the client settings.
    frame.SetCommandBarsTheme(nPaintTheme, nSystemTheme);
}

// nCheckScheme -1: checked whatever the scheme.
template <int nPaintTheme, int nCheckScheme> void ThemeChecked(CMainFrame& frame, CCmdUI& cmdUI)
{
    // Office 2000 uses ThemeChecked<0, -1>: paint theme 0 checks it whatever the scheme. After
    // Office 2003 Default (paint 2, scheme 6), Blue tests 6 == 1 and Default tests 6 == 0, so none
    // of the Office 2003 entries reads checked.
    cmdUI.SetCheck(frame.GetPaintTheme() == nPaintTheme &&
                   (nCheckScheme < 0 || frame.GetSystemTheme() == nCheckScheme));
}

template <int nPosition> void TabPositionCommand(CMainFrame& frame)
{
    // nPosition is the stored number SetTabPosition saves: 0 top, 1 left, 2 bottom, 3 right, as in
    // the rows' menu texts.
    frame.SetTabPosition(nPosition);
}

template <int nPosition> void TabPositionChecked(CMainFrame& frame, CCmdUI& cmdUI)
{
    // Each of the four position rows checks against its own number, so at most one of them shows
    // checked at a time.
    cmdUI.SetCheck(frame.IsTabPosition(nPosition));
}

template <int nAppearance> void TabAppearanceCommand(CMainFrame& frame)
{
    // nAppearance runs from 0 to 9, as in the rows of the Appearance submenu. SetTabAppearance
    // maps it to a Qt tab shape and document mode and saves it.
    frame.SetTabAppearance(nAppearance);
}

template <int nAppearance> void TabAppearanceChecked(CMainFrame& frame, CCmdUI& cmdUI)
{
    // One entry per number, so the check follows the saved appearance, including after the Default
    // row sets 3.
    cmdUI.SetCheck(frame.IsTabAppearance(nAppearance));
}

// Nothing to open before the first web-report run.
template <QString (*location)()> void LocationStored(CMainFrame&, CCmdUI& cmdUI)
{
    // The function pointer is a template argument so the row gets a plain function. The entry
    // stays greyed while the stored root is an empty string.
    cmdUI.Enable(!location().isEmpty());
}

// One button of a toolbar. It points by ID at the action the command table made.
struct TOOLBAR_BUTTON
{
    // Must match a row's ID for the button to share that row's action, handler and update rule.
    quint32 nID;
    // Becomes the action's icon text, shown under the picture. If no action has this ID yet, it is
    // also the text of the action made for the button.
    const char16_t* pszCaption;
};

// clang-format off
const TOOLBAR_BUTTON MAIN_BUTTONS[] = {
    {ID_FILE_NEW_REPORT, u"New Report"}, {ID_SHOW_AGENTS, u"Agents"}, {ID_EVENT_LOG_MANAGER, u"Event Logs"},
    {ID_VIEW_LOGFILE, u"Logfile"}, {ID_VIEW_DATABASES, u"Databases"}, {ID_SERVICE_CONFIGURATION, u"Service"},
    {ID_INTERACTIVE_POLL, u"Interactive"}, {ID_WINDOW_CASCADE, u"Cascade"}, {ID_WINDOW_TILE_HORZ, u"Tile"},
    {ID_START_HALVANE, u"Alarms"}, {ID_HELP_MAKER_HOME_PAGE, u"Tarvex"},
};
// The order of the entries is the order of the pictures in the bitmap strip named in TOOLBARS: one
// picture per button, in sequence.
const TOOLBAR_BUTTON REPORT_BUTTONS[] = {
    {ID_DISPLAY_SELECTION_WINDOW, u"Selection"}, {32835, u"All Data"}, {32818, u"SNMP"}, {32812, u"Syslog"},
    {32847, u"OpenVMS"}, {32813, u"Windows"}, {ID_DISPLAY_NEW_RECORDS, u"Real Time"}, {ID_EXCLUDE, u"Exclude"},
    {32864, u"Show Diffs"}, {CReportView::ID_VIEW_REFRESH, u"Refresh"},
    {CReportViewRecords::ID_MARK_READ, u"Mark Read"}, {CReportViewRecords::ID_MARK_ALL_READ, u"Mark All"},
    {CReportViewRecords::ID_DELETE_SELECTED, u"Delete"}, {ID_VIEW_COLUMN_LAYOUT, u"Layout"},
    {CReportView::ID_DISPLAY_AS_HTML, u"HTML"}, {ID_FIT_COLUMN_WIDTHS, u"Set Widths"},
};
// These three buttons are made from IDs with no row in CommandTable, so each gets whatever action
// m_commands already holds for it, or a new greyed one.
const TOOLBAR_BUTTON DATABASE_BUTTONS[] = {
    {32805, u"Primary"}, {32806, u"Secondary"}, {32807, u"Complete"},
};
// The second button shares the Save As Web Report row's action, so it is enabled only while a
// report window is in front.
const TOOLBAR_BUTTON WEB_REPORTS_BUTTONS[] = {
    {ID_WEB_REPORTS, u"Web Reports"}, {CReportView::ID_SAVE_AS_WEB_REPORT, u"Add Report"},
};
// OnFullScreen shows only the bar titled "Full Screen" when it first enters full screen, so this
// button stays reachable there.
const TOOLBAR_BUTTON FULL_SCREEN_BUTTONS[] = {
    {ID_VIEW_FULLSCREEN, u"Full Screen"},
};
// clang-format on

struct TOOLBAR
{
    // Also the bar's key: CreateToolBars gives it the object name "ToolBar " plus this title, and
    // lays out and finds the bars by this title.
    const char16_t* pszTitle;
    // A span over one of the button arrays above. It knows its length, so no end marker is needed.
    std::span<const TOOLBAR_BUTTON> buttons;
    // A strip of 16 x 16 pictures on magenta, one per button in order (resources/bitmaps/).
    unsigned nIDBitmap;
};

// In the order they are made.
const TOOLBAR TOOLBARS[] = {
    {u"Main", MAIN_BUTTONS, 153},
    {u"Report", REPORT_BUTTONS, 150},
    {u"Database", DATABASE_BUTTONS, 194},
    {u"Web Reports", WEB_REPORTS_BUTTONS, 226},
    {u"Full Screen", FULL_SCREEN_BUTTONS, 242},
};

// In COLORREF's byte order, red and blue both take 0xFF, so the value reads as magenta whether
// taken as RGB or BGR. It is given to SetImages with each strip as the strips' background colour.
constexpr COLORREF MAGENTA = 0xFF00FF;

} // namespace

// The table is a function-local static built on the first call. The span returned points into it
// and stays valid for the rest of the run. Row order decides both the order of the top-level
// menus, by first mention, and the order of the entries within each menu.
std::span<const FRAME_COMMAND> CMainFrame::CommandTable()
{
    using F = CMainFrame;
    using V = CReportView;
    using R = CReportViewRecords;
    // clang-format off
    static const FRAME_COMMAND COMMANDS[] = {
        {ID_FILE_NEW_REPORT, u"&File > &New Report", u"New report window\nNew Report",
         [](F& f) { f.OnNewReport(); }, [](F&, CCmdUI& ui) { ui.Enable(); }},
        {ID_FILE_RESTART, u"&File > &Restart", u"Restart the program\nRestart", [](F& f) { f.OnRestart(); },
         [](F& f, CCmdUI& ui) { ui.Enable(f.m_pApp != nullptr); }},
        Separator(u"&File"),
        {ID_APP_EXIT, u"&File > E&xit", u"Quit the program\nExit", [](F& f) { f.close(); }, nullptr},

        {ID_DISPLAY_SELECTION_WINDOW, u"&View > &Selection Window",
         u"Display the selection window\nDisplay Selection Window",
         [](F& f) {
             // The selection window belongs to the report frame, not the view, so this row asks
             // for the active report frame instead of using the view templates.
             if (CReportFrame* pFrame = f.GetActiveReportFrame())
                 pFrame->OnDisplaySelectionWindow();
         },
         [](F& f, CCmdUI& ui) {
             // Greyed and unchecked without a report frame. Otherwise the check follows whether
             // that frame's selection window is visible.
             const CReportFrame* pFrame = f.GetActiveReportFrame();
             ui.Enable(pFrame != nullptr);
             // The check is set even when no frame is in front (to false), so the entry stays a
             // checkable one throughout.
             ui.SetCheck(pFrame && pFrame->IsSelectionWindowVisible());
         }},
        {V::ID_VIEW_REFRESH, u"&View > &Refresh", u"Refresh the display\nRefresh",
         ReportViewCommand<&V::OnRefresh>, ReportViewEnabled},
        {ID_GRID_LINES, u"&View > Show &Gridlines", u"Show gridlines\nShow Gridlines",
         ReportViewCommand<&V::OnGridLines>, ReportViewCheck<&V::OnUpdateGridLines>},
        Separator(u"&View"),
        {32888, u"&View > &Theme > Office 2000", u"Office 2000 theme\nOffice 2000 Theme",
         ThemeCommand<0, 6>, ThemeChecked<0, -1>},
        {32890, u"&View > &Theme > Office XP", u"Office CP theme\nOffice XP Theme",
         ThemeCommand<1, 6>, ThemeChecked<1, -1>},
        {32891, u"&View > &Theme > Native XP", u"Native XP theme\nNative XP Theme",
         ThemeCommand<4, 6>, ThemeChecked<4, -1>},
        {32892, u"&View > &Theme > Windows XP", u"Windows XP theme\nWindows XP Theme",
         ThemeCommand<3, 6>, ThemeChecked<3, -1>},
        {32893, nullptr, u"Office 2007 theme\nOffice 2007 Theme", ThemeCommand<5, 6>, ThemeChecked<5, -1>},
        {32896, u"&View > &Theme > Office 2003 > Blue", u"Office 2003 blue theme\nOffice 2003 Blue Theme",
         ThemeCommand<2, 1>, ThemeChecked<2, 1>},
        {32897, u"&View > &Theme > Office 2003 > Olive", u"Office 2003 olive theme\nOffice 2003 Olive Theme",
         ThemeCommand<2, 2>, ThemeChecked<2, 2>},
        {32898, u"&View > &Theme > Office 2003 > Metallic",
         u"Office 2003 metallic theme\nOffice 2003 Metallic Theme", ThemeCommand<2, 3>, ThemeChecked<2, 3>},
        // Checked only while the scheme reads 0, which the default scheme 6 never does.
        {32895, u"&View > &Theme > Office 2003 > Default",
         u"Office 2003 default theme\nOffice 2003 Default Theme", ThemeCommand<2, 6>, ThemeChecked<2, 0>},
        Separator(u"&View > &Theme"),
        {32919, u"&View > &Theme > Default", u"Default theme\nDefault Theme", ThemeCommand<4, 6>, nullptr},
        {ID_VIEW_FULLSCREEN, u"&View > F&ull Screen", u"Full screen\nFull Screen",
         [](F& f) { f.OnFullScreen(); }, [](F& f, CCmdUI& ui) { ui.SetCheck(f.IsFullScreen()); }},
        {32915, u"&View > &Main Tabs > &Position > Left", u"Main tabs on left\nMain Tabs Left",
         TabPositionCommand<1>, TabPositionChecked<1>},
        {32916, u"&View > &Main Tabs > &Position > Right", u"Main tabs on right\nMain Tabs Right",
         TabPositionCommand<3>, TabPositionChecked<3>},
        {32917, u"&View > &Main Tabs > &Position > Top", u"Main tabs on top\nMain Tabs Top",
         TabPositionCommand<0>, TabPositionChecked<0>},
        {32918, u"&View > &Main Tabs > &Position > Bottom", u"Main tabs on bottom\nMain Tabs Bottom",
         TabPositionCommand<2>, TabPositionChecked<2>},
        {32927, u"&View > &Main Tabs > &Appearance > Property Page", nullptr,
         TabAppearanceCommand<0>, TabAppearanceChecked<0>},
        {32926, u"&View > &Main Tabs > &Appearance > Property Page Selected", nullptr,
         TabAppearanceCommand<1>, TabAppearanceChecked<1>},
        {32925, u"&View > &Main Tabs > &Appearance > Property Page Flat", nullptr,
         TabAppearanceCommand<2>, TabAppearanceChecked<2>},
        {32924, u"&View > &Main Tabs > &Appearance > Property Page 2003", nullptr,
         TabAppearanceCommand<3>, TabAppearanceChecked<3>},
        {32923, u"&View > &Main Tabs > &Appearance > State Buttons", nullptr,
         TabAppearanceCommand<4>, TabAppearanceChecked<4>},
        {32922, u"&View > &Main Tabs > &Appearance > Visual Studio", nullptr,
         TabAppearanceCommand<5>, TabAppearanceChecked<5>},
        {32921, u"&View > &Main Tabs > &Appearance > Flat", nullptr,
         TabAppearanceCommand<6>, TabAppearanceChecked<6>},
        {32920, u"&View > &Main Tabs > &Appearance > Excel", nullptr,
         TabAppearanceCommand<7>, TabAppearanceChecked<7>},
        {32928, u"&View > &Main Tabs > &Appearance > Visio", nullptr,
         TabAppearanceCommand<8>, TabAppearanceChecked<8>},
        {32929, u"&View > &Main Tabs > &Appearance > Visual Studio 2005", nullptr,
         TabAppearanceCommand<9>, TabAppearanceChecked<9>},
        {32930, u"&View > &Main Tabs > &Default",
         u"Restore default appearance and position\nDefault Appearance and Position",
         [](F& f) {
             // Appearance 3 and position 1 are the same defaults LoadAppearance uses when nothing
             // is stored. Each call saves its value and re-lays out the tabbed view, so the tabs
             // are rebuilt twice.
             f.SetTabAppearance(3);
             f.SetTabPosition(1);
         },
         nullptr},
        Separator(u"&View"),
        {ID_CUSTOMIZE, u"&View > &Customize...",
         u"Customize application appearance, toolbars, and menus\nCustomize", [](F& f) { f.OnCustomize(); },
         nullptr},

        {ID_VIEW_LOGFILE, u"&Logfile > &Display", u"Display logfile\nDisplay Logfile",
         [](F& f) { f.ShowLogfile(); }, [](F& f, CCmdUI& ui) { f.OnUpdateDisplayLogfile(ui); }},
        Forwarded(u"&Logfile", ForwardedCommands::LogfileSaving),
        {ID_REGISTRY_UPDATES, u"&Logfile > Registry &Updates",
         u"Include registry updates\nInclude Registry Updates",
         [](F& f) { f.OnIncludeRegistryUpdates(); }, [](F& f, CCmdUI& ui) { f.OnUpdateRegistryUpdates(ui); }},
        Forwarded(u"&Logfile", ForwardedCommands::LogfileShowing),

        {V::ID_DISPLAY_AS_HTML, u"&Reports > Display As &HTML", u"Display entries as HTML\nDisplay As HTML",
         ReportViewCommand<&V::OnDisplayAsHtml>,
         [](F& f, CCmdUI& ui) {
             // Besides having a window, the list must hold at least one row: an empty report has
             // nothing to show as HTML.
             const CReportView* pView = f.GetActiveReportView();
             ui.Enable(pView && pView->GetList()->GetItemCount() > 0);
         }},
        {ID_VIEW_COLUMN_LAYOUT, u"&Reports > Select Column &Layout",
         u"Select a new column layout\nSelect Column Layout", ReportViewCommand<&V::OnColumnLayout>,
         ReportViewEnabled},
        {ID_FIT_COLUMN_WIDTHS, u"&Reports > &Fit Column Widths to Data",
         u"Fit column widths to data\nFit Column Widths to Data", ReportViewCommand<&V::OnFitColumnWidths>,
         ReportViewEnabled},
        {ID_DISPLAY_NEW_RECORDS, u"&Reports > Display &New Records",
         u"Display new records as they are added to the database\nDisplay New Records",
         ReportViewCommand<&V::OnDisplayNewRecords>, ReportViewCheck<&V::OnUpdateDisplayNewRecords>},
        Separator(u"&Reports"),
        {R::ID_MARK_READ, u"&Reports > &Mark as Read", u"Mark selected entries as read\nMark as Read",
         RecordCommand<R::ID_MARK_READ>, RecordCommandUpdate<R::ID_MARK_READ>},
        {R::ID_MARK_ALL_READ, u"&Reports > Mark &All as Read", u"Mark all entries as read\nMark All as Read",
         RecordCommand<R::ID_MARK_ALL_READ>, RecordCommandUpdate<R::ID_MARK_ALL_READ>},
        {R::ID_DELETE_SELECTED, u"&Reports > &Delete Selected from Database",
         u"Delete the selected records from the database\nDelete Selected from Database",
         RecordCommand<R::ID_DELETE_SELECTED>, RecordCommandUpdate<R::ID_DELETE_SELECTED>},
        Separator(u"&Reports"),
        {V::ID_SHOW_DIFFERENCES, u"&Reports > Show Differences (Select &2 Entries)",
         u"Show differences (select two entries) using the diff tool\nShow Differences (Select 2 Entries)",
         RecordCommand<V::ID_SHOW_DIFFERENCES>, RecordCommandUpdate<V::ID_SHOW_DIFFERENCES>},
        {V::ID_LOOKUP_EVENT_ID, u"&Reports > Lookup &Event ID",
         u"Lookup event id using the event-id web site\nLookup Event ID", RecordCommand<V::ID_LOOKUP_EVENT_ID>,
         RecordCommandUpdate<V::ID_LOOKUP_EVENT_ID>},
        {V::ID_LOOKUP_TECHNET, u"&Reports > Lookup using Microsoft &TechNet",
         u"Lookup event if using Microsoft TechNet\nLookup using Microsoft TechNet",
         RecordCommand<V::ID_LOOKUP_TECHNET>, RecordCommandUpdate<V::ID_LOOKUP_TECHNET>},
        Separator(u"&Reports"),
        {ID_DEFAULT_LAYOUT_ALL, u"&Reports > Default La&yout > &All Data",
         u"Default layout for new windows = All Data\nDefault Layout = All Data",
         [](F& f) { f.OnDefaultLayout(PLATFORM_ALL); },
         [](F&, CCmdUI& ui) { F::OnUpdateDefaultLayout(ui); }},
        {ID_DEFAULT_LAYOUT_SNMP, u"&Reports > Default La&yout > &SNMP Traps",
         u"Default layout for new windows = SNMP Traps\nDefault Layout = SNMP Traps",
         [](F& f) { f.OnDefaultLayout(PLATFORM_SNMP); },
         [](F&, CCmdUI& ui) { F::OnUpdateDefaultLayout(ui); }},
        {ID_DEFAULT_LAYOUT_SYSLOG, u"&Reports > Default La&yout > S&yslog",
         u"Default layout for new windows = Syslog\nDefault Layout = Syslog",
         [](F& f) { f.OnDefaultLayout(PLATFORM_SYSLOG); },
         [](F&, CCmdUI& ui) { F::OnUpdateDefaultLayout(ui); }},
        {ID_DEFAULT_LAYOUT_WINDOWS, u"&Reports > Default La&yout > &Windows",
         u"Default layout for new windows = Windows\nDefault Layout = Windows",
         [](F& f) { f.OnDefaultLayout(PLATFORM_WINDOWS); },
         [](F&, CCmdUI& ui) { F::OnUpdateDefaultLayout(ui); }},

        // The texts are the product's own, misspelling included.
        {ID_EXCLUDE, u"E&xclusion > Enable", u"Exlude entries\nExclude Entries",
         ReportViewCommand<&V::OnExclude>, ReportViewCheck<&V::OnUpdateExclude>},
        {ID_ADD_TO_EXCLUSION_LIST, u"E&xclusion > Add to List", u"Add current entry to exclusion list\nAdd to List",
         ReportViewCommand<&V::OnAddToExclusionList>, ReportViewUpdate<&V::OnUpdateExclusionEdit>},
        {ID_REMOVE_FROM_EXCLUSION_LIST, u"E&xclusion > Remove From List",
         u"Remove current entry from exclusion list\nRemove from List",
         ReportViewCommand<&V::OnRemoveFromExclusionList>, ReportViewUpdate<&V::OnUpdateExclusionEdit>},
        Separator(u"E&xclusion"),
        {ID_EXCLUSION_MANAGER, u"E&xclusion > Manager", u"Exclusion list manager\nManager",
         [](F& f) { f.OnExclusionManager(); }, nullptr},

        Forwarded(u"&Query", ForwardedCommands::ReportQueries),

        {ID_ODBC_CONFIGURATION, u"&Database > &ODBC Configuration...", u"ODBC configuration\nODBC Configuration",
         [](F& f) { f.OnODBCConfiguration(); }, nullptr},
        {ID_ODBC_ADMINISTRATOR, u"&Database > ODBC Data Source &Administrator",
         u"Start the ODBC data source administrator\nODBC Data Source Administrator",
         [](F& f) { f.OnODBCAdministrator(); },
         // On while a program is set: one that is gone by now is told when the command is used.
         [](F& f, CCmdUI& ui) { ui.Enable(f.m_odbcAdministrator.IsSet()); }},
        Separator(u"&Database"),
        {ID_PURGE_OLD_RECORDS, u"&Database > &Purge Old Records...", u"Purge old records\nPurge Old Records",
         [](F& f) { f.OnPurgeOldRecords(); }, nullptr},
        {ID_DELETE_LOCAL_ENTRIES, u"&Database > &Delete Local Entries...",
         u"Delete locally loaded entries\nDelete Local Entries", [](F& f) { f.OnDeleteLocalEntries(); }, nullptr},
        Separator(u"&Database"),
        {ID_VIEW_DATABASES, u"&Database > Show &Status", u"Show database status\nShow Database Status",
         [](F& f) { f.OnShowDatabaseStatus(); },
         [](F& f, CCmdUI& ui) {
             // Always enabled. The check shows whether the databases bar is currently visible.
             ui.Enable(true);
             // GetDatabasesBar is tested before use, so a frame with no databases bar yet reads
             // unchecked instead of failing.
             ui.SetCheck(f.GetDatabasesBar() && f.GetDatabasesBar()->isVisible());
         }},
        Separator(u"&Database"),
        {ID_CHECK_DATABASE_ON_STARTUP, u"&Database > Check On S&tartup",
         u"Check database structure when starting this program\nCheck on Startup",
         [](F& f) { f.OnCheckDatabaseOnStartup(); },
         [](F&, CCmdUI& ui) { F::OnUpdateCheckDatabaseOnStartup(ui); }},

        {ID_NEW_SYSAUDIT_WINDOW, u"S&ysAudit > &New Window", u"New system auditing window\nNew Window",
         [](F& f) { f.OnNewSysAuditWindow(); }, [](F&, CCmdUI& ui) { ui.Enable(); }},
        {V::ID_LOAD_AUDIT_DATA, u"S&ysAudit > &Load Audit Data from File...", V::LOAD_AUDIT_DATA_PROMPT,
         [](F& f) { f.OnLoadAuditData(); }, nullptr},
        Separator(u"S&ysAudit"),
        Forwarded(u"S&ysAudit", ForwardedCommands::SysAuditView),

        {ID_SHOW_AGENTS, u"&Agents > &Display", u"Display Windows agents\nWindows Agents",
         [](F& f) { f.ShowAgents(); }, [](F&, CCmdUI& ui) { ui.Enable(); }},
        Separator(u"&Agents"),
        Forwarded(u"&Agents", ForwardedCommands::AgentsView),

        {ID_SERVICE_CONFIGURATION, u"&Tools > Service &Configuration",
         u"Pellion service configurations\nPellion Service Configuration",
         [](F& f) { f.OnServiceConfiguration(); }, nullptr},
        {ID_EVENT_LOG_MANAGER, u"&Tools > &Event Log Manager", u"Event Log manager\nEvent Log Manager",
         [](F& f) { f.OnEventLogManager(); }, [](F&, CCmdUI& ui) { ui.Enable(); }},
        {ID_INTERACTIVE_POLL, u"&Tools > Interactive &Poll",
         u"Interactive poll of network for event logfiles\nPoll Windows Event Logfiles",
         [](F& f) { f.OnInteractivePoll(); }, nullptr},
        {ID_LOAD_LOCAL_EVENT_LOGS, u"&Tools > &Load Local Event Logs",
         u"Load entries from the local event log\nLoad Local Event log", [](F& f) { f.OnLoadLocalEventLogs(); },
         nullptr},
        Separator(u"&Tools"),
        {ID_ADD_EVENT_LOG_RECORD, u"&Tools > Add E&vent Log Record",
         u"Add entry to the Windows event log on this system\nAdd Event Log Record",
         [](F& f) { f.OnAddEventLogRecord(); }, nullptr},
        {ID_ADD_SYSLOG_RECORD, u"&Tools > Add &Syslog Record",
         u"Add an entry to the pellion service on this system\nAdd Syslog Record",
         [](F& f) { f.OnAddSyslogRecord(); }, nullptr},
        Separator(u"&Tools"),
        {ID_USER_AUTHENTICATION, u"&Tools > User &Authentication",
         u"Enable user authentication (log on)\nUser Authentication", [](F& f) { f.OnUserAuthentication(); },
         [](F& f, CCmdUI& ui) { f.OnUpdateUserAuthentication(ui); }},
        {ID_USER_ACCOUNTS, u"&Tools > &User Accounts...", u"User account management\nUser Accounts",
         [](F& f) { f.OnUserAccounts(); }, [](F& f, CCmdUI& ui) { ui.Enable(f.m_pApp != nullptr); }},
        Separator(u"&Tools"),
        {ID_REAPPLY_DATABASE_INDICES, u"&Tools > Reapply Database &Indices...",
         u"Reapply all database indices\nReapply Database Indices",
         [](F& f) { f.OnReapplyDatabaseIndices(); }, nullptr},
        Separator(u"&Tools"),
        {ID_START_HALVANE, u"&Tools > &Halvanor", u"Start the alarm editor\nStart Halvanor",
         [](F& f) { f.OnStartAlarmEditor(); }, [](F& f, CCmdUI& ui) { ui.Enable(f.IsHalvanePresent()); }},

        {ID_WEB_REPORTS, u"We&b > Web &Reports...", u"Show web report definitions\nWeb Reports",
         [](F& f) { f.OnWebReports(); }, [](F& f, CCmdUI& ui) { ui.Enable(f.m_pApp != nullptr); }},
        {V::ID_SAVE_AS_WEB_REPORT, u"We&b > &Save As Web Report...", u"Save as web report\nSave As Web Report",
         ReportViewCommand<&V::OnSaveAsWebReport>, ReportViewEnabled},
        Separator(u"We&b"),
        {ID_WEB_BROWSE_LOCAL, u"We&b > Browse &Local", u"Browse local storage\nBrowse Local Storage",
         [](F& f) { f.OnBrowseLocal(); }, LocationStored<&CWebReportCreate::GetLocalRoot>},
        {ID_WEB_BROWSE_WEB, u"We&b > Browse &Web", u"Browse web storage\nBrowse Web Storage",
         [](F& f) { f.OnBrowseWeb(); }, LocationStored<&CWebReportFtp::GetRemoteRoot>},
        Separator(u"We&b"),
        {ID_WEB_INTERFACE_START, u"We&b > Start in &Browser",
         u"Start the web interface in HTML browser\nStart in Browser",
         [](F& f) { f.OnWebInterfaceStart(); }, nullptr},
        {ID_WEB_INTERFACE_USERS, u"We&b > Edit &User Accounts",
         u"Edit web interface user accounts\nEdit User Accounts",
         [](F& f) { f.OnWebInterfaceUsers(); }, nullptr},

        {ID_WINDOW_CASCADE, u"&Window > &Cascade", u"Arrange windows so they overlap\nCascade Windows",
         [](F& f) { f.GetMdiArea()->cascadeSubWindows(); }, nullptr},
        {ID_WINDOW_TILE_HORZ, u"&Window > &Tile", u"Arrange windows as non-overlapping tiles\nTile Windows",
         [](F& f) { f.GetMdiArea()->tileSubWindows(); }, nullptr},

        {ID_HELP_USER_GUIDE, u"&Help > &User Guide", u"The user guide (PDF format)\nUser Guide",
         [](F& f) { f.OnUserGuide(); }, nullptr},
        {ID_HELP_SYSLOG_PROTOCOL, u"&Help > &Syslog Protocol", u"The syslog protocol\nSyslog Protocol",
         [](F& f) { f.OnSyslogProtocol(); }, nullptr},
        Separator(u"&Help"),
        {ID_HELP_MAKER_HOME_PAGE, u"&Help > &Tarvex Home Page", u"Tarvex's home page\nTarvex",
         [](F& f) { f.OnMakerHomePage(); }, nullptr},
        {ID_HELP_BROWSE_DOWNLOADS, u"&Help > Browse &Downloads",
         u"Browse the downloads folder\nBrowse Downloads",
         [](F& f) { f.OnBrowseDownloads(); }, nullptr},
        {ID_HELP_DIFF_TOOL_WEB, u"&Help > &Meld on the Web",
         u"The diff tool Meld on the web\nMeld on the Web",
         [](F& f) { f.OnDiffToolWeb(); }, nullptr},
        Separator(u"&Help"),
        {ID_APP_ABOUT, u"&Help > &About...", u"Display program information, version number and copyright\nAbout",
         [](F&) { GetTheApp()->OnAppAbout(); }, nullptr},
    };
    // clang-format on
    return COMMANDS;
}

// A row with no menu path, such as the Office 2007 theme row, gives an empty list. Its action is
// then made but placed in no menu, and it stays reachable only through its ID.
QStringList CMainFrame::MenuPath(const FRAME_COMMAND& command)
{
    // For example, "&Tools > &Halvanor" gives "&Tools" and "&Halvanor": every segment but the last
    // names a menu, and the last is the entry's text.
    return command.pszMenuPath ? QString::fromUtf16(command.pszMenuPath).split(MENU_PATH_SEPARATOR)
                               : QStringList();
}

// Must run once, before anything looks up an action by ID. It returns false only when a toolbar's
// pictures cannot be loaded.
bool CMainFrame::CreateCommands()
{
    // Rows are read in table order. A menu is made when a row first names it, and later rows add
    // to its end.
    for (const FRAME_COMMAND& command : CommandTable()) {
        const QStringList astrPath = MenuPath(command);
        // Forwarded rows also have ID 0, so this test must come before the separator test.
        // Otherwise the row would become just a separator line.
        if (command.forwarded != ForwardedCommands::None) {
            AddForwardedCommands(command.forwarded, Menu(astrPath));
            continue;
        }
        // A separator's whole path is the menu. Menu() returns null for an empty path, so every
        // separator row needs one.
        if (command.nID == 0) {
            Menu(astrPath)->addSeparator();
            continue;
        }
        const QString strPromptTip =
            command.pszPromptTip ? QString::fromUtf16(command.pszPromptTip) : QString();
        // With a path, the text is its last segment: "&View > &Theme > Office 2000" gives "Office
        // 2000". Without one, the text is the second line of the prompt-tip: "Office 2007
        // theme\nOffice 2007 Theme" gives "Office 2007 Theme".
        const QString strText = astrPath.isEmpty() ? strPromptTip.section(u'\n', 1, 1) : astrPath.last();
        // The prompt-tip text is passed whole, both lines together.
        QAction* pAction = m_commands.Add(command.nID, strText, strPromptTip);
        // The row's function pointer is captured by value together with this. Each time it runs,
        // it is called on the frame.
        if (command.pHandler)
            m_commands.SetHandler(command.nID, [this, pHandler = command.pHandler] { pHandler(*this); });
        // Without an update rule, the action keeps the state the registry gave it when it was
        // added.
        if (command.pUpdate) {
            m_commands.SetUpdateHandler(
                command.nID, [this, pUpdate = command.pUpdate](CCmdUI& cmdUI) { pUpdate(*this, cmdUI); });
        }
        // The entry goes into the menu named by every segment but the last. Menu() makes any menus
        // that do not exist yet.
        if (astrPath.size() > 1)
            Menu(astrPath.mid(0, astrPath.size() - 1))->addAction(pAction);
    }
    // Set after the loop, because the action for this ID only exists once its row has been read.
    m_commands.Action(CReportView::ID_VIEW_REFRESH)->setShortcut(QKeySequence(Qt::Key_F5));
    // These three steps come after the loop because they look actions up by ID. For example,
    // GroupAppearanceEntries needs the Office 2007 action that has no menu.
    ShareReportCommandsWithSysAudit();
    GroupDefaultLayoutEntries();
    GroupAppearanceEntries();
    // Only the menus on the menu bar are passed on here, and all of them exist by now. AttachMenu
    // runs once per top-level menu.
    for (QAction* pMenu : menuBar()->actions())
        m_commands.AttachMenu(pMenu->menu());
    // Toolbars come last so that each button reuses the action its row has just made. A button
    // made earlier would get a separate, greyed action.
    return CreateToolBars();
}

QMenu* CMainFrame::Menu(const QStringList& astrMenus)
{
    // Walks the path one title at a time, starting from the menu bar, reusing a menu it finds and
    // making one it does not. An empty list returns null.
    QMenu* pParent = nullptr;
    for (const QString& strTitle : astrMenus) {
        const QList<QAction*> apItems = pParent ? pParent->actions() : menuBar()->actions();
        QMenu* pMenu = nullptr;
        for (QAction* pItem : apItems) {
            // Titles are compared exactly, mnemonic ampersand included, so "&View" and "View"
            // would become two menus. Requiring menu() keeps a plain entry with the same text from
            // being taken for a submenu.
            if (pItem->menu() && pItem->text() == strTitle) {
                pMenu = pItem->menu();
                break;
            }
        }
        if (!pMenu)
            pMenu = pParent ? pParent->addMenu(strTitle) : menuBar()->addMenu(strTitle);
        pParent = pMenu;
    }
    // This is the deepest menu of the path. For example, "&View" then "&Theme" returns the Theme
    // submenu inside View.
    return pParent;
}

void CMainFrame::AddForwardedCommands(ForwardedCommands list, QMenu* pMenu)
{
    // Each list adds its window's commands to pMenu at the point where its row stands in the
    // table.
    switch (list) {
    case ForwardedCommands::ReportQueries:
        AddReportQueryCommands(pMenu);
        break;
    case ForwardedCommands::SysAuditView:
        AddSysAuditCommands(pMenu);
        break;
    case ForwardedCommands::AgentsView:
        AddAgentsCommands(pMenu);
        break;
    // The logfile's commands are split into two lists so that the frame's own Registry Updates
    // entry sits between them: Display, Erase, Save, Registry Updates, then Refresh.
    case ForwardedCommands::LogfileSaving:
        AddLogfileCommands(pMenu, {ID_LOGFILE_ERASE, ID_LOGFILE_SAVE});
        break;
    case ForwardedCommands::LogfileShowing:
        AddLogfileCommands(pMenu, {ID_LOGFILE_REFRESH});
        break;
    // Handled only so the switch covers every value. CreateCommands never calls with None.
    case ForwardedCommands::None:
        break;
    }
}

void CMainFrame::AddLogfileCommands(QMenu* pMenu, std::initializer_list<quint32> anIDs)
{
    // The outer loop runs over the IDs asked for, so the entries follow this list's order, not the
    // order of CommandTexts. An ID with no text there adds nothing.
    for (const quint32 nID : anIDs) {
        for (const CLogfileForm::COMMAND_TEXT& command : CLogfileForm::CommandTexts()) {
            if (command.nID != nID)
                continue;
            // The frame's copy of the action takes the form's menu text and prompt-tip. The form's
            // own registry keeps the state that ForwardCommand copies.
            pMenu->addAction(m_commands.Add(nID, QString::fromUtf16(command.pszMenuText),
                                            QString::fromUtf16(command.pszPromptTip)));
            ForwardCommand(nID, [this]() -> CCommandRegistry* {
                // The current window, as for Display: the open menu may take the activation.
                const QMdiSubWindow* pFront = m_pMdiArea->currentSubWindow();
                // Only the logfile form itself may answer: it must be the current window's widget
                // and shown, not minimized. Otherwise the provider returns null, and the entry is
                // greyed and does nothing.
                const bool bInFront = m_pLogfileForm && pFront && pFront->widget() == m_pLogfileForm &&
                                      pFront->isVisible() && !pFront->isMinimized();
                return bInFront ? &m_pLogfileForm->GetCommands() : nullptr;
            });
        }
    }
}

// Joins a frame entry to the same ID in a window's registry. The provider runs on each use, so the
// entry always follows whichever window is in front now.
void CMainFrame::ForwardCommand(quint32 nID, std::function<CCommandRegistry*()> windowCommands)
{
    // The window's registry is updated before its action's enabled state is read. That way, a
    // command disabled in the window cannot be run from the frame's menu or shortcut.
    m_commands.SetHandler(nID, [nID, windowCommands] {
        if (CCommandRegistry* pCommands = windowCommands()) {
            pCommands->Update(nID);
            if (QAction* pAction = pCommands->Action(nID); pAction && pAction->isEnabled())
                pAction->trigger();
        }
    });
    // A null provider or an unknown ID leaves the entry greyed. Both the enabled state and the
    // check come from the window's own action.
    m_commands.SetUpdateHandler(nID, [nID, windowCommands](CCmdUI& cmdUI) {
        CCommandRegistry* pCommands = windowCommands();
        const QAction* pAction = pCommands ? pCommands->Action(nID) : nullptr;
        if (!pAction) {
            cmdUI.Enable(false);
            return;
        }
        pCommands->Update(nID);
        cmdUI.Enable(pAction->isEnabled());
        // The check is copied only for checkable actions, so plain commands do not become check
        // boxes in the frame's menu.
        if (pAction->isCheckable())
            cmdUI.SetCheck(pAction->isChecked());
    });
}

bool CMainFrame::CreateToolBars()
{
    for (const TOOLBAR& toolbar : TOOLBARS) {
        // The bars are made in TOOLBARS order and appended to m_apToolBars. ShowTextBelowIcons,
        // OnCustomize and OnFullScreen walk that list later.
        auto* pToolBar = new CBitmapToolBar(this);
        pToolBar->setWindowTitle(QString::fromUtf16(toolbar.pszTitle));
        // Qt's saveState and restoreState tell toolbars apart by object name, so each bar needs a
        // distinct one. ExchangeCommandBarsLayout and OnFullScreen rely on this.
        pToolBar->setObjectName(QStringLiteral("ToolBar ") + pToolBar->windowTitle());
        pToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (const TOOLBAR_BUTTON& button : toolbar.buttons) {
            const QString strCaption = QString::fromUtf16(button.pszCaption);
            // Most buttons reuse the action their row made, so the button and the menu entry share
            // one handler, one update rule and one enabled state.
            QAction* pAction = m_commands.Action(button.nID);
            // A button whose command nobody answers yet stays greyed.
            if (!pAction)
                pAction = m_commands.Add(button.nID, strCaption);
            // Icon text is what the buttons show under their pictures. Setting it here leaves the
            // entry's menu text as the row gave it.
            pAction->setIconText(strCaption);
            pToolBar->addAction(pAction);
        }
        // The pictures go to the actions, so the menus show them as well.
        pToolBar->SetImageSize(QSize(16, 16));
        // If any strip fails to load, creation stops and CreateCommands returns false. The bars
        // made before this one are already in m_apToolBars.
        if (!pToolBar->SetImages(toolbar.nIDBitmap, MAGENTA))
            return false;
        m_apToolBars.append(pToolBar);
    }
    // "Web Reports" and "Database" to the right of "Main"; "Report" to the right of "Full Screen"
    // on the row below.
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Main")));
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Web Reports")));
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Database")));
    // The break starts a second row below the first.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Full Screen")));
    // Full Screen and Report are added after the break, so they share the second row, Report to
    // the right.
    addToolBar(Qt::TopToolBarArea, GetToolBar(QStringLiteral("Report")));
    return true;
}
