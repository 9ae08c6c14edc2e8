/*
 * Drives the full console over a seeded domain and checks two Tools commands, Interactive Poll and
 * Load Local Event Logs, each filling the report window in front. The fixture creates the logs,
 * writes records to them, saves the domain and checks the database structure. Only after that does
 * the test call InitInstance and find the front report window's view. Each modal dialog is
 * answered from a zero-delay timer queued before the click or trigger that opens it, because that
 * call does not return until the dialog closes. The row count is checked after each command.
 */
#include "console/shell/VantrelConsoleApp.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/admin/databases/ui/ActiveDSNsPane.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/eventlogs/ui/LoadAllRecordsDlg.h"
#include "console/eventlogs/ui/LocalEventLogsDlg.h"
#include "console/eventlogs/ui/PollEvents.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/shell/MainFrame.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/hosts/HostModel.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The console started for real over its default databases, with a domain whose computer PC1 has
// two records in its "System" log and this computer one record in its "Application" log.
class CMainFrameEventLogGuiTest : public CGuiTest
{
protected:
    // Order matters here: the registry is opened under the product key's Volatile subkey before
    // anything else, and each log is created before Append writes records into it.
    CMainFrameEventLogGuiTest()
    {
        // Drops whatever the captured log already holds, before this fixture does anything.
        CCapturedLog::DiscardHeld();
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        AddComputerWithLogs("PC1", {"System"});
        AddComputerWithLogs(Hosts::LocalComputerName(), {"Application"});
        Hosts::DomainInfo domain;
        domain.strName = "TARVEX";
        // PC1 is the only member of the saved domain, so it is the entry the poll window's member
        // list holds at index 0.
        domain.members = {{"PC1", 0x00001003, 6, 1, "File server"}};
        EXPECT_EQ(Hosts::SaveDomain(domain), ERROR_SUCCESS);
        Append("PC1", "System", 2);
        // The empty computer name makes Append stamp the record with the local computer's name.
        Append({}, "Application", 1);
        CLogDatabase db;
        // Checks the structure under the primary DSN, which the Load All Records choice later
        // writes into.
        EXPECT_TRUE(db.CheckDatabaseStructure(CDatabaseSettings::Get()->GetPrimaryDsn()));
    }

    // Writes nCount records to one log, each with the current time in whole seconds, event ID 6005
    // and the source EventLog. ASSERT_EQ inside a void helper only returns from the helper, so the
    // calling code goes on after a failure here.
    static void Append(const QString& strComputer, const QString& strLog, int nCount)
    {
        CEventLog log;
        ASSERT_EQ(log.Open(strComputer, strLog), ERROR_SUCCESS);
        for (int i = 0; i < nCount; ++i) {
            EventLogRecord record;
            record.tTimeGenerated = DWORD(QDateTime::currentSecsSinceEpoch());
            record.nEventId = 6005;
            record.strSource = "EventLog";
            record.strComputer = strComputer.isEmpty() ? Hosts::LocalComputerName() : strComputer;
            ASSERT_EQ(log.Report(record), ERROR_SUCCESS);
        }
    }

    // Matches the top-level menu by its exact text, ampersand included, and returns null when no
    // such menu exists.
    static QMenu* Tools(const CMainFrame& frame)
    {
        for (QAction* pMenu : frame.menuBar()->actions()) {
            if (pMenu->text() == "&Tools")
                return pMenu->menu();
        }
        return nullptr;
    }

    // Returns null when no sub-window is active or when the active one holds no report frame.
    CReportView* ReportView() const
    {
        auto* pActive = m_app.GetMainFrame()->GetMdiArea()->activeSubWindow();
        auto* pReport = pActive ? pActive->findChild<CReportFrame*>() : nullptr;
        return pReport ? pReport->GetView() : nullptr;
    }

    // Members are constructed before the constructor body runs, so the app exists before the
    // registry, logs and domain are set up. It reads them only when the test calls InitInstance.
    CVantrelConsoleApp m_app;
};

} // namespace

TEST_F(CMainFrameEventLogGuiTest, InteractivePollAndLocalLoadFromTheToolsMenuFillTheReportWindow)
{
    // Starting the app leaves a report window in front, and that window's list begins empty.
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* pFrame = m_app.GetMainFrame();
    CReportView* pView = ReportView();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetList()->GetItemCount(), 0);

    QAction* pPoll = pFrame->GetCommands().Action(ID_INTERACTIVE_POLL);
    QAction* pLocal = pFrame->GetCommands().Action(ID_LOAD_LOCAL_EVENT_LOGS);
    ASSERT_NE(Tools(*pFrame), nullptr);
    EXPECT_TRUE(Tools(*pFrame)->actions().contains(pPoll));
    EXPECT_TRUE(Tools(*pFrame)->actions().contains(pLocal));
    EXPECT_EQ(pPoll->statusTip(), "Interactive poll of network for event logfiles");
    EXPECT_EQ(pLocal->statusTip(), "Load entries from the local event log");
    // The widget the Main toolbar shows for the poll action must be a tool button. Clicking it
    // runs the same action as the menu entry.
    auto* pButton = qobject_cast<QToolButton*>(pFrame->GetToolBar("Main")->widgetForAction(pPoll));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Interactive");
    EXPECT_TRUE(pButton->isEnabled());

    // The Main bar's button opens the poll window; the report window holds its live updates
    // meanwhile. The window loads PC1's records into Primary and is cancelled.
    bool bHeld = false;
    // Runs inside the poll window's modal loop. It records whether the view's updates were held,
    // refreshes the member list, checks the first member and starts Load All Records. The inner
    // timer is queued before that click, so it answers the Load All Records dialog by choosing
    // Primary and accepting. The outer handler then takes a screenshot and cancels.
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<CPollEvents*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        bHeld = !pView->IsAllowUpdates();
        pDlg->GetButton(CPollEvents::IDC_REFRESH)->click();
        pDlg->GetMembers()->SetCheck(0, true);
        QTimer::singleShot(0, [] {
            auto* pChoice = qobject_cast<CLoadAllRecordsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(pChoice, nullptr);
            pChoice->GetCheckBox(CLoadAllRecordsDlg::IDC_PRIMARY)->setChecked(true);
            pChoice->accept();
        });
        pDlg->GetButton(CPollEvents::IDC_LOAD_ALL_RECORDS)->click();
        Screenshot(pDlg, "poll");
        pDlg->GetButton(IDCANCEL)->click();
    });
    // Primes a Yes answer for the question the prompter is asked during the command.
    Prompter().Answer(IDYES);
    pButton->click();

    // bHeld was taken while the poll window was open; once the window closes, updates must be
    // allowed again.
    EXPECT_TRUE(bHeld);
    EXPECT_TRUE(pView->IsAllowUpdates());
    // The two rows come from PC1's two System records loaded into Primary.
    EXPECT_EQ(pView->GetList()->GetItemCount(), 2) << "the summaries of the two polled records";
    Screenshot(pFrame);

    // Tools > Load Local Event Logs adds this computer's records as Windows rows: the one made here
    // and the console's own start-up entry.
    const int nLocal = int(ReadEventLog(Hosts::LocalComputerName(), "Application").size());
    // Two local records: the one Append wrote and the entry the console writes to the Application
    // log on start-up.
    EXPECT_EQ(nLocal, 2);
    // The Databases bar has done its start-up reading.
    CActiveDSNsPane* pPane = pFrame->GetActiveDSNsPane();
    // Waits for the pane's start-up refresh to finish so that the baseline fill count is stable.
    // Otherwise a late start-up fill would pass for the one the new rows cause.
    ASSERT_TRUE(WaitForEvents([&] { return !pPane->IsRefreshPending(); }));
    const int nFills = pPane->GetFillCount();
    // Clicks OK and then rejects the dialog, which ends its modal loop so trigger() returns.
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<CLocalEventLogsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        pDlg->GetOkButton()->click();
        pDlg->reject();
    });
    Prompter().Answer(IDYES);
    pLocal->trigger();
    // Switches the view to Windows rows, where the local records appear beside the two polled
    // ones.
    pView->SetPlatform(PLATFORM_WINDOWS);
    EXPECT_EQ(pView->GetList()->GetItemCount(), 2 + nLocal);
    // The Databases bar counts the new rows without a Refresh.
    EXPECT_TRUE(WaitForEvents([&] { return pPane->GetFillCount() == nFills + 1; }));
}
