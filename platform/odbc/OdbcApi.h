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

#include "platform/odbc/DBException.h"
#include "platform/odbc/FieldValue.h"
#include "platform/odbc/OdbcTypes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

static_assert(sizeof(TIMESTAMP_STRUCT) == sizeof(SQL_TIMESTAMP_STRUCT));
static_assert(offsetof(TIMESTAMP_STRUCT, fraction) == offsetof(SQL_TIMESTAMP_STRUCT, fraction));
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

class CDatabase;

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

// A statement handle on an open connection, freed with the object.
class COdbcStatement
{
public:
    explicit COdbcStatement(CDatabase& database);
    ~COdbcStatement();
    COdbcStatement(const COdbcStatement&) = delete;
    COdbcStatement& operator=(const COdbcStatement&) = delete;

    SQLHSTMT Handle() const { return m_hStmt; }

    // Runs a statement (through the connection's dialect), with the parameters bound before.
    void ExecDirect(const QString& strSQL);
    // The same in two steps: the statement once, then runs with the parameters bound each time.
    void Prepare(const QString& strSQL);
    void Execute();
    // Binds the values as the statement's parameters, in order. They must stay unchanged until
    // the statement has run.
    void BindParameters(const std::vector<Odbc::FieldValue>& aValues);
    // Ends the current result so that the statement can run again.
    void CloseCursor();
    // FALSE at the end of the rows.
    bool Fetch();
    SQLLEN RowCount();

    void Check(SQLRETURN nRetCode) const { Odbc::Check(nRetCode, SQL_HANDLE_STMT, m_hStmt); }

private:
    CDatabase& m_database;
    SQLHSTMT m_hStmt = SQL_NULL_HSTMT;
    std::vector<SQLLEN> m_anIndicators;
};
