#pragma once

#include "package/written_files.h"

// Leaves a file that the removal could not delete (a program still running, a file
// held open) to the system's deletion at the next restart, so that nothing of the
// installation stays behind for good. The file first moves to a new "Del" name in
// its own folder: a new installation into that folder before the restart keeps its
// own file of the old name. A file that cannot move is left to the restart under
// its own name. A file that is already gone needs nothing.
void DeleteAtRestart(const char* path);

// Deletes path now, read-only or not; a file that cannot go now (a program still
// running from it, a file held open) goes at the restart. One already gone needs
// nothing.
void DeleteNowOrAtRestart(const char* path);

// Takes the deletions of the files an installation has just written off the
// restart's list, where an earlier removal had left a file of that name to the
// restart. A file's other names (short or long form, any case) count as the same
// file. Read and written once, after the queue: the list is shared with every
// other program, and may be long.
void CancelDeletionsAtRestart(const WrittenFiles* written);

// Clears the read-only mark of a file that is being removed: neither the removal
// nor the restart can delete a read-only file. Yields 1 when path was read-only
// and no longer is, else 0.
int DropReadOnly(const char* path);
