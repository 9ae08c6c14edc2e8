// Adding a batch of Syslog rows through the database object (CLogDatabase::AddSyslog in one
// transaction), with alarm forwarding off and on, against the engine's own fastest way to insert
// the same rows in the same run: a prepared INSERT in one transaction through SQLite's C API, and
// COPY on PostgreSQL. Prints rows per second and the ratio of each add to its engine.
//
//     scripts/with-test-servers.sh build/bin/bench_add_records [rows]      (default 100000)
//
// Without the test server (TARVEX_TEST_PG_PORT unset) only SQLite runs. Everything happens in a
// temporary root with a private ODBC configuration; forwarded rows go to a loopback listener that
// acknowledges each one.
#include "Common/Format.h"
#include "Common/Registry.h"
#include "console/admin/alarms/AlarmSender.h"
#include "console/database/LogDatabase.h"
#include "platform/registry/RegKey.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/LogTables.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"
#include "tests/support/TestRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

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

// Seconds that the work took.
double Seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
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

// The add operations, as the console uses them for a batch.
double AddThroughDatabase(const QString& strDsn, int nRows, bool bForward)
{
    CBenchDatabase db;
    db.SetForwarding(bForward ? TRUE : FALSE);
    int nFailed = 0;
    const double dSeconds = Seconds([&] {
        int nKey = db.BeginAddSyslog(strDsn, 0);
        db.BeginTransSyslog();
        CTestRecordSyslog record;
        record.m_Timestamp = WHEN;
        record.m_TimeWritten = WHEN;
        record.m_Hostname = HOST;
        record.m_Process = PROCESS;
        record.m_ReceivedName = HOST;
        for (int i = 0; i < nRows; ++i) {
            const ROW_VALUES row = RowValues(i);
            record.m_Message = row.strMessage;
            record.m_Original = row.strOriginal;
            record.m_ReceivedAddress = row.strAddress;
            record.m_Facility = row.nFacility;
            record.m_Severity = row.nSeverity;
            if (db.AddSyslog(record, ++nKey) == 0)
                ++nFailed;
        }
        if (!db.CommitTransSyslog())
            throw std::runtime_error("commit failed");
        db.EndAddSyslog();
    });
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

double InsertThroughCopy(const QString& strDsn, int nRows)
{
    QString strDatabase;
    {
        CDatabase db;
        db.OpenEx(QStringLiteral("DSN=%1;").arg(strDsn), CDatabase::noOdbcDialog);
        strDatabase = db.GetDatabaseName();
    }
    const QByteArray conninfo =
        QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
            .arg(qEnvironmentVariable("TARVEX_TEST_PG_HOST", QStringLiteral("127.0.0.1")),
                 qEnvironmentVariable("TARVEX_TEST_PG_PORT"), qEnvironmentVariable("TARVEX_TEST_PG_USER"),
                 strDatabase)
            .toUtf8();
    PGconn* pConn = PQconnectdb(conninfo.constData());
    if (PQstatus(pConn) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(pConn));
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
    PQfinish(pConn);
    if (CountRows(strDsn) != nRows)
        throw std::runtime_error("COPY did not store every row");
    return dSeconds;
}

void Report(const char* pszWhat, int nRows, double dSeconds, std::optional<double> dEngineSeconds)
{
    const double dRate = nRows / dSeconds;
    if (dEngineSeconds)
        std::printf("  %-34s %10.0f rows/s   ratio %.3f\n", pszWhat, dRate, *dEngineSeconds / dSeconds);
    else
        std::printf("  %-34s %10.0f rows/s\n", pszWhat, dRate);
    std::fflush(stdout);
}

void Run(TestDataSources::Backend backend, const char* pszEngine, int nRows,
         const std::function<double(const QString&, int)>& engine, CFakeAlarmListener& listener)
{
    std::printf("%s, %d rows in one batch:\n", TestDataSources::BackendName(backend), nRows);
    const double dEngine = engine(NewDataSource(backend), nRows);
    Report(pszEngine, nRows, dEngine, std::nullopt);
    Report("AddSyslog, forwarding off", nRows, AddThroughDatabase(NewDataSource(backend), nRows, false),
           dEngine);
    const int nFramesBefore = listener.FrameCount();
    Report("AddSyslog, forwarding on", nRows, AddThroughDatabase(NewDataSource(backend), nRows, true),
           dEngine);
    if (listener.FrameCount() - nFramesBefore != nRows)
        throw std::runtime_error("not every row reached the alarm listener");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int nRows = argc > 1 ? std::atoi(argv[1]) : 100000;
    try {
        const CTempRoot root;
        TestDataSources::Install(root.FilePath(QStringLiteral("odbc")));
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(),
                                       QStringLiteral("SOFTWARE\\Tarvex AG\\Corvane"),
                                       QStringLiteral("Volatile"));
        CFakeAlarmListener listener;
        listener.SetKeepFrames(false);
        if (!listener.Start())
            throw std::runtime_error("the alarm listener did not start");
        CRegistry alarms;
        alarms.Open(CRegKey::LocalMachine(), QString::fromUtf16(CAlarmSender::ALARMS_KEY),
                    QStringLiteral("Volatile"));
        alarms.SetString("AlarmPort", Format("%u", listener.Port()), TRUE);

        Run(TestDataSources::Backend::Sqlite, "SQLite C API, prepared INSERT", nRows, InsertThroughSqlite,
            listener);
        if (TestDataSources::PgServerConfigured())
            Run(TestDataSources::Backend::Pg, "PostgreSQL COPY", nRows, InsertThroughCopy, listener);
        else
            std::printf("PostgreSQL: skipped (no test server; run through scripts/with-test-servers.sh)\n");
        CAlarmSender::ResetConnection();
        TestDataSources::Uninstall();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_add_records: %s\n", e.what());
        return 1;
    }
    return 0;
}
