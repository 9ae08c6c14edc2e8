#include "platform/sync/NamedMutex.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(NamedMutexTest, OneOwnerAtATimeEveryoneGetsAHandle)
{
    CNamedMutex first;
    CNamedMutex second;
    ASSERT_TRUE(first.Create("Tarvex#Test#Mutex", true));
    EXPECT_TRUE(first.IsOwner());
    ASSERT_TRUE(second.Create("Tarvex#Test#Mutex", true));
    EXPECT_TRUE(second.IsOpen());
    EXPECT_FALSE(second.IsOwner());

    first.Release();
    EXPECT_TRUE(first.IsOpen());
    EXPECT_TRUE(second.TryLock());
    EXPECT_FALSE(first.TryLock());

    // A holder that goes away gives the mutex up.
    second.Close();
    EXPECT_TRUE(first.TryLock());
}

TEST(NamedMutexTest, AnotherProcessSeesTheOwnership)
{
    CNamedMutex mutex;
    ASSERT_TRUE(mutex.Create("Tarvex#Test#Shared", true));
    ASSERT_TRUE(mutex.IsOwner());
    // flock(1) takes the same lock from another process; -n fails at once when it is held.
    const QString strPath = CNamedMutex::LockPath("Tarvex#Test#Shared");
    EXPECT_EQ(QProcess::execute("flock", {"-n", strPath, "true"}), 1);
    mutex.Release();
    EXPECT_EQ(QProcess::execute("flock", {"-n", strPath, "true"}), 0);
}

TEST(NamedMutexTest, NamesThatAreNoFileNameAreRefused)
{
    CNamedMutex mutex;
    for (const char* pszName : {"", "a/b", "..", "."})
        EXPECT_FALSE(mutex.Create(pszName, true)) << pszName;
    EXPECT_FALSE(mutex.IsOpen());
}

} // namespace
