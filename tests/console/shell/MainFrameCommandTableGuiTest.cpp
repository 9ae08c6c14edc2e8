/*
 * These tests check the frame's commands against a reference table: menu paths, status prompts,
 * tooltips, enabled and checked states, toolbar pictures and captions, and the prompt shown in the
 * first status pane. They also check, with the whole application started, that each window command
 * opens or brings forward its window from both the menu and the Main bar. MenuItems turns the menu
 * bar into "Menu > Item" paths, the same spelling that EXPECTED_COMMANDS uses. The first test
 * compares the two lists in order, and also requires a row for every non-zero ID in
 * CMainFrame::CommandTable. The second fixture owns a CVantrelConsoleApp, and each of its tests
 * must call InitInstance before using Frame().
 */
#include "console/shell/MainFrame.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/admin/service/ui/ServiceSheet.h"
#include "console/shell/DocTemplate.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/ResourceImages.h"
#include "tests/support/CapturedLog.h"

#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

// One row of the reference: the command ID and what a frame with no windows shows for it after an
// update pass.
struct EXPECTED_COMMAND
{
    quint32 nID;
    const char16_t* pszMenuPath; // empty: on no menu
    // Expected status tip, which is also what the first pane shows under the pointer.
    const char16_t* pszPrompt;
    // Expected tooltip.
    const char16_t* pszTip;
    // Enabled and checked states on a first start with nothing configured and no application
    // object.
    bool bEnabled;
    bool bChecked;
};

// Every command of the frame's menus, in menu order, as a frame without windows (and without an
// application object, so Web Reports is off) shows it: first start, nothing configured. A new
// command of the frame gets its row here.
// clang-format off
const EXPECTED_COMMAND EXPECTED_COMMANDS[] = {
    {32779, u"&File > &New Report", u"New report window", u"New Report", true, false},
    {32822, u"&File > &Restart", u"Restart the program", u"Restart", false, false},
    {57665, u"&File > E&xit", u"Quit the program", u"Exit", true, false},
    {32787, u"&View > &Selection Window", u"Display the selection window", u"Display Selection Window", false, false},
    {32780, u"&View > &Refresh", u"Refresh the display", u"Refresh", false, false},
    {32823, u"&View > Show &Gridlines", u"Show gridlines", u"Show Gridlines", false, false},
    {32888, u"&View > &Theme > Office 2000", u"Office 2000 theme", u"Office 2000 Theme", true, false},
    {32890, u"&View > &Theme > Office XP", u"Office CP theme", u"Office XP Theme", true, false},
    {32891, u"&View > &Theme > Native XP", u"Native XP theme", u"Native XP Theme", true, true},
    {32892, u"&View > &Theme > Windows XP", u"Windows XP theme", u"Windows XP Theme", true, false},
    {32893, u"", u"Office 2007 theme", u"Office 2007 Theme", true, false},
    {32896, u"&View > &Theme > Office 2003 > Blue", u"Office 2003 blue theme", u"Office 2003 Blue Theme", true, false},
    {32897, u"&View > &Theme > Office 2003 > Olive", u"Office 2003 olive theme", u"Office 2003 Olive Theme", true, false},
    {32898, u"&View > &Theme > Office 2003 > Metallic", u"Office 2003 metallic theme", u"Office 2003 Metallic Theme", true, false},
    {32895, u"&View > &Theme > Office 2003 > Default", u"Office 2003 default theme", u"Office 2003 Default Theme", true, false},
    {32919, u"&View > &Theme > Default", u"Default theme", u"Default Theme", true, false},
    {32885, u"&View > F&ull Screen", u"Full screen", u"Full Screen", true, false},
    {32915, u"&View > &Main Tabs > &Position > Left", u"Main tabs on left", u"Main Tabs Left", true, true},
    {32916, u"&View > &Main Tabs > &Position > Right", u"Main tabs on right", u"Main Tabs Right", true, false},
    {32917, u"&View > &Main Tabs > &Position > Top", u"Main tabs on top", u"Main Tabs Top", true, false},
    {32918, u"&View > &Main Tabs > &Position > Bottom", u"Main tabs on bottom", u"Main Tabs Bottom", true, false},
    {32927, u"&View > &Main Tabs > &Appearance > Property Page", u"", u"Property Page", true, false},
    {32926, u"&View > &Main Tabs > &Appearance > Property Page Selected", u"", u"Property Page Selected", true, false},
    {32925, u"&View > &Main Tabs > &Appearance > Property Page Flat", u"", u"Property Page Flat", true, false},
    {32924, u"&View > &Main Tabs > &Appearance > Property Page 2003", u"", u"Property Page 2003", true, true},
    {32923, u"&View > &Main Tabs > &Appearance > State Buttons", u"", u"State Buttons", true, false},
    {32922, u"&View > &Main Tabs > &Appearance > Visual Studio", u"", u"Visual Studio", true, false},
    {32921, u"&View > &Main Tabs > &Appearance > Flat", u"", u"Flat", true, false},
    {32920, u"&View > &Main Tabs > &Appearance > Excel", u"", u"Excel", true, false},
    {32928, u"&View > &Main Tabs > &Appearance > Visio", u"", u"Visio", true, false},
    {32929, u"&View > &Main Tabs > &Appearance > Visual Studio 2005", u"", u"Visual Studio 2005", true, false},
    {32930, u"&View > &Main Tabs > &Default", u"Restore default appearance and position", u"Default Appearance and Position", true, false},
    {35001, u"&View > &Customize...", u"Customize application appearance, toolbars, and menus", u"Customize", true, false},
    {32792, u"&Logfile > &Display", u"Display logfile", u"Display Logfile", true, false},
    {32796, u"&Logfile > &Erase", u"Erase all entries from the logfile", u"Erase Logfile", false, false},
    {32817, u"&Logfile > &Save to File...", u"Save to file", u"Save to File", false, false},
    {32840, u"&Logfile > Registry &Updates", u"Include registry updates", u"Include Registry Updates", true, false},
    {32815, u"&Logfile > Re&fresh", u"Refresh the logfile", u"Refresh", false, false},
    {32786, u"&Reports > Display As &HTML", u"Display entries as HTML", u"Display As HTML", false, false},
    {32785, u"&Reports > Select Column &Layout", u"Select a new column layout", u"Select Column Layout", false, false},
    {32793, u"&Reports > &Fit Column Widths to Data", u"Fit column widths to data", u"Fit Column Widths to Data", false, false},
    {32797, u"&Reports > Display &New Records", u"Display new records as they are added to the database", u"Display New Records", false, false},
    {32808, u"&Reports > &Mark as Read", u"Mark selected entries as read", u"Mark as Read", false, false},
    {32810, u"&Reports > Mark &All as Read", u"Mark all entries as read", u"Mark All as Read", false, false},
    {32781, u"&Reports > &Delete Selected from Database", u"Delete the selected records from the database", u"Delete Selected from Database", false, false},
    {32864, u"&Reports > Show Differences (Select &2 Entries)", u"Show differences (select two entries) using the diff tool", u"Show Differences (Select 2 Entries)", false, false},
    {32833, u"&Reports > Lookup &Event ID", u"Lookup event id using the event-id web site", u"Lookup Event ID", false, false},
    {32860, u"&Reports > Lookup using Microsoft &TechNet", u"Lookup event if using Microsoft TechNet", u"Lookup using Microsoft TechNet", false, false},
    {32842, u"&Reports > Default La&yout > &All Data", u"Default layout for new windows = All Data", u"Default Layout = All Data", true, true},
    {32843, u"&Reports > Default La&yout > &SNMP Traps", u"Default layout for new windows = SNMP Traps", u"Default Layout = SNMP Traps", true, false},
    {32844, u"&Reports > Default La&yout > S&yslog", u"Default layout for new windows = Syslog", u"Default Layout = Syslog", true, false},
    {32845, u"&Reports > Default La&yout > &Windows", u"Default layout for new windows = Windows", u"Default Layout = Windows", true, false},
    {32852, u"E&xclusion > Enable", u"Exlude entries", u"Exclude Entries", false, false},
    {32854, u"E&xclusion > Add to List", u"Add current entry to exclusion list", u"Add to List", false, false},
    {32856, u"E&xclusion > Remove From List", u"Remove current entry from exclusion list", u"Remove from List", false, false},
    {32857, u"E&xclusion > Manager", u"Exclusion list manager", u"Manager", true, false},
    {32836, u"&Query > New Query", u"Define a new query", u"New Query", false, false},
    {32782, u"&Query > Edit Current Query", u"Edit current query", u"Edit Current Query", false, false},
    {32788, u"&Query > Save Query", u"Save the current query", u"Save Query", false, false},
    {32801, u"&Query > Load Queries from File", u"Load queries from file", u"Load Queries from File", false, false},
    {32800, u"&Query > Save Queries to File", u"Save queries to a file", u"Save Queries to File", false, false},
    {32813, u"&Query > Windows Event Log Records", u"Display Windows event log records", u"Windows Event Log Records", false, false},
    {32812, u"&Query > Syslog Records", u"Display syslog records", u"Syslog Records", false, false},
    {32818, u"&Query > SNMP Trap Records", u"Display SNMP trap records", u"SNMP Trap Records", false, false},
    {32847, u"&Query > OpenVMS Audit Trail Records", u"OpenVMS audit trail records", u"OpenVMS Audit Trail Records", false, false},
    {32861, u"&Query > Other Log Records", u"Display Other records (ORACLE, custom logts, ...)", u"Other Log Records", false, false},
    {32835, u"&Query > All Records", u"Display all records", u"All Records", false, false},
    {32805, u"&Query > Primary Database", u"Select the primary database", u"Primary Database", false, false},
    {32806, u"&Query > Select Secondary Database", u"Select the secondary database", u"Select Secondary Database", false, false},
    {32807, u"&Query > Select Complete Database", u"Select the complete database", u"Select Complete Database", false, false},
    {32882, u"&Query > Show SQL", u"Show SQL Parameters (for performance tracing)", u"Show SQL", false, false},
    {32803, u"&Database > &ODBC Configuration...", u"ODBC configuration", u"ODBC Configuration", true, false},
    {32804, u"&Database > ODBC Data Source &Administrator", u"Start the ODBC data source administrator", u"ODBC Data Source Administrator", false, false},
    {32814, u"&Database > &Purge Old Records...", u"Purge old records", u"Purge Old Records", true, false},
    {32777, u"&Database > &Delete Local Entries...", u"Delete locally loaded entries", u"Delete Local Entries", true, false},
    {32778, u"&Database > Show &Status", u"Show database status", u"Show Database Status", true, true},
    {32932, u"&Database > Check On S&tartup", u"Check database structure when starting this program", u"Check on Startup", true, true},
    {32899, u"S&ysAudit > &New Window", u"New system auditing window", u"New Window", true, false},
    {32884, u"S&ysAudit > &Load Audit Data from File...", u"Load audit data from a file", u"Load Audit Data from File", true, false},
    {32900, u"S&ysAudit > &Report", u"Report", u"Report", false, false},
    {32901, u"S&ysAudit > Changes This &Week", u"Changes this week", u"Changes This Week", false, false},
    {32902, u"S&ysAudit > Changes This &Month", u"Changes this month", u"Changes This Month", false, false},
    {32903, u"S&ysAudit > Changes This &Year", u"Changes this year", u"Changes This Year", false, false},
    {32904, u"S&ysAudit > Select &Destination Folder...", u"Select the destination folder", u"Select Destination Folder", false, false},
    {32905, u"S&ysAudit > &Create Reports", u"Create all reports", u"Create Reports", false, false},
    {32913, u"S&ysAudit > Create Reports &using Definitions", u"Create reports using report definitions", u"Create Reports using Definitions", false, false},
    {32906, u"S&ysAudit > Report De&finitions...", u"Report definitions", u"Report Definitions", false, false},
    {32794, u"S&ysAudit > Select &All", u"Select all entries", u"Select All", false, false},
    {32799, u"S&ysAudit > D&eselect All", u"Deselect all entries", u"Deselect All", false, false},
    {32771, u"&Agents > &Display", u"Display Windows agents", u"Windows Agents", true, false},
    {32772, u"&Agents > &Add", u"Add agent definition", u"Add Agent", false, false},
    {32773, u"&Agents > D&elete", u"Delete agent definition", u"Delete Agent", false, false},
    {32775, u"&Agents > Set &Targets", u"Set target list for selected agents", u"Set Targets", false, false},
    {32774, u"&Agents > &Refresh Selected", u"Refresh selected entries", u"Refresh Selected", false, false},
    {32802, u"&Agents > Refres&h All", u"Refresh all entries", u"Refresh All", false, false},
    {32798, u"&Tools > Service &Configuration", u"Pellion service configurations", u"Pellion Service Configuration", true, false},
    {32850, u"&Tools > &Event Log Manager", u"Event Log manager", u"Event Log Manager", true, false},
    {32819, u"&Tools > Interactive &Poll", u"Interactive poll of network for event logfiles", u"Poll Windows Event Logfiles", true, false},
    {32776, u"&Tools > &Load Local Event Logs", u"Load entries from the local event log", u"Load Local Event log", true, false},
    {32795, u"&Tools > Add E&vent Log Record", u"Add entry to the Windows event log on this system", u"Add Event Log Record", true, false},
    {32811, u"&Tools > Add &Syslog Record", u"Add an entry to the pellion service on this system", u"Add Syslog Record", true, false},
    {32837, u"&Tools > User &Authentication", u"Enable user authentication (log on)", u"User Authentication", false, false},
    {32838, u"&Tools > &User Accounts...", u"User account management", u"User Accounts", false, false},
    {32851, u"&Tools > Reapply Database &Indices...", u"Reapply all database indices", u"Reapply Database Indices", true, false},
    {32846, u"&Tools > &Halvanor", u"Start the alarm editor", u"Start Halvanor", false, false},
    {32868, u"We&b > Web &Reports...", u"Show web report definitions", u"Web Reports", false, false},
    {32867, u"We&b > &Save As Web Report...", u"Save as web report", u"Save As Web Report", false, false},
    {32880, u"We&b > Browse &Local", u"Browse local storage", u"Browse Local Storage", false, false},
    {32881, u"We&b > Browse &Web", u"Browse web storage", u"Browse Web Storage", false, false},
    {32829, u"We&b > Start in &Browser", u"Start the web interface in HTML browser", u"Start in Browser", true, false},
    {32830, u"We&b > Edit &User Accounts", u"Edit web interface user accounts", u"Edit User Accounts", true, false},
    {57650, u"&Window > &Cascade", u"Arrange windows so they overlap", u"Cascade Windows", true, false},
    {57651, u"&Window > &Tile", u"Arrange windows as non-overlapping tiles", u"Tile Windows", true, false},
    {32824, u"&Help > &User Guide", u"The user guide (PDF format)", u"User Guide", true, false},
    {32825, u"&Help > &Syslog Protocol", u"The syslog protocol", u"Syslog Protocol", true, false},
    {32826, u"&Help > &Tarvex Home Page", u"Tarvex's home page", u"Tarvex", true, false},
    {32831, u"&Help > Browse &Downloads", u"Browse the downloads folder", u"Browse Downloads", true, false},
    {32866, u"&Help > &Meld on the Web", u"The diff tool Meld on the web", u"Meld on the Web", true, false},
    {57664, u"&Help > &About...", u"Display program information, version number and copyright", u"About", true, false},
};
// clang-format on

// The menu path of every item of the frame's menus, in menu order, as the command table spells it.
std::vector<std::pair<const QAction*, QString>> MenuItems(QMenuBar* pBar)
{
    // Pairs of item and path, in the order the menus show them.
    std::vector<std::pair<const QAction*, QString>> items;
    // A std::function lets the lambda call itself for submenus, which a plain auto lambda cannot
    // do.
    const std::function<void(const QList<QAction*>&, const QString&)> walk =
        [&](const QList<QAction*>& apItems, const QString& strPrefix) {
            for (const QAction* pItem : apItems) {
                // Top-level titles have no prefix, so the Office 2000 entry becomes "&View >
                // &Theme > Office 2000", with the mnemonic ampersands kept.
                const QString strPath =
                    strPrefix.isEmpty() ? pItem->text() : strPrefix + " > " + pItem->text();
                // A submenu's own entry is not recorded, only its leaves. Separators are skipped.
                if (pItem->menu())
                    walk(pItem->menu()->actions(), strPath);
                else if (!pItem->isSeparator())
                    items.emplace_back(pItem, strPath);
            }
        };
    // The walk starts from the menu bar's top-level actions, with an empty prefix.
    walk(pBar->actions(), QString());
    return items;
}

// Fixture with no extra state beyond CGuiTest.
class CMainFrameCommandTableGuiTest : public CGuiTest
{
};

TEST_F(CMainFrameCommandTableGuiTest, EveryCommandHasItsMenuPathPromptTooltipAndState)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.show();
    CCommandRegistry& commands = frame.GetCommands();
    // States are read after one update pass, the way a user would first see them.
    commands.UpdateAll();

    std::vector<std::pair<quint32, QString>> expectedItems;
    // Rows with an empty path, such as 32893, are not expected on any menu, but their prompt, tip
    // and states are still checked.
    for (const EXPECTED_COMMAND& expected : EXPECTED_COMMANDS) {
        const QString strPath = QString::fromUtf16(expected.pszMenuPath);
        if (!strPath.isEmpty())
            expectedItems.emplace_back(expected.nID, strPath);
        const QAction* pAction = commands.Action(expected.nID);
        // A missing action stops the test, since the lines after this one dereference it.
        ASSERT_NE(pAction, nullptr) << expected.nID;
        EXPECT_EQ(pAction->statusTip(), QString::fromUtf16(expected.pszPrompt)) << expected.nID;
        EXPECT_EQ(pAction->toolTip(), QString::fromUtf16(expected.pszTip)) << expected.nID;
        // The message shows the menu path, which is empty for commands that are on no menu.
        EXPECT_EQ(pAction->isEnabled(), expected.bEnabled) << strPath.toStdString();
        EXPECT_EQ(pAction->isChecked(), expected.bChecked) << strPath.toStdString();
    }
    std::vector<std::pair<quint32, QString>> items;
    // Each menu item's data holds its command ID, so it can be compared with the table's IDs.
    for (const auto& [pAction, strPath] : MenuItems(frame.menuBar()))
        items.emplace_back(pAction->data().toUInt(), strPath);
    // The comparison is ordered, so a missing, extra or moved menu item fails it.
    EXPECT_EQ(items, expectedItems);

    // The table's own rows are all covered above.
    std::set<quint32> expectedIds;
    for (const EXPECTED_COMMAND& expected : EXPECTED_COMMANDS)
        expectedIds.insert(expected.nID);
    // The other direction: every non-zero ID in the frame's own table must have a row in
    // EXPECTED_COMMANDS. Entries with ID 0 are skipped.
    for (const FRAME_COMMAND& command : CMainFrame::CommandTable()) {
        if (command.nID != 0)
            EXPECT_TRUE(expectedIds.count(command.nID)) << command.nID << " has no row here";
    }
}

// Each button shows its picture, 16 by 16, with its caption below and its tooltip from the table;
// the menus show the same picture beside the command.
TEST_F(CMainFrameCommandTableGuiTest, ToolbarButtonsShowTheirPicturesWithTheCaptionBelow)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();
    ProcessPostedEvents();
    int nButtons = 0;
    // Each bar is paired with the resource number of its picture strip, as loaded by
    // LoadBitmapResource.
    const std::pair<QString, unsigned> bars[] = {
        {"Main", 153}, {"Report", 150}, {"Database", 194}, {"Web Reports", 226}, {"Full Screen", 242}};
    for (const auto& [strBar, nStrip] : bars) {
        QToolBar* pBar = frame.GetToolBar(strBar);
        ASSERT_NE(pBar, nullptr) << strBar.toStdString();
        EXPECT_EQ(pBar->iconSize(), QSize(16, 16));
        const QImage strip = LoadBitmapResource(nStrip);
        // The strip holds 16-pixel pictures side by side, one per action, so action i uses columns
        // 16*i to 16*i+15.
        ASSERT_EQ(strip.width(), 16 * pBar->actions().size()) << "one picture per button";
        for (int i = 0; i < pBar->actions().size(); ++i) {
            QAction* pAction = pBar->actions()[i];
            const QString strButton = strBar + "/" + pAction->iconText();
            // Under the pointer a button shows its picture of the strip as drawn.
            const QImage picture = pAction->icon()
                                       .pixmap(QSize(16, 16), QIcon::Active)
                                       .toImage()
                                       .convertToFormat(QImage::Format_ARGB32);
            // The expected picture is that 16 by 16 slice of the strip, passed through MaskedImage
            // with the key shown.
            EXPECT_EQ(picture, MaskedImage(strip.copy(16 * i, 0, 16, 16), 0xFF00FF))
                << strButton.toStdString();
            // Only actions shown as a QToolButton are counted and checked for the text-under-icon
            // style.
            if (auto* pButton = qobject_cast<QToolButton*>(pBar->widgetForAction(pAction))) {
                EXPECT_EQ(pButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << strButton.toStdString();
                ++nButtons;
            }
        }
    }
    // The terms add up to 33 tool buttons across the five bars.
    EXPECT_EQ(nButtons, 11 + 16 + 3 + 2 + 1);
    const QAction* pNewReport = frame.GetCommands().Action(ID_FILE_NEW_REPORT);
    EXPECT_EQ(pNewReport->iconText(), "New Report");
    EXPECT_EQ(pNewReport->toolTip(), "New Report");
    // The poll button's short caption differs from its tooltip, which comes from the table.
    EXPECT_EQ(frame.GetCommands().Action(ID_INTERACTIVE_POLL)->iconText(), "Interactive");
    EXPECT_EQ(frame.GetCommands().Action(ID_INTERACTIVE_POLL)->toolTip(), "Poll Windows Event Logfiles");
    Screenshot(&frame);
}

// While the pointer rests on a button or a menu item, the first pane shows the command's prompt;
// when it leaves, the pane is empty again.
TEST_F(CMainFrameCommandTableGuiTest, ThePromptOfTheCommandUnderThePointerShowsInTheFirstPane)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();
    ProcessPostedEvents();

    auto* pButton = qobject_cast<QToolButton*>(
        frame.GetToolBar("Main")->widgetForAction(frame.GetCommands().Action(ID_INTERACTIVE_POLL)));
    ASSERT_NE(pButton, nullptr);
    // The enter event carries the same point in button, frame and global coordinates.
    const QPointF ptInside(pButton->rect().center());
    QEnterEvent enter(ptInside, pButton->mapTo(&frame, ptInside), pButton->mapToGlobal(ptInside));
    QApplication::sendEvent(pButton, &enter);
    // The pane shows the status tip that the table gives for the Interactive Poll command.
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Interactive poll of network for event logfiles");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pButton, &leave);
    // Leaving the button clears the pane.
    EXPECT_EQ(frame.statusBar()->currentMessage(), "");

    QMenu* pTools = nullptr;
    // Menus are found by their exact title, ampersand included.
    for (QAction* pMenu : frame.menuBar()->actions()) {
        if (pMenu->text() == "&Tools")
            pTools = pMenu->menu();
    }
    ASSERT_NE(pTools, nullptr);
    // Making the Tools title the active action opens its menu, and the wait lasts until the menu
    // is visible.
    frame.menuBar()->setActiveAction(pTools->menuAction());
    ASSERT_TRUE(WaitForEvents([&] { return pTools->isVisible(); }));
    // Highlighting an item in the open menu puts that item's prompt in the pane.
    pTools->setActiveAction(frame.GetCommands().Action(ID_EVENT_LOG_MANAGER));
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Event Log manager");
    Screenshot(&frame);
    // The menu is closed so that it does not stay open after the test.
    pTools->close();
}

// The console as it starts: the logfile window and the first report window are open.
class CMainFrameStartupCommandsGuiTest : public CGuiTest
{
protected:
    // This runs after m_app is constructed but before any test calls InitInstance. Held captured
    // log entries are dropped, and the registry is opened under the product key with the shown
    // mode.
    CMainFrameStartupCommandsGuiTest()
    {
        CCapturedLog::DiscardHeld();
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
    }

    // The main frame exists only once InitInstance has succeeded.
    CMainFrame* Frame() const { return m_app.GetMainFrame(); }

    // The item of the menu path; null when the menus have none.
    QAction* MenuItem(const QString& strPath) const
    {
        // Paths come from MenuItems, so they are spelled the way the command table spells them.
        for (const auto& [pAction, strItemPath] : MenuItems(Frame()->menuBar())) {
            if (strItemPath == strPath)
                return const_cast<QAction*>(pAction);
        }
        return nullptr;
    }

    // The top-level menu whose title matches exactly, ampersands included. Null when there is
    // none.
    QMenu* TopMenu(const QString& strTitle) const
    {
        for (QAction* pMenu : Frame()->menuBar()->actions()) {
            if (pMenu->text() == strTitle)
                return pMenu->menu();
        }
        return nullptr;
    }

    // Counts the subwindows whose template ID matches. Each subwindow is taken as a
    // CMDIChildFrame.
    int WindowCount(unsigned nTemplate) const
    {
        int nCount = 0;
        for (QMdiSubWindow* pWindow : Frame()->GetMdiArea()->subWindowList())
            nCount += static_cast<CMDIChildFrame*>(pWindow)->GetTemplateId() == nTemplate ? 1 : 0;
        return nCount;
    }

    // Built before the constructor body runs.
    CVantrelConsoleApp m_app;
};

// A window command, its menu path, the template of its window, and how many windows of that kind
// exist after each use.
struct WINDOW_COMMAND
{
    quint32 nID;
    const char* pszMenuPath;
    // Template ID that WindowCount and the front window are matched against.
    unsigned nTemplate;
    int nAfterMenu;   // windows of the kind after the menu's use
    int nAfterButton; // and after the Main bar's button's
};

// The start-up opened the logfile window and one report window. SysAudit > New Window, which opens
// one more window each time, needs the browser on a display: SysAuditWindowGuiTest.cpp.
const WINDOW_COMMAND WINDOW_COMMANDS[] = {
    {ID_SHOW_AGENTS, "&Agents > &Display", CVantrelConsoleApp::IDR_AGENTS, 1, 1},
    {ID_EVENT_LOG_MANAGER, "&Tools > &Event Log Manager", CVantrelConsoleApp::IDR_EVENTLOGMGR, 1, 1},
    {ID_FILE_NEW_REPORT, "&File > &New Report", CVantrelConsoleApp::IDR_REPORT, 2, 3},
    {ID_VIEW_LOGFILE, "&Logfile > &Display", CVantrelConsoleApp::IDR_LOGFILE, 1, 1},
};

// In the table, a count of 1 after both uses means the existing window is brought forward. Reports
// go from the start-up's one window to 2 and then 3, because each use opens a new one.
TEST_F(CMainFrameStartupCommandsGuiTest, EachWindowOpensFromItsMenuAndFromItsButton)
{
    ASSERT_TRUE(m_app.InitInstance());
    QMdiArea* pArea = Frame()->GetMdiArea();
    // After start-up, the active window is the first report window.
    QMdiSubWindow* pFirstReport = pArea->activeSubWindow();
    // The template of the front window, or 0 when none is active.
    const auto frontTemplate = [&] {
        const auto* pFront = static_cast<CMDIChildFrame*>(pArea->activeSubWindow());
        return pFront ? pFront->GetTemplateId() : 0u;
    };
    for (const WINDOW_COMMAND& command : WINDOW_COMMANDS) {
        SCOPED_TRACE(command.pszMenuPath);
        QAction* pItem = MenuItem(command.pszMenuPath);
        ASSERT_NE(pItem, nullptr);
        // The menu item and the command are the same QAction, so the Main bar's button triggers
        // that same action.
        ASSERT_EQ(pItem, Frame()->GetCommands().Action(command.nID));
        auto* pButton = qobject_cast<QToolButton*>(Frame()->GetToolBar("Main")->widgetForAction(pItem));
        ASSERT_NE(pButton, nullptr);
        // Another window is in front each time, so that showing one means bringing it forward.
        pArea->setActiveSubWindow(pFirstReport);
        pItem->trigger();
        // The menu use gives the first expected count, and its window is the one in front.
        EXPECT_EQ(WindowCount(command.nTemplate), command.nAfterMenu);
        EXPECT_EQ(frontTemplate(), command.nTemplate);
        pArea->setActiveSubWindow(pFirstReport);
        pButton->click();
        // The button use gives the second count.
        EXPECT_EQ(WindowCount(command.nTemplate), command.nAfterButton);
        EXPECT_EQ(frontTemplate(), command.nTemplate);
    }
    Screenshot(Frame());
}

// The first use creates and shows the service sheet. The button, on the same action, hides that
// same sheet and keeps the object.
TEST_F(CMainFrameStartupCommandsGuiTest, TheServiceSheetShowsFromTheMenuAndHidesFromTheButton)
{
    ASSERT_TRUE(m_app.InitInstance());
    QAction* pItem = MenuItem("&Tools > Service &Configuration");
    ASSERT_NE(pItem, nullptr);
    // No sheet exists before the first use.
    EXPECT_EQ(Frame()->GetServiceSheet(), nullptr);
    pItem->trigger();
    ASSERT_NE(Frame()->GetServiceSheet(), nullptr);
    CServiceSheet* pSheet = Frame()->GetServiceSheet();
    EXPECT_TRUE(pSheet->isVisible());
    Screenshot(pSheet);
    auto* pButton = qobject_cast<QToolButton*>(Frame()->GetToolBar("Main")->widgetForAction(pItem));
    ASSERT_NE(pButton, nullptr);
    pButton->click();
    EXPECT_EQ(Frame()->GetServiceSheet(), pSheet);
    EXPECT_FALSE(pSheet->isVisible());
}

// Display Logfile is checked only while the log is the window in front and not minimised.
TEST_F(CMainFrameStartupCommandsGuiTest, DisplayLogfileIsCheckedWhileTheLogIsInFront)
{
    ASSERT_TRUE(m_app.InitInstance());
    QAction* pDisplay = Frame()->GetCommands().Action(ID_VIEW_LOGFILE);
    // Updates only this command before reading its check.
    const auto checked = [&] {
        Frame()->GetCommands().Update(ID_VIEW_LOGFILE);
        return pDisplay->isChecked();
    };
    // The first report window is in front after the start.
    EXPECT_FALSE(checked());
    pDisplay->trigger();
    // The log form's parent widget is its MDI subwindow.
    auto* pLog = qobject_cast<QMdiSubWindow*>(Frame()->GetLogfileForm()->parentWidget());
    ASSERT_EQ(Frame()->GetMdiArea()->activeSubWindow(), pLog);
    EXPECT_TRUE(checked());
    // As the open menu shows it: the menu takes the activation, the log stays the window in front.
    QMenu* pLogfile = TopMenu("&Logfile");
    ASSERT_NE(pLogfile, nullptr);
    Frame()->menuBar()->setActiveAction(pLogfile->menuAction());
    ASSERT_TRUE(WaitForEvents([&] { return pLogfile->isVisible(); }));
    // The state is read without an explicit Update, as the open menu shows it.
    EXPECT_TRUE(pDisplay->isChecked());
    pLogfile->close();
    // A minimised log does not count as the window in front.
    pLog->showMinimized();
    EXPECT_FALSE(checked());
}

// The three menus of tools, web pages and help, open over the frame: pictures with text that reads.
TEST_F(CMainFrameStartupCommandsGuiTest, ToolsWebAndHelpMenusShowTheirPicturesAndTexts)
{
    ASSERT_TRUE(m_app.InitInstance());
    // Each menu is opened, photographed over the frame, and closed.
    for (const QString& strMenu : {"&Tools", "We&b", "&Help"}) {
        QMenu* pMenu = TopMenu(strMenu);
        ASSERT_NE(pMenu, nullptr);
        Frame()->menuBar()->setActiveAction(pMenu->menuAction());
        ASSERT_TRUE(WaitForEvents([&] { return pMenu->isVisible(); }));
        // The screenshot name drops the mnemonic ampersands, so "We&b" becomes "Web".
        Screenshot(Frame(), pMenu, QString(strMenu).remove(u'&'));
        pMenu->close();
        // The wait lasts until the menu has closed, so the next menu opens on its own.
        ASSERT_TRUE(WaitForEvents([&] { return !pMenu->isVisible(); }));
    }
    // The commands with a toolbar picture show it in the menu too.
    EXPECT_FALSE(Frame()->GetCommands().Action(ID_EVENT_LOG_MANAGER)->icon().isNull());
}

} // namespace
