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

// Before the queue: notes in written the change time of every file the lists name
// (NOT_STANDING for one that does not stand), so that the queue's word can be
// checked after it.
void NoteListedFilesBefore(HINF inf, const char* sectionName, WrittenFiles* written);

// After the queue: 1 when this run wrote every file the lists name, else 0; a
// section that copies nothing yields 1. Wine tells of a copy that ended well also
// for a file of the list that its cabinet lacks, and writes nothing: a file counts
// as written only where the queue said so, and it stands now and did not stand
// before, or its change time moved. Where the file system keeps no change time,
// the queue's word is taken. Every file noted as written that this refutes is
// taken off written.
int ProveListedFilesWritten(HINF inf, const char* sectionName, WrittenFiles* written);
