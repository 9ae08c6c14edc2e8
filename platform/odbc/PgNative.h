// Private to platform/odbc: data sources on psqlODBC, opened through the PostgreSQL client library
// (libpq) with the data source's own connection settings (Database.h says when). Statements,
// values, transactions and failures behave as through the driver: the same session settings, the
// same texts of values, the driver's rollback of a failed statement inside a transaction, its
// failure texts and states. What only the driver can answer (its catalog functions, its type
// list, most SQLGetInfo texts) comes from the driver itself, on a second connection opened when
// first asked.
#pragma once

#include "platform/odbc/Backend.h"
#include "platform/odbc/DBException.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;
class CDatabase;
class COdbcConnection;
class COdbcStatement;

namespace PgNative {

// What the driver does with a transaction when one of its statements fails: psqlODBC's
// "Protocol=7.4-n", statement-level by default.
enum class ErrorRollback
{
    None,        // the server's own way: the transaction is aborted and every statement fails
    Transaction, // the whole transaction is rolled back
    Statement,   // only the failed statement is undone
};

// A data source on psqlODBC, with the settings of it that apply.
struct TARGET
{
    QString strDataSource;    // empty for a connect string that names the driver
    QString strDriverLibrary; // the driver's file, which names the driver in SQLGetInfo
    QString strServer;        // as the data source names it
    // libpq's connection keywords with their values.
    QList<QPair<QByteArray, QByteArray>> parameters;
    ErrorRollback rollback = ErrorRollback::Statement;
    // The connect string for the driver itself, for what only it answers.
    QString strOdbcConnect;
};

struct CHOICE
{
    // Set when the connection goes through the client library.
    std::optional<TARGET> target;
    // Otherwise the connect string for the driver manager (without our own keyword).
    QString strOdbcConnect;
};

// Reads the connect string ("DSN=x;..." or "Driver=y;...") and the data source's attributes in
// odbc.ini.
CHOICE Choose(const QString& strConnect);

// A statement as the server takes it.
struct STATEMENT_TEXT
{
    QByteArray sql;
    // The "?" markers, numbered $1, $2 ... in the text.
    int nMarkers = 0;
    enum class Kind
    {
        Ordinary,
        Savepoint,   // SAVEPOINT, RELEASE, ROLLBACK TO
        Transaction, // BEGIN, START, COMMIT, END, ROLLBACK, ABORT, PREPARE TRANSACTION
    } kind = Kind::Ordinary;
};
// The ODBC escapes that the driver understands ({ ts '...' }, { d '...' }, { t '...' },
// { fn ... }, { oj ... }, { escape '...' }) replaced as it replaces them, and the markers
// numbered; literals, quoted names and comments are left alone.
STATEMENT_TEXT TranslateStatement(const QString& strSQL);

// A text in UTF-8, with backslash, tab and line ends escaped as COPY's text format has them when
// bCopyEscapes.
void AppendUtf8(std::string& out, const QString& strValue, bool bCopyEscapes);

// A failure as the driver reports it: SQL_ERROR, the state, native code and text of the driver.
CDBException Error(const QString& strState, int nNative, const QString& strMessage);

} // namespace PgNative

class CPgConnection : public CBackendConnection
{
public:
    // Throws CDBException as the driver fails ("08001") when the server cannot be reached or
    // refuses the connection.
    static std::unique_ptr<CPgConnection> Open(const PgNative::TARGET& target, DWORD dwLoginTimeout,
                                               const CDatabase& database);
    ~CPgConnection() override;
    CPgConnection(const CPgConnection&) = delete;
    CPgConnection& operator=(const CPgConnection&) = delete;

    std::unique_ptr<CBackendStatement> NewStatement() override;
    QString GetInfoText(unsigned short nInfoType) const override;
    bool SupportsFunction(unsigned short nFunctionId) const override;
    bool IsConnectionDead() const override;
    bool SetAutoCommit(bool bOn) override;
    bool CanTransact() const override { return true; }
    bool EndTransaction(bool bCommit) override;
    int RowsPerInsert(int nColumns) const override;
    bool CopyRows(const QString& strTable, const QStringList& astrColumns,
                  std::span<const CNewRow> rows) override;
    bool StartCopyRows(const QString& strTable, const QStringList& astrColumns,
                       std::span<const CNewRow> rows) override;
    void FinishCopyRows() override;
    bool CanStartCopyRows() const override { return true; }
    bool CopyRowsDone() override;

    // The values of a statement's markers, in the client library's form.
    struct PARAMETERS
    {
        std::vector<unsigned> anTypes; // type oids; 0 lets the server infer the type
        std::vector<const char*> apValues;
        std::vector<int> anLengths;
        std::vector<int> anFormats;
    };
    // Runs a statement with the driver's transaction handling around it and hands over its result
    // (rows, or what the command did); throws its failure. pParameters are the markers' values.
    pg_result* Run(const PgNative::STATEMENT_TEXT& statement, const PARAMETERS* pParameters);
    // The driver itself on the same data source, connected when first needed.
    COdbcConnection& Driver() const;

private:
    CPgConnection(const PgNative::TARGET& target, const CDatabase& database);

    // Sends the statement after the commands that the transaction handling puts before it, and
    // gives the statement's first result. pParameters null: the simple protocol, which takes
    // several statements in one text, as the driver sends a statement without parameters.
    pg_result* Send(const PgNative::STATEMENT_TEXT& statement, const PARAMETERS* pParameters);
    // The commands that go before the statement (the transaction's BEGIN and the statement's
    // savepoint); the query timeout is set at once.
    std::vector<QByteArray> CommandsBefore(PgNative::STATEMENT_TEXT::Kind kind);
    // Undoes what the failed statement did, as the driver does, and throws its failure.
    [[noreturn]] void Fail(pg_result* pResult);
    // The failure of a result, or of the connection when there is no result.
    CDBException Failure(const pg_result* pResult) const;
    // The types of the table's columns, read once for the connection.
    const std::vector<unsigned>& ColumnTypes(const QString& strTarget, const QString& strTable,
                                             const QStringList& astrColumns);
    // The failure of the COPY under way, as Fail.
    [[noreturn]] void FailCopy(pg_result* pResult);
    // A command of our own, which must not fail.
    void Command(const char* pSql);
    // Every result still coming, dropped.
    void Drain();

    PgNative::TARGET m_target;
    const CDatabase& m_database;
    pg_conn* m_pConn = nullptr;
    bool m_bAutoCommit = true;
    // The savepoint before the last statement of a transaction, until the next one replaces it.
    bool m_bStatementSavepoint = false;
    // The column types of the tables that rows were copied into, by "table (columns)".
    QHash<QString, std::vector<unsigned>> m_columnTypes;
    // The COPY whose rows are sent and whose outcome is still to come.
    struct COPY
    {
        QString strTarget;
        bool bBinary = false;
    };
    std::optional<COPY> m_copy;
    // Savepoint commands that go to the server in front of the next statement.
    std::vector<QByteArray> m_deferred;
    // The query timeout the session has, in seconds.
    unsigned long m_nTimeoutInEffect = 0;
    mutable std::unique_ptr<COdbcConnection> m_pDriver;
};

class CPgStatement : public CBackendStatement
{
public:
    explicit CPgStatement(CPgConnection& connection);
    ~CPgStatement() override;
    CPgStatement(const CPgStatement&) = delete;
    CPgStatement& operator=(const CPgStatement&) = delete;

    void ExecDirect(const QString& strSQL) override;
    void Prepare(const QString& strSQL) override;
    void Execute() override;
    void CloseCursor() override;
    bool Fetch() override;
    long long RowCount() override;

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
    void StartParameters(size_t nCount) override;
    void AddParameter(size_t nIndex, const Odbc::FieldValue& value) override;
    // The column's value in the current row; null for NULL.
    const char* Value(int nColumn, int& nLength, unsigned& nType) const;
    // A catalog function of the driver, whose rows the statement then gives.
    COdbcStatement& Catalog();

    CPgConnection& m_connection;
    QString m_strSQL;
    PgNative::STATEMENT_TEXT m_text;
    bool m_bPrepared = false;

    // The markers' values: their texts lie one after another in m_parameterBytes, found by offset
    // until the run, which points at them.
    CPgConnection::PARAMETERS m_parameters;
    std::vector<size_t> m_anOffsets;
    std::vector<bool> m_abNull;
    std::string m_parameterBytes;

    pg_result* m_pResult = nullptr;
    int m_nRows = 0;
    int m_nRow = -1;
    std::vector<unsigned> m_anColumnTypes;
    std::unique_ptr<COdbcStatement> m_pCatalog;
};
