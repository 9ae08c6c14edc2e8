// A report window opened on 100,000 Syslog rows (row limit 100,000), offscreen, on SQLite and on
// PostgreSQL: the time until its first screen is painted, the time of the full load, and the heap
// it keeps per loaded row beyond the records themselves. In the same run the database object's own
// read of the same rows with the same SELECT (QuerySyslog/ReadSyslog into a vector of records),
// which is the floor of the load and the measure of what a record costs.
//
// Run: make bench, or scripts/with-test-servers.sh build/bin/bench_report_load [rows]. Without
// TARVEX_TEST_PG_PORT only SQLite is measured.
#include "bench/SyslogBenchRows.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/reports/ReportView.h"
#include "console/ui/ReportListCtrl.h"
#include "tests/support/LogTables.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"

#include <QApplication>
#include <QPixmap>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
    double dFirstPaint = 0;
    double dLoad = 0;
    long long nRows = 0;
    long long nHeapBytes = 0;
};

// A new report view on the Syslog kind whose query asks for every row up to the limit: made,
// loaded as a new window loads, then painted once.
WINDOW_RESULT OpenReportWindow(int nRows)
{
    WINDOW_RESULT result;
    const long long nHeapBefore = HeapInUse();
    const auto start = Clock::now();
    auto pView = std::make_unique<CReportView>();
    pView->resize(1000, 700);
    pView->show();
    CLogQueryCore& query = pView->QueryOf(PLATFORM_SYSLOG);
    query.GetRange() = 0;
    query.GetMaxRecords() = unsigned(nRows);
    query.BuildSQL();
    pView->OnInitialUpdate();
    result.dLoad = SecondsSince(start);
    const QPixmap picture = pView->GetList()->viewport()->grab();
    result.dFirstPaint = SecondsSince(start);
    result.nRows = pView->GetList()->GetItemCount();
    result.nHeapBytes = HeapInUse() - nHeapBefore;
    return result;
}

void Measure(const char* pEngine, TestDataSources::Backend backend, int nRows)
{
    const QString strDsn = TestDataSources::Add(backend);
    {
        CDatabase db;
        db.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog);
        LogTables::Create(db);
        db.ExecuteSQL(SyslogBenchRows::Fill(backend, nRows));
    }
    CDatabaseSettings::Get()->SetPrimaryUpdate(TRUE);
    CDatabaseSettings::Get()->SetPrimaryDsn(strDsn);

    // Passes take turns, so that a busy moment of the machine does not fall on one side only; the
    // best pass of each is the closest to what the code costs.
    READ_RESULT bestRead;
    WINDOW_RESULT bestWindow;
    bestRead.dSeconds = bestWindow.dLoad = bestWindow.dFirstPaint = 1e9;
    for (int i = 0; i < PASSES; ++i) {
        const READ_RESULT read = ReadThroughDatabaseObject(strDsn, nRows);
        const WINDOW_RESULT window = OpenReportWindow(nRows);
        if (read.nRows != nRows || window.nRows != nRows) {
            std::printf("%-10s not every row was read (%lld by the database object, %lld in the window)\n",
                        pEngine, read.nRows, window.nRows);
            return;
        }
        if (read.dSeconds < bestRead.dSeconds)
            bestRead = read;
        bestWindow.dLoad = std::min(bestWindow.dLoad, window.dLoad);
        bestWindow.dFirstPaint = std::min(bestWindow.dFirstPaint, window.dFirstPaint);
        bestWindow.nHeapBytes = window.nHeapBytes;
    }
    const double dReadRate = nRows / bestRead.dSeconds;
    const double dLoadRate = nRows / bestWindow.dLoad;
    const double dRatio = dLoadRate / dReadRate;
    const double dRecordBytes = double(bestRead.nHeapBytes) / nRows;
    const double dExtraBytes = double(bestWindow.nHeapBytes - bestRead.nHeapBytes) / nRows;
    std::printf("%-10s database object %9.0f rows/s (%.3f s); window load %9.0f rows/s (%.3f s), ratio %.2f "
                "(goal 0.7: %s)\n",
                pEngine, dReadRate, bestRead.dSeconds, dLoadRate, bestWindow.dLoad, dRatio,
                dRatio >= 0.7 ? "met" : "NOT met");
    std::printf("%-10s first screen painted after %.3f s%s\n", pEngine, bestWindow.dFirstPaint,
                backend == TestDataSources::Backend::Sqlite
                    ? (bestWindow.dFirstPaint <= 1.0 ? " (goal 1 s: met)" : " (goal 1 s: NOT met)")
                    : "");
    std::printf(
        "%-10s heap per row: record %.0f bytes, window beyond the record %.0f bytes (goal 1024: %s)\n",
        pEngine, dRecordBytes, dExtraBytes, dExtraBytes < 1024 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int nRows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    CTempRoot root;
    TestDataSources::Install(root.FilePath(QStringLiteral("odbc")));
    CLogDatabase::SetOpenSettings({30, 3600, 0});
    CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                   QStringLiteral("Volatile"));
    CReportView::SetDefaultLayoutSource([] { return int(PLATFORM_SYSLOG); });

    std::printf("%d Syslog rows, row limit %d; the best of %d passes of each\n", nRows, nRows, PASSES);
    try {
        Measure("SQLite", TestDataSources::Backend::Sqlite, nRows);
        if (TestDataSources::PgServerConfigured())
            Measure("PostgreSQL", TestDataSources::Backend::Pg, nRows);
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
