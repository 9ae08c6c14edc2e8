// Purging old rows by age and deleting rows by key.
//
// Every purge and delete works on connections of its own (never the object's). Progress and
// status may be null; the progress moves from 0 to nEnd (the caller's range end) and shows the
// end only when the operation succeeded.
#pragma once

#include "console/database/LogCounts.h"

#include <span>

class CProgress;
class CStatusWindow;

class CLogPurging : public virtual CLogCounts
{
public:
    // Purge by age: deletes the rows of a kind's table whose time column (FLD_TIME_WRITTEN for
    // SNMP, FLD_TIME_GENERATED for Windows, FLD_TIMESTAMP for the others) is at or before now
    // minus nAgeSeconds, at most nMaxRecords of them, oldest first. The label begins the status
    // texts ("Primary::ALL> Deleting"). The result is the number of rows deleted for good. A
    // failure leaves "<label> Error - <text>" as the last status (a connection that did not open
    // leaves the status as it was before) and the text in *pstrError, which stays empty when the
    // purge completed; its error lines are in the message log.
    //
    // Other is purged in one transaction for every row: a failure deletes nothing. The other kinds
    // delete in passes of at most PURGE_PASS_ROWS rows, each on a new connection in a transaction
    // of its own, so the collector can write in between: when a pass fails, the passes before it
    // stay deleted and are counted in the result. A pass is one DELETE statement (its rows chosen
    // by key, rows of the same time in key order), the cut-off a bound parameter; the progress
    // and the "Deleting N of M (Pass P)" status move once a pass, before its DELETE, and are
    // painted together then (UpdateWindow of both); the pass's other texts are set, not painted.
    // No more rows are deleted than were counted at the start, even when the collector adds old
    // rows meanwhile.
    static constexpr int PURGE_PASS_ROWS = 1000;
    int Purge(DataKind kind, const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
              CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr);

    int PurgeALL(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                 CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr)
    {
        return Purge(DataKind::ALL, strLabel, strDsn, nMaxRecords, nAgeSeconds, pProgress, pStatus, nEnd,
                     pstrError);
    }
    int PurgeSNMP(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                  CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr)
    {
        return Purge(DataKind::SNMP, strLabel, strDsn, nMaxRecords, nAgeSeconds, pProgress, pStatus, nEnd,
                     pstrError);
    }
    int PurgeSyslog(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                    CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr)
    {
        return Purge(DataKind::Syslog, strLabel, strDsn, nMaxRecords, nAgeSeconds, pProgress, pStatus, nEnd,
                     pstrError);
    }
    int PurgeWindows(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                     CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr)
    {
        return Purge(DataKind::Windows, strLabel, strDsn, nMaxRecords, nAgeSeconds, pProgress, pStatus, nEnd,
                     pstrError);
    }
    int PurgeOpenVMS(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                     CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr)
    {
        return Purge(DataKind::OpenVMS, strLabel, strDsn, nMaxRecords, nAgeSeconds, pProgress, pStatus, nEnd,
                     pstrError);
    }
    int PurgeOther(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                   CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr)
    {
        return Purge(DataKind::Other, strLabel, strDsn, nMaxRecords, nAgeSeconds, pProgress, pStatus, nEnd,
                     pstrError);
    }

    // What a delete by keys came to. A failure stops the delete: the failing key and every key
    // after it count as failed; so does every key when the data source did not open.
    struct DELETE_COUNTS
    {
        bool bOpened = false;
        int nDeleted = 0;
        // Keys without a row: someone else deleted it first.
        int nMissing = 0;
        int nFailed = 0;
    };

    // Delete by keys: one lookup per key, each deletion committed on its own; a key without a row
    // is passed over. nTotal is the progress total; below 1 the kind's rows in the data source are
    // counted for it. The data source becomes the object's current one (the object's connection is
    // closed when it is open to another). A failure is logged ("Error deleting record: %s").
    DELETE_COUNTS DeleteKeys(DataKind kind, const QString& strDsn, std::span<const DWORD> anKeys,
                             CProgress* pProgress, int nTotal, int nEnd);
    // The same with a truth value: FALSE when the data source did not open or a deletion failed.
    // *pnDeleted gets the rows deleted.
    BOOL DeleteByKeys(DataKind kind, const QString& strDsn, std::span<const DWORD> anKeys,
                      CProgress* pProgress, int nTotal, int nEnd, int* pnDeleted = nullptr);

    BOOL DeleteALL(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                   int nEnd, int* pnDeleted = nullptr)
    {
        return DeleteByKeys(DataKind::ALL, strDsn, anKeys, pProgress, nTotal, nEnd, pnDeleted);
    }
    BOOL DeleteSNMP(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                    int nEnd, int* pnDeleted = nullptr)
    {
        return DeleteByKeys(DataKind::SNMP, strDsn, anKeys, pProgress, nTotal, nEnd, pnDeleted);
    }
    BOOL DeleteSyslog(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                      int nEnd, int* pnDeleted = nullptr)
    {
        return DeleteByKeys(DataKind::Syslog, strDsn, anKeys, pProgress, nTotal, nEnd, pnDeleted);
    }
    BOOL DeleteWindows(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                       int nEnd, int* pnDeleted = nullptr)
    {
        return DeleteByKeys(DataKind::Windows, strDsn, anKeys, pProgress, nTotal, nEnd, pnDeleted);
    }
    BOOL DeleteOpenVMS(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                       int nEnd, int* pnDeleted = nullptr)
    {
        return DeleteByKeys(DataKind::OpenVMS, strDsn, anKeys, pProgress, nTotal, nEnd, pnDeleted);
    }
    BOOL DeleteOther(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                     int nEnd, int* pnDeleted = nullptr)
    {
        return DeleteByKeys(DataKind::Other, strDsn, anKeys, pProgress, nTotal, nEnd, pnDeleted);
    }
    // The Windows rows with the keys, found by one scan of the whole table in one transaction.
    // FALSE when the data source did not open or the scan failed (logged); the rows deleted before
    // a failure are committed and counted in *pnDeleted.
    BOOL DeleteWindowsKeys(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress,
                           int nEnd, int* pnDeleted = nullptr);

    // The statement of a purge pass for the DBMS named: one DELETE of the oldest nRows rows that
    // the condition selects (rows of the same time by key), chosen by their keys with the system's
    // row limit ("TOP n", "LIMIT n", or on Oracle a ROWNUM condition around the ordered rows).
    static QString BuildPurgeDelete(const QString& strDbmsName, QStringView strTable,
                                    QStringView strTimeColumn, const QString& strCondition, unsigned nRows);

protected:
    int PurgeInPasses(const DATA_KIND& kind, const QString& strLabel, const QString& strDsn, int nMaxRecords,
                      int nAgeSeconds, CProgress* pProgress, CStatusWindow* pStatus, int nEnd,
                      QString* pstrError);
    int PurgeInOnePass(const DATA_KIND& kind, const QString& strLabel, const QString& strDsn, int nMaxRecords,
                       int nAgeSeconds, CProgress* pProgress, CStatusWindow* pStatus, int nEnd,
                       QString* pstrError);
    // Makes the data source the current one; an object's connection to another is closed first.
    void AdoptDataSource(const QString& strDsn);
};
