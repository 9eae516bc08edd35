/*
 * Decides the Setup API's file-queue questions where no person is there, and writes failed file
 * operations to the run's log. IsQueueQuestion picks the notifications whose default handling may
 * show a dialog, and AnswerQueueQuestion answers only those. LogQueueFailure reads param1 as file
 * paths or as a medium, depending on the notification. IsUninstallerFile matches only a path's
 * last part.
 */
#include "package/queue_answers.h"

#include "package/ansi_text.h"
#include "package/layout.h"
#include "package/paths.h"

int IsQueueQuestion(UINT notification)
{
    switch (notification) {
    case SPFILENOTIFY_NEEDMEDIA:
    case SPFILENOTIFY_COPYERROR:
    case SPFILENOTIFY_DELETEERROR:
    case SPFILENOTIFY_RENAMEERROR:
    case SPFILENOTIFY_TARGETNEWER:
    case SPFILENOTIFY_TARGETEXISTS:
        return 1;
    }
    return 0;
}

// The medium is there when the file that tells it (its tag file, else the source
// file itself) is in the source folder.
static int MediumPresent(const SOURCE_MEDIA_A* medium)
{
    // An absent or empty tag file falls back to the source file. A missing name or source path, or
    // a failed join, counts as no medium.
    const char* name = medium->Tagfile && medium->Tagfile[0] ? medium->Tagfile : medium->SourceFile;
    char path[MAX_PATH];
    return name && medium->SourcePath && JoinPath(path, sizeof path, medium->SourcePath, name)
           && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

UINT AnswerQueueQuestion(UINT notification, UINT_PTR param1)
{
    switch (notification) {
    case SPFILENOTIFY_NEEDMEDIA:
        return MediumPresent((const SOURCE_MEDIA_A*)param1) ? FILEOP_DOIT : FILEOP_SKIP;
    case SPFILENOTIFY_TARGETNEWER:
    case SPFILENOTIFY_TARGETEXISTS:
        // FALSE tells the Setup API not to overwrite, so the file already there is kept.
        return FALSE;
    }
    // Copy, delete and rename errors are skipped so the queue goes on.
    return FILEOP_SKIP;
}

void LogQueueFailure(RunLog* log, UINT notification, UINT_PTR param1, UINT answer)
{
    const FILEPATHS_A* paths = (const FILEPATHS_A*)param1;
    // Both views of param1 are made up front; each case reads only the one its notification
    // carries.
    const SOURCE_MEDIA_A* medium = (const SOURCE_MEDIA_A*)param1;
    switch (notification) {
    case SPFILENOTIFY_NEEDMEDIA:
        // A medium that was found is no failure; the medium record has no error field, so
        // ERROR_FILE_NOT_FOUND is written in its place.
        if (answer == FILEOP_SKIP)
            WriteLogLine(log, "find %s in %s: error %u", medium->Tagfile ? medium->Tagfile : "",
                         medium->SourcePath ? medium->SourcePath : "",
                         (unsigned)ERROR_FILE_NOT_FOUND);
        break;
    case SPFILENOTIFY_COPYERROR:
        WriteLogLine(log, "copy %s to %s: error %u", paths->Source, paths->Target,
                     (unsigned)paths->Win32Error);
        break;
    case SPFILENOTIFY_DELETEERROR:
        WriteLogLine(log, "delete %s: error %u", paths->Target, (unsigned)paths->Win32Error);
        break;
    case SPFILENOTIFY_RENAMEERROR:
        WriteLogLine(log, "rename %s to %s: error %u", paths->Source, paths->Target,
                     (unsigned)paths->Win32Error);
        break;
    }
}

int IsUninstallerFile(const char* path)
{
    const char* lastBackslash = FindLastAnsiChar(path, '\\');
    // A path with no backslash is compared whole.
    const char* name = lastBackslash ? lastBackslash + 1 : path;
    return lstrcmpiA(name, UNINSTALLER_FILE_NAME) == 0 || lstrcmpiA(name, INF_FILE_NAME) == 0;
}
