// Adding a batch of Syslog rows through the database object (CLogDatabase::AddSyslog in one
// transaction), with alarm forwarding off and on (forwarding off on both paths: the engine's own
// library, SQLite's API or libpq, and the ODBC driver), against the engine's own fastest way to insert
// the same rows in the same run: a prepared INSERT in one transaction through SQLite's C API, and
// COPY on PostgreSQL. Prints rows per second, the ratio of each add to its engine, and the add with
// forwarding on against the same add with forwarding off.
//
//     scripts/with-test-servers.sh build/bin/bench_add_records [rows] [sqlite|pg] [--quick]
//
// rows defaults to 100000; sqlite or pg measures that engine only; --quick measures only the engine
// and the add with forwarding off. Each figure comes with the processor time this process spent a
// row, and on PostgreSQL the server process's: what is left of the wall time is waiting.
//
// Without the test server (TARVEX_TEST_PG_PORT unset) only SQLite runs. Everything happens in a
// temporary root with a private ODBC configuration; forwarded rows go to a loopback listener that
// acknowledges each one.
#include "bench/LibpqConnection.h"
#include "bench/WorkTimer.h"

#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/admin/alarms/AlarmRowForwarder.h"
#include "console/admin/alarms/AlarmSender.h"
#include "console/database/LogDatabase.h"
#include "platform/odbc/OdbcApi.h"
#include "platform/odbc/SqlDialect.h"
#include "platform/registry/RegKey.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/LogTables.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>

#include <unistd.h>

namespace {

using WorkTimer::g_dLastCpuSeconds;
using WorkTimer::Seconds;

// The values of row i, the same for every way of inserting.
struct ROW_VALUES
{
    QString strMessage;
    QString strOriginal;
    QString strAddress;
    int nFacility;
    int nSeverity;
};

ROW_VALUES RowValues(int i)
{
    ROW_VALUES row;
    row.strAddress = Format("10.1.%d.%d", (i / 250) % 250, i % 250);
    row.strMessage = Format("Failed password for user%05d from %s port 22 ssh2", i, row.strAddress);
    row.strOriginal = Format("<%d>%s", 4 * 8 + 3, row.strMessage);
    row.nFacility = 4;
    row.nSeverity = i % 8;
    return row;
}

const COleDateTime WHEN(2024, 5, 5, 18, 7, 9);
const char* const WHEN_TEXT = "2024-05-05 18:07:09";
const QString HOST = QStringLiteral("web1");
const QString PROCESS = QStringLiteral("sshd[311]");

class CBenchDatabase : public CLogDatabase
{
public:
    void SetForwarding(BOOL bForward) { m_bAlarms = bForward; }
};

// The processor time that a server process has spent so far, in seconds; 0 where it cannot be read.
double ServerCpuSeconds(long long nPid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (nPid <= 0 || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    // After the command's closing parenthesis the state (field 3); utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The server processor time of the last measured work, where it is known (PostgreSQL).
double g_dLastServerCpuSeconds = 0;

// On PostgreSQL, the processor time so far of the other connection to the data source's database.
double OtherConnectionServerCpu(const QString& strDsn)
{
    CDatabase db;
    db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn), CDatabase::noOdbcDialog);
    if (db.GetDialect().GetDbms() != CSqlDialect::Dbms::PostgreSql)
        return 0;
    const QList<QList<int>> pids = LogTables::Numbers(
        db,
        QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                       "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"),
        1);
    return pids.size() == 1 ? ServerCpuSeconds(pids[0][0]) : 0;
}

int CountRows(const QString& strDsn)
{
    CDatabase db;
    db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn), CDatabase::noOdbcDialog);
    return LogTables::Numbers(db, QStringLiteral("SELECT COUNT(*) FROM TAB_SYSLOG_001"), 1).value(0).value(0);
}

// A data source with an empty Syslog table.
QString NewDataSource(TestDataSources::Backend backend)
{
    const QString strDsn = TestDataSources::Add(backend);
    CDatabase db;
    db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn), CDatabase::noOdbcDialog);
    LogTables::Create(db, {QStringLiteral("TAB_SYSLOG_001")});
    return strDsn;
}

enum class Forwarding
{
    Off,
    On,
    // Every row with a time of its own, as the rows of an event log have: the alarm records'
    // date texts cannot be shared between rows.
    OnTimePerRow,
};

// The add operations, as the console uses them for a batch.
double AddThroughDatabase(const QString& strDsn, int nRows, Forwarding forwarding)
{
    CBenchDatabase db;
    db.SetForwarding(forwarding != Forwarding::Off ? TRUE : FALSE);
    CAlarmRowForwarder forwarder;
    CLogDatabase::SetRowForwarder(&forwarder);
    int nFailed = 0;
    const double dSeconds = Seconds([&] {
        int nKey = db.BeginAddSyslog(strDsn, 0);
        db.BeginTransSyslog();
        CLogRecordSyslog record;
        record.GetTimestamp() = WHEN;
        record.GetTimeWritten() = WHEN;
        record.GetHostname() = HOST;
        record.GetProcess() = PROCESS;
        record.GetReceivedName() = HOST;
        for (int i = 0; i < nRows; ++i) {
            const ROW_VALUES row = RowValues(i);
            record.GetMessage() = row.strMessage;
            record.GetOriginal() = row.strOriginal;
            record.GetReceivedAddress() = row.strAddress;
            record.GetFacility() = row.nFacility;
            record.GetSeverity() = row.nSeverity;
            if (forwarding == Forwarding::OnTimePerRow) {
                record.GetTimestamp() = WHEN + COleDateTimeSpan(0, 0, 0, i);
                record.GetTimeWritten() = record.GetTimestamp();
            }
            if (db.AddSyslog(record, ++nKey) == 0)
                ++nFailed;
        }
        if (!db.CommitTransSyslog())
            throw std::runtime_error("commit failed");
        db.EndAddSyslog();
    });
    // The connection stays open until db goes.
    g_dLastServerCpuSeconds = OtherConnectionServerCpu(strDsn);
    if (nFailed != 0 || CountRows(strDsn) != nRows)
        throw std::runtime_error("the add path did not store every row");
    return dSeconds;
}

void CheckSqlite(sqlite3* pDb, int nResult)
{
    if (nResult != SQLITE_OK && nResult != SQLITE_DONE && nResult != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(pDb));
}

double InsertThroughSqlite(const QString& strDsn, int nRows)
{
    sqlite3* pDb = nullptr;
    CheckSqlite(pDb, sqlite3_open(TestDataSources::SqliteFile(strDsn).toUtf8().constData(), &pDb));
    sqlite3_stmt* pStmt = nullptr;
    const double dSeconds = Seconds([&] {
        CheckSqlite(pDb, sqlite3_exec(pDb, "BEGIN", nullptr, nullptr, nullptr));
        CheckSqlite(pDb, sqlite3_prepare_v2(pDb,
                                            "INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY, FLD_FLAGS, FLD_READ, "
                                            "FLD_RECEIVED_ADDRESS, FLD_RECEIVED_NAME, FLD_TIMESTAMP, "
                                            "FLD_TIME_WRITTEN, FLD_FACILITY, FLD_SEVERITY, FLD_HOSTNAME, "
                                            "FLD_PROCESS, FLD_MESSAGE, FLD_ORIGINAL) "
                                            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                            -1, &pStmt, nullptr));
        const QByteArray host = HOST.toUtf8();
        const QByteArray process = PROCESS.toUtf8();
        for (int i = 0; i < nRows; ++i) {
            const ROW_VALUES row = RowValues(i);
            const QByteArray address = row.strAddress.toUtf8();
            const QByteArray message = row.strMessage.toUtf8();
            const QByteArray original = row.strOriginal.toUtf8();
            sqlite3_bind_int(pStmt, 1, i + 1);
            sqlite3_bind_int(pStmt, 2, 0);
            sqlite3_bind_int(pStmt, 3, 0);
            sqlite3_bind_text(pStmt, 4, address.constData(), static_cast<int>(address.size()), SQLITE_STATIC);
            sqlite3_bind_text(pStmt, 5, host.constData(), static_cast<int>(host.size()), SQLITE_STATIC);
            sqlite3_bind_text(pStmt, 6, WHEN_TEXT, -1, SQLITE_STATIC);
            sqlite3_bind_text(pStmt, 7, WHEN_TEXT, -1, SQLITE_STATIC);
            sqlite3_bind_int(pStmt, 8, row.nFacility);
            sqlite3_bind_int(pStmt, 9, row.nSeverity);
            sqlite3_bind_text(pStmt, 10, host.constData(), static_cast<int>(host.size()), SQLITE_STATIC);
            sqlite3_bind_text(pStmt, 11, process.constData(), static_cast<int>(process.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(pStmt, 12, message.constData(), static_cast<int>(message.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(pStmt, 13, original.constData(), static_cast<int>(original.size()),
                              SQLITE_STATIC);
            CheckSqlite(pDb, sqlite3_step(pStmt));
            sqlite3_reset(pStmt);
        }
        sqlite3_finalize(pStmt);
        CheckSqlite(pDb, sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr));
    });
    sqlite3_close(pDb);
    if (CountRows(strDsn) != nRows)
        throw std::runtime_error("the SQLite path did not store every row");
    return dSeconds;
}

// The ODBC driver alone, as fast as it goes: the rows that one INSERT statement of the add path
// carries, prepared once and bound once to fixed buffers that each statement's rows are copied
// into. What the add path does beyond this is the cost of the database layer.
void CheckOdbc(SQLRETURN nRetCode, SQLSMALLINT nHandleType, SQLHANDLE hHandle)
{
    if (!SQL_SUCCEEDED(nRetCode))
        throw std::runtime_error(
            Odbc::MakeException(nRetCode, nHandleType, hHandle).m_strError.toStdString());
}

double InsertThroughOdbc(const QString& strDsn, int nRows, CSqlDialect::Dbms dbms)
{
    constexpr int COLUMNS = 13;
    constexpr int TEXT_LENGTH = 256;
    const int nPerStatement = CSqlDialect::Get(dbms).RowsPerInsert(COLUMNS);

    SQLHENV hEnv = SQL_NULL_HENV;
    SQLHDBC hDbc = SQL_NULL_HDBC;
    SQLHSTMT hStmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &hEnv);
    SQLSetEnvAttr(hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, hEnv, &hDbc);
    QByteArray connect = QStringLiteral("DSN=%1;").arg(strDsn).toUtf8();
    CheckOdbc(SQLDriverConnect(hDbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr, 0,
                               nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, hDbc);
    SQLAllocHandle(SQL_HANDLE_STMT, hDbc, &hStmt);

    // Column by column, one slot per row of a statement.
    std::vector<int> anInts(size_t(nPerStatement) * 5);
    std::vector<TIMESTAMP_STRUCT> aDates(static_cast<size_t>(nPerStatement));
    std::vector<char16_t> texts(size_t(nPerStatement) * 6 * TEXT_LENGTH);
    std::vector<SQLLEN> anLengths(size_t(nPerStatement) * COLUMNS);
    QString strRow = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QString strSQL =
        QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY, FLD_FLAGS, FLD_READ, "
                       "FLD_RECEIVED_ADDRESS, FLD_RECEIVED_NAME, FLD_TIMESTAMP, FLD_TIME_WRITTEN, "
                       "FLD_FACILITY, FLD_SEVERITY, FLD_HOSTNAME, FLD_PROCESS, FLD_MESSAGE, "
                       "FLD_ORIGINAL) VALUES ") +
        QStringList(nPerStatement, strRow).join(u',');
    QByteArray sql = strSQL.toUtf8();
    CheckOdbc(SQLPrepare(hStmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_HANDLE_STMT, hStmt);
    // Which kind each column is: an int slot, the date, or a text slot.
    const int anKind[COLUMNS] = {0, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 1, 1};
    for (int r = 0; r < nPerStatement; ++r) {
        int nInt = 0, nText = 0;
        for (int c = 0; c < COLUMNS; ++c) {
            const SQLUSMALLINT nParameter = SQLUSMALLINT(r * COLUMNS + c + 1);
            SQLLEN* pLength = &anLengths[size_t(r) * COLUMNS + c];
            if (anKind[c] == 0)
                SQLBindParameter(hStmt, nParameter, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                 &anInts[size_t(r) * 5 + nInt++], 0, pLength);
            else if (anKind[c] == 2)
                SQLBindParameter(hStmt, nParameter, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                 23, 3, &aDates[size_t(r)], sizeof(TIMESTAMP_STRUCT), pLength);
            else
                SQLBindParameter(hStmt, nParameter, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 255, 0,
                                 &texts[(size_t(r) * 6 + nText++) * TEXT_LENGTH], TEXT_LENGTH * 2, pLength);
        }
    }
    const TIMESTAMP_STRUCT when{2024, 5, 5, 18, 7, 9, 0};
    const double dSeconds = Seconds([&] {
        SQLSetConnectAttr(hDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        for (int nFirst = 0; nFirst < nRows; nFirst += nPerStatement) {
            if (nRows - nFirst < nPerStatement)
                throw std::runtime_error("the row count must be a multiple of the rows per statement");
            for (int r = 0; r < nPerStatement; ++r) {
                const int i = nFirst + r;
                const ROW_VALUES row = RowValues(i);
                const int anValues[5] = {i + 1, 0, 0, row.nFacility, row.nSeverity};
                const QString* apTexts[6] = {&row.strAddress, &HOST,           &HOST,
                                             &PROCESS,        &row.strMessage, &row.strOriginal};
                int nInt = 0, nText = 0;
                for (int c = 0; c < COLUMNS; ++c) {
                    SQLLEN& nLength = anLengths[size_t(r) * COLUMNS + c];
                    if (anKind[c] == 0) {
                        anInts[size_t(r) * 5 + nInt] = anValues[nInt];
                        ++nInt;
                    } else if (anKind[c] == 2) {
                        aDates[size_t(r)] = when;
                        nLength = sizeof(TIMESTAMP_STRUCT);
                    } else {
                        const QString& str = *apTexts[nText];
                        std::copy_n(str.utf16(), str.size(), &texts[(size_t(r) * 6 + nText) * TEXT_LENGTH]);
                        nLength = SQLLEN(str.size() * 2);
                        ++nText;
                    }
                }
            }
            CheckOdbc(SQLExecute(hStmt), SQL_HANDLE_STMT, hStmt);
        }
        CheckOdbc(SQLEndTran(SQL_HANDLE_DBC, hDbc, SQL_COMMIT), SQL_HANDLE_DBC, hDbc);
    });
    SQLFreeHandle(SQL_HANDLE_STMT, hStmt);
    SQLDisconnect(hDbc);
    SQLFreeHandle(SQL_HANDLE_DBC, hDbc);
    SQLFreeHandle(SQL_HANDLE_ENV, hEnv);
    if (CountRows(strDsn) != nRows)
        throw std::runtime_error("the ODBC path did not store every row");
    return dSeconds;
}

double InsertThroughCopy(const QString& strDsn, int nRows)
{
    PGconn* pConn = LibpqConnection::Open(strDsn);
    const double dSeconds = Seconds([&] {
        PGresult* pResult = PQexec(pConn, "COPY tab_syslog_001 (fld_prime_key, fld_flags, fld_read, "
                                          "fld_received_address, fld_received_name, fld_timestamp, "
                                          "fld_time_written, fld_facility, fld_severity, fld_hostname, "
                                          "fld_process, fld_message, fld_original) FROM STDIN");
        if (PQresultStatus(pResult) != PGRES_COPY_IN)
            throw std::runtime_error(PQerrorMessage(pConn));
        PQclear(pResult);
        QByteArray buffer;
        for (int i = 0; i < nRows; ++i) {
            const ROW_VALUES row = RowValues(i);
            // The values hold no tab, line end or backslash, which COPY's text format would escape.
            buffer += Format("%d\t0\t0\t%s\t%s\t%s\t%s\t%d\t%d\t%s\t%s\t%s\t%s\n", i + 1, row.strAddress,
                             HOST, WHEN_TEXT, WHEN_TEXT, row.nFacility, row.nSeverity, HOST, PROCESS,
                             row.strMessage, row.strOriginal)
                          .toUtf8();
            if (buffer.size() >= 65536 || i + 1 == nRows) {
                if (PQputCopyData(pConn, buffer.constData(), static_cast<int>(buffer.size())) != 1)
                    throw std::runtime_error(PQerrorMessage(pConn));
                buffer.clear();
            }
        }
        if (PQputCopyEnd(pConn, nullptr) != 1)
            throw std::runtime_error(PQerrorMessage(pConn));
        pResult = PQgetResult(pConn);
        if (PQresultStatus(pResult) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQerrorMessage(pConn));
        PQclear(pResult);
    });
    g_dLastServerCpuSeconds = ServerCpuSeconds(PQbackendPID(pConn));
    PQfinish(pConn);
    if (CountRows(strDsn) != nRows)
        throw std::runtime_error("COPY did not store every row");
    return dSeconds;
}

// The client's and (0 where unknown) the server's processor time a row in the fastest run, in
// microseconds.
double g_dFastestCpuMicroseconds = 0;
double g_dFastestServerCpuMicroseconds = 0;

void Report(const char* pszWhat, int nRows, double dSeconds, std::optional<double> dEngineSeconds)
{
    const double dRate = nRows / dSeconds;
    if (dEngineSeconds)
        std::printf("  %-42s %10.0f rows/s   ratio %.3f", pszWhat, dRate, *dEngineSeconds / dSeconds);
    else
        std::printf("  %-42s %10.0f rows/s", pszWhat, dRate);
    std::printf("   (client CPU %.2f", g_dFastestCpuMicroseconds);
    if (g_dFastestServerCpuMicroseconds > 0)
        std::printf(", server %.2f", g_dFastestServerCpuMicroseconds);
    std::printf(" of %.2f us a row)\n", dSeconds * 1e6 / nRows);
    std::fflush(stdout);
}

// The fastest of a few runs, each into an empty table of its own: the server's background work
// (checkpoints, vacuum) would otherwise decide which way of inserting looks faster.
constexpr int RUNS = 3;

double Fastest(TestDataSources::Backend backend, int nRows,
               const std::function<double(const QString&, int)>& insert)
{
    double dBest = 0;
    for (int nRun = 0; nRun < RUNS; ++nRun) {
        g_dLastServerCpuSeconds = 0;
        const double dSeconds = insert(NewDataSource(backend), nRows);
        if (nRun == 0 || dSeconds < dBest) {
            dBest = dSeconds;
            g_dFastestCpuMicroseconds = g_dLastCpuSeconds * 1e6 / nRows;
            g_dFastestServerCpuMicroseconds = g_dLastServerCpuSeconds * 1e6 / nRows;
        }
    }
    return dBest;
}

void Run(TestDataSources::Backend backend, const char* pszEngine, int nRows,
         const std::function<double(const QString&, int)>& engine, CFakeAlarmListener& listener, bool bQuick)
{
    std::printf("%s, %d rows in one batch (fastest of %d runs):\n", TestDataSources::BackendName(backend),
                nRows, RUNS);
    const double dEngine = Fastest(backend, nRows, engine);
    Report(pszEngine, nRows, dEngine, std::nullopt);
    const auto add = [](Forwarding forwarding) {
        return
            [forwarding](const QString& strDsn, int n) { return AddThroughDatabase(strDsn, n, forwarding); };
    };
    const bool bSqlite = backend == TestDataSources::Backend::Sqlite;
    const char* pszAdd =
        bSqlite ? "AddSyslog, forwarding off (SQLite API)" : "AddSyslog, forwarding off (libpq, COPY)";
    if (bQuick) {
        Report(pszAdd, nRows, Fastest(backend, nRows, add(Forwarding::Off)), dEngine);
        return;
    }
    const CSqlDialect::Dbms dbms =
        backend == TestDataSources::Backend::Pg ? CSqlDialect::Dbms::PostgreSql : CSqlDialect::Dbms::Sqlite;
    Report("ODBC driver alone (the ceiling)", nRows,
           Fastest(backend, nRows,
                   [dbms](const QString& strDsn, int n) { return InsertThroughOdbc(strDsn, n, dbms); }),
           dEngine);
    const double dOff = Fastest(backend, nRows, add(Forwarding::Off));
    Report(pszAdd, nRows, dOff, dEngine);
    // The same through the ODBC driver, the other path for the engine's data sources.
    const char* pPathVariable = bSqlite ? "TARVEX_SQLITE_PATH" : "TARVEX_PG_PATH";
    qputenv(pPathVariable, "odbc");
    Report("AddSyslog, forwarding off (ODBC driver)", nRows, Fastest(backend, nRows, add(Forwarding::Off)),
           dEngine);
    qputenv(pPathVariable, "native");
    const int nFramesBefore = listener.FrameCount();
    const double dOn = Fastest(backend, nRows, add(Forwarding::On));
    Report("AddSyslog, forwarding on", nRows, dOn, dEngine);
    const double dOnTimePerRow = Fastest(backend, nRows, add(Forwarding::OnTimePerRow));
    Report("AddSyslog, forwarding on, a time per row", nRows, dOnTimePerRow, dEngine);
    if (listener.FrameCount() - nFramesBefore != 2 * RUNS * nRows)
        throw std::runtime_error("not every row reached the alarm listener");
    std::printf("  %-42s %10s          ratio %.3f\n", "forwarding on / forwarding off", "", dOff / dOn);
    std::printf("  %-42s %10s          ratio %.3f\n", "the same, a time per row", "", dOff / dOnTimePerRow);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int nRows = 100000;
    bool bSqlite = true;
    bool bPg = true;
    bool bQuick = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "sqlite")
            bPg = false;
        else if (argument == "pg")
            bSqlite = false;
        else if (argument == "--quick")
            bQuick = true;
        else
            nRows = std::atoi(argv[i]);
    }
    try {
        const CTempRoot root;
        TestDataSources::Install(root.FilePath(QStringLiteral("odbc")));
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CFakeAlarmListener listener;
        listener.SetKeepFrames(false);
        if (!listener.Start())
            throw std::runtime_error("the alarm listener did not start");
        CRegistry alarms;
        alarms.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                    QString::fromUtf16(ALARMS_VOLATILE_KEY));
        alarms.SetString("AlarmPort", Format("%u", listener.Port()), TRUE);

        if (bSqlite)
            Run(TestDataSources::Backend::Sqlite, "SQLite C API, prepared INSERT", nRows, InsertThroughSqlite,
                listener, bQuick);
        if (bPg && TestDataSources::PgServerConfigured())
            Run(TestDataSources::Backend::Pg, "PostgreSQL COPY", nRows, InsertThroughCopy, listener, bQuick);
        else if (bPg)
            std::printf("PostgreSQL: skipped (no test server; run through scripts/with-test-servers.sh)\n");
        CAlarmSender::ResetConnection();
        TestDataSources::Uninstall();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_add_records: %s\n", e.what());
        return 1;
    }
    return 0;
}
