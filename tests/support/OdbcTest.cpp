/*
 * Per-test ODBC setup: skips PostgreSQL when no server is configured, registers a fresh data
 * source and connects to it.
 */
#include "tests/support/OdbcTest.h"

void COdbcTest::SetUp()
{
    if (IsPg() && !TestDataSources::PgServerConfigured())
        GTEST_SKIP() << "No PostgreSQL test server: TARVEX_TEST_PG_PORT is not set. "
                        "Run the tests through scripts/with-test-servers.sh (make test does).";
    m_strDsn = TestDataSources::Add(Backend());
    m_db.SetLoginTimeout(30);
    // A failed connection is a fatal failure in SetUp, so the test body does not run.
    ASSERT_TRUE(m_db.OpenEx(Connect(), CDatabase::noOdbcDialog));
}

std::string OdbcTestName(const ::testing::TestParamInfo<TestDataSources::Backend>& info)
{
    return TestDataSources::BackendName(info.param);
}
