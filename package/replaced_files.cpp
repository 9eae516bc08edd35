#include "package/replaced_files.h"

#include "package/copied_files.h"
#include "package/paths.h"
#include "package/restart_deletion.h"

int FormAsidePath(char* path, const char* folder, WORD number)
{
    char name[8];
    wsprintfA(name, "~V%X", number);
    return JoinListedPath(path, folder, name);
}

// Renames path to the first free name aside; yields its number, or 0 when it
// cannot be renamed (the reason in the last error).
static WORD RenameAside(const char* folder, const char* path, WORD* nextNumber)
{
    char aside[MAX_PATH];
    // Names that others left there are passed over, never replaced.
    for (; *nextNumber != 0; ++*nextNumber) {
        if (!FormAsidePath(aside, folder, *nextNumber))
            return 0;
        if (MoveFileA(path, aside))
            return (*nextNumber)++;
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return 0;
    }
    return 0;
}

struct AsideWalk {
    ReplacedFiles* replaced;
    WORD nextNumber;
    RunLog* log;
};

static int SetAside(void* context, const char* folder, const char* name)
{
    AsideWalk* walk = (AsideWalk*)context;
    ReplacedFiles* replaced = walk->replaced;
    int index = replaced->count;
    if (index >= MOST_COPIED_FILES)
        return 0;
    replaced->asideNumber[index] = 0;
    replaced->count = index + 1;
    char path[MAX_PATH];
    if (!JoinListedPath(path, folder, name))
        return 0;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 1;
    replaced->asideNumber[index] = RenameAside(folder, path, &walk->nextNumber);
    if (replaced->asideNumber[index])
        return 1;
    WriteLogLine(walk->log, "keep %s aside to replace it: error %u", path, (unsigned)GetLastError());
    return 0;
}

// A second walk over the same lists meets the files in the same order.
struct ReplacedWalk {
    const ReplacedFiles* replaced;
    int index;
    int copied;  // the section ran: what stands under a list's name is its work
};

static int PutBack(void* context, const char* folder, const char* name)
{
    ReplacedWalk* walk = (ReplacedWalk*)context;
    if (walk->index >= walk->replaced->count)
        return 0;
    WORD number = walk->replaced->asideNumber[walk->index++];
    char path[MAX_PATH], aside[MAX_PATH];
    if (!JoinListedPath(path, folder, name))
        return 1;
    // The old file, if any, is aside: whatever stands under the name now was
    // written by this run. A folder in its place does not go.
    if (walk->copied)
        DeleteFileA(path);
    if (number && FormAsidePath(aside, folder, number))
        MoveFileExA(aside, path, MOVEFILE_REPLACE_EXISTING);
    return 1;
}

static int Discard(void* context, const char* folder, const char*)
{
    ReplacedWalk* walk = (ReplacedWalk*)context;
    if (walk->index >= walk->replaced->count)
        return 0;
    WORD number = walk->replaced->asideNumber[walk->index++];
    char aside[MAX_PATH];
    if (number && FormAsidePath(aside, folder, number))
        DeleteNowOrAtRestart(aside);
    return 1;
}

int SetReplacedFilesAside(HINF inf, const char* sectionName, ReplacedFiles* replaced, RunLog* log)
{
    AsideWalk walk = {replaced, 1, log};
    replaced->count = 0;
    if (VisitListedFiles(inf, sectionName, SetAside, &walk))
        return 1;
    // Nothing was written yet: the files before the one that failed go back, and
    // that one never moved.
    ReplacedWalk back = {replaced, 0, 0};
    VisitListedFiles(inf, sectionName, PutBack, &back);
    return 0;
}

void PutReplacedFilesBack(HINF inf, const char* sectionName, const ReplacedFiles* replaced)
{
    ReplacedWalk back = {replaced, 0, 1};
    VisitListedFiles(inf, sectionName, PutBack, &back);
}

void DiscardReplacedFiles(HINF inf, const char* sectionName, const ReplacedFiles* replaced)
{
    ReplacedWalk discard = {replaced, 0, 0};
    VisitListedFiles(inf, sectionName, Discard, &discard);
}
