#pragma once
#include <windows.h>
#include <setupapi.h>

// An install into a folder that holds an earlier installation replaces it whole:
// what the earlier release installed and the new one does not goes.

#include "package/run_log.h"

// The earlier installation's INF in destination (its install.inf), bound to
// destination; INVALID_HANDLE_VALUE when the folder holds none.
HINF OpenEarlierInstallation(const char* destination, RunLog* log);

// Deletes the files of earlier's file lists in destination that current's lists
// do not name; only names inside destination, whatever the earlier INF says. A file
// that cannot go now (a program still running) is left to the next restart.
void RemoveFilesNotReinstalled(HINF earlier, HINF current, const char* destination);

// Whether name is one of the names of a file list that stays: names are compared as
// the file system does, without regard to case. A pure decision for the walk above.
int IsNameIn(const char* name, const char* const* names, int count);

// 1 when name can only stand for a file directly inside its folder: not empty, no
// folder separator, no drive, not "." or "..".
int IsPlainFileName(const char* name);
