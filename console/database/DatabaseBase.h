// What every database object of the programs shares: a message log whose every line also goes to
// the activity log, the way connections are opened (settings, an opener that tests replace), the
// data sources on the embedded driver, and the table builder that makes a schema's missing tables
// with their indexes. The log databases (CLogDatabase) and the alarms service's database
// (CAlarmsDatabase) are built on it.
#pragma once

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "console/database/LogSchema.h"
#include "platform/odbc/Database.h"
#include "platform/oledate/OleDateTime.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <type_traits>

// Opens a connection for the database objects. Tests install one that fails on purpose.
class CDatabaseOpener
{
public:
    virtual ~CDatabaseOpener() = default;
    // As CDatabase::OpenEx: TRUE when open, FALSE when it did not open, CDBException on failure.
    virtual BOOL Open(CDatabase& database, const QString& strConnect, DWORD dwOptions) = 0;
};

class CDatabaseBase
{
public:
    // How a connection is opened. The defaults are the product's; tests shorten them.
    struct OPEN_SETTINGS
    {
        DWORD nLoginTimeout = 10;   // seconds, all passes of an open together
        DWORD nQueryTimeout = 3600; // seconds
        DWORD nPauseMs = 0;         // between two passes
    };
    static constexpr int OPEN_PASSES = 5;
    // The description of the data sources that the console creates.
    static constexpr const char16_t* DSN_DESCRIPTION = u"Tarvex corvane database";
    // The message log keeps the most recent lines of a long-lived object (a report view keeps
    // one for its whole life); the activity log has them all.
    static constexpr qsizetype MAX_MESSAGE_LOG_LINES = 10000;
    // The width of an exception message in the error lines, as the class library's buffer held it.
    static constexpr int MAX_ERROR_MESSAGE = 512;

    CDatabaseBase() = default;
    virtual ~CDatabaseBase() = default;
    CDatabaseBase(const CDatabaseBase&) = delete;
    CDatabaseBase& operator=(const CDatabaseBase&) = delete;

    // Process-wide: what every open uses from now on.
    static void SetOpenSettings(const OPEN_SETTINGS& settings);
    static OPEN_SETTINGS GetOpenSettings();
    // Process-wide; null restores CDatabase::OpenEx. The caller keeps the opener alive.
    static void SetOpener(CDatabaseOpener* pOpener);

    // ---- Message log ---------------------------------------------------------------------------

    // Every line of the message log with its prefix ("OK ", "Error ", "Warning "), oldest first.
    const QStringList& GetMessageLog() const { return m_astrMessageLog; }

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

    // ---- Field conversions ---------------------------------------------------------------------

    // Year to second of the date, fraction 0.
    static TIMESTAMP_STRUCT& ToTimestamp(TIMESTAMP_STRUCT& timestamp, const COleDateTime& date);
    // The text in the ANSI code page, at most nMaxBytes of it, at the start of the array; the rest
    // of what the array held before is zeroed. nCount receives the number of bytes copied.
    static void CopyTextToBytes(QByteArray& bytes, int& nCount, int nMaxBytes, const QString& strText);
    // A text cut to a column of nLength characters; a surrogate pair is never split, which the
    // servers would refuse as text.
    static QString FitColumn(const QString& strText, qsizetype nLength);

    // ---- Data sources and driver information (DataSources.cpp) ---------------------------------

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

    // ---- The table builder (TableBuilder.cpp) ---------------------------------------------------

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

    // Creates the table of the schema when the connection's catalog does not list it (in any
    // letter case), with the columns that hold for the connected system, then its indexes, by the
    // rules given. Needs the type map of the connection (BuildTypeMap). FALSE when a statement
    // failed every time; a failure of the catalog throws CDBException.
    BOOL CreateTable(CDatabase& database, QStringView strTable, std::span<const SchemaRow> schema,
                     const TABLE_RULES& rules);
    // Runs one statement; FALSE when the connection is not open or the statement fails. A failure
    // is logged unless quiet.
    BOOL ExecuteSQL(CDatabase& database, const QString& strSQL, const QString& strAction, BOOL bQuiet);

    // Fills the type map from the connection's type information (nothing happens without a
    // connection). A failure of the driver throws CDBException.
    void BuildTypeMap(CDatabase* pDatabase);
    static void AdjustTypeName(const QString& strDriver, short nSqlType, const QString& strCreateParams,
                               QString& strTypeName);
    static std::optional<QString> OverrideTypeName(const QString& strDriver, short nSqlType);
    // SQL type code -> type name, as the last BuildTypeMap left it.
    const QHash<short, QString>& GetTypeMap() const { return m_typeMap; }

protected:
    // Opens through the installed opener (SetOpener), else CDatabase::OpenEx.
    static BOOL OpenWithOpener(CDatabase& database, const QString& strConnect, DWORD dwOptions);
    // One pass with the open settings' timeouts, never a dialog: TRUE when open.
    static BOOL OpenOnce(CDatabase& database, const QString& strConnect);
    // The connect string of the structure operations: "DSN=%s", or "DSN=%s;%s" with the data
    // source's connection parameters.
    static QString StructureConnectString(const QString& strDsn);
    // FALSE, with an error line naming the data source and why, while the stored connection
    // parameters cannot be read (CDSNParameters::GetReadError): a data source is never opened
    // without the parameters it may need (a password) in their place.
    BOOL ConnectionParametersReadable(const QString& strDsn);
    // The error lines of a structure operation whose database did not open.
    void LogOpenFailure(const QString& strConnect, const CDBException& e);
    // Every message line goes through here; the alarms service also writes them to its log.
    virtual void AddLogLine(LogType nType, const char16_t* pszPrefix, const QString& strText);

    QStringList m_astrMessageLog;
    QHash<short, QString> m_typeMap;
};
