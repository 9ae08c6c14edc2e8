// Private to platform/odbc: data sources on the SQLite3 ODBC driver, opened through SQLite's own
// API (Database.h says when). What the connection answers and how it stores values follow the
// driver, so that files written here and through the driver are the same to every reader.
#pragma once

#include "platform/odbc/Backend.h"
#include "platform/odbc/DBException.h"

#include <QHash>
#include <QString>

#include <chrono>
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

struct CHOICE
{
    // Set when the connection goes through SQLite's API.
    std::optional<TARGET> target;
    // Otherwise the connect string for the driver manager (without our own keyword).
    QString strOdbcConnect;
};

// Reads the connect string ("DSN=x;..." or "Driver=y;...") and the data source's attributes in
// odbc.ini.
CHOICE Choose(const QString& strConnect);

// The statement as SQLite takes it: the ODBC escapes that the driver understands ({ ts '...' },
// { d '...' }, { t '...' }, { fn ... }, { oj ... }) are replaced by their contents.
QString TranslateEscapes(const QString& strSQL);

// A failure as the driver reports it: SQLSTATE HY000, SQLite's result code as the native code,
// origin "[SQLite]".
CDBException Error(int nNative, const QString& strMessage);

} // namespace SqliteNative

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

private:
    explicit CSqliteConnection(const SqliteNative::TARGET& target) : m_target(target) {}
    static int BusyHandler(void* pConnection, int nCount);

    SqliteNative::TARGET m_target;
    sqlite3* m_pDb = nullptr;
    bool m_bAutoCommit = true;
    std::chrono::steady_clock::time_point m_busySince;
    // Prepared statements by their text, while no statement object uses them.
    QHash<QString, sqlite3_stmt*> m_idle;
};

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
    void BindParameters(std::span<const Odbc::FieldValue> aValues) override;
    void BindParameters(std::span<const CNewRow> rows) override;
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

private:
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
    // The result is kept in blocks that are never moved and are used again by the next run: one
    // large buffer would be copied as it grows, and fresh pages cost more than the copy.
    struct BYTE_BLOCK
    {
        std::unique_ptr<char[]> p;
        size_t nSize = 0;
    };

    void ReleaseStatement();
    void AddParameter(const Odbc::FieldValue& value);
    void BindAll();
    void RunMany();
    void ReadRow();
    const VALUE& Column(int nColumn) const;
    static const char* Bytes(const VALUE& value) { return value.p; }
    const char* StoreBytes(const char* p, int nLength);
    // A number's text as SQLite writes it (what the driver reads from a number column).
    static std::string NumberText(const VALUE& value);

    CSqliteConnection& m_connection;
    sqlite3_stmt* m_pStmt = nullptr;
    QString m_strSQL;
    bool m_bMore = false;

    std::vector<VALUE> m_aParameters;
    std::string m_parameterBytes;

    // The whole result, read at Execute as the driver reads it: the statement ends at once and
    // holds no lock while the rows are walked.
    std::vector<std::vector<VALUE>> m_valueBlocks;
    std::vector<BYTE_BLOCK> m_byteBlocks;
    size_t m_nValueBlock = 0; // where the next row goes
    size_t m_nValueFill = 0;
    size_t m_nByteBlock = 0;
    size_t m_nByteFill = 0;
    size_t m_nReadBlock = 0; // where the next row to fetch lies
    size_t m_nReadOffset = 0;
    int m_nColumns = 0;
    size_t m_nRows = 0;
    size_t m_nNext = 0;
    const VALUE* m_pRow = nullptr;
    long long m_nChanges = 0;
};
