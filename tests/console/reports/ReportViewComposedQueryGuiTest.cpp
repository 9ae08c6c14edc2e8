// What a report window's query selects on each driver: the load (Refresh, a query dialog's Apply,
// a side-bar pick) and the live fetch that follows it must run the same conditions, written for
// the database at hand, and show the same rows: every kind, every operator, the characters that
// LIKE and string literals treat specially, and letter case.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/records/LogQueryDefs.h"
#include "console/reports/ApplyQuery.h"
#include "console/reports/QueryCommands.h"
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportViewQueries.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/CollectorSimulator.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/TestDataSources.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <functional>
#include <span>

namespace {

// Base time of every written row. Row i is at START plus i seconds, which the "up to a time" case
// counts on.
const COleDateTime START(2026, 3, 2, 8, 0, 0);

// Row i carries the value in the column and, in every date column, START plus i seconds.
template <typename Record> Record MakeRecord(QStringView strColumn, const QString& strValue, int nRow)
{
    Record record;
    for (const RECORD_FIELD<Record>& field : Record::Fields()) {
        if (field.pDate)
            record.*field.pDate = START + COleDateTimeSpan(0, 0, 0, nRow);
        // Dates are set before this check, so the date fields of other columns still get the row's
        // time.
        if (field.strColumn != strColumn)
            continue;
        if (field.pText)
            record.*field.pText = strValue;
        else if (field.pLong)
            record.*field.pLong = strValue.toInt();
    }
    return record;
}

// Calls f with a default record of the report kind, for its type.
template <typename F> decltype(auto) WithRecordOf(int nPlatform, F f)
{
    // Kinds outside the five named ones, PLATFORM_ALL among them, get the ALL record.
    switch (nPlatform) {
    case PLATFORM_WINDOWS:
        return f(CLogRecordWindows());
    case PLATFORM_SYSLOG:
        return f(CLogRecordSyslog());
    case PLATFORM_SNMP:
        return f(CLogRecordSNMP());
    case PLATFORM_OPENVMS:
        return f(CLogRecordOpenVMS());
    case PLATFORM_OTHER:
        return f(CLogRecordOther());
    default:
        return f(CLogRecordALL());
    }
}

using Select = std::function<void(CLogQueryCore&)>;

// The text filter of the column, switched on.
Select Filter(QStringView strColumn, const QString& strText)
{
    // Finds the filter on the column by its position in Kind().filters, then sets its text and
    // turns it on with that filter's flag. A column with no filter fails the case rather than
    // quietly selecting every row.
    return [=](CLogQueryCore& query) {
        const std::span<const QUERY_FILTER> filters = query.Kind().filters;
        for (size_t i = 0; i < filters.size(); ++i) {
            if (filters[i].strColumn == strColumn) {
                query.Filter(int(i)) = strText;
                query.AddFlags(filters[i].nFlag);
                return;
            }
        }
        ADD_FAILURE() << "no filter on " << strColumn.toString().toStdString();
    };
}

// Texts that LIKE, string literals and letter case treat in their own ways.
const QStringList TEXTS = {
    "load at 50% now", // 0
    "load at 50 units",
    "user d_k", // 2
    "user dok",
    "range [a] set", // 4
    "range a set",
    "it's o'clock", // 6
    "its oclock",
    "Disk FULL", // 8
    "raid d%k",
};

// One query check: astrRows written into strColumn, the query changed by select, and the rows
// expected after the load and after the live fetch.
struct QUERY_CASE
{
    const char* pszName;
    ReportPlatform nPlatform;
    // The column that holds the row values.
    QStringView strColumn;
    QStringList astrRows;
    Select select;
    // The rows (indexes into astrRows) that the query selects.
    std::vector<int> anRows;
};

// Each special text has a twin without the special character: rows 0 and 1, 2 and 3, 4 and 5, 6
// and 7. A filter that let % or _ act as a wildcard, or [a] as a set, would also pick the twin. A
// leading = asks for the whole text, and | separates alternatives, as the "exact" and "one of two"
// cases expect.
const QUERY_CASE CASES[] = {
    {"All contains %", PLATFORM_ALL, u"FLD_RECORD_TEXT", TEXTS, Filter(u"FLD_RECORD_TEXT", "50%"), {0}},
    {"All contains _", PLATFORM_ALL, u"FLD_RECORD_TEXT", TEXTS, Filter(u"FLD_RECORD_TEXT", "d_k"), {2}},
    {"All contains [", PLATFORM_ALL, u"FLD_RECORD_TEXT", TEXTS, Filter(u"FLD_RECORD_TEXT", "[a]"), {4}},
    {"All contains '", PLATFORM_ALL, u"FLD_RECORD_TEXT", TEXTS, Filter(u"FLD_RECORD_TEXT", "o'clock"), {6}},
    {"All contains in another case",
     PLATFORM_ALL,
     u"FLD_RECORD_TEXT",
     TEXTS,
     Filter(u"FLD_RECORD_TEXT", "disk full"),
     {8}},
    {"All contains one of two",
     PLATFORM_ALL,
     u"FLD_RECORD_TEXT",
     TEXTS,
     Filter(u"FLD_RECORD_TEXT", "50%|d_k"),
     {0, 2}},
    {"All exact with %",
     PLATFORM_ALL,
     u"FLD_RECORD_TEXT",
     TEXTS,
     Filter(u"FLD_RECORD_TEXT", "=load at 50% now"),
     {0}},
    {"All received name", PLATFORM_ALL, u"FLD_RECEIVED_NAME", TEXTS, Filter(u"FLD_RECEIVED_NAME", "_k"), {2}},
    {"All record types",
     PLATFORM_ALL,
     u"FLD_RECORD_TYPE",
     {"Windows", "Syslog", "SNMP"},
     [](CLogQueryCore& query) { query.TextList(1) = QStringList{"Syslog"}; },
     {1}},
    {"Syslog contains d%k", PLATFORM_SYSLOG, u"FLD_MESSAGE", TEXTS, Filter(u"FLD_MESSAGE", "d%k"), {9}},
    {"Syslog contains %", PLATFORM_SYSLOG, u"FLD_MESSAGE", TEXTS, Filter(u"FLD_MESSAGE", "50%"), {0}},
    {"Syslog contains in another case",
     PLATFORM_SYSLOG,
     u"FLD_MESSAGE",
     TEXTS,
     Filter(u"FLD_MESSAGE", "DISK full"),
     {8}},
    {"Syslog exact with '",
     PLATFORM_SYSLOG,
     u"FLD_MESSAGE",
     TEXTS,
     Filter(u"FLD_MESSAGE", "=it's o'clock"),
     {6}},
    {"Syslog exact in its case",
     PLATFORM_SYSLOG,
     u"FLD_HOSTNAME",
     TEXTS,
     Filter(u"FLD_HOSTNAME", "=Disk FULL"),
     {8}},
    {"Syslog severities",
     PLATFORM_SYSLOG,
     u"FLD_SEVERITY",
     {"0", "3", "6"},
     [](CLogQueryCore& query) {
         // Severities 0 and 3 through number list 1 pick rows "0" and "3" but not "6".
         query.NumberList(1) = CUIntArray{0, 3};
     },
     {0, 1}},
    {"Syslog up to a time",
     PLATFORM_SYSLOG,
     u"FLD_MESSAGE",
     TEXTS,
     [](CLogQueryCore& query) {
         // Up to START plus 3 s takes rows 0 to 3, written at START to START plus 3 s; rows 4 and
         // on are later.
         query.SetTo(START + COleDateTimeSpan(0, 0, 0, 3));
         query.AddFlags(QUERY_FLAG_TO);
     },
     {0, 1, 2, 3}},
    {"Windows contains in another case",
     PLATFORM_WINDOWS,
     u"FLD_TEXT",
     TEXTS,
     Filter(u"FLD_TEXT", "Disk full"),
     {8}},
    {"Windows event ids",
     PLATFORM_WINDOWS,
     u"FLD_EVENT_ID",
     {"100", "200", "300"},
     Filter(u"FLD_EVENT_ID", "100|300"),
     {0, 2}},
    {"Windows event types",
     PLATFORM_WINDOWS,
     u"FLD_EVENT_TYPE",
     {"1", "2", "16"},
     [](CLogQueryCore& query) { static_cast<CLogQueryWindows&>(query).SetEventTypes(1 | 16); },
     {0, 2}},
    {"SNMP contains [", PLATFORM_SNMP, u"FLD_VAR_VALUE", TEXTS, Filter(u"FLD_VAR_VALUE", "[a]"), {4}},
    {"OpenVMS contains '", PLATFORM_OPENVMS, u"FLD_MESSAGE", TEXTS, Filter(u"FLD_MESSAGE", "o'clock"), {6}},
    {"OpenVMS message types",
     PLATFORM_OPENVMS,
     u"FLD_TYPE",
     {"Breakin attempt", "Login failure"},
     [](CLogQueryCore& query) { query.NumberList(0) = CUIntArray{3}; },
     {0}},
    {"Other contains _", PLATFORM_OTHER, u"FLD_RECORD_TEXT", TEXTS, Filter(u"FLD_RECORD_TEXT", "d_k"), {2}},
};

// Every case runs on each backend; the Pg instance skips when no server is configured.
class CReportViewComposedQueryGuiTest : public CGuiTest,
                                        public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        pSettings->SetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
        // Live mode on, which the OnTimer steps of the test need.
        pSettings->SetBool(QStringLiteral("CReportView::m_bLive"), TRUE);
        m_strDsn = TestDataSources::Add(GetParam());
        // The test's own connection, used to create the tables and to empty them between cases.
        ASSERT_TRUE(m_db.OpenEx(QStringLiteral("DSN=%1;").arg(m_strDsn), CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        // The view loads through the primary data source, so it is pointed at the test's DSN.
        CDatabaseSettings::Get()->SetDsn(CDatabaseSettings::PRIMARY, m_strDsn);
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        // Made after the tables exist; it writes rows through the same DSN.
        m_pCollector = std::make_unique<CCollectorSimulator>(m_strDsn);
    }

    void TearDown() override { CReportView::SetDefaultLayoutSource({}); }

    // The rows of the kind, written by the collector; their keys in row order.
    std::vector<int> Write(int nPlatform, QStringView strColumn, const QStringList& astrRows)
    {
        // Picks the record type from the kind at run time; the template lambda takes its Record
        // type from the default record WithRecordOf passes in.
        return WithRecordOf(nPlatform, [&]<typename Record>(const Record&) {
            return m_pCollector->WriteMany<Record>(
                int(astrRows.size()), [&](int i) { return MakeRecord<Record>(strColumn, astrRows[i], i); });
        });
    }

    // The rows (indexes into the written keys) that the list shows.
    static std::vector<int> ShownRows(const CReportView& view, const std::vector<int>& anKeys)
    {
        // For each written key in write order, adds its index when some list item carries that
        // key. The result follows write order, not list order: keys {7, 8, 9} with 9 and 7 shown
        // give {0, 2}.
        std::vector<int> anRows;
        for (size_t i = 0; i < anKeys.size(); ++i) {
            for (int nItem = 0; nItem < view.GetList()->GetItemCount(); ++nItem) {
                if (int(view.GetList()->GetItemData(nItem)) == anKeys[i])
                    anRows.push_back(int(i));
            }
        }
        return anRows;
    }

    QString m_strDsn;
    CDatabase m_db;
    CFakeClock m_clock;
    std::unique_ptr<CCollectorSimulator> m_pCollector;
};

TEST_P(CReportViewComposedQueryGuiTest, LoadAndLiveFetchShowTheRowsOfTheQuery)
{
    for (const QUERY_CASE& c : CASES) {
        SCOPED_TRACE(c.pszName);
        CReportView view;
        // Each case empties the kind's table first, so rows from earlier cases do not show.
        m_db.ExecuteSQL("DELETE FROM " + view.QueryOf(c.nPlatform).Kind().strTable.toString());
        const std::vector<int> anLoaded = Write(c.nPlatform, c.strColumn, c.astrRows);
        // The first load, with the default query, must show every written row before select
        // narrows it.
        view.OnInitialUpdate();
        view.SetPlatform(c.nPlatform);
        ASSERT_EQ(view.GetList()->GetItemCount(), c.astrRows.size());

        // select edits the query the view holds for the kind, and OnRefresh reloads with it.
        c.select(view.QueryOf(c.nPlatform));
        view.OnRefresh();
        EXPECT_EQ(ShownRows(view, anLoaded), c.anRows) << "load";

        // The same rows once more, now for the live fetch of the same query.
        const std::vector<int> anFetched = Write(c.nPlatform, c.strColumn, c.astrRows);
        // The poll timer, then the fetch timer, in that order.
        view.OnTimer(CReportView::TIMER_LIVE_POLL);
        view.OnTimer(CReportView::TIMER_FETCH);
        EXPECT_EQ(ShownRows(view, anFetched), c.anRows) << "live fetch";
        // The rows loaded before are still shown exactly as before the fetch.
        EXPECT_EQ(ShownRows(view, anLoaded), c.anRows) << "after the live fetch";
    }
}

// A Syslog window whose message filter holds "%": the side bar's saved query, a query dialog's
// Apply and Refresh all show the rows that hold the text itself.
TEST_P(CReportViewComposedQueryGuiTest, ASyslogPercentFilterShowsOnlyItsRowsByEveryLoad)
{
    // Rows 0 and 2 hold a literal "50%". Rows 1 and 3 hold "50" followed by other text, so a
    // wildcard % would also match them.
    const QStringList astrMessages = {
        "disk /var at 50% of its size", "50 units of paper left", "quota 50% used",
        "queue holds 500 jobs",         "mail spool 5% full",
    };
    const std::vector<int> anKeys =
        m_pCollector->WriteMany<CLogRecordSyslog>(int(astrMessages.size()), [&](int i) {
            CLogRecordSyslog record = MakeRecord<CLogRecordSyslog>(u"FLD_MESSAGE", astrMessages[i], i);
            // The other Syslog text columns are the same on every row, so only the message filter
            // decides which rows show.
            record.GetReceivedName() = QStringLiteral("gateway");
            record.GetHostname() = QStringLiteral("fileserver");
            record.GetProcess() = QStringLiteral("diskmon");
            record.GetSeverity() = 4;
            return record;
        });
    const std::vector<int> anMatching = {0, 2};
    CLogQuerySyslog query;
    query.SetName(QStringLiteral("Half full"));
    Filter(u"FLD_MESSAGE", "50%")(query);
    // Every saved-query list is emptied, so "Half full" becomes saved query 0 of the Syslog list.
    for (CLogQueryDefsCore* pDefs : CQueryDefLists::All())
        pDefs->RemoveAll();
    CLogQueryDefsSyslog::GetQueryDefs().Add(query);

    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });
    QMdiArea area;
    area.resize(1000, 360);
    area.show();
    // addSubWindow gives the frame to the MDI area, which owns and deletes it.
    auto* pFrame = new CReportFrame;
    area.addSubWindow(pFrame)->showMaximized();
    // Lets the queued work of opening the window run before the rows are checked.
    ProcessPostedEvents();
    CReportView* pView = pFrame->GetView();
    ASSERT_EQ(ShownRows(*pView, anKeys), (std::vector<int>{0, 1, 2, 3, 4}));

    // SendMessage delivers the dialog's Apply at once; the PostMessage calls below only queue, so
    // each is followed by ProcessPostedEvents.
    SendMessage(pView, RegisteredMessage::nMsgQuery, APPLIED_QUERY{&query});
    EXPECT_EQ(ShownRows(*pView, anKeys), anMatching) << "a query dialog's Apply";

    // The default query comes first and brings back all five rows, so the pick of saved query 0
    // has something to narrow.
    PostMessage(pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{APPLY_QUERY_PICK, PICK_DEFAULT_QUERY});
    ProcessPostedEvents();
    ASSERT_EQ(ShownRows(*pView, anKeys).size(), 5u);
    PostMessage(pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{APPLY_QUERY_PICK, 0});
    ProcessPostedEvents();
    EXPECT_EQ(ShownRows(*pView, anKeys), anMatching) << "the side bar's saved query";
    // The caption names the kind and the picked query.
    EXPECT_EQ(pFrame->GetCaption(), "Syslog: Half full  ");

    pView->OnRefresh();
    EXPECT_EQ(ShownRows(*pView, anKeys), anMatching) << "Refresh";
    pView->AutoSizeColumns();
    Screenshot(&area);
}

// One instance per backend; OdbcTestName gives each its name.
INSTANTIATE_TEST_SUITE_P(Sqlite, CReportViewComposedQueryGuiTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite), OdbcTestName);
INSTANTIATE_TEST_SUITE_P(Pg, CReportViewComposedQueryGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

} // namespace
