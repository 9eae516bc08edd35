#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "package/layout.h"

#define SETTINGS_KEY "Software\\Karvenko\\Velmora"

// The files that the package INF installs, as named in its file list.
const std::vector<std::string>& InstalledFileNames();

// Lays out a working folder as the split leaves it: install.inf, uninst.exe and
// data.cab of the built package.
void LayOutWorkFolder(const std::string& folder);

// The "UninstallString" that an installation into folder (as the program binds it)
// registers: the uninstaller's path in quotes, so that a folder with blanks and no
// short form still names it as one word.
std::string RegisteredUninstaller(const std::string& folder);

// A registry string value, or "<missing>" when it cannot be read.
std::string RegistryString(HKEY root, const char* key, const char* value);
// A REG_DWORD value, or -1 when there is none of that type.
long long RegistryDword(HKEY root, const char* key, const char* value);
bool RegistryKeyExists(HKEY root, const char* key);
// Removes what an installation writes to the registry and setup.ini.
void ForgetInstallation();
// Takes path's deletion off the restart's list, as an installation does for a file
// it wrote: a later test's file of that name would go at the next restart.
void CancelRestartDeletionOf(const std::string& path);
std::string WindowsFile(const char* name);

// The folder that the program proposes on a fresh system.
std::string DefaultDestination();
// The Program Files folders of both registry views, 64-bit first, each once.
std::vector<std::string> ProgramFilesFolders();
std::string ShortPath(const std::string& path);
std::string LongPath(const std::string& path);
std::string TempFolder();
// Names in folder that begin with prefix ("Vel" working folders, "Del" copies).
std::vector<std::string> EntriesStartingWith(const std::string& folder, const std::string& prefix);
// The Start-menu shortcut that grpconv makes for an item of the group, and the group.
std::string StartMenuShortcut(const char* item);
std::string StartMenuGroup();

// Checks that folder holds every installed file with the bytes of the package.
void ExpectInstalledFiles(const std::string& folder);
void ExpectNoInstalledFiles(const std::string& folder);
