/*
 * Drives CLogDatabase's adding of log records into the five log tables on each ODBC backend. Three
 * effects are checked: the rows stored, the last key written to the registry under the data
 * source's name, and the alarm records that the row forwarder sends to a fake alarms listener.
 * SetUp creates the tables, opens the product key's store, resets the alarm sender, hooks the
 * forwarder into CLogDatabase and points the alarms port at the listener; TearDown unhooks the
 * forwarder. Adds come either as Begin/Add/End, optionally wrapped in BeginTrans/CommitTrans, or
 * as one-shot AddRecord calls. The locale is en_US so that dates compare as text.
 */
#include "console/database/LogDatabase.h"

#include "Common/Format.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/admin/alarms/AlarmRowForwarder.h"
#include "console/admin/alarms/AlarmSender.h"
#include "console/database/DSNParameters.h"
#include "console/database/ValueNames.h"
#include "platform/registry/RegKey.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeAlarmListener.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// WHEN and LATER differ in day, hour and AM/PM, so a date field sent or stored in the wrong place
// shows up.
const COleDateTime WHEN(2024, 5, 5, 18, 7, 9);
const COleDateTime LATER(2024, 5, 6, 9, 30, 0);
// WHEN and LATER as the alarm records show them (en_US).
const QString WHEN_TEXT = QStringLiteral("5/5/2024 6:07:09 PM");
const QString LATER_TEXT = QStringLiteral("5/6/2024 9:30:00 AM");

// "FIELD=name" and "VALUE=value" for each pair.
QStringList Pairs(std::initializer_list<std::pair<const char*, QString>> pairs)
{
    // The lines alternate in the order given, which is the order in which the records must send
    // their fields.
    QStringList astrLines;
    for (const auto& [pszField, strValue] : pairs) {
        astrLines.append(QStringLiteral("FIELD=") + QString::fromLatin1(pszField));
        astrLines.append(QStringLiteral("VALUE=") + strValue);
    }
    return astrLines;
}

// The FIELD and VALUE lines of a record, in order.
QStringList FieldLines(const QStringList& astrRecord)
{
    // Lines such as the CLASS line are dropped, so only the fields and their order are compared.
    QStringList astrLines;
    for (const QString& strLine : astrRecord) {
        if (strLine.startsWith(QStringLiteral("FIELD=")) || strLine.startsWith(QStringLiteral("VALUE=")))
            astrLines.append(strLine);
    }
    return astrLines;
}

// The value that the record carries for a field.
QString Value(const QStringList& astrRecord, const QString& strField)
{
    const qsizetype i = astrRecord.indexOf(QStringLiteral("FIELD=") + strField);
    return i < 0 || i + 1 >= astrRecord.size() ? QStringLiteral("<none>") : astrRecord[i + 1].mid(6);
}

class CLogDatabaseAddTest : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        // Stops setting up when the base skipped this backend or failed, since there is then no
        // database to create tables in.
        if (IsSkipped() || HasFatalFailure())
            return;
        LogTables::Create(Db());
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // The driver left to PostgreSQL's own way, where the first statement that fails ends the
        // transaction, rather than undoing each failed statement by itself.
        if (IsPg())
            CDSNParameters::Get()->SetParameters(m_strDsn, QStringLiteral("Protocol=7.4-0"));
        CAlarmSender::ResetConnection();
        CLogDatabase::SetRowForwarder(&m_forwarder);
        // The listener is started before the alarms store is written, so that the port written is
        // the one the listener got.
        ASSERT_TRUE(m_listener.Start());
        CRegistry alarms;
        alarms.Open(CRegKey::LocalMachine(), QString::fromUtf16(ALARMS_KEY),
                    QString::fromUtf16(ALARMS_VOLATILE_KEY));
        // The alarms store is opened on its own key and volatile key, separate from the product
        // key's store used by the settings.
        alarms.SetString("AlarmPort", Format("%u", m_listener.Port()), TRUE);
    }
    void TearDown() override
    {
        CLogDatabase::SetRowForwarder(nullptr);
        CAlarmSender::ResetConnection();
    }

    // Numbers of the rows of a table, by key.
    QList<QList<int>> Rows(QStringView strTable, const QString& strColumns, int nColumns)
    {
        // Numbers reads nColumns integers from each row. Ordering by key makes the comparison
        // independent of storage order.
        return LogTables::Numbers(
            Db(), Format("SELECT %s FROM %s ORDER BY FLD_PRIME_KEY", strColumns, strTable), nColumns);
    }
    QList<int> Keys(QStringView strTable)
    {
        QList<int> anKeys;
        for (const QList<int>& row : Rows(strTable, QStringLiteral("FLD_PRIME_KEY"), 1))
            anKeys.append(row[0]);
        return anKeys;
    }
    DWORD LastKeyValue(const QString& strSuffix)
    {
        // The fallback 0xFFFFFFFF marks a last key that was never written, which the
        // unreadable-key test expects to find.
        return CRegistry::GetInstance()->GetDWORD(m_strDsn + strSuffix, 0xFFFFFFFF);
    }
    // The lines that the database object wrote, without the alarm sender's.
    static bool HasLine(const CLogDatabase& db, const QString& strLine)
    {
        // Matches a whole line exactly, so a line with extra text does not count.
        return db.GetMessageLog().contains(strLine);
    }

    // Declared first, the locale scope is built before the other members and removed after them.
    const CLocaleScope m_locale{QStringLiteral("en_US")};
    CFakeClock m_clock;
    CCapturedLog m_log;
    CFakeAlarmListener m_listener;
    CAlarmRowForwarder m_forwarder;
};

// ---- Keys ----------------------------------------------------------------------------------------

TEST_P(CLogDatabaseAddTest, KeysFollowTheLargestKeyAndTheLastKeyIsRecorded)
{
    // Keys 7 and 41 with a gap: the next key follows the largest key, not the count of rows.
    Db().ExecuteSQL(QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY) VALUES (7)"));
    Db().ExecuteSQL(QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY) VALUES (41)"));

    CLogDatabase db;
    // Begin returns the largest key in the table; callers add one to it themselves for each row.
    const int nLargest = db.BeginAddSyslog(m_strDsn, 0);
    EXPECT_EQ(nLargest, 41);
    EXPECT_EQ(db.BeginAddALL(m_strDsn, 0), 0); // an empty table; the Syslog table stays open
    db.BeginTransSyslog();
    CLogRecordSyslog syslog;
    CLogRecordALL all;
    EXPECT_EQ(db.AddSyslog(syslog, nLargest + 1), 42);
    EXPECT_EQ(db.AddALL(all, 1), 1);
    EXPECT_EQ(db.AddSyslog(syslog, nLargest + 2), 43);
    EXPECT_TRUE(db.CommitTransSyslog());
    db.EndAddSyslog();

    EXPECT_EQ(Keys(TAB_SYSLOG_001), (QList<int>{7, 41, 42, 43}));
    EXPECT_EQ(Keys(TAB_ALL_999), (QList<int>{1}));
    // The last keys are stored under the data source name plus "::<table>::PrimeKey": here 43 for
    // the syslog table and 1 for TAB_ALL_999.
    EXPECT_EQ(LastKeyValue(QStringLiteral("::Syslog::PrimeKey")), 43u);
    EXPECT_EQ(LastKeyValue(QStringLiteral("::ALL::PrimeKey")), 1u);
    // In the product key itself, not in its volatile subkey.
    EXPECT_EQ(CRegistry::GetInstance()->GetVolatileDWORD(m_strDsn + "::Syslog::PrimeKey", 0), 0u);
    // Three rows were stored in all, so three alarm frames were sent in the order of the adds; the
    // third is syslog key 43.
    ASSERT_TRUE(m_listener.WaitForFrames(3));
    EXPECT_EQ(Value(m_listener.Records()[2], QStringLiteral("FLD_PRIME_KEY")), "43");
    for (const QString& strLine : db.GetMessageLog())
        EXPECT_FALSE(strLine.startsWith(QStringLiteral("Error"))) << strLine.toStdString();

    // The one-shot add: begin, the largest key plus one, end.
    CLogRecordWindows windows;
    // Each one-shot add reads the largest key again, so two calls in a row give 1 and then 2.
    EXPECT_EQ(db.AddRecordWindows(m_strDsn, windows), 1);
    EXPECT_EQ(db.AddRecordWindows(m_strDsn, windows), 2);
    EXPECT_EQ(Keys(TAB_WINDOWS_001), (QList<int>{1, 2}));
    EXPECT_EQ(LastKeyValue(QStringLiteral("::Windows::PrimeKey")), 2u);

    // Outside a transaction each stored row writes its last key at once, though the add is never
    // ended and the object lives on.
    const int nOpenVMS = db.BeginAddOpenVMS(m_strDsn, 0);
    CLogRecordOpenVMS vms;
    EXPECT_EQ(db.AddOpenVMS(vms, nOpenVMS + 1), 1);
    EXPECT_EQ(LastKeyValue(QStringLiteral("::VMS::PrimeKey")), 1u);
    EXPECT_EQ(db.AddOpenVMS(vms, nOpenVMS + 2), 2);
    EXPECT_EQ(LastKeyValue(QStringLiteral("::VMS::PrimeKey")), 2u);
}

TEST_P(CLogDatabaseAddTest, KeyTakenByAnotherWriterIsReplacedByAFreshOne)
{
    Db().ExecuteSQL(QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY) VALUES (41)"));

    CLogDatabase db;
    const int nLargest = db.BeginAddSyslog(m_strDsn, 0);
    ASSERT_EQ(nLargest, 41);
    db.BeginTransSyslog();
    // The collector service writes between the begin and the first add.
    Db().ExecuteSQL(
        QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY, FLD_PROCESS) VALUES (42, 'collector')"));

    CLogRecordSyslog record;
    record.GetProcess() = QStringLiteral("console");
    // Inside the transaction the rows wait and the add gives the key it was asked for.
    EXPECT_EQ(db.AddSyslog(record, nLargest + 1), 42);
    EXPECT_EQ(db.AddSyslog(record, nLargest + 2), 43);
    EXPECT_TRUE(db.CommitTransSyslog());
    db.EndAddSyslog();
    // At commit, key 42 is found taken and the row moves to 43. The next row asked for 43 and so
    // meets the first row.
    EXPECT_TRUE(HasLine(db, "Warning Key 42 of TAB_SYSLOG_001 is taken - the record is added as 43"));
    // A caller that counts on from its begin meets its own row, and moves on again.
    EXPECT_TRUE(HasLine(db, "Warning Key 43 of TAB_SYSLOG_001 is taken - the record is added as 44"));

    // The stored keys and the last key follow the keys the rows actually got. The alarms carry 43
    // and 44, not the 42 and 43 that were asked for.
    EXPECT_EQ(Keys(TAB_SYSLOG_001), (QList<int>{41, 42, 43, 44}));
    EXPECT_EQ(LastKeyValue(QStringLiteral("::Syslog::PrimeKey")), 44u);
    ASSERT_TRUE(m_listener.WaitForFrames(2));
    ASSERT_EQ(m_listener.Records().size(), 2);
    EXPECT_EQ(Value(m_listener.Records()[0], QStringLiteral("FLD_PRIME_KEY")), "43");
    EXPECT_EQ(Value(m_listener.Records()[1], QStringLiteral("FLD_PRIME_KEY")), "44");
    for (const QString& strLine : db.GetMessageLog())
        EXPECT_FALSE(strLine.startsWith(QStringLiteral("Error"))) << strLine.toStdString();

    // Without a transaction a row is stored at once, and the add gives the key it got.
    Db().ExecuteSQL(QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY) VALUES (45)"));
    ASSERT_EQ(db.BeginAddSyslog(m_strDsn, 0), 45);
    // Key 46 is taken after the begin read 45, so the add asked for 46 stores the row as 47.
    Db().ExecuteSQL(QStringLiteral("INSERT INTO TAB_SYSLOG_001 (FLD_PRIME_KEY) VALUES (46)"));
    EXPECT_EQ(db.AddSyslog(record, 46), 47);
    db.EndAddSyslog();
}

TEST_P(CLogDatabaseAddTest, RowThatFailsIsNotForwardedAndTheBatchGoesOn)
{
    // A second unique column: the row fails although its key is free.
    Db().ExecuteSQL(QStringLiteral("CREATE UNIQUE INDEX TEST_UNIQUE_LINK ON TAB_ALL_999 (FLD_RECORD_LINK)"));

    CLogDatabase db;
    ASSERT_EQ(db.BeginAddALL(m_strDsn, 0), 0);
    db.BeginTransALL();
    CLogRecordALL record;
    record.GetRecordLink() = QStringLiteral("first");
    db.AddALL(record, 1);
    db.AddALL(record, 2); // the same link again
    record.GetRecordLink() = QStringLiteral("third");
    db.AddALL(record, 3);
    EXPECT_TRUE(db.CommitTransALL());
    db.EndAddALL();

    // The rows before and after the failed one are committed.
    EXPECT_EQ(Keys(TAB_ALL_999), (QList<int>{1, 3}));
    // The error lines name the action and the table but not the data source, unlike the
    // largest-key error below, which also names the data source.
    EXPECT_TRUE(HasLine(db, "Error Action .........: Adding record"));
    EXPECT_TRUE(HasLine(db, "Error Table ..........: TAB_ALL_999"));
    EXPECT_FALSE(HasLine(db, "Error DSN ............: " + m_strDsn));
    ASSERT_TRUE(m_listener.WaitForFrames(2));
    ASSERT_EQ(m_listener.Records().size(), 2);
    // Only the stored rows are forwarded: "first" and "third".
    EXPECT_EQ(Value(m_listener.Records()[0], QStringLiteral("FLD_RECORD_LINK")), "first");
    EXPECT_EQ(Value(m_listener.Records()[1], QStringLiteral("FLD_RECORD_LINK")), "third");
    // The last key is 3, the last row stored, not 2, the row that failed.
    EXPECT_EQ(LastKeyValue(QStringLiteral("::ALL::PrimeKey")), 3u);
}

TEST_P(CLogDatabaseAddTest, BatchOfManyStatementsKeepsEveryGoodRowAndTheOrderOfTheAlarms)
{
    // As the event-log poll adds: a Windows row, then its summary row, record after record.
    Db().ExecuteSQL(QStringLiteral("CREATE UNIQUE INDEX TEST_UNIQUE_LINK ON TAB_ALL_999 (FLD_RECORD_LINK)"));
    // Record 137 is the bad one: its summary row repeats record 136's link.
    constexpr int RECORDS = 260; // several statements' worth of each kind
    constexpr int BAD_RECORD = 137;

    CLogDatabase db;
    ASSERT_EQ(db.BeginAddWindows(m_strDsn, 0), 0);
    ASSERT_EQ(db.BeginAddALL(m_strDsn, 0), 0);
    db.BeginTransWindows();
    CLogRecordWindows windows;
    CLogRecordALL all;
    // Windows rows and ALL rows are added alternately inside the Windows transaction, as the
    // event-log poll adds them.
    for (int i = 1; i <= RECORDS; ++i) {
        windows.GetRecordNumber() = i;
        db.AddWindows(windows, i);
        // The bad record's summary repeats the link of the one before it.
        all.GetRecordLink() = Format("link %d", i == BAD_RECORD ? i - 1 : i);
        db.AddALL(all, i);
    }
    EXPECT_TRUE(db.CommitTransWindows());
    db.EndAddWindows();

    QList<int> anKeys;
    for (int i = 1; i <= RECORDS; ++i)
        anKeys.append(i);
    EXPECT_EQ(Keys(TAB_WINDOWS_001), anKeys);
    anKeys.removeOne(BAD_RECORD);
    EXPECT_EQ(Keys(TAB_ALL_999), anKeys);
    EXPECT_TRUE(HasLine(db, "Error Table ..........: TAB_ALL_999"));

    // 2 × 260 − 1 = 519 frames: every Windows row, plus every ALL row but the refused one.
    ASSERT_TRUE(m_listener.WaitForFrames(2 * RECORDS - 1));
    QStringList astrOrder, astrExpected;
    for (const QStringList& astrRecord : m_listener.Records()) {
        const QString strKey = Value(astrRecord, QStringLiteral("FLD_PRIME_KEY"));
        astrOrder.append((Value(astrRecord, QStringLiteral("FLD_LOGFILE")) == "<none>" ? "A" : "W") + strKey);
    }
    for (int i = 1; i <= RECORDS; ++i) {
        astrExpected.append(Format("W%d", i));
        if (i != BAD_RECORD)
            astrExpected.append(Format("A%d", i));
    }
    EXPECT_EQ(astrOrder, astrExpected);
    // The last ALL key is 260, the last row of the batch, even though row 137 failed.
    EXPECT_EQ(LastKeyValue(QStringLiteral("::ALL::PrimeKey")), static_cast<DWORD>(RECORDS));
}

TEST_P(CLogDatabaseAddTest, BatchesBeyondTheRowsThatWaitKeepEveryGoodRowAndTheOrderOfTheAlarms)
{
    // More rows than wait at once: the batches go one after another (on PostgreSQL's client library
    // each while the next is added), with a refused row in the first and in the third.
    Db().ExecuteSQL(QStringLiteral("CREATE UNIQUE INDEX TEST_UNIQUE_LINK ON TAB_ALL_999 (FLD_RECORD_LINK)"));
    // Two full batches of PENDING_ROWS_MAX rows plus 500 more.
    constexpr int ROWS = 2 * CLogDatabase::PENDING_ROWS_MAX + 500;
    const QList<int> anBad = {400, 2 * CLogDatabase::PENDING_ROWS_MAX + 7};

    CLogDatabase db;
    ASSERT_EQ(db.BeginAddALL(m_strDsn, 0), 0);
    db.BeginTransALL();
    CLogRecordALL all;
    for (int i = 1; i <= ROWS; ++i) {
        // A bad row repeats the link of the one before it.
        all.GetRecordLink() = Format("link %d", anBad.contains(i) ? i - 1 : i);
        // Inside the transaction every add returns the key it was asked for, the refused rows too.
        EXPECT_EQ(db.AddALL(all, i), i);
    }
    EXPECT_TRUE(db.CommitTransALL());
    db.EndAddALL();

    QList<int> anKeys;
    for (int i = 1; i <= ROWS; ++i) {
        if (!anBad.contains(i))
            anKeys.append(i);
    }
    EXPECT_EQ(Keys(TAB_ALL_999), anKeys);
    // One frame per stored row (ROWS − 2 of them), in key order, across all the batches.
    ASSERT_TRUE(m_listener.WaitForFrames(ROWS - 2));
    QStringList astrKeys;
    for (const QStringList& astrRecord : m_listener.Records())
        astrKeys.append(Value(astrRecord, QStringLiteral("FLD_PRIME_KEY")));
    QStringList astrExpected;
    for (const int nKey : anKeys)
        astrExpected.append(QString::number(nKey));
    EXPECT_EQ(astrKeys, astrExpected);
    EXPECT_EQ(LastKeyValue(QStringLiteral("::ALL::PrimeKey")), static_cast<DWORD>(ROWS));
}

TEST_P(CLogDatabaseAddTest, RecordRefusedInAStreamIsReportedAndTheRowsBehindItGoOnInOrder)
{
    // The rows of a batch go to the service ahead of their acknowledgements, and it reads none
    // after one that it refuses: the refused record is reported as one waited for would be, and
    // the rows behind it go over a new connection.
    constexpr int ROWS = 3000;
    constexpr int REFUSED = 1234;
    // The listener answers record 1234 by closing its connection.
    m_listener.SetAnswerFor(REFUSED, CFakeAlarmListener::Answer::Close);

    CLogDatabase db;
    ASSERT_EQ(db.BeginAddSyslog(m_strDsn, 0), 0);
    db.BeginTransSyslog();
    CLogRecordSyslog record;
    record.GetMessage() = QStringLiteral("Failed password for root from 10.1.2.3 port 22 ssh2");
    for (int i = 1; i <= ROWS; ++i)
        db.AddSyslog(record, i);
    EXPECT_TRUE(db.CommitTransSyslog());
    // Every row is stored; the refusal only affects the alarms.
    EXPECT_EQ(Keys(TAB_SYSLOG_001).size(), ROWS);

    // The batch ended with the commit: every record has been answered or reported by now. Each
    // came once, the refused one too, in the order of the rows.
    QList<int> anSent, anExpected;
    for (const QStringList& astrRecord : m_listener.Records())
        anSent.append(Value(astrRecord, QStringLiteral("FLD_PRIME_KEY")).toInt());
    for (int i = 1; i <= ROWS; ++i)
        anExpected.append(i);
    EXPECT_EQ(anSent, anExpected);
    // Two connections: the first ends at the refused record, and the second carries the rows
    // behind it.
    EXPECT_EQ(m_listener.Connections(), 2);

    // The alarm log lines expected: established, "---", the send error, then the line that found
    // the failure, then the rest that follows.
    const QString strAt = Format("localhost:%u", m_listener.Port());
    const QString strEstablished = Format("Alarms service connection with %s established", strAt);
    QStringList astrLines;
    for (const LoggedLine& line : m_log.Lines()) {
        if (line.nType == LOG_ALARM)
            astrLines.append(line.strText);
    }
    ASSERT_GE(astrLines.size(), 4) << astrLines.join(u'\n').toStdString();
    EXPECT_EQ(astrLines.mid(0, 3),
              (QStringList{strEstablished, "---", Format("Error sending alarm to %s -", strAt)}));
    // Reading finds the connection closed or reset, or writing the next records finds it reset. A
    // failed write closes the connection itself, and no line reports the closing.
    const bool bFoundByReading =
        astrLines[3].startsWith(QStringLiteral("Error reading ACK from alarms service"));
    EXPECT_TRUE(bFoundByReading || astrLines[3].startsWith(QStringLiteral("Error sending 32768 bytes - ")))
        << astrLines[3].toStdString();
    // Only when reading found the failure is the closing reported, with 1233 records (REFUSED − 1)
    // sent before a new connection is established.
    QStringList astrRest{"---"};
    if (bFoundByReading)
        astrRest += {Format("Alarms service connection with %s closed -", strAt),
                     Format("%d records were sent.", REFUSED - 1), "---"};
    astrRest += {strEstablished, "---"};
    EXPECT_EQ(astrLines.mid(4), astrRest);
    db.EndAddSyslog();
}

TEST_P(CLogDatabaseAddTest, UnreadableLargestKeyStopsAddingInsteadOfGuessing)
{
    // Without the table, the largest key cannot be read.
    Db().ExecuteSQL(QStringLiteral("DROP TABLE TAB_WINDOWS_001"));

    CLogDatabase db;
    // Begin then returns the value the caller passed, 7, and logs the action, the data source and
    // the table.
    EXPECT_EQ(db.BeginAddWindows(m_strDsn, 7), 7);
    EXPECT_TRUE(HasLine(db, "Error Action .........: Reading largest key"));
    EXPECT_TRUE(HasLine(db, "Error DSN ............: " + m_strDsn));
    EXPECT_TRUE(HasLine(db, "Error Table ..........: TAB_WINDOWS_001"));

    CLogRecordWindows record;
    // After the failed begin, an add stores nothing, returns 0 and logs that the table is not open
    // for adding.
    EXPECT_EQ(db.AddWindows(record, 8), 0);
    EXPECT_TRUE(HasLine(db, "Error Action .........: Adding record"));
    EXPECT_TRUE(HasLine(db, "Error Error ..........: The table is not open for adding"));
    // The one-shot add gives the key it tried.
    EXPECT_EQ(db.AddRecordWindows(m_strDsn, record), 1);
    // Nothing was stored, so nothing was forwarded and no last key was written; the fallback
    // 0xFFFFFFFF is read back.
    EXPECT_TRUE(m_listener.Frames().isEmpty());
    EXPECT_EQ(LastKeyValue(QStringLiteral("::Windows::PrimeKey")), 0xFFFFFFFFu);
}

TEST_P(CLogDatabaseAddTest, DataSourceThatDoesNotOpenAddsNothing)
{
    const QString strDsn = TestDataSources::AddUnreachable();
    CLogDatabase db;
    // A data source that does not open makes Begin return 0 rather than the 5 passed in. The add
    // then returns 0, the commit returns false and no frame is sent.
    EXPECT_EQ(db.BeginAddSyslog(strDsn, 5), 0);
    db.BeginTransSyslog();
    CLogRecordSyslog record;
    EXPECT_EQ(db.AddSyslog(record, 1), 0);
    EXPECT_FALSE(db.CommitTransSyslog());
    EXPECT_TRUE(m_listener.Frames().isEmpty());
}

// ---- What is stored and what is sent -------------------------------------------------------------

TEST_P(CLogDatabaseAddTest, EveryClassSendsItsFieldsInItsOrder)
{
    // One row of each class goes in through the one-shot adds, each taking key 1 in its own table.
    CLogDatabase db;

    CLogRecordALL all;
    all.GetTimestamp() = WHEN;
    all.GetFlags() = 3;
    all.GetRead() = 1;
    all.GetReceivedAddress() = QStringLiteral("10.0.0.5");
    all.GetReceivedName() = QStringLiteral("pc5");
    all.GetSeverity() = QStringLiteral("Error");
    all.GetRecordType() = QStringLiteral("Windows");
    all.GetRecordLink() = QStringLiteral("17");
    all.GetRecordText() = QStringLiteral("Disk full");
    EXPECT_EQ(db.AddRecordALL(m_strDsn, all), 1);

    CLogRecordSNMP snmp;
    snmp.GetTimeWritten() = WHEN;
    snmp.GetFlags() = 0;
    snmp.GetRead() = 0;
    snmp.GetReceivedAddress() = QStringLiteral("10.0.0.6");
    snmp.GetReceivedName() = QStringLiteral("switch");
    snmp.GetTimestamp() = QStringLiteral("12:00:01.50");
    snmp.GetTrap() = QStringLiteral("linkDown");
    snmp.GetCommunity() = QStringLiteral("public");
    snmp.GetEnterprise() = QStringLiteral("1.3.6.1.4.1.9");
    snmp.GetAgentAddress() = QStringLiteral("10.0.0.7");
    snmp.GetSenderName() = QStringLiteral("sw1");
    snmp.GetSenderDescription() = QStringLiteral("core switch");
    snmp.GetSenderContact() = QStringLiteral("noc");
    snmp.GetSenderLocation() = QStringLiteral("rack 4");
    snmp.GetVarOid() = QStringLiteral("1.3.6.1.2.1.2.2.1.1");
    snmp.GetVarString() = QStringLiteral("ifIndex");
    snmp.GetVarValue() = QStringLiteral("4");
    EXPECT_EQ(db.AddRecordSNMP(m_strDsn, snmp), 1);

    CLogRecordSyslog syslog;
    syslog.GetTimestamp() = WHEN;
    syslog.GetTimeWritten() = LATER;
    syslog.GetFlags() = 2;
    syslog.GetRead() = 0;
    syslog.GetFacility() = 10;
    syslog.GetSeverity() = 2;
    syslog.GetHostname() = QStringLiteral("web1");
    syslog.GetProcess() = QStringLiteral("sshd[311]");
    syslog.GetMessage() = QStringLiteral("Failed password");
    syslog.GetOriginal() = QStringLiteral("<82>Failed password");
    syslog.GetReceivedAddress() = QStringLiteral("10.0.0.8");
    syslog.GetReceivedName() = QStringLiteral("web1.lan");
    EXPECT_EQ(db.AddRecordSyslog(m_strDsn, syslog), 1);

    CLogRecordWindows windows;
    windows.GetArchived() = WHEN;
    windows.GetTimeGenerated() = LATER;
    windows.GetTimeWritten() = LATER;
    windows.GetFlags() = 1;
    windows.GetRead() = 0;
    windows.GetRecordNumber() = 815;
    windows.GetEventID() = 4660;
    windows.GetEventType() = 16;
    windows.GetLogfile() = QStringLiteral("Security");
    windows.GetMachineName() = QStringLiteral("DC1");
    windows.GetEventCategory() = QStringLiteral("Object Access");
    windows.GetSourceName() = QStringLiteral("Security");
    windows.GetHostComputerName() = QStringLiteral("DC1");
    windows.GetHostDescription() = QStringLiteral("domain controller");
    windows.GetUsername() = QStringLiteral("CORP\\ann");
    windows.GetReceivedAddress() = QStringLiteral("10.0.0.9");
    windows.GetReceivedName() = QStringLiteral("dc1");
    windows.GetData() = QStringLiteral("00 01");
    windows.GetText() = QStringLiteral("An object was deleted.");
    EXPECT_EQ(db.AddRecordWindows(m_strDsn, windows), 1);

    CLogRecordOpenVMS vms;
    vms.GetTimestamp() = WHEN;
    vms.GetTimeWritten() = LATER;
    vms.GetFlags() = 0;
    vms.GetRead() = 1;
    vms.GetEvent() = QStringLiteral("LOGFAIL");
    vms.GetInformation() = QStringLiteral("remote");
    vms.GetMessage() = QStringLiteral("Login failure");
    vms.GetNodename() = QStringLiteral("VAX01");
    vms.GetSubtype() = QStringLiteral("NETWORK");
    vms.GetType() = QStringLiteral("LOGIN");
    vms.GetUsername() = QStringLiteral("SYSTEM");
    vms.GetReceivedAddress() = QStringLiteral("10.0.0.10");
    vms.GetReceivedName() = QStringLiteral("vax01");
    EXPECT_EQ(db.AddRecordOpenVMS(m_strDsn, vms), 1);

    // Each kind of record sends its CLASS line and its own field order. Numbers such as facility
    // 10, severity 2 and event type 16 are sent as names. The syslog host name and the OpenVMS
    // dates were set, but are not sent.
    const struct
    {
        const char* pszClass;
        QStringList astrPairs;
    } expected[] = {
        {"CLASS=3", Pairs({{"FLD_PRIME_KEY", "1"},
                           {"FLD_RECEIVED_ADDRESS", "10.0.0.5"},
                           {"FLD_RECEIVED_NAME", "pc5"},
                           {"FLD_FLAGS", "3"},
                           {"FLD_READ", "1"},
                           {"FLD_SEVERITY", "Error"},
                           {"FLD_RECORD_TYPE", "Windows"},
                           {"FLD_RECORD_LINK", "17"},
                           {"FLD_TIMESTAMP", WHEN_TEXT},
                           {"FLD_RECORD_TEXT", "Disk full"}})},
        {"CLASS=2", Pairs({{"FLD_PRIME_KEY", "1"},
                           {"FLD_RECEIVED_ADDRESS", "10.0.0.6"},
                           {"FLD_RECEIVED_NAME", "switch"},
                           {"FLD_FLAGS", "0"},
                           {"FLD_READ", "0"},
                           {"FLD_TIMESTAMP", "12:00:01.50"},
                           {"FLD_TIME_WRITTEN", WHEN_TEXT},
                           {"FLD_TRAP", "linkDown"},
                           {"FLD_COMMUNITY", "public"},
                           {"FLD_ENTERPRISE", "1.3.6.1.4.1.9"},
                           {"FLD_AGENT_ADDRESS", "10.0.0.7"},
                           {"FLD_SENDER_NAME", "sw1"},
                           {"FLD_SENDER_DESCRIPTION", "core switch"},
                           {"FLD_SENDER_CONTACT", "noc"},
                           {"FLD_SENDER_LOCATION", "rack 4"},
                           {"FLD_VAR_OID", "1.3.6.1.2.1.2.2.1.1"},
                           {"FLD_VAR_STRING", "ifIndex"},
                           {"FLD_VAR_VALUE", "4"}})},
        {"CLASS=1", Pairs({{"FLD_PRIME_KEY", "1"},
                           {"FLD_RECEIVED_ADDRESS", "10.0.0.8"},
                           {"FLD_RECEIVED_NAME", "web1.lan"},
                           {"FLD_FLAGS", "2"},
                           {"FLD_READ", "0"},
                           {"FLD_TIMESTAMP", WHEN_TEXT},
                           {"FLD_TIME_WRITTEN", LATER_TEXT},
                           {"FLD_FACILITY", "Security/authorization"},
                           {"FLD_SEVERITY", "Critical"},
                           {"FLD_PROCESS", "sshd[311]"},
                           {"FLD_MESSAGE", "Failed password"},
                           {"FLD_ORIGINAL", "<82>Failed password"}})},
        {"CLASS=0", Pairs({{"FLD_PRIME_KEY", "1"},
                           {"FLD_RECEIVED_ADDRESS", "10.0.0.9"},
                           {"FLD_RECEIVED_NAME", "dc1"},
                           {"FLD_FLAGS", "1"},
                           {"FLD_READ", "0"},
                           {"FLD_HOST_COMPUTER_NAME", "DC1"},
                           {"FLD_HOST_DESCRIPTION", "domain controller"},
                           {"FLD_LOGFILE", "Security"},
                           {"FLD_MACHINE_NAME", "DC1"},
                           {"FLD_ARCHIVED", WHEN_TEXT},
                           {"FLD_TIME_GENERATED", LATER_TEXT},
                           {"FLD_TIME_WRITTEN", LATER_TEXT},
                           {"FLD_RECORD_NUMBER", "815"},
                           {"FLD_EVENT_ID", "4660"},
                           {"FLD_EVENT_TYPE", "Audit Failure"},
                           {"FLD_EVENT_CATEGORY", "Object Access"},
                           {"FLD_SOURCE_NAME", "Security"},
                           {"FLD_USERNAME", "CORP\\ann"},
                           {"FLD_DATA", "00 01"},
                           {"FLD_TEXT", "An object was deleted."}})},
        {"CLASS=4", Pairs({{"FLD_PRIME_KEY", "1"},
                           {"FLD_RECEIVED_ADDR", "10.0.0.10"},
                           {"FLD_RECEIVED_NAME", "vax01"},
                           {"FLD_FLAGS", "0"},
                           {"FLD_READ", "1"},
                           {"FLD_NODENAME", "VAX01"},
                           {"FLD_TYPE", "LOGIN"},
                           {"FLD_SUBTYPE", "NETWORK"},
                           {"FLD_EVENT", "LOGFAIL"},
                           {"FLD_INFORMATION", "remote"},
                           {"FLD_USERNAME", "SYSTEM"},
                           {"FLD_MESSAGE", "Login failure"}})},
    };
    // Five frames, in the order of the adds.
    ASSERT_TRUE(m_listener.WaitForFrames(5));
    const QList<QStringList> records = m_listener.Records();
    ASSERT_EQ(records.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].pszClass);
        EXPECT_TRUE(records[i].contains(QString::fromLatin1(expected[i].pszClass)));
        EXPECT_EQ(FieldLines(records[i]), expected[i].astrPairs);
    }

    // Every column reached the table, the dates to the second; OpenVMS writes its own two columns.
    EXPECT_EQ(Rows(TAB_VMS_001, "FLD_PRIME_KEY, FLD_READ", 2), (QList<QList<int>>{{1, 1}}));
    // The lambda's scope closes this recordset before the Windows one opens.
    const QList<QPair<QString, QString>> vmsTexts = [&] {
        CODBCOmbrixRecordOpenVMS rs(&Db());
        rs.Open(CRecordset::forwardOnly, QStringLiteral("SELECT * FROM [TAB_VMS_001]"), CRecordset::readOnly);
        return QList<QPair<QString, QString>>{{rs.m_FLD_RECEIVED_ADDR, rs.m_FLD_NODENAME}};
    }();
    EXPECT_EQ(vmsTexts, (QList<QPair<QString, QString>>{{"10.0.0.10", "VAX01"}}));
    CODBCOmbrixRecordWindows rs(&Db());
    rs.Open(CRecordset::forwardOnly, QStringLiteral("SELECT * FROM [TAB_WINDOWS_001]"), CRecordset::readOnly);
    // The dates are stored to the second with a zero fraction, and the event type is stored as its
    // number.
    EXPECT_EQ(rs.m_FLD_TIME_GENERATED, (TIMESTAMP_STRUCT{2024, 5, 6, 9, 30, 0, 0}));
    EXPECT_EQ(rs.m_FLD_ARCHIVED, (TIMESTAMP_STRUCT{2024, 5, 5, 18, 7, 9, 0}));
    EXPECT_EQ(rs.m_FLD_USERNAME, "CORP\\ann");
    EXPECT_EQ(rs.m_FLD_EVENT_TYPE, 16);
}

TEST_P(CLogDatabaseAddTest, EventIdKeepsItsLowBitsAndLongTextsAreCutOnlyForStoring)
{
    // 4995 copies of 'x' plus "tail." make 5000 characters, so the tail shows whether a text was
    // cut.
    const QString strLong = QString(4995, u'x') + QStringLiteral("tail.");
    CLogDatabase db;

    CLogRecordWindows windows;
    // 4660 + 65536 is stored and sent as 4660; only the low 16 bits are kept.
    windows.GetEventID() = 4660 + 65536;
    windows.GetEventType() = 3;
    windows.GetText() = strLong;
    windows.GetData() = strLong; // only the text is cut
    EXPECT_EQ(db.AddRecordWindows(m_strDsn, windows), 1);

    CLogRecordSyslog syslog;
    // Facility 24 and severity 8 lie past the named values, so they are sent as "Unknown (n)".
    syslog.GetFacility() = 24;
    syslog.GetSeverity() = 8;
    syslog.GetMessage() = strLong;
    syslog.GetOriginal() = strLong;
    EXPECT_EQ(db.AddRecordSyslog(m_strDsn, syslog), 1);

    // The stored text and message are cut to 3999 characters, while the data and original keep all
    // 5000. The sent records carry the full text.
    EXPECT_EQ(Rows(TAB_WINDOWS_001, "FLD_EVENT_ID, LENGTH(FLD_TEXT), LENGTH(FLD_DATA)", 3),
              (QList<QList<int>>{{4660, 3999, 5000}}));
    EXPECT_EQ(Rows(TAB_SYSLOG_001, "LENGTH(FLD_MESSAGE), LENGTH(FLD_ORIGINAL)", 2),
              (QList<QList<int>>{{3999, 5000}}));

    ASSERT_TRUE(m_listener.WaitForFrames(2));
    const QList<QStringList> records = m_listener.Records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(Value(records[0], "FLD_EVENT_ID"), "4660");
    EXPECT_EQ(Value(records[0], "FLD_EVENT_TYPE"), "Unknown (3)");
    EXPECT_EQ(Value(records[0], "FLD_TEXT"), strLong);
    EXPECT_EQ(Value(records[1], "FLD_MESSAGE"), strLong);
    EXPECT_EQ(Value(records[1], "FLD_FACILITY"), "Unknown (24)");
    EXPECT_EQ(Value(records[1], "FLD_SEVERITY"), "Unknown (8)");
    // Syslog rows carry no host name, OpenVMS rows no dates.
    EXPECT_EQ(Value(records[1], "FLD_HOSTNAME"), "<none>");
}

TARVEX_INSTANTIATE_ODBC_TEST(CLogDatabaseAddTest);

// PostgreSQL takes a batch of adds in one statement: COPY through the client library, an INSERT of
// many rows through the driver.
class CLogDatabaseAddPgTest : public CLogDatabaseAddTest
{
};

TEST_P(CLogDatabaseAddPgTest, RowTheServerRefusesCostsOnlyItselfInABatchOfOneStatement)
{
    // Which statements stored rows: a statement trigger notes each one down, 1 for a COPY.
    Db().ExecuteSQL(QStringLiteral("CREATE TABLE TEST_STATEMENTS (N serial, COPY integer)"));
    Db().ExecuteSQL(QStringLiteral("CREATE FUNCTION TEST_NOTE() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                   "INSERT INTO TEST_STATEMENTS (COPY) VALUES (CASE WHEN current_query() "
                                   "LIKE '%COPY %' THEN 1 ELSE 0 END); RETURN NULL; END $$"));
    Db().ExecuteSQL(
        QStringLiteral("CREATE TRIGGER TEST_NOTE AFTER INSERT ON TAB_SYSLOG_001 FOR EACH STATEMENT "
                       "EXECUTE FUNCTION TEST_NOTE()"));
    // The native client path is used unless TARVEX_PG_PATH is "odbc".
    const bool bNative = qgetenv("TARVEX_PG_PATH") != "odbc";

    CLogDatabase db;
    ASSERT_EQ(db.BeginAddSyslog(m_strDsn, 0), 0);
    CLogRecordSyslog record;
    int nKey = 0;
    // Two batches of 10 rows. A bad row of 0 matches no row, so the first batch is clean; the
    // second batch's row 4 is key 14.
    for (const int nBadRow : {0, 4}) {
        db.BeginTransSyslog();
        for (int i = 1; i <= 10; ++i) {
            // The host name column holds 255 characters.
            record.GetHostname() = i == nBadRow ? QString(300, u'h') : QStringLiteral("web1");
            db.AddSyslog(record, ++nKey);
        }
        EXPECT_TRUE(db.CommitTransSyslog());
    }
    db.EndAddSyslog();

    QList<int> anKeys;
    for (int i = 1; i <= 20; ++i) {
        if (i != 14)
            anKeys.append(i);
    }
    EXPECT_EQ(Keys(TAB_SYSLOG_001), anKeys);
    EXPECT_TRUE(HasLine(db, "Error Table ..........: TAB_SYSLOG_001"));
    // The first batch went in as one statement; the second failed as one and went in row by row,
    // without the refused row.
    QList<QList<int>> statements{{bNative ? 1 : 0}};
    for (int i = 0; i < 9; ++i)
        statements.append(QList<int>{0});
    EXPECT_EQ(LogTables::Numbers(Db(), QStringLiteral("SELECT COPY FROM TEST_STATEMENTS ORDER BY N"), 1),
              statements);
    // Only stored rows are forwarded and counted.
    ASSERT_TRUE(m_listener.WaitForFrames(19));
    EXPECT_EQ(m_listener.Records().size(), 19);
    EXPECT_EQ(LastKeyValue(QStringLiteral("::Syslog::PrimeKey")), 20u);
}

// This suite runs only on the PostgreSQL backend.
INSTANTIATE_TEST_SUITE_P(Pg, CLogDatabaseAddPgTest, ::testing::Values(TestDataSources::Backend::Pg),
                         OdbcTestName);

TEST(LogDatabaseAddNames, NumbersWithoutANameAreUnknown)
{
    EXPECT_EQ(SyslogFacilityNameOrNumber(0), "Kernel");
    EXPECT_EQ(SyslogFacilityNameOrNumber(23), "Local 7");
    // -1 is shown as its unsigned value, 4294967295.
    EXPECT_EQ(SyslogFacilityNameOrNumber(-1), "Unknown (4294967295)");
    EXPECT_EQ(SyslogSeverityNameOrNumber(7), "Debug");
    EXPECT_EQ(WindowsEventTypeName(8), "Audit Success");
    // Event type 0 has a name of its own, "Success".
    EXPECT_EQ(WindowsEventTypeName(0), "Success");
}

} // namespace
