#pragma once
#include <windows.h>

#include "package/layout.h"
#include "package/run_log.h"

// Installs and removals of the installation work one at a time, also across users'
// sessions: the lock lives in the global namespace.
#define SETUP_LOCK_NAME "Global\\" INSTALLATION_NAME ".Setup"

// How long a run waits for another one to finish its work. Runs hold the lock for
// seconds of work, never while a person answers; waiting longer means something
// else holds the name, and the run gives up instead of hanging unseen.
#define SETUP_LOCK_WAIT_MS 60000

enum SetupLockResult {
    SETUP_LOCK_TAKEN,
    SETUP_LOCK_TAKEN_OVER,  // its last owner ended without releasing it
    SETUP_LOCK_BUSY,        // still held by another when the wait ran out
    SETUP_LOCK_REFUSED,     // the name is taken by another kind of object, or not ours to open
};

// Waits up to waitMs for the lock; *held receives the lock to release once the work
// is done, or NULL when it was not had.
SetupLockResult TakeSetupLock(DWORD waitMs, HANDLE* held);

// 1 when the lock is held after result, else 0.
int SetupLockHeld(SetupLockResult result);

void ReleaseSetupLock(HANDLE held);

// Writes why the lock was not had after waiting waitMs, or that it was taken
// over; called right after TakeSetupLock (a refusal's error code is the last error
// then). Nothing for a lock simply taken.
void ReportSetupLock(RunLog* log, SetupLockResult result, DWORD waitMs);
