#pragma once
#include <windows.h>

// Whether two paths name one and the same file or folder, whatever their spelling:
// long or short (8.3) names, case, another drive or a link that leads to it. The
// system tells by the volume, the file's index on it and the path it resolves the
// file to; two names of one file (hard links) count as two. 0 when either path
// names nothing that can be opened.
int SameFileOrFolder(const WCHAR* first, const WCHAR* second);

// The same for two narrow paths of the ANSI code page.
int SameFileOrFolderA(const char* first, const char* second);
