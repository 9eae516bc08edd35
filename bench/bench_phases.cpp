// bench_phases.exe PACKAGE DESTINATION [--bare] [--restart-entries N]
// Runs the program's install phase on PACKAGE step by step, with the program's own
// functions, and times each step inside the process (QueryPerformanceCounter), so
// that the install phase splits into whose time it is:
//   split    SplitPackage into a fresh working folder            (the program's)
//   extract  SetupIterateCabinet unpacking every file of the split
//            cabinet into a scratch folder, with no file queue   (Wine's cabinet code)
//   setupapi RunInfSection "DefaultInstall" into DESTINATION:
//            the Setup API's work, then grpconv started          (Wine's, then ours)
//            With --bare: the bare Setup API in its place, on the same INF and
//            working folder: SetupInstallFromInfSection with the default queue
//            callback only, nothing of ours before or after it.
//   cleanup  RemoveWorkFolder                                    (the program's)
// With --restart-entries N, N deletions of other programs' files are added to the
// restart's list before the install step; afterwards every one of them must still
// be there, and the list is put back as it was.
// Prints one line: "ok=1 split=MS setupapi=MS extract=MS cleanup=MS files=N".
// The extraction runs before the install, on the same warm cabinet, so that
// grpconv, which the install starts, does not run beside it.
#include <windows.h>
#include <setupapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "package/inf_runner.h"
#include "package/layout.h"
#include "package/paths.h"
#include "package/split.h"
#include "package/work_folder.h"

struct Clock {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    Clock()
    {
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
    }
    double Lap()
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        double ms = (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
        start = now;
        return ms;
    }
};

struct Extraction {
    char folder[MAX_PATH];
    unsigned files;
    bool failed;
};

// Unpacks every file the cabinet offers into the extraction's folder.
static UINT CALLBACK ExtractEveryFile(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR)
{
    Extraction* extraction = static_cast<Extraction*>(context);
    if (notification == SPFILENOTIFY_FILEINCABINET) {
        FILE_IN_CABINET_INFO_A* info = reinterpret_cast<FILE_IN_CABINET_INFO_A*>(param1);
        if (!JoinPath(info->FullTargetName, MAX_PATH, extraction->folder, info->NameInCabinet)) {
            extraction->failed = true;
            return FILEOP_ABORT;
        }
        return FILEOP_DOIT;
    }
    if (notification == SPFILENOTIFY_FILEEXTRACTED) {
        const FILEPATHS_A* paths = reinterpret_cast<const FILEPATHS_A*>(param1);
        if (paths->Win32Error != NO_ERROR)
            extraction->failed = true;
        else
            ++extraction->files;
    }
    return NO_ERROR;
}

// The install step with nothing of the program's: the Setup API on the same INF,
// section, flags and copy style, its default queue callback answering everything.
static int BareSetupApi(const char* sourceRoot, const char* destination)
{
    char infPath[MAX_PATH];
    if (!JoinPath(infPath, sizeof infPath, sourceRoot, INF_FILE_NAME))
        return 0;
    HINF inf = SetupOpenInfFileA(infPath, NULL, INF_STYLE_WIN4, NULL);
    if (inf == INVALID_HANDLE_VALUE)
        return 0;
    PVOID context = SetupInitDefaultQueueCallbackEx(NULL, NULL, 0, 0, NULL);
    BOOL installed = SetupSetDirectoryIdA(inf, DESTINATION_DIRID, destination) &&
                     SetupInstallFromInfSectionA(NULL, inf, INSTALL_SECTION, PACKAGE_INSTALL_FLAGS,
                                                 HKEY_LOCAL_MACHINE, sourceRoot, SP_COPY_NEWER,
                                                 SetupDefaultQueueCallbackA, context, NULL, NULL);
    SetupTermDefaultQueueCallback(context);
    SetupCloseInfFile(inf);
    return installed;
}

// The restart's list, as other programs share it.
static const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
static const wchar_t kPending[] = L"PendingFileRenameOperations";

// The list's bytes as stored; empty where there is none.
static std::wstring ReadRestartList()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return L"";
    DWORD size = 0;
    std::wstring list;
    if (RegQueryValueExW(key, kPending, NULL, NULL, NULL, &size) == ERROR_SUCCESS) {
        list.resize(size / sizeof(wchar_t));
        if (RegQueryValueExW(key, kPending, NULL, NULL, reinterpret_cast<BYTE*>(&list[0]), &size) != ERROR_SUCCESS)
            list.clear();
    }
    RegCloseKey(key);
    return list;
}

// Writes list (its strings with their zeros, and the closing zero), or deletes the
// value where list is empty.
static bool WriteRestartList(const std::wstring& list)
{
    if (list.empty())
        return RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPending) == ERROR_SUCCESS;
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPending, REG_MULTI_SZ, list.data(),
                           static_cast<DWORD>(list.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// count deletions of other programs' files, as a list of pairs without its closing zero.
static std::wstring OtherProgramsDeletions(int count)
{
    std::wstring pairs;
    for (int index = 0; index < count; ++index) {
        wchar_t path[80];
        std::swprintf(path, 80, L"\\??\\C:\\Other programs\\%d\\Del%04X.tmp", index / 100, index);
        pairs += path;
        pairs += L'\0';
        pairs += L'\0';
    }
    return pairs;
}

int main(int argc, char** argv)
{
    bool bare = false;
    int restartEntries = 0;
    for (int arg = 3; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "--bare") == 0)
            bare = true;
        else if (std::strcmp(argv[arg], "--restart-entries") == 0 && arg + 1 < argc)
            restartEntries = std::atoi(argv[++arg]);
        else
            argc = 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_phases.exe PACKAGE DESTINATION [--bare] [--restart-entries N]\n");
        return 2;
    }
    char workFolder[MAX_PATH];
    WorkFilePaths files;
    Extraction extraction = {};
    if (!CreateWorkFolder(workFolder) || !FormWorkFilePaths(workFolder, &files) ||
        !CreateWorkFolder(extraction.folder)) {
        std::fprintf(stderr, "cannot make the working folders (%lu)\n", GetLastError());
        return 1;
    }
    Clock clock;
    int ok = SplitPackage(argv[1], files.cabinet, files.uninstaller, files.inf);
    double split = clock.Lap();
    ok = ok && SetupIterateCabinetA(files.cabinet, 0, ExtractEveryFile, &extraction) &&
         !extraction.failed;
    double extract = clock.Lap();
    RemoveWorkFolder(extraction.folder);
    // Other programs' entries before the one the list already holds, which ends in
    // the list's closing zero.
    const std::wstring listBefore = ReadRestartList();
    const std::wstring withOthers =
        OtherProgramsDeletions(restartEntries) + (listBefore.empty() ? std::wstring(1, L'\0') : listBefore);
    if (restartEntries && !WriteRestartList(withOthers)) {
        std::fprintf(stderr, "cannot write the restart's list (%lu)\n", GetLastError());
        ok = 0;
    }
    clock.Lap();
    ok = ok && (bare ? BareSetupApi(workFolder, argv[2]) : RunInfSection(workFolder, argv[2], INSTALL_SECTION));
    double setupApi = clock.Lap();
    if (restartEntries) {
        if (ReadRestartList() != withOthers) {
            std::fprintf(stderr, "the install changed other programs' entries of the restart's list\n");
            ok = 0;
        }
        WriteRestartList(listBefore);
    }
    clock.Lap();
    RemoveWorkFolder(workFolder);
    double cleanup = clock.Lap();
    std::printf("ok=%d split=%.3f setupapi=%.3f extract=%.3f cleanup=%.3f files=%u\n", ok, split,
                setupApi, extract, cleanup, extraction.files);
    return ok ? 0 : 1;
}
