#pragma once
#include <windows.h>

// A plain text log: lines in the ANSI code page ending in CR LF, as Notepad reads
// them. A log that cannot be opened or written is no log; the run goes on.
struct RunLog {
    HANDLE file;  // INVALID_HANDLE_VALUE when there is no log
};

// Opens path for appending, so that one log can hold an installation and its later
// removal; an empty path, or one that cannot be opened, leaves no log.
void OpenRunLog(RunLog* log, const char* path);

// Writes to a handle opened elsewhere (the second stage's report to the uninstaller).
void UseRunLogHandle(RunLog* log, HANDLE file);

// One line from a wsprintfA format; longer than 1024 characters, it is cut there.
void WriteLogLine(RunLog* log, const char* format, ...);
void WriteLogLineV(RunLog* log, const char* format, va_list arguments);

void CloseRunLog(RunLog* log);
