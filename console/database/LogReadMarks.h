// Read marks: FLD_READ of single rows, found by key, set in batches: open, begin transaction,
// mark each row by its key, commit, close. One recordset per kind is opened once and requeried
// for each key.
#pragma once

#include "console/database/LogConnection.h"

class CLogReadMarks : public virtual CLogConnection
{
public:
    // Modes of the Modify operations; any other mode changes nothing.
    static constexpr int MARK_READ = 0;
    static constexpr int MARK_UNREAD = 1;

    // Connects and opens the kind's read-mark recordset; FALSE when that failed (logged).
    BOOL OpenReadMarks(DataKind kind, const QString& strDsn);
    // Sets FLD_READ of the row with the key by the mode; a key without a row changes nothing.
    // A failure is logged ("Error modifying record: %s") and gives FALSE.
    BOOL MarkRow(DataKind kind, int nKey, int nMode);
    // The transaction of a batch of marks: begun, then committed, or rolled back after a failure
    // so that no mark of the batch stays. Both end it with autocommit on again.
    void BeginReadMarks() { BeginTransaction(); }
    BOOL CommitReadMarks() { return CommitTransaction(); }
    BOOL RollbackReadMarks() { return RollbackTransaction(); }

    BOOL OpenModifyALL(const QString& strDsn) { return OpenReadMarks(DataKind::ALL, strDsn); }
    BOOL OpenModifySNMP(const QString& strDsn) { return OpenReadMarks(DataKind::SNMP, strDsn); }
    BOOL OpenModifySyslog(const QString& strDsn) { return OpenReadMarks(DataKind::Syslog, strDsn); }
    BOOL OpenModifyWindows(const QString& strDsn) { return OpenReadMarks(DataKind::Windows, strDsn); }
    BOOL OpenModifyOpenVMS(const QString& strDsn) { return OpenReadMarks(DataKind::OpenVMS, strDsn); }
    BOOL OpenModifyOther(const QString& strDsn) { return OpenReadMarks(DataKind::Other, strDsn); }
    void BeginTransModifyALL() { BeginTransaction(); }
    void BeginTransModifySNMP() { BeginTransaction(); }
    void BeginTransModifySyslog() { BeginTransaction(); }
    void BeginTransModifyWindows() { BeginTransaction(); }
    void BeginTransModifyOpenVMS() { BeginTransaction(); }
    void BeginTransModifyOther() { BeginTransaction(); }
    void ModifyALL(int nKey, int nMode) { MarkRow(DataKind::ALL, nKey, nMode); }
    void ModifySNMP(int nKey, int nMode) { MarkRow(DataKind::SNMP, nKey, nMode); }
    void ModifySyslog(int nKey, int nMode) { MarkRow(DataKind::Syslog, nKey, nMode); }
    void ModifyWindows(int nKey, int nMode) { MarkRow(DataKind::Windows, nKey, nMode); }
    void ModifyOpenVMS(int nKey, int nMode) { MarkRow(DataKind::OpenVMS, nKey, nMode); }
    void ModifyOther(int nKey, int nMode) { MarkRow(DataKind::Other, nKey, nMode); }
    BOOL CommitTransModifyALL() { return CommitTransaction(); }
    BOOL CommitTransModifySNMP() { return CommitTransaction(); }
    BOOL CommitTransModifySyslog() { return CommitTransaction(); }
    BOOL CommitTransModifyWindows() { return CommitTransaction(); }
    BOOL CommitTransModifyOpenVMS() { return CommitTransaction(); }
    BOOL CommitTransModifyOther() { return CommitTransaction(); }
    void CloseModifyALL() { CloseRecordsets(); }
    void CloseModifySNMP() { CloseRecordsets(); }
    void CloseModifySyslog() { CloseRecordsets(); }
    void CloseModifyWindows() { CloseRecordsets(); }
    void CloseModifyOpenVMS() { CloseRecordsets(); }
    void CloseModifyOther() { CloseRecordsets(); }
};
