#include "tests/support/TestEnvironment.h"

#include "tests/support/CapturedLog.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"

#include "Common/AppPaths.h"
#include "platform/registry/RegKey.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<CTempRoot> g_pRoot;

// A listener rather than a global environment: a test's start comes before its fixture is made
// and its end after the fixture is gone, so the fixture already sees the test's own root.
class CRootPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        m_pOdbcFolder =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvex-odbc-XXXXXX"));
        if (!m_pOdbcFolder->isValid())
            throw std::runtime_error("cannot create the tests' ODBC folder");
    }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        g_pRoot = std::make_unique<CTempRoot>();
        // The driver manager keeps the first ODBCSYSINI of the process: the folder stays, its
        // contents are the test's own.
        TestDataSources::Install(m_pOdbcFolder->path());
        // What the process keeps from an earlier test: paths below its root, lines held for a
        // log window that never came.
        CAppPaths::GetInstance() = CAppPaths();
        CCapturedLog::DiscardHeld();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        TestDataSources::Uninstall();
        // The hives go with the root; the connections to them would keep their files open.
        CRegKey::CloseThreadHives();
        g_pRoot.reset();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { m_pOdbcFolder.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_pOdbcFolder;
};

} // namespace

void TestEnvironment::Add()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new CRootPerTest);
}

const CTempRoot& TestEnvironment::Root()
{
    if (!g_pRoot)
        throw std::logic_error("the temporary root exists only while a test runs");
    return *g_pRoot;
}
