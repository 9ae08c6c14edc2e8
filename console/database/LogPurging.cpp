// Purging and deleting rows: old rows of a kind's table by age, in passes or in one transaction;
// rows by key; and Windows rows by one scan of the table. Every operation works on connections of
// its own and shows its progress in the caller's progress bar and status line.
#include "console/database/LogPurging.h"

#include "Common/Clock.h"
#include "console/database/ConnectString.h"
#include "console/database/Progress.h"

#include "platform/odbc/SqlDialect.h"

#include <QSet>

#include <algorithm>

namespace {

// The status line and the progress of the deletes are repainted every this many rows.
constexpr int PAINT_EVERY = 100;
// How long a failed pass leaves its error in the status line before the purge returns.
constexpr int FAILED_PASS_PAUSE_SECONDS = 1;

// The caller's progress bar and status line; either may be missing.
class CDeleteDisplay
{
public:
    CDeleteDisplay(CProgress* pProgress, CStatusWindow* pStatus, int nEnd)
        : m_pProgress(pProgress), m_pStatus(pStatus), m_nEnd(nEnd)
    {
    }

    void Status(const QString& strText, bool bPaint = false) const
    {
        if (!m_pStatus)
            return;
        m_pStatus->SetWindowText(strText);
        if (bPaint)
            m_pStatus->UpdateWindow();
    }

    void SetPos(int nPos, bool bPaint = false) const
    {
        if (!m_pProgress)
            return;
        m_pProgress->SetPos(nPos);
        if (bPaint)
            m_pProgress->UpdateWindow();
    }

    // done × end ÷ total, truncated. A total below 1 (a count of 0 while rows turned up) counts
    // as 1: the bar then stands at its end rather than the division failing.
    void Done(qint64 nDone, qint64 nTotal, bool bPaint) const
    {
        SetPos(static_cast<int>(nDone * m_nEnd / std::max<qint64>(nTotal, 1)), bPaint);
    }

    void Finish() const { SetPos(m_nEnd); }

private:
    CProgress* m_pProgress;
    CStatusWindow* m_pStatus;
    int m_nEnd;
};

void SetText(QString* pstrText, const QString& strText)
{
    if (pstrText)
        *pstrText = strText;
}

// Now minus the age, to the second.
TIMESTAMP_STRUCT CutOffTime(int nAgeSeconds)
{
    TIMESTAMP_STRUCT cutOff{};
    return CLogPurging::ToTimestamp(cutOff, COleDateTime(CClock::Get().Now().addSecs(-qint64(nAgeSeconds))));
}

// "[column] <= { ts '...' }": every system here takes the ODBC timestamp literal.
QString AgeCondition(const CDatabase& database, QStringView strTimeColumn, const TIMESTAMP_STRUCT& cutOff)
{
    return Format("[%s] <= %s", strTimeColumn, database.GetDialect().TimestampLiteral(cutOff));
}

// After autocommit was switched off: the two steps of every transaction on a log database.
void BeginTransOn(CDatabase& database)
{
    if (!database.BeginTrans())
        throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE,
                           QStringLiteral("The transaction could not be begun"));
}

void CommitTransOn(CDatabase& database)
{
    if (!database.CommitTrans())
        throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE,
                           QStringLiteral("The transaction could not be committed"));
}

// The status text of a connection that did not open (its lines are in the message log).
QString OpenFailureText(const CLogConnection& db)
{
    return db.GetErrorText().isEmpty() ? QStringLiteral("The data source could not be opened")
                                       : db.GetErrorText();
}

// The rows of a kind's table that the count recordset counts with the condition.
int CountRows(const DATA_KIND& kind, CDatabase& database, const QString& strCondition)
{
    const std::unique_ptr<CCountRecordset> pCount =
        std::make_unique<CCountRecordset>(&database, kind.strTable);
    pCount->m_strFilter = strCondition;
    pCount->Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    return static_cast<int>(std::max(0.0, pCount->m_dValue));
}

} // namespace

// ---- The kinds ------------------------------------------------------------------------------------

int CLogPurging::Purge(DataKind kind, const QString& strLabel, const QString& strDsn, int nMaxRecords,
                       int nAgeSeconds, CProgress* pProgress, CStatusWindow* pStatus, int nEnd,
                       QString* pstrError)
{
    // The other sources' table is purged whole or not at all.
    if (kind == DataKind::Other)
        return PurgeInOnePass(KindInfo(kind), strLabel, strDsn, nMaxRecords, nAgeSeconds, pProgress, pStatus,
                              nEnd, pstrError);
    return PurgeInPasses(KindInfo(kind), strLabel, strDsn, nMaxRecords, nAgeSeconds, pProgress, pStatus, nEnd,
                         pstrError);
}

QString CLogPurging::BuildPurgeSelect(const QString& strDbmsName, QStringView strTable,
                                      QStringView strTimeColumn, const QString& strCondition, unsigned nRows)
{
    // Only the key is selected: the rows are deleted by it, and the other columns (long texts
    // among them) would only travel for nothing.
    return CSqlDialect::ForDbmsName(strDbmsName)
        .OldestRowsStatement(FLD_PRIME_KEY, strTable, strCondition, strTimeColumn, nRows);
}

void CLogPurging::AdoptDataSource(const QString& strDsn)
{
    if (strDsn == m_strDataSource)
        return;
    // The next operation on this data source must not take a connection to another one for its own.
    CloseRecordsets();
    CloseDatabase();
    m_strDataSource = strDsn;
}

// ---- Purge by age -----------------------------------------------------------------------------------

int CLogPurging::PurgeInPasses(const DATA_KIND& kind, const QString& strLabel, const QString& strDsn,
                               int nMaxRecords, int nAgeSeconds, CProgress* pProgress, CStatusWindow* pStatus,
                               int nEnd, QString* pstrError)
{
    SetText(pstrError, {});
    const CDeleteDisplay display(pProgress, pStatus, nEnd);
    const TIMESTAMP_STRUCT cutOff = CutOffTime(nAgeSeconds);
    display.SetPos(0);
    display.Status(Format("%s Getting record count", strLabel));

    QString strCondition;
    int nToDelete = 0;
    {
        CDatabase database;
        if (!OpenDatabase(database, strDsn, FALSE)) {
            SetText(pstrError, OpenFailureText(*this));
            return 0;
        }
        strCondition = AgeCondition(database, kind.strTimeColumn, cutOff);
        try {
            nToDelete = std::min(CountRows(kind, database, strCondition), std::max(nMaxRecords, 0));
        } catch (const CDBException& e) {
            display.Status(Format("%s Error - %s", strLabel, e.m_strError));
            SetText(pstrError, e.m_strError);
            return 0;
        }
    }
    display.Status(Format("%s Records to delete: %u", strLabel, static_cast<unsigned>(nToDelete)));

    // The result counts committed passes only; the pass under way is added once it is committed.
    int nDeleted = 0;
    qint64 nHandled = 0;
    int nPass = 0;
    // A failure part-way: the passes before it stay deleted and are the result.
    const auto failed = [&](const QString& strError) {
        display.Status(Format("%s Error - %s", strLabel, strError));
        LogError("Deleted .: %d of %d", nDeleted, nToDelete);
        SetText(pstrError, strError);
        return nDeleted;
    };
    while (nDeleted < nToDelete) {
        CDatabase database;
        if (!OpenDatabase(database, strDsn, FALSE))
            return failed(OpenFailureText(*this));
        const int nRows = std::min(PURGE_PASS_ROWS, nToDelete - nDeleted);
        QString strSQL;
        const std::unique_ptr<CPrimeRecordset> pKeys =
            std::make_unique<CPrimeRecordset>(&database, kind.strTable);
        int nPassDeleted = 0;
        try {
            display.Status(QStringLiteral("Setting attributes"));
            database.SetAutoCommit(false);
            display.Status(QStringLiteral("Beginning transaction"));
            BeginTransOn(database);
            ++nPass;
            display.Status(Format("Opening table (Pass %d)", nPass));
            strSQL = BuildPurgeSelect(m_strDBMSName, kind.strTable, kind.strTimeColumn, strCondition,
                                      static_cast<unsigned>(nRows));
            pKeys->Open(CRecordset::dynaset, strSQL, CRecordset::none);
            display.Status(Format("%s Deleting", strLabel));
            while (!pKeys->IsBOF() && !pKeys->IsEOF() && nPassDeleted < nRows) {
                const int nSoFar = nDeleted + nPassDeleted;
                if (nSoFar % PAINT_EVERY == 0)
                    display.Status(Format("Deleting %d of %d (Pass %d)", nSoFar, nToDelete, nPass), true);
                display.Done(++nHandled, nToDelete, true);
                pKeys->Delete();
                pKeys->MoveNext();
                ++nPassDeleted;
            }
            pKeys->Close();
            CommitTransOn(database);
        } catch (const CDBException& e) {
            pKeys->Close();
            database.Rollback();
            display.Status(Format("%s Error - %s", strLabel, e.m_strError));
            Pause(FAILED_PASS_PAUSE_SECONDS);
            LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
            LogError("SQL .....: %s", strSQL);
            LogError("Table ...: %s", pKeys->GetDefaultSQL());
            LogError("Error ...: %s", e.m_strError);
            return failed(e.m_strError);
        }
        nDeleted += nPassDeleted;
        // Fewer rows than the pass asked for: no older row is left.
        if (nPassDeleted < nRows)
            break;
    }
    display.Status(Format("%s Closing", strLabel));
    display.Finish();
    return nDeleted;
}

int CLogPurging::PurgeInOnePass(const DATA_KIND& kind, const QString& strLabel, const QString& strDsn,
                                int nMaxRecords, int nAgeSeconds, CProgress* pProgress,
                                CStatusWindow* pStatus, int nEnd, QString* pstrError)
{
    SetText(pstrError, {});
    const CDeleteDisplay display(pProgress, pStatus, nEnd);
    const TIMESTAMP_STRUCT cutOff = CutOffTime(nAgeSeconds);
    display.SetPos(0);
    display.Status(Format("%s Getting record count", strLabel));

    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE)) {
        SetText(pstrError, OpenFailureText(*this));
        return 0;
    }
    const QString strCondition = u'(' + AgeCondition(database, kind.strTimeColumn, cutOff) + u')';
    int nCount = 0;
    try {
        nCount = CountRows(kind, database, strCondition);
    } catch (const CDBException& e) {
        display.Status(Format("%s Error - %s", strLabel, e.m_strError));
        SetText(pstrError, e.m_strError);
        return 0;
    }
    display.Status(Format("%s Records to delete: %u", strLabel, static_cast<unsigned>(nCount)));

    const std::unique_ptr<CPrimeRecordset> pKeys =
        std::make_unique<CPrimeRecordset>(&database, kind.strTable);
    int nDeleted = 0;
    try {
        database.SetAutoCommit(false);
        BeginTransOn(database);
        pKeys->m_strFilter = strCondition;
        pKeys->Open(CRecordset::dynaset, {}, CRecordset::none);
        display.Status(Format("%s Deleting", strLabel));
        qint64 nHandled = 0;
        while (!pKeys->IsBOF() && !pKeys->IsEOF() && nDeleted < nMaxRecords) {
            ++nHandled;
            display.Done(nHandled, nCount, nHandled % PAINT_EVERY == 0);
            pKeys->Delete();
            pKeys->MoveNext();
            ++nDeleted;
        }
        pKeys->Close();
        display.Status(Format("%s Closing", strLabel));
        CommitTransOn(database);
    } catch (const CDBException& e) {
        pKeys->Close();
        database.Rollback();
        display.Status(Format("%s Error - %s", strLabel, e.m_strError));
        SetText(pstrError, e.m_strError);
        return 0;
    }
    database.Close();
    display.Finish();
    return nDeleted;
}

// ---- Delete by keys ---------------------------------------------------------------------------------

BOOL CLogPurging::DeleteByKeys(DataKind kind, const QString& strDsn, std::span<const DWORD> anKeys,
                               CProgress* pProgress, int nTotal, int nEnd, int* pnDeleted)
{
    const DELETE_COUNTS counts = DeleteKeys(kind, strDsn, anKeys, pProgress, nTotal, nEnd);
    if (pnDeleted)
        *pnDeleted = counts.nDeleted;
    return counts.bOpened && counts.nFailed == 0;
}

CLogPurging::DELETE_COUNTS CLogPurging::DeleteKeys(DataKind kindOfRows, const QString& strDsn,
                                                   std::span<const DWORD> anKeys, CProgress* pProgress,
                                                   int nTotal, int nEnd)
{
    const DATA_KIND& kind = KindInfo(kindOfRows);
    DELETE_COUNTS counts;
    counts.nFailed = int(anKeys.size());
    const CDeleteDisplay display(pProgress, nullptr, nEnd);
    // Counted in the data source that the rows are deleted from.
    if (nTotal < 1)
        nTotal = GetRecordCount(kind.kind, strDsn, {});

    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE))
        return counts;
    counts.bOpened = true;
    AdoptDataSource(strDsn);

    display.SetPos(0);
    const std::unique_ptr<CPrimeRecordset> pKeys =
        std::make_unique<CPrimeRecordset>(&database, kind.strTable);
    size_t nHandled = 0;
    try {
        // Matches no row: the recordset is only requeried, key by key.
        pKeys->m_strFilter = QStringLiteral("1=2");
        pKeys->Open(CRecordset::dynaset, {}, CRecordset::none);
        for (; nHandled < anKeys.size(); ++nHandled) {
            pKeys->m_strFilter = Format("([%s] = %u)", FLD_PRIME_KEY, anKeys[nHandled]);
            pKeys->Requery();
            if (!pKeys->IsEOF()) {
                pKeys->Delete();
                ++counts.nDeleted;
            } else {
                ++counts.nMissing;
            }
            display.Done(static_cast<qint64>(nHandled), nTotal, nHandled % PAINT_EVERY == 0);
        }
        pKeys->Close();
    } catch (const CDBException& e) {
        pKeys->Close();
        LogError("Error deleting record: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
    }
    database.Close();
    counts.nFailed = int(anKeys.size() - nHandled);
    if (counts.nFailed == 0)
        display.Finish();
    return counts;
}

BOOL CLogPurging::DeleteWindowsKeys(const QString& strDsn, std::span<const DWORD> anKeys,
                                    CProgress* pProgress, int nEnd, int* pnDeleted)
{
    if (pnDeleted)
        *pnDeleted = 0;
    const CDeleteDisplay display(pProgress, nullptr, nEnd);
    const int nTotal = GetRecordCountWindows(strDsn, {});

    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE))
        return FALSE;
    AdoptDataSource(strDsn);

    QSet<DWORD> setKeys(anKeys.begin(), anKeys.end());
    display.SetPos(0);
    CODBCOmbrixRecordWindowsPrime keys(&database);
    int nDeleted = 0;
    BOOL bResult = TRUE;
    try {
        database.SetAutoCommit(false);
        BeginTransOn(database);
        keys.Open(CRecordset::dynaset, {}, CRecordset::none);
        qint64 nScanned = 0;
        while (!keys.IsEOF() && !setKeys.isEmpty()) {
            if (setKeys.remove(static_cast<DWORD>(keys.m_nPrimeKey))) {
                keys.Delete();
                ++nDeleted;
            }
            keys.MoveNext();
            if (++nScanned % PAINT_EVERY == 0)
                display.Done(nScanned, nTotal, true);
        }
        keys.Close();
    } catch (const CDBException& e) {
        keys.Close();
        LogError("Error deleting record: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        bResult = FALSE;
    }
    // The rows deleted before a failure are kept.
    if (!database.CommitTrans()) {
        LogError("Error deleting record: %s", QStringLiteral("The deletions could not be committed"));
        nDeleted = 0;
        bResult = FALSE;
    }
    database.Close();
    setKeys.clear();
    if (pnDeleted)
        *pnDeleted = nDeleted;
    if (bResult)
        display.Finish();
    return bResult;
}
