#include "driver/relocate.h"

#include "driver/removal_report.h"
#include "driver/second_stage.h"
#include "package/paths.h"
#include "package/spellable_path.h"

int FormatSecondStageCommandLine(char* commandLine, int size, const char* copyPath,
                                 HANDLE uninstaller, const char* uninstallerPath)
{
    // Two pairs of quotes, two blanks, at most 11 characters of a signed int, the zero.
    if (lstrlenA(copyPath) + lstrlenA(uninstallerPath) + 4 + 2 + 11 + 1 > size)
        return 0;
    // Handles are printed as the second stage reads them back: a signed decimal int.
    wsprintfA(commandLine, "\"%s\" %d \"%s\"", copyPath, (int)(INT_PTR)uninstaller,
              uninstallerPath);
    return 1;
}

#define LONGEST_TEMP_FOLDER (MAX_PATH - 1 - TEMP_FILE_NAME_LENGTH)

// Copies the running program to a new "Del" file in the temporary folder. A path
// that does not fit or that no narrow name reaches, or a copy that is not whole,
// yields 0: started, it would remove the wrong folder or nothing at all.
static int MakeTemporaryCopy(char* ownPath, char* copyPath)
{
    DWORD ownLength = GetSpellableModuleFileName(ownPath, MAX_PATH);
    DWORD tempLength = GetSpellableTempPath(copyPath, MAX_PATH);
    if (ownLength == 0 || ownLength >= MAX_PATH || tempLength == 0
        || tempLength > LONGEST_TEMP_FOLDER || !GetTempFileNameA(copyPath, "Del", 0, copyPath))
        return 0;
    if (!CopyFileA(ownPath, copyPath, FALSE)) {
        DeleteFileA(copyPath);
        return 0;
    }
    return 1;
}

// Starts the copy with the line formed, its standard output the pipe's writing end.
static int StartSecondStage(char* commandLine, HANDLE reportWriter, PROCESS_INFORMATION* started)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = reportWriter;
    return CreateProcessA(NULL, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup, started);
}

Outcome RelocateUninstaller(Reporter* reporter)
{
    char ownPath[MAX_PATH];
    char copyPath[MAX_PATH];
    if (!MakeTemporaryCopy(ownPath, copyPath)) {
        ReportLine(reporter, "copy the uninstaller to the temporary folder: error %u",
                   (unsigned)GetLastError());
        return OUTCOME_REMOVAL_FAILED;
    }
    ReportLine(reporter, "package: %s", ownPath);
    // The system deletes the copy once this, its only handle, and the copy's own
    // image are gone; without security attributes the handle is not inherited.
    HANDLE deleteOnClose = CreateFileA(copyPath, 0, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                       FILE_FLAG_DELETE_ON_CLOSE, NULL);
    HANDLE ownProcess = OpenProcess(UNINSTALLER_HANDLE_ACCESS, TRUE, GetCurrentProcessId());
    // Only the copy's end of the pipe is inherited: this process must see the pipe
    // end when the copy has ended without a result.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE reportReader = NULL;
    HANDLE reportWriter = NULL;
    if (!CreatePipe(&reportReader, &reportWriter, &inherited, 0))
        reportReader = reportWriter = NULL;
    SetHandleInformation(reportReader, HANDLE_FLAG_INHERIT, 0);

    Outcome outcome = OUTCOME_REMOVAL_FAILED;
    char commandLine[SECOND_STAGE_COMMAND_LINE_SIZE];
    PROCESS_INFORMATION started;
    if (reportReader
        && FormatSecondStageCommandLine(commandLine, sizeof commandLine, copyPath, ownProcess,
                                        ownPath)
        && StartSecondStage(commandLine, reportWriter, &started)) {
        CloseHandle(reportWriter);
        reportWriter = NULL;
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        outcome = ReadRemovalReport(reportReader, reporter);
    } else {
        ReportLine(reporter, "start %s: error %u", copyPath, (unsigned)GetLastError());
    }
    if (reportWriter)
        CloseHandle(reportWriter);
    if (reportReader)
        CloseHandle(reportReader);
    CloseHandle(ownProcess);
    CloseHandle(deleteOnClose);
    return outcome;
}
