// One ODBC connection (the class library's CDatabase, on unixODBC's wide functions).
//
// Every failure throws CDBException. Without a window system there is never a dialog: a
// connect string that lacks something fails instead of prompting.
//
// A data source on the SQLite3 ODBC driver (libsqlite3odbc) is opened through SQLite's own API on
// the data source's database file instead of through the driver: statements are prepared once
// and kept for the connection, values are bound and read in their own types. The file, its stored
// forms and the answers that the connection gives (catalog, type information, SQLGetInfo texts,
// errors) stay those of the driver, so the file stays an ODBC data source for every other
// program. The driver's attributes Database, Timeout, SyncPragma, NoCreat, FKSupport and
// JournalMode are honoured; a data source that sets another of the driver's options (StepAPI,
// NoTXN, BigInt, JDConv, LoadExt, NoWCHAR, ShortNames, LongNames, OEMCP, Tracefile) goes through
// the driver. The driver is used for every SQLite data source when
//   - the connect string, or the data source in odbc.ini, says "NativeSqlite=0", or
//   - the environment variable TARVEX_SQLITE_PATH is "odbc" (and neither says NativeSqlite=1).
//
// A data source on psqlODBC is opened through the PostgreSQL client library (libpq) with the data
// source's Servername, Port, Database, Username, Password and SSLmode (a missing password is
// looked up in ~/.pgpass, as the driver does), and behaves as through the driver: the same texts
// of values, the driver's session settings and its rollback of a failed statement within a
// transaction (Protocol=7.4-n), its failure texts. The driver itself answers its catalog
// functions and type list, on a second connection opened when first asked. A data source that
// sets another of the driver's options to something that changes what it does (UseDeclareFetch,
// ReadOnly, ConnSettings, pqopt ...) goes through the driver, and so does every PostgreSQL data
// source when
//   - the connect string, or the data source in odbc.ini, says "NativePg=0", or
//   - the environment variable TARVEX_PG_PATH is "odbc" (and neither says NativePg=1).
//
// Every PostgreSQL connection, on either path, turns standard_conforming_strings on for its session
// when it opens (CSqlDialect::SessionSetupStatement), so that a backslash in a plain literal is
// itself whatever the server's configuration or the login's options say.
#pragma once

#include "platform/odbc/DBException.h"
#include "platform/odbc/FieldValue.h"
#include "platform/odbc/OdbcTypes.h"
#include "platform/odbc/SqlDialect.h"
#include "platform/win32/Win32Types.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

class CBackendConnection;
class CRecordset;

class CDatabase
{
public:
    enum DbOpenOptions : DWORD
    {
        openExclusive = 0x0001,
        openReadOnly = 0x0002,
        // Accepted and ignored: reads are forward-only statements, which every driver supports.
        useCursorLib = 0x0004,
        noOdbcDialog = 0x0008,
        forceOdbcDialog = 0x0010,
    };

    CDatabase();
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Connects with a connect string ("DSN=x;UID=u;...", an "ODBC;" in front is dropped) within
    // the login timeout. TRUE when connected; a connect string that only a dialog could complete
    // gives FALSE; every other failure throws.
    virtual BOOL OpenEx(const QString& strConnect, DWORD dwOptions = 0);
    // Ends the connection; a transaction still open is rolled back. Harmless when closed.
    virtual void Close();
    BOOL IsOpen() const;
    // Whether the driver knows the open connection to be lost (the server ended it, the network
    // went away); only a statement that failed tells it so. FALSE when closed, and always for a
    // file opened through SQLite's API.
    bool IsConnectionDead() const;
    // Whether the connection goes through SQLite's own API rather than an ODBC driver.
    bool IsNativeSqlite() const;
    // Whether the connection goes through the PostgreSQL client library rather than psqlODBC.
    bool IsNativePostgres() const;

    // Seconds; 0 waits as long as the driver does. Set them before OpenEx; the query timeout
    // applies to every statement opened afterwards.
    void SetLoginTimeout(DWORD nSeconds) { m_dwLoginTimeout = nSeconds; }
    void SetQueryTimeout(DWORD nSeconds) { m_dwQueryTimeout = nSeconds; }
    DWORD GetLoginTimeout() const { return m_dwLoginTimeout; }
    DWORD GetQueryTimeout() const { return m_dwQueryTimeout; }

    // The connect string given to OpenEx.
    const QString& GetConnect() const { return m_strConnect; }
    // SQL_DATABASE_NAME of the connection.
    QString GetDatabaseName() const;
    // A text answer of SQLGetInfo (SQL_DBMS_NAME, SQL_DRIVER_NAME ...); empty when there is
    // none or the connection is closed.
    QString GetInfoText(unsigned short nInfoType) const;
    // Whether the driver has an ODBC function (SQLGetFunctions, with the function's SQL_API_
    // number); FALSE when the question fails or the connection is closed.
    BOOL SupportsFunction(unsigned short nFunctionId) const;
    // The dialect of the connected system.
    const CSqlDialect& GetDialect() const { return *m_pDialect; }

    // Runs a statement that returns no rows.
    void ExecuteSQL(const QString& strSQL);
    // The same with a value for each "?" of the statement, in order, bound as a parameter. Returns
    // the rows that an INSERT, UPDATE or DELETE changed.
    long long ExecuteSQL(const QString& strSQL, std::span<const Odbc::FieldValue> aParameters);

    // Transactions: autocommit off, then the statements, then CommitTrans or Rollback, which
    // end the transaction and switch autocommit back on.
    // The connection's autocommit attribute; FALSE when the driver refused it.
    BOOL SetAutoCommit(bool bOn);
    BOOL CanTransact() const;
    BOOL BeginTrans();
    // FALSE when the commit failed (the work is then rolled back by the server) or no
    // connection is open.
    BOOL CommitTrans();
    BOOL Rollback();
    bool IsInTransaction() const { return m_bInTransaction; }

private:
    friend class CRecordset;

    CBackendConnection& Backend() const;
    // Runs the dialect's session setup on the new connection; closes it and throws when that fails.
    void SetUpSession();

    std::unique_ptr<CBackendConnection> m_pConnection;
    bool m_bInTransaction = false;
    DWORD m_dwLoginTimeout = 15;
    DWORD m_dwQueryTimeout = 15;
    QString m_strConnect;
    const CSqlDialect* m_pDialect;
    // Recordsets open on this connection; closing the connection closes them first.
    std::vector<CRecordset*> m_apRecordsets;
};
