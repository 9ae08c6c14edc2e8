// Rows of the log tables for tests, written through the tables' own recordsets:
//
//     LogRows::Add<CODBCOmbrixRecordSyslog>(db, [](auto& rs) { rs.m_FLD_PRIME_KEY = 1; ... });
//     LogRows::AddMany<CODBCOmbrixRecordWindows>(db, 250, [](auto& rs, int i) { ... });
#pragma once

#include "platform/odbc/Database.h"
#include "platform/odbc/Recordset.h"

namespace LogRows {

// One row: the fields start cleared (NULL), fill sets what the test needs.
template <typename TRecordset, typename TFill> void Add(CDatabase& db, TFill fill)
{
    TRecordset rs(&db);
    rs.m_strFilter = QStringLiteral("1=2");
    rs.Open(CRecordset::dynaset);
    rs.AddNew();
    fill(rs);
    rs.Update();
}

// n rows in one transaction; fill gets the row's index, 0 to n - 1.
template <typename TRecordset, typename TFill> void AddMany(CDatabase& db, int nRows, TFill fill)
{
    TRecordset rs(&db);
    rs.m_strFilter = QStringLiteral("1=2");
    rs.Open(CRecordset::dynaset);
    db.SetAutoCommit(false);
    db.BeginTrans();
    for (int i = 0; i < nRows; ++i) {
        rs.AddNew();
        fill(rs, i);
        rs.Update();
    }
    db.CommitTrans();
}

} // namespace LogRows
