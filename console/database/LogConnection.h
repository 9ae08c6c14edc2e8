// The connection of a log database object: at most one connection to one ODBC data source with
// the table recordsets of the six data kinds, the texts that describe the last connection, and
// the structure of the log tables. Every concern of CLogDatabase (queries, counts, adding, read
// marks, purging, sizes, value lists, system audit) works through it.
//
// Opening runs up to five passes and logs each failure as a block. A data source that does not
// exist is first created on the embedded SQLite driver, its database file in the common data
// folder. A connection that the server drops (SQLSTATE class 08) is opened again once by the
// operation that met the loss (RunReconnecting).
#pragma once

#include "console/database/CompanionRecordsets.h"
#include "console/database/DataKinds.h"
#include "console/database/DatabaseBase.h"
#include "console/database/Recordsets.h"

#include <memory>

class CLogConnection : public CDatabaseBase
{
public:
    CLogConnection();
    ~CLogConnection() override;

    // Makes sure that the object has an open connection to the data source and the six table
    // recordsets; an open connection to the same data source is reused as it is. The current data
    // source is then that data source; after a failure it is empty, so that no later call takes
    // the failed connection for a good one.
    BOOL Connect(const QString& strDsn, BOOL bCursorLib = FALSE);
    // Opens the connection (not open) in up to five passes; strDsn is a data-source name or a
    // complete connect string (one that holds "DSN=" and is no data source's name). A data
    // source that does not exist is created first.
    BOOL OpenDatabase(CDatabase& database, const QString& strDsn, BOOL bCursorLib);
    // Closes and deletes every recordset (the table and read-mark recordsets). Returns TRUE.
    BOOL CloseRecordsets();
    // Closes and deletes the connection.
    void CloseDatabase();
    BOOL CloseALL() { return CloseRecordsets(); }
    BOOL CloseOpenVMS() { return CloseRecordsets(); }
    BOOL CloseWindows() { return CloseRecordsets(); }
    BOOL CloseSyslog() { return CloseRecordsets(); }
    BOOL CloseSNMP() { return CloseRecordsets(); }
    BOOL CloseOther() { return CloseRecordsets(); }

    // The data source that the object's connection is open to; empty when none.
    QString& GetDataSource() { return m_strDataSource; }
    // The error text of the last failed open.
    const QString& GetErrorText() const { return m_strLastError; }
    // The connect string of the last open attempt, passwords included: never log it as it is
    // (ConnectString::MaskPasswords).
    const QString& GetConnectString() const { return m_strConnect; }
    QString& GetDBMSName() { return m_strDBMSName; }
    const QString& GetDriver() const { return m_strDriverName; }
    const QString& GetUserName() const { return m_strUserName; }
    const QString& GetLastSQL() const { return m_strLastSelect; }
    BOOL GetOpenResult() const { return m_bOpenResult; }
    // The object's connection; null before the first Connect.
    CDatabase* GetDatabase() { return m_pDatabase.get(); }
    // A text answer of SQLGetInfo on the object's connection; empty without one.
    QString GetInfoString(unsigned short nInfoType) const;

    static BOOL IsOracleVarchar2Build() { return TRUE; }

    // The file that OpenDao opens: an embedded database's file.
    QString& GetDaoDatabaseName() { return m_strDaoDatabaseName; }
    // Opens the database file named by GetDaoDatabaseName on the embedded driver, read-only when
    // asked. On failure logs "Error opening database: %s" and gives FALSE.
    BOOL OpenDao(CDatabase& database, BOOL bReadOnly);

    // ---- A dropped connection -----------------------------------------------------------------

    // Whether the failure means that the object's connection is gone: SQLSTATE class 08, a session
    // that the server ended (57P01, 57P02), or the driver reports the connection dead.
    bool IsConnectionLost(const CDBException& e) const;
    // After a failure on the object's connection: when it was lost, logs a warning and connects
    // to the current data source again. TRUE when the connection is open again.
    BOOL ReopenAfterDrop(const CDBException& e);
    // Runs the work; when it fails because the connection was lost, reopens the connection once
    // and runs the work once more. Any other failure, and a second one, reach the caller. The work
    // must take its recordsets afresh (through Connect), since reopening makes new ones.
    template <typename Work> auto RunReconnecting(Work&& work) -> decltype(work())
    {
        try {
            return work();
        } catch (const CDBException& e) {
            if (!ReopenAfterDrop(e))
                throw;
        }
        return work();
    }

    // ---- Structure of the log tables (DatabaseStructure.cpp) ------------------------------------

    // Creates every log table that the data source lacks, with its indexes; tables that exist are
    // left as they are. A data source that does not exist is created first. TRUE when the
    // database opened and every statement succeeded; otherwise an error line says why.
    BOOL CheckDatabaseStructure(const QString& strDsn);
    // Runs the index statements of the whole schema again (a warning for each index that fails,
    // usually because it exists), then "Finished". Returns TRUE.
    BOOL ApplyAllIndices(const QString& strDsn);
    // Creates the log table when the connection's catalog does not list it (in any letter case),
    // with the columns that hold for the connected system, then its indexes; each statement is
    // tried up to three times.
    BOOL CreateTable(CDatabase& database, QStringView strTable);
    using CDatabaseBase::CreateTable;

protected:
    // Autocommit off, then a transaction on the connection.
    void BeginTransaction();
    // Commits and switches autocommit on again; FALSE when the commit failed or nothing is open.
    virtual BOOL CommitTransaction();
    // Undoes the open transaction and switches autocommit on again; FALSE when nothing is open
    // or the rollback failed.
    BOOL RollbackTransaction();
    // Stores what waits to be written on the connection (the rows of a batch), before the
    // connection is used for anything else or closed.
    virtual void FlushPendingWork() {}

    // The table recordset of a kind on the connection; null before Connect.
    template <DataKind K> typename DataKindTypes<K>::Recordset* TableRecordset() const
    {
        return static_cast<typename DataKindTypes<K>::Recordset*>(m_apTables[static_cast<int>(K)].get());
    }
    // The read-mark recordset of a kind; null until the kind's read marks are opened.
    std::unique_ptr<CModifyRecordset>& ReadMarksRecordset(DataKind kind)
    {
        return m_apReadMarks[static_cast<int>(kind)];
    }
    // Makes the missing table recordsets on the connection.
    void MakeTableRecordsets();

    BOOL m_bOpenResult = FALSE;
    QString m_strLastError;
    QString m_strConnect;
    QString m_strDBMSName;
    QString m_strDriverName;
    QString m_strDaoDatabaseName;
    QString m_strDataSource;
    QString m_strLastSelect;
    QString m_strUserName;
    std::unique_ptr<CDatabase> m_pDatabase;
    // The cursor-library flag of the last Connect, for reopening a dropped connection.
    BOOL m_bCursorLib = FALSE;

private:
    std::unique_ptr<CLogTableRecordset> m_apTables[DATA_KIND_COUNT];
    std::unique_ptr<CModifyRecordset> m_apReadMarks[DATA_KIND_COUNT];
};
