#pragma once
#include <windows.h>

#include "driver/command_line.h"
#include "driver/outcome.h"
#include "package/run_log.h"

// The one place where a run's outcome is told: a message box where a person is
// there, a log line where a log was asked for, and the exit code always. Chosen
// once, from the command line, at start.
struct Reporter {
    int personPresent;
    int outcomeReported;
    RunLog log;
};

// Opens the log that the command line asks for and writes what the run is.
void StartReporter(Reporter* reporter, const CommandLine* commandLine);

// A line of the log (what was done, to what, and the system's error code where one
// failed); nothing where no log was asked for.
void ReportLine(Reporter* reporter, const char* format, ...);

// Tells outcome now, once: a failure's message while what failed can still be seen.
void ReportOutcome(Reporter* reporter, Outcome outcome);

// Tells outcome unless it was told already, writes the exit code to the log and
// closes it; yields the exit code.
DWORD FinishReporter(Reporter* reporter, Outcome outcome);
