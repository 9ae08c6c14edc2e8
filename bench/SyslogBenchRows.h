// The Syslog rows of the read benchmarks, made by the database itself in one statement: rows like a
// busy SSH server's, 13 columns, a message of about 90 characters and the original line with its
// priority. Row x has key x and the time 2026-01-01 00:00:00 plus x seconds.
#pragma once

#include "tests/support/TestDataSources.h"

#include <QString>

namespace SyslogBenchRows {

inline const char* const COLUMNS =
    "FLD_PRIME_KEY, FLD_FLAGS, FLD_READ, FLD_RECEIVED_ADDRESS, FLD_RECEIVED_NAME, "
    "FLD_TIMESTAMP, FLD_TIME_WRITTEN, FLD_FACILITY, FLD_SEVERITY, FLD_HOSTNAME, "
    "FLD_PROCESS, FLD_MESSAGE, FLD_ORIGINAL";

// The INSERT of nRows rows into an empty TAB_SYSLOG_001 of the backend.
inline QString Fill(TestDataSources::Backend backend, int nRows)
{
    if (backend == TestDataSources::Backend::Sqlite)
        return QStringLiteral(
                   "INSERT INTO TAB_SYSLOG_001 (%1) "
                   "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %2) "
                   "SELECT x, 0, x % 2, '192.168.1.' || (x % 250), 'host' || (x % 50), "
                   "datetime('2026-01-01', '+' || x || ' seconds'), datetime('2026-01-01', '+' || (x + 1) || "
                   "' "
                   "seconds'), "
                   "x % 24, x % 8, 'host' || (x % 50), 'sshd[' || x || ']', "
                   "'Accepted publickey for user' || (x % 100) || ' from 10.0.0.' || (x % 250) || ' port ' "
                   "|| "
                   "(20000 + x % 40000) || ' ssh2: RSA SHA256:4f8a0c', "
                   "'<' || ((x % 24) * 8 + x % 8) || '>Jan  1 00:00:00 host' || (x % 50) || ' sshd[' || x || "
                   "']: Accepted publickey for user' || (x % 100) FROM n")
            .arg(QString::fromLatin1(COLUMNS))
            .arg(nRows);
    return QStringLiteral(
               "INSERT INTO TAB_SYSLOG_001 (%1) "
               "SELECT x, 0, x % 2, '192.168.1.' || (x % 250), 'host' || (x % 50), "
               "timestamp '2026-01-01' + x * interval '1 second', timestamp '2026-01-01' + (x + 1) * "
               "interval '1 second', "
               "x % 24, x % 8, 'host' || (x % 50), 'sshd[' || x || ']', "
               "'Accepted publickey for user' || (x % 100) || ' from 10.0.0.' || (x % 250) || ' port ' || "
               "(20000 + x % 40000) || ' ssh2: RSA SHA256:4f8a0c', "
               "'<' || ((x % 24) * 8 + x % 8) || '>Jan  1 00:00:00 host' || (x % 50) || ' sshd[' || x || "
               "']: Accepted publickey for user' || (x % 100) FROM generate_series(1, %2) AS x")
        .arg(QString::fromLatin1(COLUMNS))
        .arg(nRows);
}

} // namespace SyslogBenchRows
