// The Syslog rows of the read benchmarks, made by the database itself in one statement: rows like a
// busy SSH server's, 13 columns, a message of about 90 characters and the original line with its
// priority. Row x has key x and the time 2026-01-01 00:00:00 plus t seconds: t = x in key order, or
// with the times spread, the same times dealt over the keys by a fixed permutation, so that the
// oldest rows lie all over the table (a collector that wrote late rows, a table merged from others).
#pragma once

#include "tests/support/TestDataSources.h"

#include <QString>

#include <numeric>

namespace SyslogBenchRows {

inline const char* const COLUMNS =
    "FLD_PRIME_KEY, FLD_FLAGS, FLD_READ, FLD_RECEIVED_ADDRESS, FLD_RECEIVED_NAME, "
    "FLD_TIMESTAMP, FLD_TIME_WRITTEN, FLD_FACILITY, FLD_SEVERITY, FLD_HOSTNAME, "
    "FLD_PROCESS, FLD_MESSAGE, FLD_ORIGINAL";

enum class TimeOrder
{
    ByKey,  // t = x
    Spread, // t = (x - 1) × step mod rows + 1: every time once, consecutive times far apart in key
};

// The step of the spread: a prime near 8,000 that shares no factor with the number of rows, so
// that the times of any 1,000 consecutive seconds fall on keys over the whole table.
inline long long SpreadStep(int nRows)
{
    long long nStep = 7919;
    while (std::gcd(nStep, static_cast<long long>(nRows)) != 1)
        nStep += 2;
    return nStep;
}

// The INSERT of nRows rows into an empty TAB_SYSLOG_001 of the backend.
inline QString Fill(TestDataSources::Backend backend, int nRows, TimeOrder order = TimeOrder::ByKey)
{
    const bool bSqlite = backend == TestDataSources::Backend::Sqlite;
    // The row's second t as an expression of x.
    const QString strT =
        order == TimeOrder::ByKey
            ? QStringLiteral("x")
            : QString::fromLatin1(bSqlite ? "(((x - 1) * %1) % %2 + 1)" : "(((x - 1)::bigint * %1) % %2 + 1)")
                  .arg(SpreadStep(nRows))
                  .arg(nRows);
    if (bSqlite)
        return QStringLiteral(
                   "INSERT INTO TAB_SYSLOG_001 (%1) "
                   "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %2) "
                   "SELECT x, 0, x % 2, '192.168.1.' || (x % 250), 'host' || (x % 50), "
                   "datetime('2026-01-01', '+' || %3 || ' seconds'), "
                   "datetime('2026-01-01', '+' || (%3 + 1) || ' seconds'), "
                   "x % 24, x % 8, 'host' || (x % 50), 'sshd[' || x || ']', "
                   "'Accepted publickey for user' || (x % 100) || ' from 10.0.0.' || (x % 250) || ' port ' "
                   "|| (20000 + x % 40000) || ' ssh2: RSA SHA256:4f8a0c', "
                   "'<' || ((x % 24) * 8 + x % 8) || '>Jan  1 00:00:00 host' || (x % 50) || ' sshd[' || x || "
                   "']: Accepted publickey for user' || (x % 100) FROM n")
            .arg(QString::fromLatin1(COLUMNS))
            .arg(nRows)
            .arg(strT);
    return QStringLiteral(
               "INSERT INTO TAB_SYSLOG_001 (%1) "
               "SELECT x, 0, x % 2, '192.168.1.' || (x % 250), 'host' || (x % 50), "
               "timestamp '2026-01-01' + %3 * interval '1 second', "
               "timestamp '2026-01-01' + (%3 + 1) * interval '1 second', "
               "x % 24, x % 8, 'host' || (x % 50), 'sshd[' || x || ']', "
               "'Accepted publickey for user' || (x % 100) || ' from 10.0.0.' || (x % 250) || ' port ' || "
               "(20000 + x % 40000) || ' ssh2: RSA SHA256:4f8a0c', "
               "'<' || ((x % 24) * 8 + x % 8) || '>Jan  1 00:00:00 host' || (x % 50) || ' sshd[' || x || "
               "']: Accepted publickey for user' || (x % 100) FROM generate_series(1, %2) AS x")
        .arg(QString::fromLatin1(COLUMNS))
        .arg(nRows)
        .arg(strT);
}

} // namespace SyslogBenchRows
