/*
 * Shared helpers for the installation tests. They know the names and the reference bytes of the
 * installed files, which come from the artefact paths, and they lay out a work folder and compare
 * folders against those bytes. They read registry strings and DWORDs, returning a placeholder when
 * a value is absent, and they remove the program's keys and setup.ini between runs. They also
 * locate the Program Files, temporary and Start-menu folders and convert paths between their short
 * and long forms.
 */
#include "tests/support/installation.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <utility>

#include "package/restart_deletion.h"
#include "tests/support/environment.h"
#include "tests/support/scratch.h"

// Install.inf and uninst.exe are compared against the INF and image artefacts; the other names are
// compared against the files in VELMORA_APP_FILES.
const std::vector<std::string>& InstalledFileNames()
{
    static const std::vector<std::string> names = {"velmora.exe", "readme.txt", "license.txt",
                                                   "Install.inf", "uninst.exe"};
    return names;
}

// Records the path as the only written file and cancels its pending deletion at restart; the
// record must be started before the path is noted and ended afterwards.
void CancelRestartDeletionOf(const std::string& path)
{
    WrittenFiles written;
    ASSERT_TRUE(StartWrittenFiles(&written, 1));
    NoteWrittenFile(&written, path.c_str());
    CancelDeletionsAtRestart(&written);
    EndWrittenFiles(&written);
}

void LayOutWorkFolder(const std::string& folder)
{
    // FALSE lets each copy overwrite a file left in the folder by an earlier run.
    ASSERT_TRUE(CopyFileA(ArtefactPath("VELMORA_INF").c_str(), (folder + "\\install.inf").c_str(),
                          FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileA(ArtefactPath("VELMORA_IMAGE").c_str(), (folder + "\\uninst.exe").c_str(),
                          FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileA(ArtefactPath("VELMORA_CABINET").c_str(), (folder + "\\data.cab").c_str(),
                          FALSE)) << GetLastError();
}

std::string RegisteredUninstaller(const std::string& folder)
{
    return "\"" + folder + "\\uninst.exe\"";
}

// Returns "<missing>" when the value is absent, is not REG_SZ, or does not fit in 1024 bytes.
std::string RegistryString(HKEY root, const char* key, const char* value)
{
    char data[1024];
    DWORD size = sizeof data;
    if (RegGetValueA(root, key, value, RRF_RT_REG_SZ, NULL, data, &size) != ERROR_SUCCESS)
        return "<missing>";
    return data;
}

// Returns -1 when the value is absent; a long long keeps every DWORD value distinct from -1.
long long RegistryDword(HKEY root, const char* key, const char* value)
{
    DWORD data;
    DWORD size = sizeof data;
    if (RegGetValueA(root, key, value, RRF_RT_REG_DWORD, NULL, &data, &size) != ERROR_SUCCESS)
        return -1;
    return data;
}

bool RegistryKeyExists(HKEY root, const char* key)
{
    HKEY opened;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

std::string WindowsFile(const char* name)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\" + name;
}

// Deletes the tree and then the key, with every error ignored, so it also works on a machine where
// nothing was installed.
void ForgetInstallation()
{
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
    RegDeleteTreeA(HKEY_CURRENT_USER, SETTINGS_KEY);
    RegDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_KEY);
    DeleteFileA(WindowsFile("setup.ini").c_str());
}

static std::string ExpectedContent(const std::string& name)
{
    if (name == "Install.inf")
        return ReadWholeFile(ArtefactPath("VELMORA_INF"));
    if (name == "uninst.exe")
        return ReadWholeFile(ArtefactPath("VELMORA_IMAGE"));
    return ReadWholeFile(ArtefactPath("VELMORA_APP_FILES") + "\\" + name);
}

void ExpectInstalledFiles(const std::string& folder)
{
    for (const std::string& name : InstalledFileNames()) {
        std::string expected = ExpectedContent(name);
        // Empty reference bytes mean the artefact is missing; the comparison would be meaningless,
        // so the test stops here.
        ASSERT_FALSE(expected.empty()) << "no reference bytes for " << name;
        EXPECT_TRUE(ReadWholeFile(folder + "\\" + name) == expected)
            << folder << "\\" << name << " is missing or differs from the package's bytes";
    }
}

void ExpectNoInstalledFiles(const std::string& folder)
{
    for (const std::string& name : InstalledFileNames())
        EXPECT_FALSE(FileExists(folder + "\\" + name)) << folder << "\\" << name << " is left";
}

std::string DefaultDestination()
{
    char programFiles[MAX_PATH];
    DWORD size = sizeof programFiles;
    // Read through RegGetValueA without a view flag, so this is the ProgramFilesDir of the test
    // process's own registry view.
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                          "ProgramFilesDir", RRF_RT_REG_SZ, NULL, programFiles, &size));
    return std::string(programFiles) + "\\" INSTALLATION_NAME;
}

std::vector<std::string> ProgramFilesFolders()
{
    // A prefix of Wine's 64-bit build alone has no 32-bit view of the key: the 32-bit
    // folder is then known by its own name in the 64-bit view only.
    const std::pair<REGSAM, const char*> values[] = {{KEY_WOW64_64KEY, "ProgramFilesDir"},
                                                     {KEY_WOW64_32KEY, "ProgramFilesDir"},
                                                     {KEY_WOW64_64KEY, "ProgramFilesDir (x86)"}};
    std::vector<std::string> folders;
    for (const auto& value : values) {
        HKEY key;
        char folder[MAX_PATH] = "";
        // One byte is kept back, so the zero-filled buffer stays terminated even if the stored
        // value is not.
        DWORD size = sizeof folder - 1;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                          KEY_QUERY_VALUE | value.first, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, value.second, NULL, NULL, reinterpret_cast<BYTE*>(folder), &size);
            RegCloseKey(key);
        }
        // An empty buffer means the view or the value is absent. Duplicates are dropped because
        // two of the three lookups can name the same folder.
        if (folder[0] && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    EXPECT_EQ(2u, folders.size()) << "expected two Program Files folders in a win64 prefix";
    return folders;
}

std::string ShortPath(const std::string& path)
{
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    // GetShortPathNameA returns 0 on failure, or the needed size when the buffer is too small; in
    // both cases the path is returned unchanged.
    return length && length < sizeof shortPath ? shortPath : path;
}

std::string LongPath(const std::string& path)
{
    char longPath[MAX_PATH];
    DWORD length = GetLongPathNameA(path.c_str(), longPath, sizeof longPath);
    return length && length < sizeof longPath ? longPath : path;
}

std::string TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = temp;
    // GetTempPathA ends its result with a backslash; it is removed so callers can append "\\name".
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// Returns files and folders alike, in the order the listing gives, with no sorting.
std::vector<std::string> EntriesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "\\" + prefix + "*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(entry.cFileName);
    while (FindNextFileA(listing, &entry));
    FindClose(listing);
    return names;
}

std::string StartMenuGroup()
{
    char programs[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPathA(NULL, programs, CSIDL_PROGRAMS, FALSE));
    // CSIDL_PROGRAMS is the current user's Programs folder of the Start menu.
    return std::string(programs) + "\\Velmora";
}

std::string StartMenuShortcut(const char* item)
{
    return StartMenuGroup() + "\\" + item + ".lnk";
}
