/*
 * A helper thread creates the named setup mutex as its initial owner and signals m_held. It then
 * waits on m_finish and closes the handle, releasing the mutex first only when m_releases is set.
 * Without the release the mutex is abandoned once the thread exits. Both events are manual-reset
 * and start unset.
 */
#include "tests/support/lock_holder.h"

#include "driver/setup_lock.h"

LockHolder::LockHolder(bool releases)
    : m_held(CreateEventA(NULL, TRUE, FALSE, NULL)), m_finish(CreateEventA(NULL, TRUE, FALSE, NULL)),
      m_thread(NULL), m_releases(releases)
{
}

LockHolder::~LockHolder()
{
    End();
    CloseHandle(m_held);
    CloseHandle(m_finish);
}

DWORD WINAPI LockHolder::Hold(LPVOID parameter)
{
    LockHolder* holder = static_cast<LockHolder*>(parameter);
    HANDLE lock = CreateMutexA(NULL, TRUE, SETUP_LOCK_NAME);
    SetEvent(holder->m_held);
    WaitForSingleObject(holder->m_finish, INFINITE);
    if (holder->m_releases)
        ReleaseMutex(lock);
    CloseHandle(lock);
    return 0;
}

bool LockHolder::Start()
{
    m_thread = CreateThread(NULL, 0, Hold, this, 0, NULL);
    // Start waits up to 10 seconds for the thread to signal that it has created the mutex.
    return m_thread && WaitForSingleObject(m_held, 10000) == WAIT_OBJECT_0;
}

void LockHolder::End()
{
    if (!m_thread)
        return;
    SetEvent(m_finish);
    // End waits up to 10 seconds for the thread to exit, then closes its handle either way.
    WaitForSingleObject(m_thread, 10000);
    CloseHandle(m_thread);
    m_thread = NULL;
}
