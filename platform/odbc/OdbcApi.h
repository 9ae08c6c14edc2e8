// Private to platform/odbc: the driver manager's headers and the statement wrapper that the
// connection and the recordsets share.
#pragma once

// Our Windows types first: the driver manager's headers define BOOL as a macro, which would
// break the type's declaration, and their DWORD is the same type as ours.
#include "platform/win32/Win32Types.h"

// The driver manager calls its timestamp TIMESTAMP_STRUCT too; OdbcTypes.h holds ours, with the
// same layout, so the driver manager's gets another name here.
#define tagTIMESTAMP_STRUCT tagOdbcManagerTimestamp
#define TIMESTAMP_STRUCT OdbcManagerTimestamp
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#undef TIMESTAMP_STRUCT
#undef tagTIMESTAMP_STRUCT
#undef BOOL

#include "platform/files/SharedFiles.h"
#include "platform/odbc/Backend.h"
#include "platform/odbc/DBException.h"
#include "platform/odbc/FieldValue.h"
#include "platform/odbc/OdbcTypes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <span>
#include <vector>

static_assert(sizeof(TIMESTAMP_STRUCT) == sizeof(SQL_TIMESTAMP_STRUCT));
static_assert(offsetof(TIMESTAMP_STRUCT, fraction) == offsetof(SQL_TIMESTAMP_STRUCT, fraction));
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

class CDatabase;
class CSqlDialect;

namespace Odbc {

// The exception for a failed call on a handle, with every diagnostic record of the handle.
CDBException MakeException(SQLRETURN nRetCode, SQLSMALLINT nHandleType, SQLHANDLE hHandle);
// Throws unless nRetCode is a success.
void Check(SQLRETURN nRetCode, SQLSMALLINT nHandleType, SQLHANDLE hHandle);

inline const SQLWCHAR* Wide(const QString& str)
{
    return reinterpret_cast<const SQLWCHAR*>(str.utf16());
}

} // namespace Odbc

// A connection through the driver manager.
class COdbcConnection : public CBackendConnection
{
public:
    // Connects within the login timeout; nothing when the connect string would need a dialog.
    // Every other failure throws.
    static std::unique_ptr<COdbcConnection> Connect(const QString& strConnect, DWORD dwLoginTimeout,
                                                    const CDatabase& database);
    ~COdbcConnection() override;

    SQLHDBC Handle() const { return m_hDbc; }
    const CDatabase& Database() const { return m_database; }
    // Keeps the hold on the store that the connection was made to until it is closed.
    void KeepStoreHold(SharedFiles::CStoreHold hold) { m_storeHold = std::move(hold); }

    std::unique_ptr<CBackendStatement> NewStatement() override;
    QString GetInfoText(unsigned short nInfoType) const override;
    bool SupportsFunction(unsigned short nFunctionId) const override;
    bool IsConnectionDead() const override;
    bool SetAutoCommit(bool bOn) override;
    bool CanTransact() const override;
    bool EndTransaction(bool bCommit) override;
    int RowsPerInsert(int nColumns) const override;

private:
    explicit COdbcConnection(const CDatabase& database) : m_database(database) {}

    const CDatabase& m_database;
    SQLHENV m_hEnv = SQL_NULL_HENV;
    SQLHDBC m_hDbc = SQL_NULL_HDBC;
    bool m_bConnected = false;
    // Given up after the connection is closed (a member outlives the destructor's body).
    SharedFiles::CStoreHold m_storeHold;
};

// A statement handle on an open connection, freed with the object.
class COdbcStatement : public CBackendStatement
{
public:
    explicit COdbcStatement(COdbcConnection& connection);
    ~COdbcStatement() override;
    COdbcStatement(const COdbcStatement&) = delete;
    COdbcStatement& operator=(const COdbcStatement&) = delete;

    SQLHSTMT Handle() const { return m_hStmt; }

    // Runs a statement (through the connection's dialect), with the parameters bound before.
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

    void Check(SQLRETURN nRetCode) const { Odbc::Check(nRetCode, SQL_HANDLE_STMT, m_hStmt); }

private:
    const CSqlDialect& Dialect() const;
    bool GetTextUtf16(SQLUSMALLINT nColumn, QString& strValue, qsizetype nMaxLength);
    // The units that the first piece of a text column is read in: the column's size as the driver
    // describes it, asked once per result.
    qsizetype ColumnTextUnits(SQLUSMALLINT nColumn);
    // A new result: its columns are asked again.
    void ForgetColumns();
    bool GetTextUtf8(SQLUSMALLINT nColumn, QString& strValue, qsizetype nMaxLength);
    // Runs a catalog call until the driver has finished it, then raises its failure.
    template <typename Call> void RunCatalogCall(Call call);

    COdbcConnection& m_connection;
    SQLHSTMT m_hStmt = SQL_NULL_HSTMT;
    // The read buffers of texts, kept between rows and results.
    std::vector<SQLWCHAR> m_textBuffer;
    std::vector<qsizetype> m_anColumnUnits; // 0 while not asked
    QByteArray m_utf8Buffer;
    struct PARAMETER_TYPE
    {
        SQLSMALLINT nCType = SQL_C_SLONG;
        SQLSMALLINT nSqlType = SQL_INTEGER;
        SQLULEN nColumnSize = 0;
        SQLSMALLINT nDigits = 0;
        bool operator==(const PARAMETER_TYPE&) const = default;
    };
    struct PARAMETER
    {
        int nLong = 0;
        double dDouble = 0.0;
        TIMESTAMP_STRUCT timestamp{};
        std::vector<char> buffer; // texts (UTF-16) and bytes
        SQLLEN nIndicator = 0;
        // As bound to the driver; nothing yet while pBoundData is null.
        SQLPOINTER pBoundData = nullptr;
        PARAMETER_TYPE boundType;
    };

    // Binding copies the values, in order, into the statement's own parameter buffers: a buffer for
    // each of nCount parameters, all bound anew when the count changes. A parameter is bound to the
    // driver anew only when its type changes or its value outgrows the buffer, so that running a
    // prepared statement again and again costs a copy of the values.
    void StartParameters(size_t nCount) override;
    void AddParameter(size_t nIndex, const Odbc::FieldValue& value) override;

    // Never resized while bound: the driver holds pointers into it.
    std::vector<PARAMETER> m_aParameters;
};
