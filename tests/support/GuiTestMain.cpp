// The main of the window tests (label gui): a QApplication on the platform that the test's
// environment names (offscreen under ctest), and the temporary root of every test. The embedded
// browser's sandbox is decided as the console's main decides it.
#include "console/ui/WebEngineSandbox.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (the build does it to find them) needs no display.
    std::unique_ptr<QCoreApplication> pApp;
    if (::testing::GTEST_FLAG(list_tests)) {
        pApp = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        QStringList astrArguments;
        for (int i = 1; i < argc; ++i)
            astrArguments.append(QString::fromLocal8Bit(argv[i]));
        WebEngineSandbox::Prepare(astrArguments);
        pApp = std::make_unique<QApplication>(argc, argv);
    }
    TestEnvironment::Add();
    return RUN_ALL_TESTS();
}
