#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Polls condition until it holds or timeoutMs have passed; yields whether it held at
// the end. The one wait of the tests for something that is to come: a fixed sleep
// would be too short on a loaded machine and wasted time on an idle one.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The same for a predicate of one path or name (Gone, Present, NoCopyIn, ...).
bool WaitUntil(bool (*predicate)(const std::string&), const std::string& argument, DWORD timeoutMs);
