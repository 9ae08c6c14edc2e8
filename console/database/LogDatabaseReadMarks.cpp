// Read marks: FLD_READ of single rows, found by key, set in batches through one recordset per
// kind that is opened once and requeried for each key.

#include "console/database/LogDatabase.h"

#include "console/database/RowSavepoint.h"

// Replaces the kind's read-mark recordset with a new one on the shared connection. Switching to
// another data source closes the table recordsets first.
template <typename ReadMarks>
BOOL CLogDatabase::OpenReadMarks(std::unique_ptr<ReadMarks>& pReadMarks, const QString& strDsn)
{
    if (strDsn != m_strDataSource)
        CloseRecordsets();
    if (!Connect(strDsn, FALSE))
        return FALSE;

    if (pReadMarks && pReadMarks->IsOpen())
        pReadMarks->Close();
    pReadMarks = std::make_unique<ReadMarks>(m_pDatabase.get());
    try {
        // Matches no row: the recordset is only requeried, key by key.
        pReadMarks->m_strFilter = QStringLiteral("1=2");
        // An empty statement opens the class's default SQL, and the none option leaves the
        // recordset editable so that MarkRow can update it.
        pReadMarks->Open(CRecordset::dynaset, {}, CRecordset::none);
        return TRUE;
    } catch (const CDBException& e) {
        LogError("Error opening DSN .: %s", strDsn);
        LogError("Table .............: %s", pReadMarks->GetDefaultSQL());
        LogError("Error .............: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

// Each call requeries the recordset for one key. Only MARK_READ and MARK_UNREAD edit the row; any
// other mode, or a key with no row, changes nothing.
template <typename ReadMarks> void CLogDatabase::MarkRow(ReadMarks* pReadMarks, int nKey, int nMode)
{
    try {
        // A missing recordset is thrown as a database error so that it takes the same logging path
        // as a failed query.
        if (!pReadMarks)
            throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE,
                               QStringLiteral("The read marks are not open"));
        CRowSavepoint savepoint(*pReadMarks->m_pDatabase);
        pReadMarks->m_strFilter = Format("([%s] = %u)", FLD_PRIME_KEY, static_cast<unsigned>(nKey));
        pReadMarks->Requery();
        if (!pReadMarks->IsEOF() && (nMode == MARK_READ || nMode == MARK_UNREAD)) {
            pReadMarks->Edit();
            pReadMarks->m_nRead = nMode == MARK_READ ? 1 : 0;
            // Writes nothing when the mark is already set.
            pReadMarks->Update();
        }
        // Keep is reached only when the requery and any update finished without throwing.
        savepoint.Keep();
    } catch (const CDBException& e) {
        // Any edit that was begun is cancelled, so the recordset can be requeried for the next
        // key.
        if (pReadMarks)
            pReadMarks->CancelUpdate();
        LogError("Error modifying record: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
    }
}

// Each kind's Modify needs its Open to run first; otherwise MarkRow finds a null recordset and
// logs an error.
BOOL CLogDatabase::OpenModifyALL(const QString& strDsn)
{
    return OpenReadMarks(m_pModifyALL, strDsn);
}

BOOL CLogDatabase::OpenModifySNMP(const QString& strDsn)
{
    return OpenReadMarks(m_pModifySNMP, strDsn);
}

BOOL CLogDatabase::OpenModifySyslog(const QString& strDsn)
{
    return OpenReadMarks(m_pModifySyslog, strDsn);
}

BOOL CLogDatabase::OpenModifyWindows(const QString& strDsn)
{
    return OpenReadMarks(m_pModifyWindows, strDsn);
}

BOOL CLogDatabase::OpenModifyOpenVMS(const QString& strDsn)
{
    return OpenReadMarks(m_pModifyOpenVMS, strDsn);
}

BOOL CLogDatabase::OpenModifyOther(const QString& strDsn)
{
    return OpenReadMarks(m_pModifyOther, strDsn);
}

// The key is formatted as unsigned, so a negative key turns into a large number that matches no
// row.
void CLogDatabase::ModifyALL(int nKey, int nMode)
{
    MarkRow(m_pModifyALL.get(), nKey, nMode);
}

void CLogDatabase::ModifySNMP(int nKey, int nMode)
{
    MarkRow(m_pModifySNMP.get(), nKey, nMode);
}

void CLogDatabase::ModifySyslog(int nKey, int nMode)
{
    MarkRow(m_pModifySyslog.get(), nKey, nMode);
}

void CLogDatabase::ModifyWindows(int nKey, int nMode)
{
    MarkRow(m_pModifyWindows.get(), nKey, nMode);
}

void CLogDatabase::ModifyOpenVMS(int nKey, int nMode)
{
    MarkRow(m_pModifyOpenVMS.get(), nKey, nMode);
}

void CLogDatabase::ModifyOther(int nKey, int nMode)
{
    MarkRow(m_pModifyOther.get(), nKey, nMode);
}
