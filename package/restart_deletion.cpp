#include "package/restart_deletion.h"

#include <windows.h>

#include "package/ansi_text.h"
#include "package/file_identity.h"
#include "package/folder_listing.h"
#include "package/paths.h"

// Moves path to a new "Del" file beside it; yields 1 with the new name in aside
// (MAX_PATH characters). A folder without room for the temporary name is refused:
// Wine writes that name past the buffer.
static int MoveAside(const char* path, char* aside)
{
    char folder[MAX_PATH];
    if (lstrlenA(path) >= (int)sizeof folder)
        return 0;
    lstrcpyA(folder, path);
    char* lastBackslash = FindLastAnsiChar(folder, '\\');
    if (!lastBackslash || lastBackslash - folder + 1 + TEMP_FILE_NAME_LENGTH >= MAX_PATH)
        return 0;
    *lastBackslash = '\0';
    if (!GetTempFileNameA(folder, "Del", 0, aside))
        return 0;
    // A running program may be renamed, though not deleted; within its folder the
    // move is a rename, never a copy.
    if (MoveFileExA(path, aside, MOVEFILE_REPLACE_EXISTING))
        return 1;
    DeleteFileA(aside);
    return 0;
}

void DeleteAtRestart(const char* path)
{
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return;
    char aside[MAX_PATH];
    if (!MoveAside(path, aside)) {
        MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
    // Without the right to schedule it, the file goes back under its own name rather
    // than stay under one that no user would recognise.
    if (!MoveFileExA(aside, NULL, MOVEFILE_DELAY_UNTIL_REBOOT))
        MoveFileExA(aside, path, 0);
}

// The system's list of what to rename and delete at the next restart: pairs of NT
// paths ("\??\C:\..."), source then target, an empty target meaning deletion.
// It is read and written in UTF-16 as the system keeps it: other programs' entries
// must come back unchanged, whatever letters they hold.
static const WCHAR SESSION_MANAGER_KEY[] = L"System\\CurrentControlSet\\Control\\Session Manager";
static const WCHAR PENDING_OPERATIONS[] = L"PendingFileRenameOperations";

// The targets that an entry of the list is compared with: first by the last part
// of its name, in capitals, as a number (a file's long name or its short one), and
// only where that agrees by opening both.
struct TargetName {
    const WCHAR* path;
    DWORD longName;
    DWORD shortName;
};

// FNV-1a over the last part of path, in capitals.
static DWORD LastNameKey(const WCHAR* path)
{
    const WCHAR* name = path;
    for (const WCHAR* at = path; *at; ++at)
        if (*at == L'\\')
            name = at + 1;
    DWORD key = 2166136261u;
    for (; *name; ++name) {
        WCHAR letter = *name;
        CharUpperBuffW(&letter, 1);
        key = (key ^ letter) * 16777619u;
    }
    return key;
}

// The short names come from one listing of each folder: asked for file by file,
// they took a millisecond each under Wine.
static DWORD ShortNameKey(FolderListing* listing, const WCHAR* path)
{
    WCHAR shortName[SHORT_NAME_LENGTH];
    return FindShortName(listing, path, shortName) ? LastNameKey(shortName) : LastNameKey(path);
}

// The written files' keys; 0 when memory is short.
static TargetName* KnowTargets(const WrittenFiles* written)
{
    TargetName* names = (TargetName*)HeapAlloc(GetProcessHeap(), 0, written->count * sizeof(TargetName));
    if (!names)
        return NULL;
    FolderListing listing;
    StartFolderListing(&listing);
    TargetName* name = names;
    for (const WCHAR* path = NextWrittenFile(written, NULL); path; path = NextWrittenFile(written, path), ++name) {
        name->path = path;
        name->longName = LastNameKey(path);
        name->shortName = ShortNameKey(&listing, path);
    }
    EndFolderListing(&listing);
    return names;
}

struct Targets {
    const TargetName* names;
    DWORD count;
};

// Whether the NT path of a pending deletion names a file that this run wrote.
static int NamesWrittenFile(const WCHAR* ntPath, const Targets* targets)
{
    WCHAR path[MAX_PATH + 4];
    if (lstrlenW(ntPath) >= MAX_PATH + 4 || ntPath[0] != L'\\' || ntPath[1] != L'?' || ntPath[2] != L'?'
        || ntPath[3] != L'\\')
        return 0;
    // "\\?\" names what "\??\" names, as a path that the Win32 calls take.
    lstrcpyW(path, ntPath);
    path[1] = L'\\';
    DWORD key = LastNameKey(path);
    for (DWORD at = 0; at < targets->count; ++at) {
        const TargetName* target = &targets->names[at];
        if ((target->longName == key || target->shortName == key) && SameFileOrFolder(path, target->path))
            return 1;
    }
    return 0;
}

// Drops the deletions of written files from the pairs in list (length characters,
// two zeros after them), in place, and puts the closing zero after the pairs kept.
// Yields 1 when it dropped any, with the pairs' new length in kept.
static int DropDeletionsOf(WCHAR* list, DWORD length, const Targets* targets, DWORD* kept)
{
    DWORD read = 0;
    *kept = 0;
    while (read < length && list[read]) {
        const WCHAR* source = list + read;
        const WCHAR* destination = source + lstrlenW(source) + 1;
        DWORD pairLength = (DWORD)(destination - source) + lstrlenW(destination) + 1;
        if (destination[0] || !NamesWrittenFile(source, targets)) {
            MoveMemory(list + *kept, source, pairLength * sizeof(WCHAR));
            *kept += pairLength;
        }
        read += pairLength;
    }
    list[*kept] = L'\0';
    return *kept < read;
}

// Other programs add to the list whenever they like (MoveFileEx with a delayed
// deletion): it is read again when it grew while being read, and what was read is
// written back only while it is still what is stored, else read anew. A list that
// keeps changing is left as it is.
static const int kListAttempts = 5;

// The list as stored, with two zeros after it whatever the value holds; NULL when
// there is none, it is no list, or it kept changing. size gets the value's bytes.
static WCHAR* ReadPendingList(HKEY key, DWORD* size)
{
    for (int attempt = 0; attempt < kListAttempts; ++attempt) {
        DWORD type;
        if (RegQueryValueExW(key, PENDING_OPERATIONS, NULL, &type, NULL, size) != ERROR_SUCCESS
            || type != REG_MULTI_SZ || *size < sizeof(WCHAR))
            return NULL;
        DWORD asked = *size;
        WCHAR* list = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, asked + 2 * sizeof(WCHAR));
        if (!list)
            return NULL;
        LONG read = RegQueryValueExW(key, PENDING_OPERATIONS, NULL, &type, (BYTE*)list, size);
        if (read == ERROR_SUCCESS && type == REG_MULTI_SZ) {
            list[*size / sizeof(WCHAR)] = list[*size / sizeof(WCHAR) + 1] = L'\0';
            return list;
        }
        HeapFree(GetProcessHeap(), 0, list);
        if (read != ERROR_MORE_DATA)
            return NULL;
    }
    return NULL;
}

// Whether the stored list is still the one read (size bytes at list).
static int StillStored(HKEY key, const WCHAR* list, DWORD size)
{
    DWORD sizeNow;
    WCHAR* now = ReadPendingList(key, &sizeNow);
    int same = now && sizeNow == size && RtlEqualMemory(now, list, size);
    if (now)
        HeapFree(GetProcessHeap(), 0, now);
    return same;
}

// One attempt: 1 when the list needs nothing more (nothing to drop, or written).
static int DropFromStoredList(HKEY key, const Targets* targets)
{
    DWORD size;
    WCHAR* list = ReadPendingList(key, &size);
    if (!list)
        return 1;
    WCHAR* kept = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, size + 2 * sizeof(WCHAR));
    int done = 0;
    DWORD keptLength;
    if (kept) {
        CopyMemory(kept, list, size + 2 * sizeof(WCHAR));
        if (!DropDeletionsOf(kept, size / sizeof(WCHAR), targets, &keptLength))
            done = 1;
        else if (StillStored(key, list, size)) {
            if (keptLength)
                RegSetValueExW(key, PENDING_OPERATIONS, 0, REG_MULTI_SZ, (const BYTE*)kept,
                               (keptLength + 1) * sizeof(WCHAR));
            else
                RegDeleteValueW(key, PENDING_OPERATIONS);
            done = 1;
        }
        HeapFree(GetProcessHeap(), 0, kept);
    }
    HeapFree(GetProcessHeap(), 0, list);
    return done;
}

void CancelDeletionsAtRestart(const WrittenFiles* written)
{
    HKEY key;
    if (!written->count
        || RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key)
               != ERROR_SUCCESS)
        return;
    // The targets' names are worked out before the list is read, so that the time
    // between reading and writing it is the scan alone.
    Targets targets = {NULL, written->count};
    if (RegQueryValueExW(key, PENDING_OPERATIONS, NULL, NULL, NULL, NULL) == ERROR_SUCCESS
        && (targets.names = KnowTargets(written)) != NULL) {
        for (int attempt = 0; attempt < kListAttempts; ++attempt)
            if (DropFromStoredList(key, &targets))
                break;
        HeapFree(GetProcessHeap(), 0, (void*)targets.names);
    }
    RegCloseKey(key);
}

void DeleteNowOrAtRestart(const char* path)
{
    if (DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return;
    if (DropReadOnly(path) && DeleteFileA(path))
        return;
    DeleteAtRestart(path);
}

int DropReadOnly(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return 0;
    attributes &= ~FILE_ATTRIBUTE_READONLY;
    // Only a mark that is really gone counts: the deletion is tried again for it, and
    // a file system that keeps the mark would have it tried for ever.
    return SetFileAttributesA(path, attributes ? attributes : FILE_ATTRIBUTE_NORMAL)
        && !(GetFileAttributesA(path) & FILE_ATTRIBUTE_READONLY);
}
