// The outcomes' exit codes and messages, and the second stage's result line.
#include "driver/outcome.h"

#include <gtest/gtest.h>

#include "driver/removal_report.h"
#include "resources/resource.h"

// Each outcome maps to its exit code: 0 for success, 3010 when a restart is needed, 1602 for a
// cancel, 1603 for any failure, 1618 when busy and 1639 for an unknown form. The message id is 0
// where the outcome shows no message. Every report, whatever its message id, must carry nonempty
// text.
TEST(Outcome, EachOutcomeHasItsExitCodeAndMessage)
{
    struct Row {
        Outcome outcome;
        DWORD exitCode;
        UINT messageId;
    } const rows[] = {
        {OUTCOME_INSTALLED, 0, IDS_INSTALL_DONE},
        {OUTCOME_REMOVED, 0, 0},
        {OUTCOME_REMOVED_AT_RESTART, 3010, 0},
        {OUTCOME_CANCELLED, 1602, 0},
        {OUTCOME_SPLIT_FAILED, 1603, IDS_COPY_FAILED},
        {OUTCOME_INSTALL_FAILED, 1603, IDS_INSTALL_FAILED},
        {OUTCOME_FOLDER_REFUSED, 1603, 0},
        {OUTCOME_REMOVAL_FAILED, 1603, 0},
        {OUTCOME_BUSY, 1618, 0},
        {OUTCOME_UNKNOWN_FORM, 1639, 0},
    };
    for (const Row& row : rows) {
        OutcomeReport report = ReportOf(row.outcome);
        EXPECT_EQ(row.exitCode, report.exitCode) << row.outcome;
        EXPECT_EQ(row.messageId, report.messageId) << row.outcome;
        EXPECT_STRNE("", report.text) << row.outcome;
    }
}

// Only a line that starts with the prefix and ends with the code's digits is a result: an empty
// code, a trailing space, the six-digit "301000" and a prefix found mid-line are all refused. Of
// the accepted codes, 0, 3010 and 1618 keep their own outcome, and every other code, 1639
// included, becomes a removal failure.
TEST(Outcome, TheRemovalsResultLineGivesBackItsOutcome)
{
    struct Row {
        const char* line;
        int isResult;
        Outcome outcome;
    } const rows[] = {
        {REMOVAL_RESULT_PREFIX "0", 1, OUTCOME_REMOVED},
        {REMOVAL_RESULT_PREFIX "3010", 1, OUTCOME_REMOVED_AT_RESTART},
        {REMOVAL_RESULT_PREFIX "1603", 1, OUTCOME_REMOVAL_FAILED},
        {REMOVAL_RESULT_PREFIX "1618", 1, OUTCOME_BUSY},
        {REMOVAL_RESULT_PREFIX "1639", 1, OUTCOME_REMOVAL_FAILED},
        {REMOVAL_RESULT_PREFIX "7", 1, OUTCOME_REMOVAL_FAILED},
        {REMOVAL_RESULT_PREFIX, 0, OUTCOME_REMOVAL_FAILED},
        {REMOVAL_RESULT_PREFIX "0 ", 0, OUTCOME_REMOVAL_FAILED},
        {REMOVAL_RESULT_PREFIX "301000", 0, OUTCOME_REMOVAL_FAILED},
        {"folder: C:\\V", 0, OUTCOME_REMOVAL_FAILED},
        {"delete C:\\V\\removal result: 0", 0, OUTCOME_REMOVAL_FAILED},
    };
    for (const Row& row : rows) {
        DWORD exitCode = 12345;
        EXPECT_EQ(row.isResult, ParseRemovalResult(row.line, &exitCode)) << row.line;
        // exitCode is only meaningful when the line was accepted, so the outcome is checked only
        // then.
        if (row.isResult) {
            EXPECT_EQ(row.outcome, RemovalOutcomeOf(exitCode)) << row.line;
        }
    }
}
