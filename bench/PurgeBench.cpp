// Purging old Syslog rows through the database object (CLogDatabase::PurgeSyslog: passes of at most
// 1,000 rows, each one DELETE on a connection and in a transaction of its own, the oldest rows
// first) against the database's own DELETE of the same rows in one statement, in the same run: SQLite
// through its C API, PostgreSQL through libpq. The purge runs on both paths of each engine (the
// engine's own library and the ODBC driver), and once more as Database > Purge runs it, painting the
// purge window's progress bar and status line (offscreen), and on SQLite once more as the console
// itself runs it: the console started as the program starts, Database > Purge Old Records on its own
// Primary data source, Primary and Syslog switched on, Start. Prints rows deleted per second, the ratio
// of each purge to the engine's DELETE, the time a pass takes and the processor time it takes (this
// process's and the PostgreSQL server's), and what a pass's connection costs by itself.
//
//     scripts/with-test-servers.sh build/bin/bench_purge [rows] [sqlite|pg] [ordered|spread]
//
// rows (default 100000) are older than the cut-off; 1,000 newer rows stay. Every case runs twice:
// on rows whose times follow their keys (the oldest rows at the table's start), and on the same
// times spread over the keys (the oldest rows all over the table; every pass writes pages all over
// it); ordered or spread runs one of them. On SQLite the purge's own statements also run through the
// C API, pass by pass as the purge runs them. Every run fills a new table (the console's indexes
// on it, and on PostgreSQL its statistics taken), so no run inherits another's deleted rows; each
// figure is the median of the runs. Without the test server (TARVEX_TEST_PG_PORT unset) only SQLite
// runs.
#include "bench/LibpqConnection.h"
#include "bench/SyslogBenchRows.h"
#include "bench/WorkTimer.h"
#include "console/admin/databases/ui/ProgressDisplay.h"
#include "console/admin/databases/ui/PurgeRecordsDlg.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/database/LogSchema.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/OwnControls.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogTables.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using WorkTimer::g_dLastCpuSeconds;
using WorkTimer::Seconds;

constexpr int RUNS = 3;
// Rows after the cut-off, which every purge must leave.
constexpr int NEWER_ROWS = 1000;
constexpr double GOAL_ROWS_PER_SECOND = 20000;

// Row x of SyslogBenchRows has the time 2026-01-01 00:00:00 plus x seconds; the first nRows are at
// or before the cut-off.
QDateTime CutOff(int nRows)
{
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)).addSecs(nRows);
}

// The purge's age: a day before the clock, which stands a day after the cut-off.
constexpr int AGE_SECONDS = 24 * 3600;

// The cut-off as the purge binds it on SQLite (the driver's text of a time) and as a PostgreSQL
// literal.
QByteArray CutOffText(int nRows, bool bSqlite)
{
    return CutOff(nRows).toString(bSqlite ? "yyyy-MM-dd HH:mm:ss.000" : "yyyy-MM-dd HH:mm:ss").toLatin1();
}

// The PostgreSQL server's processor time so far, in seconds: the postmaster's own (it forks a
// process for every connection) and that of its ended children (each connection's process). 0
// where it cannot be read.
long long g_nPostmasterPid = 0;

double ServerCpuSeconds()
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(g_nPostmasterPid));
    if (g_nPostmasterPid <= 0 || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    // After the command's closing parenthesis the state (field 3); utime, stime, cutime and cstime
    // are fields 14 to 17.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return 0;
    double dTicks = 0;
    for (int i = 11; i <= 14; ++i)
        dTicks += fields[i].toDouble();
    return dTicks / double(sysconf(_SC_CLK_TCK));
}

// The postmaster is the parent of the process that serves a connection.
long long PostmasterPid(const QString& strDsn)
{
    CDatabase db;
    db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn), CDatabase::noOdbcDialog);
    const int nBackend =
        LogTables::Numbers(db, QStringLiteral("SELECT pg_backend_pid()"), 1).value(0).value(0);
    QFile file(QStringLiteral("/proc/%1/stat").arg(nBackend));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

double g_dLastServerCpuSeconds = 0;

// How the rows' times follow their keys in the tables the runs fill.
SyslogBenchRows::TimeOrder g_order = SyslogBenchRows::TimeOrder::ByKey;

int CountRows(const QString& strDsn)
{
    CDatabase db;
    db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn), CDatabase::noOdbcDialog);
    return LogTables::Numbers(db, QStringLiteral("SELECT COUNT(*) FROM TAB_SYSLOG_001"), 1).value(0).value(0);
}

// A data source whose Syslog table holds the rows, with the indexes that the console's database
// creation gives it: a new table (on SQLite a new file) on the backend's one data source of the
// benchmark. A data source added for every run made odbc.ini grow, which every pass's connection
// reads: the cases run late paid more for their connections (39 ms against 11 ms a connection).
QString FilledDataSource(TestDataSources::Backend backend, int nRows)
{
    static std::map<TestDataSources::Backend, QString> s_mapDsn;
    QString& strDsn = s_mapDsn[backend];
    if (strDsn.isEmpty())
        strDsn = TestDataSources::Add(backend);
    if (backend == TestDataSources::Backend::Sqlite)
        QFile::remove(TestDataSources::SqliteFile(strDsn));
    CDatabase db;
    db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn), CDatabase::noOdbcDialog);
    if (backend == TestDataSources::Backend::Pg)
        db.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS TAB_SYSLOG_001"));
    LogTables::Create(db, {QStringLiteral("TAB_SYSLOG_001")});
    db.ExecuteSQL(SyslogBenchRows::Fill(backend, nRows + NEWER_ROWS, g_order));
    const QString strDbms = db.GetInfoText(SQL_DBMS_NAME).trimmed().toLower();
    for (const SchemaRow& row : LOG_SCHEMA) {
        if (row.bIndex && row.strTable == u"TAB_SYSLOG_001" && row.AppliesTo(strDbms))
            db.ExecuteSQL(LogSchema::CreateIndexStatement(row.strTable, row.nIndexNumber, row.strColumn));
    }
    // The statistics that the server's autovacuum keeps of a table in use.
    if (backend == TestDataSources::Backend::Pg)
        db.ExecuteSQL(QStringLiteral("ANALYZE TAB_SYSLOG_001"));
    return strDsn;
}

void CheckLeft(const QString& strDsn, const char* pszWho)
{
    if (CountRows(strDsn) != NEWER_ROWS)
        throw std::runtime_error(std::string(pszWho) + " did not leave exactly the newer rows");
}

void CheckSqlite(sqlite3* pDb, int nResult)
{
    if (nResult != SQLITE_OK && nResult != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(pDb));
}

// One DELETE through SQLite's C API, synchronous as the driver's connections are (NORMAL).
double DeleteThroughSqlite(const QString& strDsn, int nRows)
{
    sqlite3* pDb = nullptr;
    CheckSqlite(pDb, sqlite3_open(TestDataSources::SqliteFile(strDsn).toUtf8().constData(), &pDb));
    CheckSqlite(pDb, sqlite3_exec(pDb, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr));
    const QByteArray sql =
        "DELETE FROM TAB_SYSLOG_001 WHERE FLD_TIMESTAMP <= '" + CutOffText(nRows, true) + "'";
    const double dSeconds =
        Seconds([&] { CheckSqlite(pDb, sqlite3_exec(pDb, sql.constData(), nullptr, nullptr, nullptr)); });
    sqlite3_close(pDb);
    CheckLeft(strDsn, "SQLite's DELETE");
    return dSeconds;
}

// The purge's own statements through SQLite's C API: passes of the oldest 1,000 rows, each one
// DELETE in a transaction of its own on a connection of its own, as the purge runs them. What the
// engine itself takes for the passes, against which the purge's own work shows.
double PassesThroughSqlite(const QString& strDsn, int nRows)
{
    // SQLite takes the bracketed names as they are.
    const QString strCondition = "[FLD_TIMESTAMP] <= '" + QString::fromLatin1(CutOffText(nRows, true)) + "'";
    const QByteArray sql =
        CLogDatabase::BuildPurgeDelete(QStringLiteral("SQLite"), u"TAB_SYSLOG_001", u"FLD_TIMESTAMP",
                                       strCondition, CLogDatabase::PURGE_PASS_ROWS)
            .toUtf8();
    const double dSeconds = Seconds([&] {
        for (int nLeft = nRows; nLeft > 0;) {
            sqlite3* pDb = nullptr;
            CheckSqlite(pDb, sqlite3_open(TestDataSources::SqliteFile(strDsn).toUtf8().constData(), &pDb));
            CheckSqlite(pDb,
                        sqlite3_exec(pDb, "PRAGMA synchronous = NORMAL; BEGIN", nullptr, nullptr, nullptr));
            CheckSqlite(pDb, sqlite3_exec(pDb, sql.constData(), nullptr, nullptr, nullptr));
            const int nDeleted = sqlite3_changes(pDb);
            CheckSqlite(pDb, sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr));
            sqlite3_close(pDb);
            if (nDeleted <= 0)
                throw std::runtime_error("a pass of the purge's statements deleted nothing");
            nLeft -= nDeleted;
        }
    });
    CheckLeft(strDsn, "The purge's statements");
    return dSeconds;
}

// One DELETE through libpq on a connection of its own.
double DeleteThroughLibpq(const QString& strDsn, int nRows)
{
    PGconn* pConn = LibpqConnection::Open(strDsn);
    const QByteArray sql =
        "DELETE FROM tab_syslog_001 WHERE fld_timestamp <= timestamp '" + CutOffText(nRows, false) + "'";
    const double dSeconds = Seconds([&] {
        PGresult* pResult = PQexec(pConn, sql.constData());
        const bool bDone = PQresultStatus(pResult) == PGRES_COMMAND_OK;
        PQclear(pResult);
        if (!bDone)
            throw std::runtime_error(PQerrorMessage(pConn));
    });
    PQfinish(pConn);
    CheckLeft(strDsn, "PostgreSQL's DELETE");
    return dSeconds;
}

// The purge window's progress bar and status line, shown (offscreen), as the purge paints them.
class CPurgeWindow
{
public:
    CPurgeWindow()
        : m_pBar(new QProgressBar(&m_window)), m_pLine(new QLabel(&m_window)), m_progress(m_pBar),
          m_status(m_pLine)
    {
        auto* pLayout = new QVBoxLayout(&m_window);
        pLayout->addWidget(m_pLine);
        pLayout->addWidget(m_pBar);
        m_pBar->setRange(0, 1000);
        m_window.resize(460, 80);
        m_window.show();
        QApplication::processEvents();
    }

private:
    QWidget m_window;
    QProgressBar* m_pBar;
    QLabel* m_pLine;

public:
    // Made after the widgets that they paint.
    CProgressBarDisplay m_progress;
    CStatusLineDisplay m_status;
};

// Whether the purges show their progress in a purge window.
bool g_bWindow = false;

double PurgeThroughDatabase(const QString& strDsn, int nRows)
{
    CLogDatabase db;
    QString strError;
    int nDeleted = 0;
    std::optional<CPurgeWindow> window;
    if (g_bWindow)
        window.emplace();
    const double dServerBefore = ServerCpuSeconds();
    const double dSeconds = Seconds([&] {
        nDeleted = db.PurgeSyslog(QStringLiteral("Primary::Syslog>"), strDsn, 2147483647, AGE_SECONDS,
                                  window ? &window->m_progress : nullptr,
                                  window ? &window->m_status : nullptr, 1000, &strError);
    });
    // The last pass's server process is counted once the postmaster has collected it.
    if (g_nPostmasterPid > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_dLastServerCpuSeconds = ServerCpuSeconds() - dServerBefore;
    if (nDeleted != nRows || !strError.isEmpty())
        throw std::runtime_error(QStringLiteral("the purge deleted %1 of %2 rows: %3")
                                     .arg(nDeleted)
                                     .arg(nRows)
                                     .arg(strError)
                                     .toStdString());
    CheckLeft(strDsn, "The purge");
    return dSeconds;
}

// The console itself, started as the program starts, made once for every run that needs it.
CVantrelConsoleApp* g_pConsole = nullptr;

// The console's Primary database (its own data source, made by the console), its Syslog table
// emptied and filled again.
QString RefilledPrimary(int nRows)
{
    const QString strDsn = CDatabaseSettings::Get()->GetPrimaryDsn();
    CDatabase db;
    db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn), CDatabase::noOdbcDialog);
    db.ExecuteSQL(QStringLiteral("DELETE FROM TAB_SYSLOG_001"));
    db.ExecuteSQL(SyslogBenchRows::Fill(TestDataSources::Backend::Sqlite, nRows + NEWER_ROWS, g_order));
    return strDsn;
}

// Database > Purge Old Records in the console: Primary and Syslog switched on, Primary's period a
// day, Start pressed.
double PurgeThroughConsole(const QString& strDsn, int)
{
    CMainFrame* pFrame = g_pConsole->GetMainFrame();
    double dSeconds = 0;
    QString strStatus;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<CPurgeRecordsDlg*>(QApplication::activeModalWidget());
        if (!pDlg)
            return;
        // As a user sees it: the dialog on the screen before Start is pressed.
        QElapsedTimer shown;
        shown.start();
        while (!(pDlg->windowHandle() && pDlg->windowHandle()->isExposed()) && shown.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        pDlg->GetDatabaseSwitch(0)->click();
        pDlg->GetTableSwitch(2)->click();
        const int nDay = pDlg->GetPeriodBox(0)->findText(QStringLiteral("24 hours"));
        pDlg->GetPeriodBox(0)->setCurrentIndex(nDay);
        dSeconds = Seconds([&] { pDlg->GetStartButton()->click(); });
        strStatus = pDlg->GetStatusLine()->text();
        pDlg->reject();
    });
    pFrame->GetCommands().Update(ID_PURGE_OLD_RECORDS);
    pFrame->GetCommands().Action(ID_PURGE_OLD_RECORDS)->trigger();
    if (strStatus != u"Finished")
        throw std::runtime_error("the console's purge ended with: " + strStatus.toStdString());
    CheckLeft(strDsn, "The console's purge");
    return dSeconds;
}

// The processor time of the median run, in milliseconds a pass: this process's and the server's.
double g_dMedianCpuMs = 0;
double g_dMedianServerCpuMs = 0;

// The median of the runs, each on a table filled for it.
double MedianSeconds(TestDataSources::Backend backend, int nRows,
                     const std::function<double(const QString&, int)>& remove,
                     const std::function<QString(int)>& fill = {})
{
    struct RUN
    {
        double dSeconds;
        double dCpu;
        double dServerCpu;
    };
    std::vector<RUN> runs;
    for (int nRun = 0; nRun < RUNS; ++nRun) {
        g_dLastServerCpuSeconds = 0;
        const double dSeconds = remove(fill ? fill(nRows) : FilledDataSource(backend, nRows), nRows);
        runs.push_back({dSeconds, g_dLastCpuSeconds, g_dLastServerCpuSeconds});
    }
    std::sort(runs.begin(), runs.end(), [](const RUN& a, const RUN& b) { return a.dSeconds < b.dSeconds; });
    const RUN& median = runs[runs.size() / 2];
    const int nPasses = (nRows + CLogDatabase::PURGE_PASS_ROWS - 1) / CLogDatabase::PURGE_PASS_ROWS;
    g_dMedianCpuMs = median.dCpu * 1000 / nPasses;
    g_dMedianServerCpuMs = median.dServerCpu * 1000 / nPasses;
    return median.dSeconds;
}

void Report(const char* pszWhat, int nRows, double dSeconds, std::optional<double> dEngineSeconds)
{
    const double dRate = nRows / dSeconds;
    std::printf("  %-38s %9.0f rows/s (%.3f s)", pszWhat, dRate, dSeconds);
    if (!dEngineSeconds) {
        std::printf("\n");
        std::fflush(stdout);
        return;
    }
    const int nPasses = (nRows + CLogDatabase::PURGE_PASS_ROWS - 1) / CLogDatabase::PURGE_PASS_ROWS;
    std::printf("   ratio %.3f   %.1f ms a pass   goal %.0f rows/s: %s\n", *dEngineSeconds / dSeconds,
                dSeconds * 1000 / nPasses, GOAL_ROWS_PER_SECOND,
                dRate >= GOAL_ROWS_PER_SECOND ? "met" : "NOT met");
    // What the machine computes for a pass, whatever else it runs, and the rows a second that
    // allows where nothing waits for a processor (waits for the disk, SQLite's flush at a commit,
    // are not in it).
    const double dCpuMs = g_dMedianCpuMs + g_dMedianServerCpuMs;
    std::printf("  %-38s processor time a pass %.1f ms (this process %.1f", "", dCpuMs, g_dMedianCpuMs);
    if (g_dMedianServerCpuMs > 0)
        std::printf(", the server %.1f", g_dMedianServerCpuMs);
    std::printf("): %.0f rows/s\n", CLogDatabase::PURGE_PASS_ROWS * 1000 / dCpuMs);
    std::fflush(stdout);
}

// What a pass's own connection costs by itself: as many connections opened and closed as the purge
// has passes, each as a pass opens it (and, on PostgreSQL, setting its session up). Reported as
// the part of each pass, next to the purge's figures.
void ReportConnections(TestDataSources::Backend backend, int nRows)
{
    const QString strDsn = FilledDataSource(backend, 1);
    const int nPasses = (nRows + CLogDatabase::PURGE_PASS_ROWS - 1) / CLogDatabase::PURGE_PASS_ROWS;
    CLogDatabase db;
    const double dServerBefore = ServerCpuSeconds();
    const double dSeconds = Seconds([&] {
        for (int i = 0; i < nPasses; ++i) {
            CDatabase database;
            if (!db.OpenDatabase(database, strDsn, FALSE))
                throw std::runtime_error("a connection did not open");
        }
    });
    if (g_nPostmasterPid > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double dServerCpu = ServerCpuSeconds() - dServerBefore;
    std::printf("  %-38s %.1f ms a connection (processor time %.1f ms", "a pass's connection alone",
                dSeconds * 1000 / nPasses, g_dLastCpuSeconds * 1000 / nPasses);
    if (dServerCpu > 0)
        std::printf(", the server %.1f ms", dServerCpu * 1000 / nPasses);
    std::printf(")\n");
    std::fflush(stdout);
}

void Run(TestDataSources::Backend backend, int nRows)
{
    const bool bSqlite = backend == TestDataSources::Backend::Sqlite;
    g_nPostmasterPid = bSqlite ? 0 : PostmasterPid(FilledDataSource(backend, 1));
    std::printf("%s, %d rows older than the cut-off and %d newer, %s (median of %d runs):\n",
                TestDataSources::BackendName(backend), nRows, NEWER_ROWS,
                g_order == SyslogBenchRows::TimeOrder::ByKey ? "times in key order"
                                                             : "times spread over the keys",
                RUNS);
    const double dEngine = MedianSeconds(backend, nRows, bSqlite ? DeleteThroughSqlite : DeleteThroughLibpq);
    Report(bSqlite ? "SQLite C API, one DELETE" : "libpq, one DELETE", nRows, dEngine, std::nullopt);
    if (bSqlite)
        Report("SQLite C API, the purge's passes", nRows, MedianSeconds(backend, nRows, PassesThroughSqlite),
               dEngine);
    Report(bSqlite ? "PurgeSyslog (SQLite API)" : "PurgeSyslog (libpq)", nRows,
           MedianSeconds(backend, nRows, PurgeThroughDatabase), dEngine);
    // The same through the ODBC driver, the other path for the engine's data sources.
    const char* pszPathVariable = bSqlite ? "TARVEX_SQLITE_PATH" : "TARVEX_PG_PATH";
    qputenv(pszPathVariable, "odbc");
    Report("PurgeSyslog (ODBC driver)", nRows, MedianSeconds(backend, nRows, PurgeThroughDatabase), dEngine);
    qputenv(pszPathVariable, "native");
    // As Database > Purge runs it: the window's progress bar and status line painted as they change.
    g_bWindow = true;
    Report(bSqlite ? "PurgeSyslog, purge window (SQLite API)" : "PurgeSyslog, purge window (libpq)", nRows,
           MedianSeconds(backend, nRows, PurgeThroughDatabase), dEngine);
    g_bWindow = false;
    if (bSqlite && g_pConsole)
        Report("Database > Purge in the console", nRows,
               MedianSeconds(backend, nRows, PurgeThroughConsole, RefilledPrimary), dEngine);
    ReportConnections(backend, nRows);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int nRows = 100000;
    bool bSqlite = true;
    bool bPg = true;
    std::vector<SyslogBenchRows::TimeOrder> aOrders = {SyslogBenchRows::TimeOrder::ByKey,
                                                       SyslogBenchRows::TimeOrder::Spread};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "sqlite") == 0)
            bPg = false;
        else if (std::strcmp(argv[i], "pg") == 0)
            bSqlite = false;
        else if (std::strcmp(argv[i], "ordered") == 0)
            aOrders = {SyslogBenchRows::TimeOrder::ByKey};
        else if (std::strcmp(argv[i], "spread") == 0)
            aOrders = {SyslogBenchRows::TimeOrder::Spread};
        else
            nRows = std::max(1, std::atoi(argv[i]));
    }
    try {
        const CTempRoot root;
        TestDataSources::Install(root.FilePath(QStringLiteral("odbc")));
        CLogDatabase::SetOpenSettings({30, 3600, 0});
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // A day after the cut-off: the purge's age of a day puts its cut-off there.
        const CFakeClock clock(CutOff(nRows).addSecs(AGE_SECONDS));
        CVantrelConsoleApp console;
        if (!console.InitInstance())
            throw std::runtime_error("the console did not start");
        g_pConsole = &console;
        for (const SyslogBenchRows::TimeOrder order : aOrders) {
            g_order = order;
            if (bSqlite)
                Run(TestDataSources::Backend::Sqlite, nRows);
            if (bPg && TestDataSources::PgServerConfigured())
                Run(TestDataSources::Backend::Pg, nRows);
        }
        if (bPg && !TestDataSources::PgServerConfigured())
            std::printf("PostgreSQL: skipped (no test server; run through scripts/with-test-servers.sh)\n");
        g_pConsole = nullptr;
        console.DeleteMainFrame();
        TestDataSources::Uninstall();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_purge: %s\n", e.what());
        TestDataSources::Uninstall();
        return 1;
    }
    return 0;
}
