// What a record-details dialog asks of the window that opened it: how many rows its list has, and
// the record of one row. One interface per record class, so that a dialog can only be handed
// records of its own kind; the report view answers for all six kinds.
#pragma once

#include "console/records/LogRecords.h"

template <typename Record> class CBrowserOwner
{
public:
    virtual ~CBrowserOwner() = default;

    // The number of rows of the owner's list.
    virtual int GetBrowserSize() = 0;
    // Copies the record of the row (0 <= nRow < GetBrowserSize()) into record; a row whose record
    // the owner no longer has leaves record as it was. bStep: the user stepped to the row, so the
    // owner selects it (and only it) and scrolls it into view.
    virtual void GetBrowserData(int nRow, bool bStep, Record& record) = 0;
};

using CAllBrowserOwner = CBrowserOwner<CLogRecordALL>;
using CWindowsBrowserOwner = CBrowserOwner<CLogRecordWindows>;
using COpenVMSBrowserOwner = CBrowserOwner<CLogRecordOpenVMS>;
using COtherBrowserOwner = CBrowserOwner<CLogRecordOther>;
using CSnmpBrowserOwner = CBrowserOwner<CLogRecordSNMP>;
using CSyslogBrowserOwner = CBrowserOwner<CLogRecordSyslog>;
