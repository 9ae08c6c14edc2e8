// The main of every test program: each test process gets its own temporary root, so tests
// never touch the real machine-wide state and can run in parallel.
#include "tests/support/TempRoot.h"
#include "tests/support/TestDataSources.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <memory>

namespace {

class CTempRootEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_root = std::make_unique<CTempRoot>();
        TestDataSources::Install(m_root->FilePath(QStringLiteral("odbc")));
    }
    void TearDown() override
    {
        TestDataSources::Uninstall();
        m_root.reset();
    }

private:
    std::unique_ptr<CTempRoot> m_root;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::AddGlobalTestEnvironment(new CTempRootEnvironment);
    return RUN_ALL_TESTS();
}
