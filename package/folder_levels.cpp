#include "package/folder_levels.h"

#include <windows.h>

#include "package/ansi_text.h"

static int IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Cuts level at its last backslash; 0 when it has none left.
static int CutLastLevel(char* level)
{
    char* lastBackslash = FindLastAnsiChar(level, '\\');
    if (!lastBackslash)
        return 0;
    *lastBackslash = '\0';
    return 1;
}

int ExistingLevelsLength(const char* path)
{
    char level[MAX_PATH];
    if (lstrlenA(path) >= (int)sizeof level)
        return 0;
    lstrcpyA(level, path);
    do {
        // "X:" alone names the drive's current folder: its root is "X:\".
        if (lstrlenA(level) == 2 && level[1] == ':')
            return 3;
        if (IsFolder(level))
            return lstrlenA(level);
    } while (CutLastLevel(level));
    return 0;
}

void RemoveLevelsBelow(const char* path, int keptLength)
{
    char level[MAX_PATH];
    if (lstrlenA(path) >= (int)sizeof level)
        return;
    lstrcpyA(level, path);
    while (lstrlenA(level) > keptLength) {
        // A level that stands and does not go holds something: it stays, and every
        // level above it. One that was never made (where making failed) is passed.
        if (!RemoveDirectoryA(level) && GetFileAttributesA(level) != INVALID_FILE_ATTRIBUTES)
            return;
        if (!CutLastLevel(level))
            return;
    }
}
