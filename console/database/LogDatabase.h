// The database object: one piece of database work (a query, a count, an add, a purge, a structure
// check) over one ODBC data source. It holds at most one connection with the table recordsets of
// the six data kinds, the texts that describe the last connection, and a message log whose every
// line also goes to the activity log.
//
// Opening runs up to five passes and logs each failure as a block. A data source that does not
// exist is first created on the embedded SQLite driver, its database file in the common data
// folder. A connection that the server drops (SQLSTATE class 08) is opened again once by the
// operation that met the loss (RunReconnecting).
#pragma once

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "console/database/CompanionRecordsets.h"
#include "console/database/LogSchema.h"
#include "console/database/Recordsets.h"
#include "platform/odbc/Database.h"
#include "platform/oledate/OleDateTime.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

class CLogRecordALL;
class CLogRecordOpenVMS;
class CLogRecordOther;
class CLogRecordSNMP;
class CLogRecordSysAudit;
class CLogRecordSyslog;
class CLogRecordWindows;
class CProgress;
class CStatusWindow;

// Opens a connection for CLogDatabase::OpenDatabase. Tests install one that fails on purpose.
class CDatabaseOpener
{
public:
    virtual ~CDatabaseOpener() = default;
    // As CDatabase::OpenEx: TRUE when open, FALSE when it did not open, CDBException on failure.
    virtual BOOL Open(CDatabase& database, const QString& strConnect, DWORD dwOptions) = 0;
};

class CLogDatabase
{
public:
    // How a connection is opened. The defaults are the product's; tests shorten them.
    struct OPEN_SETTINGS
    {
        DWORD nLoginTimeout = 120;  // seconds
        DWORD nQueryTimeout = 3600; // seconds
        DWORD nPauseMs = 0;         // between two passes
    };
    static constexpr int OPEN_PASSES = 5;
    // The description of the data sources that the console creates.
    static constexpr const char16_t* DSN_DESCRIPTION = u"Tarvex corvane database";
    // The message log keeps the most recent lines of a long-lived object (a report view keeps
    // one for its whole life); the activity log has them all.
    static constexpr qsizetype MAX_MESSAGE_LOG_LINES = 10000;

    CLogDatabase();
    virtual ~CLogDatabase();
    CLogDatabase(const CLogDatabase&) = delete;
    CLogDatabase& operator=(const CLogDatabase&) = delete;

    // Process-wide: what every open uses from now on.
    static void SetOpenSettings(const OPEN_SETTINGS& settings);
    static OPEN_SETTINGS GetOpenSettings();
    // Process-wide; null restores CDatabase::OpenEx. The caller keeps the opener alive.
    static void SetOpener(CDatabaseOpener* pOpener);

    // ---- Connection and lifetime --------------------------------------------------------------

    // Makes sure that the object has an open connection to the data source and the six table
    // recordsets; an open connection to the same data source is reused as it is. The current data
    // source is then that data source; after a failure it is empty, so that no later call takes
    // the failed connection for a good one.
    BOOL Connect(const QString& strDsn, BOOL bCursorLib = FALSE);
    // Opens the connection (not open) in up to five passes; strDsn is a data-source name or a
    // complete connect string (one that holds "DSN="). A data source that does not exist is
    // created first.
    BOOL OpenDatabase(CDatabase& database, const QString& strDsn, BOOL bCursorLib);
    // Closes and deletes every recordset, in member order. Returns TRUE.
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
    // Every line of the message log with its prefix ("OK ", "Error ", "Warning "), oldest first.
    const QStringList& GetMessageLog() const { return m_astrMessageLog; }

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

    // ---- Message log ---------------------------------------------------------------------------

    // The width of an exception message in the error lines, as the class library's buffer held it.
    static constexpr int MAX_ERROR_MESSAGE = 512;

    template <typename... Args>
    void LogOK(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        AddLogLine(LOG_INFO, u"OK ", ::Format<Args...>(format, args...));
    }
    template <typename... Args>
    void LogError(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        AddLogLine(LOG_ERROR, u"Error ", ::Format<Args...>(format, args...));
    }
    template <typename... Args>
    void LogWarning(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        AddLogLine(LOG_WARNING, u"Warning ", ::Format<Args...>(format, args...));
    }
    // The error block of a failed operation; empty texts and a null exception are left out. A DSN
    // that is a connect string is shown with its passwords masked. The exception is not deleted.
    void LogException(const QString& strAction, const QString& strDsn, const QString& strTable,
                      const CDBException* pException);
    // One OK line per pair, the names padded with dots to one width: "name ...: value".
    void LogAttributes(const QStringList& astrNames, const QStringList& astrValues);

    // ---- Hooks of the add operations: called with the filled row just before Update ------------

    void BeforeUpdateALL(CODBCOmbrixRecordALL* pRecordset);
    void BeforeUpdateSNMP(CODBCOmbrixRecordSNMP* pRecordset);
    // The message is stored with its first 3999 characters.
    void BeforeUpdateSyslog(CODBCOmbrixRecordSyslog* pRecordset);
    void BeforeUpdateOpenVMS(CODBCOmbrixRecordOpenVMS* pRecordset);
    // The event text is stored with its first 3999 characters.
    void BeforeUpdateWindows(CODBCOmbrixRecordWindows* pRecordset);

    // ---- Field conversions ---------------------------------------------------------------------

    // Year to second of the date, fraction 0.
    static TIMESTAMP_STRUCT& ToTimestamp(TIMESTAMP_STRUCT& timestamp, const COleDateTime& date);
    // The text in the ANSI code page, at most nMaxBytes of it, at the start of the array; the rest
    // of what the array held before is zeroed. nCount receives the number of bytes copied.
    static void CopyTextToBytes(QByteArray& bytes, int& nCount, int nMaxBytes, const QString& strText);

    // ---- Data sources and driver information ----------------------------------------------------

    // Whether the driver manager lists a data source (user or system) of exactly this name.
    static BOOL DSNExists(const QString& strDsn);
    static bool IsDSN(const QString& strDsn) { return DSNExists(strDsn) != FALSE; }
    // Creates a system data source of the name on the embedded SQLite driver, with its database
    // file in the common data folder when that file does not exist yet, and logs the block of
    // what it made. TRUE when the driver manager took the data source. Refuses a name that is not
    // valid, and one that differs from an existing data source only in case.
    BOOL CreateSystemDSN(const QString& strDsn, const QString& strDescription);
    // The file of the database that CreateSystemDSN makes for a data source: "<name>.sqlite" in
    // the common data folder (created when needed). Empty for a name that is not valid or a
    // folder that cannot be had.
    static QString GetDatabaseFilePath(const QString& strDsn);
    // A text answer of SQLGetInfo on the connection; empty when there is none.
    static QString GetInfoText(const CDatabase& database, unsigned short nInfoType);
    // The same on the object's connection; empty without one.
    QString GetInfoString(unsigned short nInfoType) const;

    // ---- Structure of the log tables (DatabaseStructure.cpp) ------------------------------------

    // How a missing table is made: the log databases' way, or the alarms service's for its own
    // table.
    struct TABLE_RULES
    {
        // TRUE: "Table %s not defined -" and "Database provider [%s]."; FALSE: "Table %s not defined".
        bool bProviderLine;
        // Tries of a statement that fails, STATEMENT_RETRY_SECONDS apart.
        int nTries;
        // The number in an index name: the row's index number, or its position in the schema.
        bool bIndexNumberFromPosition;
    };
    static constexpr TABLE_RULES LOG_TABLE_RULES{true, 3, false};
    static constexpr TABLE_RULES ALARMS_TABLE_RULES{false, 1, true};
    static constexpr int STATEMENT_RETRY_SECONDS = 5;

    // What waits between two tries of a statement. Process-wide; empty restores waiting on the
    // calling thread. Tests install one that only records the wait.
    using RetryPause = std::function<void(int nSeconds)>;
    static void SetRetryPause(RetryPause pause);
    // Waits as SetRetryPause says.
    static void Pause(int nSeconds);

    // Creates every log table that the data source lacks, with its indexes; tables that exist are
    // left as they are. A data source that does not exist is created first. TRUE when the
    // database opened and every statement succeeded; otherwise an error line says why.
    BOOL CheckDatabaseStructure(const QString& strDsn);
    // Runs the index statements of the whole schema again (a warning for each index that fails,
    // usually because it exists), then "Finished". Returns TRUE.
    BOOL ApplyAllIndices(const QString& strDsn);
    // Creates the log table when the connection's catalog does not list it (in any letter case),
    // with the columns that hold for the connected system, then its indexes; each statement is
    // tried up to three times. Needs the type map of the connection (BuildTypeMap). FALSE when a
    // statement failed every time; a failure of the catalog throws CDBException.
    BOOL CreateTable(CDatabase& database, QStringView strTable);
    // The same for a table of another schema (the alarms service's table), by the rules given.
    BOOL CreateTable(CDatabase& database, QStringView strTable, std::span<const SchemaRow> schema,
                     const TABLE_RULES& rules);
    // Runs one statement; FALSE when the connection is not open or the statement fails. A failure
    // is logged unless quiet.
    BOOL ExecuteSQL(CDatabase& database, const QString& strSQL, const QString& strAction, BOOL bQuiet);

    // ---- SQL type map (SqlTypeMap.h) --------------------------------------------------------------

    // Fills the type map from the connection's type information (nothing happens without a
    // connection). A failure of the driver throws CDBException.
    void BuildTypeMap(CDatabase* pDatabase);
    static void AdjustTypeName(const QString& strDriver, short nSqlType, const QString& strCreateParams,
                               QString& strTypeName);
    static std::optional<QString> OverrideTypeName(const QString& strDriver, short nSqlType);
    // SQL type code -> type name, as the last BuildTypeMap left it.
    const QHash<short, QString>& GetTypeMap() const { return m_typeMap; }

    // ---- Queries and reading rows (LogDatabaseQueries.cpp) --------------------------------------
    //
    // One query per data kind, then one read per row while the reads return TRUE, then the kind's
    // close. The query takes a query definition's condition (without WHERE), order (a column list
    // without ORDER BY) and row limit (0: none); either text may be empty. It connects to the data
    // source (another one than before closes every recordset first) and stands on the first row:
    // TRUE when there is one; FALSE when there is none (nothing logged, nothing left open) or on a
    // failure (logged). A read clears the record, and unless the rows are at their end (or reading
    // fails, logged) copies the current row into it, steps on and returns TRUE. Date-times are
    // read to the second.

    BOOL QueryALL(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                  unsigned nMaxRecords);
    BOOL QueryOpenVMS(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                      unsigned nMaxRecords);
    BOOL QueryWindows(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                      unsigned nMaxRecords);
    BOOL QuerySyslog(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                     unsigned nMaxRecords);
    BOOL QuerySNMP(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                   unsigned nMaxRecords);
    BOOL QueryOther(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                    unsigned nMaxRecords);
    BOOL ReadALL(CLogRecordALL& record);
    BOOL ReadOpenVMS(CLogRecordOpenVMS& record);
    BOOL ReadWindows(CLogRecordWindows& record);
    // Also fills the facility and severity names when the message as received begins with "<".
    BOOL ReadSyslog(CLogRecordSyslog& record);
    BOOL ReadSNMP(CLogRecordSNMP& record);
    BOOL ReadOther(CLogRecordOther& record);

    // The system-audit results over the caller's connection (not open yet), which the query
    // opens. The query makes the recordset and hands it over before anything can fail; the caller
    // keeps it (and its connection) until after the close. The object's own connection and current
    // data source stay as they are.
    BOOL QuerySysAudit(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                       unsigned nMaxRecords, CDatabase& database,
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

    // The SELECT of a query for the DBMS named (as the driver reports it): "SELECT TOP n * FROM
    // [T] WHERE ... ORDER BY ..." on SQL Server and Access; on Oracle the limit applies to the
    // ordered rows, "SELECT * FROM (SELECT * FROM [T] WHERE (...) ORDER BY ...) WHERE (ROWNUM <
    // n)"; on SQLite and PostgreSQL "LIMIT n" at the end. Empty parts leave their blanks.
    static QString BuildSelect(const QString& strDbmsName, QStringView strTable, const QString& strOrderBy,
                               const QString& strWhere, unsigned nMaxRecords);
    // The SELECT of the system-audit summary (no row limit on Oracle).
    static QString BuildSysAuditSummarySelect(const QString& strDbmsName, const QString& strOrderBy,
                                              const QString& strWhere, unsigned nMaxRecords);
    // The names of Syslog facility and severity numbers; "Invalid" for a number without one.
    static QString GetSyslogFacilityName(int nFacility);
    static QString GetSyslogSeverityName(int nSeverity);
    // The same names, or nothing for a number without one.
    static std::optional<QString> FindSyslogFacilityName(int nFacility);
    static std::optional<QString> FindSyslogSeverityName(int nSeverity);

    // ---- Record counts and record-number lookup (LogDatabaseCounts.cpp) -----------------------
    //
    // The number of rows of a kind's table that the filter (a condition without WHERE; empty:
    // every row) selects, over the object's connection to the data source. 0 on failure (logged);
    // the Ex forms also give the driver's error text (empty when the connection failed).

    int GetRecordCountALL(const QString& strDsn, const QString& strFilter);
    int GetRecordCountOpenVMS(const QString& strDsn, const QString& strFilter);
    int GetRecordCountSNMP(const QString& strDsn, const QString& strFilter);
    int GetRecordCountSyslog(const QString& strDsn, const QString& strFilter);
    int GetRecordCountWindows(const QString& strDsn, const QString& strFilter);
    int GetRecordCountOther(const QString& strDsn, const QString& strFilter);
    int GetRecordCountALLEx(const QString& strDsn, const QString& strFilter, QString& strError);
    int GetRecordCountOpenVMSEx(const QString& strDsn, const QString& strFilter, QString& strError);
    int GetRecordCountSNMPEx(const QString& strDsn, const QString& strFilter, QString& strError);
    int GetRecordCountSyslogEx(const QString& strDsn, const QString& strFilter, QString& strError);
    int GetRecordCountWindowsEx(const QString& strDsn, const QString& strFilter, QString& strError);
    int GetRecordCountOtherEx(const QString& strDsn, const QString& strFilter, QString& strError);

    // The record numbers, ascending, of the Windows rows stored for one computer (received name)
    // and event log from the first number on, read over a connection of its own. The computer
    // and log names travel as statement parameters. The progress (may be null) moves on from its
    // position at the start by one per row, every 100 rows and at the end. FALSE on failure
    // (logged), with the numbers read until then.
    BOOL GetWindowsRecordNumbers(const QString& strDsn, const QString& strReceivedName,
                                 const QString& strLogfile, DWORD nFirst, std::vector<DWORD>& anNumbers,
                                 CProgress* pProgress);

    // ---- Database sizes (LogDatabaseSizes.cpp) ----------------------------------------------------
    //
    // Which files hold the log database of a data source, and their sizes in whole megabytes
    // (1048576 bytes), by the database system of the connection.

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

    // ---- Value lists (LogDatabaseValueLists.cpp) --------------------------------------------------
    //
    // The distinct non-empty values of one column, over a connection of their own, in the order
    // the server gives them (the quick filters of the report side bar). The list is emptied
    // first. FALSE when the data source does not open, or when reading fails (logged; the values
    // read until then stay).

    BOOL GetDistinctALLReceivedName(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctSNMPAgentAddress(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctSNMPSenderContact(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctSyslogReceivedName(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctWindowsHostComputerName(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctWindowsSourceName(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctWindowsEventCategory(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctWindowsUsername(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctOpenVMSEvent(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctOpenVMSType(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctOpenVMSNodename(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctSysAuditSysName(const QString& strDsn, QStringList& astrValues);
    BOOL GetDistinctSysAuditCategory(const QString& strDsn, QStringList& astrValues);
    // The distinct texts before the first ":" of the Windows event texts (texts without one, or
    // beginning with it, give none), in no fixed order. A failure while reading is logged and the
    // prefixes gathered so far are returned with TRUE.
    BOOL GetDistinctWindowsTextPrefixes(const QString& strDsn, QStringList& astrPrefixes);

    // ---- System-audit results storage (LogDatabaseSysAudit.cpp) -----------------------------------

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

    // ---- Purging and deleting records (LogDatabasePurge.cpp) -------------------------------------
    //
    // Every purge and delete works on connections of its own (never the object's). Progress and
    // status may be null; the progress moves from 0 to nEnd (the caller's range end) and shows the
    // end only when the operation succeeded.
    //
    // Purge by age: deletes the rows of a kind's table whose time column (FLD_TIME_WRITTEN for
    // SNMP, FLD_TIME_GENERATED for Windows, FLD_TIMESTAMP for the others) is at or before now
    // minus nAgeSeconds, at most nMaxRecords of them, oldest first. The label begins the status
    // texts ("Primary::ALL> Deleting"). The result is the number of rows deleted for good. A
    // failure leaves "<label> Error - <text>" as the last status (a connection that did not open
    // leaves the status as it was before) and the text in *pstrError, which stays empty when the
    // purge completed; its error lines are in the message log.
    //
    // The five multi-pass purges delete in passes of at most PURGE_PASS_ROWS rows, each on a new
    // connection in a transaction of its own, so the collector can write in between: when a pass
    // fails, the passes before it stay deleted and are counted in the result.
    static constexpr int PURGE_PASS_ROWS = 1000;
    int PurgeALL(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                 CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr);
    int PurgeSNMP(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                  CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr);
    int PurgeSyslog(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                    CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr);
    int PurgeWindows(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                     CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr);
    int PurgeOpenVMS(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                     CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr);
    // One transaction for every row: a failure deletes nothing.
    int PurgeOther(const QString& strLabel, const QString& strDsn, int nMaxRecords, int nAgeSeconds,
                   CProgress* pProgress, CStatusWindow* pStatus, int nEnd, QString* pstrError = nullptr);

    // Delete by keys: one lookup per key, each deletion committed on its own; a key without a row
    // is passed over. nTotal is the progress total; below 1 the kind's rows in the data source are
    // counted for it. The data source becomes the object's current one (the object's connection is
    // closed when it is open to another). FALSE when the data source did not open or a deletion
    // failed (logged; the keys after it are not handled). *pnDeleted gets the rows deleted.
    BOOL DeleteALL(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                   int nEnd, int* pnDeleted = nullptr);
    BOOL DeleteSNMP(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                    int nEnd, int* pnDeleted = nullptr);
    BOOL DeleteSyslog(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                      int nEnd, int* pnDeleted = nullptr);
    BOOL DeleteWindows(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                       int nEnd, int* pnDeleted = nullptr);
    BOOL DeleteOpenVMS(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                       int nEnd, int* pnDeleted = nullptr);
    BOOL DeleteOther(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress, int nTotal,
                     int nEnd, int* pnDeleted = nullptr);
    // The Windows rows with the keys, found by one scan of the whole table in one transaction.
    // FALSE when the data source did not open or the scan failed (logged); the rows deleted before
    // a failure are committed and counted in *pnDeleted.
    BOOL DeleteWindowsKeys(const QString& strDsn, std::span<const DWORD> anKeys, CProgress* pProgress,
                           int nEnd, int* pnDeleted = nullptr);

    // The statement of a purge pass for the DBMS named: the keys of the oldest nRows rows that the
    // condition selects, with the system's row limit ("TOP n", "LIMIT n", or on Oracle a ROWNUM
    // condition around the ordered rows).
    static QString BuildPurgeSelect(const QString& strDbmsName, QStringView strTable,
                                    QStringView strTimeColumn, const QString& strCondition, unsigned nRows);
    // A data kind's table, time column and recordsets (LogDatabasePurge.cpp).
    struct DELETE_KIND;

protected:
    int PurgeInPasses(const DELETE_KIND& kind, const QString& strLabel, const QString& strDsn,
                      int nMaxRecords, int nAgeSeconds, CProgress* pProgress, CStatusWindow* pStatus,
                      int nEnd, QString* pstrError);
    int PurgeInOnePass(const DELETE_KIND& kind, const QString& strLabel, const QString& strDsn,
                       int nMaxRecords, int nAgeSeconds, CProgress* pProgress, CStatusWindow* pStatus,
                       int nEnd, QString* pstrError);
    BOOL DeleteByKeys(const DELETE_KIND& kind, const QString& strDsn, std::span<const DWORD> anKeys,
                      CProgress* pProgress, int nTotal, int nEnd, int* pnDeleted);
    // Makes the data source the current one; an object's connection to another is closed first.
    void AdoptDataSource(const QString& strDsn);

protected:
    // One database of AddSysAudit; the text is packed once for all of them.
    BOOL AddSysAuditTo(const QString& strDsn, const SYS_AUDIT_ROW& row, const QByteArray& data, bool bZipped,
                       const QString& strSizes);
    // Opens the kind's table recordset on the query's SELECT (LogDatabaseQueries.cpp).
    template <typename TRecordset>
    BOOL OpenTableQuery(std::unique_ptr<TRecordset>& pRecordset, QStringView strTable, const QString& strDsn,
                        const QString& strOrderBy, const QString& strWhere, unsigned nMaxRecords);
    // Opens the caller's connection and a new system-audit (or summary) recordset on it.
    template <typename TRecordset>
    BOOL OpenSysAuditQuery(const QString& strDsn, const QString& strOrderBy, const QString& strWhere,
                           unsigned nMaxRecords, CDatabase& database,
                           std::unique_ptr<TRecordset>& pRecordset);

    // The data source that the embedded connection of the cached system-audit read is open to.
    QString m_strSysAuditCacheDsn;

protected:
    // Opens through the installed opener (SetOpener), else CDatabase::OpenEx.
    static BOOL OpenWithOpener(CDatabase& database, const QString& strConnect, DWORD dwOptions);
    // One pass with the open settings' timeouts, never a dialog: TRUE when open.
    static BOOL OpenOnce(CDatabase& database, const QString& strConnect);
    // The connect string of the structure operations: "DSN=%s", or "DSN=%s;%s" with the data
    // source's connection parameters.
    static QString StructureConnectString(const QString& strDsn);
    // The error lines of a structure operation whose database did not open.
    void LogOpenFailure(const QString& strConnect, const CDBException& e);
    // Every message line goes through here; the alarms service also writes them to its log.
    virtual void AddLogLine(LogType nType, const char16_t* pszPrefix, const QString& strText);
    // Makes the missing table recordsets on the connection, in the order given.
    void MakeTableRecordsets(bool bOpenVMSBeforeWindows);

    BOOL m_bAlarms = TRUE;
    BOOL m_bOpenResult = FALSE;
    QString m_strLastError;
    QString m_strConnect;
    QString m_strDBMSName;
    QString m_strDriverName;
    QString m_strDaoDatabaseName;
    QString m_strDataSource;
    QString m_strLastSelect;
    QString m_strUserName;
    QStringList m_astrMessageLog;
    std::unique_ptr<CDatabase> m_pDatabase;
    std::unique_ptr<CODBCOmbrixRecordALL> m_pRecordsetALL;
    std::unique_ptr<CODBCOmbrixRecordALLModify> m_pModifyALL;
    std::unique_ptr<CODBCOmbrixRecordOther> m_pRecordsetOther;
    std::unique_ptr<CODBCOmbrixRecordOtherModify> m_pModifyOther;
    std::unique_ptr<CODBCOmbrixRecordSNMP> m_pRecordsetSNMP;
    std::unique_ptr<CODBCOmbrixRecordSNMPModify> m_pModifySNMP;
    std::unique_ptr<CODBCOmbrixRecordSyslog> m_pRecordsetSyslog;
    std::unique_ptr<CODBCOmbrixRecordSyslogModify> m_pModifySyslog;
    std::unique_ptr<CODBCOmbrixRecordOpenVMS> m_pRecordsetOpenVMS;
    std::unique_ptr<CODBCOmbrixRecordOpenVMSModify> m_pModifyOpenVMS;
    std::unique_ptr<CODBCOmbrixRecordWindows> m_pRecordsetWindows;
    std::unique_ptr<CODBCOmbrixRecordWindowsModify> m_pModifyWindows;
    CDatabase m_embeddedDatabase;
    std::unique_ptr<CODBCOmbrixRecordSysAudit> m_pSysAuditCache;
    QHash<short, QString> m_typeMap;
    // The cursor-library flag of the last Connect, for reopening a dropped connection.
    BOOL m_bCursorLib = FALSE;

    // ---- Adding records (LogDatabaseAdd.cpp, LogDatabaseAdd.h) ----------------------------------
    //
    // A batch: begin for each kind on one data source, begin transaction, add each row under the
    // keys begin + 1, begin + 2 ..., commit, end. Keys are the table's largest key plus one, with
    // no lock; every row stored is handed to the alarms service (CAlarmSender), and the last key
    // stored of each kind is written to "<data source>::<kind>::PrimeKey" in the product key.
public:
    // Connects to the data source (after closing a connection to another one), reads the
    // table's largest key and opens the table for appending. Returns the largest key (0 for an
    // empty table); 0 when the data source cannot be connected; nDefault when the largest key
    // cannot be read: that is logged and the table is left closed, so that no row is stored
    // under a key made up from nothing.
    int BeginAddALL(const QString& strDsn, int nDefault = 0);
    int BeginAddSNMP(const QString& strDsn, int nDefault = 0);
    int BeginAddSyslog(const QString& strDsn, int nDefault = 0);
    int BeginAddWindows(const QString& strDsn, int nDefault = 0);
    int BeginAddOpenVMS(const QString& strDsn, int nDefault = 0);
    // Adds one row from the record (the record classes of the record model, or anything with
    // their accessors) under the key. When another writer has taken the key meanwhile, the row
    // goes under the table's largest key plus one. Returns the key the row was stored under; 0
    // when it was not stored (logged). Only a stored row is passed to the alarms service, with
    // its texts whole; the Syslog message and the Windows text are stored with 3999 characters.
    //
    // Inside a transaction the row waits and is stored together with the rows added after it,
    // many to a statement: before the commit, at the end of adding, before the object uses its
    // connection for anything else, and whenever PENDING_ROWS_MAX rows wait. The add then returns
    // the key it was given; a row that cannot be stored is logged and not forwarded when its
    // turn comes, and the alarms go out in the order the rows were added.
    template <typename Record> int AddALL(Record& record, int nKey);
    template <typename Record> int AddSNMP(Record& record, int nKey);
    template <typename Record> int AddSyslog(Record& record, int nKey);
    template <typename Record> int AddWindows(Record& record, int nKey);
    template <typename Record> int AddOpenVMS(Record& record, int nKey);
    // Close every recordset of the object; the connection stays open. The last-key values of
    // the batch are written now.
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
    // Begin, add under the largest key plus one, end. Returns the key used, stored or not.
    template <typename Record> int AddRecordALL(const QString& strDsn, Record& record);
    template <typename Record> int AddRecordSNMP(const QString& strDsn, Record& record);
    template <typename Record> int AddRecordSyslog(const QString& strDsn, Record& record);
    template <typename Record> int AddRecordWindows(const QString& strDsn, Record& record);
    template <typename Record> int AddRecordOpenVMS(const QString& strDsn, Record& record);

    // The texts that alarm records carry for numbers of a row.
    static QString SyslogFacilityName(int nFacility);
    static QString SyslogSeverityName(int nSeverity);
    static QString WindowsEventTypeName(int nEventType);

    // A text cut to a column of nLength characters; a surrogate pair is never split, which the
    // servers would refuse as text.
    static QString FitColumn(const QString& strText, qsizetype nLength);

    // How often a row is tried under a fresh key when other writers keep taking it.
    static constexpr int ADD_KEY_TRIES = 5;
    // Rows of a transaction that wait to be stored, at most.
    static constexpr int PENDING_ROWS_MAX = 1000;

    // ---- Read marks (LogDatabaseReadMarks.cpp) ---------------------------------------------------
    //
    // A batch: open, begin transaction, mark each row by its key, commit, close.

    // Modes of the Modify operations; any other mode changes nothing.
    static constexpr int MARK_READ = 0;
    static constexpr int MARK_UNREAD = 1;

    // Connects and opens the kind's read-mark recordset; FALSE when that failed (logged).
    BOOL OpenModifyALL(const QString& strDsn);
    BOOL OpenModifySNMP(const QString& strDsn);
    BOOL OpenModifySyslog(const QString& strDsn);
    BOOL OpenModifyWindows(const QString& strDsn);
    BOOL OpenModifyOpenVMS(const QString& strDsn);
    BOOL OpenModifyOther(const QString& strDsn);
    void BeginTransModifyALL() { BeginTransaction(); }
    void BeginTransModifySNMP() { BeginTransaction(); }
    void BeginTransModifySyslog() { BeginTransaction(); }
    void BeginTransModifyWindows() { BeginTransaction(); }
    void BeginTransModifyOpenVMS() { BeginTransaction(); }
    void BeginTransModifyOther() { BeginTransaction(); }
    // Sets FLD_READ of the row with the key by the mode; a key without a row changes nothing.
    // A failure is logged ("Error modifying record: %s").
    void ModifyALL(int nKey, int nMode);
    void ModifySNMP(int nKey, int nMode);
    void ModifySyslog(int nKey, int nMode);
    void ModifyWindows(int nKey, int nMode);
    void ModifyOpenVMS(int nKey, int nMode);
    void ModifyOther(int nKey, int nMode);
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

protected:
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

    void BeginTransaction();
    // Commits, then writes the last-key values.
    BOOL CommitTransaction();
    void EndAdd();
    // The add of one kind: a new row that fill sets from the record, then the key, the alarm,
    // the hook, storing (with a fresh key when the key is taken), the last-key value.
    int AddRowALL(int nKey, const std::function<void(CODBCOmbrixRecordALL&)>& fill);
    int AddRowSNMP(int nKey, const std::function<void(CODBCOmbrixRecordSNMP&)>& fill);
    int AddRowSyslog(int nKey, const std::function<void(CODBCOmbrixRecordSyslog&)>& fill);
    int AddRowWindows(int nKey, const std::function<void(CODBCOmbrixRecordWindows&)>& fill);
    int AddRowOpenVMS(int nKey, const std::function<void(CODBCOmbrixRecordOpenVMS&)>& fill);
    // The kind-independent halves, instantiated in LogDatabaseAdd.cpp and LogDatabaseReadMarks.cpp.
    template <typename Recordset>
    int BeginAdd(std::unique_ptr<Recordset>& pRecordset, const QString& strDsn, int nDefault);
    template <typename Recordset>
    int AddRow(Recordset* pRecordset, int nKey, const std::function<void(Recordset&)>& fill);
    // What storing a row needs to know of its kind (LogDatabaseAdd.cpp).
    struct ADD_KIND;
    template <typename Recordset> static const ADD_KIND& KindOf();
    // Stores one new row (its first value is the key), under a fresh key when the key is taken.
    // Returns the key it was stored under; a failure throws CDBException.
    int StoreNewRow(CRecordset& recordset, const ADD_KIND& kind, CNewRow& row);
    // Stores the rows that wait, then writes their last-key values and forwards them. Returns the
    // key the last row added was stored under, 0 when it was not stored (or none waited).
    int FlushPendingRows();
    // Forgets the rows that wait: their transaction is never committed.
    void DiscardPendingRows();
    template <typename ReadMarks>
    BOOL OpenReadMarks(std::unique_ptr<ReadMarks>& pReadMarks, const QString& strDsn);
    template <typename ReadMarks> void MarkRow(ReadMarks* pReadMarks, int nKey, int nMode);

    CLastKeyValues m_lastKeys;

    class CPendingRows;
    struct CPendingRowsDeleter
    {
        void operator()(CPendingRows* pRows) const;
    };
    std::unique_ptr<CPendingRows, CPendingRowsDeleter> m_pPendingRows;
};

template <typename Results> BOOL CLogDatabase::AddSysAudit(const Results& results)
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

#include "console/database/LogDatabaseAdd.h"
