/*
 * Polling waits for a condition within a timeout.
 */
#include "tests/support/wait.h"

namespace {
const DWORD kPollMs = 50;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        // A last check counts a condition that became true during the final sleep.
        if (GetTickCount() - start >= timeoutMs)
            return condition();
        Sleep(kPollMs);
    }
    return true;
}

bool WaitUntil(bool (*predicate)(const std::string&), const std::string& argument, DWORD timeoutMs)
{
    return WaitUntil([&] { return predicate(argument); }, timeoutMs);
}
