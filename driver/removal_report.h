#pragma once
#include <windows.h>

#include "driver/outcome.h"
#include "driver/reporter.h"
#include "package/run_log.h"

// The second stage tells the uninstaller how the removal went through a pipe, its
// standard output: first the lines for the log, then one result line with the exit
// code, once everything but the uninstaller's own file and INF is done. The
// uninstaller's process ends with that code; deployment tools wait for it.
#define REMOVAL_RESULT_PREFIX "removal result: "

// The exit code in a result line; 0 when line is no result line.
int ParseRemovalResult(const char* line, DWORD* exitCode);

// The second stage's result line.
void WriteRemovalResult(RunLog* report, DWORD exitCode);

// The uninstaller's side: passes the lines read from pipe to reporter's log until
// the result line, and yields its outcome; a pipe that ends before it (the second
// stage ended early) is a failed removal.
Outcome ReadRemovalReport(HANDLE pipe, Reporter* reporter);
