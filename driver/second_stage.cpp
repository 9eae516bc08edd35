#include "driver/second_stage.h"

#include "driver/command_line.h"
#include "driver/propose.h"
#include "package/file_identity.h"
#include "package/inf_runner.h"
#include "package/layout.h"

// -1 and -2 stand for the copy's own process and thread, which never end while it
// waits; an event, or a value that names no handle, is no uninstaller either.
static int NamesAnotherProcess(HANDLE handle)
{
    DWORD processId = GetProcessId(handle);
    return processId != 0 && processId != GetCurrentProcessId();
}

// The list entry, the Start-menu items and the settings belong to the installation
// that the list of installed programs names. When a later installation into another
// folder took them over, this removal takes its own files only.
static UINT RemovalFlags(const char* uninstallFolder)
{
    char registered[MAX_PATH];
    if (ReadRegisteredFolder(registered) && !SameFileOrFolderA(registered, uninstallFolder))
        return SPINST_FILES;
    return PACKAGE_INSTALL_FLAGS;
}

void RunSecondStage(int argumentCount, char** arguments)
{
    HANDLE uninstaller;
    char uninstallFolder[MAX_PATH];
    if (!ParseSecondStageArguments(argumentCount, arguments, &uninstaller, uninstallFolder,
                                   sizeof uninstallFolder)
        || !NamesAnotherProcess(uninstaller))
        return;
    // The uninstaller must have ended before its own file is deleted.
    WaitForSingleObject(uninstaller, INFINITE);
    CloseHandle(uninstaller);
    // One removal at a time: an uninstaller started twice must not have two copies
    // deleting the same files at once. The later one then finds no install.inf.
    HANDLE removal = CreateMutexA(NULL, FALSE, REMOVAL_MUTEX_NAME);
    WaitForSingleObject(removal, INFINITE);
    RunInfSectionPart(uninstallFolder, uninstallFolder, UNINSTALL_SECTION,
                      RemovalFlags(uninstallFolder));
    ReleaseMutex(removal);
    CloseHandle(removal);
}
