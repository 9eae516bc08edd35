#pragma once
#include <windows.h>
#include <setupapi.h>

#include "package/layout.h"
#include "package/run_log.h"

// The most files a package INF can list: every name takes a line in the file list
// and one in [SourceDisksFiles], at least nine bytes of the INF together.
#define MOST_COPIED_FILES (PACKAGE_INF_SIZE / 9)

// What an install replaces, kept aside in the target's own folder until the install
// is whole: renamed there, so that no byte is copied, no space is needed and the
// old file can always come back. An entry's number names its file aside
// ("~V" and the number in hex, beside the target); 0 where nothing was replaced.
struct ReplacedFiles {
    int count;
    WORD asideNumber[MOST_COPIED_FILES];
};

// Renames every existing file that sectionName's CopyFiles lines will write. A
// folder in a file's place stays (its copy will fail). 1 when every existing file
// is aside; else 0 with each back under its own name: a file held open without
// leave to rename it cannot be replaced, so the install must not begin; log names
// that file and the error.
int SetReplacedFilesAside(HINF inf, const char* sectionName, ReplacedFiles* replaced, RunLog* log);

// After a failed copy: deletes what the section wrote under its list's names (whole
// or not) and puts every replaced file back under its own name, byte for byte.
void PutReplacedFilesBack(HINF inf, const char* sectionName, const ReplacedFiles* replaced);

// After a whole install: deletes the replaced files. One that cannot go (a program
// still running from it) is left to the next restart.
void DiscardReplacedFiles(HINF inf, const char* sectionName, const ReplacedFiles* replaced);

// The name of a file aside in folder (MAX_PATH characters); 0 when it does not fit.
int FormAsidePath(char* path, const char* folder, WORD number);
