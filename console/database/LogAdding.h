// Adding rows to the log tables of five kinds (every kind but Other).
//
// A batch: begin for each kind on one data source, begin transaction, add each row under the
// keys begin + 1, begin + 2 ..., commit, end. Keys are the table's largest key plus one, with no
// lock; every row stored is handed to the row forwarder (the console passes them to the alarms
// service) as part of a batch that ends with the transaction's commit, the end of adding, or a
// row stored outside a transaction. The last key stored of each kind is written to
// "<data source>::<kind>::PrimeKey" in the product key: when the batch ends, and for a row stored
// outside a transaction at once.
#pragma once

#include "console/database/LogConnection.h"
#include "console/database/RowForwarder.h"

#include <QList>
#include <QPair>

#include <memory>

class CRowSavepoint;

class CLogAdding : public virtual CLogConnection
{
public:
    CLogAdding();
    ~CLogAdding() override;

    // Process-wide: where every stored row is passed on; null (the default) passes none on. The
    // caller keeps the forwarder alive.
    static void SetRowForwarder(CRowForwarder* pForwarder);

    // Connects to the data source (after closing a connection to another one), reads the
    // table's largest key and opens the table for appending. Returns the largest key (0 for an
    // empty table); 0 when the data source cannot be connected; nDefault when the largest key
    // cannot be read: that is logged and the table is left closed, so that no row is stored
    // under a key made up from nothing.
    template <DataKind K> int BeginAdd(const QString& strDsn, int nDefault = 0);
    // Adds one row from the record under the key. When another writer has taken the key
    // meanwhile, the row goes under the table's largest key plus one. Returns the key the row was
    // stored under; 0 when it was not stored (logged). Only a stored row is passed on, with its
    // texts whole; the Syslog message and the Windows text are stored with 3999 characters.
    //
    // Inside a transaction the row waits and is stored together with the rows added after it,
    // many to a statement: before the commit, at the end of adding, before the object uses its
    // connection for anything else, and whenever PENDING_ROWS_MAX rows wait (then, on a
    // connection that can store them while the next rows are added, they are reported with the
    // next rows that go, or at the latest at the commit; while the server still stores the rows
    // before them, up to PENDING_ROWS_LIMIT rows wait). The add then returns
    // the key it was given; a row that cannot be stored is logged and not forwarded when its
    // turn comes, and the rows are passed on in the order they were added.
    template <DataKind K> int Add(const typename DataKindTypes<K>::Record& record, int nKey);
    // Begin, add under the largest key plus one, end. Returns the key used, stored or not.
    template <DataKind K>
    int AddRecord(const QString& strDsn, const typename DataKindTypes<K>::Record& record)
    {
        const int nKey = BeginAdd<K>(strDsn, 0) + 1;
        const int nStored = Add<K>(record, nKey);
        EndAdd();
        return nStored != 0 ? nStored : nKey;
    }
    // Closes every recordset of the object; the connection stays open. The last-key values of
    // the batch are written now.
    void EndAdd();

    // Whether the rows added from now on are passed on to the row forwarder; on for a new object.
    void SetAlarmForwarding(BOOL bForward) { m_bAlarms = bForward; }
    BOOL GetAlarmForwarding() const { return m_bAlarms; }
    // Whether the kind's table is open for adding: the last begin reached the data source and read
    // the table's largest key.
    BOOL IsAddOpen(DataKind kind) const;
    // The rows of the kind stored since its last begin; rows refused by the database are not
    // counted. Rows of a transaction count once they reach the database, so read it after the
    // commit, and take none of them when the commit failed.
    int GetRowsStored(DataKind kind) const { return m_anRowsStored[static_cast<int>(kind)]; }

    int BeginAddALL(const QString& strDsn, int nDefault = 0)
    {
        return BeginAdd<DataKind::ALL>(strDsn, nDefault);
    }
    int BeginAddSNMP(const QString& strDsn, int nDefault = 0)
    {
        return BeginAdd<DataKind::SNMP>(strDsn, nDefault);
    }
    int BeginAddSyslog(const QString& strDsn, int nDefault = 0)
    {
        return BeginAdd<DataKind::Syslog>(strDsn, nDefault);
    }
    int BeginAddWindows(const QString& strDsn, int nDefault = 0)
    {
        return BeginAdd<DataKind::Windows>(strDsn, nDefault);
    }
    int BeginAddOpenVMS(const QString& strDsn, int nDefault = 0)
    {
        return BeginAdd<DataKind::OpenVMS>(strDsn, nDefault);
    }
    int AddALL(const CLogRecordALL& record, int nKey) { return Add<DataKind::ALL>(record, nKey); }
    int AddSNMP(const CLogRecordSNMP& record, int nKey) { return Add<DataKind::SNMP>(record, nKey); }
    int AddSyslog(const CLogRecordSyslog& record, int nKey) { return Add<DataKind::Syslog>(record, nKey); }
    int AddWindows(const CLogRecordWindows& record, int nKey) { return Add<DataKind::Windows>(record, nKey); }
    int AddOpenVMS(const CLogRecordOpenVMS& record, int nKey) { return Add<DataKind::OpenVMS>(record, nKey); }
    void EndAddALL() { EndAdd(); }
    void EndAddSNMP() { EndAdd(); }
    void EndAddSyslog() { EndAdd(); }
    void EndAddWindows() { EndAdd(); }
    void EndAddOpenVMS() { EndAdd(); }
    // Autocommit off, then a transaction on the connection: it covers the rows of every kind.
    void BeginTransALL() { BeginTransaction(); }
    void BeginTransSNMP() { BeginTransaction(); }
    void BeginTransSyslog() { BeginTransaction(); }
    void BeginTransWindows() { BeginTransaction(); }
    void BeginTransOpenVMS() { BeginTransaction(); }
    // Commits and switches autocommit on again; FALSE when the commit failed or nothing is open.
    BOOL CommitTransALL() { return CommitTransaction(); }
    BOOL CommitTransSNMP() { return CommitTransaction(); }
    BOOL CommitTransSyslog() { return CommitTransaction(); }
    BOOL CommitTransWindows() { return CommitTransaction(); }
    BOOL CommitTransOpenVMS() { return CommitTransaction(); }
    int AddRecordALL(const QString& strDsn, const CLogRecordALL& record)
    {
        return AddRecord<DataKind::ALL>(strDsn, record);
    }
    int AddRecordSNMP(const QString& strDsn, const CLogRecordSNMP& record)
    {
        return AddRecord<DataKind::SNMP>(strDsn, record);
    }
    int AddRecordSyslog(const QString& strDsn, const CLogRecordSyslog& record)
    {
        return AddRecord<DataKind::Syslog>(strDsn, record);
    }
    int AddRecordWindows(const QString& strDsn, const CLogRecordWindows& record)
    {
        return AddRecord<DataKind::Windows>(strDsn, record);
    }
    int AddRecordOpenVMS(const QString& strDsn, const CLogRecordOpenVMS& record)
    {
        return AddRecord<DataKind::OpenVMS>(strDsn, record);
    }

    // ---- Hooks: called with the filled row just before it is stored ---------------------------

    void BeforeUpdateALL(CODBCOmbrixRecordALL* pRecordset);
    void BeforeUpdateSNMP(CODBCOmbrixRecordSNMP* pRecordset);
    // The message is stored with its first 3999 characters.
    void BeforeUpdateSyslog(CODBCOmbrixRecordSyslog* pRecordset);
    void BeforeUpdateOpenVMS(CODBCOmbrixRecordOpenVMS* pRecordset);
    // The event text is stored with its first 3999 characters.
    void BeforeUpdateWindows(CODBCOmbrixRecordWindows* pRecordset);

    // How often a row is tried under a fresh key when other writers keep taking it.
    static constexpr int ADD_KEY_TRIES = 5;
    // Rows of a transaction that wait to be stored, at most; while the server still stores the
    // rows handed over before them, at most PENDING_ROWS_LIMIT. A server slower than the program
    // then gets fewer, larger statements (each costs a round trip and a wait, and on a busy
    // machine each wait costs the scheduler's turn of both processes), and the rows would wait
    // for it anyway.
    static constexpr int PENDING_ROWS_MAX = 1000;
    static constexpr int PENDING_ROWS_LIMIT = 10000;
    static constexpr int PENDING_ROWS_CHECK = 100;

protected:
    // Commits, then writes the last-key values.
    BOOL CommitTransaction() override;
    void FlushPendingWork() override { FlushPendingRows(); }

    // Whether stored rows are passed on.
    BOOL m_bAlarms = TRUE;

private:
    // The last keys added, written to the registry when a batch ends (commit, end, the object's
    // end) rather than after every row: one registry write costs as much as many inserts.
    class CLastKeyValues
    {
    public:
        CLastKeyValues() = default;
        ~CLastKeyValues() { Write(); }
        CLastKeyValues(const CLastKeyValues&) = delete;
        CLastKeyValues& operator=(const CLastKeyValues&) = delete;
        void Set(const QString& strName, DWORD nKey);
        // Writes the values set since the last write, quietly (a failure leaves a line in the
        // registry store's error list).
        void Write();

    private:
        QList<QPair<QString, DWORD>> m_values;
    };
    class CPendingRows;

    // The kind's hook (BeforeUpdate...).
    template <DataKind K> void BeforeUpdate(typename DataKindTypes<K>::Recordset& row);
    // Stores one new row (its first value is the key), under a fresh key when the key is taken.
    // Returns the key it was stored under; a failure throws CDBException.
    int StoreNewRow(CRecordset& recordset, const DATA_KIND& kind, CNewRow& row);
    // Stores the rows that wait, then writes their last-key values and forwards them. Returns the
    // key the last row added was stored under, 0 when it was not stored (or none waited). With
    // bTransactionGoesOn the rows of one table may go to the server without waiting for it to store
    // them (where the connection can do that): the next flush takes the outcome and reports them,
    // and meanwhile the program adds the next rows; it returns then what the earlier rows gave. The
    // forwarder's batch goes on too; otherwise it ends here (it waits until the rows are delivered).
    int FlushPendingRows(bool bTransactionGoesOn = false);
    // The rows of one table handed to the server without waiting; FALSE, nothing done, where that
    // cannot be.
    bool StartRows(std::unique_ptr<CPendingRows>& pPending);
    // Waits for the rows handed over, stores each on its own when they failed together, and
    // reports them.
    int FinishStartedRows();
    // Whether the rows handed over are stored or failed (FinishStartedRows would not wait).
    bool StartedRowsDone() const;
    // Stores the rows, many to a statement and each on its own where a statement fails.
    void StoreRows(CPendingRows& pending);
    // The last-key values and the alarms of the stored rows; the key of the last row.
    int ReportRows(CPendingRows& pending);
    // Ends the forwarder's batch, if rows were forwarded since it began.
    void EndForwarderBatch();

    CLastKeyValues m_lastKeys;
    int m_anRowsStored[DATA_KIND_COUNT] = {};
    std::unique_ptr<CPendingRows> m_pPendingRows;
    // The rows under way, with the savepoint that undoes them.
    std::unique_ptr<CPendingRows> m_pStartedRows;
    std::unique_ptr<CRowSavepoint> m_pStartedSavepoint;
    // The forwarder that rows have gone to since its batch began.
    CRowForwarder* m_pBatchForwarder = nullptr;
};
