// Reading stored system-audit results: the whole rows, the summary of the report list, and one
// result by key (with a cached connection for the entries of a report).
#include "console/database/LogSysAudit.h"

#include "console/database/ConnectString.h"
#include "console/database/LogQueries.h"
#include "console/database/RecordColumns.h"
#include "console/database/RowReader.h"

#include "platform/odbc/SqlDialect.h"

namespace {

// The columns of the system-audit summary: what its list shows.
QString SysAuditSummaryColumns()
{
    // The five names are joined by commas alone, with no brackets or spaces, and
    // BuildSysAuditSummarySelect hands this list unchanged to the dialect's single-select
    // statement.
    return Format("%s,%s,%s,%s,%s", FLD_SYS_AUDIT_PRIME_KEY, FLD_SYS_AUDIT_TITLE, FLD_SYS_AUDIT_CATEGORY,
                  FLD_SYS_AUDIT_SYS_NAME, FLD_SYS_AUDIT_SYS_PLATFORM);
}

// Copies through the one column table that CRecordColumns keeps for this recordset and record
// pair. ReadSysAudit passes it to ReadRow, and CopySysAuditByKey runs it first and then adds the
// flag and data that it leaves out.
void CopySysAudit(const CODBCOmbrixRecordSysAudit& rs, CLogRecordSysAudit& record)
{
    CRecordColumns<CODBCOmbrixRecordSysAudit, CLogRecordSysAudit>::Get().Read(rs, record);
}

// A read by key: every column but the detail number, which the record keeps, and the binary data.
void CopySysAuditByKey(const CODBCOmbrixRecordSysAudit& rs, CLogRecordSysAudit& record, QByteArray& data)
{
    // The detail number is saved before the copy and put back after it, so whatever the column
    // table writes there, a read by key keeps the detail the caller's record already held.
    const int nDetail = record.GetDetail();
    CopySysAudit(rs, record);
    record.GetDetail() = nDetail;
    // The compression flag tells the reader whether the bytes must be unpacked as CSysAuditData
    // packed them. The bytes go to the caller's array, not into the record.
    record.GetZipped() = rs.m_FLD_SYS_AUDIT_ZIPPED;
    data = rs.m_FLD_SYS_AUDIT_BINARY;
}

void CopySysAuditSummary(const CODBCOmbrixRecordSysAuditSummary& rs, CLogRecordSysAudit& record)
{
    // Only these five fields are written and every other field of the record keeps its earlier
    // value. ReadSysAuditSummary passes RowFills::SomeFields to ReadRow together with this copy.
    record.GetPrimeKey() = rs.m_FLD_SYS_AUDIT_PRIME_KEY;
    record.GetTitle() = rs.m_FLD_SYS_AUDIT_TITLE;
    record.GetCategory() = rs.m_FLD_SYS_AUDIT_CATEGORY;
    record.GetSysName() = rs.m_FLD_SYS_AUDIT_SYS_NAME;
    record.GetSysPlatform() = rs.m_FLD_SYS_AUDIT_SYS_PLATFORM;
}

// The whole rows with the chosen names bound as parameters, in the order of the markers.
class CSysAuditSelectionRecordset : public CODBCOmbrixRecordSysAudit
{
public:
    // m_nParams is set to the number of names, so the recordset binds exactly one value per
    // marker. With no names it is 0 and nothing is bound.
    CSysAuditSelectionRecordset(CDatabase* pDatabase, QStringList astrParams)
        : CODBCOmbrixRecordSysAudit(pDatabase), m_astrParams(std::move(astrParams))
    {
        m_nParams = int(m_astrParams.size());
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        CODBCOmbrixRecordSysAudit::DoFieldExchange(pFX);
        // The base class binds the columns first. After the switch to parameters, each string
        // binds to the next "?" in list order, so the list must follow the order of the conditions
        // in the WHERE text.
        pFX->SetFieldType(CFieldExchange::param);
        for (QString& strParam : m_astrParams)
            RFX_Text(pFX, QStringLiteral("?"), strParam);
    }

private:
    // The recordset owns the values, so they are there for every field exchange, including those
    // of a requery.
    QStringList m_astrParams;
};

} // namespace

CLogSysAudit::CLogSysAudit() = default;

CLogSysAudit::~CLogSysAudit()
{
    // CloseSysAuditCache closes the embedded connection only when a cached recordset exists.
    CloseSysAuditCache();
}

QString CLogSysAudit::BuildSysAuditSummarySelect(const QString& strDbmsName, const QString& strOrderBy,
                                                 const QString& strWhere, unsigned nMaxRecords)
{
    // Reads no member: the statement depends only on the four arguments and the dialect chosen by
    // the DBMS name.
    return CSqlDialect::ForDbmsName(strDbmsName)
        .SingleSelectStatement(SysAuditSummaryColumns(), TAB_SYS_AUDIT_006, strWhere, strOrderBy,
                               nMaxRecords);
}

// ---- System audit -----------------------------------------------------------------------------------

template <typename TRecordset>
BOOL CLogSysAudit::OpenSysAuditQuery(const QString& strDsn, const QString& strOrderBy,
                                     const QString& strWhere, unsigned nMaxRecords, CDatabase& database,
                                     std::unique_ptr<TRecordset>& pRecordset)
{
    // When the connection fails, pRecordset is left as it was.
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;
    // The recordset is made and handed over before the try, so the caller owns it even when the
    // open throws. Any recordset the caller held before is destroyed by this assignment.
    pRecordset = std::make_unique<TRecordset>(&database);
    TRecordset& rs = *pRecordset;
    try {
        QString strSelect;
        // Chosen at compile time. Only the full recordset records its statement in m_strLastSelect
        // and sets the binary length limit. The summary uses its five-column SELECT.
        if constexpr (std::is_same_v<TRecordset, CODBCOmbrixRecordSysAudit>) {
            strSelect =
                CLogQueries::BuildSelect(m_strDBMSName, TAB_SYS_AUDIT_006, strOrderBy, strWhere, nMaxRecords);
            m_strLastSelect = strSelect;
            rs.m_nBinaryMaxLength = CODBCOmbrixRecordSysAudit::BINARY_MAX_LENGTH;
        } else {
            strSelect = BuildSysAuditSummarySelect(m_strDBMSName, strOrderBy, strWhere, nMaxRecords);
        }
        return OpenOnFirstRow(rs, strSelect);
    } catch (const CDBException& e) {
        // The log shows the recordset's default SQL, not strSelect.
        LogQueryFailure(*this, strDsn, strOrderBy, strWhere, rs.GetDefaultSQL(), e);
        return FALSE;
    }
}

BOOL CLogSysAudit::QuerySysAudit(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                                 unsigned nMaxRecords, CDatabase& database,
                                 std::unique_ptr<CODBCOmbrixRecordSysAudit>& pRecordset)
{
    // Instantiates the template for the full recordset; QuerySysAuditSummary does the same for the
    // summary.
    return OpenSysAuditQuery(strDsn, strOrderBy, strWhere, nMaxRecords, database, pRecordset);
}

BOOL CLogSysAudit::QuerySysAuditSelection(const QString& strDsn, const std::optional<QString>& strComputer,
                                          const std::optional<QString>& strCategory, CDatabase& database,
                                          std::unique_ptr<CODBCOmbrixRecordSysAudit>& pRecordset)
{
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;
    QStringList astrConditions;
    QStringList astrParams;
    // Conditions and parameters are appended in the same order, computer first. With both names
    // set, the WHERE is "([sys name] = ?) AND ([category] = ?)" and the parameters are [computer,
    // category]. A name that is present adds its condition even when it is empty.
    if (strComputer) {
        astrConditions.append(Format("([%s] = ?)", FLD_SYS_AUDIT_SYS_NAME));
        astrParams.append(*strComputer);
    }
    if (strCategory) {
        astrConditions.append(Format("([%s] = ?)", FLD_SYS_AUDIT_CATEGORY));
        astrParams.append(*strCategory);
    }
    pRecordset = std::make_unique<CSysAuditSelectionRecordset>(&database, astrParams);
    CODBCOmbrixRecordSysAudit& rs = *pRecordset;
    const QString strWhere = astrConditions.join(QStringLiteral(" AND "));
    try {
        // No order text and a row limit of 0.
        const QString strSelect = CLogQueries::BuildSelect(m_strDBMSName, TAB_SYS_AUDIT_006, {}, strWhere, 0);
        m_strLastSelect = strSelect;
        rs.m_nBinaryMaxLength = CODBCOmbrixRecordSysAudit::BINARY_MAX_LENGTH;
        return OpenOnFirstRow(rs, strSelect);
    } catch (const CDBException& e) {
        LogQueryFailure(*this, strDsn, {}, strWhere, rs.GetDefaultSQL(), e);
        return FALSE;
    }
}

// The connection is not used: the row comes only from the recordset.
BOOL CLogSysAudit::ReadSysAudit(CLogRecordSysAudit& record, CDatabase& /*database*/,
                                CODBCOmbrixRecordSysAudit* pRecordset)
{
    return ReadRow(*this, TAB_SYS_AUDIT_006.toString(), pRecordset, record, CopySysAudit);
}

BOOL CLogSysAudit::CloseSysAudit(CDatabase& database, CODBCOmbrixRecordSysAudit* pRecordset)
{
    // A null recordset and closed objects are skipped, so this can follow a query that failed
    // partway. The recordset object itself stays with the caller.
    if (pRecordset && pRecordset->IsOpen())
        pRecordset->Close();
    if (database.IsOpen())
        database.Close();
    return TRUE;
}

BOOL CLogSysAudit::QuerySysAuditSummary(const QString& strDsn, const QString& strOrderBy,
                                        const QString& strWhere, unsigned nMaxRecords, CDatabase& database,
                                        std::unique_ptr<CODBCOmbrixRecordSysAuditSummary>& pRecordset)
{
    return OpenSysAuditQuery(strDsn, strOrderBy, strWhere, nMaxRecords, database, pRecordset);
}

BOOL CLogSysAudit::ReadSysAuditSummary(CLogRecordSysAudit& record, CDatabase& /*database*/,
                                       CODBCOmbrixRecordSysAuditSummary* pRecordset)
{
    return ReadRow(*this, TAB_SYS_AUDIT_006.toString(), pRecordset, record, CopySysAuditSummary,
                   RowFills::SomeFields);
}

BOOL CLogSysAudit::CloseSysAuditSummary(CDatabase& database, CODBCOmbrixRecordSysAuditSummary* pRecordset)
{
    if (pRecordset && pRecordset->IsOpen())
        pRecordset->Close();
    if (database.IsOpen())
        database.Close();
    return TRUE;
}

BOOL CLogSysAudit::ReadSysAuditByKey(const QString& strDsn, unsigned nKey, CLogRecordSysAudit& record,
                                     QByteArray& data)
{
    // A connection of its own, closed on success. On the no-row path only the recordset is closed,
    // and the connection is left to its destructor.
    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;
    CODBCOmbrixRecordSysAudit rs(&database);
    try {
        rs.m_nBinaryMaxLength = CODBCOmbrixRecordSysAudit::BINARY_MAX_LENGTH;
        rs.Open(CRecordset::dynaset,
                Format("SELECT * FROM [%s] WHERE %s = %u", TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_PRIME_KEY, nKey),
                CRecordset::readOnly);
        // A missing key returns FALSE without logging.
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

BOOL CLogSysAudit::ReadSysAuditByKeyCached(const QString& strDsn, unsigned nKey, CLogRecordSysAudit& record,
                                           QByteArray& data)
{
    // The cache serves one data source: reading another one through the connection of the first
    // would give that one's rows.
    if (m_embeddedDatabase.IsOpen() && strDsn != m_strSysAuditCacheDsn) {
        CloseSysAuditCache();
        // CloseSysAuditCache closes the connection only when a cached recordset exists, so this
        // close also covers a connection that is open without one.
        m_embeddedDatabase.Close();
    }
    if (!m_embeddedDatabase.IsOpen()) {
        if (!OpenDatabase(m_embeddedDatabase, strDsn, FALSE))
            return FALSE;
        // The data source is recorded only once its connection has opened.
        m_strSysAuditCacheDsn = strDsn;
    }
    // The recordset is created once and then reused by later calls on the same data source.
    if (!m_pSysAuditCache)
        m_pSysAuditCache = std::make_unique<CODBCOmbrixRecordSysAudit>(&m_embeddedDatabase);
    CODBCOmbrixRecordSysAudit& rs = *m_pSysAuditCache;
    try {
        // The filter is set before Requery or Open so that either one selects the new key. The
        // first call opens on the whole-table SELECT with this filter, and later calls requery the
        // open recordset.
        rs.m_strFilter = Format("([%s] = %u)", FLD_SYS_AUDIT_PRIME_KEY, nKey);
        rs.m_nBinaryMaxLength = CODBCOmbrixRecordSysAudit::BINARY_MAX_LENGTH;
        if (rs.IsOpen())
            rs.Requery();
        else
            rs.Open(CRecordset::dynaset, Format("SELECT * FROM [%s]", TAB_SYS_AUDIT_006),
                    CRecordset::readOnly);
        // A missing key drops the recordset and the connection, so the next call connects again.
        if (rs.IsBOF() || rs.IsEOF()) {
            CloseSysAuditCache();
            return FALSE;
        }
        CopySysAuditByKey(rs, record, data);
        // The recordset and the connection stay open until CloseSysAuditCache or the destructor.
        return TRUE;
    } catch (const CDBException& e) {
        LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        LogError("Table ...: %s", rs.GetDefaultSQL());
        LogError("Error ...: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        // After an exception the cache and the connection are left as they are.
        return FALSE;
    }
}

BOOL CLogSysAudit::CloseSysAuditCache()
{
    if (m_pSysAuditCache) {
        if (m_pSysAuditCache->IsOpen())
            m_pSysAuditCache->Close();
        m_embeddedDatabase.Close();
        m_pSysAuditCache.reset();
        // The recorded data source is cleared with the recordset, so the next cached read records
        // its own.
        m_strSysAuditCacheDsn.clear();
    }
    return TRUE;
}
