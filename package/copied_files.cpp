#include "package/copied_files.h"

#include "package/ansi_text.h"
#include "package/folder_listing.h"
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

// A listed file's path in the kept form (WRITTEN_PATH_LENGTH characters); the
// folder may end in a backslash (a DestinationDirs line with an empty subfolder):
// the kept form has one backslash either way. 0 when it does not fit.
static int KeptListedPath(WCHAR* path, const char* folder, const char* name)
{
    int folderLength = MultiByteToWideChar(CP_ACP, 0, folder, -1, path, WRITTEN_PATH_LENGTH);
    if (!folderLength || folderLength >= WRITTEN_PATH_LENGTH - 1)
        return 0;
    path[folderLength - 1] = L'\\';
    if (!MultiByteToWideChar(CP_ACP, 0, name, -1, path + folderLength, WRITTEN_PATH_LENGTH - folderLength))
        return 0;
    CollapseBackslashes(path);
    return 1;
}

// A walk of the listed files in list order, with their folders' listings.
struct ListedTargets {
    WrittenFiles* written;
    FolderListing listing;
    DWORD at;       // the listed file's place in the list
    int allProven;  // every file so far was written by this run
};

// A path that does not fit stood no more than it will be written.
static int NoteTimeBefore(void* context, const char* folder, const char* name)
{
    ListedTargets* targets = (ListedTargets*)context;
    if (targets->at == targets->written->listed)
        return 0;
    LARGE_INTEGER* before = &targets->written->changedBefore[targets->at++];
    WCHAR path[WRITTEN_PATH_LENGTH];
    if (!KeptListedPath(path, folder, name) || !FindChangeTime(&targets->listing, path, before))
        before->QuadPart = NOT_STANDING;
    return 1;
}

// The queue's word, checked: the file stands, and did not stand before or its
// change time moved (or its file system keeps none). A file whose word it
// refutes is taken off the written ones.
static int ProveWritten(void* context, const char* folder, const char* name)
{
    ListedTargets* targets = (ListedTargets*)context;
    if (targets->at == targets->written->listed)
        return 0;
    LARGE_INTEGER before = targets->written->changedBefore[targets->at++], after;
    WCHAR path[WRITTEN_PATH_LENGTH];
    const WCHAR* noted;
    if (!KeptListedPath(path, folder, name) || (noted = FindWrittenFile(targets->written, path)) == NULL) {
        targets->allProven = 0;
        return 1;
    }
    if (!FindChangeTime(&targets->listing, path, &after) || (after.QuadPart && after.QuadPart == before.QuadPart)) {
        ForgetWrittenFile(targets->written, noted);
        targets->allProven = 0;
    }
    return 1;
}

static int WalkListedTargets(HINF inf, const char* sectionName, WrittenFiles* written, ListedFileVisit visit)
{
    ListedTargets targets;
    targets.written = written;
    targets.at = 0;
    targets.allProven = 1;
    StartFolderListing(&targets.listing);
    int walked = VisitListedFiles(inf, sectionName, visit, &targets);
    EndFolderListing(&targets.listing);
    return walked && targets.allProven;
}

void NoteListedFilesBefore(HINF inf, const char* sectionName, WrittenFiles* written)
{
    WalkListedTargets(inf, sectionName, written, NoteTimeBefore);
}

int ProveListedFilesWritten(HINF inf, const char* sectionName, WrittenFiles* written)
{
    return WalkListedTargets(inf, sectionName, written, ProveWritten);
}
