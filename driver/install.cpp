#include "driver/install.h"

#include "driver/propose.h"
#include "driver/setup_lock.h"
#include "folderdialog/folder_dialog.h"
#include "folderdialog/validate.h"
#include "package/folder_levels.h"
#include "package/installed_names.h"
#include "package/layout.h"
#include "package/spellable_path.h"
#include "package/split.h"
#include "package/whole_install.h"
#include "package/work_folder.h"
#include "resources/messages.h"
#include "resources/resource.h"

// Turns the accepted folder into the destination: its short form where it has one
// with room for every installed name, else the text as accepted, which validation
// measured. A short form can be the longer one: Wine gives "a b" the short name
// "A_B~~GOE".
static void TakeDestination(const char* accepted, int longestFileName, char* destination)
{
    DWORD length = GetShortPathNameA(accepted, destination, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !HasRoomForFiles(destination, longestFileName))
        lstrcpyA(destination, accepted);
}

// The destination as the install binds it, and the folder as accepted, of which
// the levels below its first existingLength characters were made by this run.
struct Destination {
    char folder[MAX_PATH];
    char accepted[MAX_PATH];
    int existingLength;
};

// A run that changes nothing takes back the folder levels it made.
static void RemoveLevelsMade(const Destination* destination)
{
    RemoveLevelsBelow(destination->accepted, destination->existingLength);
}

// Splits the package into a fresh working folder and installs it from there into
// the destination as one whole.
static Outcome InstallFromWorkFolder(const char* packagePath, const char* workFolder,
                                     const Destination* destination, int unattended,
                                     Reporter* reporter)
{
    WorkFilePaths files;
    FormWorkFilePaths(workFolder, &files);
    if (!SplitPackage(packagePath, files.cabinet, files.uninstaller, files.inf)) {
        ReportLine(reporter, "split %s into %s: error %u", packagePath, workFolder,
                   (unsigned)GetLastError());
        return OUTCOME_SPLIT_FAILED;
    }
    if (!InstallWhole(workFolder, destination->folder, unattended, &reporter->log))
        return OUTCOME_INSTALL_FAILED;
    return OUTCOME_INSTALLED;
}

// Installs once no other install or removal is at work, holding the lock for the
// work only, never while a message waits for a person. Every way out removes the
// working folder; a failure is reported while its files still exist.
static Outcome InstallFromPackage(const char* packagePath, const Destination* destination,
                                  int unattended, Reporter* reporter)
{
    HANDLE lock;
    SetupLockResult locked = TakeSetupLock(SETUP_LOCK_WAIT_MS, &lock);
    ReportSetupLock(&reporter->log, locked, SETUP_LOCK_WAIT_MS);
    if (!SetupLockHeld(locked)) {
        RemoveLevelsMade(destination);
        return OUTCOME_BUSY;
    }
    char workFolder[MAX_PATH];
    if (!CreateWorkFolder(workFolder))
        ReportLine(reporter, "create a working folder: error %u", (unsigned)GetLastError());
    Outcome outcome = InstallFromWorkFolder(packagePath, workFolder, destination, unattended, reporter);
    if (outcome != OUTCOME_INSTALLED)
        RemoveLevelsMade(destination);
    ReleaseSetupLock(lock);
    if (outcome != OUTCOME_INSTALLED)
        ReportOutcome(reporter, outcome);
    RemoveWorkFolder(workFolder);
    return outcome;
}

// A temporary folder that the ANSI call names but no narrow name reaches can never
// hold the working folder. Known before the destination is chosen, it ends the run
// before validation may have created a folder for an installation that cannot
// happen. Every other temporary-folder fault shows at the split, as it always has.
static int TemporaryFolderUnspellable()
{
    char tempFolder[MAX_PATH];
    return GetTempPathA(sizeof tempFolder, tempFolder) != 0
           && GetSpellableTempPath(tempFolder, sizeof tempFolder) == 0;
}

// The person chooses the folder in the browser; 0 when they cancel.
static int AskForDestination(HINSTANCE instance, const char* packagePath, Destination* destination)
{
    char* folder = destination->folder;
    ProposeDestination(folder);
    char prompt[MAX_PATH];
    LoadStringA(instance, IDS_SELECT_FOLDER, prompt, sizeof prompt);
    // The shell's folder browser expects COM on the calling thread.
    CoInitialize(NULL);
    FolderDialog dialog("Setup", prompt, folder);
    dialog.m_longestFileName = LongestInstalledName(packagePath);
    if (dialog.DoModal() != 1)
        return 0;
    lstrcpyA(destination->accepted, dialog.GetPath());
    destination->existingLength = dialog.m_existingLength;
    TakeDestination(dialog.GetPath(), dialog.m_longestFileName, folder);
    return 1;
}

// Without a person: the folder given, else the one proposed, checked by the
// browser's rules and made without a question; 0 when refused or not made.
static int PrepareGivenDestination(const CommandLine* commandLine, const char* packagePath,
                                   Destination* destination, Reporter* reporter)
{
    char* given = destination->accepted;
    if (commandLine->folderGiven)
        lstrcpyA(given, commandLine->folder);
    else
        ProposeDestination(given);
    int longestFileName = LongestInstalledName(packagePath);
    destination->existingLength = ExistingLevelsLength(given);
    int code = PrepareDestination(given, longestFileName);
    if (code == PATH_MALFORMED) {
        ReportLine(reporter, "folder %s: refused", given);
        return 0;
    }
    if (code != PATH_OK) {
        ReportLine(reporter, "create folder %s: error %u", given, (unsigned)GetLastError());
        return 0;
    }
    TakeDestination(given, longestFileName, destination->folder);
    return 1;
}

Outcome RunInstall(HINSTANCE instance, const char* packagePath, const CommandLine* commandLine,
                   Reporter* reporter)
{
    ReportLine(reporter, "package: %s", packagePath);
    int personPresent = reporter->personPresent;
    if (personPresent && ShowMessage(IDS_CONFIRM_INSTALL, STYLE_QUESTION) == IDNO)
        return OUTCOME_CANCELLED;
    if (TemporaryFolderUnspellable()) {
        ReportLine(reporter, "the temporary folder has no name in the ANSI code page");
        return OUTCOME_SPLIT_FAILED;
    }
    Destination destination;
    if (personPresent) {
        if (!AskForDestination(instance, packagePath, &destination))
            return OUTCOME_CANCELLED;
    } else if (!PrepareGivenDestination(commandLine, packagePath, &destination, reporter)) {
        return OUTCOME_FOLDER_REFUSED;
    }
    ReportLine(reporter, "folder: %s", destination.folder);
    return InstallFromPackage(packagePath, &destination, !personPresent, reporter);
}
