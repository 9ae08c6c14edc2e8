// The registry stand-in as the alarms service uses it: single reads, writes and increments of a
// DWORD, the same in batches of BATCH operations, and two threads at once (one reading and writing
// the queue size, the other counting analysed records). Against it, SQLite's own floor on a file
// with the hives' settings: a prepared SELECT in a read transaction, a prepared UPDATE in its own
// write transaction, and the same UPDATE inside a batch. Prints the median of the repetitions per
// operation, the goal of each and the ratio to the engine.
//
// Run: build/bin/bench_registry   (everything happens in a temporary root)
#include "platform/registry/RegKey.h"

#include "tests/support/TempRoot.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every benchmark runs this many times, and CMedianReporter keeps only the median of those
// repetitions.
constexpr int REPETITIONS = 3;
// Operations per iteration in the batched benchmarks, on both sides; PerOperation divides each
// iteration's time by it.
constexpr int BATCH = 100;

// A path under LocalMachine; ProductKey appends a Volatile subkey to it when asked for a volatile
// key.
const QString PRODUCT = QStringLiteral("SOFTWARE\\Tarvex AG\\Corvane\\Alarms");

// Creates the key, or opens it if it already exists, and throws on failure. main calls it once
// before registering anything, so a key that cannot be made ends the program with exit code 1
// instead of erroring in every benchmark.
CRegKey ProductKey(DWORD nOptions = REG_OPTION_NON_VOLATILE)
{
    CRegKey key;
    const QString strPath =
        nOptions == REG_OPTION_VOLATILE ? PRODUCT + QStringLiteral("\\Volatile") : PRODUCT;
    if (key.Create(CRegKey::LocalMachine(), strPath, nOptions) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the product key");
    return key;
}

// Marks the run as failed rather than throwing. CMedianReporter drops failed runs, so PrintLine
// prints no line for them.
void Check(benchmark::State& state, DWORD nError)
{
    if (nError != ERROR_SUCCESS)
        state.SkipWithError(("registry error " + std::to_string(nError)).c_str());
}

DWORD ReadDword(const CRegKey& key, QStringView strName, DWORD& nValue)
{
    // In and out size for QueryValue: it starts at 4 bytes. The type pointer is null, so the
    // stored type is not asked for.
    DWORD cbValue = sizeof nValue;
    return key.QueryValue(strName, nullptr, &nValue, &cbValue);
}

DWORD WriteDword(CRegKey& key, QStringView strName, DWORD nValue)
{
    return key.SetValue(strName, REG_DWORD, RegData::FromDword(nValue));
}

// What the alarms service does today: a read and a write, which another thread may come between.
DWORD ReadThenWrite(CRegKey& key, QStringView strName)
{
    // Starts at 0, so a value that does not exist yet is written back as 1.
    DWORD nValue = 0;
    const DWORD nError = ReadDword(key, strName, nValue);
    // A missing value counts as 0 rather than as an error; any other read error skips the write.
    if (nError != ERROR_SUCCESS && nError != ERROR_FILE_NOT_FOUND)
        return nError;
    return WriteDword(key, strName, nValue + 1);
}

DWORD Increment(CRegKey& key, QStringView strName)
{
    return key.IncrementValue(strName);
}

// Time per operation in the reports: the counter's rate inverted is seconds per operation.
void PerOperation(benchmark::State& state, int nPerIteration)
{
    // kIsIterationInvariantRate multiplies nPerIteration by the iterations and divides by the
    // time; kInvert turns that rate into seconds per operation. Example: 1000 iterations of BATCH
    // 100 in 0.5 s give 200,000 per second, inverted 5e-6 s, which the reporter shows as 5 µs.
    state.counters["op"] = benchmark::Counter(
        double(nPerIteration), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Read(benchmark::State& state)
{
    CRegKey key = ProductKey(REG_OPTION_VOLATILE);
    // Written once before the loop, so every timed read finds the value.
    Check(state, WriteDword(key, u"AlarmQueueSize", 7));
    for (auto _ : state) {
        DWORD nValue = 0;
        Check(state, ReadDword(key, u"AlarmQueueSize", nValue));
        benchmark::DoNotOptimize(nValue);
    }
    PerOperation(state, 1);
}

void Write(benchmark::State& state)
{
    CRegKey key = ProductKey(REG_OPTION_VOLATILE);
    // Rises on each iteration, so each write stores a value different from the last.
    DWORD n = 0;
    for (auto _ : state)
        Check(state, WriteDword(key, u"AlarmQueueSize", ++n));
    PerOperation(state, 1);
}

void IncrementOne(benchmark::State& state)
{
    CRegKey key = ProductKey(REG_OPTION_VOLATILE);
    for (auto _ : state)
        Check(state, Increment(key, u"AlarmAnalysed"));
    PerOperation(state, 1);
}

void ReadThenWriteOne(benchmark::State& state)
{
    CRegKey key = ProductKey(REG_OPTION_VOLATILE);
    for (auto _ : state)
        Check(state, ReadThenWrite(key, u"AlarmAnalysed"));
    PerOperation(state, 1);
}

// BATCH writes of different values, then BATCH increments of one value, each set of BATCH in one
// batch.
void BatchedWrites(benchmark::State& state)
{
    CRegKey key = ProductKey(REG_OPTION_VOLATILE);
    std::vector<QString> astrNames;
    for (int i = 0; i < BATCH; ++i)
        astrNames.push_back(QStringLiteral("Value%1").arg(i));
    DWORD n = 0;
    for (auto _ : state) {
        // Goes up once per iteration, so all BATCH names receive the same new value.
        ++n;
        // Built on the key before the writes, then committed at the end of each iteration, so each
        // iteration is one batch of BATCH operations.
        CRegistryBatch batch(key);
        for (const QString& strName : astrNames)
            Check(state, WriteDword(key, strName, n));
        Check(state, batch.Commit());
    }
    PerOperation(state, BATCH);
}

void BatchedIncrements(benchmark::State& state)
{
    CRegKey key = ProductKey(REG_OPTION_VOLATILE);
    for (auto _ : state) {
        CRegistryBatch batch(key);
        for (int i = 0; i < BATCH; ++i)
            Check(state, Increment(key, u"AlarmAnalysed"));
        Check(state, batch.Commit());
    }
    PerOperation(state, BATCH);
}

// The alarms service's two threads: the link thread reads the queue size and writes it back, the
// worker counts analysed records. Each thread reports its own time per operation (seconds, the
// other thread leaves the counter at 0).
void TwoThreads(benchmark::State& state)
{
    CRegKey key = ProductKey(REG_OPTION_VOLATILE);
    // Registered with two threads: thread 0 is the link thread and thread 1 the worker. Each
    // thread opens its own CRegKey on the same volatile path.
    const bool bLink = state.thread_index() == 0;
    DWORD n = 0;
    // Each thread times its own loop. Example: 0.5 s over 50,000 link iterations is 100,000
    // operations, which gives 5e-6 s per operation.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (bLink) {
            DWORD nValue = 0;
            const DWORD nError = ReadDword(key, u"AlarmQueueSize", nValue);
            // On the first iteration the value may not exist yet; that is not reported as an
            // error.
            if (nError != ERROR_FILE_NOT_FOUND)
                Check(state, nError);
            Check(state, WriteDword(key, u"AlarmQueueSize", ++n));
        } else {
            Check(state, Increment(key, u"AlarmAnalysed"));
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The link thread does two operations per iteration, the worker one.
    const double dOperations = double(state.iterations()) * (bLink ? 2 : 1);
    state.counters[bLink ? "link op" : "worker op"] = elapsed.count() / dOperations;
}

// ---- The engine's floor -------------------------------------------------------------------

class CEngine
{
public:
    explicit CEngine(const QString& strPath)
    {
        // NOMUTEX drops SQLite's locking on the connection. Each engine benchmark builds its own
        // CEngine and uses it only on its own thread.
        if (sqlite3_open_v2(QFile::encodeName(strPath).constData(), &m_pDb,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the engine's file");
        // WAL journal with synchronous NORMAL. The table is seeded with one row, a 4-byte zero
        // blob, which the SELECT and the UPDATE both address. INSERT OR REPLACE together with
        // UNIQUE(key, fold) keeps exactly one such row when each benchmark reopens the same file.
        Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 0;"
             "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, fold TEXT NOT NULL, data BLOB NOT NULL,"
             " UNIQUE(key, fold));"
             "INSERT OR REPLACE INTO vals VALUES(2, 'ALARMANALYSED', x'00000000');");
        // The statements are prepared once; Step resets a statement after each run so it can be
        // reused on every iteration.
        m_pBegin = Prepare("BEGIN");
        m_pBeginWrite = Prepare("BEGIN IMMEDIATE");
        m_pCommit = Prepare("COMMIT");
        m_pSelect = Prepare("SELECT data FROM vals WHERE key = 2 AND fold = 'ALARMANALYSED'");
        m_pUpdate = Prepare("UPDATE vals SET data = ?1 WHERE key = 2 AND fold = 'ALARMANALYSED'");
    }
    ~CEngine()
    {
        // Finalizes every statement before closing the connection.
        for (sqlite3_stmt* p : {m_pBegin, m_pBeginWrite, m_pCommit, m_pSelect, m_pUpdate})
            sqlite3_finalize(p);
        sqlite3_close_v2(m_pDb);
    }

    void Read()
    {
        // A plain BEGIN is deferred, so the read transaction starts at the SELECT.
        Step(m_pBegin);
        // Stepped directly because a row is expected, then reset so the statement can run again
        // before COMMIT.
        if (sqlite3_step(m_pSelect) != SQLITE_ROW)
            throw std::runtime_error("no row");
        benchmark::DoNotOptimize(sqlite3_column_bytes(m_pSelect, 0));
        sqlite3_reset(m_pSelect);
        Step(m_pCommit);
    }
    void Update(DWORD nValue)
    {
        // SQLITE_TRANSIENT makes SQLite copy the 4 bytes, since nValue is a local variable.
        sqlite3_bind_blob(m_pUpdate, 1, &nValue, sizeof nValue, SQLITE_TRANSIENT);
        // Runs inside whatever transaction the caller opened with Begin and ends with Commit.
        Step(m_pUpdate);
    }
    // IMMEDIATE takes the write lock when the transaction starts.
    void Begin() { Step(m_pBeginWrite); }
    void Commit() { Step(m_pCommit); }

private:
    void Exec(const char* pSql)
    {
        if (sqlite3_exec(m_pDb, pSql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_pDb));
    }
    sqlite3_stmt* Prepare(const char* pSql)
    {
        sqlite3_stmt* p = nullptr;
        // -1 reads the SQL up to its terminating NUL. PERSISTENT marks the statement as one that
        // will be kept and reused.
        if (sqlite3_prepare_v3(m_pDb, pSql, -1, SQLITE_PREPARE_PERSISTENT, &p, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_pDb));
        return p;
    }
    void Step(sqlite3_stmt* p)
    {
        const int nResult = sqlite3_step(p);
        // Resets before checking the result, so the statement is ready for its next run even when
        // this call throws.
        sqlite3_reset(p);
        if (nResult != SQLITE_DONE && nResult != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(m_pDb));
    }

    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pBegin = nullptr;
    sqlite3_stmt* m_pBeginWrite = nullptr;
    sqlite3_stmt* m_pCommit = nullptr;
    sqlite3_stmt* m_pSelect = nullptr;
    sqlite3_stmt* m_pUpdate = nullptr;
};

// Set in main before any benchmark runs. All engine benchmarks open this same file and its seeded
// row.
QString g_strEngineFile;

void EngineRead(benchmark::State& state)
{
    CEngine engine(g_strEngineFile);
    for (auto _ : state)
        engine.Read();
    PerOperation(state, 1);
}

void EngineUpdate(benchmark::State& state)
{
    CEngine engine(g_strEngineFile);
    DWORD n = 0;
    for (auto _ : state) {
        // One write transaction per update here; EngineBatchedUpdates puts BATCH updates inside
        // one transaction.
        engine.Begin();
        engine.Update(++n);
        engine.Commit();
    }
    PerOperation(state, 1);
}

void EngineBatchedUpdates(benchmark::State& state)
{
    CEngine engine(g_strEngineFile);
    DWORD n = 0;
    for (auto _ : state) {
        engine.Begin();
        for (int i = 0; i < BATCH; ++i)
            engine.Update(++n);
        engine.Commit();
    }
    PerOperation(state, BATCH);
}

// Keeps the median of each benchmark's time per operation (in microseconds) over its repetitions.
class CMedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With ReportAggregatesOnly, the runs arrive as aggregates; only the error-free median
            // is kept.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || run.error_occurred)
                continue;
            for (const auto& [strCounter, counter] : run.counters) {
                // Matches the counters "op", "link op" and "worker op".
                if (strCounter.find("op") == std::string::npos)
                    continue;
                // "op" keeps the plain benchmark name, while the others get a suffix. Example:
                // "Two threads" with "link op" becomes "Two threads (link op)", the key that
                // PrintLine looks up.
                const std::string strName = run.run_name.function_name +
                                            (strCounter == "op" ? std::string() : " (" + strCounter + ")");
                // Converts seconds per operation into microseconds.
                m_medians[strName] = counter.value * 1e6;
            }
        }
        // The console table is still printed as usual.
        ConsoleReporter::ReportRuns(runs);
    }

    double Median(const std::string& strName) const
    {
        const auto it = m_medians.find(strName);
        // Returns 0 for a missing name, and PrintLine treats 0 as no result.
        return it == m_medians.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_medians;
};

void Register(const char* pName, void (*pFunction)(benchmark::State&), int nThreads = 1)
{
    // Uses wall time, so waits count too, with at least 0.5 s per repetition.
    benchmark::RegisterBenchmark(pName, pFunction)
        ->Threads(nThreads)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(REPETITIONS)
        ->ReportAggregatesOnly(true);
}

void PrintLine(const CMedianReporter& reporter, const char* pWhat, const std::string& strOurs,
               const std::string& strEngine, double dGoal)
{
    const double dOurs = reporter.Median(strOurs);
    // No median means no line, for example when the run failed.
    if (dOurs <= 0)
        return;
    std::printf("%-34s %8.2f us", pWhat, dOurs);
    // An empty or missing engine name prints no ratio.
    if (const double dEngine = reporter.Median(strEngine); dEngine > 0)
        std::printf("   engine %6.2f us, ratio %5.1f", dEngine, dOurs / dEngine);
    // A goal of 0 means there is none. Example: Read at 2.4 µs against a goal of 3 prints "met".
    if (dGoal > 0)
        std::printf("   goal %.0f us: %s", dGoal, dOurs <= dGoal ? "met" : "NOT met");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    CTempRoot root;
    g_strEngineFile = root.FilePath(QStringLiteral("engine.db"));
    try {
        // A trial run of both setups so that failures are reported before any benchmark runs. The
        // engine is closed again at the end of the block, leaving the seeded file behind for the
        // engine benchmarks.
        ProductKey(REG_OPTION_VOLATILE);
        CEngine engine(g_strEngineFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_registry: %s\n", e.what());
        return 1;
    }

    Register("Read", Read);
    Register("Write", Write);
    Register("Increment", IncrementOne);
    Register("Read then write", ReadThenWriteOne);
    Register("Batched writes", BatchedWrites);
    Register("Batched increments", BatchedIncrements);
    Register("Two threads", TwoThreads, 2);
    Register("Engine read", EngineRead);
    Register("Engine update", EngineUpdate);
    Register("Engine batched updates", EngineBatchedUpdates);

    CMedianReporter reporter;
    // Runs every registered benchmark, and the reporter collects the medians as the runs are
    // reported.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of %d repetitions, time per operation (batches of %d)\n", REPETITIONS, BATCH);
    // The last argument is the goal in microseconds per operation, and 0 means none.
    PrintLine(reporter, "Read", "Read", "Engine read", 3);
    PrintLine(reporter, "Write", "Write", "Engine update", 0);
    PrintLine(reporter, "Increment", "Increment", "Engine update", 25);
    PrintLine(reporter, "Read then write", "Read then write", "Engine update", 0);
    PrintLine(reporter, "Batched writes", "Batched writes", "Engine batched updates", 2);
    PrintLine(reporter, "Batched increments", "Batched increments", "Engine batched updates", 2);
    PrintLine(reporter, "Two threads, link (read + write)", "Two threads (link op)", "", 0);
    PrintLine(reporter, "Two threads, worker (increment)", "Two threads (worker op)", "", 0);
    benchmark::Shutdown();
    return 0;
}
