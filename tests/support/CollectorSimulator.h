// The collector service for tests. The real one runs outside the system: it writes the rows it
// gathers into a log database and, after each batch, raises the volatile registry value
// "<data source>::Last<kind>PrimeKeyWritten" of the product key to the last key it wrote, where
// the report windows poll it. The simulator does the same: rows go in through the database layer
// (the table's recordset for the Other kind, which the layer does not add to), and the value is
// written through a registry store of its own, as another process would.
//
//     CCollectorSimulator collector(strDsn);
//     CLogRecordSyslog record;
//     record.GetMessage() = "disk full";
//     const int nKey = collector.Write(record);
//     collector.WriteMany<CLogRecordSyslog>(1200, [](int i) { ...; return record; });
#pragma once

#include "Common/Registry.h"
#include "console/database/LogDatabase.h"

#include <QString>

#include <functional>
#include <vector>

class CCollectorSimulator
{
public:
    explicit CCollectorSimulator(const QString& strDsn);

    // One row under the table's next key, then the value raised to it. Returns the key.
    template <typename Record> int Write(const Record& record)
    {
        return WriteMany<Record>(1, [&](int) { return record; }).front();
    }
    // n rows (make gives row i) in one transaction, then the value raised once to the last key.
    // Returns their keys in order.
    template <typename Record> std::vector<int> WriteMany(int nRows, const std::function<Record(int)>& make);

    // The collector's value for a kind of this data source; 0 when it never wrote one.
    template <typename Record> DWORD WrittenKey();

private:
    template <typename Record> QString ValueName() const;

    QString m_strDsn;
    CLogDatabase m_database;
    CRegistry m_registry;
};
