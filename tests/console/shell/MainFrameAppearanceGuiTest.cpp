/*
 * These GUI tests check how the main frame looks and how it keeps its look: full screen, paint and
 * system themes, tab position and appearance, the Customize dialog, the empty MDI background, and
 * Cascade and Tile. Each test builds a CMainFrame and calls OnCreate before show. It drives
 * commands with GetCommands().Action(id)->trigger() and reads the results from checked states,
 * widgets, the application style and palette, and the process-wide CClientSettings. Settings
 * outlive a frame, so some tests close one frame and build a second to see what was saved.
 * ProcessPostedEvents runs after showing and after each state change, so that queued layout and
 * geometry work is done before the checks.
 */
#include "Common/ClientSettings.h"
#include "console/shell/CustomisePageHelp.h"
#include "console/shell/CustomizeDialog.h"
#include "console/shell/MainFrame.h"
#include "console/shell/Themes.h"
#include "console/ui/MDIBackground.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Settings key of the frame's saved normal bar layout. CustomizeSavesTheLayoutAtOnce expects it to
// be non-empty right after the dialog is accepted, and the fixture's destructor empties it.
const char* const LAYOUT_VALUE = "CodejockCommandBars\\NormalLayout";

// Fixture for the appearance tests. Its destructor writes the first-start values back to the
// shared settings and to the application theme, so each test starts the same way whatever ran
// before it.
class CMainFrameAppearanceGuiTest : public CGuiTest
{
protected:
    // The settings are the process's: the next test starts from the defaults again.
    ~CMainFrameAppearanceGuiTest() override
    {
        CClientSettings& settings = *CClientSettings::GetInstance();
        // Paint theme 4 with system theme 6 is what a first start shows: the second test asserts
        // paint theme 4 with Native XP checked, and the Default theme command returns to 4 and 6.
        settings.SetInt(QStringLiteral("CMainFrame::paintTheme"), 4);
        settings.SetInt(QStringLiteral("CMainFrame::systemTheme"), 6);
        // Tab position 1 and appearance style 3 are what Main Tabs > Default restores, as the
        // second test's final checks assert.
        settings.SetInt(QStringLiteral("CMainFrame::tabPosition"), 1);
        settings.SetInt(QStringLiteral("CMainFrame::appearanceStyle"), 3);
        // Empty strings clear both saved bar layouts, so the next frame starts from its built-in
        // layout.
        settings.SetString(QString::fromLatin1(LAYOUT_VALUE), QString());
        settings.SetString(QStringLiteral("Control Bar State 002"), QString());
        // Themes change the application-wide style and palette, not just the settings, so these
        // are applied again here as well.
        ApplyCommandBarsTheme(4, 6);
    }

    // Titles of the visible toolbars and dock widgets. They are sorted so that the comparison does
    // not depend on the order in which the frame created its bars.
    static QStringList VisibleBars(const CMainFrame& frame)
    {
        QStringList astrBars;
        for (QToolBar* pBar : frame.findChildren<QToolBar*>()) {
            if (pBar->isVisible())
                astrBars.append(pBar->windowTitle());
        }
        for (QDockWidget* pDock : frame.findChildren<QDockWidget*>()) {
            if (pDock->isVisible())
                astrBars.append(pDock->windowTitle());
        }
        astrBars.sort();
        return astrBars;
    }

    // Refreshes every command's state before reading, so the result follows the frame's present
    // state and not a value set at some earlier moment.
    static bool Checked(CMainFrame& frame, quint32 nID)
    {
        frame.GetCommands().UpdateAll();
        return frame.GetCommands().Action(nID)->isChecked();
    }
};

// Full screen keeps the menu bar and the Full Screen bar and hides every other bar and the status
// bar. Leaving it restores the earlier bars and geometry, and bars shown while in full screen
// return the next time it is entered.
TEST_F(CMainFrameAppearanceGuiTest, FullScreenKeepsMenuAndItsBarAndGivesTheLayoutBack)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.setGeometry(40, 30, 700, 500);
    frame.show();
    ProcessPostedEvents();
    const QRect rcNormal = frame.geometry();
    const QStringList astrNormal = VisibleBars(frame);
    // The six bars of a first start, in sorted order.
    ASSERT_EQ(astrNormal,
              QStringList({"Database", "Databases", "Full Screen", "Main", "Report", "Web Reports"}));

    // 32885 is View > Full Screen in the command table, and it is checked while the mode is on.
    frame.GetCommands().Action(32885)->trigger();
    ProcessPostedEvents();
    EXPECT_TRUE(frame.IsFullScreen());
    EXPECT_TRUE(Checked(frame, 32885));
    EXPECT_EQ(VisibleBars(frame), QStringList({"Full Screen"}));
    EXPECT_TRUE(frame.menuBar()->isVisible());
    EXPECT_FALSE(frame.statusBar()->isVisible());
    EXPECT_TRUE(frame.windowState() & Qt::WindowFullScreen);
    // The window covers the whole screen it is on.
    EXPECT_EQ(frame.geometry(), frame.screen()->geometry());
    Screenshot(&frame);

    // A bar shown in full screen is there again the next time.
    frame.GetToolBar("Main")->show();
    // Calling OnFullScreen directly toggles the mode just as the command does.
    frame.OnFullScreen();
    ProcessPostedEvents();
    EXPECT_FALSE(frame.IsFullScreen());
    // Main, shown while in full screen, does not carry over into the normal layout.
    EXPECT_EQ(VisibleBars(frame), astrNormal);
    EXPECT_TRUE(frame.statusBar()->isVisible());
    // The geometry before full screen comes back exactly.
    EXPECT_EQ(frame.geometry(), rcNormal);

    frame.OnFullScreen();
    ProcessPostedEvents();
    // Entering again brings back the remembered Main bar next to Full Screen.
    EXPECT_EQ(VisibleBars(frame), QStringList({"Full Screen", "Main"}));

    // Closing in full screen saves the normal layout.
    frame.close();
    // Closing leaves full screen first, so the layout saved on close is the normal one.
    EXPECT_FALSE(frame.IsFullScreen());
    CMainFrame next;
    ASSERT_TRUE(next.OnCreate());
    // LoadBarState reads the layout saved on close: the new frame shows the normal bars, not the
    // full-screen set.
    next.LoadBarState();
    next.show();
    ProcessPostedEvents();
    EXPECT_EQ(VisibleBars(next), astrNormal);
}

// The first frame, in its own scope, picks a theme, tab position, tab appearance and hidden bar
// and then closes. The second frame must come back with every one of these choices.
TEST_F(CMainFrameAppearanceGuiTest, ThemeTabsAndBarsSurviveANewFrame)
{
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.OnCreate());
        frame.show();
        EXPECT_EQ(frame.GetPaintTheme(), 4) << "native is the first start's theme";
        EXPECT_TRUE(Checked(frame, 32891));
        frame.GetCommands().Action(32898)->trigger(); // Office 2003 metallic
        frame.GetCommands().Action(32917)->trigger(); // tabs on top
        frame.GetCommands().Action(32920)->trigger(); // Excel tabs
        frame.GetToolBar("Report")->hide();
        frame.close();
    }
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.LoadBarState();
    frame.resize(700, 500);
    frame.show();
    ProcessPostedEvents();
    // The metallic Office 2003 theme maps to paint theme 2 and system theme 3.
    EXPECT_EQ(frame.GetPaintTheme(), 2);
    EXPECT_EQ(frame.GetSystemTheme(), 3);
    // That theme uses the Fusion style, with the window colour that ThemeLook gives for 2 and 3.
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), ThemeLook(2, 3).window.value());
    // Top tabs are position 0 (North), and Excel tabs are appearance 7 with the Triangular shape.
    EXPECT_TRUE(frame.IsTabPosition(0));
    EXPECT_EQ(frame.GetMdiArea()->tabPosition(), QTabWidget::North);
    EXPECT_TRUE(frame.IsTabAppearance(7));
    EXPECT_EQ(frame.GetMdiArea()->tabShape(), QTabWidget::Triangular);
    EXPECT_FALSE(frame.GetToolBar("Report")->isVisible());
    EXPECT_TRUE(frame.GetToolBar("Main")->isVisible());
    // Only the chosen theme entry is checked after the reload.
    for (quint32 nID : {32888u, 32890u, 32891u, 32892u, 32893u, 32896u, 32897u, 32895u})
        EXPECT_FALSE(Checked(frame, nID)) << nID;
    EXPECT_TRUE(Checked(frame, 32898));
    Screenshot(&frame);

    // Office 2003 Default keeps the system's scheme 6, so its own check never shows.
    frame.GetCommands().Action(32895)->trigger();
    // The system theme goes back to 6 while 32895's check stays off.
    EXPECT_EQ(frame.GetSystemTheme(), 6);
    EXPECT_FALSE(Checked(frame, 32895));
    // Default is Native XP.
    frame.GetCommands().Action(32919)->trigger();
    EXPECT_EQ(frame.GetPaintTheme(), 4);
    EXPECT_EQ(frame.GetSystemTheme(), 6);
    EXPECT_TRUE(Checked(frame, 32891));
    // The Default theme uses the style's own standard palette, with no themed colours.
    EXPECT_EQ(QApplication::palette(), QApplication::style()->standardPalette());

    // Each appearance checks exactly its own entry; Default gives Property Page 2003 on the left.
    const quint32 anAppearances[] = {32927, 32926, 32925, 32924, 32923, 32922, 32921, 32920, 32928, 32929};
    // For every appearance entry, all ten entries are checked, so each choice must clear every
    // other check: 100 comparisons in all.
    for (quint32 nID : anAppearances) {
        frame.GetCommands().Action(nID)->trigger();
        for (quint32 nOther : anAppearances)
            EXPECT_EQ(Checked(frame, nOther), nOther == nID) << nID << " " << nOther;
    }
    // 32930, Main Tabs > Default, restores appearance 3 (Property Page 2003, 32924) and position 1
    // (Left, 32915), and writes both values to the settings.
    frame.GetCommands().Action(32930)->trigger();
    EXPECT_TRUE(frame.IsTabAppearance(3));
    EXPECT_TRUE(frame.IsTabPosition(1));
    EXPECT_TRUE(Checked(frame, 32924));
    EXPECT_TRUE(Checked(frame, 32915));
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt("CMainFrame::appearanceStyle", -1), 3);
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt("CMainFrame::tabPosition", -1), 1);
}

// The themes, the tab positions and the tab appearances are each one choice of many: a screen reader
// hears each entry as a radio button, and choosing one, by the screen reader's Toggle as by a click,
// applies it and leaves it the only one of its set checked; choosing it again changes nothing.
TEST_F(CMainFrameAppearanceGuiTest, ThemesAndTabChoicesAreReadAsRadioButtons)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.show();
    // Each set has a trace name, its member IDs, the entry to choose, and a predicate that tells
    // whether that choice took effect on the frame.
    const struct
    {
        const char* pszName;
        std::vector<quint32> anIDs;
        quint32 nChoice;
        // The predicates capture the frame by reference and read it at call time, after each
        // toggle.
        std::function<bool()> applied;
    } sets[] = {
        {"themes",
         {32888, 32890, 32891, 32892, 32896, 32897, 32898, 32895},
         32897,
         [&] { return frame.GetPaintTheme() == 2 && frame.GetSystemTheme() == 2; }},
        {"tab positions", {32915, 32916, 32917, 32918}, 32918, [&] { return frame.IsTabPosition(2); }},
        {"tab appearances",
         {32927, 32926, 32925, 32924, 32923, 32922, 32921, 32920, 32928, 32929},
         32921,
         [&] { return frame.IsTabAppearance(6); }},
    };
    for (const auto& c : sets) {
        SCOPED_TRACE(c.pszName);
        // Command states are refreshed before the accessible roles are queried.
        frame.GetCommands().UpdateAll();
        for (const quint32 nID : c.anIDs) {
            // The accessible interface is the QAction's own, so the role is the one assistive
            // tools see for the menu entry.
            QAccessibleInterface* pItem =
                QAccessible::queryAccessibleInterface(frame.GetCommands().Action(nID));
            ASSERT_NE(pItem, nullptr);
            EXPECT_EQ(pItem->role(), QAccessible::RadioButton) << nID;
        }
        // Two passes: the second Toggle of an entry that is already checked must leave it applied
        // and still the only one checked, not uncheck it as it would a check box.
        for (int nTimes = 0; nTimes < 2; ++nTimes) {
            ASSERT_TRUE(AccessibleToggle(
                QAccessible::queryAccessibleInterface(frame.GetCommands().Action(c.nChoice))));
            EXPECT_TRUE(c.applied());
            for (const quint32 nID : c.anIDs)
                EXPECT_EQ(Checked(frame, nID), nID == c.nChoice)
                    << nID << ", chosen " << nTimes + 1 << " times";
        }
    }
}

// Accepting Customize saves the layout at once, and a new frame reads that layout back.
TEST_F(CMainFrameAppearanceGuiTest, CustomizeSavesTheLayoutAtOnce)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.show();
    ProcessPostedEvents();
    bool bSeen = false;
    // The zero timer fires from the event loop of the modal dialog while trigger() has not yet
    // returned. That is why bSeen can be asserted straight after trigger().
    QTimer::singleShot(0, [&bSeen] {
        auto* pDlg = qobject_cast<CCustomizeDialog*>(QApplication::activeModalWidget());
        // If no CCustomizeDialog is the modal widget, bSeen stays false and the assertion after
        // the trigger fails.
        if (!pDlg)
            return;
        bSeen = true;
        const QList<QListWidgetItem*> apItems =
            pDlg->GetBarList()->findItems(QStringLiteral("Database"), Qt::MatchExactly);
        // The Database entry is unchecked only when exactly one list item has that title.
        if (apItems.size() == 1)
            apItems.first()->setCheckState(Qt::Unchecked);
        pDlg->accept();
    });
    frame.GetCommands().Action(35001)->trigger();
    ASSERT_TRUE(bSeen);
    EXPECT_FALSE(frame.GetToolBar("Database")->isVisible());
    // The layout is in the settings already, before any exit.
    EXPECT_FALSE(CClientSettings::GetInstance()->GetString(LAYOUT_VALUE).isEmpty()) << "saved before exit";

    CMainFrame next;
    ASSERT_TRUE(next.OnCreate());
    // With false, the saved layout is read into the new frame, as the hidden Database bar then
    // shows.
    next.ExchangeCommandBarsLayout(false);
    next.show();
    ProcessPostedEvents();
    EXPECT_FALSE(next.GetToolBar("Database")->isVisible());
    EXPECT_TRUE(next.GetToolBar("Main")->isVisible());

    // A separate dialog, loaded with two of the new frame's bars, is used for the Help page check
    // and the screenshot.
    CCustomizeDialog dlg;
    dlg.Load({next.GetToolBar("Main"), next.GetToolBar("Database")});
    EXPECT_NE(dlg.findChild<CCustomisePageHelp*>(), nullptr) << "the sheet has its Help page";
    dlg.show();
    Screenshot(&dlg);
}

// Without subwindows, the MDI viewport shows the tile bitmap repeated from the top-left corner,
// with the logo near the centre. Right clicks on the tab bar open no menu and keep the active tab.
TEST_F(CMainFrameAppearanceGuiTest, EmptyAreaShowsTheTiledBackgroundAndIgnoresRightClicks)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();
    ProcessPostedEvents();
    QMdiArea* pArea = frame.GetMdiArea();
    // Both the screen grab and the tile are converted to RGB32, so their pixel values compare
    // directly.
    const QImage picture = pArea->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage tile;
    ASSERT_TRUE(CMDIBackground::LoadTileBitmap(tile));
    tile = tile.convertToFormat(QImage::Format_RGB32);
    // The pattern starts at the corner and repeats.
    for (const QPoint& pt :
         {QPoint(0, 0), QPoint(tile.width(), 0), QPoint(0, 2 * tile.height()), QPoint(3, 1)})
        EXPECT_EQ(picture.pixel(pt), tile.pixel(pt.x() % tile.width(), pt.y() % tile.height()))
            << pt.x() << "," << pt.y();
    // The logo is in the middle.
    const QImage logo = QImage(QStringLiteral(":/bitmaps/204.png"));
    ASSERT_FALSE(logo.isNull());
    bool bLogoSeen = false;
    const QPoint ptCentre = picture.rect().center();
    // The scan runs along a row 20 pixels above the centre, across the logo's width, and stops at
    // the first pixel that differs from the tiled pattern.
    for (int dx = -logo.width() / 2; dx < logo.width() / 2 && !bLogoSeen; ++dx) {
        const QPoint pt = ptCentre + QPoint(dx, -20);
        bLogoSeen = picture.pixel(pt) != tile.pixel(pt.x() % tile.width(), pt.y() % tile.height());
    }
    EXPECT_TRUE(bLogoSeen);
    Screenshot(pArea);

    // Two windows, a right click on the tab bar and on the area: no menu, the same active tab.
    QMdiSubWindow* pFirst = pArea->addSubWindow(new QWidget);
    pFirst->show();
    QMdiSubWindow* pSecond = pArea->addSubWindow(new QWidget);
    pSecond->show();
    pArea->setActiveSubWindow(pSecond);
    ProcessPostedEvents();
    auto* pTabBar = pArea->findChild<QTabBar*>();
    ASSERT_NE(pTabBar, nullptr);
    bool bMenuShown = false;
    // Any popup that opens is recorded and closed, so an unexpected menu cannot block the test.
    QTimer::singleShot(0, [&bMenuShown] {
        if (QWidget* pPopup = QApplication::activePopupWidget()) {
            bMenuShown = true;
            pPopup->close();
        }
    });
    const QPoint pt = pTabBar->tabRect(0).center();
    // A context-menu event and a right-button press both go to the first tab, while the second is
    // the active one.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pt, pTabBar->mapToGlobal(pt));
    QApplication::sendEvent(pTabBar, &menu);
    QMouseEvent press(QEvent::MouseButtonPress, pt, pTabBar->mapToGlobal(pt), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(pTabBar, &press);
    ProcessPostedEvents();
    EXPECT_FALSE(bMenuShown);
    // The right click did not switch the active tab.
    EXPECT_EQ(pArea->activeSubWindow(), pSecond);
}

// Cascade and Tile take the windows out of the maximised, tabbed view. A tab click or an
// appearance command brings that view back.
TEST_F(CMainFrameAppearanceGuiTest, CascadeAndTileArrangeTheWindowsAndATabClickBringsTheTabsBack)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();
    QMdiArea* pArea = frame.GetMdiArea();
    QList<QMdiSubWindow*> apWindows;
    for (const char* pszName : {"First", "Second", "Third"}) {
        QMdiSubWindow* pWindow = pArea->addSubWindow(new QLabel(QString::fromLatin1(pszName)));
        pWindow->setWindowTitle(QString::fromLatin1(pszName));
        pWindow->show();
        apWindows.append(pWindow);
    }
    ProcessPostedEvents();
    // A newly added window opens maximised, which is the tabbed view.
    ASSERT_TRUE(apWindows.last()->isMaximized());
    auto* pTabBar = pArea->findChild<QTabBar*>();
    ASSERT_NE(pTabBar, nullptr);
    const auto anyMaximised = [&apWindows] {
        return std::any_of(apWindows.begin(), apWindows.end(),
                           [](QMdiSubWindow* p) { return p->isMaximized(); });
    };
    // The click lands at the centre of the tab's rectangle.
    const auto clickTab = [pTabBar](int nTab) {
        QTest::mouseClick(pTabBar, Qt::LeftButton, {}, pTabBar->tabRect(nTab).center());
    };

    // Cascade lays the windows over each other, each a little lower than the one before.
    frame.GetCommands().Action(ID_WINDOW_CASCADE)->trigger();
    ProcessPostedEvents();
    EXPECT_FALSE(anyMaximised());
    // Each cascaded window sits lower than the one before it.
    EXPECT_LT(apWindows[0]->y(), apWindows[1]->y());
    EXPECT_LT(apWindows[1]->y(), apWindows[2]->y());
    Screenshot(&frame, QStringLiteral("cascaded"));
    // A tab click brings the tabbed view back, and it stays for the next tabs.
    clickTab(0);
    EXPECT_EQ(pArea->currentSubWindow(), apWindows[0]);
    EXPECT_TRUE(apWindows[0]->isMaximized());
    clickTab(1);
    EXPECT_EQ(pArea->currentSubWindow(), apWindows[1]);
    EXPECT_TRUE(apWindows[1]->isMaximized());

    // Tile puts them side by side; a click on the tab in front brings the tabs back too.
    frame.GetCommands().Action(ID_WINDOW_TILE_HORZ)->trigger();
    ProcessPostedEvents();
    EXPECT_FALSE(anyMaximised());
    for (int i = 0; i < apWindows.size(); ++i) {
        // Every pair of tiled windows is checked once, and no two may overlap.
        for (int j = i + 1; j < apWindows.size(); ++j)
            EXPECT_FALSE(apWindows[i]->geometry().intersects(apWindows[j]->geometry())) << i << " " << j;
    }
    Screenshot(&frame, QStringLiteral("tiled"));
    // Clicking the tab that is already current still brings the tabbed view back.
    clickTab(pTabBar->currentIndex());
    EXPECT_TRUE(pArea->currentSubWindow()->isMaximized());

    // So does an appearance command.
    frame.GetCommands().Action(ID_WINDOW_CASCADE)->trigger();
    ASSERT_FALSE(anyMaximised());
    // 32920 (Excel tabs) maximises the current window again.
    frame.GetCommands().Action(32920)->trigger();
    EXPECT_TRUE(pArea->currentSubWindow()->isMaximized());
    Screenshot(&frame, QStringLiteral("tabbed"));
}

} // namespace
