#include "package/inf_runner.h"

#include "package/copied_files.h"
#include "package/layout.h"
#include "package/paths.h"
#include "package/queue_watch.h"
#include "package/restart_deletion.h"
#include "package/system_program.h"

static_assert(DESTINATION_DIRID >= DIRID_USER,
              "the Setup API lets a program set only the directory ids from DIRID_USER up");

UINT CALLBACK InfQueueCallback(PVOID context, UINT notification, UINT_PTR param1,
                               UINT_PTR param2)
{
    QueueWatch* watch = (QueueWatch*)context;
    const FILEPATHS_A* paths = (const FILEPATHS_A*)param1;
    // Neither this removal nor the restart can delete a read-only file.
    if (notification == SPFILENOTIFY_DELETEERROR && DropReadOnly(paths->Target))
        return FILEOP_RETRY;
    UINT answer =
        SetupDefaultQueueCallbackA(watch->defaultContext, notification, param1, param2);
    answer = NoteQueueAnswer(watch, notification, answer);
    // A deletion given up (a running program, a file held open) would leave its file
    // behind with nothing left to remove it.
    if (notification == SPFILENOTIFY_DELETEERROR && answer == FILEOP_SKIP)
        DeleteAtRestart(paths->Target);
    // An earlier removal may have left a file of this name to the restart, which
    // would then delete the one just installed.
    if (notification == SPFILENOTIFY_ENDCOPY && paths->Win32Error == NO_ERROR)
        CancelDeletionAtRestart(paths->Target);
    return answer;
}

int RunInfSection(const char* sourceRoot, const char* destinationFolder, const char* sectionName)
{
    return RunInfSectionPart(sourceRoot, destinationFolder, sectionName, PACKAGE_INSTALL_FLAGS);
}

int RunInfSectionPart(const char* sourceRoot, const char* destinationFolder, const char* sectionName,
                      UINT flags)
{
    char infPath[MAX_PATH];
    if (!JoinPath(infPath, sizeof infPath, sourceRoot, INF_FILE_NAME))
        return 0;
    HINF inf = SetupOpenInfFileA(infPath, NULL, INF_STYLE_WIN4, NULL);
    if (inf == INVALID_HANDLE_VALUE)
        return 0;
    if (!SetupSetDirectoryIdA(inf, DESTINATION_DIRID, destinationFolder)) {
        SetupCloseInfFile(inf);
        return 0;
    }
    // The default context is never released: both callers end the process right after.
    QueueWatch watch;
    StartQueueWatch(&watch, SetupInitDefaultQueueCallbackEx(NULL, NULL, 0, 0, NULL));
    BOOL installed = SetupInstallFromInfSectionA(NULL, inf, sectionName, flags,
                                                 HKEY_LOCAL_MACHINE, sourceRoot, SP_COPY_NEWER,
                                                 InfQueueCallback, &watch, NULL, NULL);
    // A section whose files were given up, or left out unnoticed, has not been
    // carried out, whatever the Setup API says: its Start-menu entries would point
    // at missing files.
    int complete = installed && QueueCompleted(&watch) && CopiedFilesInPlace(inf, sectionName);
    SetupCloseInfFile(inf);
    if (!complete)
        return 0;
    // Turns the setup.ini entries the section wrote into Start-menu items; whether
    // it starts or not, the section has been carried out.
    if (flags & SPINST_INIFILES)
        StartSystemProgram("grpconv.exe", "/o");
    return 1;
}
