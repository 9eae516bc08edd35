/*
 * Keeps the paths of written files in one heap block, together with each listed file's earlier
 * change time. StartWrittenFiles sizes the block, and no other call works before it.
 * NoteWrittenFile appends a converted, collapsed path, and ForgetWrittenFile closes the gap one
 * leaves. NextWrittenFile and FindWrittenFile walk the zero-ended entries in the order they were
 * noted. EndWrittenFiles frees the block and zeroes every count, so a second End frees nothing.
 */
#include "package/written_files.h"

int StartWrittenFiles(WrittenFiles* written, DWORD fileCount)
{
    written->used = written->count = 0;
    written->capacity = fileCount * WRITTEN_PATH_LENGTH;
    written->listed = fileCount;
    written->paths = NULL;
    written->changedBefore = NULL;
    // With no files nothing is allocated: both pointers stay NULL, and NextWrittenFile then yields
    // NULL at once.
    if (!fileCount)
        return 1;
    // One block: the change times first, for their alignment, then the paths.
    written->changedBefore = (LARGE_INTEGER*)HeapAlloc(
        GetProcessHeap(), 0, fileCount * sizeof(LARGE_INTEGER) + written->capacity * sizeof(WCHAR));
    if (!written->changedBefore)
        return 0;
    // The paths start just after fileCount change times in the same block, so freeing
    // changedBefore frees both.
    written->paths = (WCHAR*)(written->changedBefore + fileCount);
    return 1;
}

void EndWrittenFiles(WrittenFiles* written)
{
    if (written->changedBefore)
        HeapFree(GetProcessHeap(), 0, written->changedBefore);
    written->paths = NULL;
    written->changedBefore = NULL;
    written->capacity = written->used = written->count = written->listed = 0;
}

int CollapseBackslashes(WCHAR* path)
{
    int kept = 0;
    // For example, C:\a\\b becomes C:\a\b, and \\\srv becomes \\srv: the kept > 1 test keeps the
    // first two backslashes and drops the third.
    for (int read = 0; path[read]; ++read) {
        // The first character may start a UNC path's pair of backslashes.
        if (path[read] == L'\\' && kept > 1 && path[kept - 1] == L'\\')
            continue;
        path[kept++] = path[read];
    }
    path[kept] = L'\0';
    return kept;
}

void NoteWrittenFile(WrittenFiles* written, const char* path)
{
    WCHAR wide[WRITTEN_PATH_LENGTH];
    // A path too long for WRITTEN_PATH_LENGTH wide characters fails here and, like one that finds
    // no room, goes unnoted.
    if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wide, WRITTEN_PATH_LENGTH))
        return;
    // The length counts the terminating zero, which both the room check and the copy need.
    DWORD length = (DWORD)CollapseBackslashes(wide) + 1;
    if (written->capacity - written->used < length)
        return;
    CopyMemory(written->paths + written->used, wide, length * sizeof(WCHAR));
    written->used += length;
    ++written->count;
}

void ForgetWrittenFile(WrittenFiles* written, const WCHAR* noted)
{
    DWORD at = (DWORD)(noted - written->paths);
    DWORD length = (DWORD)lstrlenW(noted) + 1;
    // Every later entry moves down over the removed one, so pointers to later entries taken before
    // this call no longer point at a path's start.
    MoveMemory(written->paths + at, noted + length, (written->used - at - length) * sizeof(WCHAR));
    written->used -= length;
    --written->count;
}

const WCHAR* NextWrittenFile(const WrittenFiles* written, const WCHAR* previous)
{
    const WCHAR* next = previous ? previous + lstrlenW(previous) + 1 : written->paths;
    return next && next < written->paths + written->used ? next : NULL;
}

// Case-blind as file names are: both sides in capitals, then code unit by code
// unit, so that no language's rules of collation join two different names.
const WCHAR* FindWrittenFile(const WrittenFiles* written, const WCHAR* path)
{
    for (const WCHAR* noted = NextWrittenFile(written, NULL); noted; noted = NextWrittenFile(written, noted))
        if (CompareStringOrdinal(noted, -1, path, -1, TRUE) == CSTR_EQUAL)
            return noted;
    return NULL;
}
