#include "tests/support/TestEnvironment.h"

#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<CTempRoot> g_pRoot;

class CTempRootEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_pRoot = std::make_unique<CTempRoot>();
        TestDataSources::Install(g_pRoot->FilePath(QStringLiteral("odbc")));
    }
    void TearDown() override
    {
        TestDataSources::Uninstall();
        g_pRoot.reset();
    }
};

} // namespace

void TestEnvironment::Add()
{
    ::testing::AddGlobalTestEnvironment(new CTempRootEnvironment);
}

const CTempRoot& TestEnvironment::Root()
{
    if (!g_pRoot)
        throw std::logic_error("the temporary root exists only while tests run");
    return *g_pRoot;
}
