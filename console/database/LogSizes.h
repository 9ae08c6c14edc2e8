// Database sizes: which files hold the log database of a data source, and their sizes in whole
// megabytes (1048576 bytes), by the database system of the connection.
#pragma once

#include "Common/StringEx.h"
#include "console/database/LogConnection.h"

class CLogSizes : public virtual CLogConnection
{
public:
    // How the files are found: the Access database file (name reported by the driver + ".mdb"),
    // the data file of the Oracle tablespace that holds the Windows table, the data files of a
    // SQL Server database, the SQLite database file, the PostgreSQL database.
    enum class FileRule
    {
        Access,
        Oracle,
        SqlServer,
        Sqlite,
        PostgreSql,
    };
    // By the DBMS name, read as the connection reads it for its dialect; any name not known is SQL
    // Server's.
    static FileRule GetFileRule(const QString& strDbmsName);
    // Bytes in whole megabytes, rounded up.
    static quint32 BytesToMegabytes(quint64 nBytes);
    // The file's size in whole megabytes, rounded up; 0 when its status cannot be read.
    static quint32 FileMegabytes(const QString& strPath);
    // Connects to the data source (closing the recordsets of another one first) and fills the two
    // lists, emptied first, with each file's name and size. FALSE when the data source cannot be
    // connected or the SQL Server file list cannot be read (logged).
    BOOL GetDatabaseFiles(const QString& strDsn, QStringList& astrNames, CUIntArray& anSizes);
};
