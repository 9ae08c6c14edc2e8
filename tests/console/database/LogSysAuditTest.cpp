/*
 * Tests how CLogDatabase stores system audit results. AddSysAudit writes one row to each of the
 * Primary, Secondary and Complete data sources whose update flag is set in CDatabaseSettings.
 * ReadSysAuditByKey reads a row and its data back from a named data source, and DeleteSysAudit
 * removes one row. The fixture makes three data sources of the backend under test, creates the log
 * tables in each and registers them in the settings. Helpers build parsed results that deflate
 * either shrinks well or cannot shrink, so both the compressed path and the stored-as-is path are
 * read back and compared.
 */
#include "console/database/LogDatabase.h"

#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "Common/SysAuditData.h"
#include "console/database/DatabaseSettings.h"
#include "console/records/LogRecords.h"
#include "console/sysaudit/SysAuditResults.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

QString Repeated(char16_t ch, int n)
{
    return QString(n, QChar(ch));
}

// A results file whose entries repeat: deflate makes it much smaller.
QStringList CompressibleLines()
{
    // The title has 300 characters, the 299 T's plus an X, so its truncation shows in the stored
    // record. The 300 three-line items make the text repeat.
    QStringList astrLines = {
        "@TITLE       : " + Repeated(u'T', 299) + "X",
        "@CATEGORY    : Accounts",
        "@REMARK      : " + Repeated(u'r', 300),
        "@DETAIL      : 3",
        "@TIME_START  : 2026-01-15 10:20:30",
        "@TIME_END    : 2026-01-15 10:25:00",
        "@SYS_ADDRESS : 10.0.0.5",
        "@SYS_HOSTNAME: pc1.example.net",
        "@SYS_NAME    : PC1",
        "@SYS_PLATFORM: Windows",
        "@SYS_USERNAME: admin",
        "@INPUT_DATA  : first",
        "@INPUT_DATA  : second",
        "@FIELD_TITLES: User:Account",
    };
    for (int i = 0; i < 300; ++i)
        astrLines << QString("@ITEM_KEY    : %1").arg(i) << "@ITEM_NAME   : user"
                  << "@EOR         ";
    return astrLines;
}

// One line of random code units (no line feed, no zero): deflate cannot make it smaller.
QStringList IncompressibleLines(int nUnits)
{
    // A fixed seed gives the same line on every run. bounded(0x10000 - 11) yields 0 to 65524, so
    // the units range from 11 to 65535, above both zero and the line feed.
    QRandomGenerator random(7);
    QString strLine;
    for (int i = 0; i < nUnits; ++i)
        strLine += QChar(char16_t(11 + random.bounded(0x10000 - 11)));
    return {strLine};
}

CSysAuditResults Results(const QStringList& astrLines)
{
    CSysAuditResults results;
    results.Parse(astrLines);
    return results;
}

// The two byte counts of "Size = 1,234 bytes (Compressed), 5,678 bytes (Original)".
std::pair<qsizetype, qsizetype> SizesOf(const QString& strData)
{
    // Static, so the pattern is compiled once; the anchors require it to match the whole text.
    static const QRegularExpression SIZE(
        R"(^Size = ([\d,]+) bytes \(Compressed\), ([\d,]+) bytes \(Original\)$)");
    const QRegularExpressionMatch match = SIZE.match(strData);
    EXPECT_TRUE(match.hasMatch()) << strData.toStdString();
    // The commas are removed before conversion, so "1,234" gives 1234.
    return {match.captured(1).remove(u',').toLongLong(), match.captured(2).remove(u',').toLongLong()};
}

} // namespace

// Primary, Secondary and Complete on three data sources of the backend, with the log tables.
class CLogDatabaseSysAuditTest : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        // A skipped or failed base setup leaves the three slots unset, and nothing more is done.
        if (IsSkipped() || HasFatalFailure())
            return;
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        // Complete reuses the fixture's own data source and connection. Primary and Secondary each
        // get a new data source of the same backend, held open in m_others so the pointers in
        // m_apConnections stay valid.
        m_astrDsns[CDatabaseSettings::COMPLETE] = m_strDsn;
        m_apConnections[CDatabaseSettings::COMPLETE] = &Db();
        for (const int nIndex : {CDatabaseSettings::PRIMARY, CDatabaseSettings::SECONDARY}) {
            m_astrDsns[nIndex] = TestDataSources::Add(Backend());
            m_others[nIndex] = std::make_unique<CDatabase>();
            ASSERT_TRUE(m_others[nIndex]->OpenEx("DSN=" + m_astrDsns[nIndex] + ";", CDatabase::noOdbcDialog));
            m_apConnections[nIndex] = m_others[nIndex].get();
        }
        // Every database gets the log tables and is registered with its update flag set, so
        // AddSysAudit writes to all three unless a test clears a flag.
        for (int nIndex = 0; nIndex < 3; ++nIndex) {
            LogTables::Create(*m_apConnections[nIndex]);
            CDatabaseSettings::Get()->SetDsn(nIndex, m_astrDsns[nIndex]);
            CDatabaseSettings::Get()->SetUpdate(nIndex, TRUE);
        }
        CCapturedLog::DiscardHeld();
    }

    // Returns the audit table's keys in ascending order, read through the slot's own connection.
    QList<int> Keys(int nIndex)
    {
        QList<int> anKeys;
        for (const QList<int>& row : LogTables::Numbers(
                 *m_apConnections[nIndex],
                 "SELECT FLD_SYS_AUDIT_PRIME_KEY FROM TAB_SYS_AUDIT_006 ORDER BY FLD_SYS_AUDIT_PRIME_KEY", 1))
            anKeys.append(row[0]);
        return anKeys;
    }

    // The three arrays are indexed by the CDatabaseSettings slots. m_others owns only the Primary
    // and Secondary connections.
    std::array<QString, 3> m_astrDsns;
    std::array<CDatabase*, 3> m_apConnections{};
    std::array<std::unique_ptr<CDatabase>, 3> m_others;
};

TEST_P(CLogDatabaseSysAuditTest, ResultsRoundTripIntoEveryDatabaseCompressedOrNot)
{
    CFakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    const CSysAuditResults compressible = Results(CompressibleLines());
    const int nUnits = 3000;
    const CSysAuditResults incompressible = Results(IncompressibleLines(nUnits));
    CLogDatabase db;
    ASSERT_TRUE(db.AddSysAudit(compressible)) << db.GetMessageLog().join('\n').toStdString();
    ASSERT_TRUE(db.AddSysAudit(incompressible));

    for (int nIndex = 0; nIndex < 3; ++nIndex) {
        SCOPED_TRACE(nIndex);
        // Each AddSysAudit call wrote one row to every database, giving keys 1 and 2 in the order
        // of the calls.
        EXPECT_EQ(Keys(nIndex), QList<int>({1, 2}));

        CLogRecordSysAudit record;
        QByteArray data;
        ASSERT_TRUE(db.ReadSysAuditByKey(m_astrDsns[nIndex], 1, record, data));
        // The 300-character title is stored as its first 255 characters, dropping the X, while the
        // 300-character remark is kept whole.
        EXPECT_EQ(record.GetTitle(), Repeated(u'T', 255));
        EXPECT_EQ(record.GetRemark(), Repeated(u'r', 300));
        EXPECT_EQ(record.GetCategory(), "Accounts");
        EXPECT_EQ(record.GetSysHostname(), "pc1.example.net");
        EXPECT_EQ(record.GetSysUsername(), "admin");
        EXPECT_EQ(record.GetTimestampStart(), COleDateTime(2026, 1, 15, 10, 20, 30));
        EXPECT_EQ(record.GetTimestampEnd(), COleDateTime(2026, 1, 15, 10, 25, 0));
        // The stored time is the fake clock's time, not a time taken from the results.
        EXPECT_EQ(record.GetTimestampStored(), COleDateTime(2026, 3, 4, 5, 6, 7));
        EXPECT_EQ(record.GetInput(), "first\nsecond");
        EXPECT_EQ(record.GetFields(), "User\nAccount\nDescription\nValue\nDescription");
        EXPECT_NE(record.GetZipped(), 0);
        const QByteArray text = CSysAuditData::EncodeText(compressible.GetLines());
        // The size text gives the compressed size, which is the length of data, and the original
        // size, which is the length of the encoded text.
        EXPECT_EQ(SizesOf(record.GetData()), std::make_pair(data.size(), text.size()));
        // The repeating text shrinks to less than a tenth of its encoded length.
        EXPECT_LT(data.size(), text.size() / 10);
        // The flag passed matches the record's zipped state. Unpacking yields the encoded text,
        // which decodes and parses back to the same lines, items and detail.
        const std::optional<QByteArray> unpacked = CSysAuditData::Unpack(data, true);
        ASSERT_TRUE(unpacked);
        EXPECT_EQ(*unpacked, text);
        const CSysAuditResults reread = Results(CSysAuditData::DecodeText(*unpacked));
        EXPECT_EQ(reread.GetLines(), compressible.GetLines());
        EXPECT_EQ(reread.GetItems(), compressible.GetItems());
        EXPECT_EQ(reread.GetDetail(), 3);

        // Stored as it is: 2n + 2 bytes, and the same count twice.
        ASSERT_TRUE(db.ReadSysAuditByKey(m_astrDsns[nIndex], 2, record, data));
        EXPECT_EQ(record.GetZipped(), 0);
        // 3000 units give 2 × 3000 + 2 = 6002 bytes, shown with a thousands separator in the size
        // text below.
        EXPECT_EQ(data.size(), 2 * nUnits + 2);
        EXPECT_EQ(record.GetData(), "Size = 6,002 bytes (Compressed), 6,002 bytes (Original)");
        EXPECT_EQ(CSysAuditData::Unpack(data, false), CSysAuditData::EncodeText(incompressible.GetLines()));
        EXPECT_EQ(CSysAuditData::DecodeText(data), incompressible.GetLines());
    }
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();
}

TEST_P(CLogDatabaseSysAuditTest, WithoutTheirUpdateFlagsPrimaryAndSecondaryGetNothing)
{
    // Complete keeps the flag set in SetUp, so only it gets the row.
    CDatabaseSettings::Get()->SetUpdate(CDatabaseSettings::PRIMARY, FALSE);
    CDatabaseSettings::Get()->SetUpdate(CDatabaseSettings::SECONDARY, FALSE);
    CLogDatabase db;
    EXPECT_TRUE(db.AddSysAudit(Results(CompressibleLines())));
    EXPECT_EQ(Keys(CDatabaseSettings::PRIMARY), QList<int>());
    EXPECT_EQ(Keys(CDatabaseSettings::SECONDARY), QList<int>());
    EXPECT_EQ(Keys(CDatabaseSettings::COMPLETE), QList<int>({1}));
}

TEST_P(CLogDatabaseSysAuditTest, AFailureInAnyDatabaseFailsTheAdd)
{
    // Secondary fails (its table is missing, so its largest key cannot be read); the last
    // database, Complete, succeeds.
    m_apConnections[CDatabaseSettings::SECONDARY]->ExecuteSQL("DROP TABLE TAB_SYS_AUDIT_006");
    CCapturedLog log;
    CLogDatabase db;
    EXPECT_FALSE(db.AddSysAudit(Results(CompressibleLines())));
    // Primary and Complete still get their rows, so the failure in Secondary stops neither of
    // them. The result is still FALSE, and the log names the failed action and data source.
    EXPECT_EQ(Keys(CDatabaseSettings::PRIMARY), QList<int>({1}));
    EXPECT_EQ(Keys(CDatabaseSettings::COMPLETE), QList<int>({1}));
    const QStringList astrLog = db.GetMessageLog();
    EXPECT_TRUE(astrLog.contains("Error Action .........: Reading largest key"))
        << astrLog.join('\n').toStdString();
    EXPECT_TRUE(astrLog.contains("Error DSN ............: " + m_astrDsns[CDatabaseSettings::SECONDARY]));
}

TEST_P(CLogDatabaseSysAuditTest, DeletingRemovesTheRowOfTheKeyOnly)
{
    CLogDatabase db;
    ASSERT_TRUE(db.AddSysAudit(Results(CompressibleLines())));
    ASSERT_TRUE(db.AddSysAudit(Results(CompressibleLines())));
    const QString& strComplete = m_astrDsns[CDatabaseSettings::COMPLETE];
    // The delete acts on the named data source only: Complete loses key 1 while Primary keeps both
    // rows.
    EXPECT_TRUE(db.DeleteSysAudit(strComplete, 1));
    EXPECT_EQ(Keys(CDatabaseSettings::COMPLETE), QList<int>({2}));
    EXPECT_EQ(Keys(CDatabaseSettings::PRIMARY), QList<int>({1, 2}));
    // A key without a row deletes nothing and says nothing.
    EXPECT_FALSE(db.DeleteSysAudit(strComplete, 1));
    EXPECT_TRUE(db.GetMessageLog().isEmpty()) << db.GetMessageLog().join('\n').toStdString();

    // With the table dropped, the delete returns FALSE and logs exactly one line.
    Db().ExecuteSQL("DROP TABLE TAB_SYS_AUDIT_006");
    EXPECT_FALSE(db.DeleteSysAudit(strComplete, 2));
    ASSERT_EQ(db.GetMessageLog().size(), 1);
    EXPECT_TRUE(db.GetMessageLog()[0].startsWith("Error Error deleting record: "))
        << db.GetMessageLog()[0].toStdString();
}

TARVEX_INSTANTIATE_ODBC_TEST(CLogDatabaseSysAuditTest);

// The same on SQLite alone, where a view can make the largest key unreadable while rows can still
// be added: the table's one row has a key for which the view's condition overflows.
class CLogDatabaseSysAuditSqliteTest : public CLogDatabaseSysAuditTest
{
};

TEST_P(CLogDatabaseSysAuditSqliteTest, AnUnreadableLargestKeyStoresNothingInThatDatabase)
{
    CDatabase& primary = *m_apConnections[CDatabaseSettings::PRIMARY];
    // The table becomes a view over the renamed rows, with an INSTEAD OF INSERT trigger, so
    // inserts still land in SYS_AUDIT_ROWS. For key 1, 1 - 9223372036854775807 - 2 is the smallest
    // 64-bit integer, whose abs SQLite cannot represent, so any read through the view raises an
    // error.
    for (const char* pStatement : {
             "ALTER TABLE TAB_SYS_AUDIT_006 RENAME TO SYS_AUDIT_ROWS",
             "INSERT INTO SYS_AUDIT_ROWS (FLD_SYS_AUDIT_PRIME_KEY) VALUES (1)",
             "CREATE VIEW TAB_SYS_AUDIT_006 AS SELECT * FROM SYS_AUDIT_ROWS "
             "WHERE abs(FLD_SYS_AUDIT_PRIME_KEY - 9223372036854775807 - 2) > 0",
             "CREATE TRIGGER ADD_SYS_AUDIT INSTEAD OF INSERT ON TAB_SYS_AUDIT_006 BEGIN "
             "INSERT INTO SYS_AUDIT_ROWS (FLD_SYS_AUDIT_PRIME_KEY) VALUES (NEW.FLD_SYS_AUDIT_PRIME_KEY); END",
         })
        primary.ExecuteSQL(pStatement);

    CLogDatabase db;
    // The add fails because of Primary, while Secondary and Complete each store key 1 and the log
    // names Primary's data source.
    EXPECT_FALSE(db.AddSysAudit(Results(CompressibleLines())));
    // No row under a made-up key.
    EXPECT_EQ(LogTables::Numbers(primary, "SELECT FLD_SYS_AUDIT_PRIME_KEY FROM SYS_AUDIT_ROWS", 1),
              QList<QList<int>>({{1}}));
    EXPECT_EQ(Keys(CDatabaseSettings::SECONDARY), QList<int>({1}));
    EXPECT_EQ(Keys(CDatabaseSettings::COMPLETE), QList<int>({1}));
    EXPECT_TRUE(
        db.GetMessageLog().contains("Error DSN ............: " + m_astrDsns[CDatabaseSettings::PRIMARY]))
        << db.GetMessageLog().join('\n').toStdString();
}

// Only the SQLite backend runs these tests, since the view and trigger are written as SQLite
// statements.
INSTANTIATE_TEST_SUITE_P(Sqlite, CLogDatabaseSysAuditSqliteTest,
                         ::testing::Values(TestDataSources::Backend::Sqlite), OdbcTestName);
