#pragma once
#include <windows.h>

// The files that one run of the file queue wrote, by the target paths the Setup API
// reported, for what has to look at them after the queue (the proof that each was
// written, the check of the lists, the restart's deletions). Noting one costs the same however many came before, so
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
    // The listed files' change times before the queue, in list order: the proof
    // that a file was written compares them with the times after it.
    LARGE_INTEGER* changedBefore;
    DWORD listed;     // entries of changedBefore
};

// The change time before the queue of a listed file that did not stand; no file's.
#define NOT_STANDING (-1)

// The longest path kept, in characters with its zero.
#define WRITTEN_PATH_LENGTH (2 * MAX_PATH)

// Makes room for the paths and the change times of at most fileCount files. 0 when
// memory is short.
int StartWrittenFiles(WrittenFiles* written, DWORD fileCount);
void EndWrittenFiles(WrittenFiles* written);

// Notes path (ANSI code page) as written: the file queue told of its copy that it
// ended with no error. A path beyond the room is dropped, so that the check finds
// that file missing.
void NoteWrittenFile(WrittenFiles* written, const char* path);

// Takes back noted, a path of the record, that the queue's word proved wrong.
void ForgetWrittenFile(WrittenFiles* written, const WCHAR* noted);

// The first path noted when previous is NULL, else the one after previous; NULL
// after the last.
const WCHAR* NextWrittenFile(const WrittenFiles* written, const WCHAR* previous);

// The noted path that path (in the kept form) names, letters compared without
// case; NULL when none does.
const WCHAR* FindWrittenFile(const WrittenFiles* written, const WCHAR* path);

// Puts path into the kept form, in place: every run of backslashes after the
// first character becomes one. Yields the new length.
int CollapseBackslashes(WCHAR* path);
