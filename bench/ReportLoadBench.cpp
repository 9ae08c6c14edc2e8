// A report window opened on 100,000 Syslog rows, offscreen, on SQLite and on PostgreSQL: the time
// until its list first shows rows on the screen, at three row limits, the time of the full load
// (from making the window to its sized columns) and of a Refresh in the open window, and the heap
// it keeps per loaded row, its record and its list row together. In the same run the
// database object's own read of the same rows with the same SELECT (QuerySyslog/ReadSyslog into a
// vector of records), which is the floor of the load and what an unpacked record costs. Last, the
// window's sort of its rows by their time, as a click on the heading sorts them, and its column fits:
// Fit Column Widths over every row, and the fit after a load (the rows around the view at once, the
// rest from the event loop).
//
// The table carries the indexes that the console's own database creation gives it. With
// --no-indexes it has none, and the database must sort the whole table before it hands out any row.
//
// Run: make bench, or scripts/with-test-servers.sh build/bin/bench_report_load [rows] [--no-indexes].
// Without TARVEX_TEST_PG_PORT only SQLite is measured.
#include "bench/SyslogBenchRows.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/database/LogSchema.h"
#include "console/reports/ReportView.h"
#include "console/ui/ReportListCtrl.h"
#include "tests/support/LogTables.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"

#include <QApplication>
#include <QEvent>
#include <QPixmap>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int PASSES = 3;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes that the heap hands out now.
long long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

const QString ORDER_BY = QStringLiteral("FLD_TIMESTAMP DESC, FLD_PRIME_KEY DESC");

struct READ_RESULT
{
    double dSeconds = 0;
    long long nRows = 0;
    long long nHeapBytes = 0;
};

// The database object's read, as the report window runs it, into records that stay in memory.
READ_RESULT ReadThroughDatabaseObject(const QString& strDsn, int nRows)
{
    CLogDatabase db;
    READ_RESULT result;
    std::vector<CLogRecordSyslog> records;
    const long long nHeapBefore = HeapInUse();
    const auto start = Clock::now();
    records.reserve(static_cast<size_t>(nRows));
    if (db.QuerySyslog(strDsn, ORDER_BY, {}, unsigned(nRows))) {
        CLogRecordSyslog record;
        while (db.ReadSyslog(record))
            records.push_back(record);
    }
    db.CloseSyslog();
    result.dSeconds = SecondsSince(start);
    result.nRows = static_cast<long long>(records.size());
    result.nHeapBytes = HeapInUse() - nHeapBefore;
    return result;
}

struct WINDOW_RESULT
{
    double dFirstScreen = 0;
    double dLoad = 0;
    long long nRows = 0;
    long long nHeapBytes = 0;
};

// The moment the list first paints rows of the view's kind.
class CFirstScreen : public QObject
{
public:
    CFirstScreen(CReportView& view, Clock::time_point start) : m_view(view), m_start(start)
    {
        view.GetList()->viewport()->installEventFilter(this);
    }
    std::optional<double> Seconds() const { return m_dSeconds; }

protected:
    // The time is taken once the paint is done: the event is passed on from here, without this
    // filter.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::Paint || m_dSeconds || m_view.GetPlatform() != PLATFORM_SYSLOG ||
            m_view.GetList()->GetItemCount() == 0)
            return false;
        pWatched->removeEventFilter(this);
        QCoreApplication::sendEvent(pWatched, pEvent);
        m_dSeconds = SecondsSince(m_start);
        return true;
    }

private:
    CReportView& m_view;
    Clock::time_point m_start;
    std::optional<double> m_dSeconds;
};

// A new report view on the Syslog kind whose query asks for every row up to the limit: made,
// loaded as a new window loads, then painted once (a load that shows nothing before its end is
// painted then).
std::unique_ptr<CReportView> OpenReportWindow(unsigned nRowLimit, WINDOW_RESULT& result)
{
    const long long nHeapBefore = HeapInUse();
    const auto start = Clock::now();
    auto pView = std::make_unique<CReportView>();
    const CFirstScreen firstScreen(*pView, start);
    pView->resize(1000, 700);
    pView->show();
    CLogQueryCore& query = pView->QueryOf(PLATFORM_SYSLOG);
    query.GetRange() = 0;
    query.GetMaxRecords() = nRowLimit;
    query.BuildSQL();
    pView->OnInitialUpdate();
    result.dLoad = SecondsSince(start);
    const QPixmap picture = pView->GetList()->viewport()->grab();
    result.dFirstScreen = firstScreen.Seconds().value_or(SecondsSince(start));
    result.nRows = pView->GetList()->GetItemCount();
    result.nHeapBytes = HeapInUse() - nHeapBefore;
    return pView;
}

// The list position of the view's column of the row time.
int TimeColumn(const CReportView& view)
{
    const QStringList astrTitles = view.GetColumnTitles();
    for (int i = 0; i < astrTitles.size(); ++i) {
        if (astrTitles[i].contains(QStringLiteral("Time"), Qt::CaseInsensitive) ||
            astrTitles[i].contains(QStringLiteral("Date"), Qt::CaseInsensitive))
            return i;
    }
    return 0;
}

void Measure(const char* pEngine, TestDataSources::Backend backend, int nRows, bool bIndexes)
{
    const QString strDsn = TestDataSources::Add(backend);
    {
        CDatabase db;
        db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog);
        LogTables::Create(db);
        db.ExecuteSQL(SyslogBenchRows::Fill(backend, nRows));
        // The indexes that the console's database creation puts on the table.
        const QString strDbms = db.GetInfoText(SQL_DBMS_NAME).trimmed().toLower();
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (bIndexes && row.bIndex && row.strTable == u"TAB_SYSLOG_001" && row.AppliesTo(strDbms))
                db.ExecuteSQL(LogSchema::CreateIndexStatement(row.strTable, row.nIndexNumber, row.strColumn));
        }
    }
    CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
    CDatabaseSettings::Get()->SetPrimaryDsn(strDsn);

    // Passes take turns, so that a busy moment of the machine does not fall on one side only; the
    // best pass of each is the closest to what the code costs.
    READ_RESULT bestRead;
    WINDOW_RESULT bestWindow;
    bestRead.dSeconds = bestWindow.dLoad = bestWindow.dFirstScreen = 1e9;
    double dBestSortMs = 1e9;
    double dBestRefresh = 1e9;
    double dBestFitMs = 1e9;
    double dBestQuickFitMs = 1e9;
    double dBestFitPassMs = 1e9;
    for (int i = 0; i < PASSES; ++i) {
        const READ_RESULT read = ReadThroughDatabaseObject(strDsn, nRows);
        WINDOW_RESULT window;
        std::unique_ptr<CReportView> pView = OpenReportWindow(unsigned(nRows), window);
        if (read.nRows != nRows || window.nRows != nRows) {
            std::printf("%-10s not every row was read (%lld by the database object, %lld in the window)\n",
                        pEngine, read.nRows, window.nRows);
            return;
        }
        if (read.dSeconds < bestRead.dSeconds)
            bestRead = read;
        bestWindow.dLoad = std::min(bestWindow.dLoad, window.dLoad);
        bestWindow.dFirstScreen = std::min(bestWindow.dFirstScreen, window.dFirstScreen);
        bestWindow.nHeapBytes = window.nHeapBytes;
        // The load alone, as Refresh runs it in the open window: no window to make or size.
        // The window has laid out and painted what the opening left to do, as it has by the time
        // a user asks for a Refresh.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const auto refreshStart = Clock::now();
        pView->OnRefresh();
        dBestRefresh = std::min(dBestRefresh, SecondsSince(refreshStart));
        const auto sortStart = Clock::now();
        pView->OnColumnClick(TimeColumn(*pView));
        dBestSortMs = std::min(dBestSortMs, SecondsSince(sortStart) * 1000);
        // Fit Column Widths, every row at once; then the fit after a load: the rows around the
        // view at once, every row from the event loop.
        const auto fitStart = Clock::now();
        pView->OnFitColumnWidths();
        dBestFitMs = std::min(dBestFitMs, SecondsSince(fitStart) * 1000);
        const auto quickStart = Clock::now();
        pView->GetList()->FitAllColumnsAfterLoad();
        dBestQuickFitMs = std::min(dBestQuickFitMs, SecondsSince(quickStart) * 1000);
        while (pView->GetList()->IsFittingColumns())
            QCoreApplication::processEvents();
        dBestFitPassMs = std::min(dBestFitPassMs, SecondsSince(quickStart) * 1000);
    }
    const double dReadRate = nRows / bestRead.dSeconds;
    const double dLoadRate = nRows / bestWindow.dLoad;
    const double dRatio = dLoadRate / dReadRate;
    const double dRecordBytes = double(bestRead.nHeapBytes) / nRows;
    const double dWindowBytes = double(bestWindow.nHeapBytes) / nRows;
    std::printf("%-10s database object %9.0f rows/s (%.3f s); window load %9.0f rows/s (%.3f s), ratio %.2f "
                "(goal 0.85: %s)\n",
                pEngine, dReadRate, bestRead.dSeconds, dLoadRate, bestWindow.dLoad, dRatio,
                dRatio >= 0.85 ? "met" : "NOT met");
    const double dRefreshRatio = bestRead.dSeconds / dBestRefresh;
    std::printf("%-10s Refresh of the open window %9.0f rows/s (%.3f s), ratio %.2f (goal 0.85: %s)\n",
                pEngine, nRows / dBestRefresh, dBestRefresh, dRefreshRatio,
                dRefreshRatio >= 0.85 ? "met" : "NOT met");
    // The first screen at smaller row limits too: it should not grow with the limit.
    std::printf("%-10s first screen painted after", pEngine);
    bool bMet = bestWindow.dFirstScreen <= 0.2;
    for (const unsigned nLimit : {1000u, 10000u}) {
        double dBest = 1e9;
        for (int i = 0; i < PASSES && int(nLimit) < nRows; ++i) {
            WINDOW_RESULT window;
            OpenReportWindow(nLimit, window);
            dBest = std::min(dBest, window.dFirstScreen);
        }
        if (int(nLimit) < nRows) {
            std::printf(" %.3f s (limit %u),", dBest, nLimit);
            bMet = bMet && dBest <= 0.2;
        }
    }
    std::printf(" %.3f s (limit %d)   goal 0.2 s: %s\n", bestWindow.dFirstScreen, nRows,
                bMet ? "met" : "NOT met");
    std::printf("%-10s heap per row: the window, record and row together, %.0f bytes (goal 600: %s); the "
                "database object's record alone %.0f bytes\n",
                pEngine, dWindowBytes, dWindowBytes <= 600 ? "met" : "NOT met", dRecordBytes);
    std::printf("%-10s the window's sort of its rows by their time: %.1f ms\n", pEngine, dBestSortMs);
    std::printf(
        "%-10s Fit Column Widths over every row: %.1f ms; the fit after a load: %.1f ms at once, every "
        "row measured from the event loop after %.1f ms\n",
        pEngine, dBestFitMs, dBestQuickFitMs, dBestFitPassMs);
}

} // namespace

int main(int argc, char** argv)
{
    // Every pass of either side allocates into memory that the heap already holds. Left to
    // itself, the C library gives the top of the heap back after a large free, or not, depending
    // on what was freed last; the side that then touches fresh pages pays for each one (some
    // microseconds on a virtual machine), and that decided more of a ratio than the code did.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int nRows = 100000;
    bool bIndexes = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-indexes") == 0)
            bIndexes = false;
        else
            nRows = std::max(1, std::atoi(argv[i]));
    }
    CTempRoot root;
    TestDataSources::Install(root.FilePath(QStringLiteral("odbc")));
    CLogDatabase::SetOpenSettings({30, 3600, 0});
    CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                   QStringLiteral("Volatile"));
    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });

    std::printf("%d Syslog rows, row limit %d, %s; the best of %d passes of each\n", nRows, nRows,
                bIndexes ? "the console's indexes on the table" : "no index on the table", PASSES);
    try {
        Measure("SQLite", TestDataSources::Backend::Sqlite, nRows, bIndexes);
        if (TestDataSources::PgServerConfigured())
            Measure("PostgreSQL", TestDataSources::Backend::Pg, nRows, bIndexes);
        else
            std::printf("No PostgreSQL test server (TARVEX_TEST_PG_PORT): run through "
                        "scripts/with-test-servers.sh to measure PostgreSQL too.\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_report_load: %s\n", e.what());
        TestDataSources::Uninstall();
        return 1;
    }
    TestDataSources::Uninstall();
    return 0;
}
