// Storing system-audit results in TAB_SYS_AUDIT_006 and deleting a stored result. The results text
// goes into the binary column in the stored form of CSysAuditData, which the reader unpacks.
#include "console/database/LogSysAudit.h"

#include "Common/StringEx.h"

#include "Common/Clock.h"
#include "Common/SysAuditData.h"
#include "console/database/DatabaseSettings.h"

namespace {

// The header texts of a stored result are columns of 255 characters.
constexpr qsizetype MAX_HEADER_TEXT = 255;

// A byte count grouped in threes: "1,048,578".
QString GroupedNumber(qsizetype nBytes)
{
    CStringEx strNumber = Format("%lld", static_cast<long long>(nBytes));
    strNumber.FormatNumber();
    return strNumber;
}

// The date of a column; a date that the results file did not give (invalid) is stored as NULL.
void SetDate(TIMESTAMP_STRUCT& timestamp, const COleDateTime& date)
{
    if (date.GetStatus() == COleDateTime::valid)
        CLogSysAudit::ToTimestamp(timestamp, date);
    else
        timestamp = TIMESTAMP_STRUCT{};
}

} // namespace

BOOL CLogSysAudit::AddSysAudit(const SYS_AUDIT_ROW& row)
{
    const std::optional<CSysAuditData::PACKED> packed = CSysAuditData::Pack(row.astrLines);
    if (!packed) {
        LogError("Error adding system audit results '%s': the results text is larger than %s bytes",
                 row.strTitle, GroupedNumber(CSysAuditData::MAX_BYTES));
        return FALSE;
    }
    const QString strSizes = Format("Size = %s bytes (Compressed), %s bytes (Original)",
                                    GroupedNumber(packed->data.size()), GroupedNumber(packed->nOriginal));

    // Every database in use must hold the row: a failure in one is not hidden by the others.
    BOOL bResult = TRUE;
    CDatabaseSettings* pSettings = CDatabaseSettings::Get();
    for (const int nIndex :
         {CDatabaseSettings::PRIMARY, CDatabaseSettings::SECONDARY, CDatabaseSettings::COMPLETE}) {
        if (nIndex != CDatabaseSettings::COMPLETE && !pSettings->GetUpdate(nIndex, TRUE))
            continue;
        if (!AddSysAuditTo(pSettings->GetDsn(nIndex), row, packed->data, packed->bZipped, strSizes))
            bResult = FALSE;
    }
    return bResult;
}

BOOL CLogSysAudit::AddSysAuditTo(const QString& strDsn, const SYS_AUDIT_ROW& row, const QByteArray& data,
                                 bool bZipped, const QString& strSizes)
{
    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;

    int nKey = 0;
    try {
        CODBCOmbrixRecordSysAuditMax largest(&database);
        largest.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
        const bool bRow = !largest.IsEOF() && !largest.IsFieldNull(&largest.m_dValue);
        nKey = (bRow ? static_cast<int>(largest.m_dValue) : 0) + 1;
        largest.Close();
    } catch (const CDBException& e) {
        // A key made up from nothing would collide with the rows that are there.
        LogException(QStringLiteral("Reading largest key"), strDsn, TAB_SYS_AUDIT_006.toString(), &e);
        return FALSE;
    }

    CODBCOmbrixRecordSysAudit rs(&database);
    try {
        rs.m_strFilter = QStringLiteral("1=2");
        rs.Open(CRecordset::dynaset, {}, CRecordset::appendOnly);
        rs.AddNew();
        rs.m_FLD_SYS_AUDIT_PRIME_KEY = nKey;
        rs.m_FLD_SYS_AUDIT_TITLE = FitColumn(row.strTitle, MAX_HEADER_TEXT);
        rs.m_FLD_SYS_AUDIT_CATEGORY = FitColumn(row.strCategory, MAX_HEADER_TEXT);
        rs.m_FLD_SYS_AUDIT_REMARK = row.strRemark;
        ToTimestamp(rs.m_FLD_SYS_AUDIT_TIMESTAMP_STORED, COleDateTime(CClock::Get().Now()));
        SetDate(rs.m_FLD_SYS_AUDIT_TIMESTAMP_START, row.timeStart);
        SetDate(rs.m_FLD_SYS_AUDIT_TIMESTAMP_END, row.timeEnd);
        rs.m_FLD_SYS_AUDIT_SYS_ADDRESS = FitColumn(row.strSysAddress, MAX_HEADER_TEXT);
        rs.m_FLD_SYS_AUDIT_SYS_HOSTNAME = FitColumn(row.strSysHostname, MAX_HEADER_TEXT);
        rs.m_FLD_SYS_AUDIT_SYS_NAME = FitColumn(row.strSysName, MAX_HEADER_TEXT);
        rs.m_FLD_SYS_AUDIT_SYS_PLATFORM = FitColumn(row.strSysPlatform, MAX_HEADER_TEXT);
        rs.m_FLD_SYS_AUDIT_SYS_USERNAME = FitColumn(row.strSysUsername, MAX_HEADER_TEXT);
        rs.m_FLD_SYS_AUDIT_DATA = strSizes;
        rs.m_FLD_SYS_AUDIT_INPUT = row.astrInputData.join(u'\n');
        rs.m_FLD_SYS_AUDIT_FIELDS = row.astrFieldTitles.join(u'\n');
        rs.m_FLD_SYS_AUDIT_ZIPPED = bZipped ? 1 : 0;
        rs.m_FLD_SYS_AUDIT_DETAIL = row.nDetail;
        rs.m_FLD_SYS_AUDIT_BINARY = data;
        rs.Update();
        rs.Close();
        return TRUE;
    } catch (const CDBException& e) {
        LogException(QStringLiteral("Adding record"), {}, TAB_SYS_AUDIT_006.toString(), &e);
        return FALSE;
    }
}

BOOL CLogSysAudit::DeleteSysAudit(const QString& strDsn, unsigned nKey)
{
    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;
    CODBCOmbrixRecordSysAuditPrime rs(&database);
    try {
        rs.m_strFilter = QStringLiteral("1=2");
        rs.Open(CRecordset::dynaset, {}, CRecordset::none);
        rs.m_strFilter = Format("([%s] = %u)", FLD_SYS_AUDIT_PRIME_KEY, nKey);
        rs.Requery();
        BOOL bDeleted = FALSE;
        if (!rs.IsBOF() && !rs.IsEOF()) {
            rs.Delete();
            bDeleted = TRUE;
        }
        rs.Close();
        return bDeleted;
    } catch (const CDBException& e) {
        LogError("Error deleting record: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}
