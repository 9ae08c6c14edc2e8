// The read side of the log tables: a query per data kind and reading its rows into the kind's
// records by the records' field tables.
#include "console/database/LogQueries.h"

#include "console/database/ConnectString.h"
#include "console/database/RecordColumns.h"
#include "console/database/RowReader.h"
#include "console/database/ValueNames.h"

#include "platform/odbc/SqlDialect.h"

namespace {

// The record cleared, then every field with a column; a Syslog message as received, which begins
// with its priority, also gets the names of its facility and severity. The recordset moves on
// from the row at once: the record takes its texts (CRecordColumns::Take).
template <DataKind K>
void CopyRow(typename DataKindTypes<K>::Recordset& rs, typename DataKindTypes<K>::Record& record)
{
    CRecordColumns<typename DataKindTypes<K>::Recordset, typename DataKindTypes<K>::Record>::Get().Take(
        rs, record);
    if constexpr (K == DataKind::Syslog) {
        if (record.GetOriginal().startsWith(u'<')) {
            record.GetFacilityName() = SyslogFacilityNameOrInvalid(record.GetFacility());
            record.GetSeverityName() = SyslogSeverityNameOrInvalid(record.GetSeverity());
        }
    }
}

} // namespace

// ---- SELECT texts ---------------------------------------------------------------------------------

QString CLogQueries::BuildSelect(const QString& strDbmsName, QStringView strTable, const QString& strOrderBy,
                                 const QString& strWhere, unsigned nMaxRecords)
{
    return CSqlDialect::ForDbmsName(strDbmsName)
        .SelectStatement(u"*", strTable, strWhere, strOrderBy, nMaxRecords);
}

// ---- The six data kinds ---------------------------------------------------------------------------

template <DataKind K>
BOOL CLogQueries::Query(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                        unsigned nMaxRecords)
{
    const QStringView strTable = KindInfo(K).strTable;
    if (strDsn != m_strDataSource)
        CloseRecordsets();
    m_bQueryFailed = false;
    m_strQueryError.clear();
    try {
        // A connection that the server dropped is opened again once; Connect makes the table
        // recordsets afresh on it.
        return RunReconnecting([&]() -> BOOL {
            if (!Connect(strDsn, FALSE)) {
                m_bQueryFailed = true;
                m_strQueryError = GetErrorText();
                return FALSE;
            }
            m_strLastSelect = BuildSelect(m_strDBMSName, strTable, strOrderBy, strWhere, nMaxRecords);
            return OpenOnFirstRow(*TableRecordset<K>(), m_strLastSelect);
        });
    } catch (const CDBException& e) {
        LogQueryFailure(*this, strDsn, strOrderBy, strWhere, Format("[%s]", strTable), e);
        m_bQueryFailed = true;
        m_strQueryError = e.m_strError;
        return FALSE;
    }
}

template <DataKind K> BOOL CLogQueries::Read(typename DataKindTypes<K>::Record& record)
{
    return ReadRow(*this, m_strDataSource, TableRecordset<K>(), record, CopyRow<K>, RowFills::ClearedByCopy);
}

// The six kinds.
template BOOL CLogQueries::Query<DataKind::ALL>(const QString&, const QString&, const QString&, unsigned);
template BOOL CLogQueries::Query<DataKind::SNMP>(const QString&, const QString&, const QString&, unsigned);
template BOOL CLogQueries::Query<DataKind::Syslog>(const QString&, const QString&, const QString&, unsigned);
template BOOL CLogQueries::Query<DataKind::Windows>(const QString&, const QString&, const QString&, unsigned);
template BOOL CLogQueries::Query<DataKind::OpenVMS>(const QString&, const QString&, const QString&, unsigned);
template BOOL CLogQueries::Query<DataKind::Other>(const QString&, const QString&, const QString&, unsigned);
template BOOL CLogQueries::Read<DataKind::ALL>(CLogRecordALL&);
template BOOL CLogQueries::Read<DataKind::SNMP>(CLogRecordSNMP&);
template BOOL CLogQueries::Read<DataKind::Syslog>(CLogRecordSyslog&);
template BOOL CLogQueries::Read<DataKind::Windows>(CLogRecordWindows&);
template BOOL CLogQueries::Read<DataKind::OpenVMS>(CLogRecordOpenVMS&);
template BOOL CLogQueries::Read<DataKind::Other>(CLogRecordOther&);
