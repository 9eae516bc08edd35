#include "package/copied_files.h"

#include "package/paths.h"

static int IsFileIn(const char* folder, const char* name)
{
    char path[MAX_PATH];
    if (!JoinPath(path, sizeof path, folder, name))
        return 0;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// list names a section of target names, or with "@" one file for the default folder.
static int ListInPlace(HINF inf, const char* list)
{
    char folder[MAX_PATH];
    int single = list[0] == '@';
    if (!SetupGetTargetPathA(inf, NULL, single ? NULL : list, folder, sizeof folder, NULL))
        return 0;
    if (single)
        return IsFileIn(folder, list + 1);
    INFCONTEXT line;
    if (!SetupFindFirstLineA(inf, list, NULL, &line))
        return 1;
    do {
        char name[MAX_PATH];
        if (!SetupGetStringFieldA(&line, 1, name, sizeof name, NULL) || !IsFileIn(folder, name))
            return 0;
    } while (SetupFindNextLine(&line, &line));
    return 1;
}

int CopiedFilesInPlace(HINF inf, const char* sectionName)
{
    INFCONTEXT copyLine;
    if (!SetupFindFirstLineA(inf, sectionName, "CopyFiles", &copyLine))
        return 1;
    do {
        DWORD fields = SetupGetFieldCount(&copyLine);
        for (DWORD field = 1; field <= fields; ++field) {
            char list[MAX_PATH];
            if (!SetupGetStringFieldA(&copyLine, field, list, sizeof list, NULL)
                || !ListInPlace(inf, list))
                return 0;
        }
    } while (SetupFindNextMatchLineA(&copyLine, "CopyFiles", &copyLine));
    return 1;
}
