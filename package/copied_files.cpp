#include "package/copied_files.h"

#include "package/ansi_text.h"
#include "package/paths.h"

int JoinListedPath(char* path, const char* folder, const char* name)
{
    int length = lstrlenA(folder);
    const char* lastBackslash = FindLastAnsiChar(folder, '\\');
    if (length > 0 && lastBackslash == folder + length - 1) {
        if (length + lstrlenA(name) >= MAX_PATH) {
            path[0] = '\0';
            return 0;
        }
        lstrcpyA(path, folder);
        lstrcpyA(path + length, name);
        return 1;
    }
    return JoinPath(path, MAX_PATH, folder, name);
}

// list names a section of target names, or with "@" one file for the default folder.
static int VisitList(HINF inf, const char* list, ListedFileVisit visit, void* context)
{
    char folder[MAX_PATH];
    int single = list[0] == '@';
    if (!SetupGetTargetPathA(inf, NULL, single ? NULL : list, folder, sizeof folder, NULL))
        return 0;
    if (single)
        return visit(context, folder, list + 1);
    INFCONTEXT line;
    if (!SetupFindFirstLineA(inf, list, NULL, &line))
        return 1;
    do {
        char name[MAX_PATH];
        if (!SetupGetStringFieldA(&line, 1, name, sizeof name, NULL) || !visit(context, folder, name))
            return 0;
    } while (SetupFindNextLine(&line, &line));
    return 1;
}

int VisitListedFiles(HINF inf, const char* sectionName, ListedFileVisit visit, void* context)
{
    INFCONTEXT copyLine;
    if (!SetupFindFirstLineA(inf, sectionName, "CopyFiles", &copyLine))
        return 1;
    do {
        DWORD fields = SetupGetFieldCount(&copyLine);
        for (DWORD field = 1; field <= fields; ++field) {
            char list[MAX_PATH];
            if (!SetupGetStringFieldA(&copyLine, field, list, sizeof list, NULL)
                || !VisitList(inf, list, visit, context))
                return 0;
        }
    } while (SetupFindNextMatchLineA(&copyLine, "CopyFiles", &copyLine));
    return 1;
}

static int CountFile(void* context, const char*, const char*)
{
    ++*(DWORD*)context;
    return 1;
}

DWORD CountListedFiles(HINF inf, const char* sectionName)
{
    DWORD count = 0;
    VisitListedFiles(inf, sectionName, CountFile, &count);
    return count;
}

// The folder may end in a backslash (a DestinationDirs line with an empty
// subfolder): the kept form has one backslash either way.
static int WrittenIn(void* context, const char* folder, const char* name)
{
    WCHAR path[WRITTEN_PATH_LENGTH];
    int folderLength = MultiByteToWideChar(CP_ACP, 0, folder, -1, path, WRITTEN_PATH_LENGTH);
    if (!folderLength || folderLength >= WRITTEN_PATH_LENGTH - 1)
        return 0;
    path[folderLength - 1] = L'\\';
    if (!MultiByteToWideChar(CP_ACP, 0, name, -1, path + folderLength, WRITTEN_PATH_LENGTH - folderLength))
        return 0;
    CollapseBackslashes(path);
    return WasWritten((const WrittenFiles*)context, path);
}

int ListedFilesWritten(HINF inf, const char* sectionName, const WrittenFiles* written)
{
    return VisitListedFiles(inf, sectionName, WrittenIn, (void*)written);
}
