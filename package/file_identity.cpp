#include "package/file_identity.h"

// The volume's serial and the file's index tell two files apart on Windows. Under
// Wine they are a drive's serial and the Unix inode: two tmpfs mounts both give the
// serial 0 and count their inodes from the same start, so one folder on each can
// have one identity. The path that the system resolves a handle to (links followed,
// named by the drive that holds it) tells those apart. Windows before Vista has no
// such call; its identities are the file system's own and need none.
typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPWSTR, DWORD, DWORD);

// Longer than any path a caller passes: a short form's long path can be longer.
static const DWORD FINAL_PATH_SIZE = 4 * MAX_PATH;

struct FileIdentity {
    BY_HANDLE_FILE_INFORMATION index;
    WCHAR finalPath[FINAL_PATH_SIZE];
};

static FinalPathFunction FinalPathReader()
{
    return (FinalPathFunction)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                    "GetFinalPathNameByHandleW");
}

// Opens path with no access right and every sharing, so that a file held open by
// another program, or one already marked for deletion, is still told; a folder
// opens only with backup semantics.
static int ReadIdentity(const WCHAR* path, FinalPathFunction finalPathOf, FileIdentity* identity)
{
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int read = GetFileInformationByHandle(file, &identity->index) != 0;
    identity->finalPath[0] = L'\0';
    if (read && finalPathOf) {
        DWORD length = finalPathOf(file, identity->finalPath, FINAL_PATH_SIZE, 0);
        read = length != 0 && length < FINAL_PATH_SIZE;
    }
    CloseHandle(file);
    return read;
}

int SameFileOrFolder(const WCHAR* first, const WCHAR* second)
{
    FinalPathFunction finalPathOf = FinalPathReader();
    FileIdentity one, other;
    return ReadIdentity(first, finalPathOf, &one) && ReadIdentity(second, finalPathOf, &other)
        && one.index.dwVolumeSerialNumber == other.index.dwVolumeSerialNumber
        && one.index.nFileIndexHigh == other.index.nFileIndexHigh
        && one.index.nFileIndexLow == other.index.nFileIndexLow
        && CompareStringOrdinal(one.finalPath, -1, other.finalPath, -1, TRUE) == CSTR_EQUAL;
}

int SameFileOrFolderA(const char* first, const char* second)
{
    WCHAR wideFirst[MAX_PATH];
    WCHAR wideSecond[MAX_PATH];
    return MultiByteToWideChar(CP_ACP, 0, first, -1, wideFirst, MAX_PATH)
        && MultiByteToWideChar(CP_ACP, 0, second, -1, wideSecond, MAX_PATH)
        && SameFileOrFolder(wideFirst, wideSecond);
}
