// The database object: one piece of database work (a query, a count, an add, a purge, a structure
// check) over one ODBC data source. It is made of one part per concern, each in its own header:
// the connection with the table recordsets and the message log (LogConnection.h, DatabaseBase.h),
// queries (LogQueries.h), counts (LogCounts.h), adding rows (LogAdding.h), read marks
// (LogReadMarks.h), purging and deleting (LogPurging.h), database sizes (LogSizes.h), value lists
// (LogValueLists.h) and system-audit results (LogSysAudit.h). All of them share the one
// connection.
#pragma once

#include "console/database/LogAdding.h"
#include "console/database/LogCounts.h"
#include "console/database/LogPurging.h"
#include "console/database/LogQueries.h"
#include "console/database/LogReadMarks.h"
#include "console/database/LogSizes.h"
#include "console/database/LogSysAudit.h"
#include "console/database/LogValueLists.h"

class CLogDatabase : public CLogQueries,
                     public virtual CLogCounts,
                     public CLogAdding,
                     public CLogReadMarks,
                     public CLogPurging,
                     public CLogSizes,
                     public CLogValueLists,
                     public CLogSysAudit
{
public:
    CLogDatabase() = default;
    ~CLogDatabase() override = default;
};
