#include "package/folder_listing.h"

void StartFolderListing(FolderListing* listing)
{
    listing->folder[0] = L'\0';
    listing->records = NULL;
    listing->blocks = 0;
    listing->whole = 0;
}

void EndFolderListing(FolderListing* listing)
{
    if (listing->records)
        HeapFree(GetProcessHeap(), 0, listing->records);
    StartFolderListing(listing);
}

// Lists the folder that listing->folder names. A folder that does not exist is
// listed whole, with no entries.
static void ListFolder(FolderListing* listing)
{
    listing->blocks = 0;
    listing->whole = 0;
    if (!listing->records
        && !(listing->records = (BYTE*)HeapAlloc(GetProcessHeap(), 0, LISTING_BLOCKS * LISTING_BLOCK)))
        return;
    HANDLE folder = CreateFileW(listing->folder, FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (folder == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        listing->whole = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return;
    }
    FILE_INFO_BY_HANDLE_CLASS next = FileIdBothDirectoryRestartInfo;
    while (listing->blocks < LISTING_BLOCKS) {
        if (!GetFileInformationByHandleEx(folder, next, listing->records + listing->blocks * LISTING_BLOCK,
                                          LISTING_BLOCK)) {
            listing->whole = GetLastError() == ERROR_NO_MORE_FILES;
            break;
        }
        ++listing->blocks;
        next = FileIdBothDirectoryInfo;
    }
    CloseHandle(folder);
}

// Lists the folder of path unless it is the one listed; yields where path's last
// part begins, or NULL for a path with no folder or one too long.
static const WCHAR* ListFolderOf(FolderListing* listing, const WCHAR* path)
{
    const WCHAR* name = NULL;
    for (const WCHAR* at = path; *at; ++at)
        if (*at == L'\\')
            name = at + 1;
    if (!name || name - path >= WRITTEN_PATH_LENGTH)
        return NULL;
    int folderLength = (int)(name - path);
    if (CompareStringOrdinal(listing->folder, -1, path, folderLength, TRUE) != CSTR_EQUAL) {
        CopyMemory(listing->folder, path, folderLength * sizeof(WCHAR));
        listing->folder[folderLength] = L'\0';
        ListFolder(listing);
    }
    return name;
}

// The entry of the listing named name; NULL for none. The name is the one the
// Setup API wrote, so the long one.
static const FILE_ID_BOTH_DIR_INFO* FindEntry(const FolderListing* listing, const WCHAR* name)
{
    for (DWORD block = 0; block < listing->blocks; ++block) {
        const BYTE* record = listing->records + block * LISTING_BLOCK;
        for (;;) {
            const FILE_ID_BOTH_DIR_INFO* entry = (const FILE_ID_BOTH_DIR_INFO*)record;
            if (CompareStringOrdinal(entry->FileName, entry->FileNameLength / sizeof(WCHAR), name, -1, TRUE)
                == CSTR_EQUAL)
                return entry;
            if (!entry->NextEntryOffset)
                break;
            record += entry->NextEntryOffset;
        }
    }
    return NULL;
}

// The look at one file, where its folder gave no whole listing.
static int LookAtFile(const WCHAR* path, LARGE_INTEGER* changed)
{
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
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

// The entry of path in its folder's listing, or NULL where path does not stand;
// 0 where the folder gave no whole listing.
static int ListedEntry(FolderListing* listing, const WCHAR* path, const FILE_ID_BOTH_DIR_INFO** entry)
{
    const WCHAR* name = ListFolderOf(listing, path);
    if (!name || !listing->whole)
        return 0;
    *entry = FindEntry(listing, name);
    return 1;
}

int FindChangeTime(FolderListing* listing, const WCHAR* path, LARGE_INTEGER* changed)
{
    const FILE_ID_BOTH_DIR_INFO* entry;
    if (!ListedEntry(listing, path, &entry))
        return LookAtFile(path, changed);
    if (!entry)
        return 0;
    *changed = entry->ChangeTime;
    return 1;
}

// The short name of one file, where its folder gave no whole listing.
static int AskShortName(const WCHAR* path, WCHAR* shortName)
{
    WCHAR shortPath[MAX_PATH];
    DWORD length = GetShortPathNameW(path, shortPath, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return 0;
    const WCHAR* name = shortPath;
    for (const WCHAR* at = shortPath; *at; ++at)
        if (*at == L'\\')
            name = at + 1;
    if (shortPath + length - name >= SHORT_NAME_LENGTH)
        return 0;
    lstrcpyW(shortName, name);
    return 1;
}

int FindShortName(FolderListing* listing, const WCHAR* path, WCHAR* shortName)
{
    const FILE_ID_BOTH_DIR_INFO* entry;
    if (!ListedEntry(listing, path, &entry))
        return AskShortName(path, shortName);
    if (!entry || !entry->ShortNameLength)
        return 0;
    // The record has room for 12 characters; a file system that claims more is not
    // believed.
    DWORD length = (BYTE)entry->ShortNameLength / sizeof(WCHAR);
    if (length >= SHORT_NAME_LENGTH)
        return 0;
    CopyMemory(shortName, entry->ShortName, length * sizeof(WCHAR));
    shortName[length] = L'\0';
    return 1;
}
