// The record commands of the Report bar reach the report window in front, and the journal of a
// deletion names the console user logged on. Refresh (its button and F5) reloads that window.
#include "console/shell/VantrelConsoleApp.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/reports/ReportViewRecords.h"
#include "console/shell/MainFrame.h"
#include "console/shell/SplashWnd.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogTables.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Builds a whole console application instead of a bare frame, so each test seeds its computers
// first and then calls InitInstance itself.
class CMainFrameRecordCommandsGuiTest : public CGuiTest
{
protected:
    // m_app is constructed before this body runs, so the registry key is opened here, after the
    // application object exists but before any test calls InitInstance.
    CMainFrameRecordCommandsGuiTest()
    {
        // Drops log lines held for CCapturedLog, so a log captured in a test starts without lines
        // from earlier runs.
        CCapturedLog::DiscardHeld();
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
    }
    // Resets the application's log-on dialog to an empty one, so a dialog set while this test ran
    // does not carry into the next test.
    ~CMainFrameRecordCommandsGuiTest() override { CVantrelConsoleApp::SetLogOnDialog({}); }

    CVantrelConsoleApp m_app;
};

TEST_F(CMainFrameRecordCommandsGuiTest, ReportBarDeletesInTheWindowInFrontAndNamesTheUser)
{
    // The local computer "." with its Application log makes InitInstance open a report window at
    // start, which the current sub-window check below relies on.
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    ASSERT_TRUE(m_app.InitInstance());
    // Set after InitInstance; the deletion's log line later has to read "logged on as operator".
    m_app.SetUserName(QStringLiteral("operator"));
    CMainFrame* pFrame = m_app.GetMainFrame();
    QMdiSubWindow* pChild = pFrame->GetMdiArea()->currentSubWindow();
    auto* pReport = pChild ? qobject_cast<CReportFrame*>(pChild->widget()) : nullptr;
    ASSERT_NE(pReport, nullptr);
    CReportView* pView = pReport->GetView();

    // Rows in the window's database, then a reload.
    CDatabase db;
    // Opens the same data source as the view, with ODBC dialogs off so a failed open returns
    // instead of waiting on a prompt.
    ASSERT_TRUE(db.OpenEx("DSN=" + pView->GetDataSource() + ";", CDatabase::noOdbcDialog));
    // Each key also fills the minute, so key 2 gets minute 02; keys must stay single digits to
    // keep the timestamp valid.
    for (int nKey = 1; nKey <= 3; ++nKey)
        db.ExecuteSQL(QStringLiteral("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY, FLD_READ, FLD_TIMESTAMP) "
                                     "VALUES (%1, 0, {ts '2026-01-15 11:0%1:00'})")
                          .arg(nKey));
    // Rows written straight to the database show in the list only after a reload.
    pView->OnRefresh();
    ASSERT_EQ(pView->GetList()->GetItemCount(), 3);

    CCommandRegistry& commands = pFrame->GetCommands();
    const quint32 nDelete = CReportViewRecords::ID_DELETE_SELECTED;
    // With no row selected, Delete is off, while Mark All Read is already on because the list has
    // rows.
    commands.Update(nDelete);
    EXPECT_FALSE(commands.Action(nDelete)->isEnabled());
    commands.Update(CReportViewRecords::ID_MARK_ALL_READ);
    EXPECT_TRUE(commands.Action(CReportViewRecords::ID_MARK_ALL_READ)->isEnabled());

    // The rows left afterwards are keys 1 and 2, so row 0 of the list held key 3.
    pView->GetList()->SelectItem(0, true);
    commands.Update(nDelete);
    ASSERT_TRUE(commands.Action(nDelete)->isEnabled());
    CCapturedLog log;
    // Answers the confirmation box in advance, so the trigger deletes without waiting on a user.
    Prompter().Answer(IDYES);
    commands.Action(nDelete)->trigger();
    EXPECT_EQ(LogTables::Numbers(db, "SELECT FLD_PRIME_KEY FROM TAB_ALL_999 ORDER BY FLD_PRIME_KEY", 1),
              (QList<QList<int>>{{1}, {2}}));
    // One row was selected and one was deleted, and the journal line names the user set above.
    EXPECT_FALSE(
        log.Texts().filter(QStringLiteral("logged on as operator: 1 of 1 All Data records")).isEmpty())
        << log.Texts().join(u'\n').toStdString();
}

TEST_F(CMainFrameRecordCommandsGuiTest, RefreshButtonAndF5ReloadTheWindowInFront)
{
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pFrame = m_app.GetMainFrame();
    // Reached through the frame instead of the MDI area; the check that follows shows the fresh
    // data source starts with no rows.
    CReportView* pView = pFrame->GetActiveReportView();
    ASSERT_NE(pView, nullptr);
    ASSERT_EQ(pView->GetList()->GetItemCount(), 0);

    CDatabase db;
    ASSERT_TRUE(db.OpenEx("DSN=" + pView->GetDataSource() + ";", CDatabase::noOdbcDialog));
    const auto addRow = [&db](int nKey) {
        db.ExecuteSQL(QStringLiteral("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY, FLD_READ, FLD_TIMESTAMP) "
                                     "VALUES (%1, 0, {ts '2026-01-15 11:0%1:00'})")
                          .arg(nKey));
    };
    addRow(1);
    addRow(2);

    QAction* pRefresh = pFrame->GetCommands().Action(CReportView::ID_VIEW_REFRESH);
    // The action's enabled state changes only through Update, so it is read after calling it.
    pFrame->GetCommands().Update(CReportView::ID_VIEW_REFRESH);
    ASSERT_TRUE(pRefresh->isEnabled());
    // The Report bar's widget for the command is the button a user clicks.
    auto* pButton = qobject_cast<QAbstractButton*>(
        pFrame->GetToolBar(QStringLiteral("Report"))->widgetForAction(pRefresh));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Refresh");
    pButton->click();
    EXPECT_EQ(pView->GetList()->GetItemCount(), 2);

    // The third row is added after the click, so a count of 3 can only come from a second reload,
    // the one F5 triggers.
    addRow(3);
    EXPECT_EQ(pRefresh->shortcut(), QKeySequence(Qt::Key_F5));
    // The keys go to the frame once the start-up splash has gone.
    if (CSplashWnd* pSplash = CSplashWnd::GetCurrent())
        pSplash->HideSplashScreen();
    // The shortcut fires only in the active window, so the test waits until the frame is active
    // before sending the key.
    pFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pFrame));
    QTest::keyClick(pFrame, Qt::Key_F5);
    EXPECT_EQ(pView->GetList()->GetItemCount(), 3);
}

} // namespace
