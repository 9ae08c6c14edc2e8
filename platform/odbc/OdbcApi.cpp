#include "platform/odbc/OdbcApi.h"

#include "platform/Locations.h"
#include "platform/odbc/ConnectAttributes.h"
#include "platform/odbc/Database.h"
#include "platform/odbc/SqlDialect.h"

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

namespace {

SQLPOINTER AttrValue(SQLULEN nValue)
{
    return reinterpret_cast<SQLPOINTER>(nValue);
}

// Binary columns are read in pieces of this size while their length is unknown.
constexpr qsizetype BINARY_CHUNK = 1 << 20;

// Catalog patterns: nothing matches every name.
const SQLWCHAR* PatternOrNull(const std::optional<QString>& strPattern)
{
    return strPattern ? Odbc::Wide(*strPattern) : nullptr;
}

SQLSMALLINT PatternLength(const std::optional<QString>& strPattern)
{
    return strPattern ? SQLSMALLINT(SQL_NTS) : SQLSMALLINT(0);
}

} // namespace

// ---- COdbcConnection ------------------------------------------------------------------------------

std::unique_ptr<COdbcConnection> COdbcConnection::Connect(const QString& strConnect, DWORD dwLoginTimeout,
                                                          const CDatabase& database)
{
    Locations::UseOdbcSystemFolder();
    std::unique_ptr<COdbcConnection> pConnection(new COdbcConnection(database));
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &pConnection->m_hEnv))) {
        pConnection->m_hEnv = SQL_NULL_HENV;
        throw CDBException(CDBException::DB_ERROR_NO_CONNECTION,
                           QStringLiteral("The ODBC driver manager could not be initialised"));
    }
    const SQLHENV hEnv = pConnection->m_hEnv;
    Odbc::Check(SQLSetEnvAttr(hEnv, SQL_ATTR_ODBC_VERSION, AttrValue(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV, hEnv);
    Odbc::Check(SQLAllocHandle(SQL_HANDLE_DBC, hEnv, &pConnection->m_hDbc), SQL_HANDLE_ENV, hEnv);
    const SQLHDBC hDbc = pConnection->m_hDbc;
    SQLSetConnectAttrW(hDbc, SQL_ATTR_LOGIN_TIMEOUT, AttrValue(dwLoginTimeout), 0);
    // Never a dialog: there is no window to own it, and the programs run unattended.
    const QString strForDriver = ConnectAttributes::ForDriver(strConnect);
    const SQLRETURN rc =
        SQLDriverConnectW(hDbc, nullptr, const_cast<SQLWCHAR*>(Odbc::Wide(strForDriver)),
                          SQLSMALLINT(strForDriver.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (rc == SQL_NO_DATA)
        return nullptr;
    Odbc::Check(rc, SQL_HANDLE_DBC, hDbc);
    pConnection->m_bConnected = true;
    return pConnection;
}

COdbcConnection::~COdbcConnection()
{
    if (m_hDbc != SQL_NULL_HDBC) {
        if (m_bConnected)
            SQLDisconnect(m_hDbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
    }
    if (m_hEnv != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
}

std::unique_ptr<CBackendStatement> COdbcConnection::NewStatement()
{
    return std::make_unique<COdbcStatement>(*this);
}

QString COdbcConnection::GetInfoText(unsigned short nInfoType) const
{
    std::vector<SQLWCHAR> buffer(1024, 0);
    SQLSMALLINT nBytes = 0;
    SQLRETURN rc =
        SQLGetInfoW(m_hDbc, nInfoType, buffer.data(), SQLSMALLINT(buffer.size() * sizeof(SQLWCHAR)), &nBytes);
    if (rc == SQL_SUCCESS_WITH_INFO && size_t(nBytes) >= buffer.size() * sizeof(SQLWCHAR)) {
        buffer.assign(size_t(nBytes) / sizeof(SQLWCHAR) + 1, 0);
        rc = SQLGetInfoW(m_hDbc, nInfoType, buffer.data(), SQLSMALLINT(buffer.size() * sizeof(SQLWCHAR)),
                         &nBytes);
    }
    if (!SQL_SUCCEEDED(rc))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()));
}

bool COdbcConnection::SupportsFunction(unsigned short nFunctionId) const
{
    // These two ask for whole tables of answers, which would not fit the one answer here.
    if (nFunctionId == SQL_API_ALL_FUNCTIONS || nFunctionId == SQL_API_ODBC3_ALL_FUNCTIONS)
        return false;
    SQLUSMALLINT nSupported = SQL_FALSE;
    const SQLRETURN rc = SQLGetFunctions(m_hDbc, nFunctionId, &nSupported);
    return SQL_SUCCEEDED(rc) && nSupported == SQL_TRUE;
}

bool COdbcConnection::IsConnectionDead() const
{
    SQLUINTEGER nDead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttrW(m_hDbc, SQL_ATTR_CONNECTION_DEAD, &nDead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && nDead == SQL_CD_TRUE;
}

bool COdbcConnection::SetAutoCommit(bool bOn)
{
    return SQL_SUCCEEDED(SQLSetConnectAttrW(m_hDbc, SQL_ATTR_AUTOCOMMIT,
                                            AttrValue(bOn ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0));
}

bool COdbcConnection::CanTransact() const
{
    SQLUSMALLINT nCapable = SQL_TC_NONE;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_hDbc, SQL_TXN_CAPABLE, &nCapable, sizeof(nCapable), nullptr)))
        return false;
    return nCapable != SQL_TC_NONE;
}

bool COdbcConnection::EndTransaction(bool bCommit)
{
    return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_hDbc, bCommit ? SQL_COMMIT : SQL_ROLLBACK));
}

int COdbcConnection::RowsPerInsert(int nColumns) const
{
    return m_database.GetDialect().RowsPerInsert(nColumns);
}

// ---- COdbcStatement -------------------------------------------------------------------------------

COdbcStatement::COdbcStatement(COdbcConnection& connection) : m_connection(connection)
{
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &m_hStmt);
    Odbc::Check(rc, SQL_HANDLE_DBC, connection.Handle());
    // Drivers that cannot time out statements say so here; the statement runs all the same.
    SQLSetStmtAttrW(
        m_hStmt, SQL_ATTR_QUERY_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connection.Database().GetQueryTimeout())), 0);
}

COdbcStatement::~COdbcStatement()
{
    if (m_hStmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_hStmt);
}

const CSqlDialect& COdbcStatement::Dialect() const
{
    return m_connection.Database().GetDialect();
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
    ForgetColumns();
    const SQLRETURN rc = CallWithText(
        Dialect(), strSQL, [this](SQLCHAR* p, SQLINTEGER n) { return SQLExecDirect(m_hStmt, p, n); },
        [this](SQLWCHAR* p, SQLINTEGER n) { return SQLExecDirectW(m_hStmt, p, n); });
    // A statement that changes no row ends with SQL_NO_DATA, which is no failure.
    if (rc != SQL_NO_DATA)
        Check(rc);
}

void COdbcStatement::Prepare(const QString& strSQL)
{
    Check(CallWithText(
        Dialect(), strSQL, [this](SQLCHAR* p, SQLINTEGER n) { return SQLPrepare(m_hStmt, p, n); },
        [this](SQLWCHAR* p, SQLINTEGER n) { return SQLPrepareW(m_hStmt, p, n); }));
}

void COdbcStatement::Execute()
{
    ForgetColumns();
    const SQLRETURN rc = SQLExecute(m_hStmt);
    if (rc != SQL_NO_DATA)
        Check(rc);
}

void COdbcStatement::StartParameters(size_t nCount)
{
    if (nCount == m_aParameters.size())
        return;
    // The buffers move: every parameter is bound anew.
    SQLFreeStmt(m_hStmt, SQL_RESET_PARAMS);
    m_aParameters.clear();
    m_aParameters.resize(nCount);
    // The driver's parameter records sized once: binding them one by one would let a driver grow
    // its arrays a record at a time, copying them for each of a long statement's thousands of
    // parameters. A driver that does not take the count grows them as before.
    for (const SQLINTEGER nDescriptor : {SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_PARAM_DESC}) {
        SQLHDESC hDesc = SQL_NULL_HDESC;
        if (SQL_SUCCEEDED(SQLGetStmtAttr(m_hStmt, nDescriptor, &hDesc, 0, nullptr)) &&
            hDesc != SQL_NULL_HDESC)
            SQLSetDescField(hDesc, 0, SQL_DESC_COUNT, reinterpret_cast<SQLPOINTER>(nCount), 0);
    }
}

void COdbcStatement::AddParameter(size_t nIndex, const Odbc::FieldValue& value)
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
    ForgetColumns();
}

bool COdbcStatement::Fetch()
{
    const SQLRETURN rc = SQLFetch(m_hStmt);
    if (rc == SQL_NO_DATA)
        return false;
    Check(rc);
    return true;
}

long long COdbcStatement::RowCount()
{
    SQLLEN nRows = 0;
    Check(SQLRowCount(m_hStmt, &nRows));
    return nRows;
}

namespace {

// The NULL state of a fixed-size column; SQL_NO_DATA leaves the value as it is.
bool FixedValue(const COdbcStatement& statement, SQLRETURN rc, SQLLEN nIndicator)
{
    if (rc == SQL_NO_DATA)
        return true;
    statement.Check(rc);
    return nIndicator != SQL_NULL_DATA;
}

} // namespace

bool COdbcStatement::GetLong(int nColumn, int& nValue)
{
    SQLLEN nIndicator = 0;
    const SQLRETURN rc =
        SQLGetData(m_hStmt, SQLUSMALLINT(nColumn), SQL_C_SLONG, &nValue, sizeof(int), &nIndicator);
    return FixedValue(*this, rc, nIndicator);
}

bool COdbcStatement::GetDouble(int nColumn, double& dValue)
{
    SQLLEN nIndicator = 0;
    const SQLRETURN rc =
        SQLGetData(m_hStmt, SQLUSMALLINT(nColumn), SQL_C_DOUBLE, &dValue, sizeof(double), &nIndicator);
    return FixedValue(*this, rc, nIndicator);
}

bool COdbcStatement::GetDate(int nColumn, TIMESTAMP_STRUCT& value)
{
    SQLLEN nIndicator = 0;
    const SQLRETURN rc = SQLGetData(m_hStmt, SQLUSMALLINT(nColumn), SQL_C_TYPE_TIMESTAMP, &value,
                                    sizeof(TIMESTAMP_STRUCT), &nIndicator);
    return FixedValue(*this, rc, nIndicator);
}

bool COdbcStatement::GetText(int nColumn, QString& strValue, qsizetype nMaxLength)
{
    // The SQLite driver holds texts as UTF-8: asked for UTF-16 it converts every text into a
    // buffer it allocates; asked for UTF-8 it copies.
    if (Dialect().GetDbms() == CSqlDialect::Dbms::Sqlite)
        return GetTextUtf8(SQLUSMALLINT(nColumn), strValue, nMaxLength);
    return GetTextUtf16(SQLUSMALLINT(nColumn), strValue, nMaxLength);
}

namespace {

// Text columns whose size the driver does not tell are read first into this many units.
constexpr qsizetype UNKNOWN_TEXT_UNITS = 256;
// A column that says it may be larger still starts with this many: few values come near such a size.
constexpr qsizetype MAX_FIRST_TEXT_UNITS = 16384;

} // namespace

qsizetype COdbcStatement::ColumnTextUnits(SQLUSMALLINT nColumn)
{
    if (m_anColumnUnits.size() < nColumn)
        m_anColumnUnits.resize(nColumn, 0);
    qsizetype& nUnits = m_anColumnUnits[nColumn - 1];
    if (nUnits == 0) {
        SQLLEN nLength = 0;
        const SQLRETURN rc =
            SQLColAttributeW(m_hStmt, nColumn, SQL_DESC_LENGTH, nullptr, 0, nullptr, &nLength);
        nUnits = SQL_SUCCEEDED(rc) && nLength > 0 ? std::min<qsizetype>(nLength, MAX_FIRST_TEXT_UNITS)
                                                  : UNKNOWN_TEXT_UNITS;
    }
    return nUnits;
}

void COdbcStatement::ForgetColumns()
{
    m_anColumnUnits.clear();
}

// Read into one buffer per statement, sized from the columns, that only grows: a longer value is
// read on in further pieces into the grown buffer.
bool COdbcStatement::GetTextUtf16(SQLUSMALLINT nColumn, QString& strValue, qsizetype nMaxLength)
{
    const qsizetype nMax = std::max<qsizetype>(1, nMaxLength);
    const auto grow = [this](qsizetype nUnits) {
        if (m_textBuffer.size() < size_t(nUnits))
            m_textBuffer.resize(size_t(nUnits));
    };
    // Units wanted in the buffer so far; each piece ends with a terminating zero after them.
    qsizetype nWant = std::min(nMax, ColumnTextUnits(nColumn));
    grow(nWant + 1);
    qsizetype nRead = 0;
    bool bCut = false;
    for (;;) {
        const qsizetype nRoom = nWant - nRead;
        SQLLEN nIndicator = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt, nColumn, SQL_C_WCHAR, m_textBuffer.data() + nRead,
                                        SQLLEN((nRoom + 1) * qsizetype(sizeof(SQLWCHAR))), &nIndicator);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc);
        if (nIndicator == SQL_NULL_DATA)
            return false;
        // Units that were left before this piece.
        const qsizetype nLeft =
            nIndicator == SQL_NO_TOTAL ? -1 : qsizetype(nIndicator / SQLLEN(sizeof(SQLWCHAR)));
        if (nLeft >= 0 && nLeft <= nRoom) {
            nRead += nLeft;
            break;
        }
        if (rc == SQL_SUCCESS) {
            // The whole rest, of a length not told: up to its terminating zero.
            const SQLWCHAR* pPiece = m_textBuffer.data() + nRead;
            nRead += std::find(pPiece, pPiece + nRoom, SQLWCHAR(0)) - pPiece;
            break;
        }
        // The piece filled its room: the rest follows, up to the field's length.
        const qsizetype nTotal = nLeft >= 0 ? nRead + nLeft : 2 * nWant;
        nRead = nWant;
        if (nRead >= nMax) {
            bCut = true;
            break;
        }
        nWant = std::min(nMax, nTotal);
        grow(nWant + 1);
    }
    qsizetype nLength = nRead;
    // Never keep half of a surrogate pair.
    if (bCut && QChar::isHighSurrogate(m_textBuffer[size_t(nLength) - 1]))
        --nLength;
    // Copied as stored: QString::fromUtf16 would take a leading U+FEFF or U+FFFE for a byte-order mark.
    strValue = QStringView(reinterpret_cast<const char16_t*>(m_textBuffer.data()), nLength).toString();
    return true;
}

// The text is read in pieces, the first one small (the SQLite driver pads the whole buffer it is
// given), and converted here.
bool COdbcStatement::GetTextUtf8(SQLUSMALLINT nColumn, QString& strValue, qsizetype nMaxLength)
{
    constexpr qsizetype FIRST_PIECE = 256;
    const qsizetype nMax = std::max<qsizetype>(1, nMaxLength);
    // A UTF-16 unit takes at most 3 bytes of UTF-8 (a pair of them 4): this many bytes always
    // hold the first nMax units of a longer text.
    const qsizetype nMaxBytes = 3 * nMax;
    QByteArray& bytes = m_utf8Buffer;
    qsizetype nRead = 0;
    qsizetype nWant = std::min(nMaxBytes, FIRST_PIECE);
    for (;;) {
        if (bytes.size() < nRead + nWant + 1)
            bytes.resize(nRead + nWant + 1);
        SQLLEN nIndicator = 0;
        const SQLRETURN rc =
            SQLGetData(m_hStmt, nColumn, SQL_C_CHAR, bytes.data() + nRead, SQLLEN(nWant + 1), &nIndicator);
        if (rc == SQL_NO_DATA) {
            if (nRead == 0) {
                strValue.clear();
                return true;
            }
            break;
        }
        Check(rc);
        if (nIndicator == SQL_NULL_DATA)
            return false;
        if (rc == SQL_SUCCESS) {
            nRead += std::min<qsizetype>(nIndicator, nWant);
            break;
        }
        // The piece filled the buffer (less its terminating zero); the indicator tells what was
        // left before it.
        nRead += nWant;
        if (nRead >= nMaxBytes)
            break;
        const qsizetype nLeft = nIndicator == SQL_NO_TOTAL ? FIRST_PIECE : qsizetype(nIndicator) - nWant;
        nWant = std::min(std::max<qsizetype>(nLeft, 1), nMaxBytes - nRead);
    }
    Odbc::AssignTextFromUtf8(strValue, QByteArrayView(bytes.constData(), nRead));
    Odbc::CutText(strValue, nMax);
    return true;
}

bool COdbcStatement::GetBinary(int nColumn, QByteArray& bytes, qsizetype nMaxLength)
{
    const qsizetype nMax = std::max<qsizetype>(0, nMaxLength);
    bytes.clear();
    bool bNull = false;
    qsizetype nRead = 0;
    qsizetype nWant = std::min(nMax, BINARY_CHUNK);
    while (nRead < nMax) {
        bytes.resize(nRead + nWant);
        SQLLEN nIndicator = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt, SQLUSMALLINT(nColumn), SQL_C_BINARY, bytes.data() + nRead,
                                        SQLLEN(nWant), &nIndicator);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc);
        if (nIndicator == SQL_NULL_DATA) {
            bNull = true;
            break;
        }
        if (rc == SQL_SUCCESS) {
            nRead += std::min<qsizetype>(nIndicator, nWant);
            break;
        }
        // The piece filled the buffer; the indicator tells how much was left before it.
        nRead += nWant;
        const qsizetype nLeft = nIndicator == SQL_NO_TOTAL ? BINARY_CHUNK : qsizetype(nIndicator) - nWant;
        nWant = std::min(nLeft, nMax - nRead);
        if (nWant <= 0)
            break;
    }
    bytes.resize(bNull ? 0 : nRead);
    return !bNull;
}

template <typename Call> void COdbcStatement::RunCatalogCall(Call call)
{
    ForgetColumns();
    SQLRETURN rc = SQL_STILL_EXECUTING;
    do {
        rc = call(m_hStmt);
    } while (rc == SQL_STILL_EXECUTING);
    Check(rc);
}

void COdbcStatement::TypeInfo(short nSqlType)
{
    RunCatalogCall([nSqlType](SQLHSTMT hStmt) { return SQLGetTypeInfoW(hStmt, nSqlType); });
}

void COdbcStatement::Tables(const std::optional<QString>& strPattern)
{
    RunCatalogCall([&](SQLHSTMT hStmt) {
        return SQLTablesW(hStmt, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(PatternOrNull(strPattern)),
                          PatternLength(strPattern), nullptr, 0);
    });
}

void COdbcStatement::TablePrivileges(const std::optional<QString>& strQualifier,
                                     const std::optional<QString>& strOwner,
                                     const std::optional<QString>& strTable)
{
    RunCatalogCall([&](SQLHSTMT hStmt) {
        return SQLTablePrivilegesW(hStmt, const_cast<SQLWCHAR*>(PatternOrNull(strQualifier)),
                                   PatternLength(strQualifier),
                                   const_cast<SQLWCHAR*>(PatternOrNull(strOwner)), PatternLength(strOwner),
                                   const_cast<SQLWCHAR*>(PatternOrNull(strTable)), PatternLength(strTable));
    });
}
