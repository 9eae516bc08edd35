#include <stdlib.h>

#include "driver/command_line.h"
#include "driver/dll_search.h"
#include "driver/install.h"
#include "driver/instance.h"
#include "driver/package_path.h"
#include "driver/relocate.h"
#include "driver/reporter.h"
#include "driver/second_stage.h"
#include "driver/setup_lock.h"

// Before the runtime's own start-up work: seeding the stack guard already loads a
// cryptographic provider and its libraries, long before WinMain.
__attribute__((constructor(101))) static void RestrictDllSearchAtStart()
{
    RestrictDllSearch();
}

static Outcome RunChosenMode(HINSTANCE instance, const char* commandLineText,
                             const CommandLine* commandLine, Reporter* reporter)
{
    switch (commandLine->mode) {
    case START_INSTALL: {
        char packagePath[MAX_PATH];
        TakeSpellablePackagePath(commandLineText, GetCommandLineW(), packagePath, sizeof packagePath);
        return RunInstall(instance, packagePath, commandLine, reporter);
    }
    case START_RELOCATION:
        return RelocateUninstaller(reporter);
    case START_SECOND_STAGE:
    case START_UNKNOWN_FORM:
        break;
    }
    return OUTCOME_UNKNOWN_FORM;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_hInstance = instance;
    // Probing a drive the user typed (validation walks the levels) must never raise
    // the system's "There is no disk in the drive" box; the calls report it instead.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const char* commandLineText = GetCommandLineA();
    CommandLine commandLine;
    ParseCommandLine(commandLineText, &commandLine);
    // The second stage reports to the uninstaller that started it, never to a person.
    if (commandLine.mode == START_SECOND_STAGE)
        return (int)RunSecondStage(&commandLine, SETUP_LOCK_WAIT_MS);
    Reporter reporter;
    StartReporter(&reporter, &commandLine);
    return (int)FinishReporter(&reporter,
                               RunChosenMode(instance, commandLineText, &commandLine, &reporter));
}
