// Adding rows to the log tables of five kinds, and handing every stored row to the alarms service.

#include "console/database/LogDatabase.h"

#include "Common/AlarmClass.h"
#include "Common/Registry.h"
#include "console/admin/alarms/AlarmSender.h"
#include "console/database/RowSavepoint.h"

#include <algorithm>
#include <span>
#include <variant>
#include <vector>

namespace {

// ---- What an alarm record carries -----------------------------------------------------------------

// How a column's value is sent: as the row holds it, or a number as its name.
enum class AlarmText
{
    Value,
    // Only these three values change how a value is sent; MakePair turns the column's number into
    // the text that the matching CLogDatabase name function returns.
    FacilityName,
    SeverityName,
    EventTypeName,
};

// One entry of an alarm list: the column whose value goes into the record, and how that value is
// sent.
struct ALARM_FIELD
{
    // Matched by exact name against the schema in MatchesSchema and against the names VisitColumns
    // passes in CollectAlarm.
    QStringView strColumn;
    // Anything but Value is accepted by MatchesSchema only on a LONG-bound column, since MakePair
    // converts only the int overload to a name.
    AlarmText text = AlarmText::Value;
};

// The FIELD names of each alarm class in the order the records carry them. The alarms service's
// definitions match on these names, so the lists are fixed; each name is checked against the
// schema below.
// clang-format off
constexpr ALARM_FIELD ALARM_FIELDS_ALL[] = {
    {u"FLD_PRIME_KEY"},
    {u"FLD_RECEIVED_ADDRESS"},
    {u"FLD_RECEIVED_NAME"},
    {u"FLD_FLAGS"},
    {u"FLD_READ"},
    {u"FLD_SEVERITY"},
    {u"FLD_RECORD_TYPE"},
    {u"FLD_RECORD_LINK"},
    {u"FLD_TIMESTAMP"},
    {u"FLD_RECORD_TEXT"},
};

constexpr ALARM_FIELD ALARM_FIELDS_SNMP[] = {
    {u"FLD_PRIME_KEY"},
    {u"FLD_RECEIVED_ADDRESS"},
    {u"FLD_RECEIVED_NAME"},
    {u"FLD_FLAGS"},
    {u"FLD_READ"},
    {u"FLD_TIMESTAMP"},
    {u"FLD_TIME_WRITTEN"},
    {u"FLD_TRAP"},
    {u"FLD_COMMUNITY"},
    {u"FLD_ENTERPRISE"},
    {u"FLD_AGENT_ADDRESS"},
    {u"FLD_SENDER_NAME"},
    {u"FLD_SENDER_DESCRIPTION"},
    {u"FLD_SENDER_CONTACT"},
    {u"FLD_SENDER_LOCATION"},
    {u"FLD_VAR_OID"},
    {u"FLD_VAR_STRING"},
    {u"FLD_VAR_VALUE"},
};

// No FLD_HOSTNAME pair, although the table has the column.
constexpr ALARM_FIELD ALARM_FIELDS_SYSLOG[] = {
    {u"FLD_PRIME_KEY"},
    {u"FLD_RECEIVED_ADDRESS"},
    {u"FLD_RECEIVED_NAME"},
    {u"FLD_FLAGS"},
    {u"FLD_READ"},
    {u"FLD_TIMESTAMP"},
    {u"FLD_TIME_WRITTEN"},
    {u"FLD_FACILITY", AlarmText::FacilityName},
    {u"FLD_SEVERITY", AlarmText::SeverityName},
    {u"FLD_PROCESS"},
    {u"FLD_MESSAGE"},
    {u"FLD_ORIGINAL"},
};

constexpr ALARM_FIELD ALARM_FIELDS_WINDOWS[] = {
    {u"FLD_PRIME_KEY"},
    {u"FLD_RECEIVED_ADDRESS"},
    {u"FLD_RECEIVED_NAME"},
    {u"FLD_FLAGS"},
    {u"FLD_READ"},
    {u"FLD_HOST_COMPUTER_NAME"},
    {u"FLD_HOST_DESCRIPTION"},
    {u"FLD_LOGFILE"},
    {u"FLD_MACHINE_NAME"},
    {u"FLD_ARCHIVED"},
    {u"FLD_TIME_GENERATED"},
    {u"FLD_TIME_WRITTEN"},
    {u"FLD_RECORD_NUMBER"},
    {u"FLD_EVENT_ID"},
    {u"FLD_EVENT_TYPE", AlarmText::EventTypeName},
    {u"FLD_EVENT_CATEGORY"},
    {u"FLD_SOURCE_NAME"},
    {u"FLD_USERNAME"},
    {u"FLD_DATA"},
    {u"FLD_TEXT"},
};

// No pairs of the two date columns.
constexpr ALARM_FIELD ALARM_FIELDS_OPENVMS[] = {
    {u"FLD_PRIME_KEY"},
    {u"FLD_RECEIVED_ADDR"},
    {u"FLD_RECEIVED_NAME"},
    {u"FLD_FLAGS"},
    {u"FLD_READ"},
    {u"FLD_NODENAME"},
    {u"FLD_TYPE"},
    {u"FLD_SUBTYPE"},
    {u"FLD_EVENT"},
    {u"FLD_INFORMATION"},
    {u"FLD_USERNAME"},
    {u"FLD_MESSAGE"},
};
// clang-format on

constexpr bool SameName(QStringView a, QStringView b)
{
    // Compares code unit by code unit, so it can run inside the static_asserts below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Every name is a column that the table's recordset binds, the names of numbers sent as text are
// number columns, and no name comes twice.
template <std::size_t N> constexpr bool MatchesSchema(QStringView strTable, const ALARM_FIELD (&fields)[N])
{
    // Each entry is checked for two things: a bound column of the same name in this table, and no
    // earlier entry with the same name.
    for (std::size_t i = 0; i < N; ++i) {
        bool bFound = false;
        // The whole schema is scanned. A row counts only when its table and column match and its
        // binding is not NONE. For example, {FLD_SEVERITY, SeverityName} in the syslog list passes
        // only if that column is bound as LONG.
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (SameName(row.strTable, strTable) && SameName(row.strColumn, fields[i].strColumn) &&
                row.binding != FieldBinding::NONE)
                bFound = fields[i].text == AlarmText::Value || row.binding == FieldBinding::LONG;
        }
        if (!bFound)
            return false;
        // Only earlier entries are compared, so each pair of names is checked once.
        for (std::size_t j = 0; j < i; ++j) {
            if (SameName(fields[i].strColumn, fields[j].strColumn))
                return false;
        }
    }
    return true;
}

// A list that names an unbound column, sends a non-number as a name, or repeats a name fails the
// build here, not when an alarm is sent.
static_assert(MatchesSchema(TAB_ALL_999, ALARM_FIELDS_ALL));
static_assert(MatchesSchema(TAB_SNMP_001, ALARM_FIELDS_SNMP));
static_assert(MatchesSchema(TAB_SYSLOG_001, ALARM_FIELDS_SYSLOG));
static_assert(MatchesSchema(TAB_WINDOWS_001, ALARM_FIELDS_WINDOWS));
static_assert(MatchesSchema(TAB_VMS_001, ALARM_FIELDS_OPENVMS));

// Each bound column of a table recordset with its member, from the schema rows.
#define TARVEX_VISIT_FIELD_LONG(column) visit(QStringView(u"" #column), row.m_##column);
// For example, a LONG row for FLD_FLAGS becomes visit(QStringView(u"FLD_FLAGS"), row.m_FLD_FLAGS).
// Concatenating u"" with the stringized column gives a UTF-16 literal. TEXT, DATE and BINARY rows
// expand the same way, and NONE rows expand to nothing.
#define TARVEX_VISIT_FIELD_TEXT TARVEX_VISIT_FIELD_LONG
#define TARVEX_VISIT_FIELD_DATE TARVEX_VISIT_FIELD_LONG
#define TARVEX_VISIT_FIELD_BINARY TARVEX_VISIT_FIELD_LONG
#define TARVEX_VISIT_FIELD_NONE(column)
#define TARVEX_VISIT_COLUMN(condition, table, column, type, length, key, index, number, field, fieldLength)  \
    TARVEX_VISIT_FIELD_##field(column)

// The table macro applies TARVEX_VISIT_COLUMN to each of its schema rows, so the visitor sees
// every bound member in schema order.
template <typename Visit> void VisitColumns(CODBCOmbrixRecordALL& row, Visit&& visit)
{
    TARVEX_TAB_ALL_999(TARVEX_VISIT_COLUMN)
}
template <typename Visit> void VisitColumns(CODBCOmbrixRecordSNMP& row, Visit&& visit)
{
    TARVEX_TAB_SNMP_001(TARVEX_VISIT_COLUMN)
}
template <typename Visit> void VisitColumns(CODBCOmbrixRecordSyslog& row, Visit&& visit)
{
    TARVEX_TAB_SYSLOG_001(TARVEX_VISIT_COLUMN)
}
template <typename Visit> void VisitColumns(CODBCOmbrixRecordWindows& row, Visit&& visit)
{
    TARVEX_TAB_WINDOWS_001(TARVEX_VISIT_COLUMN)
}
template <typename Visit> void VisitColumns(CODBCOmbrixRecordOpenVMS& row, Visit&& visit)
{
    TARVEX_TAB_VMS_001(TARVEX_VISIT_COLUMN)
}

#undef TARVEX_VISIT_COLUMN
#undef TARVEX_VISIT_FIELD_NONE
#undef TARVEX_VISIT_FIELD_BINARY
#undef TARVEX_VISIT_FIELD_DATE
#undef TARVEX_VISIT_FIELD_TEXT
#undef TARVEX_VISIT_FIELD_LONG

// One FIELD/VALUE pair as the sender takes it: a number, a text or a date.
struct ALARM_PAIR
{
    // The column name, which doubles as the alarm FIELD name.
    QString strField;
    // The alternative comes from the MakePair overload that the member's type selects.
    std::variant<DWORD, QString, TIMESTAMP_STRUCT> value;
};

// Chosen for int members. A name is sent only when the list asks for one; otherwise the number
// goes as a DWORD.
ALARM_PAIR MakePair(const ALARM_FIELD& field, int nValue)
{
    switch (field.text) {
    case AlarmText::FacilityName:
        return {field.strColumn.toString(), CLogDatabase::SyslogFacilityName(nValue)};
    case AlarmText::SeverityName:
        return {field.strColumn.toString(), CLogDatabase::SyslogSeverityName(nValue)};
    case AlarmText::EventTypeName:
        return {field.strColumn.toString(), CLogDatabase::WindowsEventTypeName(nValue)};
    case AlarmText::Value:
        break;
    }
    // The cast wraps negatives, so -1 is sent as 4294967295.
    return {field.strColumn.toString(), static_cast<DWORD>(nValue)};
}

ALARM_PAIR MakePair(const ALARM_FIELD& field, const QString& strValue)
{
    return {field.strColumn.toString(), strValue};
}

ALARM_PAIR MakePair(const ALARM_FIELD& field, const TIMESTAMP_STRUCT& value)
{
    return {field.strColumn.toString(), value};
}

// The pairs of the new row, taken before its texts are cut for storing.
template <typename Recordset>
std::vector<ALARM_PAIR> CollectAlarm(Recordset& row, std::span<const ALARM_FIELD> fields)
{
    // The outer loop runs over the list and the inner one over every bound column. Pairs therefore
    // follow the list's order, not the table's, and each list entry adds exactly one pair.
    std::vector<ALARM_PAIR> pairs;
    pairs.reserve(fields.size());
    for (const ALARM_FIELD& field : fields) {
        // The generic lambda is instantiated for every bound member type, so each such type needs
        // a MakePair overload even if no list names its columns.
        VisitColumns(row, [&](QStringView strColumn, const auto& value) {
            if (strColumn == field.strColumn)
                pairs.push_back(MakePair(field, value));
        });
    }
    return pairs;
}

void SendAlarm(int nClass, const std::vector<ALARM_PAIR>& pairs, int nKey)
{
    // Fields are added in the collected order and sent once, after the last one.
    CAlarmSender sender(nClass);
    for (const ALARM_PAIR& pair : pairs) {
        // The key pair is replaced by the key the row was actually stored under. StoreNewRow may
        // have moved the row to a larger key after the pairs were collected.
        if (pair.strField == FLD_PRIME_KEY)
            sender.AddField(pair.strField, static_cast<DWORD>(nKey));
        else
            std::visit([&](const auto& value) { sender.AddField(pair.strField, value); }, pair.value);
    }
    sender.Send();
}

// ---- The five kinds -------------------------------------------------------------------------------

template <typename Recordset> struct AddKind;

// Each specialization ties a recordset type to its table, last-key suffix, alarm class, alarm list
// and pre-store hook. BeginAdd, AddRow and KindOf read only these members.
template <> struct AddKind<CODBCOmbrixRecordALL>
{
    using Max = CODBCOmbrixRecordALLMax;
    static constexpr QStringView TABLE = TAB_ALL_999;
    // Appended to the data source name to form the last-key name. For a data source "Logs" this
    // gives "Logs::ALL::PrimeKey".
    static constexpr QStringView KEY_VALUE_SUFFIX = u"::ALL::PrimeKey";
    static constexpr int ALARM_CLASS = ALARM_CLASS_ALL;
    static constexpr std::span<const ALARM_FIELD> ALARM_FIELDS{ALARM_FIELDS_ALL};
    static void BeforeUpdate(CLogDatabase& db, CODBCOmbrixRecordALL* p) { db.BeforeUpdateALL(p); }
};

template <> struct AddKind<CODBCOmbrixRecordSNMP>
{
    using Max = CODBCOmbrixRecordSNMPMax;
    static constexpr QStringView TABLE = TAB_SNMP_001;
    static constexpr QStringView KEY_VALUE_SUFFIX = u"::SNMP::PrimeKey";
    static constexpr int ALARM_CLASS = ALARM_CLASS_SNMP;
    static constexpr std::span<const ALARM_FIELD> ALARM_FIELDS{ALARM_FIELDS_SNMP};
    static void BeforeUpdate(CLogDatabase& db, CODBCOmbrixRecordSNMP* p) { db.BeforeUpdateSNMP(p); }
};

template <> struct AddKind<CODBCOmbrixRecordSyslog>
{
    using Max = CODBCOmbrixRecordSyslogMax;
    static constexpr QStringView TABLE = TAB_SYSLOG_001;
    static constexpr QStringView KEY_VALUE_SUFFIX = u"::Syslog::PrimeKey";
    static constexpr int ALARM_CLASS = ALARM_CLASS_SYSLOG;
    static constexpr std::span<const ALARM_FIELD> ALARM_FIELDS{ALARM_FIELDS_SYSLOG};
    static void BeforeUpdate(CLogDatabase& db, CODBCOmbrixRecordSyslog* p) { db.BeforeUpdateSyslog(p); }
};

template <> struct AddKind<CODBCOmbrixRecordWindows>
{
    using Max = CODBCOmbrixRecordWindowsMax;
    static constexpr QStringView TABLE = TAB_WINDOWS_001;
    static constexpr QStringView KEY_VALUE_SUFFIX = u"::Windows::PrimeKey";
    static constexpr int ALARM_CLASS = ALARM_CLASS_WINDOWS;
    static constexpr std::span<const ALARM_FIELD> ALARM_FIELDS{ALARM_FIELDS_WINDOWS};
    static void BeforeUpdate(CLogDatabase& db, CODBCOmbrixRecordWindows* p) { db.BeforeUpdateWindows(p); }
};

template <> struct AddKind<CODBCOmbrixRecordOpenVMS>
{
    using Max = CODBCOmbrixRecordOpenVMSMax;
    static constexpr QStringView TABLE = TAB_VMS_001;
    static constexpr QStringView KEY_VALUE_SUFFIX = u"::VMS::PrimeKey";
    static constexpr int ALARM_CLASS = ALARM_CLASS_OPENVMS;
    static constexpr std::span<const ALARM_FIELD> ALARM_FIELDS{ALARM_FIELDS_OPENVMS};
    static void BeforeUpdate(CLogDatabase& db, CODBCOmbrixRecordOpenVMS* p) { db.BeforeUpdateOpenVMS(p); }
};

// The table's largest key, 0 for a table without rows. A failure throws CDBException.
template <typename Max> int ReadLargestKey(CDatabase& database)
{
    // Max is the companion recordset whose m_dValue holds the largest key.
    Max largest(&database);
    largest.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
    // Both an empty result and a null value count as no key.
    const bool bRow = !largest.IsEOF() && !largest.IsFieldNull(&largest.m_dValue);
    // The double is truncated to int.
    const int nKey = bRow ? static_cast<int>(largest.m_dValue) : 0;
    largest.Close();
    return nKey;
}

// No row satisfies this filter, so the dynaset opened for adding fetches none of the existing
// rows.
const QString ADD_FILTER = QStringLiteral("1=2");

} // namespace

// The non-template form of AddKind, so that pending rows of any kind can be stored and reported by
// the same code.
struct CLogDatabase::ADD_KIND
{
    QStringView strTable;
    QStringView strKeyValueSuffix;
    int nAlarmClass;
    // Points at ReadLargestKey instantiated for the kind's Max recordset; StoreNewRow calls it
    // after a key collision.
    int (*ReadLargestKey)(CDatabase& database);
};

template <typename Recordset> const CLogDatabase::ADD_KIND& CLogDatabase::KindOf()
{
    using Kind = AddKind<Recordset>;
    // A function-local static per recordset type, so the pointer kept in GROUP::pKind stays valid
    // for the rest of the program.
    static const ADD_KIND kind{Kind::TABLE, Kind::KEY_VALUE_SUFFIX, Kind::ALARM_CLASS,
                               &ReadLargestKey<typename Kind::Max>};
    return kind;
}

// The rows of a transaction that wait to be stored: per recordset in the order added, and the
// order of all rows for the last-key values and the alarms.
class CLogDatabase::CPendingRows
{
public:
    // All rows queued for one recordset, stored together in the order they were added.
    struct GROUP
    {
        CRecordset* pRecordset;
        const ADD_KIND* pKind;
        std::vector<CNewRow> aRows;
        std::vector<int> anStored; // the key each row was stored under, 0 when it was not
    };
    // One entry per AddRow call. It refers to its row by indexes, which stay valid while aGroups
    // and aRows grow; pointers would not.
    struct ADDED
    {
        // Index into aGroups.
        size_t nGroup;
        // Index into that group's aRows and anStored.
        size_t nRow;
        // Whether alarms were on when the row was added; only then does alarm hold pairs.
        bool bForward;
        std::vector<ALARM_PAIR> alarm;
    };

    void Add(CRecordset* pRecordset, const ADD_KIND& kind, CNewRow row, bool bForward,
             std::vector<ALARM_PAIR> alarm)
    {
        // Groups are found by recordset pointer, so each recordset has at most one group per
        // flush.
        auto it = std::find_if(aGroups.begin(), aGroups.end(),
                               [pRecordset](const GROUP& group) { return group.pRecordset == pRecordset; });
        if (it == aGroups.end())
            it = aGroups.insert(aGroups.end(), GROUP{pRecordset, &kind, {}, {}});
        it->aRows.push_back(std::move(row));
        // nRow is the index of the row just pushed.
        aAdded.push_back({size_t(it - aGroups.begin()), it->aRows.size() - 1, bForward, std::move(alarm)});
    }

    size_t Count() const { return aAdded.size(); }

    std::vector<GROUP> aGroups;
    std::vector<ADDED> aAdded;
};

// Defined here, where CPendingRows is complete, so the owning pointer can be declared while the
// class is still incomplete.
void CLogDatabase::CPendingRowsDeleter::operator()(CPendingRows* pRows) const
{
    delete pRows;
}

// ---- Names of numbers -------------------------------------------------------------------------------

QString CLogDatabase::SyslogFacilityName(int nFacility)
{
    // The names the reading side gives, with the number where there is none.
    return FindSyslogFacilityName(nFacility).value_or(Format("Unknown (%u)", static_cast<unsigned>(nFacility)));
}

// Like the facility name: unknown numbers print as unsigned, so -1 gives "Unknown (4294967295)".
QString CLogDatabase::SyslogSeverityName(int nSeverity)
{
    return FindSyslogSeverityName(nSeverity).value_or(Format("Unknown (%u)", static_cast<unsigned>(nSeverity)));
}

QString CLogDatabase::WindowsEventTypeName(int nEventType)
{
    // The values are single bits; a combination such as 3 has no case and gives "Unknown (3)".
    switch (nEventType) {
    case 0:
        return QStringLiteral("Success");
    case 1:
        return QStringLiteral("Error");
    case 2:
        return QStringLiteral("Warning");
    case 4:
        return QStringLiteral("Information");
    case 8:
        return QStringLiteral("Audit Success");
    case 16:
        return QStringLiteral("Audit Failure");
    default:
        return Format("Unknown (%u)", static_cast<unsigned>(nEventType));
    }
}

// ---- Transactions -------------------------------------------------------------------------------------

void CLogDatabase::BeginTransaction()
{
    // Without an open database nothing starts.
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return;
    // Autocommit is turned off before BeginTrans is called.
    m_pDatabase->SetAutoCommit(false);
    m_pDatabase->BeginTrans();
}

BOOL CLogDatabase::CommitTransaction()
{
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return FALSE;
    // Flushed first, so the queued rows are inserted inside the transaction that is committed.
    FlushPendingRows();
    const BOOL bCommitted = m_pDatabase->CommitTrans();
    // Writes the last keys the flush collected, whatever CommitTrans returned.
    m_lastKeys.Write();
    return bCommitted;
}

void CLogDatabase::EndAdd()
{
    // The flush comes before CloseRecordsets, because storing a row goes through its still-open
    // recordset.
    FlushPendingRows();
    m_lastKeys.Write();
    CloseRecordsets();
}

// ---- Last-key values ----------------------------------------------------------------------------------

void CLogDatabase::CLastKeyValues::Set(const QString& strName, DWORD nKey)
{
    // A name already present is overwritten, so for each name the key from the last call is the
    // one written.
    for (QPair<QString, DWORD>& value : m_values) {
        if (value.first == strName) {
            value.second = nKey;
            return;
        }
    }
    m_values.append({strName, nKey});
}

void CLogDatabase::CLastKeyValues::Write()
{
    // Each name is written to the registry, then the list is emptied, so a second Write with no
    // Set between writes nothing.
    for (const auto& [strName, nKey] : std::as_const(m_values))
        CRegistry::GetInstance()->SetDWORD(strName, nKey, TRUE);
    m_values.clear();
}

// ---- Begin ----------------------------------------------------------------------------------------------

template <typename Recordset>
int CLogDatabase::BeginAdd(std::unique_ptr<Recordset>& pRecordset, const QString& strDsn, int nDefault)
{
    using Kind = AddKind<Recordset>;
    // A different data source needs a new connection, and recordsets bound to the old one are
    // closed first.
    if (strDsn != m_strDataSource) {
        CloseRecordsets();
        CloseDatabase();
    }
    // Returns 0 without touching the recordset when the connection fails.
    if (!Connect(strDsn, FALSE))
        return 0;

    int nKey = nDefault;
    try {
        // Returns the largest stored key, 0 for an empty table; the caller counts its keys on from
        // it.
        nKey = ReadLargestKey<typename Kind::Max>(*m_pDatabase);
    } catch (const CDBException& e) {
        // Counting on from a made-up key would collide with the rows that are there: adding
        // stays off until the next begin.
        LogException(QStringLiteral("Reading largest key"), strDsn, Kind::TABLE.toString(), &e);
        // Closing the recordset makes AddRow reject rows for this kind with an exception that it
        // logs.
        if (pRecordset && pRecordset->IsOpen())
            pRecordset->Close();
        return nDefault;
    }

    try {
        if (pRecordset->IsOpen())
            pRecordset->Close();
        // Reopened with the empty filter and no sort, as a dynaset that can take new rows.
        pRecordset->m_strFilter = ADD_FILTER;
        pRecordset->m_strSort.clear();
        pRecordset->Open(CRecordset::dynaset, {}, CRecordset::none);
    } catch (const CDBException& e) {
        // The largest key is still returned when opening fails.
        LogException(QStringLiteral("Opening Table"), strDsn, pRecordset->GetDefaultSQL(), &e);
        LogError("Pass ..: %d of %d", 0, OPEN_PASSES);
    }
    return nKey;
}

// The five public Begin and AddRow functions differ only in the recordset member they pass.
int CLogDatabase::BeginAddALL(const QString& strDsn, int nDefault)
{
    return BeginAdd(m_pRecordsetALL, strDsn, nDefault);
}

int CLogDatabase::BeginAddSNMP(const QString& strDsn, int nDefault)
{
    return BeginAdd(m_pRecordsetSNMP, strDsn, nDefault);
}

int CLogDatabase::BeginAddSyslog(const QString& strDsn, int nDefault)
{
    return BeginAdd(m_pRecordsetSyslog, strDsn, nDefault);
}

int CLogDatabase::BeginAddWindows(const QString& strDsn, int nDefault)
{
    return BeginAdd(m_pRecordsetWindows, strDsn, nDefault);
}

int CLogDatabase::BeginAddOpenVMS(const QString& strDsn, int nDefault)
{
    return BeginAdd(m_pRecordsetOpenVMS, strDsn, nDefault);
}

// ---- Add --------------------------------------------------------------------------------------------------

int CLogDatabase::StoreNewRow(CRecordset& recordset, const ADD_KIND& kind, CNewRow& row)
{
    // Precondition: the first value of the row is its key, held as int; std::get throws
    // std::bad_variant_access otherwise.
    CDatabase& database = *recordset.m_pDatabase;
    // A reference, so a key changed below stays in the row. FlushPendingRows then records and
    // reports the changed key.
    int& nKey = std::get<int>(row.front().value);
    for (int nTry = 1;; ++nTry) {
        // A new savepoint for each try, so a failed insert is rolled back alone, without undoing
        // rows stored earlier in the transaction.
        CRowSavepoint savepoint(database);
        try {
            recordset.InsertRows({&row, 1});
        } catch (const CDBException&) {
            savepoint.Undo();
            // After ADD_KEY_TRIES failures the last exception goes to the caller.
            if (nTry >= ADD_KEY_TRIES)
                throw;
            // Keys are the largest plus one without a lock: another writer (the collector
            // service) may have taken this one since. A key at or below the largest is taken;
            // above it the failure has another cause.
            int nLargest = 0;
            try {
                // If the read fails, nLargest stays 0 and, for any positive key, the insert's
                // exception is rethrown.
                nLargest = kind.ReadLargestKey(database);
            } catch (const CDBException&) {
            }
            // For example, key 41 with a largest key of 43 retries as 44, while a largest key of
            // 40 rethrows.
            if (nLargest < nKey)
                throw;
            LogWarning("Key %d of %s is taken - the record is added as %d", nKey, kind.strTable, nLargest + 1);
            nKey = nLargest + 1;
            continue;
        }
        savepoint.Keep();
        return nKey;
    }
}

void CLogDatabase::DiscardPendingRows()
{
    // Drops the queued rows without storing them; no last key is set and no alarm is sent.
    m_pPendingRows.reset();
}

int CLogDatabase::FlushPendingRows()
{
    if (!m_pPendingRows)
        return 0;
    // Taken first: a failure below must not leave rows behind to be stored twice.
    const std::unique_ptr<CPendingRows, CPendingRowsDeleter> pPending = std::move(m_pPendingRows);

    for (CPendingRows::GROUP& group : pPending->aGroups) {
        CRecordset& recordset = *group.pRecordset;
        // Every row starts as not stored; only a successful insert writes its key.
        group.anStored.assign(group.aRows.size(), 0);
        const std::span<CNewRow> rows(group.aRows);
        size_t nDone = 0;
        while (nDone < rows.size()) {
            // Starts at 1, so that if GetRowsPerInsert throws, the single-row loop below tries
            // only the next row.
            size_t nChunk = 1;
            try {
                // At least one row, at most what remains: 7 rows at 3 per insert go as chunks of
                // 3, 3 and 1.
                nChunk = std::min<size_t>(rows.size() - nDone, std::max(1, recordset.GetRowsPerInsert()));
                if (nChunk > 1) {
                    // All rows of the statement or none; when one of them fails, each is tried on
                    // its own below, so that one bad row costs only itself.
                    CRowSavepoint savepoint(*recordset.m_pDatabase);
                    try {
                        recordset.InsertRows(rows.subspan(nDone, nChunk));
                        savepoint.Keep();
                        for (size_t i = nDone; i < nDone + nChunk; ++i)
                            group.anStored[i] = std::get<int>(rows[i].front().value);
                        nDone += nChunk;
                        continue;
                    } catch (const CDBException&) {
                        savepoint.Undo();
                    }
                }
            } catch (const CDBException&) {
                // The recordset is closed or the savepoint could not be set; the rows' own tries
                // below report it.
            }
            // Each row of the chunk goes through StoreNewRow with its key retries. A row that
            // still fails is logged, keeps 0, and does not stop the rest.
            for (size_t i = nDone; i < nDone + nChunk; ++i) {
                try {
                    group.anStored[i] = StoreNewRow(recordset, *group.pKind, rows[i]);
                } catch (const CDBException& e) {
                    LogException(QStringLiteral("Adding record"), {}, group.pKind->strTable.toString(), &e);
                }
            }
            nDone += nChunk;
        }
    }

    // Only a stored row is reported, under the key it was stored with, in the order added.
    int nStored = 0;
    // Walks the rows in the order they were added, across all groups.
    for (const CPendingRows::ADDED& added : pPending->aAdded) {
        const CPendingRows::GROUP& group = pPending->aGroups[added.nGroup];
        nStored = group.anStored[added.nRow];
        if (nStored == 0)
            continue;
        // Last-key values are only queued here; Write stores them later.
        m_lastKeys.Set(m_strDataSource + group.pKind->strKeyValueSuffix.toString(), static_cast<DWORD>(nStored));
        if (added.bForward)
            SendAlarm(group.pKind->nAlarmClass, added.alarm, nStored);
    }
    // The key of the last row added, or 0 if that row was not stored, even when earlier rows were.
    return nStored;
}

template <typename Recordset>
int CLogDatabase::AddRow(Recordset* pRecordset, int nKey, const std::function<void(Recordset&)>& fill)
{
    using Kind = AddKind<Recordset>;
    try {
        // Thrown into this function's own catch, so that a closed table is logged and returns 0
        // like any other failure.
        if (!pRecordset || !pRecordset->IsOpen())
            throw CDBException(CDBException::DB_ERROR_ILLEGAL_MODE,
                               QStringLiteral("The table is not open for adding"));
        pRecordset->AddNew();
        fill(*pRecordset);
        // Set after fill, so the caller's key replaces any key that fill put in.
        pRecordset->m_FLD_PRIME_KEY = nKey;
        // The alarm carries the texts whole, as the row holds them before the hook cuts them.
        const bool bForward = m_bAlarms;
        std::vector<ALARM_PAIR> alarm;
        if (bForward)
            alarm = CollectAlarm(*pRecordset, Kind::ALARM_FIELDS);
        Kind::BeforeUpdate(*this, pRecordset);
        if (!m_pPendingRows)
            m_pPendingRows.reset(new CPendingRows);
        // TakeNewRow moves the row's values into the queue.
        m_pPendingRows->Add(pRecordset, KindOf<Recordset>(), pRecordset->TakeNewRow(), bForward, std::move(alarm));
        // Without a transaction the row is stored at once, alone.
        if (!pRecordset->m_pDatabase->IsInTransaction())
            return FlushPendingRows();
        // Inside a transaction, rows are queued until PENDING_ROWS_MAX are pending.
        if (m_pPendingRows->Count() >= PENDING_ROWS_MAX)
            FlushPendingRows();
        // The requested key; a later flush may store the row under a larger one.
        return nKey;
    } catch (const CDBException& e) {
        // Cancels the AddNew on any failure; the function then returns 0.
        if (pRecordset)
            pRecordset->CancelUpdate();
        LogException(QStringLiteral("Adding record"), {}, Kind::TABLE.toString(), &e);
        return 0;
    }
}

// The caller fills the fields; the key is assigned afterwards from nKey.
int CLogDatabase::AddRowALL(int nKey, const std::function<void(CODBCOmbrixRecordALL&)>& fill)
{
    return AddRow(m_pRecordsetALL.get(), nKey, fill);
}

int CLogDatabase::AddRowSNMP(int nKey, const std::function<void(CODBCOmbrixRecordSNMP&)>& fill)
{
    return AddRow(m_pRecordsetSNMP.get(), nKey, fill);
}

int CLogDatabase::AddRowSyslog(int nKey, const std::function<void(CODBCOmbrixRecordSyslog&)>& fill)
{
    return AddRow(m_pRecordsetSyslog.get(), nKey, fill);
}

int CLogDatabase::AddRowWindows(int nKey, const std::function<void(CODBCOmbrixRecordWindows&)>& fill)
{
    return AddRow(m_pRecordsetWindows.get(), nKey, fill);
}

int CLogDatabase::AddRowOpenVMS(int nKey, const std::function<void(CODBCOmbrixRecordOpenVMS&)>& fill)
{
    return AddRow(m_pRecordsetOpenVMS.get(), nKey, fill);
}
