#include "console/database/DatabaseMutex.h"

#include "tests/support/QtPrinters.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(DatabaseMutexTest, TheConsoleHoldsTheNamedMutexAsALockFile)
{
    CDatabaseMutex& mutex = CDatabaseMutex::Get();
    EXPECT_FALSE(mutex.HasHandle());
    ASSERT_TRUE(mutex.Create());
    EXPECT_TRUE(mutex.IsOwner());
    EXPECT_TRUE(
        QFileInfo(qEnvironmentVariable("TARVEX_ROOT") + "/run/lock/Tarvex#Vantrel#Database#Mutex").isFile());

    // Another holder gets a handle but not the mutex while the console has it.
    CNamedMutex other;
    ASSERT_TRUE(other.Create(QString::fromUtf16(CDatabaseMutex::MUTEX_NAME), true));
    EXPECT_FALSE(other.IsOwner());

    // Creating again releases first and takes it again.
    ASSERT_TRUE(mutex.Create());
    EXPECT_TRUE(mutex.IsOwner());
}

} // namespace
