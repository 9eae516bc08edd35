#pragma once
#include <windows.h>
#include <setupapi.h>

// Carries out one section of sourceRoot\install.inf through the Setup API, with
// sourceRoot as the source of its files and destinationFolder bound to the
// destination id; after success starts grpconv for the Start-menu entries.
// Yields 1 when the Setup API carried the section out with every file of its
// lists, else 0.
int RunInfSection(const char* sourceRoot, const char* destinationFolder, const char* sectionName);

// The five flags of the original SPINST_ALL: INI files, registry and files. Current
// headers give SPINST_ALL more bits, whose directives the package must not run.
#define PACKAGE_INSTALL_FLAGS 0x1F

// The same for the directives that flags cover (SPINST_FILES alone: the file lists
// only); grpconv starts only where the INI-file lines were carried out.
int RunInfSectionPart(const char* sourceRoot, const char* destinationFolder, const char* sectionName,
                      UINT flags);

// Hands every file-queue notification unchanged to the Setup API's default
// handling and returns its answer; context is the run's QueueWatch, which notes
// what the default handling gave up and ends an endless retry of a missing medium.
// A read-only file that cannot be deleted loses the mark and is tried again; a
// file whose deletion it gave up is left to the next restart, and a file written
// anew is taken off the restart's deletions.
UINT CALLBACK InfQueueCallback(PVOID context, UINT notification, UINT_PTR param1,
                               UINT_PTR param2);
