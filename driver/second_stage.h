#pragma once
#include <windows.h>

#include "driver/command_line.h"
#include "package/layout.h"

// What the uninstaller's handle to its own process allows the temporary copy:
// waiting for it to end, and asking which process it is.
#define UNINSTALLER_HANDLE_ACCESS (SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION)

// Once no install or other removal is at work (waiting for that at most
// lockWaitMs), removes the installation in the uninstaller's folder, all but the
// uninstaller's own file and INF; reports the log lines and the result on its
// standard output, the uninstaller's pipe; waits for the uninstaller to end; then
// deletes those two. Asks nothing and shows nothing.
// Yields the removal's exit code; a first argument that is no handle of another
// process ends it at once with EXIT_UNKNOWN_FORM, and a lock held past the wait
// with EXIT_BUSY, both having changed nothing.
DWORD RunSecondStage(const CommandLine* commandLine, DWORD lockWaitMs);
