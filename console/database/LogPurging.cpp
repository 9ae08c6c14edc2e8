// Purging and deleting rows: old rows of a kind's table by age, in passes or in one transaction;
// rows by key; and Windows rows by one scan of the table. Every operation works on connections of
// its own and shows its progress in the caller's progress bar and status line.
#include "console/database/LogPurging.h"

#include "Common/Clock.h"
#include "console/database/ConnectString.h"
#include "console/database/Progress.h"

#include "platform/odbc/SqlDialect.h"

#include <QDateTime>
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

    // The status and the bar as they stand, painted together.
    void Paint() const
    {
        if (m_pStatus)
            m_pStatus->UpdateWindow();
        if (m_pProgress)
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

// Now minus the age, to the second: the value of the age condition's "?".
struct CUT_OFF
{
    explicit CUT_OFF(int nAgeSeconds) : time(CClock::Get().Now().addSecs(-qint64(nAgeSeconds)))
    {
        TIMESTAMP_STRUCT timestamp{};
        value.kind = Odbc::FieldKind::Date;
        value.value = CLogPurging::ToTimestamp(timestamp, COleDateTime(time));
    }

    QDateTime time;
    Odbc::FieldValue value;
};

// "[column] <= ?" with the cut-off bound: the count and the deletes select the same rows.
QString AgeCondition(QStringView strTimeColumn)
{
    return Format("[%s] <= ?", strTimeColumn);
}

// The count recordset of a kind's table with the cut-off bound to its condition's "?".
class CCountOlderRecordset : public CCountRecordset
{
public:
    CCountOlderRecordset(CDatabase* pDatabase, QStringView strTable, const CUT_OFF& cutOff)
        : CCountRecordset(pDatabase, strTable), m_cutOff(std::get<TIMESTAMP_STRUCT>(cutOff.value.value))
    {
        m_nParams = 1;
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        CCountRecordset::DoFieldExchange(pFX);
        pFX->SetFieldType(CFieldExchange::param);
        RFX_Date(pFX, QStringLiteral("CutOff"), m_cutOff);
    }

private:
    TIMESTAMP_STRUCT m_cutOff;
};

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

// The page cache of a purge's connection on SQLite, in KiB. SQLite writes a transaction's changed
// pages out before its commit once they fill its cache (2 MiB by default), flushing its journal
// to the disk each time. Old rows spread all over a table change pages all over it and its
// indexes: a pass of 1,000 rows of 100,000 changes some 1,800 pages of 4 KiB and flushed 7 times
// instead of 3. A pass of 1,000 rows changes at most about 5,000 pages (a table page and a page
// of each of the four indexes a row); the cache fills only as pages come in and goes with the
// pass's connection.
constexpr int PURGE_CACHE_KIB = 32 * 1024;

void SetPurgeCache(CDatabase& database, const QString& strDbmsName)
{
    if (CSqlDialect::ForDbmsName(strDbmsName).GetDbms() == CSqlDialect::Dbms::Sqlite)
        database.ExecuteSQL(Format("PRAGMA cache_size = -%d", PURGE_CACHE_KIB));
}

// The status text of a connection that did not open (its lines are in the message log).
QString OpenFailureText(const CLogConnection& db)
{
    return db.GetErrorText().isEmpty() ? QStringLiteral("The data source could not be opened")
                                       : db.GetErrorText();
}

// The rows of a kind's table that the count recordset counts with the age condition.
int CountRows(const DATA_KIND& kind, CDatabase& database, const QString& strCondition, const CUT_OFF& cutOff)
{
    const std::unique_ptr<CCountOlderRecordset> pCount =
        std::make_unique<CCountOlderRecordset>(&database, kind.strTable, cutOff);
    pCount->m_strFilter = strCondition;
    pCount->Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    return static_cast<int>(std::max(0.0, pCount->m_dValue));
}

// Deletes the nRows oldest rows that the age condition selects, in one statement, and returns how
// many went. A key held by several rows would take them all: such a delete throws, so that the
// transaction is rolled back rather than more rows deleted than were asked for.
int DeleteOldest(CDatabase& database, const QString& strSQL, const CUT_OFF& cutOff, int nRows)
{
    const long long nDeleted = database.ExecuteSQL(strSQL, {&cutOff.value, 1});
    if (nDeleted > nRows)
        throw CDBException(
            CDBException::DB_ERROR_MULTIPLE_ROWS_AFFECTED,
            Format("The keys are not unique: the keys of the %d oldest rows are held by %d rows", nRows,
                   static_cast<int>(nDeleted)));
    return static_cast<int>(std::max(0LL, nDeleted));
}

// The failure lines name the statement with the cut-off that it was given.
QString StatementText(const QString& strSQL, const CUT_OFF& cutOff)
{
    return strSQL +
           QStringLiteral(" [? = %1]").arg(cutOff.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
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

QString CLogPurging::BuildPurgeDelete(const QString& strDbmsName, QStringView strTable,
                                      QStringView strTimeColumn, const QString& strCondition, unsigned nRows)
{
    // One statement for the rows of a pass: a statement per row cost a round trip and a parse
    // each, a few milliseconds a row on PostgreSQL.
    return CSqlDialect::ForDbmsName(strDbmsName)
        .DeleteOldestRowsStatement(FLD_PRIME_KEY, strTable, strCondition, strTimeColumn, nRows);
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
    const CUT_OFF cutOff(nAgeSeconds);
    const QString strCondition = AgeCondition(kind.strTimeColumn);
    display.SetPos(0);
    // The texts of the purge as a whole are painted as they come (a count of a large table takes
    // a while); of a pass's texts only the last, with the bar: each paint is a round trip to the
    // display server, which on a busy or remote display cost more than the pass itself.
    display.Status(Format("%s Getting record count", strLabel), true);

    int nToDelete = 0;
    {
        CDatabase database;
        if (!OpenDatabase(database, strDsn, FALSE)) {
            SetText(pstrError, OpenFailureText(*this));
            return 0;
        }
        try {
            nToDelete = std::min(CountRows(kind, database, strCondition, cutOff), std::max(nMaxRecords, 0));
        } catch (const CDBException& e) {
            display.Status(Format("%s Error - %s", strLabel, e.m_strError), true);
            SetText(pstrError, e.m_strError);
            return 0;
        }
    }
    display.Status(Format("%s Records to delete: %u", strLabel, static_cast<unsigned>(nToDelete)), true);

    // The result counts committed passes only; the pass under way is added once it is committed.
    int nDeleted = 0;
    int nPass = 0;
    // A failure part-way: the passes before it stay deleted and are the result.
    const auto failed = [&](const QString& strError) {
        display.Status(Format("%s Error - %s", strLabel, strError));
        display.Done(nDeleted, nToDelete, false);
        display.Paint();
        LogError("Deleted .: %d of %d", nDeleted, nToDelete);
        SetText(pstrError, strError);
        return nDeleted;
    };
    while (nDeleted < nToDelete) {
        CDatabase database;
        if (!OpenDatabase(database, strDsn, FALSE))
            return failed(OpenFailureText(*this));
        // Never more than were counted: rows that the collector adds meanwhile with old times are
        // taken in their place, oldest first, and the rest wait for the next purge.
        const int nRows = std::min(PURGE_PASS_ROWS, nToDelete - nDeleted);
        QString strSQL;
        int nPassDeleted = 0;
        try {
            display.Status(QStringLiteral("Setting attributes"));
            SetPurgeCache(database, m_strDBMSName);
            database.SetAutoCommit(false);
            display.Status(QStringLiteral("Beginning transaction"));
            BeginTransOn(database);
            ++nPass;
            display.Status(Format("Opening table (Pass %d)", nPass));
            strSQL = BuildPurgeDelete(m_strDBMSName, kind.strTable, kind.strTimeColumn, strCondition,
                                      static_cast<unsigned>(nRows));
            display.Status(Format("%s Deleting", strLabel));
            display.Status(Format("Deleting %d of %d (Pass %d)", nDeleted, nToDelete, nPass));
            // The bar moves for the passes before this one here, not after each commit: set on
            // its own it would paint on its own.
            if (nDeleted > 0)
                display.Done(nDeleted, nToDelete, false);
            display.Paint();
            nPassDeleted = DeleteOldest(database, strSQL, cutOff, nRows);
            CommitTransOn(database);
        } catch (const CDBException& e) {
            database.Rollback();
            display.Status(Format("%s Error - %s", strLabel, e.m_strError), true);
            Pause(FAILED_PASS_PAUSE_SECONDS);
            LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
            LogError("SQL .....: %s", StatementText(strSQL, cutOff));
            LogError("Table ...: [%s]", kind.strTable);
            LogError("Error ...: %s", e.m_strError);
            return failed(e.m_strError);
        }
        nDeleted += nPassDeleted;
        // Fewer rows than the pass asked for: no older row is left.
        if (nPassDeleted < nRows)
            break;
    }
    display.Status(Format("%s Closing", strLabel));
    if (nPass > 0)
        display.Done(nDeleted, nToDelete, false);
    display.Finish();
    return nDeleted;
}

int CLogPurging::PurgeInOnePass(const DATA_KIND& kind, const QString& strLabel, const QString& strDsn,
                                int nMaxRecords, int nAgeSeconds, CProgress* pProgress,
                                CStatusWindow* pStatus, int nEnd, QString* pstrError)
{
    SetText(pstrError, {});
    const CDeleteDisplay display(pProgress, pStatus, nEnd);
    const CUT_OFF cutOff(nAgeSeconds);
    const QString strCondition = u'(' + AgeCondition(kind.strTimeColumn) + u')';
    display.SetPos(0);
    display.Status(Format("%s Getting record count", strLabel), true);

    CDatabase database;
    if (!OpenDatabase(database, strDsn, FALSE)) {
        SetText(pstrError, OpenFailureText(*this));
        return 0;
    }
    int nCount = 0;
    try {
        nCount = CountRows(kind, database, strCondition, cutOff);
    } catch (const CDBException& e) {
        display.Status(Format("%s Error - %s", strLabel, e.m_strError), true);
        SetText(pstrError, e.m_strError);
        return 0;
    }
    display.Status(Format("%s Records to delete: %u", strLabel, static_cast<unsigned>(nCount)), true);

    int nDeleted = 0;
    try {
        SetPurgeCache(database, m_strDBMSName);
        database.SetAutoCommit(false);
        BeginTransOn(database);
        display.Status(Format("%s Deleting", strLabel), true);
        // Every row that the condition selects when the delete runs, up to the maximum.
        if (nMaxRecords > 0)
            nDeleted = DeleteOldest(database,
                                    BuildPurgeDelete(m_strDBMSName, kind.strTable, kind.strTimeColumn,
                                                     strCondition, static_cast<unsigned>(nMaxRecords)),
                                    cutOff, nMaxRecords);
        display.Done(nDeleted, nCount, true);
        display.Status(Format("%s Closing", strLabel));
        CommitTransOn(database);
    } catch (const CDBException& e) {
        database.Rollback();
        display.Status(Format("%s Error - %s", strLabel, e.m_strError), true);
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
