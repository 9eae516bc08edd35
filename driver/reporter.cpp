/*
 * Keeps one run's log and tells its outcome once. StartReporter must come first: it decides
 * whether a person is present and opens the log. ReportLine writes lines in between. ReportOutcome
 * tells the outcome at most once. FinishReporter comes last, because it closes the log.
 */
#include "driver/reporter.h"

#include <stdarg.h>

#include "resources/messages.h"

static const char* ModeName(StartMode mode)
{
    switch (mode) {
    case START_INSTALL:
        return "install";
    case START_RELOCATION:
        return "removal";
    case START_SECOND_STAGE:
        return "removal, second stage";
    case START_UNKNOWN_FORM:
        break;
    }
    return "none";
}

void StartReporter(Reporter* reporter, const CommandLine* commandLine)
{
    // A command line of no known form may come from a tool that meant "silent":
    // nothing waits for a person then.
    reporter->personPresent = !commandLine->silent && commandLine->mode != START_UNKNOWN_FORM;
    // ReportOutcome checks this flag, so a failure told early is not told again by FinishReporter.
    reporter->outcomeReported = 0;
    OpenRunLog(&reporter->log, commandLine->logPath);
    ReportLine(reporter, "Velmora Setup");
    ReportLine(reporter, "mode: %s%s", ModeName(commandLine->mode),
               reporter->personPresent ? "" : ", silent");
}

void ReportLine(Reporter* reporter, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteLogLineV(&reporter->log, format, arguments);
    va_end(arguments);
}

void ReportOutcome(Reporter* reporter, Outcome outcome)
{
    if (reporter->outcomeReported)
        return;
    reporter->outcomeReported = 1;
    OutcomeReport report = ReportOf(outcome);
    ReportLine(reporter, "outcome: %s", report.text);
    // A silent run, or an outcome with messageId 0, gets only the log line.
    if (reporter->personPresent && report.messageId)
        ShowMessage(report.messageId, report.messageStyle);
}

DWORD FinishReporter(Reporter* reporter, Outcome outcome)
{
    ReportOutcome(reporter, outcome);
    // The exit code comes from this outcome, even when an earlier ReportOutcome told a different
    // one.
    DWORD exitCode = ReportOf(outcome).exitCode;
    ReportLine(reporter, "exit code: %u", (unsigned)exitCode);
    CloseRunLog(&reporter->log);
    return exitCode;
}
