#include "driver/setup_lock.h"

#include <sddl.h>

// Everyone may wait on the lock and release it once owned; only the system and
// administrators may change it. A run of another user then shares the lock instead
// of being refused it, and no one can lock the others out by rewriting its access.
static const char kLockAccess[] = "D:(A;;0x100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)";

static HANDLE CreateOrOpenLock()
{
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, NULL, FALSE};
    ConvertStringSecurityDescriptorToSecurityDescriptorA(kLockAccess, SDDL_REVISION_1,
                                                         &attributes.lpSecurityDescriptor, NULL);
    // Asks for no more than waiting and releasing, which the access above grants to
    // every run, whoever created the lock.
    HANDLE lock = CreateMutexExA(&attributes, SETUP_LOCK_NAME, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
    LocalFree(attributes.lpSecurityDescriptor);
    return lock;
}

SetupLockResult TakeSetupLock(DWORD waitMs, HANDLE* held)
{
    *held = NULL;
    HANDLE lock = CreateOrOpenLock();
    if (!lock)
        return SETUP_LOCK_REFUSED;
    DWORD waited = WaitForSingleObject(lock, waitMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        *held = lock;
        return waited == WAIT_OBJECT_0 ? SETUP_LOCK_TAKEN : SETUP_LOCK_TAKEN_OVER;
    }
    CloseHandle(lock);
    return waited == WAIT_TIMEOUT ? SETUP_LOCK_BUSY : SETUP_LOCK_REFUSED;
}

int SetupLockHeld(SetupLockResult result)
{
    return result == SETUP_LOCK_TAKEN || result == SETUP_LOCK_TAKEN_OVER;
}

void ReleaseSetupLock(HANDLE held)
{
    if (!held)
        return;
    ReleaseMutex(held);
    CloseHandle(held);
}

void ReportSetupLock(RunLog* log, SetupLockResult result, DWORD waitMs)
{
    if (result == SETUP_LOCK_TAKEN_OVER)
        WriteLogLine(log, "lock %s: its owner ended without releasing it; taken over", SETUP_LOCK_NAME);
    else if (result == SETUP_LOCK_BUSY)
        WriteLogLine(log, "lock %s: another installation or removal held it for longer than %u ms; "
                     "nothing was changed", SETUP_LOCK_NAME, (unsigned)waitMs);
    else if (result == SETUP_LOCK_REFUSED)
        WriteLogLine(log, "lock %s: error %u; nothing was changed", SETUP_LOCK_NAME,
                     (unsigned)GetLastError());
}
