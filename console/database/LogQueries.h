// Queries of the log tables and reading their rows into records.
//
// One query per data kind, then one read per row while the reads return TRUE, then the kind's
// close. The query takes a query definition's condition (without WHERE), order (a column list
// without ORDER BY) and row limit (0: none); either text may be empty. The texts are those that
// the query definition composes for the database that runs them (CLogQueryCore::ComposeFor),
// never its stored texts, which are written for another system. It connects to the data
// source (another one than before closes every recordset first) and stands on the first row:
// TRUE when there is one; FALSE when there is none (nothing logged, nothing left open) or on a
// failure (logged). A read clears the record, and unless the rows are at their end (or reading
// fails, logged) copies the current row into it, steps on and returns TRUE. Date-times are read
// to the second.
#pragma once

#include "console/database/LogConnection.h"

class CLogQueries : public virtual CLogConnection
{
public:
    // Made for the six kinds in LogQueries.cpp.
    template <DataKind K>
    BOOL Query(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
               unsigned nMaxRecords);
    // The Syslog read also fills the facility and severity names when the message as received
    // begins with "<".
    template <DataKind K> BOOL Read(typename DataKindTypes<K>::Record& record);
    // Whether the last Query failed (a connection or statement that the log names), as against
    // finding no row.
    bool LastQueryFailed() const { return m_bQueryFailed; }
    // What the database said when the last Query failed (the driver's message, or why the
    // connection did not open); empty when it said nothing or the query did not fail.
    const QString& LastQueryError() const { return m_strQueryError; }

    BOOL QueryALL(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                  unsigned nMaxRecords)
    {
        return Query<DataKind::ALL>(strDsn, strOrderBy, strWhere, nMaxRecords);
    }
    BOOL QueryOpenVMS(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                      unsigned nMaxRecords)
    {
        return Query<DataKind::OpenVMS>(strDsn, strOrderBy, strWhere, nMaxRecords);
    }
    BOOL QueryWindows(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                      unsigned nMaxRecords)
    {
        return Query<DataKind::Windows>(strDsn, strOrderBy, strWhere, nMaxRecords);
    }
    BOOL QuerySyslog(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                     unsigned nMaxRecords)
    {
        return Query<DataKind::Syslog>(strDsn, strOrderBy, strWhere, nMaxRecords);
    }
    BOOL QuerySNMP(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                   unsigned nMaxRecords)
    {
        return Query<DataKind::SNMP>(strDsn, strOrderBy, strWhere, nMaxRecords);
    }
    BOOL QueryOther(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                    unsigned nMaxRecords)
    {
        return Query<DataKind::Other>(strDsn, strOrderBy, strWhere, nMaxRecords);
    }
    BOOL ReadALL(CLogRecordALL& record) { return Read<DataKind::ALL>(record); }
    BOOL ReadOpenVMS(CLogRecordOpenVMS& record) { return Read<DataKind::OpenVMS>(record); }
    BOOL ReadWindows(CLogRecordWindows& record) { return Read<DataKind::Windows>(record); }
    BOOL ReadSyslog(CLogRecordSyslog& record) { return Read<DataKind::Syslog>(record); }
    BOOL ReadSNMP(CLogRecordSNMP& record) { return Read<DataKind::SNMP>(record); }
    BOOL ReadOther(CLogRecordOther& record) { return Read<DataKind::Other>(record); }

    // The SELECT of a query for the DBMS named (as the driver reports it): "SELECT TOP n * FROM
    // [T] WHERE ... ORDER BY ..." on SQL Server and Access; on Oracle the limit applies to the
    // ordered rows, "SELECT * FROM (SELECT * FROM [T] WHERE (...) ORDER BY ...) WHERE (ROWNUM <
    // n)"; on SQLite and PostgreSQL "LIMIT n" at the end. Empty parts leave their blanks.
    static QString BuildSelect(const QString& strDbmsName, QStringView strTable, const QString& strOrderBy,
                               const QString& strWhere, unsigned nMaxRecords);

private:
    bool m_bQueryFailed = false;
    QString m_strQueryError;
};
