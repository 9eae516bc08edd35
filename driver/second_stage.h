#pragma once
#include <windows.h>

#include "package/layout.h"

// Held by the removal under way; a second one waits for it.
#define REMOVAL_MUTEX_NAME INSTALLATION_NAME ".Removal"

// What the uninstaller's handle to its own process allows the temporary copy:
// waiting for it to end, and asking which process it is.
#define UNINSTALLER_HANDLE_ACCESS (SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION)

// Waits for the uninstaller's process to end, then, once no other removal is under
// way, removes the installation in the uninstaller's folder. Asks nothing and
// reports nothing. A first argument that is no handle of another process ends it
// at once, having changed nothing.
void RunSecondStage(int argumentCount, char** arguments);
