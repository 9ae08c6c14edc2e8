// Private to platform/odbc: data sources on the SQLite3 ODBC driver, opened through SQLite's own
// API (Database.h says when). What the connection answers and how it stores values follow the
// driver, so that files written here and through the driver are the same to every reader.
#pragma once

#include "platform/files/SharedFiles.h"
#include "platform/odbc/Backend.h"
#include "platform/odbc/DBException.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace SqliteNative {

// A data source on the SQLite3 driver, with the driver's attributes that apply to it.
struct TARGET
{
    QString strDataSource; // empty for a connect string that names the driver
    QString strDatabase;
    int nTimeoutMs = 100000; // the driver's default busy wait
    QString strSyncPragma;
    QString strJournalMode;
    bool bNoCreate = false;
    bool bForeignKeys = false;
};

// The database file of a data source on the SQLite3 driver.
struct STORE_FILE
{
    QString strDatabase;
    bool bNoCreate = false;
};

struct CHOICE
{
    // Set when the connection goes through SQLite's API.
    std::optional<TARGET> target;
    // Otherwise the connect string for the driver manager (without our own keyword).
    QString strOdbcConnect;
    // The file the SQLite3 driver opens, when the connection goes through it to a named database.
    std::optional<STORE_FILE> driverStore;
};

// Reads the connect string ("DSN=x;..." or "Driver=y;...") and the data source's attributes in
// odbc.ini.
CHOICE Choose(const QString& strConnect);

// Makes the connection (connect gives ERROR_SUCCESS when it made one) to a database file, on SQLite's
// API or through the driver alike. A database in the machine root is one of the programs' stores:
// made with the store's mode and narrowed at first use, and held for the connection by hold.
DWORD ConnectToDatabaseFile(const STORE_FILE& file, const std::function<DWORD()>& connect,
                            SharedFiles::CStoreHold& hold);

// The statement as SQLite takes it: the ODBC escapes that the driver understands ({ ts '...' },
// { d '...' }, { t '...' }, { fn ... }, { oj ... }) are replaced by their contents.
QString TranslateEscapes(const QString& strSQL);

// A failure as the driver reports it: SQLSTATE HY000, SQLite's result code as the native code,
// origin "[SQLite]".
CDBException Error(int nNative, const QString& strMessage);

// A value as SQLite types it: a parameter to bind, or a column of a result row. Texts and bytes
// lie in a byte store beside the values (texts in UTF-8 with a terminating zero): a parameter's
// at an offset, a column's at an address.
struct VALUE
{
    int nType = 0; // SQLITE_INTEGER ... SQLITE_NULL
    int nLength = 0;
    union {
        long long n;
        double d;
        size_t nOffset;
        const char* p;
    };
};

// Rows copied out of a statement, one after another. Texts and bytes go into blocks that never
// move, so a row stays where it is while more rows are added. Cleared, the store keeps its room:
// a row costs a copy into memory already in use, never fresh pages.
class CRowStore
{
public:
    // Appends the statement's current row of nColumns values.
    void AppendRow(sqlite3_stmt* pStmt, int nColumns);
    const VALUE* Row(size_t nRow, int nColumns) const { return m_aValues.data() + nRow * size_t(nColumns); }
    // Forgets the rows, keeping the room.
    void Clear();
    // Gives back room beyond what a statement usually needs.
    void Trim();

private:
    struct BYTE_BLOCK
    {
        std::unique_ptr<char[]> p;
        size_t nSize = 0;
    };

    // Room for nBytes in one block.
    char* Reserve(size_t nBytes);

    std::vector<VALUE> m_aValues;
    size_t m_nValues = 0; // in use
    std::vector<BYTE_BLOCK> m_blocks;
    size_t m_nBlock = 0; // where the next bytes go
    size_t m_nFill = 0;
};

} // namespace SqliteNative

class CSqliteStatement;

class CSqliteConnection : public CBackendConnection
{
public:
    // Throws CDBException as the driver fails ("connect failed") when the file cannot be opened.
    static std::unique_ptr<CSqliteConnection> Open(const SqliteNative::TARGET& target);
    ~CSqliteConnection() override;
    CSqliteConnection(const CSqliteConnection&) = delete;
    CSqliteConnection& operator=(const CSqliteConnection&) = delete;

    std::unique_ptr<CBackendStatement> NewStatement() override;
    QString GetInfoText(unsigned short nInfoType) const override;
    bool SupportsFunction(unsigned short nFunctionId) const override;
    bool IsConnectionDead() const override { return false; }
    bool SetAutoCommit(bool bOn) override;
    bool CanTransact() const override { return true; }
    bool EndTransaction(bool bCommit) override;
    int RowsPerInsert(int nColumns) const override;

    sqlite3* Handle() const { return m_pDb; }

    // A prepared statement for the text: a kept one when there is one, else a new one. bMore is set
    // when the text holds further statements after the first; such a statement is not kept.
    sqlite3_stmt* Acquire(const QString& strSQL, bool& bMore);
    // Hands a statement from Acquire back, reset, to be kept for its text.
    void Release(const QString& strSQL, sqlite3_stmt* pStmt, bool bKeep);
    // In manual-commit mode a statement runs inside a transaction, begun before the first one.
    void BeforeStatement();
    // Runs a statement without results; throws on failure.
    void Exec(const char* pSql);
    // The failure of the last call on the connection.
    [[noreturn]] void Fail(int nResult) const;

    // Statements that stand inside their rows, still stepping: each holds the file's read lock.
    void AddReader(CSqliteStatement* pStatement);
    void RemoveReader(CSqliteStatement* pStatement);
    // Before a statement that writes, and before a transaction ends: every statement still stepping
    // reads the rest of its rows now. Its rows stay those of the moment it started, as they are
    // through the driver, and the write is not held back until it ends (a write made while a read
    // is open on the connection is committed only when the read ends).
    void FinishReads();

    // Room for a statement's rows, kept from statement to statement.
    std::unique_ptr<SqliteNative::CRowStore> TakeRowStore();
    void ReturnRowStore(std::unique_ptr<SqliteNative::CRowStore> pStore);

private:
    explicit CSqliteConnection(const SqliteNative::TARGET& target) : m_target(target) {}
    static int BusyHandler(void* pConnection, int nCount);

    SqliteNative::TARGET m_target;
    // A database of the machine root is a store of the programs (SharedFiles.h); released after
    // the connection is closed.
    SharedFiles::CStoreHold m_storeHold;
    sqlite3* m_pDb = nullptr;
    bool m_bAutoCommit = true;
    std::chrono::steady_clock::time_point m_busySince;
    // Prepared statements by their text, while no statement object uses them.
    QHash<QString, sqlite3_stmt*> m_idle;
    std::vector<CSqliteStatement*> m_apReaders;
    std::vector<std::unique_ptr<SqliteNative::CRowStore>> m_apSpareStores;
};

// Rows come as SQLite steps to them: each row is copied into the statement's row store when it is
// fetched, and the statement steps on at once, so that it knows when the rows end and then lets go
// of the file's read lock. A statement whose rows are all read, or a single row, holds no lock
// while the caller works on it.
class CSqliteStatement : public CBackendStatement
{
public:
    explicit CSqliteStatement(CSqliteConnection& connection) : m_connection(connection) {}
    ~CSqliteStatement() override;
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    void ExecDirect(const QString& strSQL) override;
    void Prepare(const QString& strSQL) override;
    void Execute() override;
    void CloseCursor() override;
    bool Fetch() override;
    long long RowCount() override { return m_nChanges; }

    bool GetLong(int nColumn, int& nValue) override;
    bool GetDouble(int nColumn, double& dValue) override;
    bool GetDate(int nColumn, TIMESTAMP_STRUCT& value) override;
    bool GetText(int nColumn, QString& strValue, qsizetype nMaxLength) override;
    bool GetBinary(int nColumn, QByteArray& value, qsizetype nMaxLength) override;

    void TypeInfo(short nSqlType) override;
    void Tables(const std::optional<QString>& strPattern) override;
    void TablePrivileges(const std::optional<QString>& strQualifier, const std::optional<QString>& strOwner,
                         const std::optional<QString>& strTable) override;

    // Steps through the rest of the rows into the row store and ends the statement (for
    // CSqliteConnection::FinishReads). The current row stays current.
    void ReadRemainingRows();

private:
    using VALUE = SqliteNative::VALUE;

    void ReleaseStatement();
    void ClearParameters();
    void StartParameters(size_t) override { ClearParameters(); }
    void AddParameter(size_t nIndex, const Odbc::FieldValue& value) override;
    void BindAll();
    void RunMany();
    // Steps to the next row; at the end, or on a failure (kept for the next Fetch), resets.
    void Step();
    // Resets the statement while it still stands inside its rows.
    void StopStepping();
    SqliteNative::CRowStore& Rows();
    const VALUE& Column(int nColumn) const;
    static const char* Bytes(const VALUE& value) { return value.p; }
    // A number's text as SQLite writes it (what the driver reads from a number column).
    static std::string NumberText(const VALUE& value);

    CSqliteConnection& m_connection;
    sqlite3_stmt* m_pStmt = nullptr;
    QString m_strSQL;
    bool m_bMore = false;

    std::vector<VALUE> m_aParameters;
    std::string m_parameterBytes;

    int m_nColumns = 0;
    // The statement stands on a row that is not in the store yet.
    bool m_bStepping = false;
    // A failure of a step after the first: it ends the rows at the next Fetch.
    std::optional<CDBException> m_failure;
    // The fetched row, and (once ReadRemainingRows ran) the rows after it.
    std::unique_ptr<SqliteNative::CRowStore> m_pRows;
    size_t m_nRows = 0; // in the store
    size_t m_nNext = 0; // the next row of the store to fetch
    const VALUE* m_pRow = nullptr;
    long long m_nChanges = 0;
};
