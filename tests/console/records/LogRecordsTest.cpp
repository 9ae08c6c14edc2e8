/*
 * Checks how each log record class starts, clears and copies, driving gtest expectations through
 * each class's member list macro. A member list applies a given macro to each member as (kind,
 * Name, column), and the FILL, NEW and CLEARED families turn each kind into a setter or an
 * expectation. Within CHECK_RECORD_CLASS, a fake clock that the test installs fixes "now". The
 * clock is read through LogRecordNow() and must be in place before the first record is built.
 */
#include "console/records/LogRecords.h"

#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// It differs from the fake clock's time and from the zero date-time, so a filled date can be told
// apart from either kind of new or cleared date.
const COleDateTime SOME_DATE(2001, 2, 3, 4, 5, 6);

// Every field with an accessor set to a value that no default has.
#define FILL_DATE(Name) r.Get##Name() = SOME_DATE;
// Zero dates are filled like any other date; they differ only in what a new record holds.
#define FILL_ZERO_DATE(Name) FILL_DATE(Name)
// The value 7 is neither 0 nor the Syslog cleared values 1 and 6. The copy check expects 7 in the
// assigned PrimeKey, so PrimeKey must be a LONG member in every list.
#define FILL_LONG(Name) r.Get##Name() = 7;
#define FILL_LONG_UNREAD(Name) FILL_LONG(Name)
// The stringized member name gives each text its own non-empty value.
#define FILL_TEXT(Name) r.Get##Name() = QStringLiteral(#Name);
#define FILL_NAME(Name) FILL_TEXT(Name)
// Reserved kinds expand to nothing, so those members are neither set nor checked by any of the
// three families.
#define FILL_RESERVED_BOOL(Name)
#define FILL_RESERVED(Name)
// The kind token is pasted onto the family name to select the handler; the column argument is
// ignored.
#define FILL(kind, Name, column) FILL_##kind(Name)

// A new record: date-times now (the zero date-time for ZERO_DATE), integers 0, texts empty.
#define NEW_DATE(Name) EXPECT_EQ(r.Get##Name(), now) << #Name;
// A ZERO_DATE member starts at a default-constructed COleDateTime, not at now.
#define NEW_ZERO_DATE(Name) EXPECT_EQ(r.Get##Name(), COleDateTime()) << #Name;
#define NEW_LONG(Name) EXPECT_EQ(r.Get##Name(), 0) << #Name;
#define NEW_LONG_UNREAD(Name) NEW_LONG(Name)
#define NEW_TEXT(Name) EXPECT_EQ(r.Get##Name(), QString()) << #Name;
#define NEW_NAME(Name) NEW_TEXT(Name)
#define NEW_RESERVED_BOOL(Name)
#define NEW_RESERVED(Name)
// The NEW family expands the same way: by pasting, with the column dropped.
#define NEW(kind, Name, column) NEW_##kind(Name)

// A cleared record: every date-time now, integers as anCleared says (0 unless named),
// texts empty.
#define CLEARED_DATE(Name) EXPECT_EQ(r.Get##Name(), now) << #Name;
// Unlike a new record, a cleared record puts ZERO_DATE members at now as well.
#define CLEARED_ZERO_DATE(Name) CLEARED_DATE(Name)
// map::operator[] inserts 0 for a name that was not passed in. Only the integers named in the
// class's argument list therefore expect a non-zero cleared value, e.g. Syslog Facility 1,
// anything else 0.
#define CLEARED_LONG(Name) EXPECT_EQ(r.Get##Name(), anCleared[#Name]) << #Name;
#define CLEARED_LONG_UNREAD(Name) CLEARED_LONG(Name)
#define CLEARED_TEXT(Name) EXPECT_EQ(r.Get##Name(), QString()) << #Name;
#define CLEARED_NAME(Name) CLEARED_TEXT(Name)
#define CLEARED_RESERVED_BOOL(Name)
#define CLEARED_RESERVED(Name)
// The column is unused here too; only the kind and name matter.
#define CLEARED(kind, Name, column) CLEARED_##kind(Name)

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

// The same three checks (new, cleared, copied) run once per record class, each under its own
// trace.
TEST(LogRecords, ConstructionClearAndCopiesFollowEachClassesRules)
{
    // The clock must be in place before CHECK_RECORD_CLASS reads LogRecordNow(), so that the
    // constructors and Clear see the same now.
    CFakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    // With no trailing pairs, anCleared is empty, so every integer of the class must be 0 after
    // Clear.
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
    // The 999 milliseconds show that record time is cut to the whole second, not rounded:
    // 10:20:30.999 reads as 10:20:30.
    CFakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30, 999)));
    CLogRecordALL record;
    EXPECT_EQ(record.GetTimestamp(), COleDateTime(2026, 3, 4, 10, 20, 30));
    // 10:20:30.999 plus 90 seconds is 10:22:00.999, which the record must show as 10:22:00.
    clock.AdvanceSeconds(90);
    // Clear reads the clock again rather than keeping the construction time.
    record.Clear();
    EXPECT_EQ(record.GetTimestamp(), COleDateTime(2026, 3, 4, 10, 22, 0));
}
