// The engine's own path beside ours: a libpq connection straight to the database of a PostgreSQL
// test data source (scripts/with-test-servers.sh names the server).
#pragma once

#include "platform/odbc/Database.h"

#include <QString>

#include <libpq-fe.h>

#include <stdexcept>

namespace LibpqConnection {

// Throws with libpq's message when the connection fails; the caller PQfinish-es it.
inline PGconn* Open(const QString& strDsn)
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
    if (PQstatus(pConn) != CONNECTION_OK) {
        const std::runtime_error error(PQerrorMessage(pConn));
        PQfinish(pConn);
        throw error;
    }
    return pConn;
}

} // namespace LibpqConnection
