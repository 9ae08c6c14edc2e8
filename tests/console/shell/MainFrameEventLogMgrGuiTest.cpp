/*
 * Checks that the Event Log Manager command, from the Tools menu or the Main toolbar, keeps a
 * single manager window. The fixture saves a two-computer domain whose computers each have three
 * logs. ManagerWindows filters the MDI sub-windows by template ID. The test opens the window and
 * loads members into it, then brings a new report window in front and triggers the command again
 * several times, expecting the same window back with its rows. Finally it closes the window and
 * expects the next click to open a fresh, empty one.
 */
#include "console/shell/MainFrame.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/eventlogs/ui/EventLogMgrFrame.h"
#include "console/eventlogs/ui/EventLogMgrView.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/OwnListCtrl.h"
#include "platform/hosts/HostModel.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The console as it starts, over a domain of two computers with their logs.
class CMainFrameEventLogMgrGuiTest : public CGuiTest
{
protected:
    // Opens the product key's Volatile registry subkey, then creates the logs before saving the
    // domain that lists both computers.
    CMainFrameEventLogMgrGuiTest()
    {
        CCapturedLog::DiscardHeld();
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // Two computers with three logs each give the six rows the manager lists after loading
        // members.
        for (const QString strComputer : {"PC1", "PC2"})
            AddComputerWithLogs(strComputer, {"Application", "Security", "System"});
        Hosts::DomainInfo domain;
        domain.strName = "TARVEX";
        domain.members = {{"PC1", 0x00001003, 6, 1, ""}, {"PC2", 0x00009013, 10, 0, ""}};
        EXPECT_EQ(Hosts::SaveDomain(domain), ERROR_SUCCESS);
    }

    // Collects the sub-windows whose template ID is the event log manager's. The static_cast
    // treats every sub-window of the MDI area as a CMDIChildFrame.
    QList<CMDIChildFrame*> ManagerWindows() const
    {
        QList<CMDIChildFrame*> apFrames;
        for (QMdiSubWindow* pWindow : m_app.GetMainFrame()->GetMdiArea()->subWindowList()) {
            auto* pFrame = static_cast<CMDIChildFrame*>(pWindow);
            if (pFrame->GetTemplateId() == CVantrelConsoleApp::IDR_EVENTLOGMGR)
                apFrames.append(pFrame);
        }
        return apFrames;
    }

    // Constructed before the fixture's constructor body runs; the test calls InitInstance only
    // after the domain is saved.
    CVantrelConsoleApp m_app;
};

} // namespace

TEST_F(CMainFrameEventLogMgrGuiTest, ToolsMenuAndToolbarShowTheOneManagerWindow)
{
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pMain = m_app.GetMainFrame();
    QAction* pCommand = pMain->GetCommands().Action(ID_EVENT_LOG_MANAGER);
    ASSERT_NE(pCommand, nullptr);
    // Tools > Event Log Manager, and the Main bar's "Event Logs" with its tooltip.
    QMenu* pTools = nullptr;
    for (QAction* pMenu : pMain->menuBar()->actions()) {
        if (pMenu->text() == "&Tools")
            pTools = pMenu->menu();
    }
    ASSERT_NE(pTools, nullptr);
    EXPECT_TRUE(pTools->actions().contains(pCommand));
    EXPECT_EQ(pCommand->text(), "&Event Log Manager");
    EXPECT_EQ(pCommand->statusTip(), "Event Log manager");
    EXPECT_EQ(pCommand->toolTip(), "Event Log Manager");
    auto* pButton = qobject_cast<QToolButton*>(pMain->GetToolBar("Main")->widgetForAction(pCommand));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Event Logs");
    EXPECT_TRUE(pCommand->isEnabled());
    // No manager window exists before the command is first used.
    EXPECT_TRUE(ManagerWindows().isEmpty());

    // The menu opens it, in front, as a tab of its own.
    pCommand->trigger();
    ASSERT_EQ(ManagerWindows().size(), 1);
    CMDIChildFrame* pFrame = ManagerWindows()[0];
    EXPECT_EQ(pMain->GetMdiArea()->activeSubWindow(), pFrame);
    EXPECT_EQ(pFrame->windowTitle(), "Event Log Manager");
    auto* pManager = qobject_cast<CEventLogMgrFrame*>(pFrame->GetView());
    ASSERT_NE(pManager, nullptr);
    // The list stays empty until Load Members is clicked.
    EXPECT_EQ(pManager->GetView()->GetLogList()->GetItemCount(), 0);
    pManager->GetView()->GetButton(CEventLogMgrView::IDC_LOAD_MEMBERS)->click();
    // Six rows: three logs for each of the two domain members.
    EXPECT_EQ(pManager->GetView()->GetLogList()->GetItemCount(), 6);

    // The toolbar, twice, and the menu again bring back the same window, even after another
    // window came in front of it.
    pMain->OnNewReport();
    EXPECT_NE(pMain->GetMdiArea()->activeSubWindow(), pFrame);
    pButton->click();
    pButton->click();
    pCommand->trigger();
    // Two button clicks and a menu trigger must still leave exactly the one original frame.
    ASSERT_EQ(ManagerWindows(), QList<CMDIChildFrame*>{pFrame});
    EXPECT_EQ(pMain->GetMdiArea()->activeSubWindow(), pFrame);
    EXPECT_EQ(pManager->GetView()->GetLogList()->GetItemCount(), 6);
    QStringList astrTabs;
    // Counts tab titles across every tab bar under the MDI area, so a duplicate manager tab would
    // show here even if ManagerWindows missed it.
    for (const QTabBar* pTabs : pMain->GetMdiArea()->findChildren<QTabBar*>()) {
        for (int i = 0; i < pTabs->count(); ++i)
            astrTabs.append(pTabs->tabText(i));
    }
    EXPECT_EQ(astrTabs.count("Event Log Manager"), 1) << astrTabs.join(", ").toStdString();
    // Leaves any maximised state and sets a fixed size for the screenshot.
    pMain->showNormal();
    pMain->resize(1024, 640);
    Screenshot(pMain);

    // Closed, it opens anew and empty.
    pFrame->close();
    // Delivers the posted deferred deletions so the closed window is gone from the sub-window list
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ManagerWindows().isEmpty());
    pButton->click();
    ASSERT_EQ(ManagerWindows().size(), 1);
    // The reopened window is a new frame, so its log list starts empty again.
    EXPECT_EQ(qobject_cast<CEventLogMgrFrame*>(ManagerWindows()[0]->GetView())
                  ->GetView()
                  ->GetLogList()
                  ->GetItemCount(),
              0);
}
