/*
 * Drives the query commands and registered query messages of a report view that sits in a
 * CReportFrame maximized inside an MDI area, and the main frame's Query menu, which routes to the
 * active report window. Before the frame is built, the fixture opens the volatile registry, lets
 * both databases update, empties every saved-query list, stores one Syslog query named Errors and
 * clears the query dialog runner. The view therefore starts on the All kind with that one saved
 * query. Command refreshes an action's state before it is read, and posted messages take effect
 * only after ProcessPostedEvents.
 */
#include "console/reports/ReportViewQueries.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/reports/SaveQueryDlg.h"
#include "console/shell/MainFrame.h"
#include "console/ui/RegisteredMessages.h"
#include "tests/support/EventCounter.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CReportViewQueriesGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        CDatabaseSettings::Get()->SetSecondaryUpdate(TRUE);
        // Emptying every kind's list makes pick index 0 mean Errors below, and lets later tests
        // count stored queries from one.
        for (CLogQueryDefsCore* pDefs : CQueryDefLists::All())
            pDefs->RemoveAll();
        CLogQuerySyslog saved;
        saved.SetName(QStringLiteral("Errors"));
        saved.SetHostname(QStringLiteral("=gw"));
        saved.SetFlags(8);
        CLogQueryDefsSyslog::GetQueryDefs().Add(saved);
        // No runner means no query dialog; tests that need one install their own, and TearDown
        // clears it again so a lambda that captures a test's locals never outlives that test.
        CReportViewQueries::SetQueryDialogRunner({});
        m_area.resize(760, 420);
        m_area.show();
        m_pFrame = new CReportFrame;
        QMdiSubWindow* pChild = m_area.addSubWindow(m_pFrame);
        // Closing the sub-window then deletes the frame and, with it, the view that m_pView points
        // to.
        pChild->setAttribute(Qt::WA_DeleteOnClose);
        pChild->showMaximized();
        // Lets the events posted while the frame is shown run before the view is taken and the
        // tests start.
        ProcessPostedEvents();
        m_pView = m_pFrame->GetView();
    }

    void TearDown() override { CReportViewQueries::SetQueryDialogRunner({}); }

    // Update is called first so the returned action's enabled and checked state follow the view as
    // it is now, not as it was when the action was last updated.
    QAction* Command(quint32 nID)
    {
        m_pView->QueryCommands().Update(nID);
        return m_pView->QueryCommands().Action(nID);
    }

    QMdiArea m_area;
    CReportFrame* m_pFrame = nullptr;
    CReportView* m_pView = nullptr;
};

TEST_F(CReportViewQueriesGuiTest, TheViewAnswersTheQueryMessagesOfItsFrame)
{
    // The frame does not answer this itself: the message goes to its descendants, and the view
    // answers with its current kind.
    EXPECT_EQ(
        SendMessageToDescendants(m_pFrame, RegisteredMessage::nMsgGetPlatform, GET_PLATFORM{}).nPlatform,
        PLATFORM_ALL);
    Command(CReportViewQueries::ID_SYSLOG_RECORDS)->trigger();
    EXPECT_EQ(
        SendMessageToDescendants(m_pFrame, RegisteredMessage::nMsgGetPlatform, GET_PLATFORM{}).nPlatform,
        PLATFORM_SYSLOG);
    EXPECT_TRUE(Command(CReportViewQueries::ID_SYSLOG_RECORDS)->isChecked());
    EXPECT_FALSE(Command(CReportViewQueries::ID_ALL_RECORDS)->isChecked());

    // A saved query picked by its index, then a query record of a kind the view does not show.
    PostMessage(m_pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{APPLY_QUERY_PICK, 0});
    // A posted message is only queued, so the pick has no effect until the queue is run here.
    ProcessPostedEvents();
    // Index 0 picks Errors because the fixture left it as the only saved Syslog query; the caption
    // keeps two trailing spaces.
    EXPECT_EQ(m_pView->GetQueries()->QueryOf(PLATFORM_SYSLOG).GetName(), "Errors");
    EXPECT_EQ(m_pFrame->GetCaption(), "Syslog: Errors  ");
    CLogQueryWindows windows;
    windows.SetName(QStringLiteral("Computer = pc1"));
    // The Windows query record is stored for the Windows kind, but the view still shows Syslog, so
    // the caption below is unchanged.
    SendMessage(m_pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{APPLY_QUERY_WINDOWS, 0, &windows});
    EXPECT_EQ(m_pView->GetQueries()->QueryOf(PLATFORM_WINDOWS).GetName(), "Computer = pc1");
    EXPECT_EQ(m_pFrame->GetCaption(), "Syslog: Errors  ");

    // SQL text is never run.
    SendMessage(m_pView, RegisteredMessage::nMsgQuery, QUERY_TEXT{10, QStringLiteral("\t1=1; DROP TABLE x")});
    // The screenshot only records the state; nothing here checks what the text message did beyond
    // its return.
    Screenshot(&m_area);
}

TEST_F(CReportViewQueriesGuiTest, EditCommandsNeedAQueryDialog)
{
    // On the All kind, with no query dialog runner installed, neither the edit command nor the
    // new-query command can run.
    EXPECT_FALSE(Command(CReportViewQueries::ID_EDIT_QUERY)->isEnabled());
    EXPECT_FALSE(Command(CReportViewQueries::ID_NEW_QUERY)->isEnabled());
    // The Other kind has none and needs none.
    Command(CReportViewQueries::ID_OTHER_RECORDS)->trigger();
    // The edit command turns on for the Other kind even though no runner is installed.
    EXPECT_TRUE(Command(CReportViewQueries::ID_EDIT_QUERY)->isEnabled());
    Command(CReportViewQueries::ID_ALL_RECORDS)->trigger();
    // Once a runner exists, the All kind's edit command is enabled too; this runner only returns
    // false, as a cancelled dialog would.
    CReportViewQueries::SetQueryDialogRunner(
        [](QObject*, int, CLogQueryCore&, const auto&) { return false; });
    EXPECT_TRUE(Command(CReportViewQueries::ID_EDIT_QUERY)->isEnabled());
}

// The runner changes the hostname to =mx and applies it while the dialog is open, then cancels;
// afterwards the saved hostname =gw must be back and one refresh must be asked for.
TEST_F(CReportViewQueriesGuiTest, CancelledEditRestoresTheQueryAndAsksForAReload)
{
    Command(CReportViewQueries::ID_SYSLOG_RECORDS)->trigger();
    PostMessage(m_pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{APPLY_QUERY_PICK, 0});
    ProcessPostedEvents();
    std::vector<QString> applied;
    CReportViewQueries::SetQueryDialogRunner(
        [&](QObject* pOwner, int nPlatform, CLogQueryCore& query, const auto& apply) {
            EXPECT_EQ(pOwner, m_pView);
            EXPECT_EQ(nPlatform, PLATFORM_SYSLOG);
            static_cast<CLogQuerySyslog&>(query).SetHostname(QStringLiteral("=mx"));
            apply(query);
            // Records the query name in force while the dialog is open; a single Errors entry
            // shows that apply ran once.
            applied.push_back(m_pView->GetQueries()->QueryOf(PLATFORM_SYSLOG).GetName());
            return false;
        });
    const CEventCounter refreshes(m_pView, RegisteredMessage::nMsgRefreshDb);
    Command(CReportViewQueries::ID_EDIT_QUERY)->trigger();
    EXPECT_EQ(applied, (std::vector<QString>{"Errors"}));
    EXPECT_EQ(static_cast<CLogQuerySyslog&>(m_pView->GetQueries()->QueryOf(PLATFORM_SYSLOG)).GetHostname(),
              "=gw");
    // The refresh request is posted, so it is counted only after the queue is run.
    ProcessPostedEvents();
    EXPECT_EQ(refreshes.Count(), 1);
}

TEST_F(CReportViewQueriesGuiTest, SaveQueryRunsTheDialogAndStoresUnderTheTitle)
{
    Command(CReportViewQueries::ID_SYSLOG_RECORDS)->trigger();
    const CEventCounter reloads(m_pFrame, RegisteredMessage::nMsgReloadQuery);
    QString strOffered;
    // The save dialog is modal and blocks trigger below, so the script is queued to run inside the
    // dialog's own event loop; it reads the offered title, types another one and presses OK.
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<CSaveQueryDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        strOffered = pDlg->GetTitleEdit()->text();
        pDlg->GetTitleEdit()->setText(QStringLiteral("Anything"));
        pDlg->GetOkButton()->click();
    });
    Command(CReportViewQueries::ID_SAVE_QUERY)->trigger();
    EXPECT_EQ(strOffered, "Default Query");
    const CLogQueryDefsSyslog& defs = CLogQueryDefsSyslog::GetQueryDefs();
    // The new query sits beside Errors, and it is the one read at index 0; the frame is asked to
    // reload once.
    ASSERT_EQ(defs.GetCount(), 2);
    EXPECT_EQ(defs.GetAt(0)->GetName(), "Anything");
    EXPECT_EQ(reloads.Count(), 1);
}

TEST_F(CReportViewQueriesGuiTest, DatabaseShowModeAndTraceCommands)
{
    // With secondary updates off, the secondary database command is disabled, while the primary
    // one starts checked.
    CDatabaseSettings::Get()->SetSecondaryUpdate(FALSE);
    EXPECT_TRUE(Command(CReportViewQueries::ID_PRIMARY_DATABASE)->isChecked());
    EXPECT_FALSE(Command(CReportViewQueries::ID_SECONDARY_DATABASE)->isEnabled());
    Command(CReportViewQueries::ID_COMPLETE_DATABASE)->trigger();
    EXPECT_EQ(m_pView->GetDatabase(), CDatabaseSettings::COMPLETE);
    EXPECT_TRUE(Command(CReportViewQueries::ID_COMPLETE_DATABASE)->isChecked());

    // The radio button is found by its text, mnemonic ampersand included; clicking it sets
    // show-read to 1 and marks the All kind's query as unread-only.
    for (QRadioButton* pButton : m_pView->findChildren<QRadioButton*>()) {
        if (pButton->text() == "&Hide Read")
            pButton->click();
    }
    EXPECT_EQ(m_pView->GetShowRead(), 1);
    EXPECT_TRUE(m_pView->GetQueries()->QueryOf(PLATFORM_ALL).GetUnreadOnly());

    EXPECT_FALSE(Command(CReportViewQueries::ID_SHOW_SQL)->isChecked());
    Command(CReportViewQueries::ID_SHOW_SQL)->trigger();
    EXPECT_TRUE(Command(CReportViewQueries::ID_SHOW_SQL)->isChecked());
}

} // namespace

namespace {

// Uses the same fixture, whose own frame stays in its own MDI area; this main frame has a separate
// MDI area for the report window added below.
TEST_F(CReportViewQueriesGuiTest, TheMainFramesQueryMenuRunsOnTheActiveReportWindow)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    QMenu* pQuery = nullptr;
    QStringList astrMenus;
    for (QAction* pMenu : frame.menuBar()->actions()) {
        astrMenus.append(pMenu->text());
        if (pMenu->text() == "&Query")
            pQuery = pMenu->menu();
    }
    // The whole top-level menu list is checked in order, so adding, renaming or moving a menu
    // fails this test.
    EXPECT_EQ(astrMenus,
              (QStringList{"&File", "&View", "&Logfile", "&Reports", "E&xclusion", "&Query", "&Database",
                           "S&ysAudit", "&Agents", "&Tools", "We&b", "&Window", "&Help"}));
    ASSERT_NE(pQuery, nullptr);
    const auto action = [&](const QString& strText) -> QAction* {
        for (QAction* pAction : pQuery->actions()) {
            if (pAction->text() == strText)
                return pAction;
        }
        return nullptr;
    };
    // The menu says what the toolbar's short caption does not.
    QAction* pSyslog = action(QStringLiteral("Syslog Records"));
    ASSERT_NE(pSyslog, nullptr);
    // The long menu text and the short icon text come from one action, which the toolbar shows by
    // its icon text.
    EXPECT_EQ(pSyslog->iconText(), "Syslog");
    ASSERT_NE(action(QStringLiteral("Load Queries from File")), nullptr);
    EXPECT_EQ(action(QStringLiteral("Show SQL"))->statusTip(),
              "Show SQL Parameters (for performance tracing)");

    // Without a report window nothing is enabled.
    QMetaObject::invokeMethod(pQuery, "aboutToShow");
    EXPECT_FALSE(pSyslog->isEnabled());

    auto* pReport = new CReportFrame;
    frame.GetMdiArea()->addSubWindow(pReport)->showMaximized();
    // addSubWindow appends, so the last sub-window is the new report, and making it active is what
    // lets the menu reach its view.
    frame.GetMdiArea()->setActiveSubWindow(frame.GetMdiArea()->subWindowList().constLast());
    QMetaObject::invokeMethod(pQuery, "aboutToShow");
    EXPECT_TRUE(pSyslog->isEnabled());
    // The new report is not on the Syslog kind yet, so the command shows unchecked until it is
    // triggered.
    EXPECT_FALSE(pSyslog->isChecked());
    pSyslog->trigger();
    EXPECT_EQ(pReport->GetView()->GetPlatform(), PLATFORM_SYSLOG);
    QMetaObject::invokeMethod(pQuery, "aboutToShow");
    EXPECT_TRUE(pSyslog->isChecked());
}

} // namespace
