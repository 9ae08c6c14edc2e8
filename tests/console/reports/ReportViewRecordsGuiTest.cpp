// The record commands through a report view loaded from a real database, on both drivers: delete,
// the read marks and the commands they enable, select all and none, copy, the record-details
// dialogs stepping through the list, and the list's context menu.
#include "console/reports/ReportViewRecords.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/VersionInfo.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/RecordCommands.h"
#include "console/reports/ReportView.h"
#include "console/ui/Clipboard.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventCounter.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A fixed "now" for every test; AddSyslog stamps its rows between 11:11 and 11:16 on this day, so
// every row falls in the hour before it.
const QDateTime NOW(QDate(2026, 1, 15), QTime(12, 0, 0));

// Each test runs once per backend, as the two INSTANTIATE_TEST_SUITE_P lines at the end give
// SQLite and PostgreSQL.
class CReportViewRecordsGuiTest : public CGuiTest,
                                  public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        // Only the PostgreSQL run can be skipped; the SQLite run needs no server.
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        // The settings written below go through this registry, so it is opened before any of them.
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        // Empties the stored list named by CReportView::OnListName for each of these six
        // platforms, so no list left by an earlier test can change which rows a view shows.
        for (const int nPlatform : {PLATFORM_ALL, PLATFORM_OTHER, PLATFORM_SNMP, PLATFORM_SYSLOG,
                                    PLATFORM_OPENVMS, PLATFORM_WINDOWS})
            pSettings->SetStringArray(CReportView::OnListName(nPlatform), {});
        pSettings->SetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
        CReportView::SetDefaultLayoutSource({});
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        // The data source is added and opened before the tables are created, and the primary DSN
        // is set only once they exist, so each view made in a test loads from this database.
        m_strDsn = TestDataSources::Add(GetParam());
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
        // Log texts written during setup are dropped, so a test that captures the log sees only
        // its own lines.
        CCapturedLog::DiscardHeld();
    }

    // Points the primary DSN back at the default, so later suites do not load from this test's
    // data source.
    void TearDown() override
    {
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    // Syslog rows with the keys and read marks; the message names the key.
    void AddSyslog(const QList<QPair<int, int>>& rows)
    {
        // Each pair is (key, read mark). The minute is 10 + key, padded to two digits, so key 2
        // gets 11:12:00 and key 5 gets 11:15:00; a higher key is newer and so comes first in a
        // newest-first list. The address 10.0.0.<key> and the message "message <key>" let later
        // checks tell the rows apart.
        for (const auto& [nKey, nRead] : rows)
            m_db.ExecuteSQL(
                QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY, FLD_READ, FLD_TIMESTAMP, "
                               "FLD_FACILITY, FLD_SEVERITY, FLD_MESSAGE, FLD_PROCESS, FLD_HOSTNAME, "
                               "FLD_RECEIVED_ADDRESS, FLD_RECEIVED_NAME, FLD_ORIGINAL) VALUES (%1, %2, "
                               "{ts '2026-01-15 11:%3:00'}, 4, 3, 'message %1', 'sshd', 'gw01', '10.0.0.%1', "
                               "'gateway', '<35>message %1')")
                    .arg(nKey)
                    .arg(nRead)
                    .arg(10 + nKey, 2, 10, QChar(u'0')));
    }
    // Key and read mark of every row, in key order and two numbers per row, e.g. {{1, 0}, {3, 1}}.
    QList<QList<int>> Rows()
    {
        return LogTables::Numbers(
            m_db, "SELECT FLD_PRIME_KEY, FLD_READ FROM TAB_SYSLOG_001 ORDER BY FLD_PRIME_KEY", 2);
    }

    // A Syslog view loaded from the database, newest first.
    void Open(CReportView& view)
    {
        // The view is sized and shown before the load, so the list's viewport has a height; the
        // details test double-clicks 5 pixels above its bottom.
        view.resize(700, 300);
        view.show();
        view.OnInitialUpdate();
        view.SetPlatform(PLATFORM_SYSLOG);
    }
    // Dereferences without a check, so the view must already have its record commands.
    static CReportViewRecords& Records(CReportView& view) { return *view.GetRecordCommands(); }
    // Finds the list row whose item data is the prime key, scanning every row; returns -1 when the
    // key is not listed.
    static int Row(CReportView& view, DWORD dwKey)
    {
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i) {
            if (view.GetList()->GetItemData(i) == dwKey)
                return i;
        }
        return -1;
    }
    static void Select(CReportView& view, std::initializer_list<DWORD> keys)
    {
        // Clears the selection first, so the keys given become the whole selection.
        view.GetList()->SelectNone();
        for (const DWORD dwKey : keys)
            view.GetList()->SelectItem(Row(view, dwKey), true);
    }
    // Update comes first, so the action's enabled state matches the current selection rather than
    // an older one.
    static bool IsEnabled(CReportView& view, quint32 nID)
    {
        Records(view).Commands().Update(nID);
        return Records(view).Commands().Action(nID)->isEnabled();
    }
    // As the user picks the command: only an enabled command runs.
    static void Run(CReportView& view, quint32 nID)
    {
        // Update before trigger, so the enabled state the run depends on is the one for the
        // current selection.
        Records(view).Commands().Update(nID);
        Records(view).Commands().Action(nID)->trigger();
    }
    // The read state follows the selection once its timer has run.
    static void WaitForReadState(CReportView& view, bool bHasRead, bool bHasUnread)
    {
        // Polls because the read state follows the selection only after a timer; "Mark as Unread"
        // on means some selected row is read, and "Mark as Read" on means some is unread. The two
        // flags are printed if the wait times out.
        EXPECT_TRUE(WaitForEvents([&] {
            return IsEnabled(view, CReportViewRecords::ID_MARK_UNREAD) == bHasRead &&
                   IsEnabled(view, CReportViewRecords::ID_MARK_READ) == bHasUnread;
        })) << bHasRead
            << bHasUnread;
    }
    static QString StatusText(CReportView& view) { return view.GetStatusText(); }

    // Declared first, so the fake clock is in place before the view or the database is used.
    CFakeClock m_clock{NOW};
    QString m_strDsn;
    // The fixture's own connection, used to seed rows and to read them back apart from the view.
    CDatabase m_db;
};

TEST_P(CReportViewRecordsGuiTest, DeleteSelectedAsksThenDeletesThoseRowsAndEveryWindowReloads)
{
    // Keys 3 and 5 are read and the rest unread; the deletion must leave these marks as they are.
    AddSyslog({{1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}});
    // Two report windows of the main window: both hear of the deletion.
    QWidget mainWindow;
    // Both views are children of mainWindow and are destroyed with it.
    auto* pView = new CReportView(&mainWindow);
    CReportView& view = *pView;
    Open(view);
    ASSERT_EQ(view.GetList()->GetItemCount(), 6);
    // The second view is only initialized, not shown or loaded, yet it still receives the refresh
    // message.
    auto* pOther = new CReportView(&mainWindow);
    pOther->OnInitialUpdate();
    const CEventCounter refreshes(&view, RegisteredMessage::nMsgRefreshDb);
    const CEventCounter otherRefreshes(pOther, RegisteredMessage::nMsgRefreshDb);

    // Nothing is selected yet, so delete is off.
    EXPECT_FALSE(IsEnabled(view, CReportViewRecords::ID_DELETE_SELECTED));
    Select(view, {5, 2});
    EXPECT_TRUE(IsEnabled(view, CReportViewRecords::ID_DELETE_SELECTED));

    // "No" leaves everything as it was, the status text included.
    const QString strStatus = StatusText(view);
    Prompter().Answer(IDNO);
    Run(view, CReportViewRecords::ID_DELETE_SELECTED);
    // Exactly one question is asked per run.
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strText,
              "Really delete all selected records (this may take a few minutes)?");
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Confirm");
    EXPECT_EQ(Prompter().Prompts()[0].nType, unsigned(MB_YESNO | MB_ICONQUESTION));
    // After "No", no row is deleted and no view is refreshed.
    EXPECT_EQ(Rows().size(), 6);
    EXPECT_EQ(StatusText(view), strStatus);
    EXPECT_EQ(refreshes.Count(), 0);

    CCapturedLog log;
    // Clears the captured log, so the last text checked below comes from the "Yes" run.
    log.Clear();
    Prompter().Answer(IDYES);
    Run(view, CReportViewRecords::ID_DELETE_SELECTED);
    // Keys 2 and 5 are gone; the other rows keep their read marks.
    EXPECT_EQ(Rows(), (QList<QList<int>>{{1, 0}, {3, 1}, {4, 0}, {6, 0}}));
    // Each of the two views receives exactly one refresh.
    EXPECT_EQ(refreshes.Count(), 1);
    EXPECT_EQ(otherRefreshes.Count(), 1);
    EXPECT_FALSE(StatusText(view).startsWith("Error")) << StatusText(view).toStdString();
    EXPECT_EQ(view.GetProgress(), CRecordCommands::PROGRESS_END);
    ASSERT_FALSE(log.Texts().isEmpty());
    // The log line counts 2 deleted of 2 and names the lowest and the highest key, 2 to 5,
    // although the selection was made as {5, 2}.
    EXPECT_TRUE(
        log.Texts().last().contains("2 of 2 Syslog records from data source " + m_strDsn + ", keys 2 to 5"))
        << log.Texts().last().toStdString();
}

TEST_P(CReportViewRecordsGuiTest, ADeleteThatFailsMidwaySaysSoInTheStatusLine)
{
    AddSyslog({{1, 0}, {2, 0}, {3, 0}});
    // Both branches refuse the delete of key 2 only. PostgreSQL needs a trigger function and a row
    // trigger; SQLite raises the abort inside the trigger body.
    if (GetParam() == TestDataSources::Backend::Pg) {
        m_db.ExecuteSQL("CREATE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$BEGIN RAISE EXCEPTION 'row refused'; END$$");
        m_db.ExecuteSQL("CREATE TRIGGER refuse_row BEFORE DELETE ON TAB_SYSLOG_001 FOR EACH ROW "
                        "WHEN (OLD.FLD_PRIME_KEY = 2) EXECUTE FUNCTION refuse_row()");
    } else {
        m_db.ExecuteSQL(
            "CREATE TRIGGER refuse_row BEFORE DELETE ON TAB_SYSLOG_001 WHEN OLD.FLD_PRIME_KEY = 2 "
            "BEGIN SELECT RAISE(ABORT, 'row refused'); END");
    }
    CReportView view;
    Open(view);
    // Newest first: 3, 2, 1.
    Select(view, {1, 2, 3});
    Prompter().Answer(IDYES);
    Run(view, CReportViewRecords::ID_DELETE_SELECTED);
    // The list is newest first, so key 3 goes first and is deleted, key 2 is refused, and key 1
    // stays as well; the status counts the two that remain as failed.
    EXPECT_EQ(Rows(), (QList<QList<int>>{{1, 0}, {2, 0}}));
    EXPECT_EQ(StatusText(view), "Error - 1 records deleted, 2 failed");
    // The database is free for the next writer.
    m_db.ExecuteSQL("DELETE FROM TAB_SYSLOG_001 WHERE FLD_PRIME_KEY = 1");
    EXPECT_EQ(Rows(), (QList<QList<int>>{{2, 0}}));
}

TEST_P(CReportViewRecordsGuiTest, ReadMarksFollowTheSelectionAndReachTheDatabase)
{
    // Keys 1 and 2 are read; keys 3 and 4 are unread.
    AddSyslog({{1, 1}, {2, 1}, {3, 0}, {4, 0}});
    CReportView view;
    Open(view);
    // The load holds unread rows, so "Mark All as Read" is on even with nothing selected.
    EXPECT_TRUE(IsEnabled(view, CReportViewRecords::ID_MARK_ALL_READ));

    // Only read rows: "Mark as Unread", not "Mark as Read".
    Select(view, {1, 2});
    WaitForReadState(view, true, false);
    // A mixed selection enables both commands.
    Select(view, {2, 3});
    WaitForReadState(view, true, true);

    Select(view, {3});
    WaitForReadState(view, false, true);
    Run(view, CReportViewRecords::ID_MARK_READ);
    // Only key 3 changes; the unselected key 4 stays unread.
    EXPECT_EQ(Rows(), (QList<QList<int>>{{1, 1}, {2, 1}, {3, 1}, {4, 0}}));
    // The view reloaded with the new marks.
    EXPECT_EQ(view.ReadMarkOfKey(PLATFORM_SYSLOG, 3), 1);

    // Keys 1 and 3 are both read now, so only "Mark as Unread" is on.
    Select(view, {1, 3});
    WaitForReadState(view, true, false);
    Run(view, CReportViewRecords::ID_MARK_UNREAD);
    EXPECT_EQ(Rows(), (QList<QList<int>>{{1, 0}, {2, 1}, {3, 0}, {4, 0}}));

    // Marks every row, with no regard to the selection.
    Run(view, CReportViewRecords::ID_MARK_ALL_READ);
    EXPECT_EQ(Rows(), (QList<QList<int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    // A load in which every row is read leaves nothing to mark.
    EXPECT_FALSE(IsEnabled(view, CReportViewRecords::ID_MARK_ALL_READ));
}

TEST_P(CReportViewRecordsGuiTest, SelectAllDeselectAllAndCopyOfOneRow)
{
    AddSyslog({{1, 0}, {2, 1}, {3, 0}});
    CReportView view;
    Open(view);

    // The enabled state of Select All, Deselect All and Copy, in that order.
    struct STATE
    {
        bool bSelectAll;
        bool bDeselectAll;
        bool bCopy;
    };
    auto state = [&] {
        return STATE{IsEnabled(view, CReportViewRecords::ID_SELECT_ALL),
                     IsEnabled(view, CReportViewRecords::ID_DESELECT_ALL),
                     IsEnabled(view, CReportViewRecords::ID_EDIT_COPY)};
    };
    auto expect = [&](STATE expected) {
        const STATE now = state();
        EXPECT_EQ(now.bSelectAll, expected.bSelectAll);
        EXPECT_EQ(now.bDeselectAll, expected.bDeselectAll);
        EXPECT_EQ(now.bCopy, expected.bCopy);
    };
    // With nothing selected, only Select All is on.
    expect({true, false, false});
    Run(view, CReportViewRecords::ID_SELECT_ALL);
    EXPECT_EQ(view.GetList()->GetSelectedCount(), 3);
    // With all three rows selected, Select All has nothing left to do, and Copy is off because it
    // needs a single row.
    expect({false, true, false});
    Run(view, CReportViewRecords::ID_DESELECT_ALL);
    EXPECT_EQ(view.GetList()->GetSelectedCount(), 0);

    Select(view, {2});
    // With one of the three rows selected, all three commands are on.
    expect({true, true, true});
    QGuiApplication::clipboard()->clear();
    Run(view, CReportViewRecords::ID_EDIT_COPY);
    // The copied text uses CRLF line ends; the checks below index the resulting lines.
    const QStringList astrLines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_GE(astrLines.size(), 6) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(astrLines[1], "#   " + CVersionInfo().GetProductName());
    EXPECT_EQ(astrLines[3], "VantrelClass=1");
    // Every copied Syslog column, "Archived" too, which the layout hides.
    EXPECT_EQ(astrLines.mid(5).size(), 8);
    // Key 2's address, as AddSyslog writes it.
    EXPECT_TRUE(astrLines.contains("Vantrel:From (Address)=10.0.0.2"));
    EXPECT_TRUE(astrLines.contains("Vantrel:Message=message 2"));
    // Archived appears exactly once, although the layout hides that column.
    EXPECT_TRUE(astrLines.filter(QStringLiteral("Vantrel:Archived=")).size() == 1);

    // The copy key in the list copies the record as Copy does, not the cell under the cursor; with
    // two rows selected it copies nothing, as Copy is off then.
    const QString strCopied = QGuiApplication::clipboard()->text();
    CReportListCtrl* pList = view.GetList();
    // The current cell is column 1 of key 2's row, so a copy of that single cell would differ from
    // the record copy.
    pList->setCurrentIndex(pList->model()->index(Row(view, 2), 1));
    Select(view, {2});
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(pList, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), strCopied);
    Select(view, {1, 2});
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(pList, Qt::Key_C, Qt::ControlModifier);
    // With two rows selected, the key press leaves the clipboard as it was cleared.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    // Copy's action holds the standard Copy key sequence.
    EXPECT_EQ(Records(view).Commands().Action(CReportViewRecords::ID_EDIT_COPY)->shortcut(),
              QKeySequence(QKeySequence::Copy));
}

TEST_P(CReportViewRecordsGuiTest, ACopiedWindowsRowPastesItsAccountAndPathsAsTheyAre)
{
    // A Windows account and two paths, one of them a share.
    m_db.ExecuteSQL(QStringLiteral(
        "INSERT INTO TAB_WINDOWS_001 (FLD_PRIME_KEY, FLD_READ, FLD_HOST_COMPUTER_NAME, FLD_TIME_GENERATED, "
        "FLD_EVENT_ID, FLD_EVENT_TYPE, FLD_SOURCE_NAME, FLD_USERNAME, FLD_TEXT) VALUES (1, 0, 'PC1', "
        "{ts '2026-01-15 11:30:00'}, 4663, 8, 'Security', 'TARVEX\\alice', "
        "'Opened C:\\new\\table.txt on \\\\files\\share')"));
    // The same steps as Open, but with the Windows platform, which Open would replace with Syslog.
    CReportView view;
    view.resize(700, 300);
    view.show();
    view.OnInitialUpdate();
    view.SetPlatform(PLATFORM_WINDOWS);
    // The single row inserted above is the only one listed.
    ASSERT_EQ(view.GetList()->GetItemCount(), 1);
    Select(view, {1});
    Screenshot(&view);

    QGuiApplication::clipboard()->clear();
    Run(view, CReportViewRecords::ID_EDIT_COPY);
    QStringList astrLines;
    // Reads the copy back through the application's own clipboard class.
    CClipboard().GetLines(astrLines);
    // The doubled backslashes in these C++ literals are single backslashes in the text, so each
    // backslash comes back once, and the share keeps its leading pair.
    EXPECT_TRUE(astrLines.contains(QStringLiteral("Vantrel:User=TARVEX\\alice")))
        << astrLines.join(u'|').toStdString();
    EXPECT_TRUE(
        astrLines.contains(QStringLiteral("Vantrel:Text=Opened C:\\new\\table.txt on \\\\files\\share")))
        << astrLines.join(u'|').toStdString();
}

TEST_P(CReportViewRecordsGuiTest, DetailsOpenOnTheLastRowAndStepTheListsSelection)
{
    AddSyslog({{1, 0}, {2, 1}, {3, 0}});
    CReportView view;
    Open(view);
    CReportViewRecords& records = Records(view);

    // A double click below the rows, with no row selected: the last row of the list (newest
    // first, so key 1).
    QWidget* pViewport = view.GetList()->viewport();
    // Five pixels above the bottom of the viewport lies below the three rows, so the click hits no
    // row.
    QTest::mouseDClick(pViewport, Qt::LeftButton, {}, QPoint(20, pViewport->height() - 5));
    EXPECT_EQ(view.GetList()->GetSelectedCount(), 0);
    // The Syslog dialog is a CSyslogBrowserDlg; a null here means it is missing or of another
    // kind.
    auto* pBrowser = dynamic_cast<CSyslogBrowserDlg*>(records.GetBrowser(PLATFORM_SYSLOG));
    ASSERT_NE(pBrowser, nullptr);
    EXPECT_TRUE(pBrowser->isVisible());
    // Index 2 is the last of the three rows, counting from 0, which is key 1 in a newest-first
    // list.
    EXPECT_EQ(pBrowser->GetCurrentIndex(), 2);
    EXPECT_EQ(pBrowser->GetRecord().GetPrimeKey(), 1);
    EXPECT_EQ(pBrowser->GetPaneText(), "message 1");
    // The names that the database layer gives the numbers as it reads the row.
    EXPECT_FALSE(pBrowser->GetFieldText(CRecordBrowserDlg::IDC_FACILITY).isEmpty());
    EXPECT_FALSE(pBrowser->GetFieldText(CRecordBrowserDlg::IDC_SEVERITY).isEmpty());
    Screenshot(pBrowser);

    // Past the last row to the first, and the list's selection goes with it.
    pBrowser->OnVScroll(0);
    EXPECT_EQ(pBrowser->GetRecord().GetPrimeKey(), 3);
    EXPECT_EQ(view.GetList()->GetSelectedCount(), 1);
    EXPECT_TRUE(view.GetList()->IsItemSelected(0));
    // Step 1 goes back and wraps from row 0 to row 2, which is key 1.
    pBrowser->OnVScroll(1);
    EXPECT_EQ(pBrowser->GetRecord().GetPrimeKey(), 1);
    EXPECT_TRUE(view.GetList()->IsItemSelected(2));

    // A selection made in the list reaches the open dialog.
    Select(view, {2});
    // Polls, because the list's selection reaches the dialog only through events.
    EXPECT_TRUE(WaitForEvents([&] { return pBrowser->GetRecord().GetPrimeKey() == 2; }));

    // One the user closed stays closed; opening it again shows it.
    pBrowser->close();
    Select(view, {3});
    // Waits for the read state of key 3 alone, so the selection's timer has run before the closed
    // dialog is checked.
    WaitForReadState(view, false, true);
    EXPECT_FALSE(pBrowser->isVisible());
    EXPECT_EQ(pBrowser->GetRecord().GetPrimeKey(), 2);
    // Reopens the dialog on the current selection, key 3.
    records.ShowRecordBrowser();
    EXPECT_TRUE(pBrowser->isVisible());
    EXPECT_EQ(pBrowser->GetRecord().GetPrimeKey(), 3);

    // Another kind: the Syslog dialog closes, and stepping it asks nothing of the All Data list.
    view.SetPlatform(PLATFORM_ALL);
    // Polls until the Syslog dialog closes after the platform switch.
    EXPECT_TRUE(WaitForEvents([&] { return !pBrowser->isVisible(); }));
}

TEST_P(CReportViewRecordsGuiTest, TheContextMenuOffersTheRecordCommands)
{
    AddSyslog({{1, 0}, {2, 1}});
    CReportView view;
    Open(view);
    Select(view, {2});
    // Key 2 is read, so the wait settles "Mark as Unread" on and "Mark as Read" off before the
    // menu is built.
    WaitForReadState(view, true, false);

    // The caller owns the returned menu; unique_ptr deletes it when the test ends.
    std::unique_ptr<QMenu> pMenu(Records(view).CreateContextMenu(&view));
    QStringList astrTexts;
    QStringList astrEnabled;
    // Separators are skipped, so only command texts are compared.
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->isSeparator())
            continue;
        astrTexts.append(pAction->text());
        if (pAction->isEnabled())
            astrEnabled.append(pAction->text());
    }
    EXPECT_EQ(astrTexts,
              QStringList({"Mark as Read", "Mark as Unread", "Mark All as Read", "Select All", "Deselect All",
                           "Copy", "Show Differences (Select 2 Entries)", "Lookup Event ID",
                           "Lookup using Microsoft TechNet", "Delete Selected from Database",
                           "Exclusion: Add to List", "Col&umn Layout", "&Load Audit Data from File..."}));
    // Of the menu's commands, "Mark as Read", "Show Differences", which needs two entries, and
    // both lookups are off for this single read Syslog row.
    EXPECT_EQ(astrEnabled, QStringList({"Mark as Unread", "Mark All as Read", "Select All", "Deselect All",
                                        "Copy", "Delete Selected from Database", "Exclusion: Add to List",
                                        "Col&umn Layout", "&Load Audit Data from File..."}));
    // The first action is "Mark as Read", whose status tip is checked here.
    EXPECT_EQ(pMenu->actions().first()->statusTip(), "Mark selected entries as read");
}

// OdbcTestName names each instance after its backend.
INSTANTIATE_TEST_SUITE_P(Sqlite, CReportViewRecordsGuiTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite), OdbcTestName);
INSTANTIATE_TEST_SUITE_P(Pg, CReportViewRecordsGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

} // namespace
