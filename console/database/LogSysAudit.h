// System-audit results in the log database: storing and deleting results, and reading them back
// (whole, as the summary of the report list, or one by key).
#pragma once

#include "console/database/LogConnection.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <optional>

class CLogSysAudit : public virtual CLogConnection
{
public:
    CLogSysAudit();
    ~CLogSysAudit() override;

    // ---- Storage (LogSysAudit.cpp) --------------------------------------------------------------

    // What one stored result holds: the header of a parsed results file and its lines.
    struct SYS_AUDIT_ROW
    {
        int nDetail = 0;
        COleDateTime timeStart;
        COleDateTime timeEnd;
        QString strTitle;
        QString strCategory;
        QString strRemark;
        QString strSysAddress;
        QString strSysHostname;
        QString strSysName;
        QString strSysPlatform;
        QString strSysUsername;
        QStringList astrFieldTitles;
        QStringList astrInputData;
        QStringList astrLines;
    };
    // Stores the results (CSysAuditResults, or anything with its accessors) in every database
    // that takes updates: Primary and Secondary when their update flag is set, Complete always,
    // each under its table's largest key plus one, the text packed as CSysAuditData packs it.
    // TRUE only when every one of them stored the row; each failure is logged.
    template <typename Results> BOOL AddSysAudit(const Results& results);
    BOOL AddSysAudit(const SYS_AUDIT_ROW& row);
    // Deletes the stored result with the key. TRUE when a row was deleted; a missing key is no
    // failure and logs nothing.
    BOOL DeleteSysAudit(const QString& strDsn, unsigned nKey);

    // ---- Reading (LogSysAuditReads.cpp) ----------------------------------------------------------

    // The system-audit results over the caller's connection (not open yet), which the query
    // opens. The query makes the recordset and hands it over before anything can fail; the caller
    // keeps it (and its connection) until after the close. The object's own connection and current
    // data source stay as they are.
    BOOL QuerySysAudit(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                       unsigned nMaxRecords, CDatabase& database,
                       std::unique_ptr<CODBCOmbrixRecordSysAudit>& pRecordset);
    // The same for the rows of one computer, one category or both: the two names come from other
    // machines' results, so they reach the statement only as bound parameters. A missing name
    // leaves its column free; neither gives every row, in the order the database returns them.
    BOOL QuerySysAuditSelection(const QString& strDsn, const std::optional<QString>& strComputer,
                                const std::optional<QString>& strCategory, CDatabase& database,
                                std::unique_ptr<CODBCOmbrixRecordSysAudit>& pRecordset);
    // Every column but the compression flag and the binary data.
    BOOL ReadSysAudit(CLogRecordSysAudit& record, CDatabase& database, CODBCOmbrixRecordSysAudit* pRecordset);
    // Closes the recordset and the connection when they are open. Returns TRUE.
    BOOL CloseSysAudit(CDatabase& database, CODBCOmbrixRecordSysAudit* pRecordset);
    // The same for the five summary columns (key, title, category, system name and platform); no
    // row limit on Oracle.
    BOOL QuerySysAuditSummary(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                              unsigned nMaxRecords, CDatabase& database,
                              std::unique_ptr<CODBCOmbrixRecordSysAuditSummary>& pRecordset);
    BOOL ReadSysAuditSummary(CLogRecordSysAudit& record, CDatabase& database,
                             CODBCOmbrixRecordSysAuditSummary* pRecordset);
    BOOL CloseSysAuditSummary(CDatabase& database, CODBCOmbrixRecordSysAuditSummary* pRecordset);
    // The one stored result with the key, over a connection of its own: every column but the
    // detail number (the record is not cleared first), the binary data into the byte array.
    BOOL ReadSysAuditByKey(const QString& strDsn, unsigned nKey, CLogRecordSysAudit& record,
                           QByteArray& data);
    // The same over the embedded connection and a recordset that stay open after a successful
    // read, so that the entries of a report are read without reconnecting; another data source
    // opens the connection again. A missing key drops both.
    BOOL ReadSysAuditByKeyCached(const QString& strDsn, unsigned nKey, CLogRecordSysAudit& record,
                                 QByteArray& data);
    // Closes the cached recordset and the embedded connection. Returns TRUE.
    BOOL CloseSysAuditCache();

    // The SELECT of the system-audit summary (no row limit on Oracle).
    static QString BuildSysAuditSummarySelect(const QString& strDbmsName, const QString& strOrderBy,
                                              const QString& strWhere, unsigned nMaxRecords);

protected:
    // One database of AddSysAudit; the text is packed once for all of them.
    BOOL AddSysAuditTo(const QString& strDsn, const SYS_AUDIT_ROW& row, const QByteArray& data, bool bZipped,
                       const QString& strSizes);
    // Opens the caller's connection and a new system-audit (or summary) recordset on it.
    template <typename TRecordset>
    BOOL OpenSysAuditQuery(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                           unsigned nMaxRecords, CDatabase& database,
                           std::unique_ptr<TRecordset>& pRecordset);

    CDatabase m_embeddedDatabase;
    std::unique_ptr<CODBCOmbrixRecordSysAudit> m_pSysAuditCache;
    // The data source that the embedded connection of the cached system-audit read is open to.
    QString m_strSysAuditCacheDsn;
};

template <typename Results> BOOL CLogSysAudit::AddSysAudit(const Results& results)
{
    SYS_AUDIT_ROW row;
    row.nDetail = results.GetDetail();
    row.timeStart = results.GetTimeStart();
    row.timeEnd = results.GetTimeEnd();
    row.strTitle = results.GetTitle();
    row.strCategory = results.GetCategory();
    row.strRemark = results.GetRemark();
    row.strSysAddress = results.GetSysAddress();
    row.strSysHostname = results.GetSysHostname();
    row.strSysName = results.GetSysName();
    row.strSysPlatform = results.GetSysPlatform();
    row.strSysUsername = results.GetSysUsername();
    row.astrFieldTitles = results.GetFieldTitles();
    row.astrInputData = results.GetInputData();
    row.astrLines = results.GetLines();
    return AddSysAudit(row);
}
