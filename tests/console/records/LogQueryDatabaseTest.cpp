// The composed conditions run on both drivers through the database layer's queries.
#include "console/records/LogQuery.h"
#include "console/records/LogQueryDefs.h"

#include "Common/Format.h"
#include "console/database/DataKinds.h"
#include "console/database/LogDatabase.h"
#include "platform/odbc/SqlDialect.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTablesFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Texts that a LIKE pattern or a literal could misread.
const QString PROBES[] = {"x' OR '1'='1", "%", "_", "\\", "]"};

class CLogQueryDatabaseTest : public CLogTablesFixture
{
protected:
    const CSqlDialect& Dialect() const
    {
        return CSqlDialect::Get(IsPg() ? CSqlDialect::Dbms::PostgreSql : CSqlDialect::Dbms::Sqlite);
    }

    // The prime keys of the rows that the query selects, in its order.
    template <DataKind K> QList<int> Keys(const CLogQueryCore& query)
    {
        const QUERY_TEXTS texts = query.ComposeFor(Dialect());
        QList<int> anKeys;
        CLogDatabase db;
        // FALSE also when no row matches.
        if (!db.Query<K>(m_strDsn, texts.strOrderBy, texts.strWhere, 0))
            return anKeys;
        typename DataKindTypes<K>::Record record;
        while (db.Read<K>(record))
            anKeys.append(record.GetPrimeKey());
        return anKeys;
    }

    // Every text filter of the kind against rows that hold each probe alone and inside other text;
    // a contains filter finds exactly the two rows of its probe, an exact one exactly the one.
    template <DataKind K, typename Query> void ProbeEveryTextFilter()
    {
        using Recordset = typename DataKindTypes<K>::Recordset;
        const QUERY_KIND& kind = Query().Kind();
        for (int nFilter = 0; nFilter < int(kind.filters.size()); ++nFilter) {
            const QUERY_FILTER& filter = kind.filters[size_t(nFilter)];
            if (filter.bNumeric)
                continue;
            SCOPED_TRACE(filter.strColumn.toString().toStdString());
            QString Recordset::*pText = nullptr;
            for (const COLUMN_FIELD<Recordset>& column : Recordset::Columns()) {
                if (column.strColumn == filter.strColumn)
                    pText = column.pText;
            }
            ASSERT_NE(pText, nullptr);
            Db().ExecuteSQL("DELETE FROM " + kind.strTable.toString());
            // Key 2p + 1 holds the probe alone, 2p + 2 inside other text; key 100 holds neither.
            LogRows::AddMany<Recordset>(Db(), 2 * int(std::size(PROBES)) + 1, [&](Recordset& rs, int i) {
                const int nProbe = i / 2;
                rs.m_FLD_PRIME_KEY = i + 1;
                if (nProbe == int(std::size(PROBES))) {
                    rs.m_FLD_PRIME_KEY = 100;
                    rs.*pText = QStringLiteral("plain text");
                } else {
                    rs.*pText = i % 2 ? "A" + PROBES[nProbe] + "b" : PROBES[nProbe];
                }
            });
            for (int p = 0; p < int(std::size(PROBES)); ++p) {
                SCOPED_TRACE(PROBES[p].toStdString());
                Query query;
                query.SetFlags(filter.nFlag);
                query.SetDescending(FALSE);
                query.Filter(nFilter) = EscapeFilterValue(PROBES[p]);
                QList<int> anKeys = Keys<K>(query);
                std::sort(anKeys.begin(), anKeys.end());
                EXPECT_EQ(anKeys, QList<int>({2 * p + 1, 2 * p + 2}));
                query.Filter(nFilter) = "=" + PROBES[p];
                EXPECT_EQ(Keys<K>(query), QList<int>({2 * p + 1}));
            }
        }
    }

    CShortOpenSettings m_settings;
};

TEST_P(CLogQueryDatabaseTest, TextFiltersTakeEveryCharacterLiterally)
{
    ProbeEveryTextFilter<DataKind::ALL, CLogQueryALL>();
    ProbeEveryTextFilter<DataKind::Other, CLogQueryOther>();
    ProbeEveryTextFilter<DataKind::OpenVMS, CLogQueryOpenVMS>();
    ProbeEveryTextFilter<DataKind::SNMP, CLogQuerySNMP>();
    ProbeEveryTextFilter<DataKind::Syslog, CLogQuerySyslog>();
    ProbeEveryTextFilter<DataKind::Windows, CLogQueryWindows>();
}

// A backslash typed into a filter is part of the text it looks for: "C:\_x" is no "C:_x".
TEST_P(CLogQueryDatabaseTest, TypedBackslashesAreLookedFor)
{
    const QString TYPED[] = {"C:\\_x", "50\\%", "a\\=b", "\\\\srv\\share"};
    for (const QString& strTyped : TYPED) {
        SCOPED_TRACE(strTyped.toStdString());
        // Key 1 holds the typed text, key 2 the same text without its backslashes.
        QString strBare = strTyped;
        strBare.remove(u'\\');
        Db().ExecuteSQL("DELETE FROM TAB_ALL_999");
        Db().ExecuteSQL("DELETE FROM TAB_SYSLOG_001");
        LogRows::AddMany<CODBCOmbrixRecordALL>(Db(), 2, [&](CODBCOmbrixRecordALL& rs, int i) {
            rs.m_FLD_PRIME_KEY = i + 1;
            rs.m_FLD_RECORD_TEXT = "in " + (i == 0 ? strTyped : strBare);
        });
        LogRows::AddMany<CODBCOmbrixRecordSyslog>(Db(), 2, [&](CODBCOmbrixRecordSyslog& rs, int i) {
            rs.m_FLD_PRIME_KEY = i + 1;
            rs.m_FLD_MESSAGE = "in " + (i == 0 ? strTyped : strBare);
        });
        CLogQueryALL all;
        all.SetFlags(8);
        all.SetRecordText(strTyped);
        EXPECT_EQ(Keys<DataKind::ALL>(all), QList<int>({1}));
        CLogQuerySyslog syslog;
        syslog.SetFlags(32);
        syslog.SetMessage(strTyped);
        EXPECT_EQ(Keys<DataKind::Syslog>(syslog), QList<int>({1}));
        syslog.SetMessage("=in " + strTyped);
        EXPECT_EQ(Keys<DataKind::Syslog>(syslog), QList<int>({1}));
    }
}

// Filters written to close the literal early where the server reads a backslash in a plain literal
// as an escape (standard_conforming_strings off: the runs named @nonstandard-strings): each looks
// for its own text, as every filter does, and the statement stays one statement.
TEST_P(CLogQueryDatabaseTest, FiltersThatTryToCloseTheLiteralEarlyOnlyLookForTheirText)
{
    const QString ATTACKS[] = {"\\'); DELETE FROM TAB_SYSLOG_001 WHERE FLD_PRIME_KEY <> 100; --",
                               "\\') OR 1=1 --"};
    // Keys 1 and 2 hold the texts of the attacks, 3 to 42 plain messages, 100 another one.
    constexpr int ROWS = 43;
    LogRows::AddMany<CODBCOmbrixRecordSyslog>(Db(), ROWS, [&](CODBCOmbrixRecordSyslog& rs, int i) {
        rs.m_FLD_PRIME_KEY = i == ROWS - 1 ? 100 : i + 1;
        rs.m_FLD_MESSAGE = i < int(std::size(ATTACKS)) ? ATTACKS[i] : QStringLiteral("plain message");
    });
    const CLogQuerySyslog all;
    for (int n = 0; n < int(std::size(ATTACKS)); ++n) {
        for (const QString& strFilter : {"=" + ATTACKS[n], ATTACKS[n]}) {
            SCOPED_TRACE(strFilter.toStdString());
            CLogQuerySyslog syslog;
            syslog.SetFlags(32);
            syslog.SetMessage(strFilter);
            EXPECT_EQ(Keys<DataKind::Syslog>(syslog), QList<int>({n + 1}));
            EXPECT_EQ(Keys<DataKind::Syslog>(all).size(), ROWS);
        }
    }
}

TEST_P(CLogQueryDatabaseTest, ConditionsAndOrderSelectTheExpectedRows)
{
    // Sunday 5 May 2024: last week is 22 to 28 April.
    CFakeClock clock(QDateTime(QDate(2024, 5, 5), QTime(10, 0, 0)));
    struct Row
    {
        int nKey;
        TIMESTAMP_STRUCT ts;
        int nSeverity;
        int nRead;
        const char* pMessage;
    };
    const Row ROWS[] = {
        {1, {2024, 4, 21, 23, 59, 59, 0}, 3, 0, "Disk FULL"},
        {2, {2024, 4, 22, 0, 0, 0, 0}, 3, 0, "disk full"},
        {3, {2024, 4, 25, 12, 0, 0, 0}, 6, 0, "disk full"},
        {4, {2024, 4, 28, 23, 59, 59, 0}, 3, 1, "disk full"},
        {5, {2024, 4, 28, 23, 59, 59, 0}, 3, 0, "cpu"},
        {6, {2024, 4, 29, 0, 0, 0, 0}, 3, 0, "disk full"},
    };
    for (const Row& row : ROWS) {
        LogRows::Add<CODBCOmbrixRecordSyslog>(Db(), [&](auto& rs) {
            rs.m_FLD_PRIME_KEY = row.nKey;
            rs.m_FLD_TIMESTAMP = row.ts;
            rs.m_FLD_SEVERITY = row.nSeverity;
            rs.m_FLD_READ = row.nRead;
            rs.m_FLD_MESSAGE = row.pMessage;
        });
    }
    CLogQuerySyslog query;
    query.SetFlags(QUERY_FLAG_RANGE | 32);
    query.SetRange(QUERY_RANGE_LAST_WEEK);
    query.SetMessage("DISK|nothing");
    query.SetSeverities({3, 4});
    EXPECT_EQ(Keys<DataKind::Syslog>(query), QList<int>({4, 2}));
    // An empty piece is a value too, and every message contains it.
    query.SetMessage("DISK||nothing");
    EXPECT_EQ(Keys<DataKind::Syslog>(query), QList<int>({5, 4, 2}));
    query.SetMessage("DISK|nothing");
    query.SetUnreadOnly(TRUE);
    query.SetDescending(FALSE);
    EXPECT_EQ(Keys<DataKind::Syslog>(query), QList<int>({2}));
    query.SetUnreadOnly(FALSE);
    query.SetMinPrimeKey(3);
    query.GetSeverities().clear();
    EXPECT_EQ(Keys<DataKind::Syslog>(query), QList<int>({3, 4}));

    // From and To include their second; the message filter is off without its bit.
    query.SetFlags(1 | 2);
    query.SetMinPrimeKey(0);
    query.SetFrom(COleDateTime(2024, 4, 22, 0, 0, 0));
    query.SetTo(COleDateTime(2024, 4, 25, 12, 0, 0));
    EXPECT_EQ(Keys<DataKind::Syslog>(query), QList<int>({2, 3}));

    LogRows::Add<CODBCOmbrixRecordWindows>(Db(), [&](auto& rs) {
        rs.m_FLD_PRIME_KEY = 1;
        rs.m_FLD_EVENT_ID = 100;
        rs.m_FLD_EVENT_TYPE = 2;
    });
    CLogQueryWindows windows;
    windows.SetFlags(128);
    windows.SetEventID("100|1 OR 1=1");
    EXPECT_EQ(Keys<DataKind::Windows>(windows), QList<int>({1}));
    windows.SetEventID("1 OR 1=1");
    EXPECT_EQ(Keys<DataKind::Windows>(windows), QList<int>());
    windows.SetEventID("7 | 100 ");
    EXPECT_EQ(Keys<DataKind::Windows>(windows), QList<int>({1}));
    windows.SetFlags(0);
    windows.SetEventTypes(1 | 2);
    EXPECT_EQ(Keys<DataKind::Windows>(windows), QList<int>({1}));
}

// Newest first puts the rows without a time after the oldest on both databases (PostgreSQL takes
// NULL as the highest value, SQLite as the lowest); oldest first puts them first.
TEST_P(CLogQueryDatabaseTest, RowsWithoutATimeComeAfterTheNewestFirst)
{
    const std::pair<int, TIMESTAMP_STRUCT> ROWS[] = {
        {1, {2024, 4, 21, 8, 0, 0, 0}}, {2, {}}, {3, {2024, 4, 23, 8, 0, 0, 0}}, {4, {}},
        {5, {2024, 4, 22, 8, 0, 0, 0}},
    };
    LogRows::AddMany<CODBCOmbrixRecordSyslog>(Db(), int(std::size(ROWS)), [&](auto& rs, int i) {
        rs.m_FLD_PRIME_KEY = ROWS[i].first;
        rs.m_FLD_TIMESTAMP = ROWS[i].second;
    });
    CLogQuerySyslog query;
    EXPECT_EQ(Keys<DataKind::Syslog>(query), QList<int>({3, 5, 1, 4, 2}));
    query.SetDescending(FALSE);
    EXPECT_EQ(Keys<DataKind::Syslog>(query), QList<int>({4, 2, 1, 5, 3}));
}

// A query made from a row whose text has line breaks is saved, read back by a list of a later
// start and still finds that row, and only that row: each kind of line break comes back as it was.
TEST_P(CLogQueryDatabaseTest, QueryMadeFromAMultiLineRowFindsItAfterItsFileIsReadAgain)
{
    const QString TEXTS[] = {"line1\nline2\nline3", "one\r\ntwo", "cr\ronly", "ends with\n"};
    // Decoys: the same texts with other line breaks, or none.
    const QString DECOYS[] = {"line1 line2 line3", "one\ntwo", "cr\nonly", "ends with"};
    LogRows::AddMany<CODBCOmbrixRecordALL>(Db(), 2 * int(std::size(TEXTS)),
                                           [&](CODBCOmbrixRecordALL& rs, int i) {
                                               const int nText = i % int(std::size(TEXTS));
                                               const bool bDecoy = i >= int(std::size(TEXTS));
                                               rs.m_FLD_PRIME_KEY = i + 1;
                                               rs.m_FLD_RECORD_TEXT = bDecoy ? DECOYS[nText] : TEXTS[nText];
                                               rs.m_FLD_RECEIVED_NAME = QStringLiteral("host-a");
                                               rs.m_FLD_SEVERITY = QStringLiteral("Warning");
                                               rs.m_FLD_RECORD_TYPE = QStringLiteral("Syslog");
                                           });
    const QString strPath = TestEnvironment::Root().FilePath(QStringLiteral("TarvexVantrelAllQueryDefs.txt"));
    for (int nText = 0; nText < int(std::size(TEXTS)); ++nText) {
        SCOPED_TRACE(nText);
        const int nKey = nText + 1;
        CLogRecordALL record;
        {
            CLogDatabase db;
            ASSERT_TRUE(db.Query<DataKind::ALL>(m_strDsn, QString(), Format("FLD_PRIME_KEY = %d", nKey), 0));
            ASSERT_TRUE(db.Read<DataKind::ALL>(record));
        }
        ASSERT_EQ(record.GetRecordText(), TEXTS[nText]);

        CLogQueryALL made;
        made.InitFromRecord(record);
        made.SetName(QStringLiteral("multi"));
        made.BuildSQL();
        CLogQueryDefsALL saved;
        saved.Add(made);
        saved.Add(CLogQueryALL());
        QString strError;
        ASSERT_TRUE(saved.WriteFile(strPath, &strError)) << strError.toStdString();

        CLogQueryDefsALL read;
        ASSERT_TRUE(read.ReadFile(strPath, &strError)) << strError.toStdString();
        ASSERT_EQ(read.GetCount(), 2);
        EXPECT_EQ(read.GetAt(1)->GetName(), "Default Query");
        CLogQueryALL& query = *read.GetAt(0);
        EXPECT_EQ(query.GetSQL(), made.GetSQL());
        query.BuildSQL();
        EXPECT_EQ(Keys<DataKind::ALL>(query), QList<int>({nKey}));
    }
}

// A query made from a row whose texts the file's single byte cannot hold (Cyrillic, an en dash, an
// emoji) is saved, read back by a list of a later start, and finds that row and only it: not the row
// holding the "?" that such characters once became, nor one with a hyphen for the dash.
TEST_P(CLogQueryDatabaseTest, QueryMadeFromACyrillicRowFindsItAfterARestart)
{
    const QString strText = QString::fromUtf8("Привет мир – naïve 😀");
    const QString strHost = QString::fromUtf8("хост-а");
    // Keys 1 to 3: the row, the row as "?" once made it, the row with a hyphen.
    const std::pair<QString, QString> ROWS[] = {{strText, strHost},
                                                {QStringLiteral("?????? ??? ? na\u00efve ??"), "????-?"},
                                                {QString::fromUtf8("Привет мир - naïve 😀"), strHost}};
    LogRows::AddMany<CODBCOmbrixRecordALL>(Db(), int(std::size(ROWS)), [&](CODBCOmbrixRecordALL& rs, int i) {
        rs.m_FLD_PRIME_KEY = i + 1;
        rs.m_FLD_RECORD_TEXT = ROWS[i].first;
        rs.m_FLD_RECEIVED_NAME = ROWS[i].second;
        rs.m_FLD_SEVERITY = QStringLiteral("Warning");
        rs.m_FLD_RECORD_TYPE = QStringLiteral("Syslog");
    });
    CLogRecordALL record;
    {
        CLogDatabase db;
        ASSERT_TRUE(db.Query<DataKind::ALL>(m_strDsn, QString(), QStringLiteral("FLD_PRIME_KEY = 1"), 0));
        ASSERT_TRUE(db.Read<DataKind::ALL>(record));
    }
    ASSERT_EQ(record.GetRecordText(), strText);

    CLogQueryALL made;
    made.InitFromRecord(record);
    made.SetName(QString::fromUtf8("Журнал"));
    made.BuildSQL();
    ASSERT_EQ(Keys<DataKind::ALL>(made), QList<int>({1}));
    const QString strPath = TestEnvironment::Root().FilePath(QStringLiteral("TarvexVantrelAllQueryDefs.txt"));
    {
        CLogQueryDefsALL saved;
        saved.Add(made);
        QString strError;
        // Not fatal: even what a failed write left behind must not find another row.
        EXPECT_TRUE(saved.WriteFile(strPath, &strError)) << strError.toStdString();
    }

    CLogQueryDefsALL read;
    QString strError;
    ASSERT_TRUE(read.ReadFile(strPath, &strError)) << strError.toStdString();
    ASSERT_EQ(read.GetCount(), 1);
    CLogQueryALL& query = *read.GetAt(0);
    EXPECT_EQ(query.GetName(), made.GetName());
    EXPECT_EQ(query.GetRecordText(), strText);
    EXPECT_EQ(query.GetSQL(), made.GetSQL());
    query.BuildSQL();
    EXPECT_EQ(Keys<DataKind::ALL>(query), QList<int>({1}));
}

// Event identifiers kept with their severity and facility bits are found by the identifier that the
// list shows, typed or taken from a row.
TEST_P(CLogQueryDatabaseTest, EventIdFiltersFindRowsByTheIdTheListShows)
{
    // 0xC0000404 is stored as a negative number.
    const std::pair<int, quint32> ROWS[] = {
        {1, 1028}, {2, 0x40000404}, {3, 0xC0000404}, {4, 0x00010404}, {5, 1029}, {6, 0x80000405},
    };
    LogRows::AddMany<CODBCOmbrixRecordWindows>(Db(), int(std::size(ROWS)), [&](auto& rs, int i) {
        rs.m_FLD_PRIME_KEY = ROWS[i].first;
        rs.m_FLD_EVENT_ID = static_cast<int>(ROWS[i].second);
        rs.m_FLD_EVENT_TYPE = 16;
    });
    const struct
    {
        const char* pszFilter;
        QList<int> anKeys;
    } CASES[] = {
        {"1028", {1, 2, 3, 4}},
        {"=1028", {1, 2, 3, 4}},
        {"7 | 1029", {5, 6}},
        {"1073742852", {}}, // 0x40000404 whole: no list shows it
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszFilter);
        CLogQueryWindows query;
        query.SetDescending(FALSE);
        query.SetFlags(128);
        query.SetEventID(QString::fromLatin1(c.pszFilter));
        QList<int> anKeys = Keys<DataKind::Windows>(query);
        std::sort(anKeys.begin(), anKeys.end());
        EXPECT_EQ(anKeys, c.anKeys);
    }

    // New Query from the row of key 2, as read back: it starts at that row.
    CLogDatabase db;
    ASSERT_TRUE(db.Query<DataKind::Windows>(m_strDsn, QStringLiteral("FLD_PRIME_KEY"),
                                            QStringLiteral("FLD_PRIME_KEY = 2"), 0));
    CLogRecordWindows record;
    ASSERT_TRUE(db.Read<DataKind::Windows>(record));
    CLogQueryWindows fromRow;
    fromRow.InitFromRecord(record);
    fromRow.SetDescending(FALSE);
    EXPECT_EQ(fromRow.GetEventID(), "1028");
    QList<int> anKeys = Keys<DataKind::Windows>(fromRow);
    std::sort(anKeys.begin(), anKeys.end());
    EXPECT_EQ(anKeys, QList<int>({2, 3, 4}));
}

} // namespace

TARVEX_INSTANTIATE_ODBC_TEST(CLogQueryDatabaseTest);
