/*
 * Exercises the main frame built alone with OnCreate, without starting the console app. It covers
 * the status panes and what a screen reader hears from them, the bar layout on a first start,
 * window placement saved on close and restored, and the start-up entry in the Application log. It
 * also covers the Help and Web menus, access keys and menu accessibility. Settings and the
 * registry are reached through shared instances, so a value one test writes outlives it; that is
 * why the Registry Updates toggle is set back. The prompter records message boxes and desktop
 * opens, and modal dialogs are answered from zero-delay timers.
 */
#include "console/reports/ReportView.h"
#include "console/shell/AboutDlg.h"
#include "console/shell/HelpLinks.h"
#include "console/shell/MainFrame.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "platform/hosts/HostModel.h"
#include "tests/console/shell/FakeServiceManager.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/MenuItems.h"
#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

// The constructor opens the product key's Volatile registry subkey for every test. The accessors
// reach the shared registry and client settings instances.
class CMainFrameGuiTest : public CGuiTest
{
protected:
    CMainFrameGuiTest()
    {
        Registry().Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QStringLiteral("Volatile"));
    }
    static CRegistry& Registry() { return *CRegistry::GetInstance(); }
    static CClientSettings& Settings() { return *CClientSettings::GetInstance(); }
};

TEST_F(CMainFrameGuiTest, StatusPanesShowTheCollectorServiceAndItsVolatileValues)
{
    CMainFrame frame;
    // The frame is built without showing it; the status panes already hold their start-up text.
    ASSERT_TRUE(frame.OnCreate());
    // Nothing written yet, no collector installed.
    EXPECT_EQ(frame.GetPaneText(CMainFrame::PANE_SERVICE), "Pellion Service  ");
    EXPECT_EQ(frame.GetPaneText(CMainFrame::PANE_STATUS), "Status: ");
    EXPECT_EQ(frame.GetPaneText(CMainFrame::PANE_UPDATES), "Updates: 0");
    EXPECT_EQ(frame.GetPaneText(CMainFrame::PANE_LAST_UPDATE), "Last update: ");
    QString strText;
    // Both flags start TRUE, so the checks show that GetServiceStatus cleared them.
    BOOL bStart = TRUE;
    BOOL bStop = TRUE;
    frame.GetServiceStatus(strText, bStart, bStop);
    EXPECT_FALSE(bStart);
    EXPECT_FALSE(bStop);

    // The collector runs and has written its values.
    frame.SetServiceManagerOpener(CFakeServiceManager::Opener(SERVICE_RUNNING));
    Registry().SetVolatileDWORD(QStringLiteral("ServiceMessageCount"), 1234567, TRUE);
    Registry().SetVolatileString(QStringLiteral("ServiceLastMessage"), QStringLiteral("2026-12-14 02:31:07"),
                                 TRUE);
    // Panes change only when UpdateStatusPanes runs. The count is shown with thousands separators,
    // so 1234567 becomes 1,234,567.
    frame.UpdateStatusPanes();
    EXPECT_EQ(frame.GetPaneText(CMainFrame::PANE_STATUS), "Status: Running");
    EXPECT_EQ(frame.GetPaneText(CMainFrame::PANE_UPDATES), "Updates: 1,234,567");
    EXPECT_EQ(frame.GetPaneText(CMainFrame::PANE_LAST_UPDATE), "Last update: 2026-12-14 02:31:07");
    frame.GetServiceStatus(strText, bStart, bStop);
    EXPECT_EQ(strText, "Running");
    EXPECT_FALSE(bStart);
    // A running service can be stopped but not started.
    EXPECT_TRUE(bStop);

    frame.resize(800, 600);
    frame.show();
    Screenshot(&frame);
}

// A screen reader reads each pane as it shows it, not the text that sizes the pane.
TEST_F(CMainFrameGuiTest, AScreenReaderReadsThePanesAsTheyShow)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();
    // Only the status bar's direct QLabel children are taken, in pane order, so
    // apPanes.value(nPane) is that pane's label. An index past the end yields null, which the
    // lambda reports as having no interface.
    const QList<QLabel*> apPanes = frame.statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    const auto spoken = [&](CMainFrame::StatusPane nPane) {
        QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(apPanes.value(nPane));
        return pInterface ? pInterface->text(QAccessible::Name) : QString("(no interface)");
    };
    // One label per pane; otherwise the index lookups above would read the wrong label.
    ASSERT_EQ(apPanes.size(), CMainFrame::PANE_COUNT);
    EXPECT_EQ(spoken(CMainFrame::PANE_STATUS), "Status: ");
    EXPECT_EQ(spoken(CMainFrame::PANE_UPDATES), "Updates: 0");
    EXPECT_EQ(spoken(CMainFrame::PANE_LAST_UPDATE), "Last update: ");
    // Compared trimmed, because the service pane's text carries trailing spaces.
    EXPECT_EQ(spoken(CMainFrame::PANE_SERVICE).trimmed(), "Pellion Service");

    // A stopped service, with a count written but no last-message value.
    frame.SetServiceManagerOpener(CFakeServiceManager::Opener(SERVICE_STOPPED));
    Registry().SetVolatileDWORD(QStringLiteral("ServiceMessageCount"), 12345, TRUE);
    frame.UpdateStatusPanes();
    // After the update, what the reader hears must equal the new pane text, not the text from
    // before.
    for (const CMainFrame::StatusPane nPane :
         {CMainFrame::PANE_STATUS, CMainFrame::PANE_UPDATES, CMainFrame::PANE_LAST_UPDATE})
        EXPECT_EQ(spoken(nPane), frame.GetPaneText(nPane));
    EXPECT_EQ(spoken(CMainFrame::PANE_STATUS), "Status: Stopped");
    EXPECT_EQ(spoken(CMainFrame::PANE_UPDATES), "Updates: 12,345");
}

TEST_F(CMainFrameGuiTest, BarsAreLaidOutAsOnAFirstStart)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();
    // Processes posted events so the toolbar layout is settled before any positions are read.
    ProcessPostedEvents();

    // Bars are found by their window titles; an unknown title gives null, which the loop below
    // rejects.
    QToolBar* pMain = frame.GetToolBar("Main");
    QToolBar* pWeb = frame.GetToolBar("Web Reports");
    QToolBar* pDatabase = frame.GetToolBar("Database");
    QToolBar* pReport = frame.GetToolBar("Report");
    QToolBar* pFullScreen = frame.GetToolBar("Full Screen");
    for (QToolBar* pToolBar : {pMain, pWeb, pDatabase, pReport, pFullScreen})
        ASSERT_NE(pToolBar, nullptr);
    // "Web Reports" right of "Main", "Database" right of "Web Reports", on one row; "Report" below.
    EXPECT_EQ(pWeb->y(), pMain->y());
    EXPECT_EQ(pDatabase->y(), pMain->y());
    EXPECT_GT(pWeb->x(), pMain->x());
    EXPECT_GT(pDatabase->x(), pWeb->x());
    EXPECT_GT(pReport->y(), pMain->y());
    // The five bars show, "Report" right of "Full Screen" on the row below.
    for (QToolBar* pToolBar : {pMain, pWeb, pDatabase, pReport, pFullScreen})
        EXPECT_TRUE(pToolBar->isVisible()) << pToolBar->windowTitle().toStdString();
    EXPECT_EQ(pReport->y(), pFullScreen->y());
    EXPECT_GT(pReport->x(), pFullScreen->x());
    // On a first start the Databases bar docks at the bottom with that title.
    EXPECT_EQ(frame.dockWidgetArea(frame.GetDatabasesBar()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(frame.GetDatabasesBar()->windowTitle(), "Databases");

    // Buttons carry their captions; a command that nothing answers yet cannot be pressed, and the
    // alarm editor's button stays off without its program.
    EXPECT_EQ(frame.GetCommands().Action(ID_FILE_NEW_REPORT)->iconText(), "New Report");
    // New Report has a handler, so its action is enabled and sits on the Main bar.
    EXPECT_TRUE(frame.GetCommands().Action(ID_FILE_NEW_REPORT)->isEnabled());
    EXPECT_TRUE(pMain->actions().contains(frame.GetCommands().Action(ID_FILE_NEW_REPORT)));
    EXPECT_FALSE(frame.GetCommands().Action(32805)->isEnabled());
    EXPECT_FALSE(frame.IsHalvanePresent());
    EXPECT_FALSE(frame.GetCommands().Action(ID_START_HALVANE)->isEnabled());

    // The first frame made stores the All Data layout as the default for new report windows.
    EXPECT_EQ(Settings().GetInt("CMainFrame::DefaultLayout", 0), 9);
}

TEST_F(CMainFrameGuiTest, PlacementIsSavedOnCloseAndARectangleWithoutSizeIsIgnored)
{
    {
        // The frame is destroyed at the end of this block, after close() has written its
        // placement.
        CMainFrame frame;
        ASSERT_TRUE(frame.OnCreate());
        frame.setGeometry(40, 50, 600, 400);
        frame.show();
        frame.close();
    }
    // The default of 1 for Zoomed shows that 0 was actually written. The control bar state must
    // also have been saved.
    EXPECT_EQ(Settings().GetRect("Main Frame Size", QRect()), QRect(40, 50, 600, 400));
    EXPECT_EQ(Settings().GetInt("Main Frame Zoomed", 1), 0);
    EXPECT_FALSE(Settings().GetString("Control Bar State 002").isEmpty());

    struct Case
    {
        QRect rcStored;
        QRect rcExpected; // where the frame is afterwards
    };
    const QRect rcBefore(10, 20, 300, 200);
    // A stored rectangle with zero width or zero height is ignored and the frame keeps rcBefore; a
    // full rectangle moves the frame to it.
    const Case cases[] = {
        {QRect(40, 50, 600, 400), QRect(40, 50, 600, 400)},
        {QRect(40, 50, 0, 400), rcBefore},
        {QRect(40, 50, 600, 0), rcBefore},
    };
    // Each case stores its rectangle and builds a new frame. The frame is placed at rcBefore
    // before restoring, so an ignored rectangle leaves that geometry unchanged.
    for (const Case& c : cases) {
        Settings().SetRect("Main Frame Size", c.rcStored);
        CMainFrame frame;
        ASSERT_TRUE(frame.OnCreate());
        frame.setGeometry(rcBefore);
        // Starts true, so the check shows that RestoreWindowPlacement set it false.
        bool bMaximised = true;
        frame.RestoreWindowPlacement(bMaximised);
        EXPECT_FALSE(bMaximised);
        EXPECT_EQ(frame.geometry(), c.rcExpected) << ::testing::PrintToString(c.rcStored);
    }
}

TEST_F(CMainFrameGuiTest, CreationWritesTheStartupEntryToTheApplicationLog)
{
    // Creates the Application log of the computer named "." so the frame has a log to write its
    // start-up entry to.
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    // The fake clock fixes the time that appears in the entry's text.
    CFakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(2, 31, 7)));
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());

    const std::vector<EventLogRecord> records =
        ReadEventLog(QStringLiteral("."), QStringLiteral("Application"));
    // OnCreate alone writes exactly one record.
    ASSERT_EQ(records.size(), 1u);
    const EventLogRecord& record = records.front();
    EXPECT_EQ(record.strSource, "TarvexCorvane");
    EXPECT_EQ(record.nEventType, EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(record.nEventCategory, 1);
    EXPECT_EQ(record.nEventId, 10u);
    // The text joins the fake clock's time with the local computer name and the current user name,
    // separated by a backslash.
    EXPECT_EQ(record.astrStrings,
              QStringList({"Startup at 2026-12-14 02:31:07, Windows user " + Hosts::LocalComputerName() +
                           "\\" + Hosts::CurrentUserName()}));
}

} // namespace

TEST_F(CMainFrameGuiTest, HelpMenuOpensTheAboutBoxModally)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    // The About command is looked up by ID and must carry its menu text.
    QAction* pAbout = frame.GetCommands().Action(ID_APP_ABOUT);
    ASSERT_NE(pAbout, nullptr);
    EXPECT_EQ(pAbout->text(), "&About...");

    bool bShownModally = false;
    // Runs inside the About box's modal loop. Rejecting the box ends that loop so trigger()
    // returns; a null dialog leaves the flag false.
    QTimer::singleShot(0, [&bShownModally] {
        auto* pDialog = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        bShownModally = pDialog != nullptr;
        if (pDialog)
            pDialog->reject();
    });
    pAbout->trigger();
    EXPECT_TRUE(bShownModally);
}

// The Web menu opens the newest site of the last web-report run, here and on the web server; before
// any run there is nothing to open.
TEST_F(CMainFrameGuiTest, WebMenuBrowsesTheLastSiteLocallyAndOnTheWebServer)
{
    // Empty roots for both settings mean no web-report run has happened, so both browse commands
    // should end up disabled.
    Settings().SetString(QStringLiteral("CWebReportCreate::LocalRoot"), QString());
    Settings().SetString(QStringLiteral("CWebReportCreate::RemoteRoot"), QString());
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    QStringList astrMenus;
    QMenu* pWeb = nullptr;
    for (QAction* pMenu : frame.menuBar()->actions()) {
        astrMenus.append(pMenu->text());
        if (pMenu->text() == "We&b")
            pWeb = pMenu->menu();
    }
    ASSERT_NE(pWeb, nullptr);
    // The Web menu sits directly before the Window menu.
    EXPECT_EQ(astrMenus.indexOf("We&b") + 1, astrMenus.indexOf("&Window"));
    QAction* pLocal = frame.GetCommands().Action(ID_WEB_BROWSE_LOCAL);
    QAction* pRemote = frame.GetCommands().Action(ID_WEB_BROWSE_WEB);
    QAction* pSheet = frame.GetCommands().Action(ID_WEB_REPORTS);
    QAction* pSave = frame.GetCommands().Action(CReportView::ID_SAVE_AS_WEB_REPORT);
    const QList<QAction*> apWeb = pWeb->actions();
    // Eight entries: six commands in three pairs, with separators at indexes 2 and 5.
    ASSERT_EQ(apWeb.size(), 8);
    EXPECT_EQ(
        QList<QAction*>({apWeb[0], apWeb[1], apWeb[3], apWeb[4], apWeb[6], apWeb[7]}),
        QList<QAction*>({pSheet, pSave, pLocal, pRemote, frame.GetCommands().Action(ID_WEB_INTERFACE_START),
                         frame.GetCommands().Action(ID_WEB_INTERFACE_USERS)}));
    EXPECT_TRUE(apWeb[2]->isSeparator());
    EXPECT_TRUE(apWeb[5]->isSeparator());
    // No report window in front.
    frame.GetCommands().Update(CReportView::ID_SAVE_AS_WEB_REPORT);
    EXPECT_FALSE(pSave->isEnabled());
    EXPECT_EQ(pLocal->statusTip(), "Browse local storage");
    frame.GetCommands().Update(ID_WEB_BROWSE_LOCAL);
    frame.GetCommands().Update(ID_WEB_BROWSE_WEB);
    EXPECT_FALSE(pLocal->isEnabled());
    EXPECT_FALSE(pRemote->isEnabled());

    // An empty page is created in the temp folder so that the local root names a file that exists.
    const QString strRootPage = CAppPaths::GetInstance().GetTempFolder() + "/WebReports/report.htm";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strRootPage).absolutePath()));
    QFile rootPage(strRootPage);
    ASSERT_TRUE(rootPage.open(QIODevice::WriteOnly));
    rootPage.close();
    Settings().SetString(QStringLiteral("CWebReportCreate::LocalRoot"), strRootPage);
    Settings().SetString(QStringLiteral("CWebReportCreate::RemoteRoot"),
                         QStringLiteral("http://web.example/WebReports/report.htm"));
    // Once both roots are set, updating the commands enables them.
    frame.GetCommands().Update(ID_WEB_BROWSE_LOCAL);
    frame.GetCommands().Update(ID_WEB_BROWSE_WEB);
    ASSERT_TRUE(pLocal->isEnabled());
    ASSERT_TRUE(pRemote->isEnabled());
    pLocal->trigger();
    pRemote->trigger();
    // Each trigger hands its root to the desktop open in order: the local path first, then the
    // remote address.
    EXPECT_EQ(Prompter().Opened(), QStringList({strRootPage, "http://web.example/WebReports/report.htm"}));
}

// The build prints the guide into its programs' folder (build/bin/); this test program's folder
// (build/tests/) gets a stand-in file only while the test needs one. The installed data folder,
// looked in first, has none here.
TEST_F(CMainFrameGuiTest, HelpUserGuideOpensThePdfOfTheProgramFolderOrSaysItIsMissing)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    QAction* pUserGuide = nullptr;
    for (QAction* pMenu : frame.menuBar()->actions()) {
        if (pMenu->text() == "&Help")
            pUserGuide = pMenu->menu()->actions().value(0);
    }
    // The first entry of the Help menu must be the User Guide command itself.
    ASSERT_EQ(pUserGuide, frame.GetCommands().Action(ID_HELP_USER_GUIDE));
    EXPECT_EQ(pUserGuide->text(), "&User Guide");
    EXPECT_EQ(pUserGuide->statusTip(), "The user guide (PDF format)");
    const QString strGuide = CAppPaths::GetInstance().GetProgramFolder() + "TarvexVantrel.pdf";
    // The prefix of the error text shown when the desktop cannot open the file.
    const QString strError = "Error opening \"" + strGuide + "\" -\n \n";
    QFile::remove(strGuide); // left by an interrupted run

    // Missing: the user is told where it was looked for, and nothing is handed to the desktop.
    pUserGuide->trigger();
    // Exactly one prompt: the missing-file text, with an OK button and an error icon.
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Error");
    EXPECT_EQ(Prompter().Prompts()[0].strText, CHelpFiles::MissingText("TarvexVantrel.pdf"));
    EXPECT_EQ(Prompter().Prompts()[0].nType, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(Prompter().Opened().isEmpty());

    // Present: the desktop opens that very file; when it has no program for it, the box says so.
    QFile standIn(strGuide);
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    // The scope guard removes the file whenever the test leaves, including after an ASSERT returns
    // early.
    const auto removeStandIn = qScopeGuard([&standIn] { standIn.remove(); });
    standIn.write("%PDF-1.4\n");
    standIn.close();
    pUserGuide->trigger();
    EXPECT_EQ(Prompter().Opened(), QStringList{strGuide});
    // A successful open adds no prompt, so the count stays at one.
    EXPECT_EQ(Prompter().Prompts().size(), 1);

    // Makes the next desktop open fail, which must add a second prompt that starts with the error
    // prefix.
    Prompter().SetOpenResult(false);
    pUserGuide->trigger();
    ASSERT_EQ(Prompter().Prompts().size(), 2);
    EXPECT_TRUE(Prompter().Prompts()[1].strText.startsWith(strError + "There is no application associated"))
        << Prompter().Prompts()[1].strText.toStdString();
}

// Each entry of a menu is reached by its own key: no two entries of one menu (the menu bar, each menu
// and each submenu) share an access key, and the commands keep the keys their documentation gives.
TEST_F(CMainFrameGuiTest, NoTwoEntriesOfAMenuShareAnAccessKey)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    QStringList astrClashes;
    int nKeys = 0;
    // Declared as a std::function so the lambda can call itself by name for submenus. Each call
    // has its own map, so keys are compared only among entries of one menu.
    const std::function<void(const QString&, const QList<QAction*>&)> check =
        [&](const QString& strMenu, const QList<QAction*>& apActions) {
            QMap<QKeySequence, QString> mapTaken;
            for (const QAction* pAction : apActions) {
                // Separators and hidden entries take part in no key check.
                if (pAction->isSeparator() || !pAction->isVisible())
                    continue;
                // mnemonic() gives the Alt sequence for the character after the ampersand, or an
                // empty sequence when the text has none. Entries without a key are not counted.
                if (const QKeySequence key = QKeySequence::mnemonic(pAction->text()); !key.isEmpty()) {
                    ++nKeys;
                    if (mapTaken.contains(key))
                        astrClashes << QStringLiteral("%1: \"%2\" and \"%3\"")
                                           .arg(strMenu, mapTaken[key], pAction->text());
                    else
                        mapTaken.insert(key, pAction->text());
                }
                // A submenu's entries form their own group, labelled by the path that leads to
                // them.
                if (pAction->menu())
                    check(strMenu + " > " + pAction->text(), pAction->menu()->actions());
            }
        };
    check(QStringLiteral("menu bar"), frame.menuBar()->actions());
    // More than 80 keys shows the walk actually reached the menus.
    EXPECT_GT(nKeys, 80);
    EXPECT_TRUE(astrClashes.isEmpty()) << astrClashes.join(u'\n').toStdString();
    // These entries must keep their documented access keys.
    EXPECT_NE(FindMenuItem(frame.menuBar(), u"&Tools", u"Service &Configuration"), nullptr);
    EXPECT_NE(FindMenuItem(frame.menuBar(), u"&Logfile", u"Registry &Updates"), nullptr);
    EXPECT_NE(FindMenuItem(frame.menuBar(), u"We&b", u"Web &Reports..."), nullptr);
}

// A screen reader hears each checkable command of the menus as a check box (a radio button where
// one of a group is checked) with its check, the other entries as menu items, and toggles a command
// as a click does. Each toolbar's overflow button has a name.
TEST_F(CMainFrameGuiTest, AScreenReaderHearsCheckableCommandsAndNamesTheOverflowButtons)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();
    int nCheckable = 0;
    // Walks each menu through its accessible interface, expecting child i to match action i.
    // Separators must read as separators, and checkable entries without a submenu as radio buttons
    // in an exclusive group or check boxes otherwise. Every other entry reads as a menu item.
    const std::function<void(QMenu*)> check = [&](QMenu* pMenu) {
        QAccessibleInterface* pMenuItems = QAccessible::queryAccessibleInterface(pMenu);
        ASSERT_NE(pMenuItems, nullptr);
        const QList<QAction*> apActions = pMenu->actions();
        ASSERT_EQ(pMenuItems->childCount(), apActions.size());
        for (int i = 0; i < apActions.size(); ++i) {
            const QAction* pAction = apActions[i];
            SCOPED_TRACE(pAction->text().toStdString());
            QAccessibleInterface* pItem = pMenuItems->child(i);
            ASSERT_NE(pItem, nullptr);
            EXPECT_EQ(pMenuItems->indexOfChild(pItem), i);
            QAccessible::Role expected = QAccessible::MenuItem;
            if (pAction->isSeparator())
                expected = QAccessible::Separator;
            else if (pAction->isCheckable() && !pAction->menu())
                expected = pAction->actionGroup() && pAction->actionGroup()->isExclusive()
                               ? QAccessible::RadioButton
                               : QAccessible::CheckBox;
            EXPECT_EQ(pItem->role(), expected);
            // The accessible checkable and checked states must mirror the action's own.
            EXPECT_EQ(pItem->state().checkable, pAction->isCheckable());
            EXPECT_EQ(pItem->state().checked, pAction->isChecked());
            nCheckable += pAction->isCheckable() ? 1 : 0;
            if (pAction->menu())
                check(pAction->menu());
        }
    };
    for (QAction* pTop : frame.menuBar()->actions()) {
        if (pTop->menu())
            check(pTop->menu());
    }
    // More than 20 checkable entries shows the walk reached the menus that hold them.
    EXPECT_GT(nCheckable, 20);

    QAction* pRegistryUpdates = FindMenuItem(frame.menuBar(), u"&Logfile", u"Registry &Updates");
    ASSERT_NE(pRegistryUpdates, nullptr);
    // Starts from off, so the first toggle turns it on.
    ASSERT_FALSE(frame.IsRegInfo());
    QAccessibleInterface* pItem = QAccessible::queryAccessibleInterface(pRegistryUpdates);
    // Toggling through the accessible interface must work as a click would: it flips the frame's
    // flag, stores it in settings and shows the item checked.
    ASSERT_TRUE(AccessibleToggle(pItem));
    EXPECT_TRUE(frame.IsRegInfo());
    EXPECT_TRUE(Settings().GetBool(QStringLiteral("CMainFrame::m_bRegInfo"), FALSE));
    EXPECT_TRUE(pItem->state().checked);
    // And back, which also leaves the registry's messages off for the tests that follow.
    ASSERT_TRUE(AccessibleToggle(pItem));
    EXPECT_FALSE(frame.IsRegInfo());
    EXPECT_FALSE(pItem->state().checked);

    // At least the five bars laid out on a first start.
    const QList<QToolBar*> apBars = frame.findChildren<QToolBar*>();
    ASSERT_GE(apBars.size(), 5);
    for (QToolBar* pBar : apBars) {
        // Qt names each toolbar's extension button qt_toolbar_ext_button. Each one must give a
        // screen reader the name More Buttons.
        auto* pOverflow = pBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(pOverflow, nullptr) << pBar->windowTitle().toStdString();
        QAccessibleInterface* pButton = QAccessible::queryAccessibleInterface(pOverflow);
        EXPECT_EQ(pButton->text(QAccessible::Name), "More Buttons") << pBar->windowTitle().toStdString();
    }
}
