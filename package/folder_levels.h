#pragma once

// The folder levels that a run makes for its destination must go again when the
// install fails. What existed is noted before any level is made.

// The length of path's longest leading part, cut at a backslash or the whole, that
// names an existing folder; 0 when none does.
int ExistingLevelsLength(const char* path);

// Removes path and its parents, deepest first, down to its first keptLength
// characters (which stay), each only while it is empty; levels that do not exist
// are passed over.
void RemoveLevelsBelow(const char* path, int keptLength);
