#include "driver/removal_report.h"

#include <string.h>

// A log line is at most 1024 characters, CR and LF; a longer one is passed on in parts.
#define REPORT_LINE_SIZE 1100

int ParseRemovalResult(const char* line, DWORD* exitCode)
{
    size_t prefixLength = strlen(REMOVAL_RESULT_PREFIX);
    if (strncmp(line, REMOVAL_RESULT_PREFIX, prefixLength) != 0)
        return 0;
    const char* digits = line + prefixLength;
    DWORD value = 0;
    const char* c = digits;
    for (; *c >= '0' && *c <= '9' && c - digits < 5; ++c)
        value = value * 10 + (*c - '0');
    if (c == digits || *c)
        return 0;
    *exitCode = value;
    return 1;
}

void WriteRemovalResult(RunLog* report, DWORD exitCode)
{
    WriteLogLine(report, REMOVAL_RESULT_PREFIX "%u", (unsigned)exitCode);
}

// Reads one line, without its CR LF, into line; 0 at the pipe's end.
static int ReadReportLine(HANDLE pipe, char* line)
{
    int length = 0;
    char c = 0;
    DWORD read;
    while (length < REPORT_LINE_SIZE - 1 && ReadFile(pipe, &c, 1, &read, NULL) && read == 1) {
        if (c == '\n')
            break;
        if (c != '\r')
            line[length++] = c;
        c = 0;
    }
    line[length] = '\0';
    return c == '\n' || length > 0;
}

Outcome ReadRemovalReport(HANDLE pipe, Reporter* reporter)
{
    char line[REPORT_LINE_SIZE];
    while (ReadReportLine(pipe, line)) {
        DWORD exitCode;
        if (ParseRemovalResult(line, &exitCode))
            return RemovalOutcomeOf(exitCode);
        ReportLine(reporter, "%s", line);
    }
    ReportLine(reporter, "the removal ended without a result");
    return OUTCOME_REMOVAL_FAILED;
}
