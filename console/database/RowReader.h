// Reading the current row of an open recordset into a record, for the queries of the log tables
// and of the system-audit results.
#pragma once

#include "console/database/DatabaseBase.h"

#include "platform/odbc/Recordset.h"

// How a row fills a record: every date of the record from its column, or only some fields.
enum class RowFills
{
    EveryDate,
    SomeFields,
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
    else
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
