// The value lists of the report side bar's quick filters: the distinct values of one column,
// computed by the server, and the distinct prefixes of the Windows event texts.
#include "console/database/LogDatabase.h"

#include "console/database/ConnectString.h"

#include <QSet>

#include <functional>

namespace {

enum class ColumnRead
{
    NotOpened, // the data source did not open (logged by OpenDatabase)
    Failed,    // reading failed (logged)
    Done,
};

// Runs the statement (its identifiers come from the schema) on a connection of its own and hands
// every row's value to take.
template <typename TRecordset>
ColumnRead ReadColumn(CLogDatabase& db, const QString& strDsn, const QString& strSQL,
                      const std::function<void(const QString&)>& take)
{
    CDatabase database;
    if (!db.OpenDatabase(database, strDsn, FALSE))
        return ColumnRead::NotOpened;
    TRecordset rs(&database);
    try {
        rs.m_strFilter.clear();
        rs.m_strSort.clear();
        rs.Open(CRecordset::dynaset, strSQL, CRecordset::readOnly);
        for (; !rs.IsEOF(); rs.MoveNext())
            take(rs.m_strValue);
        rs.Close();
        return ColumnRead::Done;
    } catch (const CDBException& e) {
        db.LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        db.LogError("Sort  ...: %s", rs.m_strSort);
        db.LogError("Filter ..: %s", rs.m_strFilter);
        db.LogError("Table ...: %s", rs.GetDefaultSQL());
        db.LogError("Error ...: %s", e.GetErrorMessage(CLogDatabase::MAX_ERROR_MESSAGE));
        return ColumnRead::Failed;
    }
}

template <typename TRecordset>
BOOL ReadDistinct(CLogDatabase& db, const QString& strDsn, QStringView strTable, QStringView strColumn,
                  QStringList& astrValues)
{
    astrValues.clear();
    const auto take = [&astrValues](const QString& strValue) {
        if (!strValue.isEmpty())
            astrValues.append(strValue);
    };
    const QString strSQL = Format("SELECT DISTINCT %s FROM %s", strColumn, strTable);
    return ReadColumn<TRecordset>(db, strDsn, strSQL, take) == ColumnRead::Done;
}

} // namespace

// Each list: its operation, the recordset class that reads it, the table and the column.
#define TARVEX_VALUE_LIST(Operation, CRecordsetClass, TABLE, COLUMN)                                         \
    BOOL CLogDatabase::Operation(const QString& strDsn, QStringList& astrValues)                             \
    {                                                                                                        \
        return ReadDistinct<CRecordsetClass>(*this, strDsn, TABLE, COLUMN, astrValues);                      \
    }

// clang-format off
TARVEX_VALUE_LIST(GetDistinctALLReceivedName,         CODBCOmbrixRecordALLFrom,            TAB_ALL_999,       FLD_RECEIVED_NAME)
TARVEX_VALUE_LIST(GetDistinctSNMPAgentAddress,        CODBCOmbrixRecordSNMPAgent,          TAB_SNMP_001,      FLD_AGENT_ADDRESS)
TARVEX_VALUE_LIST(GetDistinctSNMPSenderContact,       CODBCOmbrixRecordSNMPContact,        TAB_SNMP_001,      FLD_SENDER_CONTACT)
TARVEX_VALUE_LIST(GetDistinctSyslogReceivedName,      CODBCOmbrixRecordSyslogFrom,         TAB_SYSLOG_001,    FLD_RECEIVED_NAME)
TARVEX_VALUE_LIST(GetDistinctWindowsHostComputerName, CODBCOmbrixRecordWindowsComputers,   TAB_WINDOWS_001,   FLD_HOST_COMPUTER_NAME)
TARVEX_VALUE_LIST(GetDistinctWindowsSourceName,       CODBCOmbrixRecordWindowsSource,      TAB_WINDOWS_001,   FLD_SOURCE_NAME)
TARVEX_VALUE_LIST(GetDistinctWindowsEventCategory,    CODBCOmbrixRecordWindowsCategory,    TAB_WINDOWS_001,   FLD_EVENT_CATEGORY)
TARVEX_VALUE_LIST(GetDistinctWindowsUsername,         CODBCOmbrixRecordWindowsUsers,       TAB_WINDOWS_001,   FLD_USERNAME)
TARVEX_VALUE_LIST(GetDistinctOpenVMSEvent,            CODBCOmbrixRecordOpenVMSEvents,      TAB_VMS_001,       FLD_EVENT)
TARVEX_VALUE_LIST(GetDistinctOpenVMSType,             CODBCOmbrixRecordOpenVMSTypes,       TAB_VMS_001,       FLD_TYPE)
TARVEX_VALUE_LIST(GetDistinctOpenVMSNodename,         CODBCOmbrixRecordOpenVMSNodenames,   TAB_VMS_001,       FLD_NODENAME)
TARVEX_VALUE_LIST(GetDistinctSysAuditSysName,         CODBCOmbrixRecordSysAuditComputers,  TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_SYS_NAME)
TARVEX_VALUE_LIST(GetDistinctSysAuditCategory,        CODBCOmbrixRecordSysAuditCategories, TAB_SYS_AUDIT_006, FLD_SYS_AUDIT_CATEGORY)
// clang-format on

#undef TARVEX_VALUE_LIST

BOOL CLogDatabase::GetDistinctWindowsTextPrefixes(const QString& strDsn, QStringList& astrPrefixes)
{
    astrPrefixes.clear();
    // Every row's text (its first 255 characters) crosses the connection; the duplicates go here.
    QSet<QString> prefixes;
    const ColumnRead read = ReadColumn<CODBCOmbrixRecordWindowsPrefix>(
        *this, strDsn, Format("SELECT %s FROM %s", FLD_TEXT, TAB_WINDOWS_001),
        [&prefixes](const QString& strText) {
            const qsizetype nColon = strText.indexOf(u':');
            if (nColon > 0)
                prefixes.insert(strText.left(nColon));
        });
    // A failure while reading keeps what was gathered.
    if (read == ColumnRead::NotOpened)
        return FALSE;
    astrPrefixes.reserve(prefixes.size());
    for (const QString& strPrefix : prefixes)
        astrPrefixes.append(strPrefix);
    return TRUE;
}
