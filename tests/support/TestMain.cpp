// The main of every test program: each test gets its own temporary root, so tests never touch
// the real machine-wide state, run in parallel, and run alike one per process or all in one.
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    TestEnvironment::Add();
    return RUN_ALL_TESTS();
}
