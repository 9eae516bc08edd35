// The fault cases' common ground: the real package, every run bounded and watched.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "package/layout.h"
#include "tests/support/environment.h"
#include "tests/support/installed_package.h"
#include "tests/support/installation.h"
#include "tests/support/process.h"
#include "tests/support/robot_harness.h"
#include "tests/support/scratch.h"
#include "tests/support/wait.h"

const DWORD kStepTimeoutMs = 20000;

// A window that is not the program's own (the Setup API's) is closed and shows in
// the run's dismissed windows; a process that never ends is ended and reported.
const Answering kWatched = {kStepTimeoutMs, true};

inline std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// What an install may change, read at one moment: a folder's entries with their
// bytes (a folder's name ends in a backslash), the entry of the list of installed
// programs, the settings key, setup.ini and the items of the Start-menu group.
struct MachineState {
    std::map<std::string, std::string> files;
    std::string uninstallString;
    std::string displayName;
    bool settingsKey = false;
    std::string setupIni;
    std::vector<std::string> startMenuItems;
};

inline std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return contents;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            contents[name + "\\"] = "";
        else
            contents[name] = ReadWholeFile(folder + "\\" + name);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return contents;
}

inline MachineState ReadMachineState(const std::string& folder)
{
    MachineState state;
    state.files = FolderContents(folder);
    state.uninstallString = RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString");
    state.displayName = RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayName");
    state.settingsKey = RegistryKeyExists(HKEY_CURRENT_USER, SETTINGS_KEY);
    state.setupIni = ReadWholeFile(WindowsFile("setup.ini"));
    for (const auto& item : FolderContents(StartMenuGroup()))
        state.startMenuItems.push_back(item.first);
    return state;
}

inline std::string Names(const std::map<std::string, std::string>& files)
{
    std::string names;
    for (const auto& file : files)
        names += (names.empty() ? "" : ", ") + file.first + " (" + std::to_string(file.second.size()) + " bytes)";
    return "[" + names + "]";
}

// A failed install changes nothing: the folder byte for byte, the entry, setup.ini
// and the Start menu.
inline void ExpectUnchanged(const MachineState& before, const std::string& folder)
{
    MachineState after = ReadMachineState(folder);
    EXPECT_TRUE(before.files == after.files)
        << folder << " expected " << Names(before.files) << ", found " << Names(after.files);
    EXPECT_EQ(before.uninstallString, after.uninstallString) << "the entry's UninstallString changed";
    EXPECT_EQ(before.displayName, after.displayName) << "the entry's DisplayName changed";
    EXPECT_EQ(before.settingsKey, after.settingsKey) << "the settings key came or went";
    EXPECT_EQ(before.setupIni, after.setupIni) << "setup.ini changed";
    EXPECT_EQ(before.startMenuItems, after.startMenuItems) << "the Start-menu items changed";
}

class Faults : public InstalledPackageTest {};

// The releases that make_releases.py packed ("one", "two", "large"), installed
// over each other. The case ends with their Start-menu group gone too.
class Releases : public Faults {
protected:
    void TearDown() override
    {
        RemoveTree(StartMenuGroup());
        Faults::TearDown();
    }

    static std::string Package(const std::string& release)
    {
        return ArtefactPath("VELMORA_RELEASES") + "\\" + release + "\\package.exe";
    }

    // The folder's entries after an install of release: its payload, and the
    // package's own image and INF as uninst.exe and Install.inf.
    static std::map<std::string, std::string> InstalledFiles(const std::string& release)
    {
        std::map<std::string, std::string> files =
            FolderContents(ArtefactPath("VELMORA_RELEASES") + "\\" + release + "\\payload");
        const std::string package = ReadWholeFile(Package(release));
        files["uninst.exe"] = package.substr(0, PACKAGE_IMAGE_SIZE);
        files["Install.inf"] = package.substr(PACKAGE_IMAGE_SIZE, PACKAGE_INF_SIZE);
        return files;
    }

    static std::vector<std::string> Items(const std::string& release)
    {
        if (release == "one")
            return {"A.lnk", "B.lnk"};
        if (release == "two")
            return {"A.lnk", "C.lnk"};
        return {"A.lnk"};
    }

    // Installs release into folder (which exists) and yields what the robot saw.
    static AnsweredRun Install(const std::string& release, const std::string& folder)
    {
        return RunPackage({"yes", "type=" + folder, "browse-ok", "ok", "wait-gone"}, Quoted(Package(release)),
                          NULL, NULL, kWatched);
    }

    // grpconv has applied setup.ini (the stand-in deletes it when done).
    static bool StartMenuSettled() { return WaitUntil(Gone, WindowsFile("setup.ini"), kStepTimeoutMs); }

    // Expects folder to hold exactly release, listed as the installation, with its
    // Start-menu items.
    void ExpectExactly(const std::string& release, const std::string& folder)
    {
        const std::map<std::string, std::string> expected = InstalledFiles(release);
        const std::map<std::string, std::string> found = FolderContents(folder);
        EXPECT_TRUE(expected == found) << folder << " expected " << Names(expected) << ", found " << Names(found);
        EXPECT_EQ("Velmora release " + release, RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayName"));
        EXPECT_EQ(RegisteredUninstaller(ShortPath(folder)),
                  RegistryString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"));
        EXPECT_TRUE(StartMenuSettled()) << "grpconv did not take setup.ini";
        std::vector<std::string> items;
        for (const auto& item : FolderContents(StartMenuGroup()))
            items.push_back(item.first);
        EXPECT_EQ(Items(release), items);
    }

    // Removes the installation in folder through its uninstaller and expects nothing
    // of any release left: no file, entry, settings key or Start-menu group.
    void RemoveAndExpectNothingLeft(const std::string& folder)
    {
        ChildProcess uninstaller(Quoted(folder + "\\uninst.exe"));
        EXPECT_EQ(0u, uninstaller.WaitForExit(kStepTimeoutMs));
        WaitForRemoval(folder, TempFolder());
        EXPECT_TRUE(StartMenuSettled()) << "grpconv did not take setup.ini";
        EXPECT_TRUE(FolderContents(folder).empty()) << folder << " keeps " << Names(FolderContents(folder));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SETTINGS_KEY));
        EXPECT_FALSE(FolderExists(StartMenuGroup())) << "the Start-menu group is left";
    }
};
