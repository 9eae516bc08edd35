#pragma once
#include <windows.h>

#include "driver/command_line.h"
#include "package/layout.h"

// Held by the removal under way; a second one waits for it.
#define REMOVAL_MUTEX_NAME INSTALLATION_NAME ".Removal"

// What the uninstaller's handle to its own process allows the temporary copy:
// waiting for it to end, and asking which process it is.
#define UNINSTALLER_HANDLE_ACCESS (SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION)

// Once no other removal is under way, removes the installation in the uninstaller's
// folder, all but the uninstaller's own file and INF; reports the log lines and
// the result on its standard output, the uninstaller's pipe; waits for the
// uninstaller to end; then deletes those two. Asks nothing and shows nothing.
// Yields the removal's exit code; a first argument that is no handle of another
// process ends it at once with EXIT_UNKNOWN_FORM, having changed nothing.
DWORD RunSecondStage(const CommandLine* commandLine);
