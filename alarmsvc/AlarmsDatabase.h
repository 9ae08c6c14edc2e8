// The alarms database: every alarm the service raises is one row of TBL_ALARMS_005 in an ODBC data
// source of its own ("AlarmDatabaseDSN" in the alarms key, "Tarvex Alarms Database" by default).
// A data source that does not exist is created at the start-up check on the embedded SQLite
// driver, as the console creates its own; PostgreSQL (or any driver) works when its data source
// has been set up beforehand. The service only creates the table and adds rows; the
// alarm-editing program reads and works on them.
//
// CAlarmsDatabase shares the database objects' base (console/database/DatabaseBase.h) with the
// log databases: the same table builder makes the table from the alarms table's schema, its
// message lines also go to the service log ("Info:  %s" for OK lines, "Error: %s" for errors and warnings),
// and connect strings in them show passwords as "***".
//
// Adding rows keeps one connection open (opened again when the data source's name changes or a
// write has failed) and knows the next prime key instead of reading the largest one for every
// row: it is read when the connection opens and again when another writer has taken a key. The
// worker adds the alarms of a batch of records in one transaction, since each commit waits for
// the disk; the rows of a transaction that fails are stored again one by one.
#pragma once

#include "console/database/DatabaseBase.h"
#include "console/database/LogSchema.h"
#include "platform/odbc/Recordset.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

class CAlarmDefinition;

inline constexpr QStringView TBL_ALARMS_005 = u"TBL_ALARMS_005";

// TBL_ALARMS_005 in schema order; an index name carries the column's position
// (TBL_ALARMS_005_IDX_006 is FLD_FROM's).
// clang-format off
inline constexpr SchemaRow ALARMS_SCHEMA[] = {
    {u"", TBL_ALARMS_005, u"FLD_PRIME_KEY",   SQL_INTEGER,     0,   true,  true,   0, FieldBinding::LONG,      0},
    {u"", TBL_ALARMS_005, u"FLD_TIMESTAMP",   SQL_DATETIME,    0,   false, true,   1, FieldBinding::DATE,      0},
    {u"", TBL_ALARMS_005, u"FLD_EXPIRES",     SQL_DATETIME,    0,   false, false,  2, FieldBinding::NONE,      0},
    {u"", TBL_ALARMS_005, u"FLD_CLASS",       SQL_INTEGER,     0,   false, false,  3, FieldBinding::LONG,      0},
    {u"", TBL_ALARMS_005, u"FLD_REPEAT",      SQL_INTEGER,     0,   false, false,  4, FieldBinding::NONE,      0},
    {u"", TBL_ALARMS_005, u"FLD_INDEX",       SQL_INTEGER,     0,   false, false,  5, FieldBinding::LONG,      0},
    {u"", TBL_ALARMS_005, u"FLD_FROM",        SQL_VARCHAR,     255, false, true,   6, FieldBinding::TEXT,    255},
    {u"", TBL_ALARMS_005, u"FLD_TITLE",       SQL_VARCHAR,     255, false, true,   7, FieldBinding::TEXT,    255},
    {u"", TBL_ALARMS_005, u"FLD_DESCRIPTION", SQL_VARCHAR,     255, false, false,  8, FieldBinding::TEXT,    255},
    {u"", TBL_ALARMS_005, u"FLD_PROCESSED",   SQL_DATETIME,    0,   false, false,  9, FieldBinding::DATE,      0},
    {u"", TBL_ALARMS_005, u"FLD_ALARM_DEFN",  SQL_LONGVARCHAR, 0,   false, false, 10, FieldBinding::TEXT,  65536},
    {u"", TBL_ALARMS_005, u"FLD_MATCH_TEXT",  SQL_LONGVARCHAR, 0,   false, false, 11, FieldBinding::TEXT,  65536},
    {u"", TBL_ALARMS_005, u"FLD_OUTSTANDING", SQL_INTEGER,     0,   false, false, 12, FieldBinding::LONG,      0},
    {u"", TBL_ALARMS_005, u"FLD_STATUS",      SQL_VARCHAR,     255, false, true,  13, FieldBinding::TEXT,    255},
    {u"", TBL_ALARMS_005, u"FLD_LOG",         SQL_LONGVARCHAR, 0,   false, false, 14, FieldBinding::TEXT,  65536},
    {u"", TBL_ALARMS_005, u"FLD_ASSIGNED_TO", SQL_VARCHAR,     255, false, true,  15, FieldBinding::TEXT,    255},
    {u"", TBL_ALARMS_005, u"FLD_PRIORITY",    SQL_VARCHAR,     255, false, true,  16, FieldBinding::TEXT,    255},
    {u"", TBL_ALARMS_005, u"FLD_RESOLUTION",  SQL_LONGVARCHAR, 0,   false, true,  17, FieldBinding::TEXT,  65536},
};
// clang-format on
inline constexpr std::size_t ALARMS_SCHEMA_ROWS = std::size(ALARMS_SCHEMA);

// The registry values of the alarms key.
inline constexpr const char16_t* ALARM_DATABASE_DSN_VALUE = u"AlarmDatabaseDSN";
inline constexpr const char16_t* ALARM_LAST_PRIME_KEY_VALUE = u"AlarmLastPrimeKey";
inline constexpr const char16_t* DEFAULT_ALARM_DATABASE_DSN = u"Tarvex Alarms Database";
// The description of a data source that the start-up check creates.
inline constexpr const char16_t* ALARM_DATABASE_DESCRIPTION = u"Tarvex alarms database";
// The status the worker gives every new alarm.
inline constexpr const char16_t* ALARM_STATUS_OPEN = u"Open";

// "AlarmDatabaseDSN" of the alarms key, or "Tarvex Alarms Database" when it is missing.
QString GetAlarmDatabaseDsn();

// Every column but FLD_EXPIRES and FLD_REPEAT. The key is bound first: writes find their row by
// the first bound field.
class CAlarmsRecordset : public CRecordset
{
public:
    explicit CAlarmsRecordset(CDatabase* pDatabase);
    QString GetDefaultSQL() override;

    int m_FLD_PRIME_KEY = 0;
    TIMESTAMP_STRUCT m_FLD_TIMESTAMP{};
    int m_FLD_CLASS = 0;
    int m_FLD_INDEX = 0;
    QString m_FLD_FROM;
    QString m_FLD_TITLE;
    QString m_FLD_DESCRIPTION;
    TIMESTAMP_STRUCT m_FLD_PROCESSED{};
    int m_FLD_OUTSTANDING = 0;
    QString m_FLD_STATUS;
    QString m_FLD_ASSIGNED_TO;
    QString m_FLD_PRIORITY;
    QString m_FLD_ALARM_DEFN;
    QString m_FLD_LOG;
    QString m_FLD_MATCH_TEXT;
    QString m_FLD_RESOLUTION;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

// "Max([FLD_PRIME_KEY])" of the table; null for a table without rows.
class CAlarmsRecordsetPrimeKeyMax : public CRecordset
{
public:
    explicit CAlarmsRecordsetPrimeKeyMax(CDatabase* pDatabase);
    QString GetDefaultSQL() override;

    double m_dMax = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override;
};

class CAlarmsDatabase : public CDatabaseBase
{
public:
    CAlarmsDatabase();
    // Commits an open batch and closes the connection.
    ~CAlarmsDatabase() override;
    CAlarmsDatabase(const CAlarmsDatabase&) = delete;
    CAlarmsDatabase& operator=(const CAlarmsDatabase&) = delete;

    // Opening: up to this many attempts at the start-up check, a second apart, each with these
    // login and query timeouts.
    static constexpr int CHECK_ATTEMPTS = 5;
    static constexpr DWORD TIMEOUT_SECONDS = 120;
    // Adding a row whose key another writer took in the meantime: this many keys are tried.
    static constexpr int ADD_TRIES = 5;
    // A batch's transaction is committed once it holds this many rows or its first row is this
    // old, so that the rows reach the alarm-editing program soon and the transaction never
    // keeps its writes waiting long.
    static constexpr std::size_t MAX_BATCH_ROWS = 256;
    static constexpr std::chrono::milliseconds MAX_BATCH_AGE{250};

    // Connects the database to the alarms data source ("DSN=%s;" with the data source's
    // connection parameters). FALSE, with "Error opening database: %s" logged, when it fails.
    BOOL Open(CDatabase& database);
    // Makes sure that the data source and the table exist (created when missing; an existing
    // table is not checked column by column). TRUE when the table is there.
    BOOL CheckStructure(const QString& strDsn);
    // Stores one alarm: the log lines are joined with LF. TRUE when the row was added: committed,
    // or inside a batch written in the batch's transaction.
    BOOL AddAlarm(const CAlarmDefinition& definition, const QStringList& astrFields,
                  const QStringList& astrValues, const QStringList& astrLog, const QString& strStatus);
    BOOL AddAlarmRecord(const CAlarmDefinition& definition, const QStringList& astrFields,
                        const QStringList& astrValues, const QString& strLog, const QString& strStatus);

    // A batch: the rows added from BeginBatch to EndBatch go into one transaction, committed by
    // CommitBatch (when IsBatchDue says so, or before something slow) and by EndBatch. When a
    // row cannot be written or the commit fails, the transaction is rolled back and its rows are
    // stored again one by one, each committed on its own; the titles of those that still cannot
    // be stored, which AddAlarm had reported added, are kept for TakeLostAlarms. "AlarmLastPrimeKey"
    // gets the last key of each commit.
    void BeginBatch();
    void CommitBatch();
    void EndBatch();
    bool IsBatchDue() const;
    // The titles of the alarms lost since the last call, in the order they were added.
    QStringList TakeLostAlarms();

    // What a row holds of the record: "display name = value" per field that has a display name in
    // the class, joined by LF, line breaks inside a value as single CRs; and the value of the last
    // field displayed as "From" (any case), empty when there is none.
    static QString BuildMatchText(int nClass, const QStringList& astrFields, const QStringList& astrValues);
    static QString FindFrom(int nClass, const QStringList& astrFields, const QStringList& astrValues);

    // Loads the connection parameters of the data sources ("DSN Parameters" of the console's
    // product key) into the process's store, which every connect string takes them from. A value
    // that cannot be read is logged, and the alarms database is then not opened without it.
    static BOOL LoadDSNParameters();

protected:
    // The largest prime key in the table (0 for none); nullopt when it could not be read.
    virtual std::optional<int> ReadLargestPrimeKey(CDatabase& database);
    void AddLogLine(LogType nType, const char16_t* pszPrefix, const QString& strText) override;

private:
    // One alarm's row as it is written, kept until its transaction has been committed.
    struct ALARM_ROW
    {
        int nKey = 0;
        TIMESTAMP_STRUCT added{};
        int nClass = 0;
        QString strDefinition;
        QString strMatchText;
        QString strLog;
        QString strDescription;
        QString strFrom;
        QString strTitle;
        QString strStatus;
        QString strAssignedTo;
        QString strPriority;
    };

    void Pause();
    // The kept connection to the current data source, opened when needed; FALSE when it cannot be.
    bool Connect();
    void Disconnect();
    // The batch's transaction begun on the open connection, with the next key known; FALSE when
    // either fails.
    bool BeginTransaction();
    // The next key from the largest in the table; FALSE (and the connection closed) when it
    // cannot be read.
    bool ReadNextKey();
    // Writes the row with the next key and moves the key on; throws what the driver throws.
    void InsertRow(ALARM_ROW& row);
    // Adds and commits one row, trying the next key when another writer took one.
    bool StoreRow(ALARM_ROW& row);
    // After a failed write or commit: the transaction given up, and its rows (then pLast, when
    // given) stored one by one. Whether pLast was stored.
    bool StoreAgain(ALARM_ROW* pLast);
    void WriteLastPrimeKey(int nKey);

    std::unique_ptr<CDatabase> m_pConnection;
    QString m_strConnectedDsn;
    // Open on the connection only to add rows: its insert statement is prepared once.
    std::unique_ptr<CAlarmsRecordset> m_pAdding;
    std::optional<int> m_nNextKey;
    bool m_bBatch = false;
    std::vector<ALARM_ROW> m_uncommitted;
    std::chrono::steady_clock::time_point m_firstUncommitted;
    QStringList m_astrLost;
};
