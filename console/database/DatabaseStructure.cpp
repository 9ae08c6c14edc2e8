// The structure of a log database: creating the tables of the schema that a data source lacks, and
// running every index statement again.
#include "console/database/LogConnection.h"

#include "console/database/LogSchema.h"
#include "platform/odbc/OdbcCatalog.h"

// ---- Structure check ------------------------------------------------------------------------------------

BOOL CLogConnection::CheckDatabaseStructure(const QString& strDsn)
{
    if (!DSNExists(strDsn))
        CreateSystemDSN(strDsn, QString::fromUtf16(DSN_DESCRIPTION));
    LogOK("Checking ODBC DSN \"%s\" database structure...", strDsn);

    const QString strConnect = StructureConnectString(strDsn);
    bool bChecked = false;
    bool bComplete = true;
    CDatabase database;
    try {
        if (ConnectionParametersReadable(strDsn) && OpenOnce(database, strConnect)) {
            BuildTypeMap(&database);
            for (QStringView strTable : LOG_TABLES_CREATION_ORDER) {
                if (!CreateTable(database, strTable))
                    bComplete = false;
            }
            database.Close();
            bChecked = true;
        }
    } catch (const CDBException& e) {
        LogOpenFailure(strConnect, e);
    }

    // A database that did not open, or a table or index that could not be made, is no correct
    // structure: the caller and the operator learn it here.
    const BOOL bCorrect = bChecked && bComplete ? TRUE : FALSE;
    if (bCorrect)
        LogOK("Database structure is correct");
    else if (!bChecked)
        LogError("Database structure could not be checked");
    else
        LogError("Database structure is not correct");
    LogOK("---");
    return bCorrect;
}

BOOL CLogConnection::CreateTable(CDatabase& database, QStringView strTable)
{
    return CreateTable(database, strTable, LOG_SCHEMA, LOG_TABLE_RULES);
}

// ---- All indexes again
// -------------------------------------------------------------------------------------

BOOL CLogConnection::ApplyAllIndices(const QString& strDsn)
{
    if (!DSNExists(strDsn))
        CreateSystemDSN(strDsn, QString::fromUtf16(DSN_DESCRIPTION));
    LogOK("Applying all indices to ODBC DSN \"%s\" database -", strDsn);
    LogOK("Please ignore all errors and warnings.");

    const QString strConnect = StructureConnectString(strDsn);
    for (const SchemaRow& row : LOG_SCHEMA) {
        if (!ConnectionParametersReadable(strDsn))
            break;
        CDatabase database;
        try {
            if (OpenOnce(database, strConnect)) {
                BuildTypeMap(&database);
                if (row.bIndex) {
                    const QString strSQL =
                        LogSchema::CreateIndexStatement(row.strTable, row.nIndexNumber, row.strColumn);
                    if (ExecuteSQL(database, strSQL, QStringLiteral("Create Index"), TRUE))
                        LogOK("%s", strSQL);
                    else
                        LogWarning("%s", strSQL);
                }
                database.Close();
            }
        } catch (const CDBException& e) {
            LogOpenFailure(strConnect, e);
        }
    }
    LogOK("Finished");
    LogOK("---");
    return TRUE;
}
