// The system-audit window as users reach it: SysAudit > New Window of the real main frame, over
// stored results of three computers on SQLite and PostgreSQL; its side bar, its commands and the
// main frame's buttons that it answers, the display window it fills and the report runs.
#include "SysAuditGuiTest.h"
#include "console/sysaudit/SysAuditReport.h"
#include "console/sysaudit/ui/SysAuditDefnsDlg.h"
#include "console/sysaudit/ui/SysAuditDisplay.h"
#include "console/sysaudit/ui/SysAuditFrame.h"
#include "console/sysaudit/ui/SysAuditView.h"

#include "Common/AppPaths.h"
#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportSideBar.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/ToolBars.h"
#include "platform/odbc/Database.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/HookedClock.h"
#include "tests/support/LogTables.h"
#include "tests/support/MenuItems.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SysAuditSeeder.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fixture's fake clock is built from this moment, so every start time the console stamps and
// every run folder name the tests predict with RunFolderName(NOW) come from the same fixed point.
const QDateTime NOW(QDate(2026, 3, 10), QTime(12, 0)); // a Tuesday: the week began on Sunday the 8th
// The name holds a quote and a semicolon, so a statement that spliced it into SQL text would break
// or run a second command; two entries are seeded under it, and the side-bar test checks that it
// only ever works as a bound value.
const QString ODD_COMPUTER = QStringLiteral("PC'1; DROP TABLE x");

// Each test runs once per backend given by the two INSTANTIATE_TEST_SUITE_P lines at the end.
// Members are built in declaration order, so the fake clock is in place before the database
// connection and the console app exist.
class CSysAuditWindowGuiTest : public CSysAuditGuiTest,
                               public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    // Seeding happens before any window opens, so the first window lists all six entries, and
    // DatabaseOrder can be compared with it directly.
    void SetUp() override
    {
        // A skip in SetUp leaves the test body unrun.
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        // Captured log text held from earlier tests is dropped here, so a CCapturedLog made inside
        // a test sees only what that test writes.
        CCapturedLog::DiscardHeld();
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // The returned data source name is used by Seed, by DatabaseOrder's connection and by
        // OpenWindow, which makes it the window's COMPLETE database.
        m_strDsn = TestDataSources::Add(GetParam());
        // noOdbcDialog makes a failed open return false instead of prompting. The ASSERT then ends
        // SetUp before any table is created or seeded.
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        // This creates the tables, including TAB_SYS_AUDIT_006, which DatabaseOrder reads.
        LogTables::Create(m_db);
        // Stored in this order; the database hands them back in its own.
        m_nOldAccounts = Seed(QStringLiteral("PC1"), QStringLiteral("Accounts"), QDate(2026, 3, 5));
        m_nNewAccounts = Seed(QStringLiteral("PC1"), QStringLiteral("Accounts"), QDate(2026, 3, 9));
        m_nServices = Seed(QStringLiteral("PC1"), QStringLiteral("Services"), QDate(2026, 2, 20));
        m_nOdd = Seed(ODD_COMPUTER, QStringLiteral("Accounts"), QDate(2025, 12, 24));
        m_nOddServices = Seed(ODD_COMPUTER, QStringLiteral("Services"), QDate(2026, 1, 2));
        // PC3's only entry has the same date and time as PC1's newer Accounts entry. The Start
        // Time sort therefore cannot order the two, and a week comparison for PC3 finds nothing to
        // compare with.
        m_nLonely = Seed(QStringLiteral("PC3"), QStringLiteral("Accounts"), QDate(2026, 3, 9));
    }

    // The log-on dialog hook is cleared so that one set while the console ran does not carry into
    // the next test.
    void TearDown() override { CVantrelConsoleApp::SetLogOnDialog({}); }

    // Stores one result set started at 10:00 on the given date and returns the key the seeder
    // reports. Every set holds alice with one value.
    int Seed(const QString& strComputer, const QString& strCategory, QDate date)
    {
        SysAuditSeeder::RESULTS results;
        results.strComputer = strComputer;
        results.strCategory = strCategory;
        results.start = QDateTime(date, QTime(10, 0));
        results.aEntries = {{QStringLiteral("u1"),
                             QStringLiteral("alice"),
                             {QStringLiteral("Admin"), QStringLiteral("member of Administrators")}}};
        // Only sets dated 9 March gain bob, with no values. PC1's newer Accounts entry therefore
        // differs from its 5 March one by exactly bob, which the week comparison page is expected
        // to show.
        if (date == QDate(2026, 3, 9))
            results.aEntries.append({QStringLiteral("u2"), QStringLiteral("bob"), {}});
        return SysAuditSeeder::Store(m_strDsn, results);
    }

    // Starts the console and opens a system-audit window through SysAudit > New Window.
    CSysAuditView* OpenWindow()
    {
        // The console is started only on the first call. A second OpenWindow reuses the running
        // main frame, and SetDsn runs once after InitInstance so the window reads this test's data
        // source.
        if (!m_app.GetMainFrame()) {
            EXPECT_TRUE(m_app.InitInstance());
            m_app.GetMainFrame()->resize(1000, 700);
            CDatabaseSettings::Get()->SetDsn(CDatabaseSettings::COMPLETE, m_strDsn);
        }
        // The captions carry their mnemonic ampersands. If the item is not found, the EXPECT
        // records a failure and null is returned, and callers stop on their ASSERT_NE.
        QAction* pNew = FindMenuItem(m_app.GetMainFrame()->menuBar(), QStringLiteral("S&ysAudit"),
                                     QStringLiteral("&New Window"));
        EXPECT_NE(pNew, nullptr);
        if (!pNew)
            return nullptr;
        pNew->trigger();
        // Posted events are run so the new frame is created and active before it is looked up.
        ProcessPostedEvents();
        CSysAuditFrame* pFrame = m_app.GetMainFrame()->GetActiveSysAuditFrame();
        return pFrame ? pFrame->GetView() : nullptr;
    }

    // Each row's item data holds the entry's prime key, so the result lists keys in display order,
    // ready to compare with seeded keys or DatabaseOrder.
    static QList<int> Keys(const CSysAuditView* pView)
    {
        QList<int> anKeys;
        for (int i = 0; i < pView->GetList()->GetItemCount(); ++i)
            anKeys.append(int(pView->GetList()->GetItemData(i)));
        return anKeys;
    }

    // Looks the column up by title, so a change in column order does not break callers.
    static QStringList Column(const CSysAuditView* pView, const QString& strTitle)
    {
        const int nColumn = int(pView->GetColumnTitles().indexOf(strTitle));
        QStringList astrTexts;
        for (int i = 0; i < pView->GetList()->GetItemCount(); ++i)
            astrTexts.append(pView->GetList()->GetItemText(i, nColumn));
        return astrTexts;
    }

    // The previous selection is cleared first. Keys that no longer appear in the list, for example
    // after a side-bar pick, are simply not selected.
    static void Select(CSysAuditView* pView, const QList<int>& anKeys)
    {
        pView->GetList()->SelectNone();
        for (int i = 0; i < pView->GetList()->GetItemCount(); ++i) {
            if (anKeys.contains(int(pView->GetList()->GetItemData(i))))
                pView->GetList()->SelectItem(i, true);
        }
    }

    // Update runs the command's update handler first, so the state read reflects the current
    // selection and definitions rather than the last time the toolbar was refreshed.
    static bool IsEnabled(CCommandRegistry& commands, quint32 nID)
    {
        commands.Update(nID);
        return commands.Action(nID)->isEnabled();
    }

    // Clicks an item of a side-bar group; value groups are filled by their "Refresh" item first.
    static void Pick(CSysAuditFrame* pFrame, const QString& strGroup, const QString& strItem)
    {
        // Clicking item 0 fills a value group whose wanted item is not yet listed. The index is
        // then looked up again, because that click changed the texts. A failing ASSERT returns
        // only from this helper.
        CReportSideBar* pBar = pFrame->GetSideBar();
        QListWidget* pList = pBar->GetGroupList(strGroup);
        ASSERT_NE(pList, nullptr) << strGroup.toStdString();
        if (!pBar->GetItemTexts(strGroup).contains(strItem))
            pBar->OnItemClicked(pList, 0);
        const int nItem = int(pBar->GetItemTexts(strGroup).indexOf(strItem));
        ASSERT_GE(nItem, 0) << strItem.toStdString() << " in "
                            << pBar->GetItemTexts(strGroup).join(u'|').toStdString();
        pBar->OnItemClicked(pList, nItem);
        // Lets the list reload posted by the click finish before the caller reads the keys.
        ProcessPostedEvents();
    }

    // The query has no ORDER BY, so this is whatever order the backend returns. The window's
    // unfiltered list is expected to match it exactly.
    QList<int> DatabaseOrder()
    {
        QList<int> anKeys;
        for (const QList<int>& anRow :
             LogTables::Numbers(m_db, "SELECT FLD_SYS_AUDIT_PRIME_KEY FROM TAB_SYS_AUDIT_006", 1))
            anKeys.append(anRow[0]);
        return anKeys;
    }

    // Declared first, so it is destroyed last, after the app and the connection that may still
    // read the time.
    CFakeClock m_clock{NOW};
    QString m_strDsn;
    CDatabase m_db;
    // Each test gets its own console app. InitInstance is left to OpenWindow so that SetUp's
    // seeding comes first.
    CVantrelConsoleApp m_app;
    int m_nOldAccounts = 0;
    int m_nNewAccounts = 0;
    int m_nServices = 0;
    int m_nOdd = 0;
    int m_nOddServices = 0;
    int m_nLonely = 0;
};

TEST_P(CSysAuditWindowGuiTest, NewWindowFromTheMenuListsEveryEntryInDatabaseOrder)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    // The window starts on the COMPLETE database that OpenWindow set for this test's data source.
    EXPECT_EQ(pView->GetDatabase(), CDatabaseSettings::COMPLETE);
    EXPECT_EQ(Keys(pView), DatabaseOrder());
    EXPECT_EQ(pView->GetColumnTitles(), (QStringList{"Computer Name", "Hostname", "Category", "Title",
                                                     "Start Time", "Remark", "Data"}));
    // The odd name is shown unchanged, quote and semicolon included.
    EXPECT_TRUE(Column(pView, QStringLiteral("Computer Name")).contains(ODD_COMPUTER));

    CSysAuditFrame* pFrame = m_app.GetMainFrame()->GetActiveSysAuditFrame();
    ASSERT_NE(pFrame, nullptr);
    // The frame's parent is the MDI sub-window that carries the caption.
    EXPECT_EQ(pFrame->parentWidget()->windowTitle(), "System Audit");
    QStringList astrCaptions;
    for (QAction* pAction : pFrame->GetToolBar()->Buttons())
        astrCaptions.append(pAction->iconText());
    EXPECT_EQ(astrCaptions, (QStringList{"Report", "Delta: Week", "Delta: Month", "Delta: Year",
                                         "Destination", "Create: All", "Create: Defns", "Definitions"}));
    EXPECT_EQ(pFrame->GetSideBar()->GetGroupTitles(), (QStringList{"Computer", "Category"}));
    // The picks and selection below only set up the state captured by the screenshot. UpdateAll
    // brings every toolbar button up to date with the single selected entry first.
    Pick(pFrame, QStringLiteral("Computer"), QStringLiteral("PC1"));
    Select(pView, {m_nNewAccounts});
    m_app.GetMainFrame()->GetCommands().UpdateAll();
    Screenshot(m_app.GetMainFrame());

    // Each use opens one more window.
    const qsizetype nWindows = m_app.GetMainFrame()->GetMdiArea()->subWindowList().size();
    // The main frame is reused on this second call, so exactly one sub-window is added.
    ASSERT_NE(OpenWindow(), nullptr);
    EXPECT_EQ(m_app.GetMainFrame()->GetMdiArea()->subWindowList().size(), nWindows + 1);
}

TEST_P(CSysAuditWindowGuiTest, SideBarPicksCombineAsBoundNamesAndDefaultShowsAll)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    CSysAuditFrame* pFrame = m_app.GetMainFrame()->GetActiveSysAuditFrame();

    // The odd name must come back from the database as a side-bar value, matching both of its
    // entries.
    Pick(pFrame, QStringLiteral("Computer"), ODD_COMPUTER);
    EXPECT_EQ(Keys(pView), (QList<int>{m_nOdd, m_nOddServices}));
    // Picks in different groups narrow together: the odd computer and Services leave one entry.
    Pick(pFrame, QStringLiteral("Category"), QStringLiteral("Services"));
    EXPECT_EQ(Keys(pView), (QList<int>{m_nOddServices}));
    // Changing the computer keeps the Services pick, so only PC1's Services entry remains.
    Pick(pFrame, QStringLiteral("Computer"), QStringLiteral("PC1"));
    EXPECT_EQ(Keys(pView), (QList<int>{m_nServices}));
    // The name was a value, never SQL: the table is whole.
    EXPECT_EQ(DatabaseOrder().size(), 6);

    // Picking Default in one group clears both picks, since the full list returns, including
    // entries of other computers.
    Pick(pFrame, QStringLiteral("Category"), QStringLiteral("- Default -"));
    EXPECT_EQ(Keys(pView), DatabaseOrder());
}

TEST_P(CSysAuditWindowGuiTest, StartTimeSortsByTimeAndDeleteShowsTheRestAndWritesTheJournal)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    const int nStart = int(pView->GetColumnTitles().indexOf(QStringLiteral("Start Time")));
    // Emitting the signal stands in for a header click. The order is ascending by time: 24 Dec, 2
    // Jan, 20 Feb, 5 Mar, then the two 9 March entries.
    emit pView->GetList()->ColumnClicked(nStart);
    // PC1's newer entry and PC3's have the same time.
    const QList<int> anSorted = Keys(pView);
    EXPECT_EQ(anSorted.mid(0, 4), (QList<int>{m_nOdd, m_nOddServices, m_nServices, m_nOldAccounts}));
    // The two tied entries may come in either order, so they are compared as a set.
    EXPECT_EQ(QSet<int>(anSorted.begin() + 4, anSorted.end()), (QSet<int>{m_nNewAccounts, m_nLonely}));

    // The user name appears in the journal line checked below.
    m_app.SetUserName(QStringLiteral("auditor"));
    Pick(m_app.GetMainFrame()->GetActiveSysAuditFrame(), QStringLiteral("Computer"), QStringLiteral("PC1"));
    Select(pView, {m_nOldAccounts, m_nServices});
    CCommandRegistry& commands = m_app.GetMainFrame()->GetCommands();
    // Two rows of the PC1 list are selected, so Delete must be enabled before it is triggered.
    ASSERT_TRUE(IsEnabled(commands, CSysAuditView::ID_DELETE_SELECTED));
    CCapturedLog log;
    // The answer is queued before the command, so the confirmation returns yes without a real
    // dialog.
    Prompter().Answer(IDYES);
    commands.Action(CSysAuditView::ID_DELETE_SELECTED)->trigger();
    EXPECT_EQ(Prompter().Prompts().back().strCaption, "Delete");
    EXPECT_EQ(Prompter().Prompts().back().strText, "Really delete the selected definitions ?");
    const QList<int> anLeft = DatabaseOrder();
    // Six seeded minus the two deleted leaves four.
    EXPECT_EQ(anLeft.size(), 4);
    EXPECT_FALSE(anLeft.contains(m_nOldAccounts) || anLeft.contains(m_nServices));
    // The whole list again, though a computer was picked.
    EXPECT_EQ(Keys(pView), anLeft);
    // "2 of 2" records that both selected records were deleted.
    EXPECT_FALSE(
        log.Texts().filter(QStringLiteral("logged on as auditor: 2 of 2 System Audit records")).isEmpty())
        << log.Texts().join(u'\n').toStdString();
}

TEST_P(CSysAuditWindowGuiTest, CommandsFollowTheSelectionAndTheDefinitions)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    // Uses the view's own command registry rather than the main frame's, to check the view's
    // update handlers directly.
    CCommandRegistry& commands = pView->Commands();
    struct CASE
    {
        int nSelected;
        bool bDefinition;
        bool bOneSelected;   // Report and the three comparisons
        bool bAnySelected;   // Delete, Deselect All
        bool bCreateDefined; // Create Reports using Definitions
    };
    // Report and the three comparisons need exactly one selected entry, Delete and Deselect All
    // need at least one, and Create Defined needs a saved definition whatever the selection.
    // Select All and Create All stay enabled throughout.
    const CASE cases[] = {
        {0, false, false, false, false}, {1, false, true, true, false}, {2, false, false, true, false},
        {0, true, false, false, true},   {1, true, true, true, true},   {2, true, false, true, true},
    };
    for (const CASE& c : cases) {
        // Saving each round replaces the file, so a definition from the previous round is gone
        // when bDefinition is false.
        CSysAuditReportDefns defns;
        if (c.bDefinition) {
            CSysAuditReportDefn defn;
            defn.Reset();
            defns.Add(defn);
        }
        defns.Save();
        // The list is read again when the definitions dialog closes.
        QTimer::singleShot(0, [] {
            if (QWidget* pModal = QApplication::activeModalWidget())
                pModal->close();
        });
        pView->OnReportDefinitions();
        // Selects the first nSelected rows: none, one or two.
        Select(pView, Keys(pView).mid(0, c.nSelected));
        SCOPED_TRACE(testing::Message() << c.nSelected << " selected, definition " << c.bDefinition);
        for (const quint32 nID : {CSysAuditView::ID_REPORT, CSysAuditView::ID_CHANGES_WEEK,
                                  CSysAuditView::ID_CHANGES_MONTH, CSysAuditView::ID_CHANGES_YEAR})
            EXPECT_EQ(IsEnabled(commands, nID), c.bOneSelected) << nID;
        EXPECT_EQ(IsEnabled(commands, CSysAuditView::ID_DELETE_SELECTED), c.bAnySelected);
        EXPECT_EQ(IsEnabled(commands, CSysAuditView::ID_DESELECT_ALL), c.bAnySelected);
        EXPECT_TRUE(IsEnabled(commands, CSysAuditView::ID_SELECT_ALL));
        EXPECT_TRUE(IsEnabled(commands, CSysAuditView::ID_CREATE_ALL_REPORTS));
        EXPECT_EQ(IsEnabled(commands, CSysAuditView::ID_CREATE_DEFINED_REPORTS), c.bCreateDefined);
    }
}

TEST_P(CSysAuditWindowGuiTest, MainFrameButtonsReachTheSystemAuditWindowAndStillTheReportWindow)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    CMainFrame* pMain = m_app.GetMainFrame();
    CCommandRegistry& commands = pMain->GetCommands();
    CSysAuditFrame* pFrame = pMain->GetActiveSysAuditFrame();

    // Primary is empty; Refresh loads it again; Complete brings the entries back.
    commands.Update(CSysAuditView::ID_COMPLETE_DATABASE);
    // It is checked because OpenWindow made COMPLETE the window's database.
    EXPECT_TRUE(commands.Action(CSysAuditView::ID_COMPLETE_DATABASE)->isChecked());
    // This test sets no PRIMARY data source; the switch is checked only by the view's database.
    commands.Action(CSysAuditView::ID_PRIMARY_DATABASE)->trigger();
    EXPECT_EQ(pView->GetDatabase(), CDatabaseSettings::PRIMARY);
    commands.Action(CSysAuditView::ID_COMPLETE_DATABASE)->trigger();
    EXPECT_EQ(Keys(pView), DatabaseOrder());
    // Stored after the window loaded, so the new entry can only appear through Refresh.
    const int nAdded = Seed(QStringLiteral("PC4"), QStringLiteral("Accounts"), QDate(2026, 3, 1));
    ASSERT_TRUE(IsEnabled(commands, CSysAuditView::ID_REFRESH));
    commands.Action(CSysAuditView::ID_REFRESH)->trigger();
    EXPECT_TRUE(Keys(pView).contains(nAdded));

    // The side bar is shown on opening; the main frame's button hides it.
    ASSERT_TRUE(pFrame->IsSelectionWindowVisible());
    commands.Action(CSysAuditFrame::ID_DISPLAY_SELECTION_WINDOW)->trigger();
    EXPECT_FALSE(pFrame->IsSelectionWindowVisible());

    // A report window in front takes them back.
    pMain->OnNewReport();
    CReportFrame* pReport = pMain->GetActiveReportFrame();
    ASSERT_NE(pReport, nullptr);
    // With a report window in front, the same command toggles that window's bar and leaves the
    // system-audit frame's bar hidden.
    const bool bBar = pReport->IsSelectionWindowVisible();
    commands.Action(CSysAuditFrame::ID_DISPLAY_SELECTION_WINDOW)->trigger();
    EXPECT_NE(pReport->IsSelectionWindowVisible(), bBar);
    EXPECT_FALSE(pFrame->IsSelectionWindowVisible());
}

TEST_P(CSysAuditWindowGuiTest, ReportAndChangesThisWeekFillTheDisplayAndAMissingBaseLeavesIt)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    CCommandRegistry& commands = m_app.GetMainFrame()->GetCommands();
    CSysAuditDisplay* pDisplay = pView->GetDisplay();
    // The display stays hidden until a report or comparison fills it.
    ASSERT_FALSE(pDisplay->isVisible());

    Select(pView, {m_nNewAccounts});
    ASSERT_TRUE(IsEnabled(commands, CSysAuditView::ID_REPORT));
    commands.Action(CSysAuditView::ID_REPORT)->trigger();
    EXPECT_TRUE(pDisplay->isVisible());
    EXPECT_FALSE(pDisplay->IsDelta());
    EXPECT_FALSE(pDisplay->GetPage().filter(QStringLiteral("<i>standard</i> report")).isEmpty());
    // The page is also written to disk, and the path it is shown from must exist.
    EXPECT_TRUE(QFileInfo::exists(pDisplay->GetShownPagePath()));

    // The same selected entry, compared with a base within the week starting Sunday the 8th; the
    // page must list bob, who the newer entry added.
    commands.Action(CSysAuditView::ID_CHANGES_WEEK)->trigger();
    EXPECT_TRUE(pDisplay->IsDelta());
    EXPECT_FALSE(pDisplay->GetPage().filter(QStringLiteral("<i>comparison</i> report")).isEmpty());
    EXPECT_FALSE(pDisplay->GetPage().filter(QStringLiteral("bob")).isEmpty());
    // Waits until the web view has loaded the page so the screenshot shows it.
    EXPECT_TRUE(WaitForEvents([pDisplay] { return pDisplay->IsPageLoaded(); }));
    Screenshot(pDisplay);

    // PC3 has nothing to compare with: the reason is shown and the page stays.
    const QStringList astrPage = pDisplay->GetPage();
    const qsizetype nPrompts = Prompter().Prompts().size();
    Select(pView, {m_nLonely});
    commands.Action(CSysAuditView::ID_CHANGES_WEEK)->trigger();
    EXPECT_GT(Prompter().Prompts().size(), nPrompts);
    EXPECT_EQ(pDisplay->GetPage(), astrPage);
    EXPECT_TRUE(pDisplay->IsDelta());
}

TEST_P(CSysAuditWindowGuiTest, SaveDefnOffersTheShownEntryAndAddsItToTheFile)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    Select(pView, {m_nNewAccounts});
    CCommandRegistry& commands = m_app.GetMainFrame()->GetCommands();
    // A week comparison is shown first, so the display holds a delta whose entry the edit dialog
    // is offered.
    ASSERT_TRUE(IsEnabled(commands, CSysAuditView::ID_CHANGES_WEEK));
    commands.Action(CSysAuditView::ID_CHANGES_WEEK)->trigger();
    CSysAuditDisplay* pDisplay = pView->GetDisplay();
    ASSERT_TRUE(pDisplay->IsDelta());

    // The timer runs inside OnSaveDefn's modal loop. A failing ASSERT returns only from this
    // lambda.
    QTimer::singleShot(0, [] {
        auto* pEdit = qobject_cast<CSysAuditDefnEditDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pEdit, nullptr);
        EXPECT_EQ(pEdit->GetCategoryCombo()->currentText(), "Accounts");
        EXPECT_FALSE(pEdit->GetAllForPlatform()->isChecked());
        // The choices come from the window's database.
        EXPECT_EQ(pEdit->GetComputers()->count(), 3);
        // If accepting leaves the dialog open, rejecting it lets OnSaveDefn return instead of
        // blocking the test.
        pEdit->accept();
        if (pEdit->isVisible())
            pEdit->reject();
    });
    pDisplay->OnSaveDefn();
    // Read back from the file, so this checks what was stored, not the dialog's state.
    CSysAuditReportDefns defns;
    defns.Load();
    ASSERT_EQ(defns.GetCount(), 1);
    const CSysAuditReportDefn& defn = *defns.GetAt(0);
    EXPECT_EQ(defn.GetPlatform(), "Windows");
    EXPECT_EQ(defn.GetCategory(), "Accounts");
    EXPECT_EQ(defn.GetTitle(), "Local users");
    EXPECT_EQ(defn.GetComputers(), QStringList{"PC1"});
    // The week's comparison.
    EXPECT_EQ(defn.GetReports(), 2);
}

TEST_P(CSysAuditWindowGuiTest, DestinationSurvivesARestartAndCreateReportsOpensTheCatalog)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    const QString strFolder = QDir(Root().Path()).filePath(QStringLiteral("runs"));
    QDir().mkpath(strFolder);
    // The folder answer is queued before the command, so the folder dialog returns it at once.
    Prompter().AnswerFile(strFolder);
    m_app.GetMainFrame()->GetCommands().Action(CSysAuditView::ID_SELECT_FOLDER)->trigger();
    EXPECT_EQ(Prompter().FileDialogs().back().dialog.strTitle, "Select the destination folder");
    EXPECT_EQ(pView->GetFolder(), strFolder);

    // A new view reads it from the profile, as after a restart.
    CSysAuditView restarted;
    EXPECT_EQ(restarted.GetFolder(), strFolder);

    // Create All must open exactly one file, the catalog of this run.
    m_app.GetMainFrame()->GetCommands().Action(CSysAuditView::ID_CREATE_ALL_REPORTS)->trigger();
    ASSERT_EQ(Prompter().Opened().size(), 1);
    const QFileInfo catalog(Prompter().Opened().front());
    EXPECT_EQ(catalog.fileName(), "index.html");
    EXPECT_TRUE(catalog.exists());
    // The catalog's folder sits directly under the chosen destination: the run made its own folder
    // there.
    EXPECT_EQ(QFileInfo(catalog.absolutePath()).absolutePath(), strFolder);
}

TEST_P(CSysAuditWindowGuiTest, ARunThatFailsPagesOrItsCatalogSaysSoWithItsCounts)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    const QString strFolder = QDir(Root().Path()).filePath(QStringLiteral("runs"));
    ASSERT_TRUE(QDir().mkpath(strFolder));
    // Once the run has made its folder: folders where its first page and its catalog would go, so
    // that neither can be written.
    const QDir run(QDir(strFolder).filePath(CSysAuditReport::RunFolderName(NOW)));
    // The hook runs whenever the clock is read. Once the run's folder exists, it makes folders at
    // the first page's and the catalog's file names, so both writes fail.
    const CHookedClock planting([&run] {
        // The index.html check stops the planting from repeating after it has been done once.
        if (run.exists() && !run.exists(QStringLiteral("index.html"))) {
            QDir().mkpath(run.filePath(QStringLiteral("SysAuditRPT00000.html")));
            QDir().mkpath(run.filePath(QStringLiteral("index.html")));
        }
    });
    Prompter().AnswerFile(strFolder);
    pView->OnSelectFolder();

    pView->OnCreateAllReports();
    ASSERT_FALSE(Prompter().Prompts().isEmpty());
    const QString strText = Prompter().Prompts().back().strText;
    EXPECT_EQ(Prompter().Prompts().back().strCaption, "Create Reports");
    EXPECT_TRUE(strText.contains(QStringLiteral("1 could not be written"))) << strText.toStdString();
    EXPECT_TRUE(strText.contains(QStringLiteral("the catalog could not be written")))
        << strText.toStdString();
    // With no catalog written, nothing is opened.
    EXPECT_TRUE(Prompter().Opened().isEmpty());
}

// A shared destination where another account made this minute's folder and put a link at the next
// name: the window says that the reports went to a folder of their own, and why.
TEST_P(CSysAuditWindowGuiTest, ARunThatPassesOverAnotherAccountsFolderAndLinkSaysWhy)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    // Ownership can only be handed to another account when running as root, which decides the
    // "made by" line expected below.
    const bool bRoot = ::geteuid() == 0;
    const QString strShared = QDir(Root().Path()).filePath(QStringLiteral("shared"));
    const QString strElsewhere = QDir(Root().Path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(strShared) && QDir().mkpath(strElsewhere));
    // Mode 01777 lets everybody write but, through the sticky bit, only an entry's owner may
    // rename or remove it.
    ASSERT_EQ(::chmod(QFile::encodeName(strShared).constData(), 01777), 0);
    // The run's own name and the next one, " (2)", are both taken: a folder and a link to the
    // elsewhere folder.
    const QString strTaken = QDir(strShared).filePath(CSysAuditReport::RunFolderName(NOW));
    const QString strLink = strTaken + QStringLiteral(" (2)");
    ASSERT_TRUE(QDir().mkdir(strTaken));
    ASSERT_TRUE(QFile::link(strElsewhere, strLink));
    // Only root can give them to another account; otherwise the folder is the test's own.
    if (bRoot) {
        // lchown changes the link itself, not the folder it points to.
        ASSERT_EQ(::lchown(QFile::encodeName(strTaken).constData(), 65534, 65534), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(strLink).constData(), 65534, 65534), 0);
    }
    Prompter().AnswerFile(strShared);
    pView->OnSelectFolder();

    pView->OnCreateAllReports();
    ASSERT_FALSE(Prompter().Prompts().isEmpty());
    const QString strText = Prompter().Prompts().back().strText;
    // Passing over the folder and the link, the run ends at " (3)".
    const QString strRun = strTaken + QStringLiteral(" (3)");
    EXPECT_TRUE(
        strText.startsWith("The reports were written to " + strRun + ", a folder of their own, because:"))
        << strText.toStdString();
    EXPECT_TRUE(strText.contains(strLink + " is a link")) << strText.toStdString();
    EXPECT_EQ(strText.contains(strTaken + " was not made by this run but by user 65534"), bRoot)
        << strText.toStdString();
    // Nothing was written through the link, and nothing into the folder that was already there.
    EXPECT_TRUE(QDir(strElsewhere).isEmpty());
    EXPECT_TRUE(QDir(strTaken).isEmpty());
    ASSERT_EQ(Prompter().Opened().size(), 1);
    // The catalog opened is the one in the run's own folder.
    EXPECT_EQ(Prompter().Opened().front(), strRun + "/index.html");
}

// Moves the folder strName of strShared to strNewName and puts a link to strLinkTo at its name,
// through the shared folder's handle, as the destination's owner may while a run's message stands.
bool MoveAndPutLink(const QString& strShared, const QString& strName, const QString& strNewName,
                    const QString& strLinkTo)
{
    // O_DIRECTORY makes the open fail unless the path is a folder. Both calls below are made
    // relative to this handle, so they act in the same folder even if its path changes.
    const int nShared = ::open(QFile::encodeName(strShared).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nShared < 0)
        return false;
    // The link is only made once the rename has worked; the handle is closed either way.
    const bool bMoved = ::renameat(nShared, QFile::encodeName(strName).constData(), nShared,
                                   QFile::encodeName(strNewName).constData()) == 0 &&
                        ::symlinkat(QFile::encodeName(strLinkTo).constData(), nShared,
                                    QFile::encodeName(strName).constData()) == 0;
    ::close(nShared);
    return bMoved;
}

// A destination that everybody may write, without the sticky bit: anybody could move the run's
// folder and put a link in its place, so the run does not go there; the window says why and opens
// the catalog of the run in the user data folder.
TEST_P(CSysAuditWindowGuiTest, ADestinationEverybodyMayWriteIsRefusedAndTheWindowSaysWhy)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    const QString strShared = QDir(Root().Path()).filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(strShared));
    // Mode 0777 without the sticky bit lets anybody rename or remove entries, including the run's
    // folder.
    ASSERT_EQ(::chmod(QFile::encodeName(strShared).constData(), 0777), 0);
    Prompter().AnswerFile(strShared);
    pView->OnSelectFolder();

    pView->OnCreateAllReports();
    // cleanPath keeps the expected path in the same form as the path the message shows.
    const QString strRun = QDir::cleanPath(CAppPaths::GetInstance().GetUserDataFolder() + u'/' +
                                           CSysAuditReport::RunFolderName(NOW));
    ASSERT_FALSE(Prompter().Prompts().isEmpty());
    EXPECT_EQ(Prompter().Prompts().back().strText, "The reports were written to " + strRun +
                                                       ", a folder of their own, because:\n" + strShared +
                                                       " may be written by everybody");
    // Nothing at all was made in the refused destination.
    EXPECT_TRUE(QDir(strShared).isEmpty());
    EXPECT_EQ(Prompter().Opened(), QStringList{strRun + QStringLiteral("/index.html")});
}

// Once the run has written its catalog, the destination's owner moves the run's folder and puts a
// link to another folder at the folder's name. The rest of the run still goes into the folder; the
// window shows and opens it where it now is, never through the link, and where the new name could
// mislead, opens nothing.
TEST_P(CSysAuditWindowGuiTest, AMovedRunFolderIsShownWhereItIsNeverThroughTheLink)
{
    CSysAuditView* pView = OpenWindow();
    ASSERT_NE(pView, nullptr);
    const QString strElsewhere = QDir(Root().Path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(strElsewhere));
    {
        // A catalog that is not the run's, so opening anything through the link would show this
        // page.
        QFile planted(strElsewhere + QStringLiteral("/index.html"));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("<p>Not the run's catalog</p>");
    }
    const struct
    {
        const char* pszDestination;
        const char16_t* pszNewName;
        bool bShown;
    } CASES[] = {{"shared", u"moved", true}, {"shared2", u"moved\nNothing was moved", false}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszDestination);
        // Counts taken before each case, so only this case's prompts and opened files are checked.
        const qsizetype nPrompts = Prompter().Prompts().size();
        const qsizetype nOpened = Prompter().Opened().size();
        const QString strShared = QDir(Root().Path()).filePath(QString::fromLatin1(c.pszDestination));
        ASSERT_TRUE(QDir().mkpath(strShared));
        const QString strName = CSysAuditReport::RunFolderName(NOW);
        const QString strRun = QDir(strShared).filePath(strName);
        const QString strMoved = QDir(strShared).filePath(QString::fromUtf16(c.pszNewName));
        bool bPlanted = false;
        // The hook moves the folder and plants the link once, as soon as the run's catalog exists;
        // bPlanted stops it from repeating.
        const CHookedClock moving([&] {
            if (!bPlanted && QFileInfo::exists(strRun + QStringLiteral("/index.html")))
                bPlanted = MoveAndPutLink(strShared, strName, QString::fromUtf16(c.pszNewName), strElsewhere);
        });
        Prompter().AnswerFile(strShared);
        pView->OnSelectFolder();

        pView->OnCreateAllReports();
        // The move has to have happened during the run for the rest of the checks to mean
        // anything.
        ASSERT_TRUE(bPlanted);
        EXPECT_TRUE(QFileInfo(strRun).isSymLink());
        // The log file written after the move went into the moved folder, not through the link.
        EXPECT_TRUE(QFileInfo::exists(strMoved + QStringLiteral("/SysAuditLogfile.txt")));
        // The elsewhere folder still holds only the planted catalog.
        EXPECT_EQ(QDir(strElsewhere).entryList(QDir::Files), QStringList{QStringLiteral("index.html")});
        const QStringList astrOpened = Prompter().Opened().mid(nOpened);
        const QString strText =
            Prompter().Prompts().size() > nPrompts ? Prompter().Prompts().back().strText : QString();
        if (c.bShown) {
            // canonicalFilePath gives the folder's real path, which the message and the opened
            // catalog must use.
            const QString strReal = QFileInfo(strMoved).canonicalFilePath();
            EXPECT_TRUE(strText.startsWith("The reports were written to " + strReal +
                                           ": the folder was moved there after the run made it as " + strRun +
                                           "."))
                << strText.toStdString();
            EXPECT_EQ(astrOpened, QStringList{strReal + QStringLiteral("/index.html")});
        } else {
            EXPECT_TRUE(
                strText.startsWith("The run made its folder as " + strRun +
                                   " and wrote the reports there, but it was moved to a name that holds "
                                   "characters that cannot be shown. Nothing is opened"))
                << strText.toStdString();
            EXPECT_TRUE(astrOpened.isEmpty()) << astrOpened.join('|').toStdString();
        }
    }
}

// Each suite fixes one backend. The name generator gives readable test names, and the Pg suite
// skips itself in SetUp when no server is configured.
INSTANTIATE_TEST_SUITE_P(Sqlite, CSysAuditWindowGuiTest, ::testing::Values(TestDataSources::Backend::Sqlite),
                         [](const auto&) { return std::string("Sqlite"); });
INSTANTIATE_TEST_SUITE_P(Pg, CSysAuditWindowGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         [](const auto&) { return std::string("Pg"); });

} // namespace
