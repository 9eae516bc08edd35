#pragma once

// Leaves a file that the removal could not delete (a program still running, a file
// held open) to the system's deletion at the next restart, so that nothing of the
// installation stays behind for good. The file first moves to a new "Del" name in
// its own folder: a new installation into that folder before the restart keeps its
// own file of the old name. A file that cannot move is left to the restart under
// its own name. A file that is already gone needs nothing.
void DeleteAtRestart(const char* path);

// Takes path's deletion off the restart's list: an installation has just written
// path anew, where an earlier removal had left the file of that name to the
// restart. The file's other names (short or long form) count as the same file.
void CancelDeletionAtRestart(const char* path);

// Clears the read-only mark of a file that is being removed: neither the removal
// nor the restart can delete a read-only file. Yields 1 when path was read-only
// and no longer is, else 0.
int DropReadOnly(const char* path);
