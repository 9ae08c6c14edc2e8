/*
 * Tests CLogDatabase in two layers: the pure SQL text builders and syslog name lookups, then a
 * parameterised fixture that writes rows into the log tables of each ODBC backend and reads them
 * back through the Query, Read and Close calls. Rows are filled by X-macros that derive each
 * field's value from its own name, so the read-back checks recompute what they expect instead of
 * keeping a table of values. Other tests cover empty and failing queries, reconnection across data
 * sources, the cached read by key, and two recordsets open at once on one connection. A Query call
 * must come before its Read calls, and Close ends them. A probe subclass exposes the inner
 * recordsets and connection state that the tests inspect.
 */
#include "console/database/LogDatabase.h"
#include "console/database/ValueNames.h"

#include "Common/Format.h"
#include "console/records/LogRecords.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

namespace {

// Shows what the tests look at inside the object.
class CLogDatabaseProbe : public CLogDatabase
{
public:
    // Lets a test check that a query which found no rows still leaves the Syslog recordset
    // allocated, but closed.
    const CODBCOmbrixRecordSyslog* SyslogRecordset() const { return TableRecordset<DataKind::Syslog>(); }
    // Null once the cache has been dropped, as happens after a read by a missing key.
    const CODBCOmbrixRecordSysAudit* SysAuditCache() const { return m_pSysAuditCache.get(); }
    // ReadSysAuditByKeyCached opens this connection; a missing key or CloseSysAuditCache closes it
    // again.
    bool EmbeddedOpen() const { return m_embeddedDatabase.IsOpen(); }
};

// ---- SELECT texts --------------------------------------------------------------------------------

struct SelectCase
{
    // The DBMS name as a driver reports it; the " oracle8 " case shows that blanks and letter case
    // do not stop the builder from choosing the Oracle form.
    const char* pDbms;
    // The builder puts the name in brackets; it is null in SUMMARY_CASES, whose table is fixed.
    const char16_t* pTable;
    const char* pOrderBy;
    const char* pWhere;
    // Row limit; 0 adds no TOP, LIMIT or ROWNUM part.
    unsigned nMax;
    // The exact text, doubled and trailing blanks included: the builder joins its parts with their
    // separators even when a part is empty.
    const char* pExpected;
};

// clang-format off
const SelectCase SELECT_CASES[] = {
    // TOP on SQL Server and Access; empty parts keep their blanks.
    {"Microsoft SQL Server", u"TAB_ALL_999", "FLD_TIMESTAMP DESC", "(FLD_READ = 0)", 1000,
     "SELECT TOP 1000 * FROM [TAB_ALL_999] WHERE (FLD_READ = 0) ORDER BY FLD_TIMESTAMP DESC"},
    {"ACCESS", u"TAB_ALL_999", "", "", 0, "SELECT  * FROM [TAB_ALL_999]    "},
    {"ACCESS", u"TAB_WINDOWS_001", "", "FLD_READ = 0", 0, "SELECT  * FROM [TAB_WINDOWS_001] WHERE FLD_READ = 0  "},
    {"Microsoft SQL Server", u"TAB_SNMP_001", "FLD_TIME_WRITTEN ASC", "", 5,
     "SELECT TOP 5 * FROM [TAB_SNMP_001]   ORDER BY FLD_TIME_WRITTEN ASC"},
    // Oracle: the limit around the ordered rows, the condition in parentheses.
    {"Oracle", u"TAB_SYSLOG_001", "FLD_TIMESTAMP DESC", "(FLD_READ = 0)", 1000,
     "SELECT * FROM (SELECT * FROM [TAB_SYSLOG_001] WHERE ((FLD_READ = 0)) ORDER BY FLD_TIMESTAMP DESC) "
     "WHERE (ROWNUM < 1000)"},
    {" oracle8 ", u"TAB_WINDOWS_001", "", "FLD_READ = 0 OR FLD_FLAGS = 1  ", 50,
     "SELECT * FROM (SELECT * FROM [TAB_WINDOWS_001] WHERE (FLD_READ = 0 OR FLD_FLAGS = 1)) WHERE (ROWNUM < 50)"},
    {"ORACLE", u"TAB_WINDOWS_001", "", "", 10, "SELECT * FROM (SELECT * FROM [TAB_WINDOWS_001]) WHERE (ROWNUM < 10)"},
    {"ORACLE", u"TAB_WINDOWS_001", "", "  ", 0, "SELECT * FROM [TAB_WINDOWS_001]    "},
    {"Oracle", u"TAB_VMS_001", "FLD_TIMESTAMP", "", 0, "SELECT * FROM [TAB_VMS_001]   ORDER BY FLD_TIMESTAMP"},
    // LIMIT at the end on SQLite and PostgreSQL.
    {"SQLite", u"TAB_ALL_999", "FLD_TIMESTAMP DESC", "(FLD_READ = 0)", 1000,
     "SELECT  * FROM [TAB_ALL_999] WHERE (FLD_READ = 0) ORDER BY FLD_TIMESTAMP DESC LIMIT 1000"},
    {"PostgreSQL", u"TAB_OTHER_004", "", "", 0, "SELECT  * FROM [TAB_OTHER_004]    "},
    {"PostgreSQL", u"TAB_OTHER_004", "", "FLD_FLAGS = 2", 7, "SELECT  * FROM [TAB_OTHER_004] WHERE FLD_FLAGS = 2   LIMIT 7"},
};

// The summary select names five fixed columns of the system-audit table. Here the Oracle case gets
// no ROWNUM wrapper and no added parentheses, although it asks for 50 rows.
const SelectCase SUMMARY_CASES[] = {
    {"Microsoft SQL Server", nullptr, "FLD_SYS_AUDIT_TITLE", "FLD_SYS_AUDIT_DETAIL = 1", 50,
     "SELECT TOP 50 FLD_SYS_AUDIT_PRIME_KEY,FLD_SYS_AUDIT_TITLE,FLD_SYS_AUDIT_CATEGORY,FLD_SYS_AUDIT_SYS_NAME,"
     "FLD_SYS_AUDIT_SYS_PLATFORM FROM [TAB_SYS_AUDIT_006] WHERE FLD_SYS_AUDIT_DETAIL = 1 ORDER BY FLD_SYS_AUDIT_TITLE"},
    {"ACCESS", nullptr, "", "", 0,
     "SELECT  FLD_SYS_AUDIT_PRIME_KEY,FLD_SYS_AUDIT_TITLE,FLD_SYS_AUDIT_CATEGORY,FLD_SYS_AUDIT_SYS_NAME,"
     "FLD_SYS_AUDIT_SYS_PLATFORM FROM [TAB_SYS_AUDIT_006]    "},
    // No row limit on Oracle, and the condition as it is.
    {"Oracle", nullptr, "", "A = 1 OR B = 2", 50,
     "SELECT  FLD_SYS_AUDIT_PRIME_KEY,FLD_SYS_AUDIT_TITLE,FLD_SYS_AUDIT_CATEGORY,FLD_SYS_AUDIT_SYS_NAME,"
     "FLD_SYS_AUDIT_SYS_PLATFORM FROM [TAB_SYS_AUDIT_006] WHERE A = 1 OR B = 2  "},
    {"SQLite", nullptr, "", "", 50,
     "SELECT  FLD_SYS_AUDIT_PRIME_KEY,FLD_SYS_AUDIT_TITLE,FLD_SYS_AUDIT_CATEGORY,FLD_SYS_AUDIT_SYS_NAME,"
     "FLD_SYS_AUDIT_SYS_PLATFORM FROM [TAB_SYS_AUDIT_006]     LIMIT 50"},
};
// clang-format on

TEST(LogDatabaseSelect, TextsOfEveryDialectBlanksIncluded)
{
    // The DBMS name and the limit are streamed with each failure so that the failing case can be
    // identified.
    for (const SelectCase& c : SELECT_CASES) {
        EXPECT_EQ(CLogDatabase::BuildSelect(c.pDbms, QStringView(c.pTable), c.pOrderBy, c.pWhere, c.nMax),
                  c.pExpected)
            << c.pDbms << " " << c.nMax;
    }
    // The same expected texts are used for the summary builder, whose table name cannot be chosen.
    for (const SelectCase& c : SUMMARY_CASES) {
        EXPECT_EQ(CLogDatabase::BuildSysAuditSummarySelect(c.pDbms, c.pOrderBy, c.pWhere, c.nMax),
                  c.pExpected)
            << c.pDbms << " " << c.nMax;
    }
}

// Facility numbers 0 to 23 and severity numbers 0 to 7 have names; anything past them, negatives
// included, gives "Invalid".
TEST(LogDatabaseSelect, SyslogNamesByNumber)
{
    EXPECT_EQ(SyslogFacilityNameOrInvalid(0), "Kernel");
    EXPECT_EQ(SyslogFacilityNameOrInvalid(10), "Security/authorization");
    EXPECT_EQ(SyslogFacilityNameOrInvalid(15), "Clock daemon");
    EXPECT_EQ(SyslogFacilityNameOrInvalid(23), "Local 7");
    EXPECT_EQ(SyslogFacilityNameOrInvalid(24), "Invalid");
    EXPECT_EQ(SyslogFacilityNameOrInvalid(-1), "Invalid");
    EXPECT_EQ(SyslogSeverityNameOrInvalid(0), "Emergency");
    EXPECT_EQ(SyslogSeverityNameOrInvalid(7), "Debug");
    EXPECT_EQ(SyslogSeverityNameOrInvalid(8), "Invalid");
}

// ---- Reading rows ---------------------------------------------------------------------------------

// A value per record field, told apart by its name; dates carry three quarters of a second.
unsigned Hash(const char* p)
{
    // Multiply-by-31 string hash over unsigned bytes; unsigned arithmetic wraps, so a long name
    // cannot overflow into undefined behaviour.
    unsigned h = 7;
    for (; *p; ++p)
        h = h * 31 + static_cast<unsigned char>(*p);
    return h;
}

// Turns the hash into a valid timestamp. For "A" the hash is 7*31+65 = 282, which gives year
// 2001+2 = 2003, month 1+6 = 7, day 1+23 = 24, hour 18, minute 11 and second 40. Days stop at 28
// so that every month is valid, and the fraction is 0.75 s.
TIMESTAMP_STRUCT StampOf(const char* pName)
{
    const unsigned h = Hash(pName);
    return TIMESTAMP_STRUCT{std::int16_t(2001 + h % 20),
                            std::uint16_t(1 + h % 12),
                            std::uint16_t(1 + (h / 12) % 28),
                            std::uint16_t(h % 24),
                            std::uint16_t((h / 24) % 60),
                            std::uint16_t((h / 7) % 60),
                            750000000};
}

// The same fields without the fraction; comparing a read date with this one shows that the read
// keeps whole seconds and drops the fraction.
COleDateTime DateOf(const char* pName)
{
    const TIMESTAMP_STRUCT ts = StampOf(pName);
    return COleDateTime(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second);
}

// Ranges from 1 to 100000 and is never zero, so a field left at zero cannot pass by chance.
int NumberOf(const char* pName)
{
    return int(Hash(pName) % 100000) + 1;
}

// Each field gets a text of its own, so a value read into the wrong field fails.
QString TextOf(const char* pName)
{
    return QString::fromLatin1(pName) + QStringLiteral("-value");
}

// One writer for each field kind of the X-macros; the recordset column is named by pasting the
// column token after m_.
#define PUT_DATE(Name, column) rs.m_##column = StampOf(#Name);
#define PUT_ZERO_DATE(Name, column) PUT_DATE(Name, column)
#define PUT_LONG(Name, column) rs.m_##column = NumberOf(#Name);
// Written like any number, but GOT_LONG_UNREAD checks nothing for these fields.
#define PUT_LONG_UNREAD(Name, column) PUT_LONG(Name, column)
#define PUT_TEXT(Name, column) rs.m_##column = TextOf(#Name);
// NAME, RESERVED_BOOL and RESERVED fields get no column value here.
#define PUT_NAME(Name, column)
#define PUT_RESERVED_BOOL(Name, column)
#define PUT_RESERVED(Name, column)
// Dispatches on the kind token, so TARVEX_RECORD_x(PUT) expands to one statement for each field.
#define PUT(kind, Name, column) PUT_##kind(Name, column)

// Compares the record getter with the value recomputed from the field name, and streams the name
// so that a failure shows which field it was.
#define GOT_DATE(Name, column) EXPECT_EQ(record.Get##Name(), DateOf(#Name)) << #Name;
#define GOT_ZERO_DATE(Name, column) GOT_DATE(Name, column)
#define GOT_LONG(Name, column) EXPECT_EQ(record.Get##Name(), NumberOf(#Name)) << #Name;
#define GOT_LONG_UNREAD(Name, column)
#define GOT_TEXT(Name, column) EXPECT_EQ(record.Get##Name(), TextOf(#Name)) << #Name;
// NAME fields are expected to read back empty, because the rows give them nothing to come from.
#define GOT_NAME(Name, column) EXPECT_EQ(record.Get##Name(), QString()) << #Name;
#define GOT_RESERVED_BOOL(Name, column)
#define GOT_RESERVED(Name, column)
#define GOT(kind, Name, column) GOT_##kind(Name, column)

// A lowercase alphabet repeated up to exactly nLength characters; for example, 28 gives "a..z"
// followed by "ab".
QString LongText(qsizetype nLength)
{
    QString str;
    str.reserve(nLength);
    for (qsizetype i = 0; i < nLength; ++i)
        str += QChar(char16_t(u'a' + i % 26));
    return str;
}

} // namespace

// Runs each test once for each backend, over the tables and the connection Db() that the fixture
// base prepares for m_strDsn.
class CLogDatabaseQueriesTest : public CLogTablesFixture
{
protected:
    // Every row has the date 2026-01-15 11:nMinute:00, so nMinute alone decides the time order.
    // Facility 1 and severity 6 are the defaults.
    void AddSyslog(int nKey, const QString& strHost, int nMinute = 0, int nFacility = 1, int nSeverity = 6,
                   const QString& strOriginal = {})
    {
        LogRows::Add<CODBCOmbrixRecordSyslog>(Db(), [&](auto& rs) {
            rs.m_FLD_PRIME_KEY = nKey;
            rs.m_FLD_HOSTNAME = strHost;
            rs.m_FLD_TIMESTAMP = TIMESTAMP_STRUCT{2026, 1, 15, 11, std::uint16_t(nMinute), 0, 0};
            rs.m_FLD_FACILITY = nFacility;
            rs.m_FLD_SEVERITY = nSeverity;
            rs.m_FLD_ORIGINAL = strOriginal;
        });
    }

    // The host names of the Syslog rows that a query gives, in its order.
    QStringList SyslogHosts(CLogDatabase& db, const QString& strDsn, const QString& strOrderBy,
                            const QString& strWhere, unsigned nMax)
    {
        // An empty list results both from a failed query and from one that found no rows, because
        // QuerySyslog returns false in both cases.
        QStringList astrHosts;
        if (!db.QuerySyslog(strDsn, strOrderBy, strWhere, nMax))
            return astrHosts;
        CLogRecordSyslog record;
        while (db.ReadSyslog(record))
            astrHosts.append(record.GetHostname());
        // Closed here so that the next query on the same object starts without an open recordset.
        db.CloseSyslog();
        return astrHosts;
    }

    CShortOpenSettings m_settings;
};

// Writes one row of every kind, reads each kind back, and requires the second Read to fail, so
// each table gives exactly its one row.
TEST_P(CLogDatabaseQueriesTest, EveryKindReadsEveryColumnWithDatesToTheSecond)
{
    LogRows::Add<CODBCOmbrixRecordALL>(Db(), [](auto& rs) { TARVEX_RECORD_ALL(PUT) });
    LogRows::Add<CODBCOmbrixRecordOpenVMS>(Db(), [](auto& rs) { TARVEX_RECORD_OPENVMS(PUT) });
    LogRows::Add<CODBCOmbrixRecordWindows>(Db(), [](auto& rs) { TARVEX_RECORD_WINDOWS(PUT) });
    LogRows::Add<CODBCOmbrixRecordSyslog>(Db(), [](auto& rs) { TARVEX_RECORD_SYSLOG(PUT) });
    LogRows::Add<CODBCOmbrixRecordSNMP>(Db(), [](auto& rs) { TARVEX_RECORD_SNMP(PUT) });
    LogRows::Add<CODBCOmbrixRecordOther>(Db(), [](auto& rs) { TARVEX_RECORD_OTHER(PUT) });
    LogRows::Add<CODBCOmbrixRecordSysAudit>(Db(), [](auto& rs) {
        // Binary data with an embedded zero byte checks that the read does not stop at it.
        TARVEX_RECORD_SYS_AUDIT(PUT)
        rs.m_FLD_SYS_AUDIT_BINARY = QByteArray("\x01\x00\x02", 3);
    });

    // Collects the log lines written during the test; the test ends by requiring none.
    CCapturedLog log;
    CLogDatabase db;
// Query with no order, filter or limit, read the single row, compare every field, then check that
// the rows are used up and the close succeeds.
#define READ_BACK(Kind, CRecord, FIELDS)                                                                     \
    {                                                                                                        \
        SCOPED_TRACE(#Kind);                                                                                 \
        ASSERT_TRUE(db.Query##Kind(m_strDsn, {}, {}, 0));                                                    \
        CRecord record;                                                                                      \
        ASSERT_TRUE(db.Read##Kind(record));                                                                  \
        FIELDS(GOT)                                                                                          \
        EXPECT_FALSE(db.Read##Kind(record));                                                                 \
        EXPECT_TRUE(db.Close##Kind());                                                                       \
    }
    READ_BACK(ALL, CLogRecordALL, TARVEX_RECORD_ALL)
    READ_BACK(OpenVMS, CLogRecordOpenVMS, TARVEX_RECORD_OPENVMS)
    READ_BACK(Windows, CLogRecordWindows, TARVEX_RECORD_WINDOWS)
    READ_BACK(Syslog, CLogRecordSyslog, TARVEX_RECORD_SYSLOG)
    READ_BACK(SNMP, CLogRecordSNMP, TARVEX_RECORD_SNMP)
    READ_BACK(Other, CLogRecordOther, TARVEX_RECORD_OTHER)
#undef READ_BACK
    EXPECT_EQ(db.GetLastSQL(), "SELECT  * FROM [TAB_OTHER_004]    ");
    // The data source of the last query.
    EXPECT_EQ(db.GetDataSource(), m_strDsn);

    // The full system-audit read: every column but the compression flag, which a record left by a
    // compressed row does not keep either: the read clears it.
    {
        // The caller owns the connection, and QuerySysAudit fills the recordset pointer; both are
        // passed back to each Read and to Close.
        CDatabase connection;
        std::unique_ptr<CODBCOmbrixRecordSysAudit> pRecordset;
        ASSERT_TRUE(db.QuerySysAudit(m_strDsn, "FLD_SYS_AUDIT_PRIME_KEY", {}, 10, connection, pRecordset));
        EXPECT_EQ(db.GetLastSQL(),
                  "SELECT  * FROM [TAB_SYS_AUDIT_006]   ORDER BY FLD_SYS_AUDIT_PRIME_KEY LIMIT 10");
        CLogRecordSysAudit record;
        // Set beforehand so that the zero after the read shows the read wrote the field.
        record.GetZipped() = 1;
        ASSERT_TRUE(db.ReadSysAudit(record, connection, pRecordset.get()));
        TARVEX_RECORD_SYS_AUDIT(GOT)
        EXPECT_NE(NumberOf("Zipped"), 0);
        EXPECT_EQ(record.GetZipped(), 0);
        EXPECT_FALSE(db.ReadSysAudit(record, connection, pRecordset.get()));
        EXPECT_TRUE(db.CloseSysAudit(connection, pRecordset.get()));
        // CloseSysAudit closes both the connection and the recordset, while the recordset object
        // stays with the caller.
        EXPECT_FALSE(connection.IsOpen());
        EXPECT_FALSE(pRecordset->IsOpen());
    }
    // The summary: five columns.
    {
        CDatabase connection;
        std::unique_ptr<CODBCOmbrixRecordSysAuditSummary> pRecordset;
        ASSERT_TRUE(db.QuerySysAuditSummary(m_strDsn, {}, {}, 0, connection, pRecordset));
        CLogRecordSysAudit record;
        ASSERT_TRUE(db.ReadSysAuditSummary(record, connection, pRecordset.get()));
        EXPECT_EQ(record.GetPrimeKey(), NumberOf("PrimeKey"));
        EXPECT_EQ(record.GetTitle(), TextOf("Title"));
        EXPECT_EQ(record.GetCategory(), TextOf("Category"));
        EXPECT_EQ(record.GetSysName(), TextOf("SysName"));
        EXPECT_EQ(record.GetSysPlatform(), TextOf("SysPlatform"));
        // The remark is not one of the five summary columns, so it stays empty.
        EXPECT_EQ(record.GetRemark(), QString());
        EXPECT_FALSE(db.ReadSysAuditSummary(record, connection, pRecordset.get()));
        db.CloseSysAuditSummary(connection, pRecordset.get());
    }
    // By key: every column but the detail number, which the record keeps, and the binary data.
    {
        CLogRecordSysAudit record;
        // Preset so that the unchanged -3 after the read shows the read by key does not write this
        // field.
        record.GetDetail() = -3;
        QByteArray data;
        // The key is NumberOf("PrimeKey") because PUT wrote that value into the prime key column.
        ASSERT_TRUE(db.ReadSysAuditByKey(m_strDsn, unsigned(NumberOf("PrimeKey")), record, data));
        EXPECT_EQ(record.GetZipped(), NumberOf("Zipped"));
        EXPECT_EQ(record.GetDetail(), -3);
        EXPECT_EQ(record.GetRemark(), TextOf("Remark"));
        EXPECT_EQ(record.GetTimestampStart(), DateOf("TimestampStart"));
        EXPECT_EQ(data, QByteArray("\x01\x00\x02", 3));
    }
    // Any logged line is printed with the failure.
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Texts().join('\n').toStdString();
}

// Names are filled only for rows whose original text carries a priority, and they match what the
// facility and severity numbers stored in the row give, so stored severity 9 reads as Invalid.
TEST_P(CLogDatabaseQueriesTest, SyslogNamesComeOnlyWithAMessageAsReceived)
{
    struct Row
    {
        int nFacility;
        int nSeverity;
        const char* pOriginal;
        const char* pFacilityName;
        const char* pSeverityName;
    };
    const Row ROWS[] = {
        {4, 2, "<34>Oct 11 22:14:15 mymachine su: failed", "Security/authorization", "Critical"},
        {30, 2, "<242>x", "Invalid", "Critical"},
        {4, 9, "<41>x", "Security/authorization", "Invalid"},
        {4, 2, "Oct 11 22:14:15 no priority", "", ""},
        {4, 2, "", "", ""},
    };
    // The key doubles as the minute, so ordering by key and ordering by time agree.
    int nKey = 0;
    for (const Row& row : ROWS) {
        ++nKey;
        AddSyslog(nKey, "host", nKey, row.nFacility, row.nSeverity, row.pOriginal);
    }
    // Texts are read as long as they are stored.
    LogRows::Add<CODBCOmbrixRecordSyslog>(Db(), [](auto& rs) {
        rs.m_FLD_PRIME_KEY = 99;
        rs.m_FLD_TIMESTAMP = TIMESTAMP_STRUCT{2026, 1, 15, 11, 59, 0, 0};
        // A 3999-character message and a 5001-character original check that long texts are read in
        // full.
        rs.m_FLD_MESSAGE = LongText(3999);
        rs.m_FLD_ORIGINAL = u'<' + LongText(5000);
    });

    // Fixes the current time; the cleared record after the last row takes this time as its
    // timestamp.
    CFakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    CLogDatabase db;
    ASSERT_TRUE(db.QuerySyslog(m_strDsn, "FLD_PRIME_KEY", {}, 0));
    // One record for every row, as a window reads them: a row without a priority keeps no names
    // of the row before.
    CLogRecordSyslog record;
    // One record is reused for every row, so a row without a priority must clear the names left by
    // the row before it.
    for (const Row& row : ROWS) {
        ASSERT_TRUE(db.ReadSyslog(record));
        SCOPED_TRACE(row.pOriginal);
        EXPECT_EQ(record.GetFacility(), row.nFacility);
        EXPECT_EQ(record.GetSeverity(), row.nSeverity);
        EXPECT_EQ(record.GetFacilityName(), row.pFacilityName);
        EXPECT_EQ(record.GetSeverityName(), row.pSeverityName);
    }
    // The long-text row, key 99, comes last in key order.
    ASSERT_TRUE(db.ReadSyslog(record));
    EXPECT_EQ(record.GetMessage(), LongText(3999));
    EXPECT_EQ(record.GetOriginal(), u'<' + LongText(5000));

    // Past the last row the record is left cleared.
    EXPECT_FALSE(db.ReadSyslog(record));
    // Once the rows are used up, the record holds its defaults: facility 1, severity 6, key 0,
    // empty texts and the fake clock time.
    EXPECT_EQ(record.GetFacility(), 1);
    EXPECT_EQ(record.GetSeverity(), 6);
    EXPECT_EQ(record.GetPrimeKey(), 0);
    EXPECT_EQ(record.GetMessage(), QString());
    EXPECT_EQ(record.GetFacilityName(), QString());
    EXPECT_EQ(record.GetTimestamp(), COleDateTime(2026, 3, 4, 10, 20, 30));
}

// A window reads every row into one record and keeps no copy: each text of the next row may be
// written into the buffer of the last. Rows whose texts grow, shrink, leave ASCII and come back
// read as their own, and a copy that a caller keeps does not change with the rows read after it.
TEST_P(CLogDatabaseQueriesTest, ARecordReadOverAndOverTakesEachRowsTextsAndKeptCopiesStay)
{
    // A row's text goes into the buffer of the text two rows before it (the record holds the
    // row between), when that row was not kept.
    const QStringList astrHosts = {QStringLiteral("a host name of some length"),
                                   QStringLiteral("another long host name, not kept"),
                                   QStringLiteral("short"),
                                   QStringLiteral("h\u00f4te \u4e2d"),
                                   QChar(0xFEFF) + QStringLiteral("marked"),
                                   QString(""),
                                   QStringLiteral("plain"),
                                   QStringLiteral("x")};
    // Even rows get a priority followed by the host name, and odd rows get no original text, so
    // present and absent texts alternate.
    const auto original = [&](int i) { return i % 2 ? QString() : QStringLiteral("<13>") + astrHosts[i]; };
    for (int i = 0; i < astrHosts.size(); ++i)
        AddSyslog(i + 1, astrHosts[i], 0, 1, 6, original(i));

    CLogDatabase db;
    ASSERT_TRUE(db.QuerySyslog(m_strDsn, "FLD_PRIME_KEY", {}, 0));
    CLogRecordSyslog record;
    std::vector<CLogRecordSyslog> aKept;
    int i = 0;
    while (db.ReadSyslog(record)) {
        SCOPED_TRACE(i);
        ASSERT_LT(i, astrHosts.size());
        // Compared as UTF-16 strings, so that the host with a byte-order mark and the non-ASCII
        // host are checked code unit by code unit.
        EXPECT_EQ(record.GetHostname().toStdU16String(), astrHosts[i].toStdU16String());
        EXPECT_EQ(record.GetOriginal().toStdU16String(), original(i).toStdU16String());
        // Every third row is kept: its texts are shared when the next row comes.
        if (i % 3 == 0)
            aKept.push_back(record);
        ++i;
    }
    EXPECT_EQ(i, astrHosts.size());
    db.CloseSyslog();
    ASSERT_EQ(aKept.size(), 3u);
    EXPECT_EQ(aKept[0].GetHostname(), astrHosts[0]);
    EXPECT_EQ(aKept[0].GetOriginal(), original(0));
    // Row 3 holds non-ASCII text; its kept copy must survive the four rows read into the same
    // record after it.
    EXPECT_EQ(aKept[1].GetHostname(), astrHosts[3]);
    EXPECT_EQ(aKept[2].GetHostname(), astrHosts[6]);
    EXPECT_EQ(aKept[2].GetOriginal(), original(6));
}

TEST_P(CLogDatabaseQueriesTest, RowLimitAndOrderGiveTheNewestRows)
{
    // Minute (i*7)%5 spreads the five rows so that time order differs from key order.
    for (int i = 1; i <= 5; ++i)
        AddSyslog(i, QStringLiteral("h%1").arg(i), (i * 7) % 5);
    CLogDatabase db;
    // Minutes: h1 2, h2 4, h3 1, h4 3, h5 0.
    EXPECT_EQ(SyslogHosts(db, m_strDsn, "FLD_TIMESTAMP DESC", {}, 3), QStringList({"h2", "h4", "h1"}));
    // The filter keeps keys 3 to 5, with no limit, in ascending minute order: 0, 1, 3.
    EXPECT_EQ(SyslogHosts(db, m_strDsn, "FLD_TIMESTAMP ASC", "FLD_PRIME_KEY > 2", 0),
              QStringList({"h5", "h3", "h4"}));
    // An empty order and filter return every row.
    EXPECT_EQ(SyslogHosts(db, m_strDsn, {}, {}, 0).size(), 5);
}

// A query that finds no rows returns false but writes no message and no log line.
TEST_P(CLogDatabaseQueriesTest, AQueryWithoutRowsIsNoFailure)
{
    AddSyslog(1, "host");
    CCapturedLog log;
    CLogDatabaseProbe db;
    EXPECT_FALSE(db.QuerySyslog(m_strDsn, "FLD_TIMESTAMP DESC", "FLD_PRIME_KEY > 100", 1000));
    EXPECT_TRUE(db.GetMessageLog().isEmpty());
    EXPECT_TRUE(log.Lines().isEmpty());
    ASSERT_NE(db.SyslogRecordset(), nullptr);
    EXPECT_FALSE(db.SyslogRecordset()->IsOpen());
    CLogRecordSyslog record;
    EXPECT_FALSE(db.ReadSyslog(record));
    // A read after such a query fails and leaves the record at its default facility.
    EXPECT_EQ(record.GetFacility(), 1);

    // The same for the system-audit queries and the read by key, which closes its connection.
    CDatabase connection;
    std::unique_ptr<CODBCOmbrixRecordSysAudit> pRecordset;
    // QuerySysAudit also returns false here and still allocates the recordset, closed.
    EXPECT_FALSE(db.QuerySysAudit(m_strDsn, {}, {}, 0, connection, pRecordset));
    ASSERT_NE(pRecordset, nullptr);
    EXPECT_FALSE(pRecordset->IsOpen());
    CLogRecordSysAudit audit;
    QByteArray data;
    // No audit rows were added, so key 1 is not found.
    EXPECT_FALSE(db.ReadSysAuditByKey(m_strDsn, 1, audit, data));
    EXPECT_TRUE(db.GetMessageLog().isEmpty());
}

// A query the driver rejects logs a five-line block: the data source, the sort, the filter, the
// table and the driver's error text. Only the prefix of the driver text is fixed, so the last line
// is checked only for that prefix and for having more after it.
TEST_P(CLogDatabaseQueriesTest, AFailedQueryIsLoggedAsABlock)
{
    CCapturedLog log;
    CLogDatabase db;
    EXPECT_FALSE(db.QuerySyslog(m_strDsn, "FLD_TIMESTAMP", "NO_SUCH_COLUMN = 1", 10));
    const QStringList astrLog = db.GetMessageLog();
    ASSERT_EQ(astrLog.size(), 5) << astrLog.join('\n').toStdString();
    EXPECT_EQ(astrLog[0], "Error Error opening DSN .: " + m_strDsn);
    EXPECT_EQ(astrLog[1], "Error Sort  ...: FLD_TIMESTAMP");
    EXPECT_EQ(astrLog[2], "Error Filter ..: NO_SUCH_COLUMN = 1");
    EXPECT_EQ(astrLog[3], "Error Table ...: [TAB_SYSLOG_001]");
    EXPECT_TRUE(astrLog[4].startsWith("Error Error ...: ")) << astrLog[4].toStdString();
    EXPECT_GT(astrLog[4].size(), QString("Error Error ...: ").size());
    // The same five lines also go to the program log.
    EXPECT_EQ(log.Lines().size(), 5);

    // The next query on the same object works.
    AddSyslog(1, "host");
    // The object stays usable after a failed query.
    EXPECT_EQ(SyslogHosts(db, m_strDsn, {}, {}, 0), QStringList({"host"}));
}

// Queries on the same data source keep one connection, and a query on another data source replaces
// it.
TEST_P(CLogDatabaseQueriesTest, AnotherDataSourceReconnectsTheSameOneReuses)
{
    AddSyslog(1, "first");
    const QString strOther = TestDataSources::Add(Backend());
    CDatabase other;
    ASSERT_TRUE(other.OpenEx("DSN=" + strOther + ";", CDatabase::noOdbcDialog));
    LogTables::Create(other);
    LogRows::Add<CODBCOmbrixRecordSyslog>(other, [](auto& rs) {
        rs.m_FLD_PRIME_KEY = 1;
        rs.m_FLD_HOSTNAME = "second";
    });

    CLogDatabase db;
    EXPECT_EQ(SyslogHosts(db, m_strDsn, {}, {}, 0), QStringList({"first"}));
    const CDatabase* pFirst = db.GetDatabase();
    EXPECT_EQ(SyslogHosts(db, m_strDsn, {}, {}, 0), QStringList({"first"}));
    // Reusing the connection keeps the same CDatabase object.
    EXPECT_EQ(db.GetDatabase(), pFirst);
    // A query left open is closed by a query on another data source.
    ASSERT_TRUE(db.QuerySyslog(m_strDsn, {}, {}, 0));
    EXPECT_EQ(SyslogHosts(db, strOther, {}, {}, 0), QStringList({"second"}));
    EXPECT_EQ(db.GetDataSource(), strOther);
    // Switching back reconnects to the first data source.
    EXPECT_EQ(SyslogHosts(db, m_strDsn, {}, {}, 0), QStringList({"first"}));
}

TEST_P(CLogDatabaseQueriesTest, CachedReadsByKeyKeepTheirConnectionForOneDataSource)
{
    // Each row is marked zipped and stores its title's UTF-8 bytes as its binary data, so the data
    // returned shows which row was read.
    const auto addAudit = [](CDatabase& database, int nKey, const QString& strTitle) {
        LogRows::Add<CODBCOmbrixRecordSysAudit>(database, [&](auto& rs) {
            rs.m_FLD_SYS_AUDIT_PRIME_KEY = nKey;
            rs.m_FLD_SYS_AUDIT_TITLE = strTitle;
            rs.m_FLD_SYS_AUDIT_ZIPPED = 1;
            rs.m_FLD_SYS_AUDIT_BINARY = strTitle.toUtf8();
        });
    };
    addAudit(Db(), 1, "one");
    addAudit(Db(), 2, "two");
    const QString strOther = TestDataSources::Add(Backend());
    CDatabase other;
    ASSERT_TRUE(other.OpenEx("DSN=" + strOther + ";", CDatabase::noOdbcDialog));
    LogTables::Create(other);
    addAudit(other, 1, "other one");

    CLogDatabaseProbe db;
    CLogRecordSysAudit record;
    QByteArray data;
    // The first read opens the embedded connection and the cached recordset.
    ASSERT_TRUE(db.ReadSysAuditByKeyCached(m_strDsn, 1, record, data));
    EXPECT_EQ(record.GetTitle(), "one");
    EXPECT_EQ(data, "one");
    const CODBCOmbrixRecordSysAudit* pCache = db.SysAuditCache();
    ASSERT_TRUE(pCache && pCache->IsOpen());
    // The second read only requeries.
    ASSERT_TRUE(db.ReadSysAuditByKeyCached(m_strDsn, 2, record, data));
    EXPECT_EQ(record.GetTitle(), "two");
    // Later reads keep the same recordset and requery it with the new key in its filter.
    EXPECT_EQ(db.SysAuditCache(), pCache);
    EXPECT_EQ(pCache->GetSQL(), "SELECT * FROM [TAB_SYS_AUDIT_006] WHERE ([FLD_SYS_AUDIT_PRIME_KEY] = 2)");

    // Another data source is read over a connection to it.
    ASSERT_TRUE(db.ReadSysAuditByKeyCached(strOther, 1, record, data));
    EXPECT_EQ(record.GetTitle(), "other one");
    ASSERT_TRUE(db.ReadSysAuditByKeyCached(m_strDsn, 1, record, data));
    EXPECT_EQ(record.GetTitle(), "one");

    // A missing key drops the cache; the next read opens both again.
    EXPECT_FALSE(db.ReadSysAuditByKeyCached(m_strDsn, 7, record, data));
    EXPECT_EQ(db.SysAuditCache(), nullptr);
    EXPECT_FALSE(db.EmbeddedOpen());
    ASSERT_TRUE(db.ReadSysAuditByKeyCached(m_strDsn, 2, record, data));
    EXPECT_EQ(record.GetTitle(), "two");
    EXPECT_TRUE(db.EmbeddedOpen());
    // Closing the cache also closes the embedded connection.
    EXPECT_TRUE(db.CloseSysAuditCache());
    EXPECT_FALSE(db.EmbeddedOpen());
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();
}

// Two kinds read in turn on one connection, while a read mark committed midway is visible to
// another connection at once.
TEST_P(CLogDatabaseQueriesTest, KindsQueriedTogetherReadInTurnWhileAReadMarkIsStoredAtOnce)
{
    for (int i = 1; i <= 4; ++i)
        LogRows::Add<CODBCOmbrixRecordSyslog>(Db(), [&](auto& rs) {
            rs.m_FLD_PRIME_KEY = i;
            rs.m_FLD_HOSTNAME = QStringLiteral("s%1").arg(i);
            rs.m_FLD_READ = 0;
        });
    for (int i = 1; i <= 3; ++i)
        LogRows::Add<CODBCOmbrixRecordALL>(Db(), [&](auto& rs) {
            rs.m_FLD_PRIME_KEY = i;
            rs.m_FLD_RECEIVED_NAME = QStringLiteral("a%1").arg(i);
        });
    // Counts the Syslog rows marked read over the fixture's own connection, which is separate from
    // the object's connection.
    const auto marked = [this] {
        CODBCOmbrixRecordSyslogCount count(&Db());
        count.m_strFilter = "FLD_READ = 1";
        count.Open(CRecordset::snapshot, {}, CRecordset::readOnly);
        return count.m_dValue;
    };

    // Two table recordsets of the object open at once on its one connection.
    CLogDatabase db;
    ASSERT_TRUE(db.QuerySyslog(m_strDsn, "FLD_PRIME_KEY ASC", {}, 0));
    ASSERT_TRUE(db.QueryALL(m_strDsn, "FLD_PRIME_KEY DESC", {}, 0));
    CLogRecordSyslog syslog;
    CLogRecordALL all;
    QStringList astrRead;
    bool bSyslog = true, bAll = true;
    // Each flag is set by its own Read, so a kind whose rows are used up is skipped from then on.
    // Syslog has four rows and ALL has three, so the last turn reads only s4.
    while (bSyslog || bAll) {
        if (bSyslog && (bSyslog = db.ReadSyslog(syslog)))
            astrRead.append(Format("%s:%d", syslog.GetHostname(), syslog.GetRead()));
        if (bAll && (bAll = db.ReadALL(all)))
            astrRead.append(all.GetReceivedName());
        // The list holds two entries only after the first turn (s1 and a3), so the mark is set
        // exactly once.
        if (astrRead.size() == 2) {
            // A read mark set through the same object meanwhile: stored when committed, seen by
            // every other connection at once.
            ASSERT_TRUE(db.OpenModifySyslog(m_strDsn));
            db.BeginTransModifySyslog();
            // Marks the row with key 4, which the open Syslog read has not reached yet.
            db.ModifySyslog(4, CLogDatabase::MARK_READ);
            ASSERT_TRUE(db.CommitTransModifySyslog());
            EXPECT_EQ(marked(), 1.0);
        }
    }
    // The reads gave their rows as they were when they began.
    EXPECT_EQ(astrRead, QStringList({"s1:0", "a3", "s2:0", "a2", "s3:0", "a1", "s4:0"}));
    db.CloseSyslog();
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();
}

// Instantiates the parameterised tests above for the backends this macro supplies.
TARVEX_INSTANTIATE_ODBC_TEST(CLogDatabaseQueriesTest);

// A data source that cannot be reached logs one exception line for each opening pass, and none of
// the query's error block.
TEST(LogDatabaseQueriesSqlite, ADataSourceThatDoesNotOpenIsReportedByTheConnectionAlone)
{
    CShortOpenSettings settings;
    const QString strDsn = TestDataSources::AddUnreachable();
    CLogDatabase db;
    EXPECT_FALSE(db.QueryWindows(strDsn, {}, {}, 0));
    const QStringList astrLog = db.GetMessageLog();
    ASSERT_FALSE(astrLog.isEmpty());
    EXPECT_EQ(astrLog.filter("Exception opening database -").size(), CLogDatabase::OPEN_PASSES);
    EXPECT_TRUE(astrLog.filter("Error opening DSN").isEmpty()) << astrLog.join('\n').toStdString();
}

// If the server drops the object's connection between queries, the next query reconnects, logs the
// loss once, and reads normally.
TEST(LogDatabaseQueriesPg, AQueryReopensAConnectionThatTheServerDropped)
{
    // Skipped unless a PostgreSQL test server is configured.
    if (!TestDataSources::PgServerConfigured())
        GTEST_SKIP() << "No PostgreSQL test server: TARVEX_TEST_PG_PORT is not set.";
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Pg);
    CDatabase admin;
    ASSERT_TRUE(admin.OpenEx("DSN=" + strDsn + ";", CDatabase::noOdbcDialog));
    LogTables::Create(admin);
    LogRows::Add<CODBCOmbrixRecordSyslog>(admin, [](auto& rs) {
        rs.m_FLD_PRIME_KEY = 1;
        rs.m_FLD_HOSTNAME = "host";
    });

    CLogDatabase db;
    ASSERT_TRUE(db.QuerySyslog(strDsn, {}, {}, 0));
    db.CloseSyslog();
    // Ends every other session on this database, the object's connection included, while the admin
    // connection stays open.
    admin.ExecuteSQL("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                     "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // Must succeed on a fresh connection, although the object still holds the one that was
    // dropped.
    ASSERT_TRUE(db.QuerySyslog(strDsn, {}, {}, 0));
    CLogRecordSyslog record;
    ASSERT_TRUE(db.ReadSyslog(record));
    EXPECT_EQ(record.GetHostname(), "host");
    // Exactly one message mentions the lost connection.
    EXPECT_EQ(db.GetMessageLog().filter("lost").size(), 1) << db.GetMessageLog().join('\n').toStdString();
}
