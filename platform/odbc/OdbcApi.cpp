#include "platform/odbc/OdbcApi.h"

#include "platform/odbc/Database.h"

#include <QStringList>

#include <algorithm>

namespace Odbc {

namespace {

// The "[vendor][component]" prefix of a driver message.
qsizetype OriginLength(const QString& strMessage)
{
    qsizetype n = 0;
    while (n < strMessage.size() && strMessage[n] == u'[') {
        const qsizetype nClose = strMessage.indexOf(u']', n);
        if (nClose < 0)
            break;
        n = nClose + 1;
    }
    return n;
}

} // namespace

CDBException MakeException(SQLRETURN nRetCode, SQLSMALLINT nHandleType, SQLHANDLE hHandle)
{
    QStringList astrErrors, astrStates;
    QString strFirstState;
    for (SQLSMALLINT nRecord = 1; hHandle != SQL_NULL_HANDLE; ++nRecord) {
        SQLWCHAR szState[6] = {};
        SQLINTEGER nNative = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLSMALLINT nLength = 0;
        SQLRETURN rc = SQLGetDiagRecW(nHandleType, hHandle, nRecord, szState, &nNative, message.data(),
                                      SQLSMALLINT(message.size()), &nLength);
        if (rc == SQL_SUCCESS_WITH_INFO && nLength >= SQLSMALLINT(message.size())) {
            message.resize(size_t(nLength) + 1);
            rc = SQLGetDiagRecW(nHandleType, hHandle, nRecord, szState, &nNative, message.data(),
                                SQLSMALLINT(message.size()), &nLength);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString strState = QString::fromUtf16(reinterpret_cast<const char16_t*>(szState), 5);
        QString strMessage = QString::fromUtf16(reinterpret_cast<const char16_t*>(message.data()),
                                                std::min<qsizetype>(nLength, message.size() - 1));
        while (strMessage.endsWith(u'\n'))
            strMessage.chop(1);
        const qsizetype nOrigin = OriginLength(strMessage);
        if (strFirstState.isEmpty())
            strFirstState = strState;
        astrErrors.append(strMessage.mid(nOrigin));
        astrStates.append(QStringLiteral("State:%1,Native:%2,Origin:%3")
                              .arg(strState)
                              .arg(nNative)
                              .arg(strMessage.left(nOrigin)));
    }
    if (astrErrors.isEmpty())
        astrErrors.append(QStringLiteral("ODBC call failed with return code %1").arg(nRetCode));
    return CDBException(nRetCode, astrErrors.join(u'\n'), astrStates.join(u'\n'), strFirstState);
}

void Check(SQLRETURN nRetCode, SQLSMALLINT nHandleType, SQLHANDLE hHandle)
{
    if (!SQL_SUCCEEDED(nRetCode))
        throw MakeException(nRetCode, nHandleType, hHandle);
}

} // namespace Odbc

COdbcStatement::COdbcStatement(CDatabase& database) : m_database(database)
{
    if (!database.IsOpen())
        throw CDBException(CDBException::DB_ERROR_NO_CONNECTION,
                           QStringLiteral("The connection is not open"));
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, database.m_hDbc, &m_hStmt);
    Odbc::Check(rc, SQL_HANDLE_DBC, database.m_hDbc);
    // Drivers that cannot time out statements say so here; the statement runs all the same.
    SQLSetStmtAttrW(m_hStmt, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(database.GetQueryTimeout())), 0);
}

COdbcStatement::~COdbcStatement()
{
    if (m_hStmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_hStmt);
}

namespace {

// Runs SQLExecDirect or SQLPrepare on the statement's text as the system takes it.
template <typename Narrow, typename Wide>
SQLRETURN CallWithText(const CSqlDialect& dialect, const QString& strSQL, Narrow narrow, Wide wide)
{
    const QString strText = dialect.TranslateSql(strSQL);
    if (dialect.GetDbms() == CSqlDialect::Dbms::Sqlite) {
        // The SQLite driver has no wide entry points, and the driver manager would narrow the
        // text to the locale's character set; the driver reads UTF-8.
        QByteArray utf8 = strText.toUtf8();
        return narrow(reinterpret_cast<SQLCHAR*>(utf8.data()), SQLINTEGER(utf8.size()));
    }
    return wide(const_cast<SQLWCHAR*>(Odbc::Wide(strText)), SQLINTEGER(strText.size()));
}

} // namespace

void COdbcStatement::ExecDirect(const QString& strSQL)
{
    const SQLRETURN rc = CallWithText(
        m_database.GetDialect(), strSQL, [this](SQLCHAR* p, SQLINTEGER n) { return SQLExecDirect(m_hStmt, p, n); },
        [this](SQLWCHAR* p, SQLINTEGER n) { return SQLExecDirectW(m_hStmt, p, n); });
    // A statement that changes no row ends with SQL_NO_DATA, which is no failure.
    if (rc != SQL_NO_DATA)
        Check(rc);
}

void COdbcStatement::Prepare(const QString& strSQL)
{
    Check(CallWithText(
        m_database.GetDialect(), strSQL, [this](SQLCHAR* p, SQLINTEGER n) { return SQLPrepare(m_hStmt, p, n); },
        [this](SQLWCHAR* p, SQLINTEGER n) { return SQLPrepareW(m_hStmt, p, n); }));
}

void COdbcStatement::Execute()
{
    const SQLRETURN rc = SQLExecute(m_hStmt);
    if (rc != SQL_NO_DATA)
        Check(rc);
}

void COdbcStatement::BindParameters(const std::vector<Odbc::FieldValue>& aValues)
{
    using Odbc::FieldKind;
    SQLFreeStmt(m_hStmt, SQL_RESET_PARAMS);
    m_anIndicators.assign(aValues.size(), 0);
    for (size_t i = 0; i < aValues.size(); ++i) {
        const Odbc::FieldValue& field = aValues[i];
        SQLLEN& nIndicator = m_anIndicators[i];
        SQLSMALLINT nCType = SQL_C_SLONG, nSqlType = SQL_INTEGER, nDigits = 0;
        SQLULEN nColumnSize = 0;
        SQLPOINTER pData = nullptr;
        SQLLEN nBufferLength = 0;
        switch (field.kind) {
        case FieldKind::Long:
            pData = const_cast<int*>(&std::get<int>(field.value));
            break;
        case FieldKind::Double:
            nCType = SQL_C_DOUBLE;
            nSqlType = SQL_DOUBLE;
            pData = const_cast<double*>(&std::get<double>(field.value));
            break;
        case FieldKind::Date:
            nCType = SQL_C_TYPE_TIMESTAMP;
            nSqlType = SQL_TYPE_TIMESTAMP;
            nColumnSize = 23;
            nDigits = 3;
            pData = const_cast<TIMESTAMP_STRUCT*>(&std::get<TIMESTAMP_STRUCT>(field.value));
            nBufferLength = sizeof(TIMESTAMP_STRUCT);
            break;
        case FieldKind::Text: {
            const QString& str = std::get<QString>(field.value);
            nCType = SQL_C_WCHAR;
            nSqlType = str.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            nColumnSize = std::max<SQLULEN>(1, str.size());
            pData = const_cast<SQLWCHAR*>(Odbc::Wide(str));
            nBufferLength = SQLLEN(str.size() * sizeof(SQLWCHAR));
            nIndicator = nBufferLength;
            break;
        }
        case FieldKind::Binary: {
            const QByteArray& bytes = std::get<QByteArray>(field.value);
            nCType = SQL_C_BINARY;
            nSqlType = SQL_LONGVARBINARY;
            nColumnSize = std::max<SQLULEN>(1, bytes.size());
            pData = const_cast<char*>(bytes.constData());
            nBufferLength = SQLLEN(bytes.size());
            nIndicator = nBufferLength;
            break;
        }
        }
        if (field.bNull)
            nIndicator = SQL_NULL_DATA;
        Check(SQLBindParameter(m_hStmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, nCType, nSqlType, nColumnSize,
                               nDigits, pData, nBufferLength, &nIndicator));
    }
}

void COdbcStatement::CloseCursor()
{
    SQLFreeStmt(m_hStmt, SQL_CLOSE);
}

bool COdbcStatement::Fetch()
{
    const SQLRETURN rc = SQLFetch(m_hStmt);
    if (rc == SQL_NO_DATA)
        return false;
    Check(rc);
    return true;
}

SQLLEN COdbcStatement::RowCount()
{
    SQLLEN nRows = 0;
    Check(SQLRowCount(m_hStmt, &nRows));
    return nRows;
}
