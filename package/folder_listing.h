#pragma once
#include <windows.h>

#include "package/written_files.h"

// Whether files stand, their change times and short names, read by listing their
// folder: one listing answers for every file in it, where a look at each file
// costs calls to the system for each (a quarter of a millisecond a file for its
// change time under Wine, a millisecond for its short name).
//
// The listing holds the system's own records of the folder's entries, in blocks
// of LISTING_BLOCK bytes; it is kept until a file of another folder is asked for.
// A folder of more entries than LISTING_BLOCKS blocks hold (about 500 names of
// 12 characters) is not listed: its files are looked at one by one.
struct FolderListing {
    WCHAR folder[WRITTEN_PATH_LENGTH];  // the folder listed, up to its last backslash
    BYTE* records;                      // LISTING_BLOCKS blocks of FILE_ID_BOTH_DIR_INFO records
    DWORD blocks;                       // blocks filled
    int whole;                          // every entry of the folder is in the blocks
};

#define LISTING_BLOCK 8192
#define LISTING_BLOCKS 8

void StartFolderListing(FolderListing* listing);
void EndFolderListing(FolderListing* listing);

// 1 when path (an absolute path, in the kept form of the written files) stands, as
// a file or a folder, with its change time in changed (0 where the file system
// keeps none). Lists path's folder unless that is the one listed last; where the
// folder cannot be listed whole (too many entries, memory short, a file system
// that lists no such records), the file itself is looked at.
int FindChangeTime(FolderListing* listing, const WCHAR* path, LARGE_INTEGER* changed);

// The length of a short name ("8.3"), with its zero.
#define SHORT_NAME_LENGTH 13

// 1 when path (as for FindChangeTime) stands and has a short name: its last part
// goes to shortName. 0 for a file whose only name is its long one, and for a path
// that does not stand.
int FindShortName(FolderListing* listing, const WCHAR* path, WCHAR* shortName);
