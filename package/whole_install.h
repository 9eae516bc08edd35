#pragma once

#include "package/run_log.h"

// Installs the package split into sourceRoot (its install.inf and data.cab) into
// destination as one whole: the files first, each file it replaces kept aside;
// only once every file is in place and checked, the earlier installation's files
// and Start-menu items that this release lacks go, and the registry and Start-menu
// lines are written. 1 when all that was done (grpconv started; waited for where
// unattended, no person being there), else 0 with every file as it was: what the
// run wrote is deleted and every replaced file is back. Failures go to log.
int InstallWhole(const char* sourceRoot, const char* destination, int unattended, RunLog* log);
