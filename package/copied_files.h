#pragma once
#include <windows.h>
#include <setupapi.h>

// 1 when every file that sectionName's CopyFiles lines name stands as a file in its
// target folder, else 0; a section that copies nothing yields 1. The Setup API can
// report success with a file left out that nothing notified (a name of the list
// missing from the cabinet), so an install looks at what it left.
int CopiedFilesInPlace(HINF inf, const char* sectionName);
