#pragma once
#include <windows.h>

// The files that one run of the file queue wrote, by the target paths the Setup API
// reported, for what has to look at them after the queue (the check of the lists,
// the restart's deletions). Noting one costs the same however many came before, so
// the queue's callback stays as cheap as the Setup API's own work per file.
//
// Paths are kept in UTF-16 as the system names files, with every run of backslashes
// after the first character made one: the Setup API joins a folder that ends in a
// backslash with another one, and a double-byte code page has trail bytes of a
// backslash's value that only the wide form tells apart.
struct WrittenFiles {
    WCHAR* paths;     // each path with its zero, one after the other
    DWORD used;       // characters of paths in use
    DWORD capacity;   // characters paths holds
    DWORD count;      // paths noted
    int overflowed;   // a path did not fit and was not noted
    int targetBefore;               // the copy's target stood when the copy started
    LARGE_INTEGER targetChangedBefore;  // and its change time then (0: none kept)
};

// The longest path kept, in characters with its zero.
#define WRITTEN_PATH_LENGTH (2 * MAX_PATH)

// Makes room for the paths of at most fileCount files. 0 when memory is short.
int StartWrittenFiles(WrittenFiles* written, DWORD fileCount);
void EndWrittenFiles(WrittenFiles* written);

// Notes path (ANSI code page) as written. A path beyond the room is dropped and
// marks the record overflowed, so that a check finds that file missing.
void NoteWrittenFile(WrittenFiles* written, const char* path);

// What the file queue tells of one copy: that it starts, and that it ended with no
// error. Wine tells of a copy that ended well also for a file of the list that
// its cabinet lacks, and writes nothing: a target counts as written only where it
// stands afterwards and did not stand before, or its change time moved. Where the
// file system keeps no change time, the Setup API's word is taken.
void NoteCopyStarting(WrittenFiles* written, const char* target);
void NoteCopyEnded(WrittenFiles* written, const char* target);

// The first path noted when previous is NULL, else the one after previous; NULL
// after the last.
const WCHAR* NextWrittenFile(const WrittenFiles* written, const WCHAR* previous);

// 1 when path, in the kept form, was noted (letters compared without case).
int WasWritten(const WrittenFiles* written, const WCHAR* path);

// Puts path into the kept form, in place: every run of backslashes after the
// first character becomes one. Yields the new length.
int CollapseBackslashes(WCHAR* path);
