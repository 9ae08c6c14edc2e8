// The Database menu of the real main frame, started as the program starts (on the embedded SQLite
// databases): where it sits, what it holds, the three dialogs it opens with the reloads that follow
// them, and the ODBC administrator program of the profile.
#include "console/shell/VantrelConsoleApp.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/admin/databases/ui/ActiveDSNsPane.h"
#include "console/admin/databases/ui/DeleteLocalRecordsDlg.h"
#include "console/admin/databases/ui/ODBCConfigurationDlg.h"
#include "console/admin/databases/ui/PurgeRecordsDlg.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportView.h"
#include "console/shell/MainFrame.h"
#include "console/ui/OwnControls.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/RegisteredMessages.h"
#include "platform/odbc/Database.h"
#include "platform/registry/RegKey.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The refresh requests that reach a report view.
class CRefreshCount : public QObject
{
public:
    // Installs itself as an event filter on the view, so it sees every event sent to that view
    // from now until it is destroyed.
    explicit CRefreshCount(QWidget* pView) { pView->installEventFilter(this); }
    QList<int> m_anReasons;

protected:
    // Counts only events that MessageParams reads as REFRESH_DB parameters of the nMsgRefreshDb
    // message, appending each nReason in arrival order, so duplicate requests show up as repeated
    // entries.
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (const auto* pRefresh = MessageParams<REFRESH_DB>(pEvent, RegisteredMessage::nMsgRefreshDb))
            m_anReasons.append(pRefresh->nReason);
        // Returning false passes the event on, so the view still handles the refresh; the filter
        // only watches.
        return false;
    }
};

class CMainFrameDatabaseGuiTest : public CGuiTest
{
protected:
    // Each test gets a freshly started application whose active report view is already open.
    void SetUp() override
    {
        // Drops log entries held from earlier, so a CCapturedLog made later in a test sees only
        // that test's entries.
        CCapturedLog::DiscardHeld();
        // The registry is opened under the product key before InitInstance, which reads its
        // settings from there.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // Registers the computer "." with one log, Application, before the start-up runs.
        AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
        // An ASSERT in SetUp ends the test here, so no test body runs on a half-started
        // application.
        ASSERT_TRUE(m_app.InitInstance());
        m_pFrame = m_app.GetMainFrame();
        m_pView = m_pFrame->GetActiveReportView();
        ASSERT_NE(m_pView, nullptr);
    }
    // Resets the log-on dialog hook with an empty value, so a hook set during one test does not
    // outlive it.
    ~CMainFrameDatabaseGuiTest() override { CVantrelConsoleApp::SetLogOnDialog({}); }

    // Matches the menu title exactly, ampersand included, returns the first match, and returns
    // nullptr if no title matches.
    QMenu* Menu(const QString& strTitle) const
    {
        for (QAction* pMenu : m_pFrame->menuBar()->actions()) {
            if (pMenu->text() == strTitle)
                return pMenu->menu();
        }
        return nullptr;
    }
    // Picks the command from the Database menu; the work runs on its dialog once that shows.
    template <typename T> bool RunFromMenu(quint32 nID, std::function<void(T*)> work)
    {
        // The action comes from the frame's command table by ID; the menu check below proves the
        // Database menu holds that same action.
        QAction* pCommand = m_pFrame->GetCommands().Action(nID);
        if (!Menu("&Database")->actions().contains(pCommand))
            return false;
        bool bSeen = false;
        QTimer::singleShot(0, [&] {
            // If the modal widget is not a T, work never runs and bSeen stays false, so the call
            // reports failure.
            auto* pDlg = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!pDlg)
                return;
            bSeen = true;
            EXPECT_EQ(pDlg->parentWidget(), m_pFrame);
            work(pDlg);
        });
        // Update brings the action's enabled and checked state up to date before it is triggered,
        // as the menu would before showing.
        m_pFrame->GetCommands().Update(nID);
        // trigger does not return until the modal dialog closes; the zero-delay timer fires inside
        // the dialog's own event loop, which is when work runs.
        pCommand->trigger();
        return bSeen;
    }

    CVantrelConsoleApp m_app;
    CMainFrame* m_pFrame = nullptr;
    CReportView* m_pView = nullptr;
};

// Reads the top-level menu titles in bar order, then the Database menu's items, then the status
// and tool tips of five commands.
TEST_F(CMainFrameDatabaseGuiTest, TheDatabaseMenuSitsLeftOfSysAuditWithItsFourCommands)
{
    QStringList astrMenus;
    for (QAction* pMenu : m_pFrame->menuBar()->actions())
        astrMenus.append(pMenu->text());
    // The Database menu must come directly before SysAudit: if Database is at index 5, SysAudit
    // must be at 6.
    EXPECT_EQ(astrMenus.indexOf("&Database") + 1, astrMenus.indexOf("S&ysAudit"))
        << astrMenus.join(' ').toStdString();
    ASSERT_NE(Menu("&Database"), nullptr);
    QStringList astrItems;
    for (QAction* pItem : Menu("&Database")->actions())
        astrItems.append(pItem->text());
    // The empty strings are the separators, which have no text.
    EXPECT_EQ(astrItems, (QStringList{"&ODBC Configuration...", "ODBC Data Source &Administrator", "",
                                      "&Purge Old Records...", "&Delete Local Entries...", "", "Show &Status",
                                      "", "Check On S&tartup"}));
    struct Prompt
    {
        quint32 nID;
        const char* pszPrompt;
        const char* pszTip;
    };
    // For each command, the status tip holds the longer prompt and the tool tip holds the short
    // title.
    for (const Prompt& p :
         {Prompt{ID_ODBC_CONFIGURATION, "ODBC configuration", "ODBC Configuration"},
          Prompt{ID_ODBC_ADMINISTRATOR, "Start the ODBC data source administrator",
                 "ODBC Data Source Administrator"},
          Prompt{ID_PURGE_OLD_RECORDS, "Purge old records", "Purge Old Records"},
          Prompt{ID_DELETE_LOCAL_ENTRIES, "Delete locally loaded entries", "Delete Local Entries"},
          Prompt{ID_VIEW_DATABASES, "Show database status", "Show Database Status"}}) {
        EXPECT_EQ(m_pFrame->GetCommands().Action(p.nID)->statusTip(), p.pszPrompt);
        EXPECT_EQ(m_pFrame->GetCommands().Action(p.nID)->toolTip(), p.pszTip);
    }
}

TEST_F(CMainFrameDatabaseGuiTest, OdbcConfigurationOpensTheDialogAndItsOkReloadsTheReportWindows)
{
    // Installed before either dialog opens, so every refresh the dialogs cause is counted.
    CRefreshCount refreshes(m_pView);
    // Cancel: nothing to reload.
    EXPECT_TRUE(RunFromMenu<CODBCConfigurationDlg>(ID_ODBC_CONFIGURATION,
                                                   [](CODBCConfigurationDlg* pDlg) { pDlg->reject(); }));
    EXPECT_TRUE(refreshes.m_anReasons.isEmpty());

    EXPECT_TRUE(
        RunFromMenu<CODBCConfigurationDlg>(ID_ODBC_CONFIGURATION, [this](CODBCConfigurationDlg* pDlg) {
            // The databases that the start-up made are listed and chosen.
            EXPECT_EQ(pDlg->GetDsnBox(0)->currentText(), "Tarvex Vantrel Primary");
            EXPECT_EQ(pDlg->GetDsnBox(1)->currentText(), "Tarvex Vantrel Secondary");
            EXPECT_EQ(pDlg->GetDsnBox(2)->currentText(), "Tarvex Vantrel Complete");
            // findText returns -1 if "48 hours" is missing, which would clear the box instead of
            // choosing an entry.
            const int nIndex = pDlg->GetPeriodBox(0)->findText("48 hours");
            pDlg->GetPeriodBox(0)->setCurrentIndex(nIndex);
            // setCurrentIndex does not emit activated, so the test emits it by hand to reach the
            // dialog's handler, as a user's choice would.
            emit pDlg->GetPeriodBox(0)->activated(nIndex);
            Screenshot(pDlg);
            pDlg->GetOkButton()->click();
        }));
    // Choosing "48 hours" and pressing OK must store 48 as the primary hours.
    EXPECT_EQ(CDatabaseSettings::Get()->GetPrimaryHours(), 48u);
    // OK sends exactly one refresh to the report view, with reason 1.
    EXPECT_EQ(refreshes.m_anReasons, QList<int>{1});
}

TEST_F(CMainFrameDatabaseGuiTest, PurgeOldRecordsOpensTheDialogThatReloadsTheReportWindows)
{
    CRefreshCount refreshes(m_pView);
    // Each click toggles one switch: databases 0 and 2 and tables 0 and 3 are toggled before the
    // purge starts.
    EXPECT_TRUE(RunFromMenu<CPurgeRecordsDlg>(ID_PURGE_OLD_RECORDS, [this](CPurgeRecordsDlg* pDlg) {
        pDlg->GetDatabaseSwitch(0)->click();
        pDlg->GetDatabaseSwitch(2)->click();
        pDlg->GetTableSwitch(0)->click();
        pDlg->GetTableSwitch(3)->click();
        pDlg->GetStartButton()->click();
        // The status is read right after the click, so the purge must finish inside the click
        // handler.
        EXPECT_EQ(pDlg->GetStatusLine()->text(), "Finished");
        Screenshot(pDlg);
        pDlg->reject();
    }));
    // The purge reloads the report window once, with reason 0.
    EXPECT_EQ(refreshes.m_anReasons, QList<int>{0});
}

TEST_F(CMainFrameDatabaseGuiTest, DeleteLocalEntriesWorksOnPrimaryAndReloadsAfterADeletion)
{
    CDatabase db;
    // noOdbcDialog stops the driver from asking for anything if the DSN is incomplete.
    ASSERT_TRUE(db.OpenEx("DSN=" + CDatabaseSettings::Get()->GetPrimaryDsn() + ";", CDatabase::noOdbcDialog));
    // Three rows, keys 1 to 3, with flags 1, 0, 1; the dialog's total of 3 counts all of them
    // whatever their flags.
    for (const auto& [nKey, nFlags] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{3, 1}})
        db.ExecuteSQL(QStringLiteral("INSERT INTO TAB_WINDOWS_001 (FLD_PRIME_KEY, FLD_FLAGS, FLD_READ, "
                                     "FLD_TIME_GENERATED) VALUES (%1, %2, 0, {ts '2026-01-15 11:00:00'})")
                          .arg(nKey)
                          .arg(nFlags));
    CRefreshCount refreshes(m_pView);

    // Closed without a deletion: nothing to reload.
    EXPECT_TRUE(
        RunFromMenu<CDeleteLocalRecordsDlg>(ID_DELETE_LOCAL_ENTRIES, [](CDeleteLocalRecordsDlg* pDlg) {
            EXPECT_EQ(pDlg->GetTotalLine()->text(), "Total records: 3");
            pDlg->reject();
        }));
    EXPECT_TRUE(refreshes.m_anReasons.isEmpty());

    EXPECT_TRUE(
        RunFromMenu<CDeleteLocalRecordsDlg>(ID_DELETE_LOCAL_ENTRIES, [this](CDeleteLocalRecordsDlg* pDlg) {
            // Queues a Yes for the confirmation that pressing OK brings up.
            Prompter().Answer(IDYES);
            pDlg->GetOkButton()->click();
            EXPECT_EQ(pDlg->GetStatusLine()->text(), "Finished");
            Screenshot(pDlg);
            pDlg->reject();
        }));
    // Only the closing after a deletion sends a refresh, once, with reason 0.
    EXPECT_EQ(refreshes.m_anReasons, QList<int>{0});
    db.Close();
}

TEST_F(CMainFrameDatabaseGuiTest, ShowStatusAndTheDatabasesButtonToggleTheBarThatRefreshesWhenShown)
{
    // The frame is shown so that isVisible can report the bar's real state.
    m_pFrame->show();
    QDockWidget* pBar = m_pFrame->GetDatabasesBar();
    CActiveDSNsPane* pPane = m_pFrame->GetActiveDSNsPane();
    ASSERT_NE(pPane, nullptr);
    EXPECT_EQ(pBar->widget(), pPane);
    // The start-up's refresh request fills the list.
    ASSERT_TRUE(WaitForEvents([&] { return pPane->GetFillCount() == 1; }));
    EXPECT_EQ(pPane->GetList()->GetItemCount(), 3);

    QAction* pCommand = m_pFrame->GetCommands().Action(ID_VIEW_DATABASES);
    auto* pButton = qobject_cast<QToolButton*>(m_pFrame->GetToolBar("Main")->widgetForAction(pCommand));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Databases");
    // Update sets the action's checked state from the bar's visibility.
    m_pFrame->GetCommands().Update(ID_VIEW_DATABASES);
    EXPECT_TRUE(pBar->isVisible());
    EXPECT_TRUE(pCommand->isChecked());

    pCommand->trigger();
    m_pFrame->GetCommands().Update(ID_VIEW_DATABASES);
    EXPECT_FALSE(pBar->isVisible());
    EXPECT_FALSE(pCommand->isChecked());
    // The default of 1 means a 0 here can only come from a stored value.
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt("DatabaseStatus", 1), 0);
    // While hidden, the pane has no refresh waiting.
    EXPECT_FALSE(pPane->IsRefreshPending());

    // Shown again, its list is rebuilt.
    pButton->click();
    m_pFrame->GetCommands().Update(ID_VIEW_DATABASES);
    EXPECT_TRUE(pBar->isVisible());
    EXPECT_TRUE(pCommand->isChecked());
    // The default of 0 means a 1 here can only come from a stored value.
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt("DatabaseStatus", 0), 1);
    // Showing the bar marks a refresh as pending, and the second fill below carries it out.
    EXPECT_TRUE(pPane->IsRefreshPending());
    ASSERT_TRUE(WaitForEvents([&] { return pPane->GetFillCount() == 2; }));
    // The resize and the processed events give the screenshot a settled layout.
    m_pFrame->resize(1000, 700);
    ProcessPostedEvents();
    Screenshot(m_pFrame);
}

TEST_F(CMainFrameDatabaseGuiTest, CompactingClosesTheReportWindowsFirstAndTheyAreGoneWhenItStarts)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx("DSN=" + CDatabaseSettings::Get()->GetPrimaryDsn() + ";", CDatabase::noOdbcDialog));
    db.ExecuteSQL("INSERT INTO TAB_ALL_999 (FLD_PRIME_KEY) VALUES (1)");
    // This connection is closed before the compaction, so the only connections left open belong to
    // the report windows.
    db.Close();
    CActiveDSNsPane* pPane = m_pFrame->GetActiveDSNsPane();
    // Fills the list directly and selects its first row so the Compact button is enabled.
    pPane->FillList();
    pPane->GetList()->SelectItem(0, true);
    QPushButton* pCompact = pPane->GetButton(CActiveDSNsPane::IDC_COMPACT);
    ASSERT_TRUE(pCompact->isEnabled());
    ASSERT_TRUE(m_pFrame->HasReportWindows());
    // QPointer turns null once the view is deleted, which is how its closing is seen.
    QPointer<QWidget> pReport = m_pView;

    // No: nothing closes, nothing is compacted.
    Prompter().Answer(IDNO);
    pCompact->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText, "All report windows will now be closed - continue ?");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));
    // Posted events are run too, so a deferred close would have shown up by now.
    ProcessPostedEvents();
    EXPECT_TRUE(m_pFrame->HasReportWindows());

    // Two answers are queued for the questions; four prompts are expected in all, and the last one
    // reports the compaction.
    Prompter().Answer(IDYES);
    Prompter().Answer(IDYES);
    pCompact->click();
    // Gone, with its connection, before the compaction ran: nothing was left to the event loop.
    EXPECT_TRUE(pReport.isNull());
    EXPECT_FALSE(m_pFrame->HasReportWindows());
    ASSERT_EQ(Prompter().Prompts().size(), 4);
    EXPECT_TRUE(Prompter().Prompts()[3].strText.startsWith("The database file has been compacted"))
        << Prompter().Prompts()[3].strText.toStdString();
}

TEST_F(CMainFrameDatabaseGuiTest, TheOdbcAdministratorIsTheProgramOfTheProfileStartedWithoutAShell)
{
    QAction* pCommand = m_pFrame->GetCommands().Action(ID_ODBC_ADMINISTRATOR);
    m_pFrame->GetCommands().Update(ID_ODBC_ADMINISTRATOR);
    // Disabled while no administrator program is configured.
    EXPECT_FALSE(pCommand->isEnabled());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Blanks and shell characters: only an argument list starts this program with these arguments.
    const QString strProgram = folder.filePath(QStringLiteral("odbc admin; $(x)/administrator"));
    // The program's name contains a directory, which has to exist before the copy.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strProgram).absolutePath()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ARGUMENTS_RECORDER_PROGRAM), strProgram));
    // Owner read and execute only, so the copy can run.
    ASSERT_TRUE(QFile::setPermissions(strProgram, QFile::ReadOwner | QFile::ExeOwner));
    const QString strRecord = folder.filePath(QStringLiteral("record.txt"));
    // The copied program writes its record to the file named by this variable.
    qputenv("TARVEX_RECORD_FILE", QFile::encodeName(strRecord));
    // The record is expected to hold the program path and then each argument, one per line.
    const QStringList astrCommand = {strProgram, QStringLiteral("--system"),
                                     QStringLiteral("two words; `id`")};
    // As tarvex-reg writes it: a multi-string under the list's value name.
    CRegKey key;
    ASSERT_EQ(key.Create(CRegKey::CurrentUser(), CClientSettings::SectionPath()), DWORD(ERROR_SUCCESS));
    // The value name is the setting name with "W" appended, holding a multi-string.
    ASSERT_EQ(key.SetValue(QString::fromUtf16(CMainFrame::ODBC_ADMINISTRATOR_SETTING) + "W", REG_MULTI_SZ,
                           RegData::FromMultiString(astrCommand)),
              DWORD(ERROR_SUCCESS));

    m_pFrame->GetCommands().Update(ID_ODBC_ADMINISTRATOR);
    // Configuring the setting enables the command.
    ASSERT_TRUE(pCommand->isEnabled());
    pCommand->trigger();
    QStringList astrLines;
    // Polls the record file until it holds at least as many lines as the command has entries.
    ASSERT_TRUE(WaitFor([&] {
        QFile record(strRecord);
        if (record.open(QIODevice::ReadOnly))
            astrLines = QString::fromLocal8Bit(record.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return astrLines.size() >= astrCommand.size();
    }));
    EXPECT_EQ(astrLines, astrCommand);

    // A program that cannot be started is told in the activity log.
    CClientSettings::GetInstance()->SetStringArray(QString::fromUtf16(CMainFrame::ODBC_ADMINISTRATOR_SETTING),
                                                   {folder.filePath(QStringLiteral("missing"))});
    CCapturedLog log;
    pCommand->trigger();
    // Exactly one log entry with this prefix is expected for the failed start.
    EXPECT_EQ(log.Texts().filter("The ODBC administrator could not be started - ").size(), 1)
        << log.Texts().join('\n').toStdString();
    // Unsets the variable so the copied program's record file does not carry over to later tests.
    qunsetenv("TARVEX_RECORD_FILE");
}

} // namespace
