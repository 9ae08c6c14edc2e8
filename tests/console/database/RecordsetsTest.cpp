/*
 * Round-trips rows through each table's recordset class on every ODBC backend of the fixture. The
 * per-table column macros are expanded twice. ASSIGN fills each bound member from its column's
 * number argument, and CHECK compares it after a positional SELECT * read, so a member bound out
 * of table order reads back another column's value. Further tests check how long texts are read
 * back, whole or cut, and check that the system-audit binary column holds 4 MiB and honours
 * m_nBinaryMaxLength on requery.
 */
#include "console/database/Recordsets.h"

#include "tests/support/LogTables.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/OdbcTest.h"

#include <gtest/gtest.h>

namespace {

// Repeats the alphabet, so LongText(28) is "ABC...ZAB" and a shorter result equals a prefix of a
// longer one.
QString LongText(qsizetype nLength)
{
    QString str;
    str.reserve(nLength);
    for (qsizetype i = 0; i < nLength; ++i)
        str += QChar(char16_t(u'A' + i % 26));
    return str;
}

// A value per column, told apart by its index number.
TIMESTAMP_STRUCT DateOf(unsigned n)
{
    // Every field stays in range for any n: month 1-12, day 1-28, second 0-59. For n = 30 this
    // gives 2005-07-03 06:30:29.
    return TIMESTAMP_STRUCT{std::int16_t(2000 + n % 25),
                            std::uint16_t(1 + n % 12),
                            std::uint16_t(1 + n % 28),
                            std::uint16_t(n % 24),
                            std::uint16_t(n % 60),
                            std::uint16_t(59 - n % 60),
                            0};
}

// Gives n + 3 bytes, so the result is never empty: n = 2 gives 02 03 04 05 06.
QByteArray BytesOf(unsigned n)
{
    QByteArray bytes;
    for (unsigned i = 0; i < n + 3; ++i)
        bytes.append(char((n + i) & 0xFF));
    return bytes;
}

// Column number 3 stores 3007.
#define ASSIGN_LONG(column, number) rs.m_##column = int(number) * 1000 + 7;
// Column FLD_X with number 5 stores "FLD_X-5".
#define ASSIGN_TEXT(column, number) rs.m_##column = QStringLiteral(#column "-%1").arg(number);
#define ASSIGN_DATE(column, number) rs.m_##column = DateOf(number);
#define ASSIGN_BINARY(column, number) rs.m_##column = BytesOf(number);
// Columns whose field kind is NONE are neither filled nor checked.
#define ASSIGN_NONE(column, number)
// Applied to each column of a table macro, this uses only the column, number and field arguments.
#define ASSIGN(condition, table, column, type, length, key, index, number, field, fieldLength)               \
    ASSIGN_##field(column, number)

#define CHECK_LONG(column, number) EXPECT_EQ(rs.m_##column, int(number) * 1000 + 7) << #column;
#define CHECK_TEXT(column, number)                                                                           \
    EXPECT_EQ(rs.m_##column, QStringLiteral(#column "-%1").arg(number)) << #column;
#define CHECK_DATE(column, number) EXPECT_EQ(rs.m_##column, DateOf(number)) << #column;
#define CHECK_BINARY(column, number) EXPECT_EQ(rs.m_##column, BytesOf(number)) << #column;
#define CHECK_NONE(column, number)
// Mirrors ASSIGN, so a value read back under the wrong member fails with that member's name.
#define CHECK(condition, table, column, type, length, key, index, number, field, fieldLength)                \
    CHECK_##field(column, number)

// Adds a row through the recordset (filter "1=2", AddNew, Update), then reads it back through a
// query of the form the report windows use, "SELECT %s * FROM [%s] %s %s %s %s", which binds the
// table's columns by position.
template <typename TRecordset, typename TFill, typename TCheck>
void RoundTrip(CDatabase& db, TFill fill, TCheck check)
{
    {
        // The block closes the adding recordset before the read opens a second one.
        TRecordset rs(&db);
        // The filter matches nothing, so the dynaset opens empty and exists only for AddNew.
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        rs.AddNew();
        fill(rs);
        ASSERT_TRUE(rs.Update());
    }
    TRecordset rs(&db);
    // Drops the first and last character of m_strTable, since the query string puts its own
    // brackets around the name.
    const QString strTable = rs.m_strTable.mid(1, rs.m_strTable.size() - 2);
    rs.Open(CRecordset::dynaset,
            QStringLiteral("SELECT %1 * FROM [%2] %3 %4 %5 %6").arg("", strTable, "", "", "", ""),
            CRecordset::readOnly);
    // Exactly one row is expected, so each table has to start empty.
    ASSERT_FALSE(rs.IsEOF()) << strTable.toStdString();
    check(rs);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
}

// Unlike RoundTrip, this uses the default Open, does not check Update, and reads whichever row
// comes first. It therefore relies on the table holding only this row.
template <typename TRecordset>
QString StoredAndRead(CDatabase& db, int TRecordset::*pKey, QString TRecordset::*pText,
                      const QString& strText)
{
    {
        TRecordset rs(&db);
        rs.m_strFilter = "1=2";
        rs.Open();
        rs.AddNew();
        rs.*pKey = 1;
        rs.*pText = strText;
        rs.Update();
    }
    TRecordset rs(&db);
    rs.Open();
    return rs.*pText;
}

} // namespace

class CRecordsetsTest : public CLogTablesFixture
{
};

TEST_P(CRecordsetsTest, EveryTableRecordsetBindsItsColumnsInTableOrder)
{
    RoundTrip<CODBCOmbrixRecordALL>(
        Db(), [](auto& rs) { TARVEX_TAB_ALL_999(ASSIGN) }, [](auto& rs) { TARVEX_TAB_ALL_999(CHECK) });
    RoundTrip<CODBCOmbrixRecordOpenVMS>(
        Db(), [](auto& rs) { TARVEX_TAB_VMS_001(ASSIGN) }, [](auto& rs) { TARVEX_TAB_VMS_001(CHECK) });
    RoundTrip<CODBCOmbrixRecordOther>(
        Db(), [](auto& rs) { TARVEX_TAB_OTHER_004(ASSIGN) }, [](auto& rs) { TARVEX_TAB_OTHER_004(CHECK) });
    RoundTrip<CODBCOmbrixRecordSNMP>(
        Db(), [](auto& rs) { TARVEX_TAB_SNMP_001(ASSIGN) }, [](auto& rs) { TARVEX_TAB_SNMP_001(CHECK) });
    RoundTrip<CODBCOmbrixRecordSysAudit>(
        Db(), [](auto& rs) { TARVEX_TAB_SYS_AUDIT_006(ASSIGN) },
        [](auto& rs) { TARVEX_TAB_SYS_AUDIT_006(CHECK) });
    RoundTrip<CODBCOmbrixRecordSyslog>(
        Db(), [](auto& rs) { TARVEX_TAB_SYSLOG_001(ASSIGN) }, [](auto& rs) { TARVEX_TAB_SYSLOG_001(CHECK) });
    RoundTrip<CODBCOmbrixRecordWindows>(
        Db(), [](auto& rs) { TARVEX_TAB_WINDOWS_001(ASSIGN) },
        [](auto& rs) { TARVEX_TAB_WINDOWS_001(CHECK) });
}

TEST_P(CRecordsetsTest, LongTextsAreReadCutToTheirFieldLength)
{
    // The Syslog message and the system-audit remark are read as long as they are stored.
    EXPECT_EQ(StoredAndRead(Db(), &CODBCOmbrixRecordSyslog::m_FLD_PRIME_KEY,
                            &CODBCOmbrixRecordSyslog::m_FLD_MESSAGE, LongText(3999)),
              LongText(3999));
    // The SNMP variable value is cut to 8192 characters on reading: 10000 stored, 8192 read.
    EXPECT_EQ(StoredAndRead(Db(), &CODBCOmbrixRecordSNMP::m_FLD_PRIME_KEY,
                            &CODBCOmbrixRecordSNMP::m_FLD_VAR_VALUE, LongText(10000)),
              LongText(8192));
    // The Windows text is cut to 65536 characters: 70000 stored, 65536 read.
    EXPECT_EQ(StoredAndRead(Db(), &CODBCOmbrixRecordWindows::m_FLD_PRIME_KEY,
                            &CODBCOmbrixRecordWindows::m_FLD_TEXT, LongText(70000)),
              LongText(65536));
    EXPECT_EQ(StoredAndRead(Db(), &CODBCOmbrixRecordSysAudit::m_FLD_SYS_AUDIT_PRIME_KEY,
                            &CODBCOmbrixRecordSysAudit::m_FLD_SYS_AUDIT_REMARK, LongText(300)),
              LongText(300));
}

TEST_P(CRecordsetsTest, SystemAuditBinaryRoundTripsUpToItsMaximum)
{
    // 4 << 20 is 4194304 bytes. The i / 4096 term shifts the pattern in each 4096-byte block, so a
    // misplaced block would not match: byte 4097 is (53261 + 1) & 0xFF = 14.
    QByteArray bytes(4 << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 13 + i / 4096) & 0xFF);
    {
        CODBCOmbrixRecordSysAudit rs(&Db());
        rs.m_strFilter = "1=2";
        rs.Open(CRecordset::dynaset);
        rs.AddNew();
        rs.m_FLD_SYS_AUDIT_PRIME_KEY = 1;
        rs.m_FLD_SYS_AUDIT_BINARY = bytes;
        ASSERT_TRUE(rs.Update());
    }
    CODBCOmbrixRecordSysAudit rs(&Db());
    // The filter selects the row by key, so the read does not depend on row order.
    rs.m_strFilter = "([FLD_SYS_AUDIT_PRIME_KEY] = 1)";
    rs.Open(CRecordset::dynaset, "SELECT * FROM [TAB_SYS_AUDIT_006]", CRecordset::readOnly);
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_FLD_SYS_AUDIT_BINARY, bytes);
    // The maximum is taken again at every requery.
    rs.m_nBinaryMaxLength = 1000;
    rs.Requery();
    EXPECT_EQ(rs.m_FLD_SYS_AUDIT_BINARY, bytes.left(1000));
}

TARVEX_INSTANTIATE_ODBC_TEST(CRecordsetsTest);
