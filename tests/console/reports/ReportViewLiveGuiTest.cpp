// A report window following the collector simulator, offscreen, on both drivers. The timers are
// driven by their handlers and the user's activity by the fake clock; nothing waits.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/LiveFetch.h"
#include "console/reports/ReportExclusion.h"
#include "console/reports/ReportFrame.h"
#include "console/shell/UserActivity.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "tests/support/CollectorSimulator.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace {

// Base time for every syslog record; Syslog adds its seconds to it.
const COleDateTime START(2026, 3, 2, 8, 0, 0);

// Builds a syslog record from "gateway" whose time written equals its timestamp, START plus
// nSecond seconds.
CLogRecordSyslog Syslog(const QString& strMessage, int nSecond)
{
    CLogRecordSyslog record;
    record.GetTimestamp() = START + COleDateTimeSpan(0, 0, 0, nSecond);
    record.GetTimeWritten() = record.GetTimestamp();
    record.GetReceivedName() = QStringLiteral("gateway");
    record.GetMessage() = strMessage;
    return record;
}

// Runs once per database backend; each run gets a new data source with fresh log tables, which the
// view reads from as the primary database and the collector simulator writes to.
class CReportViewLiveGuiTest : public CGuiTest, public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        // The PostgreSQL run needs a configured server, so it is skipped otherwise.
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        m_strDsn = TestDataSources::Add(GetParam());
        {
            CDatabase db;
            // noOdbcDialog makes a bad data source fail instead of prompting; the block closes
            // this connection once the tables exist.
            ASSERT_TRUE(db.OpenEx(QStringLiteral("DSN=%1;").arg(m_strDsn), CDatabase::noOdbcDialog));
            LogTables::Create(db);
        }
        CDatabaseSettings::Get()->SetDsn(CDatabaseSettings::PRIMARY, m_strDsn);
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        // New windows open on the syslog layout unless a test sets another source before opening.
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
        CUserActivity::Get().Reset();
        // Routes the view's idle check to the user-activity tracker, whose time comes from the
        // fake clock, so KeyboardInput and AdvanceSeconds decide whether a fetch waits.
        CReportView::SetUserActivitySource(
            [](int nSeconds) { return CUserActivity::Get().IsUserActive(nSeconds); });
        // Points the shared exclusion list at the fixture's own list; TearDown unhooks it because
        // the member is destroyed with the fixture.
        CSharedExclusionList::Get().SetList(&m_exclusion);
        m_pCollector = std::make_unique<CCollectorSimulator>(m_strDsn);
        m_area.resize(900, 500);
        m_area.show();
    }

    void TearDown() override
    {
        // Cleared so later tests never call into this fixture's sources.
        CReportView::SetDefaultLayoutSource({});
        CReportView::SetUserActivitySource({});
        CSharedExclusionList::Get().SetList(nullptr);
    }

    CReportFrame* OpenWindow()
    {
        // The MDI area takes the frame through its subwindow, so the test never deletes it.
        auto* pFrame = new CReportFrame;
        QMdiSubWindow* pChild = m_area.addSubWindow(pFrame);
        pChild->setWindowTitle(pFrame->windowTitle());
        pChild->showMaximized();
        ProcessPostedEvents();
        return pFrame;
    }

    // The prime keys of the list, top to bottom.
    static QList<int> Keys(CReportView* pView)
    {
        QList<int> anKeys;
        for (int i = 0; i < pView->GetList()->GetItemCount(); ++i)
            anKeys.append(int(pView->GetList()->GetItemData(i)));
        return anKeys;
    }

    // The live mark at the end of the caption announces rows that the poll found but the list does
    // not show yet.
    static bool Marked(CReportFrame* pFrame) { return pFrame->GetCaption().endsWith(CReportView::LIVE_MARK); }

    QString m_strDsn;
    CFakeClock m_clock;
    CExclusionList m_exclusion;
    std::unique_ptr<CCollectorSimulator> m_pCollector;
    QMdiArea m_area;
};

TEST_P(CReportViewLiveGuiTest, NewRowsWaitForAnIdleUserAndComeOnceAtTheTop)
{
    // Exclusion is on and drops messages matching "noise": of keys 1–3 written below, key 2
    // carries "noise" and never shows, leaving 4, 3, 1.
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bExclude"), TRUE);
    m_exclusion.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("noise"));
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    ASSERT_EQ(pView->GetPlatform(), PLATFORM_SYSLOG);
    // The side bar offers what the view shows.
    EXPECT_EQ(pFrame->GetSideBar()->GetGroupTitles(),
              QStringList({"Queries", "From", "Facility", "Severity"}));
    // Only the poll timer runs at first; a poll that finds new rows is what starts the fetch
    // timer.
    EXPECT_TRUE(pView->IsTimerActive(CReportView::TIMER_LIVE_POLL));
    EXPECT_FALSE(pView->IsTimerActive(CReportView::TIMER_FETCH));
    const QList<int> anBefore = Keys(pView);

    m_pCollector->WriteMany<CLogRecordSyslog>(3, [](int i) { return Syslog(i == 1 ? "noise" : "disk", i); });
    // Typing just before the poll makes the user count as active when the fetch comes.
    CUserActivity::Get().KeyboardInput();
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    EXPECT_TRUE(Marked(pFrame));
    EXPECT_TRUE(pView->IsTimerActive(CReportView::TIMER_FETCH));
    // The user types on: the rows are announced, not shown.
    m_clock.AdvanceSeconds(4);
    pView->OnTimer(CReportView::TIMER_FETCH);
    EXPECT_EQ(Keys(pView), anBefore);
    EXPECT_TRUE(Marked(pFrame));
    // A row written after the poll comes with the others.
    m_pCollector->Write(Syslog("late", 4));
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    // A second poll that finds more rows still leaves exactly one mark in the caption.
    EXPECT_EQ(pFrame->GetCaption().count(CReportView::LIVE_MARK), 1);

    m_clock.AdvanceSeconds(6);
    pView->OnTimer(CReportView::TIMER_FETCH);
    // Ten seconds after the typing the fetch goes ahead: new rows come in at the top, newest
    // first, the mark clears and the fetch timer stops.
    EXPECT_EQ(Keys(pView), QList<int>({4, 3, 1}) + anBefore);
    EXPECT_FALSE(Marked(pFrame));
    EXPECT_FALSE(pView->IsTimerActive(CReportView::TIMER_FETCH));

    // Nothing new: no mark, no second copy.
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    EXPECT_FALSE(Marked(pFrame));
    m_pCollector->Write(Syslog("more", 5));
    // The last keystroke is long past, so the fetch right after this poll shows key 5 at once, and
    // only once.
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    pView->OnTimer(CReportView::TIMER_FETCH);
    EXPECT_EQ(Keys(pView), QList<int>({5, 4, 3, 1}) + anBefore);
    pView->OnTimer(CReportView::TIMER_CLOCK);
    Screenshot(&m_area);
}

TEST_P(CReportViewLiveGuiTest, TheInteractivePollHoldsTheFetchBackAndLiveModeOffShowsNothing)
{
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    m_pCollector->Write(Syslog("one", 1));
    // The main frame's broadcast before its interactive poll.
    SendMessageToDescendants(&m_area, RegisteredMessage::nMsgAllowUpdates, ALLOW_UPDATES{false});
    EXPECT_FALSE(pView->IsAllowUpdates());
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    EXPECT_TRUE(Marked(pFrame));
    pView->OnTimer(CReportView::TIMER_FETCH);
    EXPECT_TRUE(Keys(pView).isEmpty());
    // The fetch timer stays armed while updates are held, so the row arrives on the first fetch
    // after they are allowed.
    EXPECT_TRUE(pView->IsTimerActive(CReportView::TIMER_FETCH));
    SendMessageToDescendants(&m_area, RegisteredMessage::nMsgAllowUpdates, ALLOW_UPDATES{true});
    pView->OnTimer(CReportView::TIMER_FETCH);
    EXPECT_EQ(Keys(pView), QList<int>({1}));

    // With live mode stored off, a window opened afterwards neither announces nor fetches new
    // rows.
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bLive"), FALSE);
    CReportFrame* pQuiet = OpenWindow();
    const QList<int> anShown = Keys(pQuiet->GetView());
    m_pCollector->Write(Syslog("two", 2));
    pQuiet->GetView()->OnTimer(CReportView::TIMER_LIVE_POLL);
    EXPECT_FALSE(Marked(pQuiet));
    EXPECT_FALSE(pQuiet->GetView()->IsTimerActive(CReportView::TIMER_FETCH));
    EXPECT_EQ(Keys(pQuiet->GetView()), anShown);
}

TEST_P(CReportViewLiveGuiTest, AFullListKeepsItsMaximumAndItsSelection)
{
    m_pCollector->WriteMany<CLogRecordSyslog>(105, [](int i) { return Syslog("old", i); });
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    // The list is capped at 100 rows, so after the refresh it shows keys 105 down to 6.
    pView->QueryOf(PLATFORM_SYSLOG).SetMaxRecords(100);
    pView->OnRefresh();
    ASSERT_EQ(Keys(pView).mid(0, 3), QList<int>({105, 104, 103}));
    ASSERT_EQ(Keys(pView).size(), 100);
    // Selects the row of key 103.
    pView->GetList()->SelectItem(2, true);

    m_pCollector->WriteMany<CLogRecordSyslog>(3, [](int i) { return Syslog("new", 1000 + i); });
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    pView->OnTimer(CReportView::TIMER_FETCH);
    const QList<int> anKeys = Keys(pView);
    ASSERT_EQ(anKeys.size(), 100);
    // Three new rows push keys 8, 7 and 6 off the bottom, so 100 rows remain and key 103's
    // selection moves from index 2 to 5.
    EXPECT_EQ(anKeys.mid(0, 4), QList<int>({108, 107, 106, 105}));
    // The three oldest rows went, from the list and from the maps.
    EXPECT_EQ(anKeys.back(), 9);
    EXPECT_EQ(pView->CachedRecordCount(PLATFORM_SYSLOG), 100);
    EXPECT_FALSE(pView->ReadMarkOfKey(PLATFORM_SYSLOG, 8).has_value());
    EXPECT_EQ(pView->GetList()->GetSelectedCount(), 1);
    EXPECT_TRUE(pView->GetList()->IsItemSelected(5));
    EXPECT_EQ(pView->GetStatusText(), "Loaded 100 records");
}

TEST_P(CReportViewLiveGuiTest, TooManyNewRowsReloadTheView)
{
    m_pCollector->WriteMany<CLogRecordSyslog>(5, [](int i) { return Syslog("old", i); });
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    ASSERT_EQ(Keys(pView).size(), 5);
    // Keys 6 to 1205 arrive together, more than the view takes in through a fetch.
    m_pCollector->WriteMany<CLogRecordSyslog>(1200, [](int i) { return Syslog("burst", 100 + i); });
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    ASSERT_TRUE(Marked(pFrame));
    pView->OnTimer(CReportView::TIMER_FETCH);
    // The default query's 1000 newest rows, from a load.
    const QList<int> anKeys = Keys(pView);
    ASSERT_EQ(anKeys.size(), 1000);
    EXPECT_EQ(anKeys.front(), 1205);
    EXPECT_EQ(anKeys.back(), 206);
    // The reload also moves the last prime key to 1205, so the next poll finds nothing and sets no
    // mark.
    EXPECT_EQ(pView->GetLastPrimeKey(), 1205u);
    EXPECT_FALSE(Marked(pFrame));
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    EXPECT_FALSE(Marked(pFrame));
}

TEST_P(CReportViewLiveGuiTest, OpenVMSRowsTakeTheTimeWrittenLoadedOrFetched)
{
    CLogRecordOpenVMS record;
    record.GetTimestamp() = START;
    record.GetTimeWritten() = START + COleDateTimeSpan(0, 1, 0, 0);
    // The first row is written before the window opens, so it arrives through the load; the second
    // is written afterwards and arrives through a fetch.
    const int nLoaded = m_pCollector->Write(record);
    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_OPENVMS); });
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    ASSERT_EQ(pView->GetPlatform(), PLATFORM_OPENVMS);
    const int nFetched = m_pCollector->Write(record);
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    pView->OnTimer(CReportView::TIMER_FETCH);
    ASSERT_EQ(Keys(pView), QList<int>({nFetched, nLoaded}));
    // Both ways the row time is the time written, one hour after the timestamp.
    for (const int nKey : {nLoaded, nFetched})
        EXPECT_EQ(pView->RowTimeOfKey(PLATFORM_OPENVMS, DWORD(nKey)), record.GetTimeWritten().ToQDateTime());
}

// The same tests run on both backends, named through OdbcTestName.
INSTANTIATE_TEST_SUITE_P(Sqlite, CReportViewLiveGuiTest, ::testing::Values(TestDataSources::Backend::Sqlite),
                         OdbcTestName);
INSTANTIATE_TEST_SUITE_P(Pg, CReportViewLiveGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

} // namespace
