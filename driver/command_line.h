#pragma once
#include <windows.h>

#include "package/layout.h"

enum StartMode {
    START_INSTALL,
    START_RELOCATION,
    START_SECOND_STAGE,
    // Any argument list of no known form: it changes nothing.
    START_UNKNOWN_FORM,
};

// The mark by which the installed uninstaller knows itself; searched case-sensitively
// in the program's own name (item 0) only, so that no switch can select the removal.
#define UNINSTALLER_MARK UNINSTALLER_FILE_NAME

// What one start was asked to do, read once from the whole command line.
struct CommandLine {
    StartMode mode;
    int silent;                      // "/S": no person is there
    char logPath[MAX_PATH];          // "/LOG=file", empty without one
    int folderGiven;                 // "/D=folder" was given
    char folder[MAX_PATH];           // its folder; empty when it does not fit
    HANDLE uninstaller;              // second stage: the uninstaller's process
    char uninstallFolder[MAX_PATH];  // second stage: the uninstaller's folder
};

// Reads commandLine (GetCommandLineA) into parsed. Item 0, the program's name, runs
// to the next quote when it begins with one, else to the first blank or tab. After
// it come either the second stage's exact form (a handle in decimal, then the
// uninstaller's path in quotes, nothing else) or switches, in either case: "/S",
// "/LOG=file" (quotes in it taken off) and "/D=folder", which must come last, takes
// the rest of the line, blanks included, and loses quotes around it and blanks
// after it. Anything else, "/D=" without "/S" or in the uninstaller, a switch given
// twice, or a path that does not fit, is START_UNKNOWN_FORM.
void ParseCommandLine(const char* commandLine, CommandLine* parsed);

// Copies the command line's first token (quoted or up to the first blank) into
// packagePath. A token that does not fit leaves packagePath empty, so that it
// names no file, and yields 0; otherwise 1.
int TakePackagePath(const char* commandLine, char* packagePath, int size);
