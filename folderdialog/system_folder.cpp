#include "folderdialog/system_folder.h"

#include <windows.h>

#include "package/ansi_text.h"
#include "package/file_identity.h"

static const char CURRENT_VERSION_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The folder that a value of the current version key in one registry view names
// (MAX_PATH characters), else empty; a value without its terminator counts as none.
static void ReadFolderValue(REGSAM view, const char* valueName, char* folder)
{
    folder[0] = '\0';
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return;
    DWORD size = MAX_PATH;
    LONG read = RegQueryValueExA(key, valueName, NULL, NULL, (BYTE*)folder, &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || size == 0 || size > MAX_PATH || folder[size - 1] != '\0')
        folder[0] = '\0';
}

// path is folder, or lies inside it, by their text without regard to case.
static int IsWithinByText(const char* path, const char* folder)
{
    int length = lstrlenA(folder);
    return length > 0 && lstrlenA(path) >= length
        && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, length, folder, length) == CSTR_EQUAL
        && (path[length] == '\\' || path[length] == '\0');
}

// path is folder or lies inside it: by its text, or where a level of path is folder
// by identity, which any spelling of it has (another drive, a short form, a link).
static int IsWithin(const char* path, const char* folder)
{
    if (IsWithinByText(path, folder))
        return 1;
    char level[MAX_PATH];
    lstrcpynA(level, path, MAX_PATH);
    // From the first level below the root: a drive root is never the folder wanted.
    for (char* end = level + 3; *end;) {
        end += AnsiCharSize(end);
        if (*end && *end != '\\')
            continue;
        char kept = *end;
        *end = '\0';
        int same = SameFileOrFolderA(level, folder);
        *end = kept;
        if (same)
            return 1;
    }
    return 0;
}

static int IsSameFolder(const char* path, const char* folder)
{
    return folder[0] && (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, -1, folder, -1) == CSTR_EQUAL
                         || SameFileOrFolderA(path, folder));
}

// "ProgramFilesDir" of each registry view, and the 32-bit one under its own name in
// the 64-bit view, where a prefix of Wine's 64-bit build alone keeps it.
static int IsProgramFilesFolder(const char* folder)
{
    const struct {
        REGSAM view;
        const char* valueName;
    } values[] = {{KEY_WOW64_64KEY, "ProgramFilesDir"},
                  {KEY_WOW64_32KEY, "ProgramFilesDir"},
                  {KEY_WOW64_64KEY, "ProgramFilesDir (x86)"}};
    char programFiles[MAX_PATH];
    for (const auto& value : values) {
        ReadFolderValue(value.view, value.valueName, programFiles);
        if (IsSameFolder(folder, programFiles))
            return 1;
    }
    return 0;
}

int IsSystemFolder(const char* folder)
{
    char windows[MAX_PATH];
    UINT length = GetSystemWindowsDirectoryA(windows, sizeof windows);
    // Without the Windows folder to compare with, no folder can be shown to be outside it.
    if (length == 0 || length >= sizeof windows)
        return 1;
    return IsWithin(folder, windows) || IsProgramFilesFolder(folder);
}
