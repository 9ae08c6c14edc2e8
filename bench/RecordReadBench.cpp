// Reading Syslog rows through the database object (QuerySyslog, ReadSyslog into CLogRecordSyslog),
// for SQLite on both paths (SQLite's API and the SQLite3 ODBC driver), against each engine's own fastest way
// to hand out the same rows: the SQLite C API on the same file, making the same QStrings and dates, and for
// PostgreSQL COPY TO through libpq in this process with the same conversions (and psql's COPY TO, a
// process of its own, connection included). Prints rows per second of each and the ratio.
//
// Run with the PostgreSQL test server: make bench (scripts/with-test-servers.sh
// build/bin/bench_records). Without TARVEX_TEST_PG_PORT only SQLite is measured.
#include "console/database/LogDatabase.h"
#include "console/records/LogRecords.h"
#include "platform/oledate/OleDateTime.h"
#include "tests/support/LogTables.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"

#include "bench/SyslogBenchRows.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int ROWS = 100000;
constexpr int REPETITIONS = 5;

struct Source
{
    QString strDsn;
    QString strDatabase; // the PostgreSQL database, for psql
};

Source MakeSource(TestDataSources::Backend backend)
{
    Source source;
    source.strDsn = TestDataSources::Add(backend);
    CDatabase db;
    db.OpenEx("DSN=" + source.strDsn + ";", CDatabase::noOdbcDialog);
    LogTables::Create(db, {QStringLiteral("TAB_SYSLOG_001")});
    db.ExecuteSQL(SyslogBenchRows::Fill(backend, ROWS));
    source.strDatabase = db.GetDatabaseName();
    return source;
}

// Through the database object, as a report window reads: one object, one query per pass.
void ReadThroughDatabaseObjectOn(benchmark::State& state, const QString& strDsn)
{
    CLogDatabase db;
    for (auto _ : state) {
        long long nRows = 0;
        if (db.QuerySyslog(strDsn, {}, {}, 0)) {
            CLogRecordSyslog record;
            while (db.ReadSyslog(record)) {
                benchmark::DoNotOptimize(record.GetMessage().size());
                ++nRows;
            }
        }
        db.CloseSyslog();
        if (nRows != ROWS) {
            state.SkipWithError("the query did not give every row");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

void ReadThroughDatabaseObject(benchmark::State& state, const QString& strDsn)
{
    // Data sources on the engine's own library (SQLite's API, libpq), the default path.
    qputenv("TARVEX_SQLITE_PATH", "native");
    qputenv("TARVEX_PG_PATH", "native");
    ReadThroughDatabaseObjectOn(state, strDsn);
}

// The same through the ODBC driver, the other path for the engine's data sources.
void ReadThroughOdbcDriver(benchmark::State& state, const QString& strDsn)
{
    qputenv("TARVEX_SQLITE_PATH", "odbc");
    qputenv("TARVEX_PG_PATH", "odbc");
    ReadThroughDatabaseObjectOn(state, strDsn);
}

// A Syslog row as the C API fills it: what CLogRecordSyslog keeps, made the same way.
struct SYSLOG_ROW
{
    int anNumbers[5] = {}; // key, flags, read mark, facility, severity
    QString astrTexts[6];  // address, name, host, process, message, original line
    COleDateTime times[2]; // time stamp, time written
};

// "YYYY-MM-DD HH:MM:SS" as SQLite's datetime() writes it, to the second.
COleDateTime ParseSqliteTime(const char* p, int nLength)
{
    if (nLength < 19)
        return COleDateTime();
    const auto number = [p](int nAt, int nDigits) {
        int n = 0;
        for (int i = 0; i < nDigits; ++i)
            n = n * 10 + (p[nAt + i] - '0');
        return n;
    };
    return COleDateTime(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2),
                        number(17, 2));
}

// The SQLite C API on the same file, with the conversions that the database object makes: every
// text column into a QString, every date column parsed into a date, the numbers as they are.
void ReadWithSqliteApi(benchmark::State& state, const QString& strFile)
{
    sqlite3* pDb = nullptr;
    if (sqlite3_open_v2(strFile.toUtf8().constData(), &pDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the SQLite file");
        sqlite3_close(pDb);
        return;
    }
    // Column kinds in the table's order: n number, t text, d date.
    constexpr char KINDS[] = "nnnttddnntttt";
    for (auto _ : state) {
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(pDb, "SELECT * FROM TAB_SYSLOG_001", -1, &pStatement, nullptr);
        long long nRows = 0;
        SYSLOG_ROW row;
        while (sqlite3_step(pStatement) == SQLITE_ROW) {
            int nNumber = 0, nText = 0, nTime = 0;
            for (int i = 0; i < int(sizeof(KINDS)) - 1; ++i) {
                if (KINDS[i] == 'n') {
                    row.anNumbers[nNumber++] = sqlite3_column_int(pStatement, i);
                    continue;
                }
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(pStatement, i));
                const int nBytes = sqlite3_column_bytes(pStatement, i);
                if (KINDS[i] == 't')
                    row.astrTexts[nText++] = QString::fromUtf8(p, nBytes);
                else
                    row.times[nTime++] = ParseSqliteTime(p, nBytes);
            }
            benchmark::DoNotOptimize(row.astrTexts[4].size());
            ++nRows;
        }
        sqlite3_finalize(pStatement);
        if (nRows != ROWS) {
            state.SkipWithError("the statement did not give every row");
            break;
        }
    }
    sqlite3_close(pDb);
    state.SetItemsProcessed(state.iterations() * ROWS);
}

QStringList PsqlArguments(const QString& strDatabase)
{
    return {QStringLiteral("-X"), QStringLiteral("-q"),
            QStringLiteral("-h"), qEnvironmentVariable("TARVEX_TEST_PG_HOST"),
            QStringLiteral("-p"), qEnvironmentVariable("TARVEX_TEST_PG_PORT"),
            QStringLiteral("-U"), qEnvironmentVariable("TARVEX_TEST_PG_USER"),
            QStringLiteral("-d"), strDatabase,
            QStringLiteral("-c"), QStringLiteral("COPY (SELECT * FROM TAB_SYSLOG_001) TO STDOUT")};
}

// psql's COPY TO: the server's text output of every row, written to /dev/null.
void ReadWithPsqlCopy(benchmark::State& state, const QString& strDatabase)
{
    for (auto _ : state) {
        QProcess psql;
        psql.setStandardOutputFile(QProcess::nullDevice());
        psql.start(QStringLiteral("psql"), PsqlArguments(strDatabase));
        if (!psql.waitForFinished(120000) || psql.exitStatus() != QProcess::NormalExit ||
            psql.exitCode() != 0) {
            state.SkipWithError("psql failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

// The conversions that the database object makes, on a line of COPY's text format: each column of
// TAB_SYSLOG_001 into the type of its field.
enum class ColumnKind
{
    Number,
    Text,
    Time,
};
constexpr ColumnKind SYSLOG_COLUMNS[] = {
    ColumnKind::Number, ColumnKind::Number, ColumnKind::Number, ColumnKind::Text,   ColumnKind::Text,
    ColumnKind::Time,   ColumnKind::Time,   ColumnKind::Number, ColumnKind::Number, ColumnKind::Text,
    ColumnKind::Text,   ColumnKind::Text,   ColumnKind::Text,
};

// A row of COPY's text output, each column kept as its kind reads it.
struct COPY_ROW
{
    int anNumbers[13];
    QString astrTexts[13];
    int anTimes[13][6];
};

int Digits(const char* p, int nCount)
{
    int nValue = 0;
    for (int i = 0; i < nCount; ++i)
        nValue = nValue * 10 + (p[i] - '0');
    return nValue;
}

// One line "v1<TAB>v2...": numbers and times parsed, texts made QStrings (escapes undone).
void ConvertCopyLine(const char* p, const char* pEnd, COPY_ROW& row)
{
    for (size_t nColumn = 0; nColumn < std::size(SYSLOG_COLUMNS) && p <= pEnd; ++nColumn) {
        const char* pStop = static_cast<const char*>(std::memchr(p, '\t', size_t(pEnd - p)));
        if (!pStop)
            pStop = pEnd;
        if (!(pStop - p == 2 && p[0] == '\\' && p[1] == 'N')) {
            switch (SYSLOG_COLUMNS[nColumn]) {
            case ColumnKind::Number:
                std::from_chars(p, pStop, row.anNumbers[nColumn]);
                break;
            case ColumnKind::Time: // "YYYY-MM-DD hh:mm:ss"
                if (pStop - p >= 19) {
                    int* pTime = row.anTimes[nColumn];
                    pTime[0] = Digits(p, 4);
                    pTime[1] = Digits(p + 5, 2);
                    pTime[2] = Digits(p + 8, 2);
                    pTime[3] = Digits(p + 11, 2);
                    pTime[4] = Digits(p + 14, 2);
                    pTime[5] = Digits(p + 17, 2);
                }
                break;
            case ColumnKind::Text:
                if (std::memchr(p, '\\', size_t(pStop - p))) {
                    QByteArray text;
                    for (const char* q = p; q < pStop; ++q) {
                        if (*q == '\\' && q + 1 < pStop) {
                            ++q;
                            text += *q == 't' ? '\t' : *q == 'n' ? '\n' : *q == 'r' ? '\r' : *q;
                        } else {
                            text += *q;
                        }
                    }
                    row.astrTexts[nColumn] = QString::fromUtf8(text);
                } else {
                    row.astrTexts[nColumn] = QString::fromUtf8(p, pStop - p);
                }
                break;
            }
        }
        p = pStop + 1;
    }
}

// libpq's COPY TO in this process, each row converted as the database object converts it.
void ReadWithLibpqCopy(benchmark::State& state, const QString& strDatabase)
{
    const QByteArray host = qgetenv("TARVEX_TEST_PG_HOST"), port = qgetenv("TARVEX_TEST_PG_PORT"),
                     user = qgetenv("TARVEX_TEST_PG_USER"), database = strDatabase.toUtf8();
    const char* const apKeys[] = {"host", "port", "user", "dbname", nullptr};
    const char* const apValues[] = {host.constData(), port.constData(), user.constData(),
                                    database.constData(), nullptr};
    PGconn* pConn = PQconnectdbParams(apKeys, apValues, 0);
    if (PQstatus(pConn) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pConn));
        PQfinish(pConn);
        return;
    }
    COPY_ROW row;
    for (auto _ : state) {
        PGresult* pResult = PQexec(pConn, "COPY (SELECT * FROM TAB_SYSLOG_001) TO STDOUT");
        const bool bStarted = PQresultStatus(pResult) == PGRES_COPY_OUT;
        PQclear(pResult);
        long long nRows = 0;
        char* pLine = nullptr;
        int nLength = 0;
        while (bStarted && (nLength = PQgetCopyData(pConn, &pLine, 0)) > 0) {
            // Without the line end.
            ConvertCopyLine(pLine, pLine + nLength - 1, row);
            benchmark::DoNotOptimize(row.astrTexts[11].size());
            PQfreemem(pLine);
            ++nRows;
        }
        while ((pResult = PQgetResult(pConn)) != nullptr)
            PQclear(pResult);
        if (nRows != ROWS) {
            state.SkipWithError("COPY did not give every row");
            break;
        }
    }
    PQfinish(pConn);
    state.SetItemsProcessed(state.iterations() * ROWS);
}

// Counts the rows that psql's COPY gives once, so that its timing is known to cover them all.
long long PsqlRows(const QString& strDatabase)
{
    QProcess psql;
    psql.start(QStringLiteral("psql"), PsqlArguments(strDatabase));
    psql.waitForFinished(120000);
    return psql.readAllStandardOutput().count('\n');
}

// Keeps each benchmark's best rows per second over its repetitions: other work on the machine only
// ever slows a pass down, so the best pass is the closest to what the code costs. Every benchmark
// runs on wall-clock time, because the engines work in other processes (the PostgreSQL server,
// psql).
class CRateReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (run.run_type != Run::RT_Iteration || run.error_occurred || it == run.counters.end())
                continue;
            double& dBest = m_rates[run.run_name.function_name];
            dBest = std::max(dBest, it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double Rate(const std::string& strName) const
    {
        const auto it = m_rates.find(strName);
        return it == m_rates.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_rates;
};

template <typename TArgument>
void Register(const char* pName, void (*pFunction)(benchmark::State&, const QString&),
              const TArgument& argument)
{
    benchmark::RegisterBenchmark(pName, pFunction, argument)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(REPETITIONS);
}

void PrintRatio(const CRateReporter& reporter, const char* pEngine, const std::string& strOurs,
                const std::string& strEngine, double dGoal)
{
    const double dOurs = reporter.Rate(strOurs);
    const double dNative = reporter.Rate(strEngine);
    if (dOurs <= 0 || dNative <= 0)
        return;
    const double dRatio = dOurs / dNative;
    if (dGoal <= 0) {
        std::printf("%-11s QuerySyslog/ReadSyslog %10.0f rows/s, engine %10.0f rows/s, ratio %.2f\n", pEngine,
                    dOurs, dNative, dRatio);
        return;
    }
    std::printf(
        "%-11s QuerySyslog/ReadSyslog %10.0f rows/s, engine %10.0f rows/s, ratio %.2f (goal %.1f: %s)\n",
        pEngine, dOurs, dNative, dRatio, dGoal, dRatio >= dGoal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The repetitions of the benchmarks take turns, so that a busy moment of the machine does not
    // fall on one of them only.
    std::vector<char*> aArguments(argv, argv + argc);
    std::string strInterleave = "--benchmark_enable_random_interleaving=true";
    aArguments.insert(aArguments.begin() + 1, strInterleave.data());
    int nArguments = int(aArguments.size());
    benchmark::Initialize(&nArguments, aArguments.data());
    CTempRoot root;
    TestDataSources::Install(root.FilePath(QStringLiteral("odbc")));
    CLogDatabase::SetOpenSettings({30, 3600, 0});

    try {
        const Source sqlite = MakeSource(TestDataSources::Backend::Sqlite);
        const QString strFile = TestDataSources::SqliteFile(sqlite.strDsn);
        Register("ReadSyslog/SQLite/database object", ReadThroughDatabaseObject, sqlite.strDsn);
        Register("ReadSyslog/SQLite/database object, ODBC driver", ReadThroughOdbcDriver, sqlite.strDsn);
        Register("ReadSyslog/SQLite/C API", ReadWithSqliteApi, strFile);
        if (TestDataSources::PgServerConfigured()) {
            const Source pg = MakeSource(TestDataSources::Backend::Pg);
            if (PsqlRows(pg.strDatabase) != ROWS)
                throw std::runtime_error("psql's COPY did not give every row");
            Register("ReadSyslog/PostgreSQL/database object", ReadThroughDatabaseObject, pg.strDsn);
            Register("ReadSyslog/PostgreSQL/database object, ODBC driver", ReadThroughOdbcDriver, pg.strDsn);
            Register("ReadSyslog/PostgreSQL/psql COPY TO", ReadWithPsqlCopy, pg.strDatabase);
            Register("ReadSyslog/PostgreSQL/libpq COPY TO, converted", ReadWithLibpqCopy, pg.strDatabase);
        } else {
            std::printf("No PostgreSQL test server (TARVEX_TEST_PG_PORT): run through "
                        "scripts/with-test-servers.sh to measure PostgreSQL too.\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_records: %s\n", e.what());
        TestDataSources::Uninstall();
        return 1;
    }

    CRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d Syslog rows per pass; the best of %d repetitions of each\n", ROWS, REPETITIONS);
    PrintRatio(reporter, "SQLite", "ReadSyslog/SQLite/database object", "ReadSyslog/SQLite/C API", 0.8);
    PrintRatio(reporter, "SQLite ODBC", "ReadSyslog/SQLite/database object, ODBC driver",
               "ReadSyslog/SQLite/C API", 0.3);
    PrintRatio(reporter, "PostgreSQL", "ReadSyslog/PostgreSQL/database object",
               "ReadSyslog/PostgreSQL/libpq COPY TO, converted", 0.6);
    PrintRatio(reporter, "PG ODBC", "ReadSyslog/PostgreSQL/database object, ODBC driver",
               "ReadSyslog/PostgreSQL/libpq COPY TO, converted", 0);
    PrintRatio(reporter, "PostgreSQL", "ReadSyslog/PostgreSQL/database object",
               "ReadSyslog/PostgreSQL/psql COPY TO", 0.3);
    benchmark::Shutdown();
    TestDataSources::Uninstall();
    return 0;
}
