#pragma once
#include <windows.h>
#include <setupapi.h>

#include "package/written_files.h"

// The files that sectionName's CopyFiles lines name: how many, and whether this
// run wrote every one of them. The Setup API can report success with a file left
// out that nothing notified (a name of the list missing from the cabinet), and an
// earlier installation's file of that name proves nothing about this run.

// Called for every file that the lists name, in list order: folder is its target
// folder as the Setup API gives it (perhaps with a backslash at its end), name its
// target name. Yields 0 to stop the walk.
typedef int (*ListedFileVisit)(void* context, const char* folder, const char* name);

// Joins a listed file's folder and name into path (MAX_PATH characters) with one
// backslash between them, also where the folder ends in one; 0, with path empty,
// when the result does not fit.
int JoinListedPath(char* path, const char* folder, const char* name);

// Walks the files of sectionName's CopyFiles lines; 0 when the INF cannot be read
// as far as the lists go, or visit stopped the walk.
int VisitListedFiles(HINF inf, const char* sectionName, ListedFileVisit visit, void* context);

// The number of files the lists name; 0 for a section that copies nothing.
DWORD CountListedFiles(HINF inf, const char* sectionName);

// 1 when written holds the target of every file the lists name, else 0; a section
// that copies nothing yields 1.
int ListedFilesWritten(HINF inf, const char* sectionName, const WrittenFiles* written);
