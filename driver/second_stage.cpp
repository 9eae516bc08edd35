#include "driver/second_stage.h"

#include "driver/propose.h"
#include "driver/removal_report.h"
#include "driver/setup_lock.h"
#include "package/file_identity.h"
#include "package/inf_runner.h"
#include "package/layout.h"
#include "package/paths.h"
#include "package/restart_deletion.h"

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

static Outcome OutcomeOfRemoval(int infRun)
{
    if (infRun == INF_RUN_DONE)
        return OUTCOME_REMOVED;
    if (infRun == INF_RUN_DONE_AT_RESTART)
        return OUTCOME_REMOVED_AT_RESTART;
    return OUTCOME_REMOVAL_FAILED;
}

// Deletes one of the uninstaller's two files, which the section kept; one that is
// held goes at the restart as the section's own would.
static void DeleteKeptFile(const char* folder, const char* name)
{
    char path[MAX_PATH];
    if (JoinPath(path, sizeof path, folder, name))
        DeleteNowOrAtRestart(path);
}

DWORD RunSecondStage(const CommandLine* commandLine, DWORD lockWaitMs)
{
    if (!NamesAnotherProcess(commandLine->uninstaller))
        return EXIT_UNKNOWN_FORM;
    const char* folder = commandLine->uninstallFolder;
    // The report goes to the uninstaller's pipe only, never to a console or file
    // that whoever else started this copy left it.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    RunLog report;
    UseRunLogHandle(&report, GetFileType(output) == FILE_TYPE_PIPE ? output : NULL);
    WriteLogLine(&report, "folder: %s", folder);
    // Held from before install.inf is read until its last file is gone: an install
    // into this folder meanwhile would otherwise lose what it wrote to a removal
    // working from the INF it replaced, and an uninstaller started twice would have
    // two copies deleting the same files.
    HANDLE lock;
    SetupLockResult locked = TakeSetupLock(lockWaitMs, &lock);
    ReportSetupLock(&report, locked, lockWaitMs);
    if (!SetupLockHeld(locked)) {
        DWORD busy = ReportOf(OUTCOME_BUSY).exitCode;
        WriteRemovalResult(&report, busy);
        CloseRunLog(&report);
        CloseHandle(commandLine->uninstaller);
        return busy;
    }
    // The uninstaller still runs from its file: that file and its INF stay until it
    // has ended, which it does once it has the result.
    InfRunOptions options = {RemovalFlags(folder), 1, &report, 1};
    Outcome outcome = OutcomeOfRemoval(RunInfSectionWith(folder, folder, UNINSTALL_SECTION, &options));
    DWORD exitCode = ReportOf(outcome).exitCode;
    WriteRemovalResult(&report, exitCode);
    CloseRunLog(&report);

    WaitForSingleObject(commandLine->uninstaller, INFINITE);
    CloseHandle(commandLine->uninstaller);
    // A failed removal keeps them: the removal can be started again.
    if (outcome != OUTCOME_REMOVAL_FAILED) {
        DeleteKeptFile(folder, UNINSTALLER_FILE_NAME);
        DeleteKeptFile(folder, INF_FILE_NAME);
    }
    ReleaseSetupLock(lock);
    return exitCode;
}
