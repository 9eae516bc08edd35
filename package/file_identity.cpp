#include "package/file_identity.h"

// Opens path with no access right and every sharing, so that a file held open by
// another program, or one already marked for deletion, is still told; a folder
// opens only with backup semantics.
static int ReadIdentity(const WCHAR* path, BY_HANDLE_FILE_INFORMATION* identity)
{
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BOOL read = GetFileInformationByHandle(file, identity);
    CloseHandle(file);
    return read != 0;
}

int SameFileOrFolder(const WCHAR* first, const WCHAR* second)
{
    BY_HANDLE_FILE_INFORMATION one, other;
    return ReadIdentity(first, &one) && ReadIdentity(second, &other)
        && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber
        && one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

int SameFileOrFolderA(const char* first, const char* second)
{
    WCHAR wideFirst[MAX_PATH];
    WCHAR wideSecond[MAX_PATH];
    return MultiByteToWideChar(CP_ACP, 0, first, -1, wideFirst, MAX_PATH)
        && MultiByteToWideChar(CP_ACP, 0, second, -1, wideSecond, MAX_PATH)
        && SameFileOrFolder(wideFirst, wideSecond);
}
