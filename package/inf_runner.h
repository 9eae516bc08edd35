#pragma once
#include <windows.h>
#include <setupapi.h>

#include "package/run_log.h"

// Carries out one section of sourceRoot\install.inf through the Setup API, with
// sourceRoot as the source of its files and destinationFolder bound to the
// destination id; after success starts grpconv for the Start-menu entries.
// Yields 1 when the Setup API carried the section out with every file of its
// lists, else 0.
int RunInfSection(const char* sourceRoot, const char* destinationFolder, const char* sectionName);

// The five flags of the original SPINST_ALL: INI files, registry and files. Current
// headers give SPINST_ALL more bits, whose directives the package must not run.
#define PACKAGE_INSTALL_FLAGS 0x1F

// What RunInfSectionWith yields; the first two are what RunInfSection yields.
#define INF_RUN_FAILED 0
#define INF_RUN_DONE 1
#define INF_RUN_DONE_AT_RESTART 2  // done; a file it could not delete goes at the restart

// How one section is run: the directives that flags cover (SPINST_FILES alone: the
// file lists only; grpconv starts only where the INI-file lines were carried out),
// who answers the Setup API's questions, and where failures are written.
struct InfRunOptions {
    UINT flags;
    // No person is there: the Setup API's questions are answered here, no progress
    // is shown, and the run ends only once grpconv has made the Start menu.
    int unattended;
    RunLog* log;          // NULL for none
    int keepUninstaller;  // its file and INF stay: it runs, and deletes them once it has ended
};

int RunInfSectionWith(const char* sourceRoot, const char* destinationFolder, const char* sectionName,
                      const InfRunOptions* options);

// Opens the INF at infPath and binds the destination id to destinationFolder;
// INVALID_HANDLE_VALUE, with the reason in log, when either fails.
HINF OpenPackageInf(const char* infPath, const char* destinationFolder, RunLog* log);

// Carries out the directives of an opened INF's section as options say, with
// sourceRoot as the source of its files; yields as RunInfSectionWith, with every
// file of the section's lists in place where the files were carried out. Starts
// nothing afterwards.
int CarryOutSection(HINF inf, const char* sourceRoot, const char* sectionName,
                    const InfRunOptions* options);

// Starts grpconv for the setup.ini lines that a section wrote; where no person is
// there, waits for it as RunInfSectionWith does.
void RefreshStartMenu(const InfRunOptions* options);

// Hands every file-queue notification unchanged to the Setup API's default
// handling and returns its answer; context is the run's QueueWatch, which notes
// what the default handling gave up and ends an endless retry of a missing medium.
// Where no person is there, the questions of the default handling are answered here
// instead; every failed file operation is written to the run's log.
// A read-only file that cannot be deleted loses the mark and is tried again; a
// file whose deletion it gave up is left to the next restart; a file written is
// noted, for the check of the lists and the restart's deletions after the queue.
UINT CALLBACK InfQueueCallback(PVOID context, UINT notification, UINT_PTR param1,
                               UINT_PTR param2);
