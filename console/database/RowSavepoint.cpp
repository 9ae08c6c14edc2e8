#include "console/database/RowSavepoint.h"

#include "platform/odbc/Database.h"

namespace {

const QString SAVEPOINT = QStringLiteral("SAVEPOINT tarvex_row");
const QString RELEASE = QStringLiteral("RELEASE SAVEPOINT tarvex_row");
const QString ROLLBACK = QStringLiteral("ROLLBACK TO SAVEPOINT tarvex_row");

} // namespace

CRowSavepoint::CRowSavepoint(CDatabase& database) : m_database(database)
{
    if (!database.IsInTransaction() || database.GetDialect().GetDbms() != CSqlDialect::Dbms::PostgreSql)
        return;
    database.ExecuteSQL(SAVEPOINT);
    m_bActive = true;
}

CRowSavepoint::~CRowSavepoint()
{
    Undo();
}

void CRowSavepoint::Keep()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    m_database.ExecuteSQL(RELEASE);
}

void CRowSavepoint::Undo()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    try {
        m_database.ExecuteSQL(ROLLBACK);
        m_database.ExecuteSQL(RELEASE);
    } catch (const CDBException&) {
        // The driver has ended the transaction itself (a data source set to roll back the
        // whole transaction on an error) or the connection is gone; the next statement says so.
    }
}
