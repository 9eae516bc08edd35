/*
 * Formats lines and appends them, each ending in CR LF, to a file opened for appending or to a
 * handle given from elsewhere. Each writer checks for INVALID_HANDLE_VALUE first, so with no log,
 * lines are dropped and the run goes on.
 */
#include "package/run_log.h"

#include <stdarg.h>

// wvsprintfA writes at most this many characters, its terminator included.
#define FORMATTED_LINE_SIZE 1024

void OpenRunLog(RunLog* log, const char* path)
{
    log->file = INVALID_HANDLE_VALUE;
    if (!path[0])
        return;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE)
        log->file = file;
}

void UseRunLogHandle(RunLog* log, HANDLE file)
{
    // A null handle means no log, just as INVALID_HANDLE_VALUE does.
    log->file = file ? file : INVALID_HANDLE_VALUE;
}

void WriteLogLineV(RunLog* log, const char* format, va_list arguments)
{
    if (!log || log->file == INVALID_HANDLE_VALUE)
        return;
    // Two bytes past the cut leave room for CR LF: a longer line is cut to 1023 characters, and
    // 1023 + 2 = 1025 fits.
    char line[FORMATTED_LINE_SIZE + 2];
    int length = wvsprintfA(line, format, arguments);
    if (length < 0)
        return;
    if (length > FORMATTED_LINE_SIZE - 1)
        length = FORMATTED_LINE_SIZE - 1;
    line[length++] = '\r';
    line[length++] = '\n';
    DWORD written;
    WriteFile(log->file, line, length, &written, NULL);
}

void WriteLogLine(RunLog* log, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteLogLineV(log, format, arguments);
    va_end(arguments);
}

void CloseRunLog(RunLog* log)
{
    if (log->file != INVALID_HANDLE_VALUE)
        CloseHandle(log->file);
    log->file = INVALID_HANDLE_VALUE;
}
