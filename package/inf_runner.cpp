#include "package/inf_runner.h"

#include "package/copied_files.h"
#include "package/layout.h"
#include "package/paths.h"
#include "package/queue_answers.h"
#include "package/queue_watch.h"
#include "package/restart_deletion.h"
#include "package/system_program.h"

// How long a run without a person waits for grpconv: it normally takes well under
// a second; one that hangs must not hold a deployment for ever.
#define START_MENU_WAIT_MS 60000

static_assert(DESTINATION_DIRID >= DIRID_USER,
              "the Setup API lets a program set only the directory ids from DIRID_USER up");

UINT CALLBACK InfQueueCallback(PVOID context, UINT notification, UINT_PTR param1,
                               UINT_PTR param2)
{
    QueueWatch* watch = (QueueWatch*)context;
    const FILEPATHS_A* paths = (const FILEPATHS_A*)param1;
    if (notification == SPFILENOTIFY_STARTDELETE && watch->keepsUninstaller
        && IsUninstallerFile(paths->Target))
        return FILEOP_SKIP;
    // Neither this removal nor the restart can delete a read-only file.
    if (notification == SPFILENOTIFY_DELETEERROR && DropReadOnly(paths->Target))
        return FILEOP_RETRY;
    UINT answer = watch->answersQuestions && IsQueueQuestion(notification)
                      ? AnswerQueueQuestion(notification, param1)
                      : SetupDefaultQueueCallbackA(watch->defaultContext, notification, param1,
                                                   param2);
    answer = NoteQueueAnswer(watch, notification, answer);
    LogQueueFailure(watch->log, notification, param1, answer);
    // A deletion given up (a running program, a file held open) would leave its file
    // behind with nothing left to remove it.
    if (notification == SPFILENOTIFY_DELETEERROR && answer == FILEOP_SKIP) {
        if (GetFileAttributesA(paths->Target) != INVALID_FILE_ATTRIBUTES)
            ++watch->leftToRestart;
        DeleteAtRestart(paths->Target);
    }
    // Only noted here: what the written files need (the proof that each was
    // written, the check of the lists, the restart's deletions) is done once for
    // all of them, with one listing of each folder, around the queue.
    if (notification == SPFILENOTIFY_ENDCOPY && paths->Win32Error == NO_ERROR)
        NoteWrittenFile(&watch->written, paths->Target);
    return answer;
}

int RunInfSection(const char* sourceRoot, const char* destinationFolder, const char* sectionName)
{
    InfRunOptions options = {PACKAGE_INSTALL_FLAGS, 0, NULL, 0};
    return RunInfSectionWith(sourceRoot, destinationFolder, sectionName, &options);
}

// The section's own failure, with the Setup API's error code, or the files it gave up.
static void LogSectionFailure(RunLog* log, const char* sectionName, BOOL installed, DWORD error,
                              const QueueWatch* watch)
{
    if (!installed)
        WriteLogLine(log, "section %s: error %u", sectionName, (unsigned)error);
    else if (!QueueCompleted(watch))
        WriteLogLine(log, "section %s: %d files given up", sectionName, watch->filesMissed);
    else
        WriteLogLine(log, "section %s: a listed file was not written: error %u",
                     sectionName, (unsigned)ERROR_FILE_NOT_FOUND);
}

HINF OpenPackageInf(const char* infPath, const char* destinationFolder, RunLog* log)
{
    HINF inf = SetupOpenInfFileA(infPath, NULL, INF_STYLE_WIN4, NULL);
    if (inf == INVALID_HANDLE_VALUE) {
        WriteLogLine(log, "open %s: error %u", infPath, (unsigned)GetLastError());
        return inf;
    }
    if (!SetupSetDirectoryIdA(inf, DESTINATION_DIRID, destinationFolder)) {
        WriteLogLine(log, "bind %s: error %u", destinationFolder, (unsigned)GetLastError());
        SetupCloseInfFile(inf);
        return INVALID_HANDLE_VALUE;
    }
    return inf;
}

int CarryOutSection(HINF inf, const char* sourceRoot, const char* sectionName,
                    const InfRunOptions* options)
{
    // The default context is never released: both callers end the process right after.
    // Where no person is there, its progress dialog is never shown either.
    HWND progress = options->unattended ? (HWND)INVALID_HANDLE_VALUE : NULL;
    QueueWatch watch;
    int copies = (options->flags & SPINST_FILES) != 0;
    if (!StartQueueWatch(&watch, SetupInitDefaultQueueCallbackEx(NULL, progress, 0, 0, NULL),
                         copies ? CountListedFiles(inf, sectionName) : 0)) {
        WriteLogLine(options->log, "section %s: error %u", sectionName, (unsigned)ERROR_NOT_ENOUGH_MEMORY);
        return INF_RUN_FAILED;
    }
    watch.answersQuestions = options->unattended;
    watch.log = options->log;
    watch.keepsUninstaller = options->keepUninstaller;
    if (copies)
        NoteListedFilesBefore(inf, sectionName, &watch.written);
    BOOL installed = SetupInstallFromInfSectionA(NULL, inf, sectionName, options->flags,
                                                 HKEY_LOCAL_MACHINE, sourceRoot, SP_COPY_NEWER,
                                                 InfQueueCallback, &watch, NULL, NULL);
    DWORD error = GetLastError();
    // A section whose files were given up, or left out unnoticed, has not been
    // carried out, whatever the Setup API says: its Start-menu entries would point
    // at missing files, or at an earlier installation's.
    int filesWritten = !copies || ProveListedFilesWritten(inf, sectionName, &watch.written);
    // An earlier removal may have left a file of a written name to the restart,
    // which would then delete the one just installed; also where the section failed.
    CancelDeletionsAtRestart(&watch.written);
    int complete = installed && QueueCompleted(&watch) && filesWritten;
    EndQueueWatch(&watch);
    if (!complete) {
        LogSectionFailure(options->log, sectionName, installed, error, &watch);
        return INF_RUN_FAILED;
    }
    return watch.leftToRestart ? INF_RUN_DONE_AT_RESTART : INF_RUN_DONE;
}

void RefreshStartMenu(const InfRunOptions* options)
{
    // Turns the setup.ini entries the section wrote into Start-menu items; whether
    // it starts or not, the section has been carried out.
    StartSystemProgram("grpconv.exe", "/o", options->unattended ? START_MENU_WAIT_MS : 0);
}

int RunInfSectionWith(const char* sourceRoot, const char* destinationFolder, const char* sectionName,
                      const InfRunOptions* options)
{
    char infPath[MAX_PATH];
    if (!JoinPath(infPath, sizeof infPath, sourceRoot, INF_FILE_NAME)) {
        WriteLogLine(options->log, "open %s\\%s: the path is too long", sourceRoot, INF_FILE_NAME);
        return INF_RUN_FAILED;
    }
    HINF inf = OpenPackageInf(infPath, destinationFolder, options->log);
    if (inf == INVALID_HANDLE_VALUE)
        return INF_RUN_FAILED;
    int result = CarryOutSection(inf, sourceRoot, sectionName, options);
    SetupCloseInfFile(inf);
    if (result != INF_RUN_FAILED && (options->flags & SPINST_INIFILES))
        RefreshStartMenu(options);
    return result;
}
