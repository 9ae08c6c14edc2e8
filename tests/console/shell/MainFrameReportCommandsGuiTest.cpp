/*
 * Drives the report commands of the real main frame against report windows added to its MDI area,
 * checking that each command acts on the window in front. The fixture turns exclusion off in the
 * settings and points the shared exclusion list at its own list before creating the frame.
 * OpenReportWindow builds a report window the way the template does and brings it to the front.
 * State refreshes every command before reading one, so each state reflects the current front
 * window. The tests cover the menu layout, check-box roles for screen readers, toolbar toggles,
 * the selection side bar, and the modal exclusion manager.
 */
#include "console/shell/MainFrame.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/reports/ExclusionListDlg.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/shell/DocTemplate.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// m_list is declared before m_frame, so it is built first and outlives the frame.
class CMainFrameReportCommandsGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // New views read this setting, so the first window opens with Exclusion > Enable off, as
        // the checks below expect.
        CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
        // The Manager test fills this list and expects the dialog to show its rows.
        CSharedExclusionList::Get().SetList(&m_list);
        ASSERT_TRUE(m_frame.OnCreate());
        m_frame.resize(800, 600);
        m_frame.show();
    }
    // Clears the shared pointer before m_list is destroyed, so nothing is left pointing at a dead
    // list.
    void TearDown() override { CSharedExclusionList::Get().SetList(nullptr); }

    // A report window as the report template makes it.
    CReportView* OpenReportWindow()
    {
        // The MDI area takes the child frame as its sub-window; making it active is what routes
        // the commands to its view.
        auto* pChild = new CMDIChildFrame;
        auto* pFrame = new CReportFrame;
        pChild->setWidget(pFrame);
        m_frame.GetMdiArea()->addSubWindow(pChild);
        pChild->show();
        m_frame.GetMdiArea()->setActiveSubWindow(pChild);
        return pFrame->GetView();
    }

    // Without UpdateAll the table would still hold the states computed for an earlier front
    // window.
    COMMAND_STATE State(quint32 nID)
    {
        m_frame.GetCommands().UpdateAll();
        return m_frame.GetCommands().Table().State(nID);
    }

    CExclusionList m_list;
    CMainFrame m_frame;
};

TEST_F(CMainFrameReportCommandsGuiTest, ExclusionMenuSitsBetweenViewAndQuery)
{
    QStringList astrMenus;
    QMenu* pExclusion = nullptr;
    for (QAction* pAction : m_frame.menuBar()->actions()) {
        astrMenus.append(pAction->text());
        if (pAction->text() == "E&xclusion")
            pExclusion = pAction->menu();
    }
    EXPECT_EQ(astrMenus,
              QStringList({"&File", "&View", "&Logfile", "&Reports", "E&xclusion", "&Query", "&Database",
                           "S&ysAudit", "&Agents", "&Tools", "We&b", "&Window", "&Help"}));
    ASSERT_NE(pExclusion, nullptr);
    QStringList astrItems;
    for (QAction* pAction : pExclusion->actions())
        astrItems.append(pAction->text());
    // The empty text is the separator between the list commands and Manager.
    EXPECT_EQ(astrItems, QStringList({"Enable", "Add to List", "Remove From List", "", "Manager"}));
    // The toolbar keeps its short caption for the same command.
    EXPECT_EQ(m_frame.GetCommands().Action(32852)->iconText(), "Exclude");
    EXPECT_EQ(m_frame.GetCommands().Action(32852)->statusTip(), "Exlude entries");
    EXPECT_EQ(m_frame.GetCommands().Action(32852)->toolTip(), "Exclude Entries");
}

TEST_F(CMainFrameReportCommandsGuiTest, CommandsGoToTheCurrentReportWindow)
{
    // With no report window open, none of these commands has a view to act on, so all of them are
    // off.
    for (const quint32 nID : {32785u, 32793u, 32797u, 32823u, 32852u, 32854u, 32856u})
        EXPECT_FALSE(State(nID).bEnabled) << nID;

    CReportView* pFirst = OpenReportWindow();
    EXPECT_TRUE(State(32852).bEnabled);
    EXPECT_FALSE(State(32852).bChecked);
    // A new window shows new records as they arrive, so Display New Records starts checked.
    EXPECT_TRUE(State(32797).bChecked);
    // Add and Remove want a selected row.
    EXPECT_FALSE(State(32854).bEnabled);
    EXPECT_FALSE(State(32856).bEnabled);

    // Turns exclusion on for the front window only; the check state then follows that view.
    m_frame.GetCommands().Action(32852)->trigger();
    EXPECT_TRUE(pFirst->IsExclude());
    EXPECT_TRUE(State(32852).bChecked);

    // A second window is the current one now, with its own state.
    CReportView* pSecond = OpenReportWindow();
    EXPECT_EQ(m_frame.GetActiveReportView(), pSecond);
    m_frame.GetCommands().Action(32823)->trigger();
    EXPECT_TRUE(pSecond->HasGridLines());
    EXPECT_FALSE(pFirst->HasGridLines());
    m_frame.GetCommands().Action(32797)->trigger();
    EXPECT_FALSE(pSecond->IsLive());
    EXPECT_TRUE(pFirst->IsLive());
    // The check reflects the front window, which is now the second one with live display turned
    // off.
    EXPECT_FALSE(State(32797).bChecked);
    Screenshot(&m_frame);
}

// A command is read as a check box only when a report window checks it: Add to List and Remove From
// List stay commands, with a window in front, after it and before the first.
TEST_F(CMainFrameReportCommandsGuiTest, OnlyCommandsThatAWindowChecksAreReadAsCheckBoxes)
{
    const struct
    {
        quint32 nID;
        const char* pszName;
        bool bCheckable;
    } commands[] = {
        {32852, "Exclusion > Enable", true},
        {32854, "Exclusion > Add to List", false},
        {32856, "Exclusion > Remove From List", false},
        {32823, "View > Show Gridlines", true},
        {32797, "Reports > Display New Records", true},
    };
    // Reads each command's checkable flag and its accessible role after a fresh update; a
    // checkable command must read as CheckBox, any other as MenuItem.
    const auto check = [&](const char* pszWhen) {
        for (const auto& command : commands) {
            State(command.nID);
            QAction* pAction = m_frame.GetCommands().Action(command.nID);
            EXPECT_EQ(pAction->isCheckable(), command.bCheckable) << command.pszName << ", " << pszWhen;
            QAccessibleInterface* pItem = QAccessible::queryAccessibleInterface(pAction);
            ASSERT_NE(pItem, nullptr) << command.pszName << " is in no menu";
            EXPECT_EQ(pItem->role(), command.bCheckable ? QAccessible::CheckBox : QAccessible::MenuItem)
                << command.pszName << ", " << pszWhen;
        }
    };
    check("no report window yet");
    OpenReportWindow();
    check("a report window in front");
    // Deleting the sub-window leaves the frame with no report view, the third case checked.
    delete m_frame.GetMdiArea()->activeSubWindow();
    ASSERT_EQ(m_frame.GetActiveReportView(), nullptr);
    check("the report window gone");
}

// A screen reader offers a checkable toolbar button only "Toggle": it runs the button's command once,
// as a click does.
TEST_F(CMainFrameReportCommandsGuiTest, EveryCheckableToolbarButtonRunsItsCommandOnAScreenReadersToggle)
{
    // Opens a window first so the report toolbar's checkable commands are enabled and get tried.
    OpenReportWindow();
    CCommandRegistry& commands = m_frame.GetCommands();
    commands.UpdateAll();
    QStringList astrToggled;
    for (QToolBar* pToolBar : m_frame.findChildren<QToolBar*>()) {
        for (QAction* pAction : pToolBar->actions()) {
            // Each action's data holds its command ID; toolbar actions that are not the registry's
            // own action for that ID, or that are uncheckable or off, are skipped.
            const quint32 nID = pAction->data().toUInt();
            if (commands.Action(nID) != pAction || !pAction->isCheckable() || !pAction->isEnabled())
                continue;
            const QString strCaption = pAction->iconText();
            int nRuns = 0;
            // The wrapper counts runs and still calls the real handler, so the command changes
            // state as a click would; the original is put back afterwards.
            const CCommandTable::Handler handler = commands.Table().GetHandler(nID);
            commands.SetHandler(nID, [&nRuns, handler] {
                ++nRuns;
                handler();
            });
            ASSERT_TRUE(AccessibleToggle(pToolBar->widgetForAction(pAction))) << qPrintable(strCaption);
            EXPECT_EQ(nRuns, 1) << qPrintable(strCaption);
            commands.SetHandler(nID, handler);
            astrToggled.append(strCaption);
        }
    }
    // Only requires that each listed caption was toggled; other toggled buttons are allowed.
    for (const char* pszCaption :
         {"Logfile", "Databases", "Selection", "All Data", "SNMP", "Syslog", "OpenVMS", "Windows",
          "Real Time", "Exclude", "Primary", "Secondary", "Complete", "Full Screen"})
        EXPECT_TRUE(astrToggled.contains(pszCaption))
            << pszCaption << " in " << qPrintable(astrToggled.join(", "));
}

TEST_F(CMainFrameReportCommandsGuiTest, SelectionBringsBackTheSideBarOfTheWindowInFront)
{
    const quint32 nSelection = 32787;
    EXPECT_FALSE(State(nSelection).bEnabled);
    OpenReportWindow();
    auto* pReport = qobject_cast<CReportFrame*>(m_frame.GetMdiArea()->currentSubWindow()->widget());
    ASSERT_NE(pReport, nullptr);
    EXPECT_TRUE(State(nSelection).bEnabled);
    // The side bar shows when the window opens, so Selection starts checked.
    EXPECT_TRUE(State(nSelection).bChecked);

    // Closed with the bar's own close button.
    auto* pClose = pReport->GetSideBar()->findChild<QAbstractButton*>("qt_dockwidget_closebutton");
    ASSERT_NE(pClose, nullptr);
    pClose->click();
    EXPECT_FALSE(pReport->IsSelectionWindowVisible());
    EXPECT_FALSE(State(nSelection).bChecked);

    // The Report bar's button brings it back.
    QToolBar* pReportBar = m_frame.GetToolBar(QStringLiteral("Report"));
    QAction* pAction = m_frame.GetCommands().Action(nSelection);
    auto* pButton = qobject_cast<QAbstractButton*>(pReportBar->widgetForAction(pAction));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Selection");
    pButton->click();
    EXPECT_TRUE(pReport->IsSelectionWindowVisible());
    EXPECT_TRUE(State(nSelection).bChecked);
    // Brought back to the left dock area, the same side it is checked to be on.
    EXPECT_EQ(pReport->dockWidgetArea(pReport->GetSideBar()), Qt::LeftDockWidgetArea);
    Screenshot(&m_frame);

    // The View menu holds the same command, with the keyboard's Refresh beside it.
    QMenu* pView = nullptr;
    for (QAction* pMenu : m_frame.menuBar()->actions()) {
        if (pMenu->text() == "&View")
            pView = pMenu->menu();
    }
    ASSERT_NE(pView, nullptr);
    EXPECT_TRUE(pView->actions().contains(pAction));
    EXPECT_TRUE(pView->actions().contains(m_frame.GetCommands().Action(32780)));
    EXPECT_EQ(pAction->text(), "&Selection Window");
    // Triggered from the View menu, the same command hides the side bar again.
    pAction->trigger();
    EXPECT_FALSE(pReport->IsSelectionWindowVisible());
    EXPECT_FALSE(State(nSelection).bChecked);
}

TEST_F(CMainFrameReportCommandsGuiTest, ManagerOpensTheExclusionListModally)
{
    m_list.Add(2, TRUE, TRUE, FALSE, QStringLiteral("disk full"));
    QString strTitle;
    int nRows = -1;
    // The trigger blocks while the modal dialog runs; this zero-delay timer fires inside that
    // dialog's loop, reads the visible dialog and rejects it so the trigger returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            auto* pDlg = qobject_cast<CExclusionListDlg*>(pWidget);
            if (pDlg && pDlg->isVisible()) {
                strTitle = pDlg->windowTitle();
                nRows = pDlg->GetWorkingList().GetSize();
                pDlg->reject();
            }
        }
    });
    // Runs the Manager command, which opens the exclusion list dialog the timer above reads.
    m_frame.GetCommands().Action(32857)->trigger();
    EXPECT_EQ(strTitle, "Exclusion List");
    EXPECT_EQ(nRows, 1);
}

} // namespace
