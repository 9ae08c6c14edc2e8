#include "console/records/LogRecords.h"

#include "console/database/LogSchema.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

const COleDateTime SOME_DATE(2001, 2, 3, 4, 5, 6);

// Every field with an accessor set to a value that no default has.
#define FILL_DATE(Name) r.Get##Name() = SOME_DATE;
#define FILL_ZERO_DATE(Name) FILL_DATE(Name)
#define FILL_LONG(Name) r.Get##Name() = 7;
#define FILL_LONG_KEPT(Name) FILL_LONG(Name)
#define FILL_TEXT(Name) r.Get##Name() = QStringLiteral(#Name);
#define FILL_NAME(Name) FILL_TEXT(Name)
#define FILL_RESERVED_BOOL(Name)
#define FILL_RESERVED(Name)
#define FILL(kind, Name, column) FILL_##kind(Name)

// A new record: date-times now (the zero date-time for ZERO_DATE), integers 0, texts empty.
#define NEW_DATE(Name) EXPECT_EQ(r.Get##Name(), now) << #Name;
#define NEW_ZERO_DATE(Name) EXPECT_EQ(r.Get##Name(), COleDateTime()) << #Name;
#define NEW_LONG(Name) EXPECT_EQ(r.Get##Name(), 0) << #Name;
#define NEW_LONG_KEPT(Name) NEW_LONG(Name)
#define NEW_TEXT(Name) EXPECT_EQ(r.Get##Name(), QString()) << #Name;
#define NEW_NAME(Name) NEW_TEXT(Name)
#define NEW_RESERVED_BOOL(Name)
#define NEW_RESERVED(Name)
#define NEW(kind, Name, column) NEW_##kind(Name)

// A cleared record: every date-time now, integers as anCleared says (0 unless named), kept
// integers as filled, texts empty.
#define CLEARED_DATE(Name) EXPECT_EQ(r.Get##Name(), now) << #Name;
#define CLEARED_ZERO_DATE(Name) CLEARED_DATE(Name)
#define CLEARED_LONG(Name) EXPECT_EQ(r.Get##Name(), anCleared[#Name]) << #Name;
#define CLEARED_LONG_KEPT(Name) EXPECT_EQ(r.Get##Name(), 7) << #Name;
#define CLEARED_TEXT(Name) EXPECT_EQ(r.Get##Name(), QString()) << #Name;
#define CLEARED_NAME(Name) CLEARED_TEXT(Name)
#define CLEARED_RESERVED_BOOL(Name)
#define CLEARED_RESERVED(Name)
#define CLEARED(kind, Name, column) CLEARED_##kind(Name)

// The columns that a member list names, and the counts of its kinds.
#define COLUMN_OF(kind, Name, column) astrColumns.append(QStringLiteral(#column));
#define KIND_OF(kind, Name, column) ++anKinds[#kind];
#define PAIR_OF(kind, Name, column) aPairs.push_back({QStringLiteral(#Name), QStringLiteral(#column)});

// Construction, Clear and copies of one class, driven by its member list.
#define CHECK_RECORD_CLASS(CLASS, FIELDS, ...)                                                               \
    {                                                                                                        \
        SCOPED_TRACE(#CLASS);                                                                                \
        std::map<std::string, int> anCleared = {__VA_ARGS__};                                                \
        const COleDateTime now = LogRecordNow();                                                             \
        {                                                                                                    \
            CLASS r;                                                                                         \
            FIELDS(NEW)                                                                                      \
        }                                                                                                    \
        {                                                                                                    \
            CLASS r;                                                                                         \
            FIELDS(FILL)                                                                                     \
            r.Clear();                                                                                       \
            FIELDS(CLEARED)                                                                                  \
        }                                                                                                    \
        {                                                                                                    \
            /* A copy is a value of its own, texts included. */                                              \
            const CLASS source;                                                                              \
            CLASS copy(source);                                                                              \
            {                                                                                                \
                CLASS& r = copy;                                                                             \
                FIELDS(FILL)                                                                                 \
            }                                                                                                \
            CLASS assigned;                                                                                  \
            assigned = copy;                                                                                 \
            const CLASS& r = source;                                                                         \
            FIELDS(NEW)                                                                                      \
            EXPECT_EQ(assigned.GetPrimeKey(), 7);                                                            \
        }                                                                                                    \
    }

} // namespace

// The accessor of a column is named after it: FLD_ (and FLD_SYS_AUDIT_) dropped, CamelCase, digits
// kept. FLD_RECEIVED_ADDR of the OpenVMS table is the one column whose accessor spells it out.
TEST(LogRecords, EachMemberIsNamedAfterItsColumn)
{
    std::vector<std::pair<QString, QString>> aPairs;
    TARVEX_RECORD_WINDOWS(PAIR_OF)
    TARVEX_RECORD_SYSLOG(PAIR_OF)
    TARVEX_RECORD_SNMP(PAIR_OF)
    TARVEX_RECORD_OPENVMS(PAIR_OF)
    TARVEX_RECORD_OTHER(PAIR_OF)
    TARVEX_RECORD_ALL(PAIR_OF)
    TARVEX_RECORD_SYS_AUDIT(PAIR_OF)
    for (const auto& [strName, strColumn] : aPairs) {
        if (strColumn == u"-")
            continue;
        QString strPlain = strColumn;
        strPlain.remove(QStringLiteral("FLD_SYS_AUDIT_")).remove(QStringLiteral("FLD_")).remove(u'_');
        if (strColumn == u"FLD_RECEIVED_ADDR")
            strPlain = QStringLiteral("ReceivedAddress");
        EXPECT_EQ(strName.toLower(), strPlain.toLower()) << strColumn.toStdString();
    }
}

TEST(LogRecords, ConstructionClearAndCopiesFollowEachClassesRules)
{
    CFakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    CHECK_RECORD_CLASS(CLogRecordWindows, TARVEX_RECORD_WINDOWS)
    // A new Syslog record has facility and severity 0; a cleared one is a user-level information.
    CHECK_RECORD_CLASS(CLogRecordSyslog, TARVEX_RECORD_SYSLOG, {"Facility", 1}, {"Severity", 6})
    CHECK_RECORD_CLASS(CLogRecordSNMP, TARVEX_RECORD_SNMP)
    CHECK_RECORD_CLASS(CLogRecordOpenVMS, TARVEX_RECORD_OPENVMS)
    // Date001 ... Date004 start at the zero date-time; Clear sets them to now.
    CHECK_RECORD_CLASS(CLogRecordOther, TARVEX_RECORD_OTHER)
    CHECK_RECORD_CLASS(CLogRecordALL, TARVEX_RECORD_ALL)
    // Clear keeps the compression flag.
    CHECK_RECORD_CLASS(CLogRecordSysAudit, TARVEX_RECORD_SYS_AUDIT)
}

TEST(LogRecords, NowIsTheClocksTimeToTheSecond)
{
    CFakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30, 999)));
    CLogRecordALL record;
    EXPECT_EQ(record.GetTimestamp(), COleDateTime(2026, 3, 4, 10, 20, 30));
    clock.AdvanceSeconds(90);
    record.Clear();
    EXPECT_EQ(record.GetTimestamp(), COleDateTime(2026, 3, 4, 10, 22, 0));
}

TEST(LogRecords, FiveClassesHaveAVirtualDestructorTheTwoPlainStructuresNone)
{
    static_assert(std::has_virtual_destructor_v<CLogRecordALL>);
    static_assert(std::has_virtual_destructor_v<CLogRecordOther>);
    static_assert(std::has_virtual_destructor_v<CLogRecordSNMP>);
    static_assert(std::has_virtual_destructor_v<CLogRecordSyslog>);
    static_assert(std::has_virtual_destructor_v<CLogRecordOpenVMS>);
    static_assert(!std::is_polymorphic_v<CLogRecordWindows>);
    static_assert(!std::is_polymorphic_v<CLogRecordSysAudit>);
}

// Each class has one member per column of its table (the system-audit binary column aside), and
// the numbers of dates, integers and texts of its table.
TEST(LogRecords, MembersMatchTheColumnsOfTheirTable)
{
    struct Case
    {
        const char* pTable;
        QStringList astrColumns;
        std::map<std::string, int> anKinds;
    };
    std::vector<Case> aCases;
    {
        QStringList astrColumns;
        std::map<std::string, int> anKinds;
#define ADD_CASE(TABLE, FIELDS)                                                                              \
    astrColumns.clear();                                                                                     \
    anKinds.clear();                                                                                         \
    FIELDS(COLUMN_OF) FIELDS(KIND_OF) aCases.push_back({TABLE, astrColumns, anKinds});
        ADD_CASE("TAB_WINDOWS_001", TARVEX_RECORD_WINDOWS)
        ADD_CASE("TAB_SYSLOG_001", TARVEX_RECORD_SYSLOG)
        ADD_CASE("TAB_SNMP_001", TARVEX_RECORD_SNMP)
        ADD_CASE("TAB_VMS_001", TARVEX_RECORD_OPENVMS)
        ADD_CASE("TAB_OTHER_004", TARVEX_RECORD_OTHER)
        ADD_CASE("TAB_ALL_999", TARVEX_RECORD_ALL)
        ADD_CASE("TAB_SYS_AUDIT_006", TARVEX_RECORD_SYS_AUDIT)
#undef ADD_CASE
    }
    for (Case& c : aCases) {
        SCOPED_TRACE(c.pTable);
        c.astrColumns.removeAll(QStringLiteral("-"));
        QSet<QString> schema;
        for (const SchemaRow& row : LOG_SCHEMA) {
            if (row.strTable == QLatin1String(c.pTable) && row.nSqlType != SQL_LONGVARBINARY)
                schema.insert(row.strColumn.toString());
        }
        EXPECT_EQ(QSet<QString>(c.astrColumns.begin(), c.astrColumns.end()), schema);
        EXPECT_EQ(c.astrColumns.size(), schema.size()) << "a column named twice";
    }
    // Dates, integers (reserved ones included) and texts as each class has them.
    using Kinds = std::map<std::string, int>;
    EXPECT_EQ(aCases[0].anKinds, (Kinds{{"DATE", 3}, {"RESERVED_BOOL", 3}, {"LONG", 6}, {"TEXT", 11}}));
    EXPECT_EQ(aCases[1].anKinds,
              (Kinds{{"DATE", 2}, {"RESERVED_BOOL", 3}, {"LONG", 5}, {"NAME", 2}, {"TEXT", 6}}));
    EXPECT_EQ(aCases[2].anKinds, (Kinds{{"DATE", 1}, {"LONG", 3}, {"TEXT", 14}}));
    EXPECT_EQ(aCases[3].anKinds, (Kinds{{"DATE", 2}, {"LONG", 3}, {"TEXT", 9}}));
    EXPECT_EQ(aCases[4].anKinds, (Kinds{{"ZERO_DATE", 4}, {"DATE", 1}, {"LONG", 9}, {"TEXT", 45}}));
    EXPECT_EQ(aCases[5].anKinds, (Kinds{{"DATE", 1}, {"LONG", 3}, {"TEXT", 6}}));
    EXPECT_EQ(aCases[6].anKinds,
              (Kinds{{"DATE", 3}, {"RESERVED", 3}, {"LONG_KEPT", 1}, {"LONG", 2}, {"TEXT", 11}}));
}
