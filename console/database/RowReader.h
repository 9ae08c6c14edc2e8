// What the queries of the log tables and of the system-audit results share: opening on the first
// row, the error block of a failed query, and reading the current row into a record.
#pragma once

#include "console/database/ConnectString.h"
#include "console/database/DatabaseBase.h"

#include "platform/odbc/Recordset.h"

// How a row fills a record: every date of the record from its column, or only some fields; or the
// copy clears the record itself (CRecordColumns::Take), and fills every date.
enum class RowFills
{
    EveryDate,
    SomeFields,
    ClearedByCopy,
};

// One read: clears the record; at the end of the rows FALSE, else the row into the record and
// on to the next. strSource names the data source in the error line.
template <typename TRecordset, typename TRecord, typename TCopy>
inline BOOL ReadRow(CDatabaseBase& db, const QString& strSource, TRecordset* pRecordset, TRecord& record,
                    TCopy copy, RowFills fills = RowFills::EveryDate)
{
    if (!pRecordset || !pRecordset->IsOpen() || pRecordset->IsEOF()) {
        record.Clear();
        return FALSE;
    }
    // The time that clearing gives the dates is never seen when the row fills every date; the
    // clock, which costs a time-zone look-up, is then not read for every row.
    if (fills == RowFills::EveryDate)
        record.Clear(COleDateTime());
    else if (fills == RowFills::SomeFields)
        record.Clear();
    try {
        copy(*pRecordset, record);
        pRecordset->MoveNext();
        return TRUE;
    } catch (const CDBException& e) {
        db.LogError("Error reading %s: %s - %s", strSource, pRecordset->GetDefaultSQL(),
                    e.GetErrorMessage(CDatabaseBase::MAX_ERROR_MESSAGE));
        return FALSE;
    }
}

// Opens the recordset on the statement, read-only, and stands on the first row: FALSE, closed
// again, when there is none.
inline BOOL OpenOnFirstRow(CRecordset& rs, const QString& strSelect)
{
    rs.m_strFilter.clear();
    rs.m_strSort.clear();
    rs.Open(CRecordset::dynaset, strSelect, CRecordset::readOnly);
    if (rs.IsBOF() || rs.IsEOF()) {
        rs.Close();
        return FALSE;
    }
    return TRUE;
}

// The error block of a query that failed; strTable is the bracketed table name.
inline void LogQueryFailure(CDatabaseBase& db, const QString& strDsn, const QString& strOrderBy,
                            const QString& strWhere, const QString& strTable, const CDBException& e)
{
    db.LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
    db.LogError("Sort  ...: %s", strOrderBy);
    db.LogError("Filter ..: %s", strWhere);
    db.LogError("Table ...: %s", strTable);
    db.LogError("Error ...: %s", e.GetErrorMessage(CDatabaseBase::MAX_ERROR_MESSAGE));
}
