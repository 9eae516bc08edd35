#pragma once
#include <windows.h>
#include <setupapi.h>

#include "package/run_log.h"

// The notifications to which the Setup API's default handling may answer with a
// dialog: a missing medium, a failed copy, deletion or rename, a newer or existing
// target.
int IsQueueQuestion(UINT notification);

// The answer where no person is there to ask: a medium whose file is there is
// used, one that is not, and every failed operation, are given up (skip), and a
// newer or existing target is kept.
UINT AnswerQueueQuestion(UINT notification, UINT_PTR param1);

// Writes a failed file operation to log: what, on which file, and its system error
// code; a medium given up (answer) counts as one. Other notifications write nothing.
void LogQueueFailure(RunLog* log, UINT notification, UINT_PTR param1, UINT answer);

// 1 when path names the uninstaller's own file or its INF (by file name, in any case).
int IsUninstallerFile(const char* path);
