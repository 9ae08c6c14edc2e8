#include "console/shell/MainFrame.h"

#include "Common/AppPaths.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/admin/service/ui/ServiceSheet.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// The collector-service sheet as the main frame opens it, with the collector registered (not
// running) in the test root's service table.
class CMainFrameServiceGuiTest : public CGuiTest
{
protected:
    CMainFrameServiceGuiTest()
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        std::unique_ptr<CServiceManager> pManager;
        EXPECT_EQ(CServiceManager::OpenLocal(true, pManager), ERROR_SUCCESS);
        SERVICE_CONFIG config;
        config.strServiceName = QString::fromUtf16(COLLECTOR_SERVICE_NAME);
        config.strDisplayName = QStringLiteral("Tarvex Vantrel Service");
        config.astrCommand = {QStringLiteral(TARVEX_TEST_SERVICE)};
        EXPECT_EQ(pManager->CreateService(config), ERROR_SUCCESS);
    }

    static QMenu* Menu(const CMainFrame& frame, const QString& strTitle)
    {
        for (QAction* pMenu : frame.menuBar()->actions()) {
            if (pMenu->text() == strTitle)
                return pMenu->menu();
        }
        return nullptr;
    }

    CFakeClock m_clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0, 5))};
};

TEST_F(CMainFrameServiceGuiTest, ToolsMenuAndServiceButtonToggleOneSheet)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();

    // Tools, left of Web and Window, holds the command; the Main bar's button shows its short caption.
    QStringList astrMenus;
    for (QAction* pMenu : frame.menuBar()->actions())
        astrMenus.append(pMenu->text());
    ASSERT_TRUE(astrMenus.contains("&Tools")) << astrMenus.join(u' ').toStdString();
    EXPECT_EQ(astrMenus.indexOf("&Tools") + 1, astrMenus.indexOf("We&b"));
    EXPECT_EQ(astrMenus.indexOf("We&b") + 1, astrMenus.indexOf("&Window"));
    QAction* pCommand = frame.GetCommands().Action(ID_SERVICE_CONFIGURATION);
    ASSERT_NE(pCommand, nullptr);
    EXPECT_TRUE(Menu(frame, "&Tools")->actions().contains(pCommand));
    EXPECT_EQ(pCommand->text(), "Service &Configuration");
    EXPECT_EQ(pCommand->statusTip(), "Pellion service configurations");
    auto* pButton = qobject_cast<QToolButton*>(frame.GetToolBar("Main")->widgetForAction(pCommand));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Service");
    EXPECT_TRUE(pCommand->isEnabled());
    EXPECT_EQ(frame.GetServiceSheet(), nullptr);

    // The first use makes the sheet and shows it, its Status page in front.
    pButton->click();
    CServiceSheet* pSheet = frame.GetServiceSheet();
    ASSERT_NE(pSheet, nullptr);
    EXPECT_TRUE(pSheet->isVisible());
    EXPECT_FALSE(pSheet->isModal());
    EXPECT_EQ(pSheet->parentWidget(), &frame);
    EXPECT_EQ(pSheet->windowTitle(), "Pellion Service Configuration");
    QStringList astrTabs;
    for (int i = 0; i < pSheet->GetTabs()->count(); ++i)
        astrTabs.append(pSheet->GetTabs()->tabText(i));
    EXPECT_EQ(astrTabs, (QStringList{"Service Status", "Domain Members to Poll", "Filtering", "Highlighting",
                                     "Alarms", "Store / Forward"}));
    EXPECT_EQ(pSheet->GetTabs()->currentWidget(), pSheet->GetStatusPage());
    EXPECT_EQ(pSheet->GetStatusPage()->GetField(CServicePageStatus::IDC_STATUS)->text(), "Stopped");
    // Each page writes its own values: the sheet has no OK, Cancel or Apply of its own (the
    // Highlighting page's "Apply" is the page's).
    EXPECT_TRUE(pSheet->findChildren<QDialogButtonBox*>().isEmpty());
    for (const QPushButton* pPush : pSheet->findChildren<QPushButton*>()) {
        if (QStringList({"OK", "Cancel", "Apply", "&Apply"}).contains(pPush->text()))
            EXPECT_EQ(pSheet->GetTabs()->indexOf(pPush->parentWidget()), CServiceSheet::PAGE_HIGHLIGHTING)
                << pPush->text().toStdString();
    }
    Screenshot(pSheet);

    // The next use hides it, the one after shows the same sheet as it was left.
    pSheet->GetTabs()->setCurrentIndex(CServiceSheet::PAGE_FILTERING);
    pCommand->trigger();
    EXPECT_FALSE(pSheet->isVisible());
    pButton->click();
    EXPECT_EQ(frame.GetServiceSheet(), pSheet);
    EXPECT_TRUE(pSheet->isVisible());
    EXPECT_EQ(pSheet->GetTabs()->currentIndex(), CServiceSheet::PAGE_FILTERING);

    // Closing it only hides it.
    pSheet->close();
    EXPECT_FALSE(pSheet->isVisible());
    EXPECT_EQ(frame.GetServiceSheet(), pSheet);
    pCommand->trigger();
    EXPECT_TRUE(pSheet->isVisible());
}

TEST_F(CMainFrameServiceGuiTest, BrowseOpensTheProgramFolderThroughTheApplication)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.GetCommands().Action(ID_SERVICE_CONFIGURATION)->trigger();
    ASSERT_NE(frame.GetServiceSheet(), nullptr);
    frame.GetServiceSheet()->GetStatusPage()->GetButton(CServicePageStatus::IDC_BROWSE)->click();
    EXPECT_EQ(Prompter().Opened(), QStringList{CAppPaths::GetInstance().GetProgramFolder()});
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
}

} // namespace
