#include "package/written_files.h"

int StartWrittenFiles(WrittenFiles* written, DWORD fileCount)
{
    written->used = written->count = 0;
    written->overflowed = 0;
    written->targetBefore = 0;
    written->capacity = fileCount * WRITTEN_PATH_LENGTH;
    written->paths = NULL;
    if (!fileCount)
        return 1;
    written->paths = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, written->capacity * sizeof(WCHAR));
    return written->paths != NULL;
}

void EndWrittenFiles(WrittenFiles* written)
{
    if (written->paths)
        HeapFree(GetProcessHeap(), 0, written->paths);
    written->paths = NULL;
    written->capacity = written->used = written->count = 0;
}

int CollapseBackslashes(WCHAR* path)
{
    int kept = 0;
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
    if (!MultiByteToWideChar(CP_ACP, 0, path, -1, wide, WRITTEN_PATH_LENGTH)) {
        written->overflowed = 1;
        return;
    }
    DWORD length = (DWORD)CollapseBackslashes(wide) + 1;
    if (written->capacity - written->used < length) {
        written->overflowed = 1;
        return;
    }
    CopyMemory(written->paths + written->used, wide, length * sizeof(WCHAR));
    written->used += length;
    ++written->count;
}

// 1 when path stands, with its change time (0 where the file system keeps none).
static int ReadChangeTime(const char* path, LARGE_INTEGER* changed)
{
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILE_BASIC_INFO basic;
    changed->QuadPart = 0;
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        *changed = basic.ChangeTime;
    CloseHandle(file);
    return 1;
}

void NoteCopyStarting(WrittenFiles* written, const char* target)
{
    written->targetBefore = ReadChangeTime(target, &written->targetChangedBefore);
}

void NoteCopyEnded(WrittenFiles* written, const char* target)
{
    LARGE_INTEGER changed;
    if (!ReadChangeTime(target, &changed))
        return;
    if (written->targetBefore && changed.QuadPart && changed.QuadPart == written->targetChangedBefore.QuadPart)
        return;
    NoteWrittenFile(written, target);
}

const WCHAR* NextWrittenFile(const WrittenFiles* written, const WCHAR* previous)
{
    const WCHAR* next = previous ? previous + lstrlenW(previous) + 1 : written->paths;
    return next && next < written->paths + written->used ? next : NULL;
}

// Case-blind as file names are: both sides in capitals, then code unit by code unit,
// so that no language's rules of collation join two different names.
static int SameName(const WCHAR* one, const WCHAR* other)
{
    int length = lstrlenW(one);
    if (length != lstrlenW(other))
        return 0;
    for (int at = 0; at < length; ++at) {
        WCHAR a = one[at], b = other[at];
        CharUpperBuffW(&a, 1);
        CharUpperBuffW(&b, 1);
        if (a != b)
            return 0;
    }
    return 1;
}

int WasWritten(const WrittenFiles* written, const WCHAR* path)
{
    for (const WCHAR* noted = NextWrittenFile(written, NULL); noted; noted = NextWrittenFile(written, noted))
        if (SameName(noted, path))
            return 1;
    return 0;
}
