#include "platform/odbc/OdbcApi.h"

#include "platform/odbc/Database.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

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
        m_database.GetDialect(), strSQL,
        [this](SQLCHAR* p, SQLINTEGER n) { return SQLExecDirect(m_hStmt, p, n); },
        [this](SQLWCHAR* p, SQLINTEGER n) { return SQLExecDirectW(m_hStmt, p, n); });
    // A statement that changes no row ends with SQL_NO_DATA, which is no failure.
    if (rc != SQL_NO_DATA)
        Check(rc);
}

void COdbcStatement::Prepare(const QString& strSQL)
{
    Check(CallWithText(
        m_database.GetDialect(), strSQL,
        [this](SQLCHAR* p, SQLINTEGER n) { return SQLPrepare(m_hStmt, p, n); },
        [this](SQLWCHAR* p, SQLINTEGER n) { return SQLPrepareW(m_hStmt, p, n); }));
}

void COdbcStatement::Execute()
{
    const SQLRETURN rc = SQLExecute(m_hStmt);
    if (rc != SQL_NO_DATA)
        Check(rc);
}

void COdbcStatement::BindParameters(std::span<const Odbc::FieldValue> aValues)
{
    PrepareParameters(aValues.size());
    for (size_t i = 0; i < aValues.size(); ++i)
        BindParameter(i, aValues[i]);
}

void COdbcStatement::BindParameters(std::span<const CNewRow> rows)
{
    size_t nCount = 0;
    for (const CNewRow& row : rows)
        nCount += row.size();
    PrepareParameters(nCount);
    size_t i = 0;
    for (const CNewRow& row : rows) {
        for (const Odbc::FieldValue& value : row)
            BindParameter(i++, value);
    }
}

void COdbcStatement::PrepareParameters(size_t nCount)
{
    if (nCount == m_aParameters.size())
        return;
    // The buffers move: every parameter is bound anew.
    SQLFreeStmt(m_hStmt, SQL_RESET_PARAMS);
    m_aParameters.clear();
    m_aParameters.resize(nCount);
}

void COdbcStatement::BindParameter(size_t nIndex, const Odbc::FieldValue& value)
{
    using Odbc::FieldKind;
    PARAMETER& parameter = m_aParameters[nIndex];
    PARAMETER_TYPE type;
    SQLPOINTER pData = nullptr;
    SQLLEN nBufferLength = 0;
    SQLLEN nLength = 0;
    const void* pBytes = nullptr; // the value, for texts and bytes
    switch (value.kind) {
    case FieldKind::Long:
        parameter.nLong = std::get<int>(value.value);
        pData = &parameter.nLong;
        break;
    case FieldKind::Double:
        type = {SQL_C_DOUBLE, SQL_DOUBLE, 0, 0};
        parameter.dDouble = std::get<double>(value.value);
        pData = &parameter.dDouble;
        break;
    case FieldKind::Date:
        type = {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3};
        parameter.timestamp = std::get<TIMESTAMP_STRUCT>(value.value);
        pData = &parameter.timestamp;
        nBufferLength = nLength = sizeof(TIMESTAMP_STRUCT);
        break;
    case FieldKind::Text: {
        const QString& str = std::get<QString>(value.value);
        // Sizes in steps rather than each text's own: the parameter's type stays the same from
        // row to row, so that it is not bound again, nor the statement prepared again by the
        // driver.
        const SQLULEN nSize = str.size() <= 255 ? 255 : str.size() <= 4000 ? 4000 : SQLULEN(str.size());
        type = {SQL_C_WCHAR, SQLSMALLINT(str.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR), nSize, 0};
        pBytes = str.utf16();
        nLength = SQLLEN(str.size() * sizeof(SQLWCHAR));
        break;
    }
    case FieldKind::Binary: {
        const QByteArray& bytes = std::get<QByteArray>(value.value);
        type = {SQL_C_BINARY, SQL_LONGVARBINARY, std::max<SQLULEN>(1, bytes.size()), 0};
        pBytes = bytes.constData();
        nLength = SQLLEN(bytes.size());
        break;
    }
    }
    if (pBytes) {
        // Room for one more character, so that an empty value has a buffer too.
        if (parameter.buffer.size() < size_t(nLength) + sizeof(SQLWCHAR))
            parameter.buffer.resize(
                std::max(size_t(nLength) + sizeof(SQLWCHAR), parameter.buffer.size() * 2));
        std::memcpy(parameter.buffer.data(), pBytes, size_t(nLength));
        pData = parameter.buffer.data();
        nBufferLength = SQLLEN(parameter.buffer.size());
    }
    parameter.nIndicator = value.bNull ? SQL_NULL_DATA : nLength;
    if (parameter.pBoundData == pData && parameter.boundType == type)
        return;
    Check(SQLBindParameter(m_hStmt, SQLUSMALLINT(nIndex + 1), SQL_PARAM_INPUT, type.nCType, type.nSqlType,
                           type.nColumnSize, type.nDigits, pData, nBufferLength, &parameter.nIndicator));
    parameter.pBoundData = pData;
    parameter.boundType = type;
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
