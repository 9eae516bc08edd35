#pragma once
#include <windows.h>

// How one run ended. The work returns one of these; the reporter alone turns it
// into a message for a person, a log line and the process's exit code.
enum Outcome {
    OUTCOME_INSTALLED,
    OUTCOME_REMOVED,
    OUTCOME_REMOVED_AT_RESTART,  // a file the removal could not delete goes at the restart
    OUTCOME_CANCELLED,           // No at the confirmation, or Cancel in the browser
    OUTCOME_SPLIT_FAILED,
    OUTCOME_INSTALL_FAILED,      // the Setup API, or the check of the installed files
    OUTCOME_FOLDER_REFUSED,      // a given folder the rules refuse, or not created
    OUTCOME_REMOVAL_FAILED,
    OUTCOME_BUSY,                // another installation or removal is working
    OUTCOME_UNKNOWN_FORM,        // a command line of no known form
};

// The exit codes that deployment tools know, one meaning each.
#define EXIT_DONE 0
#define EXIT_RESTART_NEEDED 3010
#define EXIT_CANCELLED 1602
#define EXIT_FAILED 1603
#define EXIT_BUSY 1618
#define EXIT_UNKNOWN_FORM 1639

struct OutcomeReport {
    DWORD exitCode;
    UINT messageId;     // shown where a person is there; 0 for none
    UINT messageStyle;
    const char* text;   // for the log
};

// What the reporter does with outcome.
OutcomeReport ReportOf(Outcome outcome);

// The removal's outcome back from the exit code that the second stage reports;
// a code that no removal gives counts as a failed removal.
Outcome RemovalOutcomeOf(DWORD exitCode);
