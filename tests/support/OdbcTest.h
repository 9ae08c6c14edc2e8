// The fixture of tests that run on both drivers:
//
//     class CRecordsetTest : public COdbcTest {};
//     TEST_P(CRecordsetTest, ReadsBack) { Db().ExecuteSQL(...); ... }
//     TARVEX_INSTANTIATE_ODBC_TEST(CRecordsetTest);
//
// Each test gets a data source of its own (m_strDsn) on a new, empty database and a connection
// to it (Db()). The instances are named "Sqlite/..." and "Pg/...", which gives them their ctest
// labels (tarvex_add_db_test). A PostgreSQL test fails when its server cannot be reached; it is
// skipped only when no server is configured at all (a test binary run by hand without
// scripts/with-test-servers.sh).
#pragma once

#include "tests/support/QtPrinters.h"
#include "tests/support/TestDataSources.h"

#include "platform/odbc/Database.h"

#include <gtest/gtest.h>

#include <string>

class COdbcTest : public ::testing::TestWithParam<TestDataSources::Backend>
{
protected:
    void SetUp() override;

    TestDataSources::Backend Backend() const { return GetParam(); }
    bool IsPg() const { return GetParam() == TestDataSources::Backend::Pg; }
    // "DSN=<m_strDsn>;"
    QString Connect() const { return QStringLiteral("DSN=%1;").arg(m_strDsn); }
    CDatabase& Db() { return m_db; }

    QString m_strDsn;
    CDatabase m_db;
};

namespace TestDataSources {
inline void PrintTo(Backend backend, std::ostream* pOut)
{
    *pOut << BackendName(backend);
}
} // namespace TestDataSources

// The name of a test's instance: its backend.
std::string OdbcTestName(const ::testing::TestParamInfo<TestDataSources::Backend>& info);

#define TARVEX_INSTANTIATE_ODBC_TEST(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(TestDataSources::Backend::Sqlite),             \
                             OdbcTestName);                                                                  \
    INSTANTIATE_TEST_SUITE_P(Pg, Suite, ::testing::Values(TestDataSources::Backend::Pg), OdbcTestName)
