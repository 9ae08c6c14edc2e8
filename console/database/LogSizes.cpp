// The database sizes of the active-databases pane: which files hold a log database and how large
// they are, by the rule of the connected database system.
#include "console/database/LogSizes.h"

#include "console/database/ConnectString.h"

#include "platform/odbc/SqlDialect.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr quint64 MEGABYTE = 1048576;
// The width of an exception message in the error lines of the sizes.
constexpr int MAX_SIZES_ERROR_MESSAGE = 511;
// SQL Server's page size unless the server tells its own.
constexpr int DEFAULT_PAGE_SIZE = 8192;
// The status bit of a SQL Server log file.
constexpr int LOG_FILE_STATUS = 0x40;

// The data files of one tablespace. Its name comes from the dictionary and goes in as a value: a
// name may hold any character.
class CTablespaceDataFiles : public CODBCOmbrixOracleDbaDataFiles
{
public:
    CTablespaceDataFiles(CDatabase* pDatabase, const QString& strTablespace)
        : CODBCOmbrixOracleDbaDataFiles(pDatabase), m_strTablespace(strTablespace)
    {
        m_nParams = 1;
        m_strFilter = QStringLiteral("([TABLESPACE_NAME] = ?)");
    }

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        CODBCOmbrixOracleDbaDataFiles::DoFieldExchange(pFX);
        pFX->SetFieldType(CFieldExchange::param);
        RFX_Text(pFX, QStringLiteral("[TABLESPACE_NAME]"), m_strTablespace, 1024, SQL_VARCHAR, 0);
    }

private:
    QString m_strTablespace;
};

} // namespace

CLogSizes::FileRule CLogSizes::GetFileRule(const QString& strDbmsName)
{
    switch (CSqlDialect::ForDbmsName(strDbmsName).GetDbms()) {
    case CSqlDialect::Dbms::Access:
        return FileRule::Access;
    case CSqlDialect::Dbms::Oracle:
        return FileRule::Oracle;
    case CSqlDialect::Dbms::Sqlite:
        return FileRule::Sqlite;
    case CSqlDialect::Dbms::PostgreSql:
        return FileRule::PostgreSql;
    case CSqlDialect::Dbms::SqlServer:
        break;
    }
    return FileRule::SqlServer;
}

quint32 CLogSizes::BytesToMegabytes(quint64 nBytes)
{
    return static_cast<quint32>(nBytes / MEGABYTE + (nBytes % MEGABYTE != 0 ? 1 : 0));
}

quint32 CLogSizes::FileMegabytes(const QString& strPath)
{
    const QFileInfo info(strPath);
    if (strPath.isEmpty() || !info.exists())
        return 0;
    return BytesToMegabytes(static_cast<quint64>(std::max<qint64>(0, info.size())));
}

BOOL CLogSizes::GetDatabaseFiles(const QString& strDsn, QStringList& astrNames, CUIntArray& anSizes)
{
    astrNames.clear();
    anSizes.clear();
    if (strDsn != m_strDataSource)
        CloseRecordsets();
    if (!Connect(strDsn, FALSE))
        return FALSE;

    CDatabase* pDatabase = m_pDatabase.get();
    const auto add = [&](const QString& strName, quint32 nMegabytes) {
        astrNames.append(strName);
        anSizes.append(nMegabytes);
    };
    const auto logError = [&](CRecordset& recordset, const CDBException& e) {
        LogError("Error opening DSN .: %s", ConnectString::MaskPasswords(strDsn));
        LogError("Table .............: %s", recordset.GetDefaultSQL());
        LogError("Error .............: %s", e.GetErrorMessage(MAX_SIZES_ERROR_MESSAGE));
    };

    switch (GetFileRule(m_strDBMSName)) {
    case FileRule::Access: {
        const QString strName = Format("%s.mdb", GetInfoString(SQL_DATABASE_NAME));
        add(strName, FileMegabytes(strName));
        return TRUE;
    }
    case FileRule::Sqlite: {
        // The driver reports the database file's path as the database name.
        const QString strName = GetInfoString(SQL_DATABASE_NAME);
        add(strName, FileMegabytes(strName));
        return TRUE;
    }
    case FileRule::PostgreSql: {
        CODBCOmbrixPostgreSQLSize size(pDatabase);
        try {
            size.Open(CRecordset::dynaset, {}, CRecordset::readOnly);
            if (!size.IsEOF())
                add(size.m_strName, BytesToMegabytes(static_cast<quint64>(std::max(0.0, size.m_dBytes))));
            size.Close();
        } catch (const CDBException& e) {
            logError(size, e);
            return FALSE;
        }
        return TRUE;
    }
    case FileRule::Oracle: {
        QString strTablespace;
        CODBCOmbrixOracleDbaTables tables(pDatabase);
        try {
            tables.m_strFilter = Format("([TABLE_NAME] = '%s')", TAB_WINDOWS_001);
            tables.Open(CRecordset::dynaset, {}, CRecordset::readOnly);
            if (!tables.IsEOF())
                strTablespace = tables.m_strTablespaceName;
            tables.Close();
        } catch (const CDBException& e) {
            logError(tables, e);
        }
        if (!strTablespace.isEmpty()) {
            CTablespaceDataFiles files(pDatabase, strTablespace);
            try {
                files.Open(CRecordset::dynaset, {}, CRecordset::readOnly);
                // Only the first data file of the tablespace is listed.
                if (!files.IsEOF())
                    add(files.m_strFileName,
                        static_cast<quint32>(std::max(0, files.m_nBytes) / int(MEGABYTE)));
                files.Close();
            } catch (const CDBException& e) {
                logError(files, e);
            }
        }
        if (astrNames.isEmpty())
            add(QStringLiteral("Unknown"), 0);
        return TRUE;
    }
    case FileRule::SqlServer:
        break;
    }

    int nPagesPerMegabyte = int(MEGABYTE) / DEFAULT_PAGE_SIZE;
    CODBCOmbrixSizes sizes(pDatabase);
    try {
        sizes.m_strFilter = QStringLiteral("([number] = 1) AND ([type] = 'E')");
        sizes.Open(CRecordset::dynaset, {}, CRecordset::readOnly);
        // A page larger than a megabyte would leave no page per megabyte to divide by.
        if (!sizes.IsEOF() && sizes.m_nLow > 0)
            nPagesPerMegabyte = std::max(1, int(MEGABYTE) / sizes.m_nLow);
        sizes.Close();
    } catch (const CDBException& e) {
        logError(sizes, e);
    }
    CODBCOmbrixFiles files(pDatabase);
    try {
        files.Open(CRecordset::dynaset, {}, CRecordset::readOnly);
        for (; !files.IsEOF(); files.MoveNext()) {
            if (files.m_nStatus & LOG_FILE_STATUS)
                continue;
            QString strName = files.m_strFilename;
            while (strName.endsWith(u' '))
                strName.chop(1);
            const quint64 nPages = static_cast<quint32>(files.m_nSize);
            add(strName, static_cast<quint32>((nPages + nPagesPerMegabyte - 1) / nPagesPerMegabyte));
        }
        files.Close();
    } catch (const CDBException& e) {
        logError(files, e);
        return FALSE;
    }
    return TRUE;
}
