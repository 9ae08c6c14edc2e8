/*
 * Checks CLogDatabase's distinct-value lists on each ODBC backend the fixture runs. LISTS pairs
 * each GetDistinct member with the table, key and column it reads, so one loop can seed and query
 * all thirteen lists through a member pointer. AddRow writes rows that set only the key and one
 * column. The tests cover empty tables, duplicates, empty and NULL values, the Windows text
 * prefixes, a data source without the log tables (five log lines per call) and a data source that
 * does not open.
 */
#include "console/database/LogDatabase.h"

#include "tests/support/CapturedLog.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using ValueList = BOOL (CLogDatabase::*)(const QString&, QStringList&);

// One entry per value list: the member to call and where its values live, so the tests can seed
// rows without naming each list.
struct LIST
{
    // Tag that streams with each expectation and also seeds the row values, so it has to be unique
    // across LISTS.
    const char* pName;
    // Called as (db.*pList)(dsn, list); every GetDistinct member shares this signature.
    ValueList pList;
    const char* pTable;
    const char* pKey;
    // The only column AddRow sets; the table's other columns stay NULL.
    const char* pColumn;
};

// clang-format off
const LIST LISTS[] = {
    {"ALLReceivedName",         &CLogDatabase::GetDistinctALLReceivedName,         "TAB_ALL_999",       "FLD_PRIME_KEY", "FLD_RECEIVED_NAME"},
    {"SNMPAgentAddress",        &CLogDatabase::GetDistinctSNMPAgentAddress,        "TAB_SNMP_001",      "FLD_PRIME_KEY", "FLD_AGENT_ADDRESS"},
    {"SNMPSenderContact",       &CLogDatabase::GetDistinctSNMPSenderContact,       "TAB_SNMP_001",      "FLD_PRIME_KEY", "FLD_SENDER_CONTACT"},
    {"SyslogReceivedName",      &CLogDatabase::GetDistinctSyslogReceivedName,      "TAB_SYSLOG_001",    "FLD_PRIME_KEY", "FLD_RECEIVED_NAME"},
    {"WindowsHostComputerName", &CLogDatabase::GetDistinctWindowsHostComputerName, "TAB_WINDOWS_001",   "FLD_PRIME_KEY", "FLD_HOST_COMPUTER_NAME"},
    {"WindowsSourceName",       &CLogDatabase::GetDistinctWindowsSourceName,       "TAB_WINDOWS_001",   "FLD_PRIME_KEY", "FLD_SOURCE_NAME"},
    {"WindowsEventCategory",    &CLogDatabase::GetDistinctWindowsEventCategory,    "TAB_WINDOWS_001",   "FLD_PRIME_KEY", "FLD_EVENT_CATEGORY"},
    {"WindowsUsername",         &CLogDatabase::GetDistinctWindowsUsername,         "TAB_WINDOWS_001",   "FLD_PRIME_KEY", "FLD_USERNAME"},
    {"OpenVMSEvent",            &CLogDatabase::GetDistinctOpenVMSEvent,            "TAB_VMS_001",       "FLD_PRIME_KEY", "FLD_EVENT"},
    {"OpenVMSType",             &CLogDatabase::GetDistinctOpenVMSType,             "TAB_VMS_001",       "FLD_PRIME_KEY", "FLD_TYPE"},
    {"OpenVMSNodename",         &CLogDatabase::GetDistinctOpenVMSNodename,         "TAB_VMS_001",       "FLD_PRIME_KEY", "FLD_NODENAME"},
    {"SysAuditSysName",         &CLogDatabase::GetDistinctSysAuditSysName,         "TAB_SYS_AUDIT_006", "FLD_SYS_AUDIT_PRIME_KEY", "FLD_SYS_AUDIT_SYS_NAME"},
    {"SysAuditCategory",        &CLogDatabase::GetDistinctSysAuditCategory,        "TAB_SYS_AUDIT_006", "FLD_SYS_AUDIT_PRIME_KEY", "FLD_SYS_AUDIT_CATEGORY"},
};
// clang-format on

QSet<QString> SetOf(const QStringList& astrValues)
{
    // Compares lists without caring about order, since the tests do not rely on any row order from
    // the query.
    return QSet<QString>(astrValues.begin(), astrValues.end());
}

} // namespace

// Gives the LogTables fixture an insert that writes any LIST entry's column through plain SQL.
class CLogDatabaseValueListsTest : public CLogTablesFixture
{
protected:
    // A row of the table with only the key and one column set (NULL: the column stays NULL).
    void AddRow(const LIST& list, int nKey, const char* pValue)
    {
        // A value such as x becomes 'x' in the SQL, pasted as it is, so test values must hold no
        // single quote; a null pointer becomes the NULL keyword.
        const QString strValue = pValue ? QString("'%1'").arg(pValue) : QString("NULL");
        // For SNMPAgentAddress, key 7 and value "x", this runs INSERT INTO TAB_SNMP_001
        // (FLD_PRIME_KEY, FLD_AGENT_ADDRESS) VALUES (7, 'x').
        Db().ExecuteSQL(QString("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                            .arg(list.pTable, list.pKey, list.pColumn)
                            .arg(nKey)
                            .arg(strValue));
    }
};

TEST_P(CLogDatabaseValueListsTest, EachListHasTheDistinctNonEmptyValuesOfItsColumn)
{
    CLogDatabase db;
    for (const LIST& list : LISTS) {
        // The stale entry shows that the call clears the list before it fills it, since the table
        // is still empty here.
        QStringList astrValues = {"stale"};
        EXPECT_TRUE((db.*list.pList)(m_strDsn, astrValues)) << list.pName;
        EXPECT_TRUE(astrValues.isEmpty()) << list.pName;
    }

    // Every list's own values, told apart by its name, in rows of its own: another list's rows
    // leave its column NULL.
    int nKey = 0;
    for (const LIST& list : LISTS) {
        const QByteArray one = QByteArray(list.pName) + "-one";
        const QByteArray two = QByteArray(list.pName) + "-two";
        // Each list gets five rows: "-one" twice, "-two", an empty string and NULL. Keys run from
        // 1 to 65 across the thirteen lists. The cast makes the braces a list of const char*.
        for (const char* pValue :
             {one.constData(), two.constData(), one.constData(), "", (const char*)nullptr})
            AddRow(list, ++nKey, pValue);
    }
    for (const LIST& list : LISTS) {
        QStringList astrValues;
        EXPECT_TRUE((db.*list.pList)(m_strDsn, astrValues)) << list.pName;
        // For ALLReceivedName, keys 1 to 5 hold "-one", "-two", "-one", "" and NULL, which leaves
        // two distinct non-empty values.
        EXPECT_EQ(astrValues.size(), 2) << list.pName;
        EXPECT_EQ(SetOf(astrValues),
                  QSet<QString>({QString(list.pName) + "-one", QString(list.pName) + "-two"}))
            << list.pName;
    }
    // A successful call adds nothing to the object's message log.
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();
}

TEST_P(CLogDatabaseValueListsTest, PrefixesAreTheTextsBeforeTheFirstColon)
{
    int nKey = 0;
    // Prefixes: "Logon" (three rows), "Logoff". No prefix: ": begins..." (empty text before its
    // colon), "no colon at all", "". So exactly two are expected.
    for (const char* pText : {"Logon: user x", "Logon: user y", "Logoff: user x", ": begins with a colon",
                              "no colon at all", "Logon:", ""}) {
        LogRows::Add<CODBCOmbrixRecordWindows>(Db(), [&](auto& rs) {
            rs.m_FLD_PRIME_KEY = ++nKey;
            rs.m_FLD_TEXT = pText;
        });
    }
    CLogDatabase db;
    QStringList astrPrefixes = {"stale"};
    EXPECT_TRUE(db.GetDistinctWindowsTextPrefixes(m_strDsn, astrPrefixes));
    EXPECT_EQ(astrPrefixes.size(), 2);
    // Only the text before the first colon counts, so "Logon: user x" and "Logon:" both give
    // "Logon".
    EXPECT_EQ(SetOf(astrPrefixes), QSet<QString>({"Logon", "Logoff"}));
}

TEST_P(CLogDatabaseValueListsTest, AMissingTableIsLoggedInFiveLines)
{
    // A new data source on the same backend whose database lacks the log tables, so opening
    // TAB_WINDOWS_001 fails.
    const QString strEmpty = TestDataSources::Add(Backend());
    CCapturedLog log;
    CLogDatabase db;
    QStringList astrValues = {"stale"};
    EXPECT_FALSE(db.GetDistinctWindowsUsername(strEmpty, astrValues));
    EXPECT_TRUE(astrValues.isEmpty());
    const QStringList astrLog = db.GetMessageLog();
    ASSERT_EQ(astrLog.size(), 5) << astrLog.join('\n').toStdString();
    // Each line starts with "Error " followed by a label. Here the label itself begins with
    // "Error", so the word appears twice.
    EXPECT_EQ(astrLog[0], "Error Error opening DSN .: " + strEmpty);
    EXPECT_EQ(astrLog[1], "Error Sort  ...: ");
    EXPECT_EQ(astrLog[2], "Error Filter ..: ");
    EXPECT_EQ(astrLog[3], "Error Table ...: [TAB_WINDOWS_001]");
    // The last line carries the driver's message. Only its presence is checked, because its text
    // differs by backend.
    EXPECT_TRUE(astrLog[4].startsWith("Error Error ...: ")) << astrLog[4].toStdString();
    EXPECT_GT(astrLog[4].size(), QString("Error Error ...: ").size());
    // The same five lines also reach the captured process log.
    EXPECT_EQ(log.Lines().size(), 5);

    // The prefix list logs the same and hands back what it has: nothing.
    astrValues = QStringList{"stale"};
    // Unlike GetDistinctWindowsUsername above, the prefix list returns TRUE on a missing table.
    EXPECT_TRUE(db.GetDistinctWindowsTextPrefixes(strEmpty, astrValues));
    EXPECT_TRUE(astrValues.isEmpty());
    // The message log builds up on the same object: five lines from each of the two calls.
    EXPECT_EQ(db.GetMessageLog().size(), 10);
}

TARVEX_INSTANTIATE_ODBC_TEST(CLogDatabaseValueListsTest);

// A plain test run once, not once per backend.
TEST(LogDatabaseValueListsSqlite, ADataSourceThatDoesNotOpenGivesFalseAndAnEmptyList)
{
    CShortOpenSettings settings;
    // A data source whose connection cannot be made.
    const QString strDsn = TestDataSources::AddUnreachable();
    CLogDatabase db;
    QStringList astrValues = {"stale"};
    EXPECT_FALSE(db.GetDistinctSyslogReceivedName(strDsn, astrValues));
    EXPECT_TRUE(astrValues.isEmpty());
    astrValues = QStringList{"stale"};
    // Unlike the missing-table case, the prefix list returns FALSE here.
    EXPECT_FALSE(db.GetDistinctWindowsTextPrefixes(strDsn, astrValues));
    EXPECT_TRUE(astrValues.isEmpty());
    // Only the connection reports.
    EXPECT_TRUE(db.GetMessageLog().filter("Error opening DSN").isEmpty())
        << db.GetMessageLog().join('\n').toStdString();
}
