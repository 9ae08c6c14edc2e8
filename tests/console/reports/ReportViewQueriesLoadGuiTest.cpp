// The query commands of a report window that loads from a real database on both drivers: which rows
// each pick, time frame and sent query shows, and the edit flow (Apply, Cancel, OK, New Query from
// a selected row) with a scripted query dialog.
#include "console/reports/ReportViewQueries.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/Recordsets.h"
#include "console/records/ui/QueryDlg.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"
#include "console/reports/SideBarGroups.h"
#include "console/ui/OwnControls.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventCounter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

// Both the fake clock and the row times are taken from this instant; for example, 10 hours before
// it is 02:00 on the same day, and 20 hours before it is 16:00 the day before.
const QDateTime NOW(QDate(2026, 1, 15), QTime(12, 0, 0));

// Only whole hours are kept, with minutes and seconds set to zero, which is exact because NOW
// falls on the hour.
TIMESTAMP_STRUCT HoursBeforeNow(int nHours)
{
    const QDateTime time = NOW.addSecs(-3600LL * nHours);
    return TIMESTAMP_STRUCT{std::int16_t(time.date().year()),
                            std::uint16_t(time.date().month()),
                            std::uint16_t(time.date().day()),
                            std::uint16_t(time.time().hour()),
                            0,
                            0,
                            0};
}

// The Syslog rows: key, hours before now, host, read mark.
struct SYSLOG_ROW
{
    int nKey;
    int nHours;
    const char* pszHost;
    int nRead;
};

// Hosts and read marks fix each query's answer: =gw matches keys 5, 3 and 1, and of those only
// keys 5 and 3 are unread. Ages of 1, 3, 10, 20 and 30 hours split the rows across the 6, 12 and
// 24 hour picks.
const SYSLOG_ROW ROWS[] = {
    {1, 30, "gw", 1}, {2, 20, "mx", 1}, {3, 10, "gw", 0}, {4, 3, "mx", 1}, {5, 1, "gw", 0},
};

// The All Data rows: key, severity as the rows hold it. All say "logon" on dc1, the later key the
// later time.
struct ALL_ROW
{
    int nKey;
    const char* pszSeverity;
};

// Row times are 10 minus the key hours back, so key 1 is at 03:00 and key 4 at 06:00 on NOW's day.
const ALL_ROW ALL_ROWS[] = {
    {1, "Audit Success"},
    {2, "Audit Failure"},
    {3, "Audit Success"},
    {4, "Error"},
};

// Every host query here, including the fixture's saved Gateway query, carries the same flags value
// 8.
CLogQuerySyslog HostQuery(const QString& strName, const QString& strHost)
{
    CLogQuerySyslog query;
    query.SetName(strName);
    query.SetHostname(strHost);
    query.SetFlags(8);
    return query;
}

class CReportViewQueriesLoadGuiTest : public CGuiTest,
                                      public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        // The PostgreSQL run is skipped when no server is set up, so only the SQLite run needs
        // nothing outside the test.
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        pSettings->SetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
        CReportViewQueries::SetQueryDialogRunner({});
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        // Each run gets its own data source, and the tables and rows are written before the view
        // opens any connection.
        const QString strDsn = TestDataSources::Add(GetParam());
        CDatabase db;
        ASSERT_TRUE(db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog));
        LogTables::Create(db);
        LogRows::AddMany<CODBCOmbrixRecordSyslog>(db, int(std::size(ROWS)), [](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = ROWS[i].nKey;
            rs.m_FLD_TIMESTAMP = HoursBeforeNow(ROWS[i].nHours);
            rs.m_FLD_HOSTNAME = QString::fromUtf8(ROWS[i].pszHost);
            rs.m_FLD_READ = ROWS[i].nRead;
            rs.m_FLD_MESSAGE = QStringLiteral("message %1").arg(ROWS[i].nKey);
        });
        LogRows::AddMany<CODBCOmbrixRecordALL>(db, int(std::size(ALL_ROWS)), [](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = ALL_ROWS[i].nKey;
            rs.m_FLD_TIMESTAMP = HoursBeforeNow(10 - ALL_ROWS[i].nKey);
            rs.m_FLD_SEVERITY = QString::fromUtf8(ALL_ROWS[i].pszSeverity);
            rs.m_FLD_RECORD_TYPE = QStringLiteral("Windows");
            rs.m_FLD_RECEIVED_NAME = QStringLiteral("dc1");
            rs.m_FLD_RECORD_TEXT = QStringLiteral("logon");
        });
        // The primary data source is switched only after every row is in, so the frame's first
        // load below sees all of them.
        CDatabaseSettings::Get()->SetPrimaryDsn(strDsn);
        CCapturedLog::DiscardHeld();

        // Gateway becomes the only saved Syslog query, at index 0, so pick 0 selects it and pick 1
        // names no saved query.
        for (CLogQueryDefsCore* pDefs : CQueryDefLists::All())
            pDefs->RemoveAll();
        CLogQueryDefsSyslog::GetQueryDefs().Add(HostQuery(QStringLiteral("Gateway"), QStringLiteral("=gw")));

        m_area.resize(760, 420);
        m_area.show();
        m_pFrame = new CReportFrame;
        QMdiSubWindow* pChild = m_area.addSubWindow(m_pFrame);
        pChild->showMaximized();
        // Lets the frame's first load, on the Syslog layout set above, finish before the view is
        // taken.
        ProcessPostedEvents();
        m_pView = m_pFrame->GetView();
    }

    void TearDown() override
    {
        CReportViewQueries::SetQueryDialogRunner({});
        CReportView::SetDefaultLayoutSource({});
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    // Returns the prime keys in list order, read from each row's item data.
    std::vector<DWORD> Keys() const
    {
        std::vector<DWORD> anKeys;
        for (int i = 0; i < m_pView->GetList()->GetItemCount(); ++i)
            anKeys.push_back(m_pView->GetList()->GetItemData(i));
        return anKeys;
    }

    QAction* Command(quint32 nID)
    {
        m_pView->QueryCommands().Update(nID);
        return m_pView->QueryCommands().Action(nID);
    }

    // The static cast holds because the Syslog slot of the view's queries holds a CLogQuerySyslog.
    CLogQuerySyslog& Current() { return static_cast<CLogQuerySyslog&>(m_pView->QueryOf(PLATFORM_SYSLOG)); }

    // The edit commands open the real query dialog, wired as the console wires it, and the script
    // works it in place of a user; the command goes on as the dialog ends (OK or not).
    static void ScriptQueryDialog(std::function<void(CQueryDlg&)> script)
    {
        // The runner builds the dialog on the view's query and routes the dialog's Apply to the
        // view's apply callback with the dialog's current query. It runs the script synchronously
        // and, only on Accepted, copies the dialog's query back and returns true; otherwise the
        // view's query is left as it was. apply is captured by reference, which holds because the
        // dialog is destroyed when the runner returns.
        CReportViewQueries::SetQueryDialogRunner(
            [script](QObject* pOwner, int, CLogQueryCore& query, const auto& apply) {
                const std::unique_ptr<CQueryDlg> pDlg = CreateQueryDlg(qobject_cast<QWidget*>(pOwner), query);
                CQueryDlg* pShown = pDlg.get();
                pDlg->SetApplyHandler([pShown, &apply](int, const QString&) { apply(pShown->Query()); });
                pDlg->show();
                script(*pDlg);
                if (pDlg->result() != QDialog::Accepted)
                    return false;
                query = pDlg->Query();
                return true;
            });
    }
    static void Click(CQueryDlg& dlg, qint32 nID)
    {
        qobject_cast<QAbstractButton*>(dlg.Control(nID))->click();
    }

    // Time ranges are reckoned from the fake clock's now.
    CFakeClock m_clock{NOW};
    QMdiArea m_area;
    CReportFrame* m_pFrame = nullptr;
    CReportView* m_pView = nullptr;
};

TEST_P(CReportViewQueriesLoadGuiTest, EachPickShowsTheRowsOfItsQuery)
{
    // The fixture's default layout starts the view on Syslog, and the default query lists every
    // row, newest first.
    ASSERT_EQ(m_pView->GetPlatform(), PLATFORM_SYSLOG);
    EXPECT_EQ(Keys(), (std::vector<DWORD>{5, 4, 3, 2, 1}));
    EXPECT_EQ(m_pFrame->GetCaption(), "Syslog: Default Query  ");

    struct PICK_CASE
    {
        const char* pszName;
        std::function<void(CReportView*)> send;
        std::vector<DWORD> anKeys;
        const char* pszCaption;
    };
    // Each pick only posts the message, which the loop below delivers with ProcessPostedEvents.
    const auto pick = [](int nPick) {
        return [nPick](CReportView* pView) {
            PostMessage(pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{APPLY_QUERY_PICK, nPick});
        };
    };
    // The cases share one view and run in order, so each starts from the previous one's query.
    // Today from midnight keeps keys 5, 4 and 3, since 10 hours before noon is 02:00. The missing
    // pick 1 leaves Gateway's rows and caption, and Apply shows gw rows under the caption From =
    // mx.
    const PICK_CASE CASES[] = {
        {"last 6 hours", pick(PICK_LAST_6_HOURS), {5, 4}, "Syslog: Last 6 Hours  "},
        {"last 12 hours", pick(PICK_LAST_12_HOURS), {5, 4, 3}, "Syslog: Last 12 Hours  "},
        {"last 24 hours", pick(PICK_LAST_24_HOURS), {5, 4, 3, 2}, "Syslog: Last 24 Hours  "},
        {"today", pick(PICK_TODAY), {5, 4, 3}, "Syslog: Today  "},
        {"saved query", pick(0), {5, 3, 1}, "Syslog: Gateway  "},
        {"a saved query that is gone", pick(1), {5, 3, 1}, "Syslog: Gateway  "},
        {"default", pick(PICK_DEFAULT_QUERY), {5, 4, 3, 2, 1}, "Syslog: Default Query  "},
        {"a query record of the kind",
         [](CReportView* pView) {
             const CLogQuerySyslog query = HostQuery(QStringLiteral("From = mx"), QStringLiteral("=mx"));
             SendMessage(pView, RegisteredMessage::nMsgApplyQuery,
                         APPLY_QUERY{APPLY_QUERY_SYSLOG, 0, &query});
         },
         {4, 2},
         "Syslog: From = mx  "},
        // Applied once: the current query stays.
        {"a query dialog's Apply",
         [](CReportView* pView) {
             const CLogQuerySyslog query = HostQuery(QStringLiteral("Applied"), QStringLiteral("=gw"));
             SendMessage(pView, RegisteredMessage::nMsgQuery, APPLIED_QUERY{&query});
         },
         {5, 3, 1},
         "Syslog: From = mx  "},
    };
    for (const PICK_CASE& test : CASES) {
        SCOPED_TRACE(test.pszName);
        // Some senders post and some send directly; running the queue after every case covers both
        // and any reload they post.
        test.send(m_pView);
        ProcessPostedEvents();
        EXPECT_EQ(Keys(), test.anKeys);
        EXPECT_EQ(m_pFrame->GetCaption(), test.pszCaption);
    }

    // Hide Read runs the current query for unread rows only.
    for (QRadioButton* pButton : m_pView->findChildren<QRadioButton*>()) {
        if (pButton->text() == "&Hide Read")
            pButton->click();
    }
    EXPECT_EQ(Keys(), std::vector<DWORD>());
    PostMessage(m_pView, RegisteredMessage::nMsgApplyQuery,
                APPLY_QUERY{APPLY_QUERY_PICK, PICK_DEFAULT_QUERY});
    ProcessPostedEvents();
    EXPECT_EQ(Keys(), (std::vector<DWORD>{5, 3}));
    Screenshot(&m_area);
}

TEST_P(CReportViewQueriesLoadGuiTest, ApplyLoadsWhileTheDialogIsOpenAndCancelBringsTheQueryBack)
{
    PostMessage(m_pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{APPLY_QUERY_PICK, 0});
    ProcessPostedEvents();
    // Starts from the saved Gateway query, whose rows the cancelled edit must bring back.
    ASSERT_EQ(Keys(), (std::vector<DWORD>{5, 3, 1}));

    std::vector<DWORD> anWhileOpen;
    CReportViewQueries::SetQueryDialogRunner([&](QObject*, int, CLogQueryCore& query, const auto& apply) {
        static_cast<CLogQuerySyslog&>(query).SetHostname(QStringLiteral("=mx"));
        apply(query);
        anWhileOpen = Keys();
        return false;
    });
    const CEventCounter refreshes(m_pView, RegisteredMessage::nMsgRefreshDb);
    Command(CReportViewQueries::ID_EDIT_QUERY)->trigger();
    // Applying =mx while the dialog is open loads keys 4 and 2 at once; after the cancel the query
    // is Gateway with =gw again, and the saved copy was never touched.
    EXPECT_EQ(anWhileOpen, (std::vector<DWORD>{4, 2}));
    EXPECT_EQ(Current().GetHostname(), "=gw");
    EXPECT_EQ(Current().GetName(), "Gateway");
    ProcessPostedEvents();
    EXPECT_EQ(refreshes.Count(), 1);
    EXPECT_EQ(CLogQueryDefsSyslog::GetQueryDefs().GetAt(0)->GetHostname(), "=gw");
}

// A runner that returns true stands for OK: the edited query shows at once and is stored as a
// second entry after Gateway, and the frame is asked to reload once.
TEST_P(CReportViewQueriesLoadGuiTest, OkShowsTheEditedQueryAndStoresItUnderItsName)
{
    const CEventCounter reloads(m_pFrame, RegisteredMessage::nMsgReloadQuery);
    CReportViewQueries::SetQueryDialogRunner([](QObject*, int, CLogQueryCore& query, const auto&) {
        auto& syslog = static_cast<CLogQuerySyslog&>(query);
        syslog.SetName(QStringLiteral("Mail relay"));
        syslog.SetHostname(QStringLiteral("=mx"));
        syslog.SetFlags(8);
        return true;
    });
    Command(CReportViewQueries::ID_EDIT_QUERY)->trigger();
    EXPECT_EQ(Keys(), (std::vector<DWORD>{4, 2}));
    EXPECT_EQ(m_pFrame->GetCaption(), "Syslog: Mail relay  ");
    const CLogQueryDefsSyslog& defs = CLogQueryDefsSyslog::GetQueryDefs();
    ASSERT_EQ(defs.GetCount(), 2);
    EXPECT_EQ(defs.GetAt(0)->GetName(), "Gateway");
    EXPECT_EQ(defs.GetAt(1)->GetName(), "Mail relay");
    EXPECT_EQ(reloads.Count(), 1);
}

TEST_P(CReportViewQueriesLoadGuiTest, NewQueryStartsFromTheFirstSelectedRow)
{
    CLogQuerySyslog seen;
    CReportViewQueries::SetQueryDialogRunner([&](QObject*, int, CLogQueryCore& query, const auto&) {
        seen = static_cast<CLogQuerySyslog&>(query);
        return false;
    });
    // Rows 2 and 3 of the list: keys 3 and 2; the first selected one counts.
    m_pView->GetList()->SelectItem(3, true);
    m_pView->GetList()->SelectItem(2, true);
    Command(CReportViewQueries::ID_NEW_QUERY)->trigger();
    // No prompt means a new query could be made from the row without asking the user anything.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    EXPECT_EQ(seen.GetMinPrimeKey(), 3u);
    EXPECT_EQ(seen.GetHostname(), "gw");
    // Row 3 is unread.
    EXPECT_FALSE(seen.GetUnreadOnly());
    EXPECT_EQ(seen.GetFlags(), 120u);
}

TEST_P(CReportViewQueriesLoadGuiTest, NewQueryFromASelectedRowShowsItsRowsAndKeepsTheDefaultMaximum)
{
    std::vector<DWORD> anApplied;
    QString strMaxShown;
    // The script reads the maximum the dialog offers, applies, renames and presses OK, so the
    // default maximum 1,000 both shows on screen and is stored with the query.
    ScriptQueryDialog([&](CQueryDlg& dlg) {
        strMaxShown = qobject_cast<COwnComboBox*>(dlg.Control(QueryDlgId::MAX_ENTRIES))->GetSelectedText();
        Click(dlg, QueryDlgId::APPLY);
        anApplied = Keys();
        qobject_cast<QLineEdit*>(dlg.Control(QueryDlgId::TITLE))->setText(QStringLiteral("Like row 3"));
        Screenshot(&dlg);
        Click(dlg, IDOK);
    });
    // Row 3 ("message 3" from gw) is the third of the list.
    m_pView->GetList()->SelectItem(2, true);
    Command(CReportViewQueries::ID_NEW_QUERY)->trigger();
    EXPECT_EQ(strMaxShown, QStringLiteral("1,000"));
    EXPECT_EQ(anApplied, std::vector<DWORD>{3});
    EXPECT_EQ(Keys(), std::vector<DWORD>{3});
    const CLogQueryDefsSyslog& defs = CLogQueryDefsSyslog::GetQueryDefs();
    ASSERT_EQ(defs.GetCount(), 2);
    EXPECT_EQ(defs.GetAt(1)->GetName(), "Like row 3");
    EXPECT_EQ(defs.GetAt(1)->GetMaxRecords(), 1000u);
}

// The severity boxes of the All Data dialog, the side bar's severities and a query made from a row
// select the rows by the texts the rows hold ("Audit Success", where the box says "Audit success").
TEST_P(CReportViewQueriesLoadGuiTest, AuditSeveritiesSelectTheirRowsFromBoxesSideBarAndRow)
{
    // The All Data rows load newest first, which by their times is the order of descending keys.
    Command(CReportViewQueries::ID_ALL_RECORDS)->trigger();
    ASSERT_EQ(Keys(), (std::vector<DWORD>{4, 3, 2, 1}));

    std::vector<DWORD> anFromRow;
    std::vector<DWORD> anFailureBox;
    QStringList astrFailureBox;
    ScriptQueryDialog([&](CQueryDlg& dlg) {
        // Made from row 3: its severity and its text; the oldest first.
        Click(dlg, QueryDlgId::APPLY);
        anFromRow = Keys();
        // Clicking the two controls by ID, then applying again, must leave key 2 alone; the
        // query's first text list is kept for the comparison with the side bar below.
        Click(dlg, 1036);
        Click(dlg, 1108);
        Click(dlg, QueryDlgId::APPLY);
        anFailureBox = Keys();
        astrFailureBox = dlg.Query().TextList(0);
        Click(dlg, IDCANCEL);
    });
    // Row 1 holds key 3, an Audit Success row, so the new query starts from that row's severity
    // and text.
    m_pView->GetList()->SelectItem(1, true);
    Command(CReportViewQueries::ID_NEW_QUERY)->trigger();
    EXPECT_EQ(anFromRow, (std::vector<DWORD>{1, 3}));
    EXPECT_EQ(anFailureBox, std::vector<DWORD>{2});

    const std::vector<const SIDE_BAR_GROUP*> apGroups = CSideBarGroups::GroupsOf(PLATFORM_ALL);
    const auto itSeverity = std::find_if(apGroups.begin(), apGroups.end(), [](const SIDE_BAR_GROUP* pGroup) {
        return pGroup->strTitle == u"Severity";
    });
    ASSERT_NE(itSeverity, apGroups.end());
    // A side-bar pick of Audit Failure must carry the same text list as the dialog's boxes, and it
    // selects the same single row.
    const std::unique_ptr<CLogQueryCore> pPick =
        CSideBarGroups::MakeQuery(**itSeverity, QStringLiteral("Audit Failure"));
    EXPECT_EQ(pPick->TextList(0), astrFailureBox);
    SendMessage(m_pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{APPLY_QUERY_ALL, 0, pPick.get()});
    // Even though the message is sent, the queue is run so that any load it posts finishes before
    // the keys are read.
    ProcessPostedEvents();
    EXPECT_EQ(Keys(), std::vector<DWORD>{2});
}

TEST_P(CReportViewQueriesLoadGuiTest, AKindSwitchRebuildsTheSideBarAndLoadsThatKindsQuery)
{
    const CEventCounter reloads(m_pFrame, RegisteredMessage::nMsgReloadQuery);
    // Each kind command asks the frame to reload once, even when the kind does not change; the
    // Windows table has no rows, so the list is empty.
    Command(CReportViewQueries::ID_WINDOWS_RECORDS)->trigger();
    EXPECT_EQ(reloads.Count(), 1);
    EXPECT_EQ(m_pView->GetLoadedPlatform(), PLATFORM_WINDOWS);
    EXPECT_EQ(Keys(), std::vector<DWORD>());
    EXPECT_EQ(m_pFrame->GetCaption(), "Windows: Default Query  ");
    // The same kind again reloads as well.
    Command(CReportViewQueries::ID_SYSLOG_RECORDS)->trigger();
    Command(CReportViewQueries::ID_SYSLOG_RECORDS)->trigger();
    EXPECT_EQ(reloads.Count(), 3);
    EXPECT_EQ(Keys(), (std::vector<DWORD>{5, 4, 3, 2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CReportViewQueriesLoadGuiTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite), OdbcTestName);
INSTANTIATE_TEST_SUITE_P(Pg, CReportViewQueriesLoadGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

} // namespace
