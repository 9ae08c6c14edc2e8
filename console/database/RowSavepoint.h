// One row's work, or one statement's rows, inside a batch transaction. PostgreSQL ends the whole
// transaction at the first statement that fails, which would lose every row of the batch; a
// savepoint around the work undoes only its statements. Other systems undo a failed statement by themselves,
// and outside a transaction there is nothing to lose, so there no savepoint is set.
#pragma once

class CDatabase;

class CRowSavepoint
{
public:
    // Sets the savepoint when the connection needs one. A failure throws CDBException.
    explicit CRowSavepoint(CDatabase& database);
    // Not kept: undoes the row's statements (used while a failure is being handled, so errors
    // of its own are dropped; the failure being handled tells the caller enough).
    ~CRowSavepoint();
    CRowSavepoint(const CRowSavepoint&) = delete;
    CRowSavepoint& operator=(const CRowSavepoint&) = delete;

    // The row's work succeeded: the savepoint goes, the work stays in the transaction.
    void Keep();
    // The row's work failed: undo it now, so that the connection can be used again before
    // this object ends.
    void Undo();

private:
    CDatabase& m_database;
    bool m_bActive = false;
};
