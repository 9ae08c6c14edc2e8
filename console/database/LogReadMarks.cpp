// Read marks: FLD_READ of single rows, found by key, set in batches through one recordset per
// kind that is opened once and requeried for each key.

#include "console/database/LogReadMarks.h"

#include "console/database/RowSavepoint.h"

BOOL CLogReadMarks::OpenReadMarks(DataKind kind, const QString& strDsn)
{
    if (strDsn != m_strDataSource)
        CloseRecordsets();
    if (!Connect(strDsn, FALSE))
        return FALSE;

    std::unique_ptr<CModifyRecordset>& pReadMarks = ReadMarksRecordset(kind);
    if (pReadMarks && pReadMarks->IsOpen())
        pReadMarks->Close();
    pReadMarks = std::make_unique<CModifyRecordset>(m_pDatabase.get(), KindInfo(kind).strTable);
    try {
        // Matches no row: the recordset is only requeried, key by key.
        pReadMarks->m_strFilter = QStringLiteral("1=2");
        pReadMarks->Open(CRecordset::dynaset, {}, CRecordset::none);
        return TRUE;
    } catch (const CDBException& e) {
        LogError("Error opening DSN .: %s", strDsn);
        LogError("Table .............: %s", pReadMarks->GetDefaultSQL());
        LogError("Error .............: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

BOOL CLogReadMarks::MarkRow(DataKind kind, int nKey, int nMode)
{
    CModifyRecordset* pReadMarks = ReadMarksRecordset(kind).get();
    try {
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
        savepoint.Keep();
        return TRUE;
    } catch (const CDBException& e) {
        if (pReadMarks)
            pReadMarks->CancelUpdate();
        LogError("Error modifying record: %s", e.GetErrorMessage(MAX_ERROR_MESSAGE));
        return FALSE;
    }
}
