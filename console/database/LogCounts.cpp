// Reads of the database object that return no records: the row counts of the six data kinds and
// the Windows record numbers already stored for one computer and event log.
#include "console/database/LogCounts.h"

#include "console/database/ConnectString.h"
#include "console/database/Progress.h"

#include <algorithm>
#include <climits>

namespace {

// The record-number list grows in steps of this many numbers.
constexpr size_t RECORD_NUMBERS_STEP = 10000;
// The progress moves every this many rows.
constexpr int PROGRESS_EVERY = 100;

int CountRows(CLogConnection& db, QStringView strTable, const QString& strDsn, const QString& strFilter,
              QString& strError)
{
    strError.clear();
    if (strDsn != db.GetDataSource())
        db.CloseRecordsets();
    try {
        return db.RunReconnecting([&]() -> int {
            if (!db.Connect(strDsn, FALSE))
                return 0;
            CCountRecordset count(db.GetDatabase(), strTable);
            count.m_strFilter = strFilter;
            count.Open(CRecordset::snapshot);
            return static_cast<int>(count.m_dValue);
        });
    } catch (const CDBException& e) {
        strError = e.m_strError;
        db.LogError("Exception getting record count");
        db.LogError("DSN ....: %s", ConnectString::MaskPasswords(strDsn));
        db.LogError("Table ..: %s", Format("[%s]", strTable));
        db.LogError("Error ..: %s", strError);
        return 0;
    }
}

// The record numbers of one computer and event log: both names come from other machines, so they
// are bound as parameters of the filter.
class CRecordNumberLookup : public CODBCOmbrixRecordWindowsRecNum
{
public:
    explicit CRecordNumberLookup(CDatabase* pDatabase) : CODBCOmbrixRecordWindowsRecNum(pDatabase)
    {
        m_nParams = 2;
    }

    QString m_strReceivedName;
    QString m_strLogfile;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        CODBCOmbrixRecordWindowsRecNum::DoFieldExchange(pFX);
        pFX->SetFieldType(CFieldExchange::param);
        RFX_Text(pFX, QStringLiteral("[FLD_RECEIVED_NAME]"), m_strReceivedName);
        RFX_Text(pFX, QStringLiteral("[FLD_LOGFILE]"), m_strLogfile);
    }
};

// The condition for the record numbers from nFirst on. A record number is 32 bits unsigned, the
// column a signed 32-bit integer (what existing databases have), so a number of 2^31 and above is
// held as the negative value of its bits: the condition compares them unsigned, with plain integer
// comparisons that every database system knows.
QString RecordNumbersFrom(DWORD nFirst)
{
    if (nFirst <= DWORD(INT_MAX))
        return Format("(([%s] >= %u) OR ([%s] < 0))", FLD_RECORD_NUMBER, nFirst, FLD_RECORD_NUMBER);
    return Format("(([%s] >= %d) AND ([%s] < 0))", FLD_RECORD_NUMBER, static_cast<int>(nFirst),
                  FLD_RECORD_NUMBER);
}

} // namespace

int CLogCounts::GetRecordCountEx(DataKind kind, const QString& strDsn, const QString& strFilter,
                                 QString& strError)
{
    return CountRows(*this, KindInfo(kind).strTable, strDsn, strFilter, strError);
}

BOOL CLogCounts::GetWindowsRecordNumbers(const QString& strDsn, const QString& strReceivedName,
                                         const QString& strLogfile, DWORD nFirst,
                                         std::vector<DWORD>& anNumbers, CProgress* pProgress)
{
    anNumbers.clear();
    anNumbers.reserve(RECORD_NUMBERS_STEP);
    const QString strFilter = Format("([%s] = ?) AND ([%s] = ?) AND %s", FLD_RECEIVED_NAME, u"FLD_LOGFILE",
                                     RecordNumbersFrom(nFirst));
    const QString strSort = Format("%s ASC", FLD_RECORD_NUMBER);

    // The lookup runs on a connection of its own. The object's connection stays open to its data
    // source, which therefore stays the current one: naming this data source current would let
    // the next operation on it reuse the connection to the other one.
    if (strDsn != m_strDataSource)
        CloseRecordsets();
    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;

    CRecordNumberLookup rs(&database);
    try {
        rs.m_strReceivedName = strReceivedName;
        rs.m_strLogfile = strLogfile;
        rs.m_strFilter = strFilter;
        rs.m_strSort = strSort;
        rs.Open(CRecordset::dynaset, {}, CRecordset::readOnly);
        const int nStart = pProgress ? pProgress->GetPos() : 0;
        int nCount = 0;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            ++nCount;
            if (pProgress && nCount % PROGRESS_EVERY == 0)
                pProgress->SetPos(nStart + nCount);
            if (anNumbers.size() == anNumbers.capacity())
                anNumbers.reserve(anNumbers.size() + RECORD_NUMBERS_STEP);
            anNumbers.push_back(static_cast<DWORD>(rs.m_nRecordNumber));
        }
        rs.Close();
        // The column sorts the numbers of 2^31 and above first.
        std::sort(anNumbers.begin(), anNumbers.end());
        if (pProgress)
            pProgress->SetPos(nStart + nCount);
        return TRUE;
    } catch (const CDBException& e) {
        LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        LogError("Sort ....: %s", strSort);
        LogError("Filter ..: %s", strFilter);
        LogError("Table ...: %s", rs.GetDefaultSQL());
        LogError("Error ...: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}
