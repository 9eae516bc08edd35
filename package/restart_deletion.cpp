#include "package/restart_deletion.h"

#include <windows.h>

#include "package/ansi_text.h"
#include "package/file_identity.h"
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

// Whether the NT path of a pending operation names the same file as target.
static int NamesFile(const WCHAR* ntPath, const WCHAR* target)
{
    WCHAR path[MAX_PATH + 4];
    if (lstrlenW(ntPath) >= MAX_PATH + 4 || ntPath[0] != L'\\' || ntPath[1] != L'?' || ntPath[2] != L'?'
        || ntPath[3] != L'\\')
        return 0;
    // "\\?\" names what "\??\" names, as a path that the Win32 calls take.
    lstrcpyW(path, ntPath);
    path[1] = L'\\';
    return SameFileOrFolder(path, target);
}

// Drops the deletions of target from the pairs in list (length characters, two
// zeros after them), in place, and puts the closing zero after the pairs kept.
// Yields 1 when it dropped any, with the pairs' new length in kept.
static int DropDeletionsOf(WCHAR* list, DWORD length, const WCHAR* target, DWORD* kept)
{
    DWORD read = 0;
    *kept = 0;
    while (read < length && list[read]) {
        const WCHAR* source = list + read;
        const WCHAR* destination = source + lstrlenW(source) + 1;
        DWORD pairLength = (DWORD)(destination - source) + lstrlenW(destination) + 1;
        if (destination[0] || !NamesFile(source, target)) {
            MoveMemory(list + *kept, source, pairLength * sizeof(WCHAR));
            *kept += pairLength;
        }
        read += pairLength;
    }
    list[*kept] = L'\0';
    return *kept < read;
}

void CancelDeletionAtRestart(const char* path)
{
    WCHAR target[MAX_PATH];
    HKEY key;
    if (!MultiByteToWideChar(CP_ACP, 0, path, -1, target, MAX_PATH)
        || RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key)
               != ERROR_SUCCESS)
        return;
    DWORD type;
    DWORD size = 0;
    WCHAR* list = NULL;
    if (RegQueryValueExW(key, PENDING_OPERATIONS, NULL, &type, NULL, &size) == ERROR_SUCCESS
        && type == REG_MULTI_SZ && size >= sizeof(WCHAR))
        list = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, size + 2 * sizeof(WCHAR));
    // A list that has grown since its size was asked is left as it is.
    DWORD kept;
    if (list && RegQueryValueExW(key, PENDING_OPERATIONS, NULL, &type, (BYTE*)list, &size) == ERROR_SUCCESS
        && type == REG_MULTI_SZ) {
        DWORD length = size / sizeof(WCHAR);
        // A value without its closing zeros ends here all the same.
        list[length] = list[length + 1] = L'\0';
        if (DropDeletionsOf(list, length, target, &kept)) {
            if (kept)
                RegSetValueExW(key, PENDING_OPERATIONS, 0, REG_MULTI_SZ, (const BYTE*)list,
                               (kept + 1) * sizeof(WCHAR));
            else
                RegDeleteValueW(key, PENDING_OPERATIONS);
        }
    }
    if (list)
        HeapFree(GetProcessHeap(), 0, list);
    RegCloseKey(key);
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
