#pragma once
#include <windows.h>

// A thread that holds the setup lock's name as another run or a squatter would: a
// mutex it owns until told to end, then releases or, as a process that crashed
// would, ends without releasing.
class LockHolder {
public:
    explicit LockHolder(bool releases = true);
    ~LockHolder();
    // Yields once the lock is held; false when the thread could not take it.
    bool Start();
    // Lets go (as the holder was told to) and waits for the thread to end.
    void End();

private:
    static DWORD WINAPI Hold(LPVOID parameter);
    HANDLE m_held;
    HANDLE m_finish;
    HANDLE m_thread;
    bool m_releases;
};
