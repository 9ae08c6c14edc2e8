/*
 * Checks how the log queries of each record kind turn their settings into SQL texts, and how
 * filter texts are parsed, escaped and composed for each database. Most groups walk a const table
 * of cases and name each case with SCOPED_TRACE, so a failure points at its row. Results that
 * depend on the time hold only while a CFakeClock is alive, so the tests that compare times build
 * their queries inside one. A CCapturedLog collects the activity-log texts, so tests can check
 * which refusals are reported and how often.
 */
#include "console/records/LogQuery.h"

#include "console/database/DataKinds.h"
#include "platform/odbc/SqlDialect.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The default hour of 10:00 keeps relative ranges off midnight: At(2024, 5, 2) minus 86400 seconds
// gives 2024-05-01 10:00:00.
QDateTime At(int nYear, int nMonth, int nDay, int nHour = 10, int nMinute = 0, int nSecond = 0)
{
    return QDateTime(QDate(nYear, nMonth, nDay), QTime(nHour, nMinute, nSecond));
}

// ---- The composed texts, one table of cases under a fixed clock ---------------------------------------

struct ComposeCase
{
    const char* pName;
    QDateTime now;
    // Runs on a query whose flags are 0.
    std::function<QString(QString& strOrderBy, QString& strSQL)> compose;
    // The expected where text, with its trailing blank; an empty string means the query adds no
    // condition at all.
    const char* pWhere;
    // Null skips the order-by comparison for the case; the SQL-ends-with-order-by check still
    // runs.
    const char* pOrderBy = nullptr;
};

// Sets the query up, composes it, hands back its texts.
template <typename Query> QString Composed(Query& query, QString& strOrderBy, QString& strSQL)
{
    // The getters return texts stored by the last build, so BuildSQL must come first or the case
    // would see the texts of the constructor's default state.
    query.BuildSQL();
    strOrderBy = query.GetOrderBy();
    strSQL = query.GetSQL();
    return query.GetWhere();
}

template <typename Query, typename Setup> auto On(Setup setup)
{
    // The query is created inside the lambda, not when the table is built, so its construction and
    // its build both happen under the clock that the test loop installs for the case.
    return [setup](QString& strOrderBy, QString& strSQL) {
        Query query;
        // Flags go to 0 before the case's setup, so each case sets only the bits it means to test.
        query.SetFlags(0);
        setup(query);
        return Composed(query, strOrderBy, strSQL);
    };
}

// SUNDAY and MONDAY sit on either side of a week start, and LEAP_DAY at 00:30 lets a range of
// seconds reach back across midnight and into February 28 and 27.
const QDateTime SUNDAY = At(2024, 5, 5);
const QDateTime MONDAY = At(2024, 5, 6);
const QDateTime JANUARY = At(2024, 1, 17);
const QDateTime MARCH = At(2024, 3, 8);
const QDateTime LEAP_DAY = At(2024, 2, 29, 0, 30, 0);

// clang-format off
const ComposeCase COMPOSE_CASES[] = {
    {"example of the All kind", At(2024, 5, 2), On<CLogQueryALL>([](CLogQueryALL& q) {
         // Flags 12 are bit 4, which enables the range, and bit 8, which enables the record text
         // on this kind. The range 86400 from 2024-05-02 10:00 gives 2024-05-01 10:00:00. A
         // leading "=" makes each bar-separated piece an exact comparison joined by OR, and the
         // unread setting adds FLD_READ = 0.
         q.SetFlags(12); q.SetRange(86400); q.SetRecordText("=abc|d_e"); q.SetUnreadOnly(TRUE); }),
     "([FLD_TIMESTAMP] >= { ts '2024-05-01 10:00:00' }) AND (([FLD_RECORD_TEXT] = 'abc') OR "
     "([FLD_RECORD_TEXT] = 'd_e')) AND ([FLD_READ] = 0) ", "FLD_TIMESTAMP DESC, FLD_PRIME_KEY DESC"},
    {"ascending SNMP", SUNDAY, On<CLogQuerySNMP>([](CLogQuerySNMP& q) { q.SetDescending(FALSE); }),
     "", "FLD_TIME_WRITTEN ASC, FLD_PRIME_KEY DESC"},
    {"All contains", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) { q.SetFlags(8); q.SetRecordText("ab"); }),
     "([FLD_RECORD_TEXT] LIKE '%ab%') "},
    {"All contains with brackets", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         // On All, LIKE wildcards are bracketed: "%" becomes [%], "_" becomes [_], "[" becomes
         // [[], and the apostrophe is doubled.
         q.SetFlags(8); q.SetRecordText("50%_x[y'"); }),
     "([FLD_RECORD_TEXT] LIKE '%50[%][_]x[[]y''%') "},
    {"Syslog contains keeps wildcards", SUNDAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) {
         // Syslog passes % and _ through, so the user's own wildcards stay live in the pattern.
         q.SetFlags(32); q.SetMessage("50%_x"); }),
     "([FLD_MESSAGE] LIKE '%50%_x%') "},
    {"typed backslashes stay, a bar written with one is part of the value", SUNDAY,
     On<CLogQuerySyslog>([](CLogQuerySyslog& q) { q.SetFlags(32); q.SetMessage("C:\\_x\\%\\|y"); }),
     "([FLD_MESSAGE] LIKE '%C:\\_x\\%|y%') "},
    {"typed backslash on All", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         // The typed backslash stays as it is, and the underscore after it is still bracketed.
         q.SetFlags(8); q.SetRecordText("C:\\_x"); }),
     "([FLD_RECORD_TEXT] LIKE '%C:\\[_]x%') "},
    {"an empty piece is a value", SUNDAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) {
         // The middle piece of "a||b" is empty and still yields its own LIKE '%%', which matches
         // every non-null text.
         q.SetFlags(32); q.SetMessage("a||b"); }),
     "(([FLD_MESSAGE] LIKE '%a%') OR ([FLD_MESSAGE] LIKE '%%') OR ([FLD_MESSAGE] LIKE '%b%')) "},
    {"a lone bar is two empty values", SUNDAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) {
         // After "=", the single bar splits the rest into two empty pieces, each compared exactly
         // with ''.
         q.SetFlags(32); q.SetMessage("=|"); }),
     "(([FLD_MESSAGE] = '') OR ([FLD_MESSAGE] = '')) "},
    {"an empty text gives no condition", SUNDAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) {
         // A lone "=" leaves no pieces, so no condition is composed.
         q.SetFlags(32); q.SetMessage("="); }), ""},
    {"filter without its flag", SUNDAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) { q.SetMessage("x"); }), ""},
    {"exact with apostrophe", SUNDAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         // Exact comparison with an apostrophe: "o'clock" is written as 'o''clock'.
         q.SetFlags(32); q.SetUsername("=o'clock"); }),
     "([FLD_USERNAME] = 'o''clock') "},
    {"prime key at least", SUNDAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) { q.SetMinPrimeKey(1001); }),
     "([FLD_PRIME_KEY] >= 1001) "},
    {"event types in order 4 2 1 8 16", SUNDAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         // 1 + 2 + 16 = 19. The types come out in the fixed order 4, 2, 1, 8, 16, and absent bits
         // are skipped, hence 2, 1, 16.
         q.SetEventTypes(1 + 2 + 16); }),
     "(([FLD_EVENT_TYPE] = 2) OR ([FLD_EVENT_TYPE] = 1) OR ([FLD_EVENT_TYPE] = 16)) "},
    {"event ids compare as numbers", SUNDAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         q.SetFlags(128); q.SetEventID("100|200"); }),
     "(([FLD_EVENT_ID] = 100) OR ([FLD_EVENT_ID] = 200)) "},
    {"exact event ids alike", SUNDAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         q.SetFlags(128); q.SetEventID("=100|200"); }),
     "(([FLD_EVENT_ID] = 100) OR ([FLD_EVENT_ID] = 200)) "},
    {"blanks around event ids", SUNDAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         // Blanks and tabs around each piece are trimmed before the number check, so " 100 " and "
         // 200\t" are both accepted.
         q.SetFlags(128); q.SetEventID(" 100 | 200\t"); }),
     "(([FLD_EVENT_ID] = 100) OR ([FLD_EVENT_ID] = 200)) "},
    {"a blank inside an event id is refused", SUNDAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         // The pieces are "1 00", "" and " 7". The blank inside the first and the emptiness of the
         // second are refused, and only 7 remains.
         q.SetFlags(128); q.SetEventID("=1 00|| 7"); }),
     "([FLD_EVENT_ID] = 7) "},
    {"an event id that is no number is refused", SUNDAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         // "1 OR 1=1" is no number, and 12345678901 is longer than the accepted range (see the
         // IsNumberValue cases), so only 100 is compared.
         q.SetFlags(128); q.SetEventID("100|1 OR 1=1|12345678901"); }),
     "([FLD_EVENT_ID] = 100) "},
    {"only refused event ids match nothing", SUNDAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         // When every piece is refused the condition becomes (1 = 0), which matches no row rather
         // than dropping the filter.
         q.SetFlags(128); q.SetEventID("0x10"); }),
     "(1 = 0) "},
    {"Syslog facilities and severities", SUNDAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) {
         // Numeric lists compare unquoted. A single value gets one set of parentheses, and several
         // are OR'ed inside an outer pair.
         q.SetFacilities({4}); q.SetSeverities({0, 3}); }),
     "([FLD_FACILITY] = 4) AND (([FLD_SEVERITY] = 0) OR ([FLD_SEVERITY] = 3)) "},
    {"OpenVMS message types", SUNDAY, On<CLogQueryOpenVMS>([](CLogQueryOpenVMS& q) { q.SetMessageTypes({3}); }),
     "([FLD_TYPE] = 'Breakin attempt') "},
    {"All lists after unread", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         // The order of the output is fixed by the query, not by the order of the setters: unread,
         // then severities, then record types.
         q.SetUnreadOnly(TRUE); q.SetSeverities({"Warning"}); q.SetRecordTypes({"Syslog", "It's"}); }),
     "([FLD_READ] = 0) AND ([FLD_SEVERITY] = 'Warning') AND (([FLD_RECORD_TYPE] = 'Syslog') OR "
     "([FLD_RECORD_TYPE] = 'It''s')) "},
    {"All severities of an older file in the rows' spelling", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         // Severity texts are matched without regard to case and written in the rows' spelling,
         // such as 'Audit Success'; an unknown text like "Custom" passes as given.
         q.SetSeverities({"Audit success", "audit FAILURE", "Custom"}); }),
     "(([FLD_SEVERITY] = 'Audit Success') OR ([FLD_SEVERITY] = 'Audit Failure') OR "
     "([FLD_SEVERITY] = 'Custom')) "},
    {"This week on a Sunday", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         // Weeks start on Monday, so on Sunday 2024-05-05 this week began on 2024-04-29 at 00:00.
         q.SetFlags(4); q.SetRange(QUERY_RANGE_THIS_WEEK); }),
     "([FLD_TIMESTAMP] >= { ts '2024-04-29 00:00:00' }) "},
    {"Last week on a Sunday", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         // Last week is the full Monday-to-Sunday span before that: from 04-22 00:00:00 to 04-28
         // 23:59:59.
         q.SetFlags(4); q.SetRange(QUERY_RANGE_LAST_WEEK); }),
     "([FLD_TIMESTAMP] >= { ts '2024-04-22 00:00:00' }) AND ([FLD_TIMESTAMP] <= { ts '2024-04-28 23:59:59' }) "},
    {"This week on a Monday", MONDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         q.SetFlags(4); q.SetRange(QUERY_RANGE_THIS_WEEK); }),
     "([FLD_TIMESTAMP] >= { ts '2024-05-06 00:00:00' }) "},
    {"Last month in January", JANUARY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) {
         // In January, last month rolls back a year: December 2023, from the 1st to the 31st at
         // 23:59:59.
         q.SetFlags(4); q.SetRange(QUERY_RANGE_LAST_MONTH); }),
     "([FLD_TIMESTAMP] >= { ts '2023-12-01 00:00:00' }) AND ([FLD_TIMESTAMP] <= { ts '2023-12-31 23:59:59' }) "},
    {"Last month in March", MARCH, On<CLogQuerySyslog>([](CLogQuerySyslog& q) {
         // In March of 2024, last month ends on February 29, so the month length comes from the
         // calendar.
         q.SetFlags(4); q.SetRange(QUERY_RANGE_LAST_MONTH); }),
     "([FLD_TIMESTAMP] >= { ts '2024-02-01 00:00:00' }) AND ([FLD_TIMESTAMP] <= { ts '2024-02-29 23:59:59' }) "},
    {"This month on a leap day", LEAP_DAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         // Windows filters on FLD_TIME_GENERATED, its kind's time column.
         q.SetFlags(4); q.SetRange(QUERY_RANGE_THIS_MONTH); }),
     "([FLD_TIME_GENERATED] >= { ts '2024-02-01 00:00:00' }) "},
    {"Yesterday on a leap day", LEAP_DAY, On<CLogQueryWindows>([](CLogQueryWindows& q) {
         q.SetFlags(4); q.SetRange(QUERY_RANGE_YESTERDAY); }),
     "([FLD_TIME_GENERATED] >= { ts '2024-02-28 00:00:00' }) AND "
     "([FLD_TIME_GENERATED] <= { ts '2024-02-28 23:59:59' }) "},
    {"Today on a leap day", LEAP_DAY, On<CLogQuerySNMP>([](CLogQuerySNMP& q) {
         // SNMP's time column is FLD_TIME_WRITTEN, and today starts at midnight of the fake
         // clock's date.
         q.SetFlags(4); q.SetRange(QUERY_RANGE_TODAY); }),
     "([FLD_TIME_WRITTEN] >= { ts '2024-02-29 00:00:00' }) "},
    {"seconds back over midnight", LEAP_DAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) {
         // 90061 = 86400 + 3600 + 60 + 1. Taking that from 02-29 00:30:00 gives 02-27 23:28:59.
         q.SetFlags(4); q.SetRange(90061); }),
     "([FLD_TIMESTAMP] >= { ts '2024-02-27 23:28:59' }) "},
    {"range bit with range 0", SUNDAY, On<CLogQuerySyslog>([](CLogQuerySyslog& q) { q.SetFlags(4); q.SetRange(0); }),
     ""},
    {"From on a date-only kind", SUNDAY, On<CLogQueryOpenVMS>([](CLogQueryOpenVMS& q) {
         // Flags 3 enable From (1) and To (2). OpenVMS compares whole days: 14:30 on the From date
         // becomes 00:00:00, and 01:00 on the To date becomes 23:59:59.
         q.SetFlags(3); q.SetFrom(COleDateTime(2024, 5, 1, 14, 30, 0)); q.SetTo(COleDateTime(2024, 5, 2, 1, 0, 0)); }),
     "([FLD_TIMESTAMP] >= { ts '2024-05-01 00:00:00' }) AND ([FLD_TIMESTAMP] <= { ts '2024-05-02 23:59:59' }) "},
    {"From on All", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         // All keeps the time of day of From as set.
         q.SetFlags(1); q.SetFrom(COleDateTime(2024, 5, 1, 14, 30, 0)); }),
     "([FLD_TIMESTAMP] >= { ts '2024-05-01 14:30:00' }) "},
    {"zero From gives nothing", SUNDAY, On<CLogQueryALL>([](CLogQueryALL& q) {
         // A default-constructed COleDateTime counts as unset, and even with its flag on it adds
         // no condition.
         q.SetFlags(1); q.SetFrom(COleDateTime()); }), ""},
};
// clang-format on

TEST(LogQueryCompose, CasesUnderAFixedClock)
{
    // Holds the activity log for the whole loop, so refusals logged by the cases do not leak out
    // of the test.
    CCapturedLog log;
    for (const ComposeCase& c : COMPOSE_CASES) {
        SCOPED_TRACE(c.pName);
        // The clock lives only for one case; each case composes under its own fixed now.
        CFakeClock clock(c.now);
        QString strOrderBy, strSQL;
        const QString strWhere = c.compose(strOrderBy, strSQL);
        EXPECT_EQ(strWhere, QString::fromUtf8(c.pWhere));
        if (c.pOrderBy)
            EXPECT_EQ(strOrderBy, QString::fromUtf8(c.pOrderBy));
        // Every statement ends with ORDER BY and the order-by text, whether or not it has a where
        // clause.
        EXPECT_TRUE(strSQL.endsWith(QStringLiteral("ORDER BY ") + strOrderBy));
        // " WHERE " appears exactly when the where text is non-empty, so an empty filter never
        // leaves a dangling WHERE.
        EXPECT_EQ(strSQL.contains(QStringLiteral(" WHERE ")), !strWhere.isEmpty());
    }
}

TEST(LogQueryCompose, StatementText)
{
    CFakeClock clock(At(2024, 5, 2));
    CLogQuerySyslog syslog;
    // A fresh query already has a statement without BuildSQL. The select list is empty, giving
    // "SELECT FROM" followed by the kind's table.
    EXPECT_EQ(syslog.GetSQL(), "SELECT FROM TAB_SYSLOG_001 ORDER BY FLD_TIMESTAMP DESC, FLD_PRIME_KEY DESC");
    EXPECT_EQ(syslog.GetWhere(), QString());
    EXPECT_EQ(syslog.GetSelect(), QString());

    CLogQueryALL all;
    all.SetFlags(12);
    all.SetRange(86400);
    all.SetRecordText("=abc|d_e");
    all.SetUnreadOnly(TRUE);
    all.BuildSQL();
    // The where text ends in a blank, which is what separates it from ORDER BY here.
    EXPECT_EQ(all.GetSQL(), "SELECT FROM TAB_ALL_999 WHERE " + all.GetWhere() +
                                "ORDER BY FLD_TIMESTAMP DESC, FLD_PRIME_KEY DESC");
}

TEST(LogQueryCompose, RefusedValuesAreReportedInTheActivityLog)
{
    CCapturedLog log;
    CLogQueryWindows query;
    query.SetFlags(128);
    // The first piece is accepted; the second is no number, so it is refused as a whole and kept
    // out of the where text.
    query.SetEventID("7|x' OR '1'='1");
    query.BuildSQL();
    ASSERT_EQ(query.GetRefused().size(), 1);
    // The refused value is reported as typed, both in GetRefused and in the activity log.
    EXPECT_TRUE(query.GetRefused()[0].contains("x' OR '1'='1"));
    EXPECT_TRUE(log.Texts().join('\n').contains("x' OR '1'='1"));
    EXPECT_FALSE(query.GetWhere().contains("OR '1'"));
}

// A query is built at every refresh and every step of its editing: each refusal reaches the
// activity log once, a new one once more, and a build that only shows them logs nothing.
TEST(LogQueryCompose, EachRefusalIsLoggedOnceHoweverOftenTheQueryIsBuilt)
{
    CCapturedLog log;
    CLogQueryWindows query;
    query.SetFlags(128);
    query.SetEventID("7|47OO");
    // Passing false builds and records refusals without logging them.
    query.BuildSQL(false);
    ASSERT_EQ(query.GetRefused().size(), 1);
    EXPECT_TRUE(log.Texts().isEmpty()) << log.Texts().join('\n').toStdString();
    // The repeated builds log the refusal the silent build held back, once in total.
    for (int i = 0; i < 3; ++i)
        query.BuildSQL();
    // The copy carries over which refusals were already logged, so its build adds no second entry.
    CLogQueryWindows copy(query);
    copy.BuildSQL();
    EXPECT_EQ(log.Texts(), QStringList{"The value \"47OO\" for FLD_EVENT_ID is no number and was left out"});
    // Only "8x" is new; "47OO" was logged already and is not repeated.
    query.SetEventID("7|47OO|8x");
    query.BuildSQL();
    EXPECT_EQ(log.Texts(), (QStringList{"The value \"47OO\" for FLD_EVENT_ID is no number and was left out",
                                        "The value \"8x\" for FLD_EVENT_ID is no number and was left out"}));
}

// ---- Filter texts: what a typed or written text stands for -----------------------------------------

struct FILTER_CASE
{
    // A filter text as typed, with its expected exactness and the values after splitting and
    // unescaping.
    const char* pText;
    bool bExact;
    std::vector<const char*> values;
};

// clang-format off
const FILTER_CASE FILTER_CASES[] = {
    {"", false, {}},
    {"=", true, {}},
    {"a||b", false, {"a", "", "b"}},
    {"a|", false, {"a", ""}},
    {"|", false, {"", ""}},
    {"=a||b", true, {"a", "", "b"}},
    // Backslashes that the user types are kept.
    {"C:\\_x", false, {"C:\\_x"}},
    {"50\\%|\\\\server", false, {"50\\%", "\\\\server"}},
    {"a\\=b", false, {"a\\=b"}},
    {"a|\\=b", false, {"a", "\\=b"}},
    {"ends\\", false, {"ends\\"}},
    // The escapes that the side bar and a query made from a record write.
    {"a\\|b|c", false, {"a|b", "c"}},
    {"x\\\\|y", false, {"x\\|y"}},
    {"\\=a", false, {"=a"}},
    {"=\\=a|b", true, {"=a", "b"}},
    {"\\\\=a", false, {"\\=a"}},
};
// clang-format on

TEST(LogQueryFilterText, PiecesAndEscapes)
{
    for (const FILTER_CASE& c : FILTER_CASES) {
        SCOPED_TRACE(c.pText);
        // ParseFilterText strips a leading "=" into bExact and splits the rest at unescaped bars.
        const FILTER_TEXT text = ParseFilterText(QString::fromUtf8(c.pText));
        EXPECT_EQ(text.bExact, c.bExact);
        QStringList astrValues;
        for (const FILTER_VALUE& value : text.values)
            astrValues.append(value.strValue);
        QStringList astrExpected;
        for (const char* pValue : c.values)
            astrExpected.append(QString::fromUtf8(pValue));
        EXPECT_EQ(astrValues, astrExpected);
    }
}

// What a numeric comparison takes into the statement as it is written; blanks around a typed number
// are trimmed before (the compose cases), anything else left over is refused.
TEST(LogQueryFilterText, NumberValuesAreDigitsAndNothingElse)
{
    // 4294967295 is the largest accepted value, and 12345678901 is too long. Signs, hex,
    // exponents, line breaks, inner blanks and non-ASCII digits are refused, because the value
    // goes into the statement unquoted.
    const std::pair<const char*, bool> CASES[] = {
        {"0", true},      {"4294967295", true},    {"0123", true},
        {"", false},      {"12345678901", false},  {"123\n", false},
        {"\n123", false}, {"123\r\n", false},      {"1 2", false},
        {"-1", false},    {"+1", false},           {"0x10", false},
        {"1e3", false},   {"\u0661\u0662", false},
    };
    for (const auto& [pValue, bNumber] : CASES)
        EXPECT_EQ(IsNumberValue(QString::fromUtf8(pValue)), bNumber)
            << QByteArray(pValue).toPercentEncoding().constData();
}

TEST(LogQueryCompose, ForEachDatabaseWithItsQuotingAndEscapes)
{
    CFakeClock clock(SUNDAY);
    CLogQueryALL query;
    // Range bit 4 with TODAY, plus record-text bit 8, so the composition covers a timestamp, a
    // LIKE and an exact list together.
    query.SetFlags(4 | 8);
    query.SetRange(QUERY_RANGE_TODAY);
    query.SetRecordText("50%_x'\\");
    query.SetSeverities({"It's"});
    query.BuildSQL();
    const QString strStored = query.GetWhere();

    // SQLite gets milliseconds in the timestamp. Wildcards and backslashes are escaped with a
    // backslash and declared with ESCAPE '\', while the apostrophe is doubled as before.
    const QUERY_TEXTS sqlite = query.ComposeFor(CSqlDialect::Get(CSqlDialect::Dbms::Sqlite));
    EXPECT_EQ(sqlite.strWhere, "([FLD_TIMESTAMP] >= { ts '2024-05-05 00:00:00.000' }) AND "
                               "([FLD_RECORD_TEXT] LIKE '%50\\%\\_x''\\\\%' ESCAPE '\\') AND "
                               "([FLD_SEVERITY] = 'It''s') ");
    // PostgreSQL drops the brackets around names and uses ILIKE with an E'' string, in which every
    // backslash of the pattern is doubled once more.
    const QUERY_TEXTS pg = query.ComposeFor(CSqlDialect::Get(CSqlDialect::Dbms::PostgreSql));
    EXPECT_EQ(pg.strWhere,
              "(FLD_TIMESTAMP >= { ts '2024-05-05 00:00:00' }) AND "
              "(FLD_RECORD_TEXT ILIKE E'%50\\\\%\\\\_x''\\\\\\\\%') AND (FLD_SEVERITY = 'It''s') ");
    // PostgreSQL takes NULL as the highest value: rows without a time are named last, as SQLite
    // puts them by itself.
    EXPECT_EQ(sqlite.strOrderBy, query.GetOrderBy());
    // Only PostgreSQL gets NULLS LAST; the prime-key tiebreak keeps its plain DESC.
    EXPECT_EQ(pg.strOrderBy, "FLD_TIMESTAMP DESC NULLS LAST, FLD_PRIME_KEY DESC");
    EXPECT_TRUE(pg.strSQL.contains(pg.strWhere));
    // Composing for a database leaves the stored texts alone.
    EXPECT_EQ(query.GetWhere(), strStored);
}

// Rows may keep an event identifier with its severity and facility bits; the list shows its low 16
// bits, and that is what a database compares. The stored texts keep the plain comparison.
TEST(LogQueryCompose, EventIdsCompareTheirLowWordOnEveryDatabase)
{
    CLogQueryWindows query;
    query.SetFlags(128);
    // 1028 and 7 are accepted numbers. Type bit 2 adds a second condition that must keep plain
    // column syntax.
    query.SetEventID("1028|7");
    query.SetEventTypes(2);
    query.BuildSQL();
    EXPECT_EQ(query.GetWhere(),
              "(([FLD_EVENT_ID] = 1028) OR ([FLD_EVENT_ID] = 7)) AND ([FLD_EVENT_TYPE] = 2) ");

    using Dbms = CSqlDialect::Dbms;
    // Per database, how the low 16 bits of the event id are written and how a plain column name is
    // quoted.
    const struct
    {
        Dbms dbms;
        const char* pszLowWord;
        const char* pszEventType;
    } CASES[] = {
        {Dbms::Sqlite, "([FLD_EVENT_ID] & 65535)", "[FLD_EVENT_TYPE]"},
        {Dbms::PostgreSql, "(FLD_EVENT_ID & 65535)", "FLD_EVENT_TYPE"},
        {Dbms::SqlServer, "([FLD_EVENT_ID] & 65535)", "[FLD_EVENT_TYPE]"},
        {Dbms::Oracle, "BITAND([FLD_EVENT_ID], 65535)", "[FLD_EVENT_TYPE]"},
        {Dbms::Access, "(([FLD_EVENT_ID] MOD 65536 + 65536) MOD 65536)", "[FLD_EVENT_TYPE]"},
    };
    for (const auto& c : CASES) {
        const QString strLowWord = QString::fromLatin1(c.pszLowWord);
        EXPECT_EQ(query.ComposeFor(CSqlDialect::Get(c.dbms)).strWhere,
                  "((" + strLowWord + " = 1028) OR (" + strLowWord + " = 7)) AND (" +
                      QString::fromLatin1(c.pszEventType) + " = 2) ")
            << c.pszLowWord;
    }
}

// ---- The kinds' tables ------------------------------------------------------------------------------

TEST(LogQueryKinds, TablesAgreeWithTheDatabaseLayer)
{
    // Each query kind is paired with its data kind, so the table name and time column can be
    // checked against the database layer.
    const std::pair<const QUERY_KIND*, DataKind> KINDS[] = {
        {&QUERY_KIND_ALL, DataKind::ALL},         {&QUERY_KIND_SNMP, DataKind::SNMP},
        {&QUERY_KIND_SYSLOG, DataKind::Syslog},   {&QUERY_KIND_WINDOWS, DataKind::Windows},
        {&QUERY_KIND_OPENVMS, DataKind::OpenVMS}, {&QUERY_KIND_OTHER, DataKind::Other},
    };
    for (const auto& [pKind, kind] : KINDS) {
        SCOPED_TRACE(pKind->strName.toString().toStdString());
        EXPECT_EQ(pKind->strTable, KindInfo(kind).strTable);
        EXPECT_EQ(pKind->strTimeColumn, KindInfo(kind).strTimeColumn);
        unsigned nBits = 0;
        // Filter flags must be distinct bits and at least 8, so they never overlap each other or
        // the time bits 1, 2 and 4.
        for (const QUERY_FILTER& filter : pKind->filters) {
            EXPECT_EQ(nBits & filter.nFlag, 0u) << filter.strField.toString().toStdString();
            EXPECT_GE(filter.nFlag, 8u);
            nBits |= filter.nFlag;
        }
    }
}

TEST(LogQueryKinds, NamedFieldsAreTheTableRows)
{
    CLogQuerySNMP snmp;
    snmp.SetVarOid("oid");
    snmp.SetAgentAddress("agent");
    // Named setters write into the kind's filter table by position; here VarOid is row 8 and
    // AgentAddress is row 0.
    EXPECT_EQ(snmp.Kind().filters[8].strField, u"VarOid");
    EXPECT_EQ(snmp.Filter(8), "oid");
    EXPECT_EQ(snmp.Kind().filters[0].strField, u"AgentAddress");
    EXPECT_EQ(snmp.Filter(0), "agent");
    CLogQueryWindows windows;
    windows.SetEventID("5");
    EXPECT_EQ(windows.Kind().filters[4].strField, u"EventID");
    EXPECT_EQ(windows.Filter(4), "5");
    CLogQueryOpenVMS vms;
    vms.SetUsername("u");
    EXPECT_EQ(vms.Kind().filters[7].strField, u"Username");
    EXPECT_EQ(vms.Filter(7), "u");
}

TEST(LogQueryKinds, RangeAndMessageTypeTexts)
{
    // 604800 seconds has a text; 90 is not in the range table and gives an empty string.
    EXPECT_EQ(QueryRangeText(604800), "Last 7 days");
    EXPECT_EQ(QueryRangeText(90), QString());
    EXPECT_EQ(QUERY_RANGES[0].strText, u"Last month");
    // Row 23 is 7776000 seconds, which is 90 days.
    EXPECT_EQ(QUERY_RANGES[23].nRange, 7776000u);
    EXPECT_EQ(OpenVMSMessageTypeText(31), "Cluster visable object processing");
    EXPECT_EQ(OpenVMSMessageTypeCode(u"Breakin attempt"), 3u);
    // Code lookup by text is case-sensitive, so the lower-case spelling is not found.
    EXPECT_EQ(OpenVMSMessageTypeCode(u"breakin attempt"), std::nullopt);
}

// ---- Defaults, copies and Clear -----------------------------------------------------------------

TEST(LogQueryDefinition, NewQueryIsTheDefaultQuery)
{
    CFakeClock clock(At(2024, 5, 2, 10, 0, 0));
    CLogQueryWindows query;
    EXPECT_EQ(query.GetName(), "Default Query");
    EXPECT_EQ(query.GetMaxRecords(), 1000u);
    EXPECT_TRUE(query.GetDescending());
    // The default range is 604800 seconds, seven days, while the default From lies a month before
    // To: 2024-04-02 against 2024-05-02.
    EXPECT_EQ(query.GetRange(), 604800u);
    EXPECT_EQ(query.GetFlags(), 0u);
    EXPECT_EQ(query.GetTo(), COleDateTime(2024, 5, 2, 10, 0, 0));
    EXPECT_EQ(query.GetFrom(), COleDateTime(2024, 4, 2, 10, 0, 0));
    EXPECT_EQ(query.GetSQL(),
              "SELECT FROM TAB_WINDOWS_001 ORDER BY FLD_TIME_GENERATED DESC, FLD_PRIME_KEY DESC");
}

TEST(LogQueryDefinition, AssignmentKeepsTheTargetsOrderAndWhere)
{
    CLogQuerySyslog source;
    source.SetName("Errors");
    source.SetFlags(8);
    source.SetHostname("=A");
    source.SetSeverities({0, 1});
    source.SetDescending(FALSE);
    source.BuildSQL();
    CLogQuerySyslog target;
    target.SetMinPrimeKey(5);
    target.BuildSQL();
    const QString strWhere = target.GetWhere();
    const QString strOrderBy = target.GetOrderBy();
    // Assignment takes the definition of the source (name, filters, lists, order, SQL) but keeps
    // the where and order-by texts the target built before.
    target = source;
    EXPECT_EQ(target.GetName(), "Errors");
    EXPECT_EQ(target.GetSQL(), source.GetSQL());
    EXPECT_EQ(target.GetHostname(), "=A");
    EXPECT_EQ(target.GetSeverities(), CUIntArray({0, 1}));
    // The target's 5 is replaced by the source's 0, so the minimum prime key is part of the copied
    // definition.
    EXPECT_EQ(target.GetMinPrimeKey(), 0u);
    EXPECT_EQ(target.GetWhere(), strWhere);
    EXPECT_EQ(target.GetOrderBy(), strOrderBy);
}

TEST(LogQueryDefinition, ClearKeepsTheOrderAndEmptiesEveryFilter)
{
    CLogQuerySNMP query;
    // Filter(i) yields a writable reference, so every row of the kind's table can be filled in the
    // same way.
    for (int i = 0; i < int(query.Kind().filters.size()); ++i)
        query.Filter(i) = "x";
    query.SetDescending(FALSE);
    query.BuildSQL();
    // Clear empties the filters, the name and the record limit, but the ascending order survives.
    query.Clear();
    EXPECT_EQ(query.GetOrderBy(), "FLD_TIME_WRITTEN ASC, FLD_PRIME_KEY DESC");
    EXPECT_EQ(query.GetAgentAddress(), QString());
    for (int i = 0; i < int(query.Kind().filters.size()); ++i)
        EXPECT_EQ(query.Filter(i), QString()) << i;
    EXPECT_EQ(query.GetName(), QString());
    // Unlike a new query, which has 1000, a cleared query has a record limit of 0.
    EXPECT_EQ(query.GetMaxRecords(), 0u);
}

// ---- Queries made from records --------------------------------------------------------------------

TEST(LogQueryFromRecord, EveryKind)
{
    CLogRecordALL all;
    all.GetSeverity() = "Warning";
    all.GetRecordType() = "Syslog";
    all.GetReceivedName() = "=host|a";
    all.GetRecordText() = "100% a_b";
    all.GetRead() = 1;
    CLogQueryALL queryAll;
    // A record's severity and type become one-item lists. Text fields are escaped so they match
    // literally, and the record's read flag turns on unread-only.
    queryAll.InitFromRecord(all);
    EXPECT_EQ(queryAll.GetSeverities(), QStringList{"Warning"});
    EXPECT_EQ(queryAll.GetRecordTypes(), QStringList{"Syslog"});
    // 24 is bits 8 and 16, the filters that InitFromRecord filled on this kind.
    EXPECT_EQ(queryAll.GetFlags(), 24u);
    EXPECT_TRUE(queryAll.GetUnreadOnly());
    // The leading "=" and the bar are escaped so that the parser does not read them as exact mode
    // or as a split.
    EXPECT_EQ(queryAll.GetReceivedName(), "\\=host\\|a");
    EXPECT_EQ(queryAll.GetRecordText(), "100% a_b");
    // Made from a record, a query still shows rows.
    EXPECT_EQ(queryAll.GetMaxRecords(), 1000u);

    CLogRecordOpenVMS vms;
    vms.GetType() = "Breakin attempt";
    vms.GetNodename() = "NODE";
    CLogQueryOpenVMS queryVms;
    queryVms.InitFromRecord(vms);
    EXPECT_EQ(queryVms.GetMessageTypes(), CUIntArray{3});
    EXPECT_EQ(queryVms.GetNodename(), "NODE");
    EXPECT_EQ(queryVms.GetType(), "Breakin attempt");
    // 1152 is 1024 + 128, the Nodename and Type filters.
    EXPECT_EQ(queryVms.GetFlags(), 1152u);
    // A type text with no known code leaves the message-type list empty, while the text filter
    // still takes it.
    vms.GetType() = "No such type";
    queryVms.InitFromRecord(vms);
    EXPECT_TRUE(queryVms.GetMessageTypes().isEmpty());

    CLogRecordWindows windows;
    // Only the low 16 bits are kept: 0x40001F45 has low word 0x1F45, which is 8005.
    windows.GetEventID() = 0x40001F45;
    windows.GetEventType() = 2;
    windows.GetUsername() = "o'clock";
    CLogQueryWindows queryWindows;
    queryWindows.InitFromRecord(windows);
    EXPECT_EQ(queryWindows.GetEventID(), "8005");
    EXPECT_EQ(queryWindows.GetEventTypes(), 2u);
    EXPECT_EQ(queryWindows.GetUsername(), "o'clock");
    // 1016 is bits 8 through 512, seven filter flags.
    EXPECT_EQ(queryWindows.GetFlags(), 1016u);
    EXPECT_FALSE(queryWindows.GetUnreadOnly());

    CLogRecordSyslog syslog;
    // The record's prime key becomes the minimum prime key, so the query starts at that row.
    syslog.GetPrimeKey() = 512;
    syslog.GetFacility() = 4;
    syslog.GetSeverity() = 3;
    CLogQuerySyslog querySyslog;
    querySyslog.InitFromRecord(syslog);
    EXPECT_EQ(querySyslog.GetMinPrimeKey(), 512u);
    EXPECT_EQ(querySyslog.GetFacilities(), CUIntArray{4});
    EXPECT_EQ(querySyslog.GetSeverities(), CUIntArray{3});
    EXPECT_EQ(querySyslog.GetFlags(), 120u);

    CLogRecordSNMP snmp;
    snmp.GetVarOid() = "1.3.6";
    CLogQuerySNMP querySnmp;
    querySnmp.InitFromRecord(snmp);
    EXPECT_EQ(querySnmp.GetVarOid(), "1.3.6");
    // 16380 is bit 4 plus bits 8 through 8192. The range bit is on with a range of 0, which
    // composes no time condition.
    EXPECT_EQ(querySnmp.GetFlags(), 16380u);
    EXPECT_EQ(querySnmp.GetRange(), 0u);

    CLogRecordOther other;
    other.GetSeverity() = "Error";
    CLogQueryOther queryOther;
    queryOther.InitFromRecord(other);
    EXPECT_EQ(queryOther.GetSeverities(), QStringList{"Error"});
    EXPECT_EQ(queryOther.GetFlags(), 24u);
    // Each query made from a record keeps the 1000-row default limit, whatever its kind.
    for (const CLogQueryCore* pQuery : std::initializer_list<const CLogQueryCore*>{
             &queryVms, &queryWindows, &querySyslog, &querySnmp, &queryOther})
        EXPECT_EQ(pQuery->GetMaxRecords(), 1000u) << pQuery->Kind().strName.toString().toStdString();
}

TEST(LogQueryFromRecord, FilterSyntaxOfARecordTextIsTakenLiterally)
{
    // Texts full of filter syntax: "=", bars, backslashes and wildcards, in leading, trailing and
    // lone positions.
    const QString TEXTS[] = {"=a|b", "50%_x", "a\\|b", "\\", "ends\\", "|", "=", "x\\%y", "\\=x", "\\\\=|"};
    for (const QString& strText : TEXTS) {
        // Escaping and then parsing must give back exactly one non-exact value equal to the
        // original text.
        const FILTER_TEXT text = ParseFilterText(EscapeFilterValue(strText));
        EXPECT_FALSE(text.bExact) << strText.toStdString();
        ASSERT_EQ(text.values.size(), 1u) << strText.toStdString();
        EXPECT_EQ(text.values[0].strValue, strText);
    }
}

// ---- Description and time-frame texts ---------------------------------------------------------------

TEST(LogQueryTexts, DescriptionAndTimeFrame)
{
    CFakeClock clock(At(2024, 5, 2));
    CLogQuerySyslog syslog;
    // With no time flags the description states only the limit and the sort; the time-frame text
    // is empty.
    EXPECT_EQ(syslog.GetDescription(), "Maxmimum of 1000 records, sorted by Timestamp (descending).");
    EXPECT_EQ(syslog.GetTimeFrameText(), QString());
    syslog.SetFlags(4);
    EXPECT_EQ(syslog.GetDescription(),
              "Maxmimum of 1000 records, Timestamp Last 7 days , sorted by Timestamp (descending).");
    // The range text is given a leading blank, and the description adds one more blank after it
    // before the comma.
    EXPECT_EQ(syslog.GetTimeFrameText(), " Last 7 days");
    syslog.SetFlags(5);
    syslog.SetRange(QUERY_RANGE_TODAY);
    syslog.SetFrom(COleDateTime(2024, 5, 1, 8, 0, 0));
    // From and range are joined with " and " plus the range's own leading blank, hence the double
    // space.
    EXPECT_EQ(syslog.GetTimeFrameText(), "2024-05-01 08:00:00 and  Today");
    EXPECT_EQ(syslog.GetDescription(), "Maxmimum of 1000 records, Timestamp after 2024-05-01 08:00:00 and "
                                       "Timestamp Today , sorted by Timestamp (descending).");

    CLogQuerySNMP snmp;
    snmp.SetFlags(7);
    snmp.SetDescending(FALSE);
    snmp.SetMaxRecords(50);
    snmp.SetFrom(COleDateTime(2024, 5, 1, 8, 0, 0));
    snmp.SetTo(COleDateTime(2024, 5, 2, 8, 0, 0));
    snmp.SetRange(90);
    // SNMP expands From to 00:00:00 and To to 23:59:59. Range 90 has no text and leaves only
    // blanks.
    EXPECT_EQ(snmp.GetTimeFrameText(), "2024-05-01 00:00:00 to 2024-05-02 23:59:59 and  ");
    EXPECT_EQ(snmp.GetDescription(),
              "Maxmimum of 50 records, Archived after 2024-05-01 00:00:00 and Archived "
              "before 2024-05-02 23:59:59 and Archived  , sorted by Archived (ascending).");

    CLogQueryWindows windows;
    windows.SetFlags(4);
    windows.SetRange(QUERY_RANGE_LAST_MONTH);
    // Windows names its time column Generated in the description, and last month shows as "Last
    // month".
    EXPECT_EQ(windows.GetDescription(),
              "Maxmimum of 1000 records, Generated Last month , sorted by Generated (descending).");
}

} // namespace
