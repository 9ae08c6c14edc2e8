// Compile-time checks of the data kinds and the record classes against the schema: the record
// classes sit below the database layer and cannot see the schema themselves.
#include "console/database/DataKinds.h"

#include "console/database/LogSchema.h"

#include <cstddef>
#include <iterator>

// ---- The kinds against the schema ------------------------------------------------------------------

namespace DataKindChecks {

// Every alarm name is a column that the table's recordset binds, the names of numbers sent as text
// are number columns, and no name comes twice.
constexpr bool AlarmFieldsMatchSchema(const DATA_KIND& kind)
{
    for (std::size_t i = 0; i < kind.alarmFields.size(); ++i) {
        const ALARM_FIELD& field = kind.alarmFields[i];
        bool bFound = false;
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (SameSchemaName(row.strTable, kind.strTable) &&
                SameSchemaName(row.strColumn, field.strColumn) && row.binding != FieldBinding::NONE)
                bFound = field.text == AlarmText::Value || row.binding == FieldBinding::LONG;
        }
        if (!bFound)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (SameSchemaName(field.strColumn, kind.alarmFields[j].strColumn))
                return false;
        }
    }
    return true;
}

// The time column is a date column of the kind's table; rows at the kind's index.
constexpr bool KindsMatchSchema()
{
    for (int i = 0; i < DATA_KIND_COUNT; ++i) {
        const DATA_KIND& kind = DATA_KINDS[i];
        if (static_cast<int>(kind.kind) != i || !AlarmFieldsMatchSchema(kind))
            return false;
        bool bTime = false;
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (SameSchemaName(row.strTable, kind.strTable) &&
                SameSchemaName(row.strColumn, kind.strTimeColumn))
                bTime = row.binding == FieldBinding::DATE;
        }
        if (!bTime)
            return false;
    }
    return true;
}

} // namespace DataKindChecks

static_assert(DataKindChecks::KindsMatchSchema());

// ---- The record classes against the schema ----------------------------------------------------------

namespace LogRecordLists {

struct MEMBER
{
    QStringView strName;
    QStringView strColumn; // "-" for a member without a column
};
#define TARVEX_RECORD_LIST_MEMBER(kind, Name, column) MEMBER{u"" #Name, u"" #column},

constexpr char16_t Lower(char16_t ch)
{
    return ch >= u'A' && ch <= u'Z' ? char16_t(ch - u'A' + u'a') : ch;
}

// The accessor of a column is named after it: FLD_ (or FLD_SYS_AUDIT_) dropped, CamelCase, digits
// kept. FLD_RECEIVED_ADDR of the OpenVMS table is the one column whose accessor spells it out.
constexpr bool NamedAfter(QStringView strName, QStringView strColumn)
{
    if (SameSchemaName(strColumn, u"FLD_RECEIVED_ADDR"))
        strColumn = u"FLD_RECEIVED_ADDRESS";
    qsizetype nFrom = 0;
    for (QStringView strPrefix : {QStringView(u"FLD_SYS_AUDIT_"), QStringView(u"FLD_")}) {
        if (strColumn.size() > strPrefix.size() &&
            SameSchemaName(strColumn.first(strPrefix.size()), strPrefix)) {
            nFrom = strPrefix.size();
            break;
        }
    }
    qsizetype nName = 0;
    for (qsizetype i = nFrom; i < strColumn.size(); ++i) {
        if (strColumn[i] == u'_')
            continue;
        if (nName >= strName.size() || Lower(strName[nName].unicode()) != Lower(strColumn[i].unicode()))
            return false;
        ++nName;
    }
    return nName == strName.size();
}

// Every member with a column is named after a column of its table, no column comes twice, and
// every column of the table has a member (the binary one aside: the database layer reads it
// separately).
template <std::size_t N> constexpr bool MatchesSchema(QStringView strTable, const MEMBER (&members)[N])
{
    std::size_t nColumns = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (SameSchemaName(members[i].strColumn, u"-"))
            continue;
        ++nColumns;
        if (!NamedAfter(members[i].strName, members[i].strColumn))
            return false;
        bool bFound = false;
        for (const SchemaRow& row : LOG_SCHEMA) {
            bFound = bFound || (SameSchemaName(row.strTable, strTable) &&
                                SameSchemaName(row.strColumn, members[i].strColumn) &&
                                row.nSqlType != SQL_LONGVARBINARY);
        }
        if (!bFound)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (SameSchemaName(members[j].strColumn, members[i].strColumn))
                return false;
        }
    }
    // The two rows of a column with a variant per system follow each other.
    // By index: GCC cannot evaluate a pointer into the table compared with null as a constant
    // when the build checks for undefined behaviour.
    std::size_t nSchemaColumns = 0;
    for (std::size_t i = 0; i < std::size(LOG_SCHEMA); ++i) {
        const SchemaRow& row = LOG_SCHEMA[i];
        if (SameSchemaName(row.strTable, strTable) && row.nSqlType != SQL_LONGVARBINARY &&
            !(i > 0 && SameSchemaName(LOG_SCHEMA[i - 1].strTable, strTable) &&
              SameSchemaName(LOG_SCHEMA[i - 1].strColumn, row.strColumn)))
            ++nSchemaColumns;
    }
    return nColumns == nSchemaColumns;
}

constexpr MEMBER MEMBERS_WINDOWS[] = {TARVEX_RECORD_WINDOWS(TARVEX_RECORD_LIST_MEMBER)};
constexpr MEMBER MEMBERS_SYSLOG[] = {TARVEX_RECORD_SYSLOG(TARVEX_RECORD_LIST_MEMBER)};
constexpr MEMBER MEMBERS_SNMP[] = {TARVEX_RECORD_SNMP(TARVEX_RECORD_LIST_MEMBER)};
constexpr MEMBER MEMBERS_OPENVMS[] = {TARVEX_RECORD_OPENVMS(TARVEX_RECORD_LIST_MEMBER)};
constexpr MEMBER MEMBERS_OTHER[] = {TARVEX_RECORD_OTHER(TARVEX_RECORD_LIST_MEMBER)};
constexpr MEMBER MEMBERS_ALL[] = {TARVEX_RECORD_ALL(TARVEX_RECORD_LIST_MEMBER)};
constexpr MEMBER MEMBERS_SYS_AUDIT[] = {TARVEX_RECORD_SYS_AUDIT(TARVEX_RECORD_LIST_MEMBER)};
#undef TARVEX_RECORD_LIST_MEMBER

static_assert(MatchesSchema(TAB_WINDOWS_001, MEMBERS_WINDOWS));
static_assert(MatchesSchema(TAB_SYSLOG_001, MEMBERS_SYSLOG));
static_assert(MatchesSchema(TAB_SNMP_001, MEMBERS_SNMP));
static_assert(MatchesSchema(TAB_VMS_001, MEMBERS_OPENVMS));
static_assert(MatchesSchema(TAB_OTHER_004, MEMBERS_OTHER));
static_assert(MatchesSchema(TAB_ALL_999, MEMBERS_ALL));
static_assert(MatchesSchema(TAB_SYS_AUDIT_006, MEMBERS_SYS_AUDIT));

} // namespace LogRecordLists
