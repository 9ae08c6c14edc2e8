// The alarms table on the real drivers: the start-up check that makes it, and the rows that
// AddAlarm stores.
#include "alarmsvc/AlarmsDatabase.h"

#include "Common/AppPaths.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "alarmsvc/AlarmDefinitions.h"
#include "console/database/DSNParameters.h"
#include "platform/files/SharedFiles.h"

#include "tests/alarmsvc/LogCapture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogTables.h"
#include "tests/support/MachineKey.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One alarm row as read back from the table, holding the key, the class, the outstanding count,
// whether the index and resolution columns are NULL, both time stamps and the text columns, so
// that a test can compare a stored row field by field.
struct STORED_ALARM
{
    int nPrimeKey = 0;
    int nClass = 0;
    int nOutstanding = 0;
    bool bIndexNull = false;
    bool bResolutionNull = false;
    TIMESTAMP_STRUCT timestamp{};
    TIMESTAMP_STRUCT processed{};
    QString strFrom, strTitle, strDescription, strStatus, strAssignedTo, strPriority;
    QString strDefinition, strLog, strMatchText;
};

// Every row of the table, by key.
std::vector<STORED_ALARM> ReadAlarms(CDatabase& db)
{
    std::vector<STORED_ALARM> alarms;
    CAlarmsRecordset recordset(&db);
    // Sorting by the key puts the vector in key order, so the tests can treat alarms[0] as the row
    // with key 1 and alarms[1] as the row with key 2.
    recordset.m_strSort = QStringLiteral("[FLD_PRIME_KEY]");
    // A forward-only cursor is enough because the loop reads each row once, from first to last.
    recordset.Open(CRecordset::forwardOnly);
    for (; !recordset.IsEOF(); recordset.MoveNext()) {
        STORED_ALARM alarm;
        alarm.nPrimeKey = recordset.m_FLD_PRIME_KEY;
        alarm.nClass = recordset.m_FLD_CLASS;
        alarm.nOutstanding = recordset.m_FLD_OUTSTANDING;
        // The NULL state is asked of the recordset because a NULL column and an empty or zero
        // value would look the same in the bound member.
        alarm.bIndexNull = recordset.IsFieldNull(&recordset.m_FLD_INDEX);
        alarm.bResolutionNull = recordset.IsFieldNull(&recordset.m_FLD_RESOLUTION);
        alarm.timestamp = recordset.m_FLD_TIMESTAMP;
        alarm.processed = recordset.m_FLD_PROCESSED;
        alarm.strFrom = recordset.m_FLD_FROM;
        alarm.strTitle = recordset.m_FLD_TITLE;
        alarm.strDescription = recordset.m_FLD_DESCRIPTION;
        alarm.strStatus = recordset.m_FLD_STATUS;
        alarm.strAssignedTo = recordset.m_FLD_ASSIGNED_TO;
        alarm.strPriority = recordset.m_FLD_PRIORITY;
        alarm.strDefinition = recordset.m_FLD_ALARM_DEFN;
        alarm.strLog = recordset.m_FLD_LOG;
        alarm.strMatchText = recordset.m_FLD_MATCH_TEXT;
        alarms.push_back(alarm);
    }
    return alarms;
}

// The number that a statement selects, such as a count.
class CNumberRecordset : public CRecordset
{
public:
    // m_nFields is 1 to match the single output column that DoFieldExchange binds. That column is
    // named "n", so every statement passed to SelectNumber must alias its value AS n.
    explicit CNumberRecordset(CDatabase* pDatabase) : CRecordset(pDatabase) { m_nFields = 1; }
    int m_nValue = 0;

protected:
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, QStringLiteral("n"), m_nValue);
    }
};

// Returns the value bound when the recordset opens, which is the first row. The statements used
// here are a COUNT, which gives one row even on an empty table, and a LENGTH over a table that
// holds exactly one row.
int SelectNumber(CDatabase& db, const QString& strSQL)
{
    CNumberRecordset recordset(&db);
    recordset.Open(CRecordset::forwardOnly, strSQL);
    return recordset.m_nValue;
}

// Keeps the lines that begin with strStart, in their original order. Each message log line begins
// with its level word, so a prefix such as "Warning" picks out the warnings.
QStringList FilterStart(const QStringList& astrLines, const QString& strStart)
{
    QStringList astrFound;
    for (const QString& strLine : astrLines) {
        if (strLine.startsWith(strStart))
            astrFound.append(strLine);
    }
    return astrFound;
}

// Takes the largest key from a stale reading the first time, as when another writer added a row
// between reading the largest key and adding.
class CStaleKeyDatabase : public CAlarmsDatabase
{
protected:
    // The first call answers 0, so the base class tries key 1 even though another object has
    // already stored row 1. Every later call reads the real largest key. The test expects the
    // collision to be logged once and the row to be stored under key 2.
    std::optional<int> ReadLargestPrimeKey(CDatabase& database) override
    {
        if (m_bStale) {
            m_bStale = false;
            return 0;
        }
        return CAlarmsDatabase::ReadLargestPrimeKey(database);
    }

private:
    // Starts true so that only the first read is stale. It is cleared before returning, so the
    // retry reads the table.
    bool m_bStale = true;
};

class CAlarmsDatabaseTest : public COdbcTest
{
protected:
    // Names the test's data source under the alarms key before any CAlarmsDatabase is made, and
    // fills in one syslog-class definition that most tests store unchanged.
    void SetUp() override
    {
        COdbcTest::SetUp();
        m_registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                        QString::fromUtf16(ALARMS_VOLATILE_KEY));
        m_registry.SetString(QString::fromUtf16(ALARM_DATABASE_DSN_VALUE), m_strDsn, TRUE);
        m_definition.m_nClass = ALARM_CLASS_SYSLOG;
        m_definition.m_strTitle = QStringLiteral("Link down");
        m_definition.m_strDescription = QStringLiteral("A switch port went down");
        m_definition.m_strAssignee = QStringLiteral("network team");
        m_definition.m_strPriority = QStringLiteral("High");
        m_definition.m_astrActions = {QStringLiteral("0:ops@example.net")};
        m_definition.m_astrCriteria = {QStringLiteral("201:0:down")};
    }

    // An ASSERT inside a helper returns only from the helper. The failure is still recorded, and
    // the printed message log gives the reason, but the calling test body carries on.
    void CheckStructure()
    {
        CAlarmsDatabase db;
        ASSERT_TRUE(db.CheckStructure(m_strDsn)) << db.GetMessageLog().join(u'\n').toStdString();
    }

    // The fake clock fixes the time stamped on each alarm. The row test expects exactly this
    // instant back in both time stamp columns.
    CFakeClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
    CLogCapture m_log;
    CRegistry& m_registry = *CRegistry::GetInstance();
    CAlarmDefinition m_definition;
    // Fields and values pair by position. FLD_NOT_A_FIELD is expected to be left out of the match
    // text, and the CR LF and the LF inside the message are expected to come back as single CRs.
    QStringList m_astrFields{"FLD_RECEIVED_NAME", "FLD_MESSAGE", "FLD_NOT_A_FIELD", "FLD_SEVERITY"};
    QStringList m_astrValues{"switch-7", "port 3\r\nis\ndown", "ignored", "Error"};
};

} // namespace

// On a source without the table, the check logs the table as missing, creates it and ends with the
// success line and the separator line.
TEST_P(CAlarmsDatabaseTest, TheCheckMakesTheTableOnceWithTheIndexesNumberedByPosition)
{
    CAlarmsDatabase db;
    EXPECT_TRUE(db.CheckStructure(m_strDsn));
    const QStringList& astrLog = db.GetMessageLog();
    EXPECT_EQ(astrLog.front(), "OK Checking ODBC DSN \"" + m_strDsn + "\" database structure...");
    EXPECT_EQ(astrLog.value(1), QStringLiteral("Warning Table TBL_ALARMS_005 not defined"));
    // mid(size - 2) takes the last two log lines, which must be the success line and then the
    // separator.
    EXPECT_EQ(astrLog.mid(astrLog.size() - 2), (QStringList{"OK Database structure is correct", "OK ---"}));

    QStringList astrColumns;
    for (const auto& [strColumn, strType] : LogTables::Columns(Db(), TBL_ALARMS_005))
        astrColumns.append(strColumn);
    QStringList astrExpected;
    for (const SchemaRow& row : ALARMS_SCHEMA)
        astrExpected.append(row.strColumn.toString().toLower());
    // The names read back are in lower case, so the schema names are lowered before the
    // comparison. The column order must match ALARMS_SCHEMA exactly.
    EXPECT_EQ(astrColumns, astrExpected);
    // The three-digit suffix is the column's position in ALARMS_SCHEMA, counted from 0, so
    // _idx_006 indexes the seventh column. Filtering on "_idx_" keeps only the indexes named this
    // way.
    EXPECT_EQ(LogTables::Indexes(Db(), TBL_ALARMS_005).filter(QStringLiteral("_idx_")),
              (QStringList{"tbl_alarms_005_idx_000", "tbl_alarms_005_idx_001", "tbl_alarms_005_idx_006",
                           "tbl_alarms_005_idx_007", "tbl_alarms_005_idx_013", "tbl_alarms_005_idx_015",
                           "tbl_alarms_005_idx_016", "tbl_alarms_005_idx_017"}));

    // The lines reach the service log too: OK lines as Info, warnings and errors as Error.
    const QStringList astrService = m_log.Texts();
    EXPECT_TRUE(astrService.contains("Info:  Checking ODBC DSN \"" + m_strDsn + "\" database structure..."));
    EXPECT_TRUE(astrService.contains(QStringLiteral("Error: Table TBL_ALARMS_005 not defined")));

    // An existing table is left as it is.
    CAlarmsDatabase again;
    EXPECT_TRUE(again.CheckStructure(m_strDsn));
    EXPECT_TRUE(FilterStart(again.GetMessageLog(), QStringLiteral("Warning")).isEmpty());
}

TEST_P(CAlarmsDatabaseTest, AnAlarmRowHoldsTheDefinitionTheRecordAndTheLog)
{
    CheckStructure();
    CAlarmsDatabase db;
    // The empty middle line is expected to survive as an empty line between two LFs in FLD_LOG.
    const QStringList astrLog{"Created ....: now", "", "Action .....: E-Mail"};
    ASSERT_TRUE(db.AddAlarm(m_definition, m_astrFields, m_astrValues, astrLog, QStringLiteral("Open")));
    m_clock.AdvanceSeconds(61);
    // The second alarm has only a message field and no log lines. Its key and its empty From are
    // checked below.
    ASSERT_TRUE(db.AddAlarm(m_definition, {"FLD_MESSAGE"}, {"down again"}, {}, QStringLiteral("Open")));

    const std::vector<STORED_ALARM> alarms = ReadAlarms(Db());
    ASSERT_EQ(alarms.size(), 2u);
    const STORED_ALARM& first = alarms[0];
    EXPECT_EQ(first.nPrimeKey, 1);
    EXPECT_EQ(first.nClass, ALARM_CLASS_SYSLOG);
    EXPECT_EQ(first.nOutstanding, 1);
    EXPECT_EQ(first.strStatus, QStringLiteral("Open"));
    EXPECT_EQ(first.strTitle, QStringLiteral("Link down"));
    EXPECT_EQ(first.strDescription, QStringLiteral("A switch port went down"));
    EXPECT_EQ(first.strAssignedTo, QStringLiteral("network team"));
    EXPECT_EQ(first.strPriority, QStringLiteral("High"));
    EXPECT_EQ(first.strFrom, QStringLiteral("switch-7"));
    // Line breaks inside a value become single CRs; fields without a display name are left out.
    EXPECT_EQ(first.strMatchText,
              QStringLiteral("From = switch-7\nMessage = port 3\ris\rdown\nSeverity = Error"));
    EXPECT_EQ(first.strLog, QStringLiteral("Created ....: now\n\nAction .....: E-Mail"));
    // The expected definition text comes from formatting a collection that holds one copy of
    // m_definition, with the lines joined by LF as in the stored column.
    QStringList astrDefinition;
    {
        CAlarmDefinitions definitions;
        // Add takes ownership through a unique_ptr, and m_definition belongs to the fixture, so a
        // fresh copy is handed over.
        auto pCopy = std::make_unique<CAlarmDefinition>();
        pCopy->Copy(m_definition);
        definitions.Add(std::move(pCopy));
        definitions.Format(astrDefinition);
    }
    EXPECT_EQ(first.strDefinition, astrDefinition.join(u'\n'));
    EXPECT_TRUE(first.bIndexNull);
    EXPECT_TRUE(first.bResolutionNull);
    // The fields are year, month, day, hour, minute, second and fraction. This is the clock's time
    // before the 61-second advance, which belongs to the first alarm.
    const TIMESTAMP_STRUCT added{2026, 3, 4, 5, 6, 7, 0};
    EXPECT_EQ(first.timestamp, added);
    EXPECT_EQ(first.processed, added);

    EXPECT_EQ(alarms[1].nPrimeKey, 2);
    EXPECT_EQ(alarms[1].strFrom, QString()) << "a record without a From field";
    // Neither alarm is expected to set an expiry or a repeat, so both rows must match this count.
    EXPECT_EQ(SelectNumber(Db(), QStringLiteral("SELECT COUNT(*) AS n FROM TBL_ALARMS_005 "
                                                "WHERE FLD_EXPIRES IS NULL AND FLD_REPEAT IS NULL")),
              2);
    // The registry keeps the last key used, which is 2 after two rows.
    EXPECT_EQ(m_registry.GetDWORD(QString::fromUtf16(ALARM_LAST_PRIME_KEY_VALUE), 0), 2u);
}

// Each of these texts is cut to 255 characters. The title has 254 'T's and then a surrogate pair
// at characters 255 and 256, so cutting at 255 would split the pair. The whole pair is dropped
// instead, which leaves 254 characters.
TEST_P(CAlarmsDatabaseTest, TextsLongerThanTheirColumnsAreCutAndTheAlarmIsStored)
{
    CheckStructure();
    // A pair of surrogates across the 255th character is not split.
    m_definition.m_strTitle = QString(254, u'T') + QStringLiteral("\U0001F525") + QString(50, u'x');
    m_definition.m_strDescription = QString(400, u'D');
    m_definition.m_strAssignee = QString(256, u'A');
    CAlarmsDatabase db;
    ASSERT_TRUE(db.AddAlarm(m_definition, {"FLD_RECEIVED_NAME", "FLD_MESSAGE"},
                            {QString(300, u'f'), QString(70000, u'm')}, {}, QStringLiteral("Open")))
        << db.GetMessageLog().join(u'\n').toStdString();
    const std::vector<STORED_ALARM> alarms = ReadAlarms(Db());
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].strTitle, QString(254, u'T'));
    EXPECT_EQ(alarms[0].strDescription, QString(255, u'D'));
    EXPECT_EQ(alarms[0].strAssignedTo, QString(255, u'A'));
    EXPECT_EQ(alarms[0].strFrom, QString(255, u'f'));
    // The match text is not cut: 7 ("From = ") + 300 + 11 ("\nMessage = ") + 70000 = 70318
    // characters.
    EXPECT_EQ(SelectNumber(Db(), QStringLiteral("SELECT LENGTH(FLD_MATCH_TEXT) AS n FROM TBL_ALARMS_005")),
              static_cast<int>(QStringLiteral("From = ").size() + 300 +
                               QStringLiteral("\nMessage = ").size() + 70000));
}

// The first object stores row 1. The second object is told the largest key is 0, so it tries key
// 1. It must log exactly one warning and store its row under key 2.
TEST_P(CAlarmsDatabaseTest, AKeyTakenBetweenReadingAndAddingIsRetriedWithTheNextOne)
{
    CheckStructure();
    CAlarmsDatabase first;
    ASSERT_TRUE(first.AddAlarm(m_definition, m_astrFields, m_astrValues, {}, QStringLiteral("Open")));
    CStaleKeyDatabase second;
    ASSERT_TRUE(second.AddAlarm(m_definition, m_astrFields, m_astrValues, {}, QStringLiteral("Open")));
    EXPECT_EQ(FilterStart(second.GetMessageLog(), QStringLiteral("Warning")),
              QStringList{"Warning Prime key 1 of TBL_ALARMS_005 was taken meanwhile - trying the next one"});
    const std::vector<STORED_ALARM> alarms = ReadAlarms(Db());
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[1].nPrimeKey, 2);
}

// Trace: "First" takes key 1. Rows 2 and 3 are added directly, so the remembered next key 2 is
// taken, the largest key is read again and "Second" gets key 4 with one warning. "Third" and
// "Fourth" get keys 5 and 6. Row 7 is added directly, so "Fifth" collides inside a batch and gets
// key 8, and "Sixth" gets key 9. Only the collision at key 2 is expected to log a "Warning Prime
// key" line.
TEST_P(CAlarmsDatabaseTest, TheKnownKeyMovesOnPastRowsThatAnotherWriterAdded)
{
    CheckStructure();
    CAlarmsDatabase db;
    const auto add = [&](const char* pTitle) {
        m_definition.m_strTitle = QString::fromLatin1(pTitle);
        return db.AddAlarm(m_definition, m_astrFields, m_astrValues, {}, QStringLiteral("Open"));
    };
    // The alarm-editing program, or a second service on the same data source.
    const auto addElsewhere = [&](int nKey) {
        // The insert goes through the test's own connection with only a key and a title, so the
        // object's remembered key does not move.
        Db().ExecuteSQL(
            QStringLiteral("INSERT INTO TBL_ALARMS_005 (FLD_PRIME_KEY, FLD_TITLE) VALUES (%1, 'Elsewhere')")
                .arg(nKey));
    };
    ASSERT_TRUE(add("First"));
    addElsewhere(2);
    addElsewhere(3);
    // The key known after the first row is taken: the largest is read again.
    ASSERT_TRUE(add("Second"));
    db.BeginBatch();
    ASSERT_TRUE(add("Third"));
    ASSERT_TRUE(add("Fourth"));
    db.EndBatch();
    addElsewhere(7);
    // Taken inside a batch: its transaction is given up and the row stored on its own.
    db.BeginBatch();
    ASSERT_TRUE(add("Fifth"));
    ASSERT_TRUE(add("Sixth"));
    db.EndBatch();
    // An empty result means that neither batch dropped an alarm when its transaction was given up.
    EXPECT_TRUE(db.TakeLostAlarms().isEmpty());

    QStringList astrRows;
    for (const STORED_ALARM& alarm : ReadAlarms(Db()))
        astrRows.append(QStringLiteral("%1 %2").arg(alarm.nPrimeKey).arg(alarm.strTitle));
    EXPECT_EQ(astrRows, (QStringList{"1 First", "2 Elsewhere", "3 Elsewhere", "4 Second", "5 Third",
                                     "6 Fourth", "7 Elsewhere", "8 Fifth", "9 Sixth"}));
    EXPECT_EQ(FilterStart(db.GetMessageLog(), QStringLiteral("Warning Prime key")),
              QStringList{"Warning Prime key 2 of TBL_ALARMS_005 was taken meanwhile - trying the next one"});
    // The last key used, 9, is written back to the registry.
    EXPECT_EQ(m_registry.GetDWORD(QString::fromUtf16(ALARM_LAST_PRIME_KEY_VALUE), 0), 9u);
}

TEST_P(CAlarmsDatabaseTest, AConnectionLostBetweenAlarmsCostsNoAlarm)
{
    // The terminate statement below uses PostgreSQL catalog functions, so it only runs on that
    // backend.
    if (!IsPg())
        GTEST_SKIP() << "an embedded database has no connection to lose";
    CheckStructure();
    CAlarmsDatabase db;
    // As a restarted server or a dropped network connection would: the kept connection ends.
    const auto endConnection = [&] {
        // Every other backend on the current database is ended, including the connection that db
        // keeps open. pid <> pg_backend_pid() spares the test's own connection so that it can
        // still count the rows.
        Db().ExecuteSQL(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    };
    ASSERT_TRUE(db.AddAlarm(m_definition, m_astrFields, m_astrValues, {}, QStringLiteral("Open")));
    endConnection();
    EXPECT_TRUE(db.AddAlarm(m_definition, m_astrFields, m_astrValues, {}, QStringLiteral("Open")))
        << db.GetMessageLog().join(u'\n').toStdString();
    endConnection();
    db.BeginBatch();
    // Both alarms in a batch must also be stored after the connection was lost, for a total of 4
    // rows.
    EXPECT_TRUE(db.AddAlarm(m_definition, m_astrFields, m_astrValues, {}, QStringLiteral("Open")));
    EXPECT_TRUE(db.AddAlarm(m_definition, m_astrFields, m_astrValues, {}, QStringLiteral("Open")));
    db.EndBatch();
    EXPECT_TRUE(db.TakeLostAlarms().isEmpty());
    EXPECT_EQ(SelectNumber(Db(), QStringLiteral("SELECT COUNT(*) AS n FROM TBL_ALARMS_005")), 4);
}

TARVEX_INSTANTIATE_ODBC_TEST(CAlarmsDatabaseTest);

// No DSN is set in the registry here, so GetAlarmDatabaseDsn must give the default name.
// CheckStructure is expected to add that system DSN. A separate connection opened by the name then
// reads the row that AddAlarm stored under key 1.
TEST(AlarmsDatabaseSqlite, AMissingDataSourceIsCreatedUnderTheDefaultName)
{
    CLogCapture log;
    CRegistry& registry = *CRegistry::GetInstance();
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                  QString::fromUtf16(ALARMS_VOLATILE_KEY));
    const QString strDsn = GetAlarmDatabaseDsn();
    ASSERT_EQ(strDsn, QStringLiteral("Tarvex Alarms Database"));
    // The DSN must not exist beforehand, so the test proves that it is created and not reused.
    ASSERT_FALSE(CAlarmsDatabase::DSNExists(strDsn));
    CAlarmsDatabase db;
    EXPECT_TRUE(db.CheckStructure(strDsn));
    EXPECT_TRUE(CAlarmsDatabase::DSNExists(strDsn));
    EXPECT_TRUE(db.GetMessageLog().contains(
        QStringLiteral("OK System DSN \"Tarvex Alarms Database\" successfully added.")));

    CAlarmDefinition definition;
    definition.m_strTitle = QStringLiteral("First");
    EXPECT_TRUE(db.AddAlarm(definition, {"FLD_TEXT"}, {"x"}, {}, QStringLiteral("Open")));
    CDatabase connection;
    connection.OpenEx(QStringLiteral("DSN=Tarvex Alarms Database;"), CDatabase::noOdbcDialog);
    EXPECT_EQ(ReadAlarms(connection).at(0).nPrimeKey, 1);
}

// The common data folder is made writable by everybody and owned by another account.
// CheckStructure must then create neither the DSN nor its .sqlite file, and it must log exactly
// one "not created" error naming the folder. Two message forms are accepted because the ownership
// is arranged differently for root and for an ordinary user.
TEST(AlarmsDatabaseSqlite, NoDataSourceIsCreatedInAFolderThatOthersMayWrite)
{
    CLogCapture log;
    CAppPaths& paths = CAppPaths::GetInstance();
    paths.CreateCommonDataFolder();
    const QString strFolder = QDir::cleanPath(paths.GetCommonDataFolder());
    const QByteArray folder = QFile::encodeName(strFolder);
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    // Given to "nobody" by root; an ordinary user makes the service take another account instead.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
    } else {
        // An ordinary user cannot hand the folder to another user, so the service is told that its
        // own account has a different uid. That makes the folder appear to belong to someone else.
        SharedFiles::SetOwnAccountForTests(::geteuid() + 1);
    }

    const QString strDsn = QStringLiteral("Tarvex Alarms Refused");
    CAlarmsDatabase db;
    EXPECT_FALSE(db.CheckStructure(strDsn));
    EXPECT_FALSE(CAlarmsDatabase::DSNExists(strDsn));
    EXPECT_FALSE(QFile::exists(strFolder + "/" + strDsn + ".sqlite"));
    const QStringList astrRefused =
        FilterStart(db.GetMessageLog(), "Error ODBC DSN \"" + strDsn + "\" not created: ");
    ASSERT_EQ(astrRefused.size(), 1) << db.GetMessageLog().join(u'\n').toStdString();
    EXPECT_TRUE(astrRefused[0].endsWith(": " + strFolder + " may be written by everybody") ||
                astrRefused[0].contains(strFolder + " may be written by everybody and belongs to user 65534"))
        << astrRefused[0].toStdString();

    // Restores the account override, the owner and mode 0755, so that later tests can use the
    // folder.
    SharedFiles::SetOwnAccountForTests(std::nullopt);
    ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
}

// An unreachable source must fail CHECK_ATTEMPTS times. Each attempt logs the open error and the
// connect string with PWD masked as ***.
TEST(AlarmsDatabaseSqlite, ADatabaseThatNeverOpensIsTriedFiveTimesWithoutShowingItsPassword)
{
    CLogCapture log;
    CRegistry& registry = *CRegistry::GetInstance();
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                  QString::fromUtf16(ALARMS_VOLATILE_KEY));
    const QString strDsn = TestDataSources::AddUnreachable();
    registry.SetString(QString::fromUtf16(ALARM_DATABASE_DSN_VALUE), strDsn, TRUE);
    CDSNParameters::Get()->SetParameters(strDsn, QStringLiteral("UID=alarms;PWD=s3cret;"));

    CAlarmsDatabase db;
    EXPECT_FALSE(db.CheckStructure(strDsn));
    const QStringList& astrLog = db.GetMessageLog();
    EXPECT_EQ(astrLog.count(QStringLiteral("Error Error opening database")), CAlarmsDatabase::CHECK_ATTEMPTS);
    EXPECT_EQ(FilterStart(astrLog, QStringLiteral("Error Connect ..: "))
                  .count("Error Connect ..: DSN=" + strDsn + ";UID=alarms;PWD=***;"),
              CAlarmsDatabase::CHECK_ATTEMPTS);
    EXPECT_FALSE(astrLog.contains(QStringLiteral("OK Database structure is correct")));

    CAlarmDefinition definition;
    EXPECT_FALSE(db.AddAlarm(definition, {"FLD_TEXT"}, {"x"}, {}, QStringLiteral("Open")));
    // AddAlarm makes a single attempt, logged as one open error that ends with a reason after the
    // colon.
    EXPECT_EQ(FilterStart(db.GetMessageLog(), QStringLiteral("Error Error opening database: ")).size(), 1);
    // The password must appear in neither the message log nor the service log.
    EXPECT_FALSE(db.GetMessageLog().join(u'\n').contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(log.Texts().join(u'\n').contains(QStringLiteral("s3cret")));
}

// Connection parameters that the machine key no longer opens are logged with the reason, and the
// alarms database is not opened without them: no connect string goes out in their place.
TEST(AlarmsDatabaseSqlite, ConnectionParametersThatCannotBeReadKeepTheDatabaseClosed)
{
    // The parameters are saved under the product key and then the machine key is replaced, so they
    // can no longer be unprotected. Loading must then fail and log the reason.
    CLogCapture log;
    CRegistry& registry = *CRegistry::GetInstance();
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                  QString::fromUtf16(ALARMS_VOLATILE_KEY));
    const QString strDsn = TestDataSources::Add(TestDataSources::Backend::Sqlite);
    registry.SetString(QString::fromUtf16(ALARM_DATABASE_DSN_VALUE), strDsn, TRUE);
    CRegistry product;
    product.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QString());
    CDSNParameters saved(&product);
    saved.SetParameters(strDsn, QStringLiteral("UID=alarms;PWD=Alarm-Dsn-4711;"));
    ASSERT_TRUE(saved.Save());
    ReplaceMachineKey();

    EXPECT_FALSE(CAlarmsDatabase::LoadDSNParameters());
    const QString SAID = QStringLiteral("the connection parameters cannot be read - DSN Parameters is not a "
                                        "protected value of this machine (The data is invalid.)");
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("Error: ") + SAID))
        << log.Texts().join(u'\n').toStdString();
    {
        // The opener records every open and every connect string made while it exists. None may
        // occur while the parameters are unreadable.
        CScriptedOpener opener(0);
        CAlarmsDatabase db;
        EXPECT_FALSE(db.CheckStructure(strDsn));
        CAlarmDefinition definition;
        EXPECT_FALSE(db.AddAlarm(definition, {"FLD_TEXT"}, {"x"}, {}, QStringLiteral("Open")));
        EXPECT_EQ(opener.Opens(), 0) << opener.ConnectStrings().join(u'\n').toStdString();
        // Two matching lines are expected, one from CheckStructure and one from AddAlarm.
        EXPECT_EQ(FilterStart(db.GetMessageLog(), QStringLiteral("Error ODBC DSN \"") + strDsn +
                                                      QStringLiteral("\" not opened: ") + SAID)
                      .size(),
                  2)
            << db.GetMessageLog().join(u'\n').toStdString();
    }

    // Once the value is gone, nothing stands in the way.
    CRegKey key;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    ASSERT_EQ(key.DeleteValue(u"DSN Parameters"), ERROR_SUCCESS);
    // With no stored value there is still nothing to load, but GetReadError must be empty, so no
    // read error is left to keep the database closed.
    EXPECT_FALSE(CAlarmsDatabase::LoadDSNParameters());
    EXPECT_EQ(CDSNParameters::Get()->GetReadError(), QString());
}
