// The lock that keeps installs and removals apart, against squatters on its name.
#include <gtest/gtest.h>

#include "driver/setup_lock.h"

namespace {

// A thread that holds the lock's name as a squatter would: a mutex it owns until
// told to end, then releases or, as a process that crashed would, ends without.
struct Squatter {
    HANDLE held = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE finish = CreateEventA(NULL, TRUE, FALSE, NULL);
    bool release = true;
    HANDLE thread = NULL;

    static DWORD WINAPI Hold(LPVOID parameter)
    {
        Squatter* squatter = static_cast<Squatter*>(parameter);
        HANDLE lock = CreateMutexA(NULL, TRUE, SETUP_LOCK_NAME);
        SetEvent(squatter->held);
        WaitForSingleObject(squatter->finish, INFINITE);
        if (squatter->release)
            ReleaseMutex(lock);
        CloseHandle(lock);
        return 0;
    }
    bool Start()
    {
        thread = CreateThread(NULL, 0, Hold, this, 0, NULL);
        return thread && WaitForSingleObject(held, 10000) == WAIT_OBJECT_0;
    }
    void End()
    {
        SetEvent(finish);
        WaitForSingleObject(thread, 10000);
    }
    ~Squatter()
    {
        if (thread) {
            End();
            CloseHandle(thread);
        }
        CloseHandle(held);
        CloseHandle(finish);
    }
};

}  // namespace

TEST(SetupLock, IsTakenAndReleasedWhenNoOneHoldsIt)
{
    for (int run = 0; run < 2; ++run) {
        HANDLE lock;
        EXPECT_EQ(SETUP_LOCK_TAKEN, TakeSetupLock(0, &lock)) << "run " << run << ", error " << GetLastError();
        EXPECT_TRUE(lock);
        ReleaseSetupLock(lock);
    }
}

TEST(SetupLock, ASquatterHoldsItOnlyForTheBoundedWait)
{
    Squatter squatter;
    ASSERT_TRUE(squatter.Start()) << GetLastError();
    const DWORD boundMs = 300;
    DWORD started = GetTickCount();
    HANDLE lock;
    EXPECT_EQ(SETUP_LOCK_BUSY, TakeSetupLock(boundMs, &lock));
    DWORD waited = GetTickCount() - started;
    EXPECT_EQ(NULL, lock);
    EXPECT_GE(waited + 20, boundMs) << "gave up before the bound";
    EXPECT_LT(waited, 10 * boundMs) << "waited far past the bound";

    squatter.End();
    EXPECT_EQ(SETUP_LOCK_TAKEN, TakeSetupLock(boundMs, &lock)) << "released, the lock is free";
    ReleaseSetupLock(lock);
}

TEST(SetupLock, AnOwnerThatEndedWithoutReleasingIsTakenOver)
{
    Squatter crashed;
    crashed.release = false;
    ASSERT_TRUE(crashed.Start()) << GetLastError();
    // Another run waiting meanwhile keeps the lock in being; without any handle left
    // the name would simply be free again.
    HANDLE waiting = OpenMutexA(SYNCHRONIZE, FALSE, SETUP_LOCK_NAME);
    ASSERT_TRUE(waiting) << GetLastError();
    crashed.End();
    HANDLE lock;
    EXPECT_EQ(SETUP_LOCK_TAKEN_OVER, TakeSetupLock(300, &lock));
    EXPECT_TRUE(lock);
    ReleaseSetupLock(lock);
    EXPECT_EQ(SETUP_LOCK_TAKEN, TakeSetupLock(0, &lock)) << "taken over, then released as usual";
    ReleaseSetupLock(lock);
    CloseHandle(waiting);
}

TEST(SetupLock, ANameTakenByAnotherKindOfObjectIsRefusedAtOnce)
{
    HANDLE squatted = CreateEventA(NULL, TRUE, FALSE, SETUP_LOCK_NAME);
    ASSERT_TRUE(squatted) << GetLastError();
    HANDLE lock;
    EXPECT_EQ(SETUP_LOCK_REFUSED, TakeSetupLock(60000, &lock));
    EXPECT_EQ(NULL, lock);
    EXPECT_FALSE(SetupLockHeld(SETUP_LOCK_REFUSED));
    CloseHandle(squatted);
}
