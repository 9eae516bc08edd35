/*
 * Turns each Outcome into what a run reports: an exit code, an optional message id with its style,
 * and a log text. RemovalOutcomeOf maps a second stage's reported exit code back to a removal
 * Outcome, so that ReportOf gives that same code again.
 */
#include "driver/outcome.h"

#include "resources/messages.h"
#include "resources/resource.h"

OutcomeReport ReportOf(Outcome outcome)
{
    switch (outcome) {
    case OUTCOME_INSTALLED:
        return {EXIT_DONE, IDS_INSTALL_DONE, STYLE_PLAIN, "installed"};
    case OUTCOME_REMOVED:
        return {EXIT_DONE, 0, 0, "removed"};
    case OUTCOME_REMOVED_AT_RESTART:
        return {EXIT_RESTART_NEEDED, 0, 0, "removed; the restart deletes what was held"};
    case OUTCOME_CANCELLED:
        return {EXIT_CANCELLED, 0, 0, "cancelled"};
    case OUTCOME_SPLIT_FAILED:
        return {EXIT_FAILED, IDS_COPY_FAILED, STYLE_WARNING, "failed: the package was not split"};
    case OUTCOME_INSTALL_FAILED:
        return {EXIT_FAILED, IDS_INSTALL_FAILED, STYLE_WARNING, "failed: not installed"};
    case OUTCOME_FOLDER_REFUSED:
        return {EXIT_FAILED, 0, 0, "failed: the folder was refused or not created"};
    case OUTCOME_REMOVAL_FAILED:
        return {EXIT_FAILED, 0, 0, "failed: not removed"};
    case OUTCOME_BUSY:
        return {EXIT_BUSY, 0, 0, "another installation or removal is working"};
    case OUTCOME_UNKNOWN_FORM:
        // Falls through to the shared return below. Any value outside the enum gets the same
        // no-known-form report.
        break;
    }
    return {EXIT_UNKNOWN_FORM, 0, 0, "a command line of no known form"};
}

Outcome RemovalOutcomeOf(DWORD exitCode)
{
    // Only removal codes map back. For example, 3010 gives OUTCOME_REMOVED_AT_RESTART, while 1602
    // or 1639 count as a failed removal.
    if (exitCode == EXIT_DONE)
        return OUTCOME_REMOVED;
    if (exitCode == EXIT_RESTART_NEEDED)
        return OUTCOME_REMOVED_AT_RESTART;
    if (exitCode == EXIT_BUSY)
        return OUTCOME_BUSY;
    return OUTCOME_REMOVAL_FAILED;
}
