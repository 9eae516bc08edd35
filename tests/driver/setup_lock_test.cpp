// The lock that keeps installs and removals apart, against squatters on its name.
#include <gtest/gtest.h>

#include "driver/setup_lock.h"
#include "tests/support/lock_holder.h"

// Each of two runs takes the lock with no wait and releases it, so the second run checks that a
// release leaves the lock free to take again.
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
    LockHolder squatter;
    ASSERT_TRUE(squatter.Start()) << GetLastError();
    const DWORD boundMs = 300;
    DWORD started = GetTickCount();
    HANDLE lock;
    EXPECT_EQ(SETUP_LOCK_BUSY, TakeSetupLock(boundMs, &lock));
    DWORD waited = GetTickCount() - started;
    EXPECT_EQ(NULL, lock);
    // The 20 ms slack covers the coarse tick of GetTickCount: with the 300 ms bound, a measured
    // wait of 280 ms still passes, while 3000 ms or more fails.
    EXPECT_GE(waited + 20, boundMs) << "gave up before the bound";
    EXPECT_LT(waited, 10 * boundMs) << "waited far past the bound";

    // Once the squatter ends, the same bounded take must succeed.
    squatter.End();
    EXPECT_EQ(SETUP_LOCK_TAKEN, TakeSetupLock(boundMs, &lock)) << "released, the lock is free";
    ReleaseSetupLock(lock);
}

TEST(SetupLock, AnOwnerThatEndedWithoutReleasingIsTakenOver)
{
    LockHolder crashed(false);
    ASSERT_TRUE(crashed.Start()) << GetLastError();
    // Another run waiting meanwhile keeps the lock in being; without any handle left
    // the name would simply be free again.
    HANDLE waiting = OpenMutexA(SYNCHRONIZE, FALSE, SETUP_LOCK_NAME);
    ASSERT_TRUE(waiting) << GetLastError();
    // The holder ends while still owning the lock, so the next take reports SETUP_LOCK_TAKEN_OVER
    // and not SETUP_LOCK_TAKEN.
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
    // An event holding the lock's name leaves no lock to wait on, so even a 60 s bound must return
    // SETUP_LOCK_REFUSED, which SetupLockHeld counts as not held.
    HANDLE squatted = CreateEventA(NULL, TRUE, FALSE, SETUP_LOCK_NAME);
    ASSERT_TRUE(squatted) << GetLastError();
    HANDLE lock;
    EXPECT_EQ(SETUP_LOCK_REFUSED, TakeSetupLock(60000, &lock));
    EXPECT_EQ(NULL, lock);
    EXPECT_FALSE(SetupLockHeld(SETUP_LOCK_REFUSED));
    CloseHandle(squatted);
}
