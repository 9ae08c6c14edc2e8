// A report window following the collector simulator, offscreen, on both drivers. The timers are
// driven by their handlers and the user's activity by the fake clock; nothing waits.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/LiveFetch.h"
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

const COleDateTime START(2026, 3, 2, 8, 0, 0);

CLogRecordSyslog Syslog(const QString& strMessage, int nSecond)
{
    CLogRecordSyslog record;
    record.GetTimestamp() = START + COleDateTimeSpan(0, 0, 0, nSecond);
    record.GetTimeWritten() = record.GetTimestamp();
    record.GetReceivedName() = QStringLiteral("gateway");
    record.GetMessage() = strMessage;
    return record;
}

class CReportViewLiveGuiTest : public CGuiTest, public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        m_strDsn = TestDataSources::Add(GetParam());
        {
            CDatabase db;
            ASSERT_TRUE(db.OpenEx(QStringLiteral("DSN=%1;").arg(m_strDsn), CDatabase::noOdbcDialog));
            LogTables::Create(db);
        }
        CDatabaseSettings::Get()->SetDsn(CDatabaseSettings::PRIMARY, m_strDsn);
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
        CUserActivity::Get().Reset();
        CReportView::SetUserActivitySource(
            [](int nSeconds) { return CUserActivity::Get().IsUserActive(nSeconds); });
        CReportView::SetExclusionListSource([this] { return &m_exclusion; });
        m_pCollector = std::make_unique<CCollectorSimulator>(m_strDsn);
        m_area.resize(900, 500);
        m_area.show();
    }

    void TearDown() override
    {
        CReportView::SetDefaultLayoutSource({});
        CReportView::SetUserActivitySource({});
        CReportView::SetExclusionListSource({});
    }

    CReportFrame* OpenWindow()
    {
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

    static bool Marked(CReportFrame* pFrame) { return pFrame->GetCaption().endsWith(CReportView::LIVE_MARK); }

    QString m_strDsn;
    CFakeClock m_clock;
    CExclusionList m_exclusion;
    std::unique_ptr<CCollectorSimulator> m_pCollector;
    QMdiArea m_area;
};

TEST_P(CReportViewLiveGuiTest, NewRowsWaitForAnIdleUserAndComeOnceAtTheTop)
{
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bExclude"), TRUE);
    m_exclusion.Add(PLATFORM_SYSLOG, TRUE, FALSE, FALSE, QStringLiteral("noise"));
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    ASSERT_EQ(pView->GetPlatform(), PLATFORM_SYSLOG);
    // The side bar offers what the view shows.
    EXPECT_EQ(pFrame->GetSideBar()->GetGroupTitles(),
              QStringList({"Queries", "From", "Facility", "Severity"}));
    EXPECT_TRUE(pView->IsTimerActive(CReportView::TIMER_LIVE_POLL));
    EXPECT_FALSE(pView->IsTimerActive(CReportView::TIMER_FETCH));
    const QList<int> anBefore = Keys(pView);

    m_pCollector->WriteMany<CLogRecordSyslog>(3, [](int i) { return Syslog(i == 1 ? "noise" : "disk", i); });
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
    EXPECT_EQ(pFrame->GetCaption().count(CReportView::LIVE_MARK), 1);

    m_clock.AdvanceSeconds(6);
    pView->OnTimer(CReportView::TIMER_FETCH);
    EXPECT_EQ(Keys(pView), QList<int>({4, 3, 1}) + anBefore);
    EXPECT_FALSE(Marked(pFrame));
    EXPECT_FALSE(pView->IsTimerActive(CReportView::TIMER_FETCH));

    // Nothing new: no mark, no second copy.
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    EXPECT_FALSE(Marked(pFrame));
    m_pCollector->Write(Syslog("more", 5));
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
    EXPECT_TRUE(pView->IsTimerActive(CReportView::TIMER_FETCH));
    SendMessageToDescendants(&m_area, RegisteredMessage::nMsgAllowUpdates, ALLOW_UPDATES{true});
    pView->OnTimer(CReportView::TIMER_FETCH);
    EXPECT_EQ(Keys(pView), QList<int>({1}));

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
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    const int nMax = 1000;
    m_pCollector->WriteMany<CLogRecordSyslog>(nMax - 2, [](int i) { return Syslog("bulk", i); });
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    pView->OnTimer(CReportView::TIMER_FETCH);
    ASSERT_EQ(pView->GetList()->GetItemCount(), nMax - 2);
    pView->GetList()->SelectItem(0, true);
    pView->GetList()->SelectItem(10, true);

    m_pCollector->WriteMany<CLogRecordSyslog>(5, [](int i) { return Syslog("new", 5000 + i); });
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    pView->OnTimer(CReportView::TIMER_FETCH);
    const QList<int> anKeys = Keys(pView);
    ASSERT_EQ(anKeys.size(), nMax);
    EXPECT_EQ(anKeys.mid(0, 6), QList<int>({1003, 1002, 1001, 1000, 999, 998}));
    // The three oldest rows went, from the list and from the maps.
    EXPECT_EQ(anKeys.back(), 4);
    EXPECT_EQ(pView->GetKindState(PLATFORM_SYSLOG).mapRead.size(), nMax);
    EXPECT_FALSE(pView->GetKindState(PLATFORM_SYSLOG).mapRead.contains(3));
    EXPECT_EQ(pView->GetList()->GetSelectedCount(), 2);
    EXPECT_TRUE(pView->GetList()->IsItemSelected(5));
    EXPECT_TRUE(pView->GetList()->IsItemSelected(15));
}

TEST_P(CReportViewLiveGuiTest, FetchedOpenVMSRowsTakeTheTimeWritten)
{
    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_OPENVMS); });
    CReportFrame* pFrame = OpenWindow();
    CReportView* pView = pFrame->GetView();
    ASSERT_EQ(pView->GetPlatform(), PLATFORM_OPENVMS);
    CLogRecordOpenVMS record;
    record.GetTimestamp() = START;
    record.GetTimeWritten() = START + COleDateTimeSpan(0, 1, 0, 0);
    const int nKey = m_pCollector->Write(record);
    pView->OnTimer(CReportView::TIMER_LIVE_POLL);
    pView->OnTimer(CReportView::TIMER_FETCH);
    ASSERT_EQ(Keys(pView), QList<int>({nKey}));
    EXPECT_EQ(pView->GetKindState(PLATFORM_OPENVMS).mapTime.value(DWORD(nKey)),
              record.GetTimeWritten().ToQDateTime());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CReportViewLiveGuiTest, ::testing::Values(TestDataSources::Backend::Sqlite),
                         OdbcTestName);
INSTANTIATE_TEST_SUITE_P(Pg, CReportViewLiveGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

} // namespace
