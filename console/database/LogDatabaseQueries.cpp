// The read side of the database object: a query per data kind, reading its rows into the kind's
// records, and the system-audit reads.
#include "console/database/LogDatabase.h"

#include "console/database/ConnectString.h"
#include "console/records/LogRecords.h"

#include "platform/odbc/SqlDialect.h"

namespace {

// Indexed by the syslog facility code, 0 to 23. "Security/authorization" sits at both 4 and 10 and
// "Clock daemon" at both 9 and 15, so a name does not lead back to a single code.
const QString FACILITY_NAMES[] = {
    QStringLiteral("Kernel"),
    QStringLiteral("User-level"),
    QStringLiteral("Mail system"),
    QStringLiteral("System daemons"),
    QStringLiteral("Security/authorization"),
    QStringLiteral("Internal syslogd"),
    QStringLiteral("Line printer subsystem"),
    QStringLiteral("Network news subsystem"),
    QStringLiteral("UUCP subsystem"),
    QStringLiteral("Clock daemon"),
    QStringLiteral("Security/authorization"),
    QStringLiteral("FTP daemon"),
    QStringLiteral("NTP subsystem"),
    QStringLiteral("Log audit"),
    QStringLiteral("Log alert"),
    QStringLiteral("Clock daemon"),
    QStringLiteral("Local 0"),
    QStringLiteral("Local 1"),
    QStringLiteral("Local 2"),
    QStringLiteral("Local 3"),
    QStringLiteral("Local 4"),
    QStringLiteral("Local 5"),
    QStringLiteral("Local 6"),
    QStringLiteral("Local 7"),
};

// Indexed by the severity code, 0 to 7; for example, 3 gives "Error" and 7 gives "Debug".
const QString SEVERITY_NAMES[] = {
    QStringLiteral("Emergency"),   QStringLiteral("Alert"),   QStringLiteral("Critical"),
    QStringLiteral("Error"),       QStringLiteral("Warning"), QStringLiteral("Notice"),
    QStringLiteral("Information"), QStringLiteral("Debug"),
};

// A date column to the second; the fraction is dropped.
COleDateTime ToDate(const TIMESTAMP_STRUCT& ts)
{
    // The fraction field of the timestamp is not passed on, so two rows that differ only below the
    // second read back as the same date.
    return COleDateTime(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second);
}

// Copies a column into the record field of the same name, by the record's member list.
#define TARVEX_COPY_DATE(Name, column) record.Get##Name() = ToDate(rs.m_##column);
// A date that may be zero is copied the same way as any other date.
#define TARVEX_COPY_ZERO_DATE(Name, column) TARVEX_COPY_DATE(Name, column)
// A number column is assigned as it is, with no cast, so the record field's type must take the
// column's type.
#define TARVEX_COPY_LONG(Name, column) record.Get##Name() = rs.m_##column;
// Members of this kind get no copy: the record keeps what Clear gave them.
#define TARVEX_COPY_LONG_KEPT(Name, column)
#define TARVEX_COPY_TEXT(Name, column) record.Get##Name() = rs.m_##column;
// Name members have no column; they are derived after the copy where needed, as CopySyslog does
// for facility and severity.
#define TARVEX_COPY_NAME(Name, column)
// Reserved members are left as Clear set them.
#define TARVEX_COPY_RESERVED_BOOL(Name, column)
#define TARVEX_COPY_RESERVED(Name, column)
// Dispatches on the member's kind. For example, a list entry (DATE, Timestamp, FLD_TIMESTAMP)
// becomes TARVEX_COPY_DATE(Timestamp, FLD_TIMESTAMP) and then record.GetTimestamp() =
// ToDate(rs.m_FLD_TIMESTAMP).
#define TARVEX_COPY(kind, Name, column) TARVEX_COPY_##kind(Name, column)

// Every member with a column, except the system-audit compression flag.
#define TARVEX_COPY_ROW(FIELDS) [](const auto& rs, auto& record) { FIELDS(TARVEX_COPY) }

// Copies every listed column first, because the names below are derived from the facility and
// severity it has just filled in.
void CopySyslog(const CODBCOmbrixRecordSyslog& rs, CLogRecordSyslog& record)
{
    TARVEX_RECORD_SYSLOG(TARVEX_COPY)
    // Only a message as received, which begins with its priority, has a facility and severity.
    if (record.GetOriginal().startsWith(u'<')) {
        // A code outside the tables' ranges gives "Invalid" rather than failing.
        record.GetFacilityName() = CLogDatabase::GetSyslogFacilityName(record.GetFacility());
        record.GetSeverityName() = CLogDatabase::GetSyslogSeverityName(record.GetSeverity());
    }
}

// A read by key: every column but the detail number, which the record keeps, and the binary data.
void CopySysAuditByKey(const CODBCOmbrixRecordSysAudit& rs, CLogRecordSysAudit& record, QByteArray& data)
{
    // The detail number is saved before the member list writes into the record and put back after
    // it, so the caller's value survives.
    const int nDetail = record.GetDetail();
    TARVEX_RECORD_SYS_AUDIT(TARVEX_COPY)
    record.GetDetail() = nDetail;
    // The compression flag and the binary column are outside the member list; the binary goes to
    // the caller's byte array, not into the record.
    record.GetZipped() = rs.m_FLD_SYS_AUDIT_ZIPPED;
    data = rs.m_FLD_SYS_AUDIT_BINARY;
}

// Only the five columns that the summary statement selects are copied; every other field keeps the
// value Clear gave it.
void CopySysAuditSummary(const CODBCOmbrixRecordSysAuditSummary& rs, CLogRecordSysAudit& record)
{
    record.GetPrimeKey() = rs.m_FLD_SYS_AUDIT_PRIME_KEY;
    record.GetTitle() = rs.m_FLD_SYS_AUDIT_TITLE;
    record.GetCategory() = rs.m_FLD_SYS_AUDIT_CATEGORY;
    record.GetSysName() = rs.m_FLD_SYS_AUDIT_SYS_NAME;
    record.GetSysPlatform() = rs.m_FLD_SYS_AUDIT_SYS_PLATFORM;
}

// How a row fills a record: every date of the record from its column, or only some fields.
enum class RowFills
{
    // Every date of the record is overwritten by the row, so the clearing time is never seen.
    EveryDate,
    // Some fields, dates among them, may keep the clearing value, so Clear runs in full.
    SomeFields,
};

// One read: clears the record; at the end of the rows FALSE, else the row into the record and
// on to the next. strSource names the data source in the error line.
template <typename TRecordset, typename TRecord, typename TCopy>
BOOL ReadRow(CLogDatabase& db, const QString& strSource, TRecordset* pRecordset, TRecord& record, TCopy copy,
             RowFills fills = RowFills::EveryDate)
{
    // A missing, closed or finished recordset clears the record, so a caller's read loop stops
    // without keeping the last row's values.
    if (!pRecordset || !pRecordset->IsOpen() || pRecordset->IsEOF()) {
        record.Clear();
        return FALSE;
    }
    // The time that clearing gives the dates is never seen when the row fills every date; the
    // clock, which costs a time-zone look-up, is then not read for every row.
    if (fills == RowFills::EveryDate)
        record.Clear(COleDateTime());
    else
        record.Clear();
    try {
        // The row is copied before moving on. If the copy throws, the recordset is not advanced,
        // the record may be half filled, and FALSE ends the loop as at the end of the rows.
        copy(*pRecordset, record);
        pRecordset->MoveNext();
        return TRUE;
    } catch (const CDBException& e) {
        // The log line names the source and the recordset's default SQL, not the statement that
        // was run.
        db.LogError("Error reading %s: %s - %s", strSource, pRecordset->GetDefaultSQL(),
                    e.GetErrorMessage(CLogDatabase::MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

// The columns of the system-audit summary: what its list shows.
QString SysAuditSummaryColumns()
{
    // The columns are in the same order that CopySysAuditSummary reads them.
    return Format("%s,%s,%s,%s,%s", FLD_SYS_AUDIT_PRIME_KEY, FLD_SYS_AUDIT_TITLE, FLD_SYS_AUDIT_CATEGORY,
                  FLD_SYS_AUDIT_SYS_NAME, FLD_SYS_AUDIT_SYS_PLATFORM);
}

} // namespace

// ---- SELECT texts ---------------------------------------------------------------------------------

QString CLogDatabase::BuildSelect(const QString& strDbmsName, QStringView strTable, const QString& strOrderBy,
                                  const QString& strWhere, unsigned nMaxRecords)
{
    // The SQL dialect is chosen from the DBMS name, so the row limit and quoting fit the server;
    // every column is selected.
    return CSqlDialect::ForDbmsName(strDbmsName)
        .SelectStatement(u"*", strTable, strWhere, strOrderBy, nMaxRecords);
}

QString CLogDatabase::BuildSysAuditSummarySelect(const QString& strDbmsName, const QString& strOrderBy,
                                                 const QString& strWhere, unsigned nMaxRecords)
{
    // Unlike BuildSelect, the summary names its columns, so only those cross the connection.
    return CSqlDialect::ForDbmsName(strDbmsName)
        .SingleSelectStatement(SysAuditSummaryColumns(), TAB_SYS_AUDIT_006, strWhere, strOrderBy,
                               nMaxRecords);
}

std::optional<QString> CLogDatabase::FindSyslogFacilityName(int nFacility)
{
    // Bounds come from the table size: -1 gives nullopt, and so does 24.
    if (nFacility < 0 || nFacility >= int(std::size(FACILITY_NAMES)))
        return std::nullopt;
    return FACILITY_NAMES[nFacility];
}

std::optional<QString> CLogDatabase::FindSyslogSeverityName(int nSeverity)
{
    // Codes 0 to 7 are found; 8 or any negative code gives nullopt.
    if (nSeverity < 0 || nSeverity >= int(std::size(SEVERITY_NAMES)))
        return std::nullopt;
    return SEVERITY_NAMES[nSeverity];
}

QString CLogDatabase::GetSyslogFacilityName(int nFacility)
{
    // The Get forms never return empty: an unknown code reads "Invalid".
    return FindSyslogFacilityName(nFacility).value_or(QStringLiteral("Invalid"));
}

QString CLogDatabase::GetSyslogSeverityName(int nSeverity)
{
    return FindSyslogSeverityName(nSeverity).value_or(QStringLiteral("Invalid"));
}

// ---- The six data kinds ---------------------------------------------------------------------------

template <typename TRecordset>
BOOL CLogDatabase::OpenTableQuery(std::unique_ptr<TRecordset>& pRecordset, QStringView strTable,
                                  const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                                  unsigned nMaxRecords)
{
    // Table recordsets belong to the current connection, so asking for another data source closes
    // all of them before Connect opens the new one.
    if (strDsn != m_strDataSource)
        CloseRecordsets();
    try {
        // A connection that the server dropped is opened again once; Connect makes the table
        // recordsets afresh on it.
        return RunReconnecting([&]() -> BOOL {
            if (!Connect(strDsn, FALSE))
                return FALSE;
            // The statement is kept in m_strLastSelect before it is opened, so it is there even
            // when opening fails or finds no rows.
            m_strLastSelect = BuildSelect(m_strDBMSName, strTable, strOrderBy, strWhere, nMaxRecords);
            // This relies on Connect having created the kind's recordset; the pointer is
            // dereferenced without a check.
            TRecordset& rs = *pRecordset;
            // Filter and sort are cleared so that only the built statement decides the rows and
            // their order.
            rs.m_strFilter.clear();
            rs.m_strSort.clear();
            rs.Open(CRecordset::dynaset, m_strLastSelect, CRecordset::readOnly);
            // An empty result is closed, so FALSE here means either no rows or an error, and a
            // later Read sees a closed recordset and returns FALSE.
            if (rs.IsBOF() || rs.IsEOF()) {
                rs.Close();
                return FALSE;
            }
            return TRUE;
        });
    } catch (const CDBException& e) {
        // Passwords in the connect string are masked before it is logged.
        LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        LogError("Sort  ...: %s", strOrderBy);
        LogError("Filter ..: %s", strWhere);
        LogError("Table ...: %s", Format("[%s]", strTable));
        LogError("Error ...: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

// The query and read of each kind: its name in the operations, its table recordset, its table, its
// record class and how a row is copied into the record.
#define TARVEX_QUERY_KIND(Kind, pRecordset, TABLE, CRecord, copy)                                            \
    BOOL CLogDatabase::Query##Kind(const QString& strDsn, const QString& strOrderBy,                         \
                                   const QString& strWhere, unsigned nMaxRecords)                            \
    {                                                                                                        \
        return OpenTableQuery(pRecordset, TABLE, strDsn, strOrderBy, strWhere, nMaxRecords);                 \
    }                                                                                                        \
    BOOL CLogDatabase::Read##Kind(CRecord& record)                                                           \
    {                                                                                                        \
        return ReadRow(*this, m_strDataSource, pRecordset.get(), record, copy);                              \
    }

// clang-format off
TARVEX_QUERY_KIND(ALL,     m_pRecordsetALL,     TAB_ALL_999,     CLogRecordALL,     TARVEX_COPY_ROW(TARVEX_RECORD_ALL))
TARVEX_QUERY_KIND(OpenVMS, m_pRecordsetOpenVMS, TAB_VMS_001,     CLogRecordOpenVMS, TARVEX_COPY_ROW(TARVEX_RECORD_OPENVMS))
TARVEX_QUERY_KIND(Windows, m_pRecordsetWindows, TAB_WINDOWS_001, CLogRecordWindows, TARVEX_COPY_ROW(TARVEX_RECORD_WINDOWS))
TARVEX_QUERY_KIND(Syslog,  m_pRecordsetSyslog,  TAB_SYSLOG_001,  CLogRecordSyslog,  CopySyslog)
TARVEX_QUERY_KIND(SNMP,    m_pRecordsetSNMP,    TAB_SNMP_001,    CLogRecordSNMP,    TARVEX_COPY_ROW(TARVEX_RECORD_SNMP))
TARVEX_QUERY_KIND(Other,   m_pRecordsetOther,   TAB_OTHER_004,   CLogRecordOther,   TARVEX_COPY_ROW(TARVEX_RECORD_OTHER))
// clang-format on

// ---- System audit -----------------------------------------------------------------------------------

template <typename TRecordset>
BOOL CLogDatabase::OpenSysAuditQuery(const QString& strDsn, const QString& strOrderBy,
                                     const QString& strWhere, unsigned nMaxRecords, CDatabase& database,
                                     std::unique_ptr<TRecordset>& pRecordset)
{
    // The caller owns the connection and the recordset pointer. Each call makes a new recordset,
    // and the unique_ptr assignment destroys the one it held before.
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;
    pRecordset = std::make_unique<TRecordset>(&database);
    TRecordset& rs = *pRecordset;
    try {
        QString strSelect;
        // The full query reads whole rows, binary data included; the summary reads only the listed
        // columns.
        if constexpr (std::is_same_v<TRecordset, CODBCOmbrixRecordSysAudit>) {
            strSelect = BuildSelect(m_strDBMSName, TAB_SYS_AUDIT_006, strOrderBy, strWhere, nMaxRecords);
            // Only the full query records its statement in m_strLastSelect.
            m_strLastSelect = strSelect;
            // The binary limit is set before Open, so the binary column's buffer is sized for it.
            rs.m_nBinaryMaxLength = CODBCOmbrixRecordSysAudit::BINARY_MAX_LENGTH;
        } else {
            strSelect = BuildSysAuditSummarySelect(m_strDBMSName, strOrderBy, strWhere, nMaxRecords);
        }
        rs.m_strFilter.clear();
        rs.m_strSort.clear();
        rs.Open(CRecordset::dynaset, strSelect, CRecordset::readOnly);
        if (rs.IsBOF() || rs.IsEOF()) {
            rs.Close();
            return FALSE;
        }
        return TRUE;
    } catch (const CDBException& e) {
        LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        LogError("Sort  ...: %s", strOrderBy);
        LogError("Filter ..: %s", strWhere);
        // This logs the recordset's default SQL, not strSelect.
        LogError("Table ...: %s", rs.GetDefaultSQL());
        LogError("Error ...: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

BOOL CLogDatabase::QuerySysAudit(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                                 unsigned nMaxRecords, CDatabase& database,
                                 std::unique_ptr<CODBCOmbrixRecordSysAudit>& pRecordset)
{
    return OpenSysAuditQuery(strDsn, strOrderBy, strWhere, nMaxRecords, database, pRecordset);
}

// The connection parameter is not used; only the recordset is read.
BOOL CLogDatabase::ReadSysAudit(CLogRecordSysAudit& record, CDatabase& /*database*/,
                                CODBCOmbrixRecordSysAudit* pRecordset)
{
    // Errors name the system-audit table as their source, since these recordsets are not tied to
    // m_strDataSource.
    return ReadRow(*this, TAB_SYS_AUDIT_006.toString(), pRecordset, record,
                   TARVEX_COPY_ROW(TARVEX_RECORD_SYS_AUDIT));
}

// Both steps check whether their object is open, so repeat calls do no harm; the result is always
// TRUE.
BOOL CLogDatabase::CloseSysAudit(CDatabase& database, CODBCOmbrixRecordSysAudit* pRecordset)
{
    if (pRecordset && pRecordset->IsOpen())
        pRecordset->Close();
    if (database.IsOpen())
        database.Close();
    return TRUE;
}

BOOL CLogDatabase::QuerySysAuditSummary(const QString& strDsn, const QString& strOrderBy,
                                        const QString& strWhere, unsigned nMaxRecords, CDatabase& database,
                                        std::unique_ptr<CODBCOmbrixRecordSysAuditSummary>& pRecordset)
{
    return OpenSysAuditQuery(strDsn, strOrderBy, strWhere, nMaxRecords, database, pRecordset);
}

BOOL CLogDatabase::ReadSysAuditSummary(CLogRecordSysAudit& record, CDatabase& /*database*/,
                                       CODBCOmbrixRecordSysAuditSummary* pRecordset)
{
    return ReadRow(*this, TAB_SYS_AUDIT_006.toString(), pRecordset, record, CopySysAuditSummary,
                   RowFills::SomeFields);
}

// Closes the recordset before its connection, the same way as CloseSysAudit.
BOOL CLogDatabase::CloseSysAuditSummary(CDatabase& database, CODBCOmbrixRecordSysAuditSummary* pRecordset)
{
    if (pRecordset && pRecordset->IsOpen())
        pRecordset->Close();
    if (database.IsOpen())
        database.Close();
    return TRUE;
}

// Opens a connection for this one read only. A key that matches no row returns FALSE with the
// recordset closed.
BOOL CLogDatabase::ReadSysAuditByKey(const QString& strDsn, unsigned nKey, CLogRecordSysAudit& record,
                                     QByteArray& data)
{
    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;
    CODBCOmbrixRecordSysAudit rs(&database);
    try {
        rs.m_nBinaryMaxLength = CODBCOmbrixRecordSysAudit::BINARY_MAX_LENGTH;
        // The key is written into the statement as an unsigned number, so no text from the caller
        // reaches the SQL.
        rs.Open(CRecordset::dynaset,
                Format("SELECT * FROM [%s] WHERE %s = %u", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_PRIME_KEY, nKey),
                CRecordset::readOnly);
        if (rs.IsBOF() || rs.IsEOF()) {
            rs.Close();
            return FALSE;
        }
        CopySysAuditByKey(rs, record, data);
        rs.Close();
        database.Close();
        return TRUE;
    } catch (const CDBException& e) {
        LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        LogError("Table ...: %s", rs.GetDefaultSQL());
        LogError("Error ...: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

// Keeps one connection and one recordset between calls, and each key only requeries them.
BOOL CLogDatabase::ReadSysAuditByKeyCached(const QString& strDsn, unsigned nKey, CLogRecordSysAudit& record,
                                           QByteArray& data)
{
    // The cache serves one data source: reading another one through the connection of the first
    // would give that one's rows.
    if (m_embeddedDatabase.IsOpen() && strDsn != m_strSysAuditCacheDsn) {
        // The cache is closed before its connection because the recordset runs on it.
        CloseSysAuditCache();
        m_embeddedDatabase.Close();
    }
    if (!m_embeddedDatabase.IsOpen()) {
        if (!OpenDatabase(m_embeddedDatabase, strDsn, FALSE))
            return FALSE;
        m_strSysAuditCacheDsn = strDsn;
    }
    if (!m_pSysAuditCache)
        m_pSysAuditCache = std::make_unique<CODBCOmbrixRecordSysAudit>(&m_embeddedDatabase);
    CODBCOmbrixRecordSysAudit& rs = *m_pSysAuditCache;
    try {
        // The filter is set before Requery or Open, which read it. For example, key 7 gives
        // "([<key column>] = 7)".
        rs.m_strFilter = Format("([%s] = %u)", FLD_SYS_AUDIT_PRIME_KEY, nKey);
        rs.m_nBinaryMaxLength = CODBCOmbrixRecordSysAudit::BINARY_MAX_LENGTH;
        // The first call opens the recordset and later calls requery it with the new filter.
        if (rs.IsOpen())
            rs.Requery();
        else
            rs.Open(CRecordset::dynaset, Format("SELECT * FROM [%s]", TAB_SYS_AUDIT_006),
                    CRecordset::readOnly);
        if (rs.IsBOF() || rs.IsEOF()) {
            // A key with no row drops the whole cache, connection included, so the next call opens
            // it afresh.
            CloseSysAuditCache();
            return FALSE;
        }
        CopySysAuditByKey(rs, record, data);
        return TRUE;
    } catch (const CDBException& e) {
        LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        LogError("Table ...: %s", rs.GetDefaultSQL());
        LogError("Error ...: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

// Acts only when a cached recordset exists; then it closes that recordset and its connection and
// forgets the data source.
BOOL CLogDatabase::CloseSysAuditCache()
{
    if (m_pSysAuditCache) {
        if (m_pSysAuditCache->IsOpen())
            m_pSysAuditCache->Close();
        m_embeddedDatabase.Close();
        m_pSysAuditCache.reset();
        m_strSysAuditCacheDsn.clear();
    }
    return TRUE;
}
