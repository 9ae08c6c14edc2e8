// Every path of the database object for every data kind, driven by the one table of kinds and the
// records' field tables: a row added from a record (or written for Other, which the console never
// adds to), counted, read back field by field, listed, marked, purged and deleted.
#include "console/database/DataKinds.h"

#include "console/database/LogDatabase.h"
#include "console/database/RecordColumns.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/LogRows.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedOpener.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

void PrintTo(DataKind kind, std::ostream* pOut)
{
    *pOut << KindInfo(kind).strName.toString().toStdString();
}

namespace {

// ---- The tables agree ---------------------------------------------------------------------------------

// Every field of a record with a column finds that column bound with its type, and every bound
// column but the binary one has its field: a column added to one side only fails here.
template <typename Recordset, typename Record> void ExpectRecordAndTableAgree()
{
    const QStringList& astrUnmatched = CRecordColumns<Recordset, Record>::Get().GetUnmatched();
    EXPECT_EQ(astrUnmatched, QStringList());
    for (const COLUMN_FIELD<Recordset>& column : Recordset::Columns()) {
        if (column.binding == FieldBinding::BINARY)
            continue;
        bool bField = false;
        for (const RECORD_FIELD<Record>& field : Record::Fields())
            bField = bField || field.strColumn == column.strColumn;
        EXPECT_TRUE(bField) << column.strColumn.toString().toStdString();
    }
}

TEST(DataKinds, EveryRecordClassCoversTheColumnsOfItsTable)
{
    for (const DATA_KIND& kind : DATA_KINDS) {
        VisitDataKind(kind.kind, [&]<DataKind K>() {
            ExpectRecordAndTableAgree<typename DataKindTypes<K>::Recordset,
                                      typename DataKindTypes<K>::Record>();
        });
    }
    ExpectRecordAndTableAgree<CODBCOmbrixRecordSysAudit, CLogRecordSysAudit>();
}

// ---- Every path of every kind, on both drivers -----------------------------------------------------

using KIND_PARAM = std::tuple<TestDataSources::Backend, DataKind>;

// A value of its own for every field: dates a second apart in 2024, numbers from 100 on (small
// enough for the Windows event code), texts that name their field.
template <typename Record> Record FilledRecord()
{
    Record record;
    int n = 0;
    for (const RECORD_FIELD<Record>& field : Record::Fields()) {
        ++n;
        switch (field.type) {
        case RecordFieldType::Date:
            record.*field.pDate = COleDateTime(2024, 5, 5, 18, 7, n % 60);
            break;
        case RecordFieldType::Long:
            record.*field.pLong = 100 + n;
            break;
        case RecordFieldType::Text:
            if (!field.strColumn.isEmpty())
                record.*field.pText = field.strName.toString() + u'-' + QString::number(n);
            break;
        }
    }
    return record;
}

class CDataKindPathsTest : public ::testing::TestWithParam<KIND_PARAM>
{
protected:
    void SetUp() override
    {
        if (Backend() == TestDataSources::Backend::Pg && !TestDataSources::PgServerConfigured())
            GTEST_SKIP() << "No PostgreSQL test server: run the tests through scripts/with-test-servers.sh.";
        m_strDsn = TestDataSources::Add(Backend());
        m_db.SetLoginTimeout(30);
        ASSERT_TRUE(m_db.OpenEx(QStringLiteral("DSN=%1;").arg(m_strDsn), CDatabase::noOdbcDialog));
        LogTables::Create(m_db);
        CCapturedLog::DiscardHeld();
    }

    TestDataSources::Backend Backend() const { return std::get<0>(GetParam()); }
    DataKind Kind() const { return std::get<1>(GetParam()); }

    // The record's row under the key: added through the database object where the console adds
    // rows of the kind, else written straight into the table.
    template <DataKind K> int Store(CLogDatabase& db, const typename DataKindTypes<K>::Record& record)
    {
        using Recordset = typename DataKindTypes<K>::Recordset;
        if constexpr (K == DataKind::Other) {
            LogRows::Add<Recordset>(m_db, [&](Recordset& rs) {
                CRecordColumns<Recordset, typename DataKindTypes<K>::Record>::Get().Write(record, rs);
                rs.m_FLD_PRIME_KEY = 1;
            });
            return 1;
        } else {
            return db.AddRecord<K>(m_strDsn, record);
        }
    }

    QString m_strDsn;
    CDatabase m_db;
    CShortOpenSettings m_settings;
};

TEST_P(CDataKindPathsTest, AddCountReadListMarkPurgeAndDelete)
{
    VisitDataKind(Kind(), [&]<DataKind K>() {
        using Record = typename DataKindTypes<K>::Record;
        const DATA_KIND& kind = KindInfo(K);
        CLogDatabase db;
        const Record written = FilledRecord<Record>();
        ASSERT_EQ(Store<K>(db, written), 1);
        EXPECT_EQ(db.GetRecordCount(K, m_strDsn, {}), 1);

        // Every field read back as written; the key is the one the row got.
        ASSERT_TRUE(db.template Query<K>(m_strDsn, {}, {}, 0));
        Record read;
        ASSERT_TRUE(db.template Read<K>(read));
        for (const RECORD_FIELD<Record>& field : Record::Fields()) {
            if (field.strColumn.isEmpty() || !field.bReadFromRow)
                continue;
            const std::string strName = field.strName.toString().toStdString();
            if (field.strName == u"PrimeKey")
                EXPECT_EQ(read.*field.pLong, 1);
            else if (field.type == RecordFieldType::Date)
                EXPECT_EQ(read.*field.pDate, written.*field.pDate) << strName;
            else if (field.type == RecordFieldType::Long)
                EXPECT_EQ(read.*field.pLong, written.*field.pLong) << strName;
            else
                EXPECT_EQ(read.*field.pText, written.*field.pText) << strName;
        }
        EXPECT_FALSE(db.template Read<K>(read));

        QStringList astrNames;
        ASSERT_TRUE(db.GetDistinctValues(m_strDsn, kind.strTable, FLD_RECEIVED_NAME, astrNames));
        EXPECT_EQ(astrNames, QStringList{written.GetReceivedName()});

        ASSERT_TRUE(db.OpenReadMarks(K, m_strDsn));
        db.MarkRow(K, 1, CLogDatabase::MARK_UNREAD);
        db.CloseRecordsets();
        EXPECT_EQ(db.GetRecordCount(K, m_strDsn, QStringLiteral("FLD_READ = 0")), 1);

        // The rows of 2024 are older than an hour.
        EXPECT_EQ(db.Purge(K, QStringLiteral("Test"), m_strDsn, 10, 3600, nullptr, nullptr, 100), 1);
        EXPECT_EQ(db.GetRecordCount(K, m_strDsn, {}), 0);

        ASSERT_EQ(Store<K>(db, written), 1);
        const DWORD anKeys[] = {1};
        int nDeleted = 0;
        EXPECT_TRUE(db.DeleteByKeys(K, m_strDsn, anKeys, nullptr, 0, 100, &nDeleted));
        EXPECT_EQ(nDeleted, 1);
        EXPECT_EQ(db.GetRecordCount(K, m_strDsn, {}), 0);
    });
}

std::string KindParamName(const ::testing::TestParamInfo<KIND_PARAM>& info)
{
    return KindInfo(std::get<1>(info.param)).strName.toString().toStdString();
}

const DataKind ALL_KINDS[] = {DataKind::ALL,     DataKind::SNMP,    DataKind::Syslog,
                              DataKind::Windows, DataKind::OpenVMS, DataKind::Other};

INSTANTIATE_TEST_SUITE_P(Sqlite, CDataKindPathsTest,
                         ::testing::Combine(::testing::Values(TestDataSources::Backend::Sqlite),
                                            ::testing::ValuesIn(ALL_KINDS)),
                         KindParamName);
INSTANTIATE_TEST_SUITE_P(Pg, CDataKindPathsTest,
                         ::testing::Combine(::testing::Values(TestDataSources::Backend::Pg),
                                            ::testing::ValuesIn(ALL_KINDS)),
                         KindParamName);

} // namespace
