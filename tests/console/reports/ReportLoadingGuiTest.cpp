// Loading a report view from a real database on both drivers: the row limit, the newest-first order
// of the default query, exclusion inside the limit, the selection across reloads, keys from 2^31
// up, rows whose date-time cannot be converted, the SQL trace and the status texts; a large load
// that shows its first screen at once and takes the user's scrolling, clicks and Esc while the
// rest of its rows come.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/Recordsets.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/ReportExclusion.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ReportListCtrl.h"
#include "platform/odbc/Database.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>

namespace {

const QDateTime NOW(QDate(2026, 1, 15), QTime(12, 0, 0));
// A key the collector writes after 2^31 rows: the signed column holds it as a negative number.
constexpr DWORD HIGH_KEY = 0x80000005u;

TIMESTAMP_STRUCT MinutesBeforeNow(int nMinutes)
{
    const QDateTime time = NOW.addSecs(-60LL * nMinutes);
    return TIMESTAMP_STRUCT{std::int16_t(time.date().year()),
                            std::uint16_t(time.date().month()),
                            std::uint16_t(time.date().day()),
                            std::uint16_t(time.time().hour()),
                            std::uint16_t(time.time().minute()),
                            0,
                            0};
}

class CReportLoadingGuiTest : public CGuiTest, public ::testing::WithParamInterface<TestDataSources::Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run through scripts/with-test-servers.sh.";
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        for (const int nPlatform : {PLATFORM_ALL, PLATFORM_OTHER, PLATFORM_SNMP, PLATFORM_SYSLOG,
                                    PLATFORM_OPENVMS, PLATFORM_WINDOWS})
            pSettings->SetStringArray(CReportView::OnListName(nPlatform), {});
        pSettings->SetBool(QStringLiteral("CReportView::m_bExclude"), FALSE);
        // Row times are kept while highlighting is on.
        pSettings->SetBool(QStringLiteral("CReportView::m_bHighlight"), TRUE);
        CReportView::SetDefaultLayoutSource({});
        CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
        m_strDsn = AddDatabase();
        ASSERT_TRUE(m_db.OpenEx("DSN=" + m_strDsn + ";", CDatabase::noOdbcDialog));
        CDatabaseSettings::Get()->SetPrimaryDsn(m_strDsn);
        CCapturedLog::DiscardHeld();
    }

    void TearDown() override
    {
        CSharedExclusionList::Get().SetList(nullptr);
        CDatabaseSettings* pDatabases = CDatabaseSettings::Get();
        pDatabases->SetPrimaryDsn(pDatabases->GetDefaultDsn(CDatabaseSettings::PRIMARY));
    }

    // A data source of the test's backend with empty log tables.
    QString AddDatabase()
    {
        const QString strDsn = TestDataSources::Add(GetParam());
        CDatabase db;
        if (db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog))
            LogTables::Create(db);
        return strDsn;
    }

    // All Data rows under the keys, the first one the newest.
    static void AddAllRows(CDatabase& db, const std::vector<DWORD>& anKeys)
    {
        LogRows::AddMany<CODBCOmbrixRecordALL>(db, int(anKeys.size()), [&](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = int(anKeys[size_t(i)]);
            rs.m_FLD_TIMESTAMP = MinutesBeforeNow(i + 1);
            rs.m_FLD_READ = 1;
            rs.m_FLD_SEVERITY = QStringLiteral("Warning");
            rs.m_FLD_RECORD_TEXT = QStringLiteral("row %1").arg(anKeys[size_t(i)]);
        });
    }

    // Syslog rows under the keys 1 to nRows, the newest the highest key, added from key nFirst on.
    void AddSyslogRows(int nRows, int nFirst = 1)
    {
        LogRows::AddMany<CODBCOmbrixRecordSyslog>(m_db, nRows, [&](auto& rs, int i) {
            rs.m_FLD_PRIME_KEY = nFirst + i;
            rs.m_FLD_TIMESTAMP = MinutesBeforeNow(20000 - nFirst - i);
            rs.m_FLD_READ = 1;
            rs.m_FLD_SEVERITY = 6;
            rs.m_FLD_MESSAGE = QStringLiteral("event %1").arg(nFirst + i);
        });
    }

    // A Syslog view whose next load is a large one: more rows than a load reads in one go.
    static void OpenSyslog(CReportView& view)
    {
        view.resize(700, 400);
        view.show();
        view.OnInitialUpdate();
        view.SetPlatform(PLATFORM_SYSLOG);
    }
    static void LoadLarge(CReportView& view)
    {
        static_assert(LARGE_LIMIT > CReportView::ONE_GO_ROWS);
        view.LoadRecords(QStringLiteral("FLD_TIMESTAMP DESC, FLD_PRIME_KEY DESC"), QString(), LARGE_LIMIT);
    }
    static constexpr unsigned LARGE_LIMIT = 5000;

    // Runs the action once, at the first turn of the event loop at which the condition holds: in
    // the middle of a load, at one of the moments it lets the user work.
    static void AtTurnOfTheEventLoop(QTimer& timer, std::function<bool()> condition,
                                     std::function<void()> action)
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&timer, condition, action] {
            if (!condition())
                return;
            timer.stop();
            action();
        });
        timer.start();
    }
    // The list takes mouse and keys: the wait cursor has become the busy one.
    static bool ListTakesInput()
    {
        const QCursor* pCursor = QApplication::overrideCursor();
        return pCursor && pCursor->shape() == Qt::BusyCursor;
    }

    static std::vector<DWORD> Descending(DWORD dwFrom, DWORD dwTo = 1)
    {
        std::vector<DWORD> anKeys;
        for (DWORD dwKey = dwFrom; dwKey >= dwTo; --dwKey)
            anKeys.push_back(dwKey);
        return anKeys;
    }

    static std::vector<DWORD> Keys(const CReportView& view)
    {
        std::vector<DWORD> anKeys;
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i)
            anKeys.push_back(view.GetList()->GetItemData(i));
        return anKeys;
    }

    static std::vector<DWORD> SelectedKeys(const CReportView& view)
    {
        std::vector<DWORD> anKeys;
        for (int i = 0; i < view.GetList()->GetItemCount(); ++i) {
            if (view.GetList()->IsItemSelected(i))
                anKeys.push_back(view.GetList()->GetItemData(i));
        }
        return anKeys;
    }

    // What the screen shows of the list is what the list paints now: nothing that changed in
    // sight was left unpainted. The screen is read back from the window's buffer.
    static void ExpectTheScreenShowsTheList(CReportView& view)
    {
        QApplication::processEvents();
        QApplication::processEvents();
        QWidget* pViewport = view.GetList()->viewport();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(view.winId()).toImage();
        const QImage shown = screen.copy(QRect(pViewport->mapTo(&view, QPoint(0, 0)), pViewport->size()));
        EXPECT_TRUE(shown.convertToFormat(QImage::Format_RGB32) ==
                    pViewport->grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "rows in sight were not painted again";
    }

    // The queries of a view take "now" when it is made.
    CFakeClock m_clock{NOW};
    QString m_strDsn;
    CDatabase m_db;
};

TEST_P(CReportLoadingGuiTest, FirstLoadShowsTheNewestThousandRowsNewestFirst)
{
    LogRows::AddMany<CODBCOmbrixRecordALL>(m_db, 1200, [](auto& rs, int i) {
        // Keys rise with the time; every third row unread, every fifth an error.
        rs.m_FLD_PRIME_KEY = i + 1;
        rs.m_FLD_TIMESTAMP = MinutesBeforeNow(1200 - i);
        rs.m_FLD_READ = i % 3 == 0 ? 0 : 1;
        rs.m_FLD_SEVERITY = i % 5 == 0 ? QStringLiteral("Error") : QStringLiteral("Information");
        rs.m_FLD_RECORD_TEXT = QStringLiteral("event %1").arg(i + 1);
    });
    CRegistry::GetInstance()->SetVolatileDWORD(m_strDsn + "::LastALLPrimeKeyWritten", 1200);

    CReportView view;
    view.resize(700, 400);
    view.show();
    view.OnInitialUpdate();

    const std::vector<DWORD> anKeys = Keys(view);
    ASSERT_EQ(anKeys.size(), 1000u);
    for (size_t i = 0; i < anKeys.size(); ++i)
        ASSERT_EQ(anKeys[i], DWORD(1200 - i)) << "row " << i;
    EXPECT_EQ(view.CachedRecordCount(PLATFORM_ALL), 1000);
    EXPECT_EQ(view.RowTimeOfKey(PLATFORM_ALL, 1200), NOW.addSecs(-60));
    // The row type of an All Data row is its image: 4 for "Error".
    EXPECT_EQ(view.RowTypeOfKey(PLATFORM_ALL, 1196), 4);
    EXPECT_EQ(view.GetList()->GetItemImage(4, 0), 4);
    EXPECT_EQ(view.GetList()->GetItemImage(0, 0), 0);
    EXPECT_TRUE(view.HasUnread());
    EXPECT_EQ(view.GetLastPrimeKey(), 1200u);
    EXPECT_EQ(view.GetStatusText(), "Loaded 1,000 records");
    // A screen reader reads the status line's text, not only what the line is for.
    QLabel* pStatus = nullptr;
    for (QLabel* pLabel : view.findChildren<QLabel*>()) {
        if (ControlId::Get(pLabel) == 1004)
            pStatus = pLabel;
    }
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pStatus)->text(QAccessible::Name),
              "Loaded 1,000 records");
    EXPECT_EQ(view.GetProgress(), 1000);
    EXPECT_EQ(view.GetLoadedPlatform(), PLATFORM_ALL);
    EXPECT_EQ(view.GetKindState(PLATFORM_ALL).nLastMaxRecords, 1000u);
    Screenshot(&view);
}

// Excluded rows do not count against the limit, but the database hands out no more than it.
TEST_P(CReportLoadingGuiTest, ExclusionSkipsRowsInsideTheRowLimit)
{
    LogRows::AddMany<CODBCOmbrixRecordSyslog>(m_db, 20, [](auto& rs, int i) {
        const int nKey = i + 1;
        rs.m_FLD_PRIME_KEY = nKey;
        rs.m_FLD_TIMESTAMP = MinutesBeforeNow(20 - i);
        rs.m_FLD_READ = 1;
        rs.m_FLD_SEVERITY = 3;
        rs.m_FLD_MESSAGE = nKey > 10 && nKey % 2 == 0 ? QStringLiteral("cron noise %1").arg(nKey)
                                                      : QStringLiteral("kept %1").arg(nKey);
    });
    CExclusionList exclusions;
    CSharedExclusionList::Get().SetList(&exclusions);

    const struct
    {
        BOOL bExclude;
        BOOL bEntryEnabled;
        int nEntryPlatform;
        unsigned nMax;
        std::vector<DWORD> anKeys;
    } CASES[] = {
        {TRUE, TRUE, PLATFORM_SYSLOG, 10, {19, 17, 15, 13, 11}},
        {FALSE, TRUE, PLATFORM_SYSLOG, 10, {20, 19, 18, 17, 16, 15, 14, 13, 12, 11}},
        // Only enabled entries of the view's kind count.
        {TRUE, FALSE, PLATFORM_SYSLOG, 3, {20, 19, 18}},
        {TRUE, TRUE, PLATFORM_ALL, 3, {20, 19, 18}},
        {TRUE, TRUE, PLATFORM_SYSLOG, 0, {}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(testing::Message()
                     << c.bExclude << c.bEntryEnabled << c.nEntryPlatform << " max " << c.nMax);
        exclusions.RemoveAll();
        exclusions.Add(c.nEntryPlatform, c.bEntryEnabled, FALSE, FALSE, QStringLiteral("noise"));
        CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bExclude"), c.bExclude);
        CReportView view;
        view.OnInitialUpdate();
        view.SetPlatform(PLATFORM_SYSLOG);
        view.LoadRecords(QStringLiteral("FLD_PRIME_KEY DESC"), QString(), c.nMax);
        EXPECT_EQ(Keys(view), c.anKeys);
        // The row type is the severity; severity 3 shows the error image.
        if (!c.anKeys.empty()) {
            EXPECT_EQ(view.RowTypeOfKey(PLATFORM_SYSLOG, c.anKeys[0]), 3);
            EXPECT_EQ(view.GetList()->GetItemImage(0, 0), 4);
        }
    }
}

TEST_P(CReportLoadingGuiTest, SelectionSurvivesAReloadButNotADatabaseSwitch)
{
    AddAllRows(m_db, {9, HIGH_KEY, 7, 3});
    CReportView view;
    view.OnInitialUpdate();
    ASSERT_EQ(Keys(view), std::vector<DWORD>({9, HIGH_KEY, 7, 3}));
    EXPECT_EQ(view.ReadMarkOfKey(PLATFORM_ALL, HIGH_KEY), 1);
    view.GetList()->SelectItem(1, true);
    view.GetList()->SelectItem(3, true);

    // The same rows in another order: the selection follows the keys.
    m_db.ExecuteSQL(QStringLiteral("UPDATE TAB_ALL_999 SET FLD_TIMESTAMP = '2026-01-15 11:59:30' "
                                   "WHERE FLD_PRIME_KEY = 3"));
    view.OnRefresh();
    EXPECT_EQ(Keys(view), std::vector<DWORD>({3, 9, HIGH_KEY, 7}));
    EXPECT_EQ(SelectedKeys(view), std::vector<DWORD>({3, HIGH_KEY}));

    // Another kind in between: nothing to remember from it, so the All Data selection is gone.
    view.SetPlatform(PLATFORM_SYSLOG);
    view.SetPlatform(PLATFORM_ALL);
    EXPECT_EQ(SelectedKeys(view), std::vector<DWORD>());

    view.GetList()->SelectItem(0, true);
    const QString strOther = AddDatabase();
    {
        CDatabase other;
        ASSERT_TRUE(other.OpenEx("DSN=" + strOther + ";", CDatabase::noOdbcDialog));
        AddAllRows(other, {3, 4});
    }
    CDatabaseSettings::Get()->SetPrimaryDsn(strOther);
    view.OnRefresh();
    EXPECT_EQ(Keys(view), std::vector<DWORD>({3, 4}));
    EXPECT_EQ(SelectedKeys(view), std::vector<DWORD>());
}

TEST_P(CReportLoadingGuiTest, TraceAndStatusOfALoadThatFindsNothing)
{
    LogRows::Add<CODBCOmbrixRecordSyslog>(m_db, [](auto& rs) {
        rs.m_FLD_PRIME_KEY = 1;
        rs.m_FLD_TIMESTAMP = MinutesBeforeNow(1);
        rs.m_FLD_READ = 0;
    });
    CReportView view;
    view.OnInitialUpdate();
    view.SetPlatform(PLATFORM_SYSLOG);
    ASSERT_EQ(Keys(view), std::vector<DWORD>({1}));
    EXPECT_TRUE(view.HasUnread());

    view.SetSQLTrace(TRUE);
    CCapturedLog log;
    view.LoadRecords(QStringLiteral("FLD_TIMESTAMP DESC"), QStringLiteral("FLD_PRIME_KEY > 1"), 50);
    EXPECT_EQ(view.GetList()->GetItemCount(), 0);
    EXPECT_EQ(view.CachedRecordCount(PLATFORM_SYSLOG), 0);
    EXPECT_FALSE(view.HasUnread());
    EXPECT_EQ(view.GetStatusText(), "Loaded 0 records");
    // No last-written value in the registry.
    EXPECT_EQ(view.GetLastPrimeKey(), 0u);

    const QStringList astrLines = log.Texts();
    ASSERT_EQ(astrLines.size(), 10) << astrLines.join(u'\n').toStdString();
    EXPECT_EQ(astrLines[0], "SQL Trace");
    EXPECT_TRUE(astrLines[1].startsWith("  DATABASE .....: "));
    EXPECT_EQ(astrLines[2],
              "  DBMS .........: " +
                  QString(GetParam() == TestDataSources::Backend::Pg ? "PostgreSQL" : "SQLite"));
    EXPECT_TRUE(astrLines[3].startsWith("  Driver .......: "));
    EXPECT_EQ(astrLines.mid(4, 4),
              QStringList({"  TABLE ........: TAB_SYSLOG_001", "  MAX ENTRIES ..: 50",
                           "  WHERE ........: FLD_PRIME_KEY > 1", "  ORDER BY .....: FLD_TIMESTAMP DESC"}));
    EXPECT_TRUE(astrLines[8].startsWith("  SQL ..........: SELECT"));
    EXPECT_TRUE(astrLines[8].contains("FLD_PRIME_KEY > 1"));
    EXPECT_EQ(astrLines[9], "  Finished");
}

// "Hide Read" reloads the unread rows only; a row whose date-time is out of range is still shown.
TEST_P(CReportLoadingGuiTest, RefreshHonoursHideReadAndKeepsRowsWithoutATime)
{
    LogRows::AddMany<CODBCOmbrixRecordWindows>(m_db, 4, [](auto& rs, int i) {
        rs.m_FLD_PRIME_KEY = i + 1;
        rs.m_FLD_TIME_GENERATED = MinutesBeforeNow(10 - i);
        rs.m_FLD_TIME_WRITTEN = i == 3 ? TIMESTAMP_STRUCT{50, 1, 1, 0, 0, 0, 0} : MinutesBeforeNow(10 - i);
        rs.m_FLD_READ = i == 0 ? 1 : 0;
        rs.m_FLD_EVENT_TYPE = 1 << i;
    });
    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_WINDOWS); });
    CReportView view;
    view.OnInitialUpdate();
    ASSERT_EQ(Keys(view), std::vector<DWORD>({4, 3, 2, 1}));
    EXPECT_FALSE(view.RowTimeOfKey(PLATFORM_WINDOWS, 4).isValid());
    EXPECT_EQ(view.RowTimeOfKey(PLATFORM_WINDOWS, 3), NOW.addSecs(-8 * 60));
    // Event types 8, 4, 2, 1 give the audit-success, no, warning and error images.
    for (const auto& [nRow, nImage] : {std::pair{0, 6}, {1, 0}, {2, 2}, {3, 4}})
        EXPECT_EQ(view.GetList()->GetItemImage(nRow, 0), nImage) << nRow;

    QRadioButton* pHideRead = nullptr;
    QRadioButton* pShowAll = nullptr;
    for (QRadioButton* pButton : view.findChildren<QRadioButton*>()) {
        if (pButton->text() == "&Hide Read")
            pHideRead = pButton;
        else if (pButton->text() == "&Show All")
            pShowAll = pButton;
    }
    ASSERT_NE(pHideRead, nullptr);
    ASSERT_NE(pShowAll, nullptr);
    pHideRead->click();
    EXPECT_EQ(Keys(view), std::vector<DWORD>({4, 3, 2}));
    EXPECT_TRUE(view.QueryOf(PLATFORM_WINDOWS).GetUnreadOnly());

    // A screen reader's toggle reloads as a click does.
    ASSERT_TRUE(AccessibleToggle(pShowAll));
    EXPECT_EQ(Keys(view), std::vector<DWORD>({4, 3, 2, 1}));
    EXPECT_FALSE(view.QueryOf(PLATFORM_WINDOWS).GetUnreadOnly());
}

// Row times are local times: in a zone with summer time, a winter and a summer row each keep their
// own offset from UTC.
TEST_P(CReportLoadingGuiTest, RowTimesKeepTheirOwnOffsetFromUtc)
{
    const QByteArray strOldZone = qgetenv("TZ");
    const auto restoreZone = qScopeGuard([&] {
        if (strOldZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", strOldZone);
        tzset();
    });
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const TIMESTAMP_STRUCT STAMPS[] = {{2026, 1, 10, 8, 30, 15, 0}, {2025, 7, 10, 8, 30, 15, 0}};
    LogRows::AddMany<CODBCOmbrixRecordALL>(m_db, 2, [&](auto& rs, int i) {
        rs.m_FLD_PRIME_KEY = i + 1;
        rs.m_FLD_TIMESTAMP = STAMPS[i];
    });
    CReportView view;
    view.OnInitialUpdate();
    view.LoadRecords(QStringLiteral("FLD_PRIME_KEY"), QString(), 10);
    const QDateTime winter = view.RowTimeOfKey(PLATFORM_ALL, 1);
    const QDateTime summer = view.RowTimeOfKey(PLATFORM_ALL, 2);
    EXPECT_EQ(winter, QDateTime(QDate(2026, 1, 10), QTime(8, 30, 15)));
    EXPECT_EQ(winter.toUTC().time(), QTime(7, 30, 15));
    EXPECT_EQ(summer, QDateTime(QDate(2025, 7, 10), QTime(8, 30, 15)));
    EXPECT_EQ(summer.toUTC().time(), QTime(6, 30, 15));
}

// The list shows its first rows while the rest come, and takes the wheel and a click meanwhile:
// at the end the rows are in the order of the whole result, the clicked row is the one selected,
// and the rows that came later have not moved the list from where the wheel put it.
TEST_P(CReportLoadingGuiTest, RowsKeepComingWhileTheUserScrollsAndSelects)
{
    constexpr int ROWS = 3000;
    AddSyslogRows(ROWS);
    CReportView view;
    OpenSyslog(view);

    int nRowsThen = -1;
    int nTopRowThen = -1;
    DWORD dwClicked = 0;
    QTimer user;
    AtTurnOfTheEventLoop(user, ListTakesInput, [&] {
        CReportListCtrl* pList = view.GetList();
        nRowsThen = pList->GetItemCount();
        const QPoint centre = pList->viewport()->rect().center();
        QWheelEvent wheel(centre, pList->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pList->viewport(), &wheel);
        nTopRowThen = pList->rowAt(0);
        const int nRow = nTopRowThen + 2;
        dwClicked = pList->GetItemData(nRow);
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {},
                          pList->visualRect(pList->Model()->index(nRow, 0)).center());
    });
    LoadLarge(view);

    ASSERT_GT(nRowsThen, 0) << "the load never let the user work the list";
    EXPECT_LT(nRowsThen, ROWS);
    EXPECT_GT(nTopRowThen, 0);
    EXPECT_EQ(Keys(view), Descending(ROWS));
    EXPECT_EQ(SelectedKeys(view), std::vector<DWORD>({dwClicked}));
    EXPECT_EQ(view.GetList()->rowAt(0), nTopRowThen);
    EXPECT_EQ(view.GetStatusText(), "Loaded 3,000 records");
    EXPECT_EQ(view.GetProgress(), 1000);
    EXPECT_FALSE(view.IsLoading());
}

// A reload that nobody touches ends as a load in one go ends: the rows selected before are
// selected again, and the list stands where it stood.
TEST_P(CReportLoadingGuiTest, AnUntouchedLargeReloadKeepsTheSelectionAndThePlace)
{
    constexpr int ROWS = 3000;
    AddSyslogRows(ROWS);
    CReportView view;
    OpenSyslog(view);
    LoadLarge(view);
    // The user looks at the list and moves down it.
    QApplication::processEvents();
    CReportListCtrl* pList = view.GetList();
    pList->scrollTo(pList->Model()->index(1500, 0), QAbstractItemView::PositionAtTop);
    pList->SelectItem(1502, true);
    pList->SelectItem(20, true);
    const int nTopRow = pList->rowAt(0);
    ASSERT_GT(nTopRow, 1000);

    LoadLarge(view);
    EXPECT_EQ(Keys(view), Descending(ROWS));
    EXPECT_EQ(SelectedKeys(view), std::vector<DWORD>({DWORD(ROWS - 20), DWORD(ROWS - 1502)}));
    EXPECT_EQ(pList->rowAt(0), nTopRow);
    ExpectTheScreenShowsTheList(view);
}

// Rows coloured by their age take their colours anew at a reload: the first screen, shown with the
// colours of the load before, is painted again when the load ends.
TEST_P(CReportLoadingGuiTest, AReloadPaintsTheRowsThatAgedSinceTheLoadBefore)
{
    CClientSettings* pSettings = CClientSettings::GetInstance();
    pSettings->SetInt(QStringLiteral("Highlight::New"), 1);
    pSettings->SetInt(QStringLiteral("Highlight::NewMinutes"), 17005);
    const auto restore = qScopeGuard([&] {
        pSettings->SetInt(QStringLiteral("Highlight::New"), 0);
        pSettings->SetInt(QStringLiteral("Highlight::NewMinutes"), 5);
    });
    // The newest rows are 17,000 minutes old and some minutes more.
    constexpr int ROWS = 3000;
    AddSyslogRows(ROWS);
    CReportView view;
    OpenSyslog(view);
    LoadLarge(view);
    QApplication::processEvents();
    const QImage before = view.GetList()->viewport()->grab().toImage();

    m_clock.AdvanceSeconds(3 * 60);
    LoadLarge(view);
    ExpectTheScreenShowsTheList(view);
    EXPECT_NE(view.GetList()->viewport()->grab().toImage(), before) << "no row took another colour";
    Screenshot(&view);
}

// Esc stops a load where it is: the list keeps the rows read so far, in their order, the status
// says that it stopped, and the next load is whole again.
TEST_P(CReportLoadingGuiTest, EscStopsALoadWithTheRowsReadSoFar)
{
    constexpr int ROWS = 3000;
    AddSyslogRows(ROWS);
    CReportView view;
    OpenSyslog(view);

    int nRowsThen = -1;
    QTimer user;
    AtTurnOfTheEventLoop(user, ListTakesInput, [&] {
        nRowsThen = view.GetList()->GetItemCount();
        QTest::keyClick(view.GetList(), Qt::Key_Escape);
    });
    LoadLarge(view);

    ASSERT_GT(nRowsThen, 0) << "the load never let the user work the list";
    ASSERT_LT(nRowsThen, ROWS);
    EXPECT_EQ(Keys(view), Descending(ROWS, DWORD(ROWS - nRowsThen + 1)));
    EXPECT_EQ(view.CachedRecordCount(PLATFORM_SYSLOG), nRowsThen);
    EXPECT_EQ(view.GetStatusText(), QStringLiteral("Stopped after %1 records").arg(nRowsThen));
    EXPECT_LT(view.GetProgress(), 1000);
    EXPECT_FALSE(view.IsLoading());
    Screenshot(&view);

    LoadLarge(view);
    EXPECT_EQ(Keys(view), Descending(ROWS));
    EXPECT_EQ(view.CachedRecordCount(PLATFORM_SYSLOG), ROWS);
    EXPECT_EQ(view.GetStatusText(), "Loaded 3,000 records");
}

// The collector adds rows after the first screen was read: the whole result decides, so they come
// first, and every row is there once.
TEST_P(CReportLoadingGuiTest, RowsAddedAfterTheFirstScreenComeFirst)
{
    constexpr int ROWS = 3000;
    AddSyslogRows(ROWS);
    CReportView view;
    OpenSyslog(view);

    std::vector<DWORD> anFirstScreen;
    QTimer collector;
    AtTurnOfTheEventLoop(
        collector, [] { return true; },
        [&] {
            anFirstScreen = Keys(view);
            AddSyslogRows(5, ROWS + 1);
        });
    LoadLarge(view);

    ASSERT_FALSE(anFirstScreen.empty());
    EXPECT_EQ(anFirstScreen.front(), DWORD(ROWS));
    EXPECT_EQ(Keys(view), Descending(ROWS + 5));
    EXPECT_EQ(view.CachedRecordCount(PLATFORM_SYSLOG), ROWS + 5);
    EXPECT_EQ(view.GetStatusText(), "Loaded 3,005 records");
    ExpectTheScreenShowsTheList(view);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CReportLoadingGuiTest, ::testing::Values(TestDataSources::Backend::Sqlite),
                         OdbcTestName);
INSTANTIATE_TEST_SUITE_P(Pg, CReportLoadingGuiTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

} // namespace
