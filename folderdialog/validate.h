#pragma once

// A folder name is acceptable: not empty, no TAB, blank or dot at either end, none of
// the nine characters the file system refuses, no device name ("nul", "COM1.txt"), and
// not ending in half a double-byte character. Read by characters of the ANSI code
// page. 1 or 0; a null pointer yields 0.
int IsValidPathComponent(const char* name);

// Result codes of CheckPath and ValidateDestination (ValidateDestination also -1).
#define PATH_OK 0
#define PATH_DECLINED -1
#define PATH_MALFORMED 1
#define PATH_NOT_CREATED 2

// Checks that path is a drive path ("X:\" plus names joined by single backslashes).
// With checkOnly 0 it also creates every missing level, top down, and yields
// PATH_NOT_CREATED at the first level that does not exist afterwards; levels made
// before that stay. The caller's string is never changed.
int CheckPath(const char* path, int checkOnly);

// Whether every installed file's path, folder, a backslash and a name of at most
// longestFileName characters (0: not known), fits a path: a longer one would be cut,
// or crash the Setup API's extraction. The rule holds for the very text that the
// install binds, whichever form of the folder that is.
int HasRoomForFiles(const char* folder, int longestFileName);

// The dialogue for a typed destination: accepts an existing folder at once, offers to
// create a missing one, and explains every refusal in a message box. A file of that
// name is refused as a folder that cannot be made (PATH_NOT_CREATED), and so is a
// folder too long to take a file named longestFileName characters: the folder, a
// backslash and that name must fit a path (PATH_MALFORMED). So is the Windows folder,
// a folder inside it and a Program Files folder itself, in any spelling
// (PATH_MALFORMED), before any question.
int ValidateDestination(const char* path, int longestFileName = 0);

// The same rules where no person is there to ask: an existing folder is accepted,
// a missing one is created level by level without a question. When a level cannot
// be made, the levels this call made are removed again, so that a refused folder
// leaves nothing behind. PATH_OK, PATH_MALFORMED or PATH_NOT_CREATED.
int PrepareDestination(const char* path, int longestFileName);
