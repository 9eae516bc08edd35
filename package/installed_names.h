#pragma once

// The length of the longest name among the files that the package INF's
// "DefaultInstall" section copies, read from the INF piece of the package file.
// 0 when the package cannot be read; the split then fails on its own.
int LongestInstalledName(const char* packagePath);

// The same from an INF's text (zero-terminated): the longest target name of the
// file lists that the section's CopyFiles lines name ("@name" copies one file).
// Names are counted as the Setup API reads them: without their quotes, "" and %%
// as one character each.
int LongestCopiedName(const char* infText, const char* sectionName);
